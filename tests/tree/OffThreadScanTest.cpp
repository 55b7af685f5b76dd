// Scans through the off-thread seam over a fake whose one folder hangs until the test lets it
// go: the scan waits for it pumping, names it after a second, ends at a stop with no tree,
// and the call it left behind, when it finally answers, changes nothing of a later scan.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FakeFileSystem.h"
#include "ScanTestSupport.h"
#include "os/OffThreadFileSystem.h"
#include "os/Waiting.h"

namespace {

// A fake whose folder `gated` does not open until Release; every other call answers at once.
class GatedFileSystem : public FakeFileSystem {
 public:
  explicit GatedFileSystem(std::string gated) : gated_(std::move(gated)) {}

  std::unique_ptr<platform::DirListing> OpenDir(const std::string& path,
                                                const platform::ListingPlan& plan) override {
    {
      std::unique_lock lock(mutex_);
      if (path == gated_ && !released_) {
        ++held_;
        released.wait(lock, [&] { return released_; });
      }
    }
    return FakeFileSystem::OpenDir(path, plan);
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    released.notify_all();
  }
  int Held() {
    std::lock_guard lock(mutex_);
    return held_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable released;
  std::string gated_;
  bool released_ = false;
  int held_ = 0;
};

// Every folder with its entries, in listing order: name and size.
std::string Describe(const DirEnt& dir) {
  std::string text =
      dir.GetName() + " " + std::to_string(static_cast<long long>(dir.GetSize())) + "\n";
  for (std::int32_t i = 0; i < dir.GetCount(); ++i) {
    const ObjEnt* entry = dir.GetEntry(i);
    if (entry->IsFile())
      text +=
          entry->GetName() + " " + std::to_string(static_cast<long long>(entry->GetSize())) + "\n";
    else
      text += Describe(*static_cast<const DirEnt*>(entry));
  }
  return text;
}

class OffThreadScanTest : public ScanTest {};

TEST_F(OffThreadScanTest, AStopWhileAFolderHangsLeavesNoTreeAndItsLateAnswerChangesNothingLater) {
  const std::string hung = Folder({"hang"});
  GatedFileSystem fake(hung);
  fake.Add(Folder({}), {Dir("a"), Dir("hang"), File("z", 3)});
  fake.Add(Folder({"a"}), {File("f", 10)});
  fake.Add(hung, {File("x", 5)});
  platform::OffThreadFileSystem offThread(fake);
  platform::SetFileSystem(&offThread);

  // The first scan waits on the hung folder, pumping, until the folder is named; then the user
  // stops it.
  std::vector<std::string> named;
  int waitPumps = 0;
  scan.SetWaitPumpHook([&] { ++waitPumps; });
  scan.SetWaitingHook([&](const std::string& folder) {
    named.push_back(folder);
    if (!folder.empty()) scan.RequestStop();
  });
  EXPECT_EQ(scan.Run(Folder({})), nullptr);
  EXPECT_EQ(fake.Held(), 1) << "the scan never reached the hung folder";
  EXPECT_GT(waitPumps, 0) << "the scan did not pump while it waited";
  EXPECT_EQ(named, (std::vector<std::string>{hung, ""}));
  EXPECT_GT(platform::CallsInFlight(), 0) << "the hung call was not left running";

  // A later scan of the same folders is whole and exact; the hung folder answers as it starts,
  // to both the call left behind and this scan.
  NewSession();
  onPump = [&](int) { fake.Release(); };
  const std::string expected = Folder({}) + " 18\n" + Folder({"a"}) + " 10\n" + Folder({"a"}) +
                               "f 10\n" + hung + " 5\n" + hung + "x 5\n" + Folder({}) + "z 3\n";
  std::unique_ptr<DirEnt> tree = scan.Run(Folder({}));
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Describe(*tree), expected);

  // The call left behind has answered: its listing was dropped and everything it held closed,
  // and the later tree is as it was.
  for (int i = 0; i < 1000 && platform::CallsInFlight() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(platform::CallsInFlight(), 0);
  EXPECT_EQ(fake.openListings, 0);
  EXPECT_EQ(Describe(*tree), expected);
}

}  // namespace
