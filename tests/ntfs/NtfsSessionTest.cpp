// The scan session's table read: where the file system hands out the folder's raw volume, Run
// reads its Master File Table instead of walking, for the volume's root and for a folder below
// it; wherever the table cannot serve (not NTFS, cut short, a path the table does not name as a
// folder, the read switched off) the folder is walked as if the volume had never been offered.
// A stop during the read, or while the volume is looked up, ends the scan with no tree and no
// walk.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "HandBuiltVolume.h"
#include "NtfsTestSupport.h"
#include "os/OffThreadFileSystem.h"
#include "tests/tree/FakeFileSystem.h"
#include "tests/tree/ScanTestSupport.h"

namespace {

using namespace handbuilt;

// The fake's folders stand for the walk; OpenVolume hands out the hand-built volume.
class VolumeFileSystem : public FakeFileSystem {
 public:
  Bytes volume;
  std::string folder;  // the scanned folder inside the volume
  bool everyNameCounts = false;
  int volumesOpened = 0, foldersOpened = 0;

  std::unique_ptr<platform::DirListing> OpenDir(const std::string& path,
                                                const platform::ListingPlan& plan) override {
    ++foldersOpened;
    return FakeFileSystem::OpenDir(path, plan);
  }
  std::unique_ptr<platform::RawVolume> OpenVolume(const std::string&,
                                                  const platform::WaitHooks*) override {
    ++volumesOpened;
    auto raw = std::make_unique<platform::RawVolume>();
    raw->blocks = std::make_unique<MemoryVolume>(volume);
    raw->folder = folder;
    raw->everyNameCounts = everyNameCounts;
    return raw;
  }
};

class NtfsSessionTest : public ScanTest {
 protected:
  void SetUp() override {
    ScanTest::SetUp();
    fs.volume = VolumeBuilder({1024, true}, {}).Build();
    fs.Add(Folder({}), {File("walked", 1)});
    platform::SetFileSystem(&fs);
  }
  VolumeFileSystem fs;
};

TEST_F(NtfsSessionTest, TheTableServesTheVolumeAndAFolderBelowIt) {
  struct Case {
    const char* folder;
    bool everyNameCounts;
    std::string expected;
  };
  std::string everyName = kExpected;
  everyName.replace(everyName.find("link1 0"), 7, "link1 500");
  const Case cases[] = {
      {"", false, kExpected},
      {"DOCS", false, "a.txt 100\nlink2 500\n"},
      // As the Windows walk counts a file with two names: at each of them.
      {"", true, everyName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    NewSession();
    progress.clear();
    fs.folder = c.folder;
    fs.everyNameCounts = c.everyNameCounts;
    fs.foldersOpened = 0;
    const std::unique_ptr<DirEnt> tree = scan.Run(Folder({}));
    ASSERT_TRUE(tree);
    EXPECT_TRUE(scan.ReadFromTable());
    EXPECT_EQ(DumpRelative(*tree), c.expected);
    EXPECT_EQ(tree->GetName(), Folder({}));
    EXPECT_EQ(fs.foldersOpened, 0) << "the folder was walked as well";
    // Progress by records: all of the table's records read, reported as 100 at the end.
    EXPECT_EQ(scan.EntriesCounted(), static_cast<std::int32_t>(kRecords));
    EXPECT_EQ(scan.EntriesScanned(), static_cast<std::int32_t>(kRecords));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    EXPECT_GT(pumps, 0);
  }
}

TEST_F(NtfsSessionTest, WhatTheTableCannotServeIsWalked) {
  struct Case {
    const char* name;
    std::function<void(VolumeFileSystem&)> setUp;
    bool tableRead = true;
  };
  const Case cases[] = {
      {"no NTFS boot sector", [](VolumeFileSystem& v) { v.volume[3] ^= 0xFF; }},
      {"the volume cut short before the table's second extent",
       [](VolumeFileSystem& v) { v.volume.resize(kSecondExtentCluster * kSector); }},
      {"the table's own record torn",
       [](VolumeFileSystem& v) { v.volume[VolumeBuilder::RecordOffset(0, 1024) + 510] ^= 0xFF; }},
      {"a folder that is a junction", [](VolumeFileSystem& v) { v.folder = "junction"; }},
      {"a folder the table does not hold", [](VolumeFileSystem& v) { v.folder = "docs\\none"; }},
      {"a file named as the folder", [](VolumeFileSystem& v) { v.folder = "far.txt"; }},
      {"the table read switched off", [](VolumeFileSystem&) {}, false},
  };
  const Bytes clean = fs.volume;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewSession();
    fs.volume = clean;
    fs.folder.clear();
    fs.volumesOpened = 0;
    c.setUp(fs);
    scan.SetTableRead(c.tableRead);
    const std::unique_ptr<DirEnt> tree = scan.Run(Folder({}));
    ASSERT_TRUE(tree);
    EXPECT_FALSE(scan.ReadFromTable());
    EXPECT_EQ(DumpRelative(*tree), "walked 1\n");
    // The walk's own counters, not the table's records.
    EXPECT_EQ(scan.EntriesCounted(), 1);
    EXPECT_EQ(scan.EntriesScanned(), 1);
    EXPECT_EQ(fs.volumesOpened, c.tableRead ? 1 : 0);
  }
}

TEST_F(NtfsSessionTest, AStopDuringTheReadEndsTheScan) {
  onPump = [this](int) { scan.RequestStop(); };
  EXPECT_EQ(scan.Run(Folder({})), nullptr);
  EXPECT_TRUE(scan.ReadFromTable());
  EXPECT_EQ(pumps, 1);
  EXPECT_EQ(fs.foldersOpened, 0);
}

// The volume's lookup through the off-thread seam, held until the test lets it go: the scan
// waits for it pumping, a stop ends the scan with no tree and no walk, and the volume opened
// after the stop is closed on the lookup's own thread; a later scan reads the table.
class HeldVolumeFileSystem : public VolumeFileSystem {
 public:
  std::unique_ptr<platform::RawVolume> OpenVolume(const std::string& path,
                                                  const platform::WaitHooks* waiting) override {
    std::unique_lock lock(mutex_);
    ++asked_;
    asked.notify_all();
    released.wait(lock, [&] { return released_; });
    lock.unlock();
    auto raw = VolumeFileSystem::OpenVolume(path, waiting);
    raw->blocks = std::make_unique<Counted>(std::move(raw->blocks), closed_);
    return raw;
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    released.notify_all();
  }
  void WaitAsked(int n) {
    std::unique_lock lock(mutex_);
    asked.wait(lock, [&] { return asked_ >= n; });
  }
  int Closed() const { return closed_; }

