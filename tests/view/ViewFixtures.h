// Small builders shared by the view tests: trees described entry by entry and built with a
// TreeBuilder, entries found again by path, and a timer whose driver logs every start and stop.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "os/Paths.h"
#include "tree/SizeTree.h"
#include "tree/TreeBuilder.h"
#include "ui/Timer.h"

namespace testing_view {

inline const std::string kSep(1, platform::kPathSeparator);

// A tree described entry by entry, then built as a scan builds it (folder sizes are the sums
// of their entries). Entries keep their place in the description while more are added.
struct Hand {
  std::string name;  // the leaf name; the root's is its path, ending in the separator
  bool file = false;
  std::uint64_t size = 0;
  std::list<Hand> entries;
};

inline std::unique_ptr<Hand> MakeRoot(const std::string& path) {
  auto root = std::make_unique<Hand>();
  root->name = path;
  return root;
}

inline Hand* File(Hand& parent, const std::string& name, std::uint64_t size) {
  parent.entries.push_back({name, true, size, {}});
  return &parent.entries.back();
}

inline Hand* Folder(Hand& parent, const std::string& name) {
  parent.entries.push_back({name, false, 0, {}});
  return &parent.entries.back();
}

inline void AddEntries(TreeBuilder& builder, const Hand& folder) {
  for (const Hand& entry : folder.entries) {
    if (entry.file) {
      builder.AddFile(entry.name, entry.size);
      continue;
    }
    builder.OpenFolder(entry.name);
    AddEntries(builder, entry);
    builder.CloseFolder(false);
  }
}

inline std::unique_ptr<DirEnt> Build(const Hand& root) {
  TreeBuilder builder(root.name);
  AddEntries(builder, root);
  return builder.Finish();
}

// The entry of a built tree at `path` below `root` ("big", "big/sub", "big/f"), by leaf names;
// fails the test and gives nullptr when there is none.
inline const ObjEnt* Find(const DirEnt& root, const std::string& path) {
  const ObjEnt* at = &root;
  std::size_t from = 0;
  while (from < path.size()) {
    const std::size_t cut = std::min(path.find('/', from), path.size());
    const std::string part = path.substr(from, cut - from);
    from = cut + 1;
    if (!at || at->IsFile()) break;
    const auto* dir = static_cast<const DirEnt*>(at);
    at = nullptr;
    for (std::int32_t i = 0; i < dir->GetCount() && !at; ++i) {
      const ObjEnt* entry = dir->GetEntry(i);
      if (entry->GetName() == dir->GetName() + part + (entry->IsFile() ? "" : kSep)) at = entry;
    }
  }
  EXPECT_NE(at, nullptr) << path;
  return at;
}

inline const DirEnt* FindDir(const DirEnt& root, const std::string& path) {
  const ObjEnt* entry = Find(root, path);
  EXPECT_TRUE(entry && !entry->IsFile()) << path;
  return entry && !entry->IsFile() ? static_cast<const DirEnt*>(entry) : nullptr;
}

class LoggingDriver : public platform::TimerDriver {
 public:
  explicit LoggingDriver(std::vector<std::string>& log) : log_(log) {}
  void Start(unsigned intervalMs) override {
    log_.push_back("start " + std::to_string(intervalMs));
  }
  void Stop() override { log_.push_back("stop"); }

 private:
  std::vector<std::string>& log_;
};

// Timer1 as the window's settings create it (off, 100 ms), with its driver's log.
struct LoggedTimer {
  std::vector<std::string> log;
  platform::TTimer timer{std::make_unique<LoggingDriver>(log)};
};

}  // namespace testing_view
