// The read-ahead under injected faults: both passes over random trees made on disk, through
// the system's file system wrapped to inject faults at the seam (listings that won't open or
// throw, Next() and queries that throw or fail, a stop at a random pump), once with the
// read-ahead and once without. The read-ahead lies below the seam, so everything the passes
// produce must be the same: trees, flags, sizes, counters, progress and what escaped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "FaultPlan.h"
#include "FaultyFileSystem.h"
#include "RandomTree.h"
#include "RemoveTree.h"
#include "os/FileSystem.h"
#include "os/posix/ReadAhead.h"
#include "tree/ScanSession.h"
#include "tree/SizeTree.h"
#include "tree/TreeBuilder.h"

namespace faults {
namespace {

// Makes the layout's folders and files (sizes cut to sparse files of at most 1 MiB).
void MakeOnDisk(const Layout& layout) {
  for (const auto& [path, entries] : layout.folders) {
    for (const FakeEntry& entry : entries) {
      if (entry.name == "." || entry.name == "..") continue;
      const std::string full = path + entry.name;
      if (entry.kind == FakeEntry::kDir) {
        if (mkdir(full.c_str(), 0755) != 0) throw std::runtime_error("mkdir " + full);
      } else {
        const int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) throw std::runtime_error("create " + full);
        const int cut = ftruncate(fd, static_cast<off_t>(entry.size % (1 << 20)));
        close(fd);
        if (cut != 0) throw std::runtime_error("truncate " + full);
      }
    }
  }
}

void Describe(const ObjEnt& entry, std::string& text) {
  text += entry.GetName() + " " + std::to_string(entry.GetSize()) +
          (entry.IsAborted() ? " aborted" : "") + "\n";
  if (entry.IsFile()) return;
  const auto& dir = static_cast<const DirEnt&>(entry);
  for (std::int32_t i = 0; i < dir.GetCount(); ++i) Describe(*dir.GetEntry(i), text);
}

// A session for one pass that starts from another's count, so that each pass of a pair can
// be stopped on its own while the sizing pass still reports progress against the count.
class PassSession : public ScanSession {
 public:
  explicit PassSession(std::int32_t counted) { entriesCounted_ = counted; }
};

// One pass under `plan`, starting from `counted`: what it left, in text. `counted` becomes the
// session's count afterwards.
std::string Pass(const std::string& root, const FaultPlan& plan, bool sizing,
                 std::int32_t& counted) {
  FaultyFileSystem faulty(platform::SystemFileSystem(), plan);
  platform::SetFileSystem(&faulty);
  PassSession session(counted);
  long pumps = 0;
  session.SetPumpHook([&] {
    if (++pumps == plan.stopAtPump) session.RequestStop();
  });
  std::string text;
  session.SetProgressHook([&](std::int32_t percent) { text += std::to_string(percent) + " "; });
  TreeBuilder builder(root);
  try {
    if (sizing)
      session.SizeInto(builder);
    else
      session.CountInto(builder);
  } catch (const std::exception& e) {
    text += std::string("escaped: ") + e.what() + "\n";
  }
  platform::SetFileSystem(nullptr);
  counted = session.EntriesCounted();
  text += "\npumps " + std::to_string(pumps) + " stop " + std::to_string(session.StopRequested()) +
          " counted " + std::to_string(counted) + " scanned " +
          std::to_string(session.EntriesScanned()) + " open " +
          std::to_string(faulty.openListings) + "\n";
  for (const std::string& problem : faulty.problems) text += problem + "\n";
  Describe(*builder.Finish(), text);
  return text;
}

// A scan's sequence: count, then size, both under their plans.
std::string CountThenSize(const std::string& root, const FaultPlan& countPlan,
                          const FaultPlan& sizePlan) {
  std::int32_t counted = 0;
  std::string text = Pass(root, countPlan, false, counted);
  return text + "--\n" + Pass(root, sizePlan, true, counted);
}

TEST(ReadAheadUnderFaults, ThePassesGiveTheSameWithAndWithout) {
  char base[] = "/tmp/ombrelith-faults-XXXXXX";
  ASSERT_NE(mkdtemp(base), nullptr);
  const std::uint64_t servedBefore = platform::ListingsReadAhead();
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    std::mt19937_64 rng(seed);
    TreeShape shape;
    shape.maxDepth = 2 + static_cast<int>(rng() % 5);
    shape.maxEntries = 2 + static_cast<int>(rng() % 12);
    shape.withFaults = false;  // a real disk's faults are the plan's
    const std::string root = std::string(base) + "/t" + std::to_string(seed) + "/";
    ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
    const Layout layout = RandomLayout(rng, root, shape);
    MakeOnDisk(layout);

    platform::SetReadAhead(false);
    long pumps = 0;
    ScanSession probe;
    probe.SetPumpHook([&] { ++pumps; });
    probe.SizePass(root);
    const FaultPlan countPlan = RandomPlan(rng, layout, {pumps, 0});
    const FaultPlan sizePlan = RandomPlan(rng, layout, {pumps, 0});

    const std::string without = CountThenSize(root, countPlan, sizePlan);
    platform::SetReadAhead(true);
    const std::string with = CountThenSize(root, countPlan, sizePlan);
    EXPECT_EQ(with, without) << "seed " << seed << "\n  counting plan:" << countPlan.Describe()
                             << "\n  sizing plan:" << sizePlan.Describe();
    RemoveTree(root);
  }
  platform::SetReadAhead(true);
  EXPECT_GT(platform::ListingsReadAhead(), servedBefore) << "nothing was read ahead";
  RemoveTree(std::string(base) + "/");
}

}  // namespace
}  // namespace faults
