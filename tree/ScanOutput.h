// What a scan's walk hands on, entry by entry in tree order: the one walker (ScanPasses.cpp)
// feeds a ScanOutput, and its consumers take from there what they need. The tree builder
// keeps the counted sizes (BuilderOutput); the scan-file stream writes the entries' own facts
// as they come (ScanFileStream.h); BothOutputs hands each event to two consumers.
#pragma once

#include <cstdint>
#include <string_view>

#include "os/FileSystem.h"
#include "tree/TreeBuilder.h"

class ScanOutput {
 public:
  virtual ~ScanOutput() = default;
  // Something other than a folder in the innermost open folder: `info` as the file system
  // answered, `counted` the size the walk counts for it (0 at a hard-linked file's later names).
  virtual void AddFile(std::string_view name, const platform::EntryInfo& info,
                       std::uint64_t counted) = 0;
  // A folder in the innermost open folder, opened: what follows goes into it.
  virtual void OpenFolder(std::string_view name) = 0;
  // The innermost open folder below the root is done; `aborted` when its pass ended early.
  virtual void CloseFolder(bool aborted) = 0;
  // The root's pass ended early.
  virtual void MarkAborted() = 0;
  // The innermost open folder could not be read, wholly or in part.
  virtual void MarkUnreadable() = 0;
  // An entry of the innermost open folder that could not be queried: left out of the sizes,
  // and its folder counts as not wholly read.
  virtual void LeaveOut(std::string_view name) = 0;
  // The innermost open folder is the mount point of a kernel pseudo file system: not entered.
  virtual void MarkPseudoMount() = 0;
};

// The tree builder as a walk's consumer: the counted sizes, and the marks a live tree shows.
class BuilderOutput final : public ScanOutput {
 public:
  explicit BuilderOutput(TreeBuilder& builder) : builder_(builder) {}
  void AddFile(std::string_view name, const platform::EntryInfo&, std::uint64_t counted) override {
    builder_.AddFile(name, counted);
  }
  void OpenFolder(std::string_view name) override { builder_.OpenFolder(name); }
  void CloseFolder(bool aborted) override { builder_.CloseFolder(aborted); }
  void MarkAborted() override { builder_.MarkAborted(); }
  void MarkUnreadable() override { builder_.MarkUnreadable(); }
  void LeaveOut(std::string_view) override { builder_.MarkUnreadable(); }
  void MarkPseudoMount() override {}

 private:
  TreeBuilder& builder_;
};

// Two consumers of one walk, each given every event, `first` first.
class BothOutputs final : public ScanOutput {
 public:
  BothOutputs(ScanOutput& first, ScanOutput& second) : first_(first), second_(second) {}
  void AddFile(std::string_view name, const platform::EntryInfo& info,
               std::uint64_t counted) override {
    first_.AddFile(name, info, counted);
    second_.AddFile(name, info, counted);
  }
  void OpenFolder(std::string_view name) override {
    first_.OpenFolder(name);
    second_.OpenFolder(name);
  }
  void CloseFolder(bool aborted) override {
    first_.CloseFolder(aborted);
    second_.CloseFolder(aborted);
  }
  void MarkAborted() override {
    first_.MarkAborted();
    second_.MarkAborted();
  }
  void MarkUnreadable() override {
    first_.MarkUnreadable();
    second_.MarkUnreadable();
  }
  void LeaveOut(std::string_view name) override {
    first_.LeaveOut(name);
    second_.LeaveOut(name);
  }
  void MarkPseudoMount() override {
    first_.MarkPseudoMount();
    second_.MarkPseudoMount();
  }

 private:
  ScanOutput& first_;
  ScanOutput& second_;
};
