// Shared set-up for the scan tests: a fresh scan session per test, a scripted pump that can
// request a stop on a given call, and the progress values recorded.
#pragma once

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

#include "os/FileSystem.h"
#include "os/Paths.h"
#include "tree/ScanSession.h"
#include "tree/SizeTree.h"

// A session whose counters a test can set, to reach their limits without billions of entries.
class TestSession : public ScanSession {
 public:
  void SetEntriesCounted(std::int32_t n) { entriesCounted_ = n; }
  void SetEntriesScanned(std::int32_t n) { entriesScanned_ = n; }
};

class ScanTest : public ::testing::Test {
 public:
  // Folder({"a", "b"}) is the folder path "R/a/b/" of the fake tree, with the platform's separator.
  static std::string Folder(std::initializer_list<const char*> parts) {
    std::string path = "R";
    path.push_back(platform::kPathSeparator);
    for (const char* part : parts) {
      path += part;
      path.push_back(platform::kPathSeparator);
    }
    return path;
  }

 protected:
  void SetUp() override { NewSession(); }
  // A fresh session, its counters at 0, with the test's pump and progress record.
  void NewSession() {
    scan = TestSession();
    scan.SetPumpHook([this] {
      ++pumps;
      if (onPump) onPump(pumps);
    });
    scan.SetProgressHook([this](std::int32_t percent) { progress.push_back(percent); });
  }
  void TearDown() override { platform::SetFileSystem(nullptr); }

  TestSession scan;
  int pumps = 0;
  std::function<void(int)> onPump;
  std::vector<std::int32_t> progress;
};

// The sub-folder of `dir` at `index`; fails the test when it is not a folder.
inline DirEnt* SubDir(DirEnt* dir, std::int32_t index) {
  ObjEnt* entry = dir->GetEntry(index);
  EXPECT_NE(entry, nullptr);
  EXPECT_EQ(entry ? entry->IsFile() : 1, 0);
  return entry && !entry->IsFile() ? static_cast<DirEnt*>(entry) : nullptr;
}

// Runs `work` on a thread of its own with a stack of `bytes`, and waits for it.
inline void RunOnSmallStack(std::function<void()> work, std::size_t bytes) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &work), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}
