// The files with more than one link seen so far in one walk, by device and inode, so that such
// a file's size is counted at its first occurrence only. Only multiply-linked files are ever
// asked about, so the set grows with them alone.
#pragma once

#include <cstdint>
#include <unordered_set>

class HardLinks {
 public:
  // True the first time this device and inode are seen.
  bool FirstSight(std::uint64_t device, std::uint64_t inode) {
    return seen_.insert(Key{device, inode}).second;
  }

 private:
  struct Key {
    std::uint64_t device, inode;
    bool operator==(const Key&) const = default;
  };
  struct Hash {
    std::size_t operator()(const Key& k) const {
      return std::hash<std::uint64_t>()(k.inode * 0x9E3779B97F4A7C15ull ^ k.device);
    }
  };
  std::unordered_set<Key, Hash> seen_;
};