 private:
  // Counts the volumes closed.
  class Counted : public platform::ntfs::BlockSource {
   public:
    Counted(std::unique_ptr<platform::ntfs::BlockSource> inner, std::atomic<int>& closed)
        : inner_(std::move(inner)), closed_(closed) {}
    ~Counted() override { ++closed_; }
    void ReadAt(std::uint64_t offset, unsigned char* out, std::size_t size) override {
      inner_->ReadAt(offset, out, size);
    }

   private:
    std::unique_ptr<platform::ntfs::BlockSource> inner_;
    std::atomic<int>& closed_;
  };
  std::mutex mutex_;
  std::condition_variable asked, released;
  int asked_ = 0;
  bool released_ = false;
  std::atomic<int> closed_{0};
};

TEST_F(NtfsSessionTest, AStopWhileTheVolumeIsLookedUpEndsTheScanAndTheLateVolumeCloses) {
  HeldVolumeFileSystem held;
  held.volume = fs.volume;
  held.Add(Folder({}), {File("walked", 1)});
  platform::OffThreadFileSystem offThread(held);
  platform::SetFileSystem(&offThread);

  int waitPumps = 0;
  scan.SetWaitPumpHook([&] {
    if (++waitPumps == 3) scan.RequestStop();
  });
  EXPECT_EQ(scan.Run(Folder({})), nullptr);
  EXPECT_GE(waitPumps, 3) << "the scan did not pump while the volume was looked up";
  EXPECT_EQ(held.foldersOpened, 0) << "the folder was walked after the stop";

  // The lookup left behind answers: the volume it opened is closed on its thread.
  held.WaitAsked(1);
  held.Release();
  for (int i = 0; i < 1000 && held.Closed() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(held.Closed(), 1);

  NewSession();
  const std::unique_ptr<DirEnt> tree = scan.Run(Folder({}));
  ASSERT_TRUE(tree);
  EXPECT_TRUE(scan.ReadFromTable());
  EXPECT_EQ(DumpRelative(*tree), kExpected);
  EXPECT_EQ(held.Closed(), 2);
}

}  // namespace
