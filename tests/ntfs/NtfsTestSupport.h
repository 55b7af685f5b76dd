// Shared by the NTFS tests: a volume held in memory as a block source that insists on the
// reader's promises (whole sectors, aligned buffers), and a tree's text dump relative to its
// root with '/' between names, the same on both systems.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "os/Exception.h"
#include "os/NtfsMft.h"
#include "os/Paths.h"
#include "tree/SizeTree.h"
#include "tree/TreeWalk.h"

class MemoryVolume : public platform::ntfs::BlockSource {
 public:
  explicit MemoryVolume(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
  void ReadAt(std::uint64_t offset, unsigned char* out, std::size_t size) override {
    if (offset % 512 || size % 512 || reinterpret_cast<std::uintptr_t>(out) % 512)
      throw std::logic_error("a read that is not whole aligned sectors");
    if (offset > bytes_.size() || size > bytes_.size() - offset)
      throw platform::Exception("read past the end of the volume");
    std::memcpy(out, bytes_.data() + offset, size);
    ++reads_;
  }
  int reads_ = 0;

 private:
  std::vector<unsigned char> bytes_;
};

// "path size" per entry in tree order (folders end in '/'), paths relative to the root;
// a first line "unreadable: ..." when the root is marked so.
inline std::string DumpRelative(const DirEnt& root) {
  std::string text;
  if (root.IsUnreadable()) text += "unreadable\n";
  const std::string rootName = root.GetName();
  TreeWalk walk(root);
  while (auto step = walk.Next()) {
    if (step->leaving || step->entry == &root) continue;
    std::string name = step->entry->GetName().substr(rootName.size());
    for (char& c : name)
      if (c == platform::kPathSeparator) c = '/';
    text +=
        name + " " + std::to_string(static_cast<unsigned long long>(step->entry->GetSize())) + "\n";
  }
  return text;
}
