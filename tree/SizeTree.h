// The size tree: one node per folder and file found by a scan, with its size in bytes. A
// TreeBuilder (TreeBuilder.h) fills it; the chart, the hit test, navigation and a TreeWalk
// (TreeWalk.h) only read a finished tree, through the const getters.
//
// The tree is compact. A node is 20 bytes: its size, its leaf name (an offset into the tree's
// name chunks, where each name is stored once), the number of the folder holding it and its
// flags. Nodes live in 4 KiB pages; a folder's children take consecutive places, so a folder
// holds only where they start and how many there are (in the tree's folder table, which a
// folder node points into). Each page starts with a pointer to the TreeStore that owns it,
// which is how a node reaches its tree: GetName builds the full path from the leaf names of
// the folders above it. Nothing is allocated per node; the root owns the store, and deleting
// the root frees the whole tree in a few large blocks. A tree holds up to 2^31 entries, 2^29
// folders and 4 GiB of names; adding past that throws std::length_error (a live scan ends the
// pass of the folder being filled, as on any error; the scan-file reader lets it through).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class DirEnt;
class TreeStore;

class ObjEnt {
 public:
  std::uint8_t IsFile() const { return (bits_ & kFileBit) ? 1 : 0; }
  // The full path: the path of the folder that holds the entry followed by its own name; a
  // folder's path ends in the separator. Built from the folders above when asked.
  std::string GetName() const;
  // The entry's own name as stored (the root's: its path), without building the path.
  std::string_view GetLeafName() const;
  double GetSize() const { return static_cast<double>(Bytes()); }
  // The size in bytes, exact where the double of GetSize rounds (past 2^53).
  std::uint64_t GetBytes() const { return Bytes(); }
  std::uint8_t IsAborted() const { return (bits_ & kAbortedBit) ? 1 : 0; }
  // 1 for a folder that could not be read (wholly or in part): its size counts only what was.
  std::uint8_t IsUnreadable() const { return (bits_ & kUnreadableBit) ? 1 : 0; }

 protected:
  ObjEnt() = default;
  ObjEnt(const ObjEnt&) = default;
  ObjEnt& operator=(const ObjEnt&) = default;
  ~ObjEnt() = default;

 private:
  friend class DirEnt;
  friend class TreeStore;
  friend class TreeBuilder;

  static constexpr std::uint32_t kFileBit = 1u << 31;
  static constexpr std::uint32_t kAbortedBit = 1u << 30;
  static constexpr std::uint32_t kUnreadableBit = 1u << 29;
  static constexpr std::uint32_t kFolderMask = kUnreadableBit - 1;

  std::uint64_t Bytes() const { return (std::uint64_t{sizeHigh_} << 32) | sizeLow_; }
  void SetBytes(std::uint64_t bytes) {
    sizeLow_ = static_cast<std::uint32_t>(bytes);
    sizeHigh_ = static_cast<std::uint32_t>(bytes >> 32);
  }
  // The page header of the page holding this node names the store.
  const TreeStore& Store() const;

  // The size in two halves keeps the node 4-byte aligned, so it takes 20 bytes, not 24.
  std::uint32_t sizeLow_;
  std::uint32_t sizeHigh_;
  std::uint32_t name_;  // the leaf name's offset in the store's name chunks (the root's: its path)
  std::uint32_t parent_;  // the folder number of the folder holding it; kNoFolder for a root
  std::uint32_t bits_;    // the flags above; a folder's own folder number in the low bits
};

// A file adds nothing to the node.
class FileEnt : public ObjEnt {};

class DirEnt : public ObjEnt {
 public:
  // The folder holding this one; nullptr for the root.
  const DirEnt* GetParent() const;
  // The child at `index` in the order the scan found them; nullptr outside 0..GetCount()-1.
  const ObjEnt* GetEntry(std::int32_t index) const;
  std::int32_t GetCount() const;
  // Why the folder could not be read, in the system's words; "" when it was.
  std::string UnreadableReason() const;

