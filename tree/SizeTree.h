// The size tree: one node per folder and file found by a scan, each with its full path and
// its size in bytes. A TreeBuilder (TreeBuilder.h) fills it; the chart, the hit test,
// navigation and a TreeWalk (TreeWalk.h) only read a finished tree, through the const getters.
// Every operation is virtual and the declaration order below is the order of the virtual
// table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DirEnt;

class ObjEnt {
 public:
  ObjEnt(std::uint8_t fileFlag, const std::string& name, double size);
  ObjEnt(const ObjEnt&) = delete;
  ObjEnt& operator=(const ObjEnt&) = delete;

  virtual ~ObjEnt();
  virtual void SetSize(double size);
  virtual std::uint8_t IsFile() const;
  virtual std::string GetName() const;
  virtual double GetSize() const;
  virtual std::uint8_t IsAborted() const;
  // 1 for a folder that could not be read (wholly or in part): its size counts only what was.
  virtual std::uint8_t IsUnreadable() const;

 protected:
  friend class TreeBuilder;  // sets a folder's Size, Aborted and Unreadable

  std::uint8_t FileFlag;
  // The full path, NUL-terminated. A bare heap string keeps a node small: a tree of millions
  // of entries holds one of these per entry.
  std::unique_ptr<char[]> Name;
  double Size;
  std::uint8_t Aborted;
  std::uint8_t Unreadable = 0;
};

class FileEnt : public ObjEnt {
 public:
  FileEnt(const std::string& name, double size);
  ~FileEnt() override;
};

class DirEnt : public ObjEnt {
 public:
  explicit DirEnt(const std::string& name);
  ~DirEnt() override;

  virtual void AddEntry(ObjEnt* entry);
  virtual void Clear();
  virtual const DirEnt* GetParent() const;
  virtual FileEnt* AddFile(const std::string& name, double size);
  virtual DirEnt* AddDir(const std::string& name);
  virtual const ObjEnt* GetEntry(std::int32_t index) const;
  virtual std::int32_t GetCount() const;
  // Why the folder could not be read, in the system's words; "" when it was.
  virtual std::string UnreadableReason() const;

  // The same two getters for writers, which hold the tree mutable.
  DirEnt* GetParent() { return Parent; }
  ObjEnt* GetEntry(std::int32_t index) {
    return const_cast<ObjEnt*>(static_cast<const DirEnt*>(this)->GetEntry(index));
  }

 protected:
  // The children in the order they were added. The array grows geometrically, so filling a
  // folder of n entries costs O(n) moves; Count is the number of children in it.
  std::vector<std::unique_ptr<ObjEnt>> Entries;
  std::int32_t Count;
  DirEnt* Parent;
  friend class TreeBuilder;
  std::unique_ptr<std::string> Why;  // set only for a folder that could not be read
};
