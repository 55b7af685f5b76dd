// Listings whose blocking calls run on a lane (who owns what: OffThreadFileSystem.h).
#include "os/OffThreadFileSystem.h"

#include "os/Waiting.h"

namespace platform {

namespace {

// The lane of one root and what its listings share.
struct Road {
  Lane lane;
  const WaitHooks* hooks = nullptr;
};

class OffThreadListing final : public DirListing {
 public:
  OffThreadListing(std::shared_ptr<Road> road, std::unique_ptr<DirListing> inner, std::string path)
      : road_(std::move(road)), inner_(std::move(inner)), path_(std::move(path)) {}

  ~OffThreadListing() override {
    Lane& lane = road_->lane;
    if (!lane.GivenUp() && inner_->AtOnce(Call::kClose)) {
      inner_.reset();
      return;
    }
    // Closed on the lane. Unless a wait was given up, this waits for it: the folders above
    // keep a record of what is open below them, and the root's closing ends the read-ahead,
    // so a pass leaves nothing open. A wait given up leaves it to close on its own.
    try {
      // The lane's call holds the listing alone, so that it goes on the lane whatever happens.
      auto close = [inner = std::shared_ptr<DirListing>(std::move(inner_))]() mutable {
        inner.reset();
        return true;
      };
      if (lane.GivenUp())
        lane.Post(std::move(close));
      else
        lane.Await(std::move(close), road_->hooks, path_);
    } catch (...) {
      // No thread to close it on (or its closing failed): what is left closes here.
    }
  }
  OffThreadListing(const OffThreadListing&) = delete;
  OffThreadListing& operator=(const OffThreadListing&) = delete;

  const char* Next() override {
    Lane& lane = road_->lane;
    if (lane.GivenUp()) return nullptr;
    if (inner_->AtOnce(Call::kNext)) return inner_->Next();
    DirListing* inner = inner_.get();
    return lane.Await([inner] { return inner->Next(); }, road_->hooks, path_).value_or(nullptr);
  }

  bool Query(const std::string& path, EntryInfo& info) override {
    return Ask(Call::kQuery, path, info);
  }
  bool QueryKind(const std::string& path, EntryInfo& info) override {
    return Ask(Call::kQueryKind, path, info);
  }

  std::unique_ptr<DirListing> OpenSubDir(const std::string& path) override {
    Lane& lane = road_->lane;
    if (lane.GivenUp()) return nullptr;
    bool done = false;
    std::unique_ptr<DirListing> sub = inner_->OpenSubDirAtOnce(path, done);
    if (!done) {
      DirListing* inner = inner_.get();
      auto opened =
          lane.Await([inner, path] { return inner->OpenSubDir(path); }, road_->hooks, path);
      if (!opened) return nullptr;
      sub = std::move(*opened);
    }
    if (!sub) return nullptr;
    return std::make_unique<OffThreadListing>(road_, std::move(sub), path);
  }

  bool AtOnce(Call) const override { return true; }
  bool IsPseudoMount() const override { return !road_->lane.GivenUp() && inner_->IsPseudoMount(); }

 private:
  bool Ask(Call call, const std::string& path, EntryInfo& info) {
    Lane& lane = road_->lane;
    if (lane.GivenUp()) return false;
    if (inner_->AtOnce(call))
      return call == Call::kQuery ? inner_->Query(path, info) : inner_->QueryKind(path, info);
    DirListing* inner = inner_.get();
    auto answer = lane.Await(
        [inner, call, path]() -> std::optional<EntryInfo> {
          EntryInfo got;
          const bool found =
              call == Call::kQuery ? inner->Query(path, got) : inner->QueryKind(path, got);
          if (!found) return std::nullopt;
          return got;
        },
        road_->hooks, path_);
    if (!answer || !*answer) return false;
    info = **answer;
    return true;
  }

  std::shared_ptr<Road> road_;
  std::unique_ptr<DirListing> inner_;
  std::string path_;  // the folder's, for naming it while a call waits
};

}  // namespace

std::unique_ptr<RawVolume> OffThreadFileSystem::OpenVolume(const std::string& path,
                                                           const WaitHooks* waiting) {
  if (OnLane()) return inner_.OpenVolume(path, nullptr);
  Lane lane;
  FileSystem* inner = &inner_;
  // A volume opened after the wait was given up is closed on the lane when the call returns.
  auto opened =
      lane.Await([inner, path] { return inner->OpenVolume(path, nullptr); }, waiting, path);
  if (!opened) return nullptr;
  return std::move(*opened);
}

std::unique_ptr<DirListing> OffThreadFileSystem::OpenDir(const std::string& path,
                                                         const ListingPlan& plan) {
  // Already off the waiting thread (a lane's call listing folders): no second lane.
  if (OnLane()) return inner_.OpenDir(path, plan);
  auto road = std::make_shared<Road>();
  road->hooks = plan.waiting;
  FileSystem* inner = &inner_;
  auto opened = road->lane.Await([inner, path, plan] { return inner->OpenDir(path, plan); },
                                 plan.waiting, path);
  // Given up (the lane may still run the open, and closes what it opens), or not listable.
  if (!opened || !*opened) return nullptr;
  return std::make_unique<OffThreadListing>(road, std::move(*opened), path);
}

}  // namespace platform