  // The same two getters for callers that hold the tree mutable.
  DirEnt* GetParent() { return const_cast<DirEnt*>(static_cast<const DirEnt*>(this)->GetParent()); }
  ObjEnt* GetEntry(std::int32_t index) {
    return const_cast<ObjEnt*>(static_cast<const DirEnt*>(this)->GetEntry(index));
  }

  // A root is deleted as a whole tree: deleting it frees the store its pages belong to. Nodes
  // are made only by a TreeStore.
  static void operator delete(void* root) noexcept;
  static void* operator new(std::size_t) = delete;

 private:
  friend class TreeStore;
  friend class TreeBuilder;
  DirEnt() = default;
  std::uint32_t Folder() const { return bits_ & kFolderMask; }
};

// The memory of one tree, owned by its root. TreeBuilder is its one writer: it adds entries
// to the innermost open folder, where they wait on a stack of pending places (an open folder's
// children are the top of that stack), and closing a folder moves its children to the next
// places of the finished part, where a folder's children stay together. Whole pages of a large
// folder are moved by their pointers, not copied. Everything a close needs is reserved while
// entries are added, so closing a folder never allocates and never fails.
class TreeStore {
 public:
  static constexpr std::uint32_t kNoFolder = 0xFFFFFFFFu;

  explicit TreeStore(const std::string& rootPath);
  ~TreeStore();
  TreeStore(const TreeStore&) = delete;
  TreeStore& operator=(const TreeStore&) = delete;

  DirEnt* Root() { return static_cast<DirEnt*>(At(0)); }

  // Adds an entry to `folder` (which must be the innermost open one) and returns it. A folder
  // gets a new folder number, open until Close. Adds nothing when it throws (std::bad_alloc,
  // or std::length_error past the tree's limits).
  ObjEnt& AddFile(std::uint32_t folder, std::string_view name, std::uint64_t bytes);
  DirEnt& AddFolder(std::uint32_t folder, std::string_view name);
  // Moves the children of the innermost open folder to their final places.
  void Close(std::uint32_t folder) noexcept;

  DirEnt& FolderNode(std::uint32_t folder) {
    return static_cast<DirEnt&>(*At(folders_[folder].self));
  }
  void SetWhy(std::uint32_t folder, const std::string& why);
  // The numbers of the folders marked as not readable with no reason noted.
  std::vector<std::uint32_t> UnexplainedFolders() const;

 private:
  friend class ObjEnt;
  friend class DirEnt;

  struct Folder {
    std::uint32_t first;  // the place of the first child (kPending set while the folder is open)
    std::uint32_t count;
    std::uint32_t self;  // the folder's own place
  };
  static constexpr std::uint32_t kPending = 1u << 31;

  ObjEnt* At(std::uint32_t place) const;
  const char* Name(std::uint32_t offset) const;
  std::uint32_t AddName(std::string_view name);
  ObjEnt& Push(std::uint32_t folder);
  void ReserveForPush();
  char* TakePage() noexcept;
  void AddChunk(std::size_t pages);

  std::vector<char*> final_;    // the pages of the finished places, in order
  std::vector<char*> pending_;  // the pages of the pending places (null once moved away)
  std::uint32_t finalSize_ = 0;
  std::uint32_t pendingSize_ = 0;
  std::vector<char*> spare_;   // pages not in use, their header not yet written
  std::vector<void*> chunks_;  // owned: the blocks the pages are cut from
  std::size_t nextChunkPages_ = 4;
  std::vector<Folder> folders_;
  std::vector<char*> nameChunks_;                    // one per 64 KiB of name offsets
  std::vector<std::unique_ptr<char[]>> nameBlocks_;  // owned
  std::uint64_t nameTop_ = 0;
  std::map<std::uint32_t, std::string> whys_;  // by folder number: the reasons a scan noted
};
