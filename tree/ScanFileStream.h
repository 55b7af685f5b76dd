// A scan file written while the scan runs: a ScanOutput that the sizing pass feeds beside the
// tree builder (ScanSession::Run's copy). It writes each entry as it comes, with what only the
// walk knows and the tree does not keep: a file's allocated size (`dsize`, where the file
// system tells it), a hard-linked file's device, inode and link count, so that a reader counts
// it once, a pseudo file system's mount point marked `excluded`, and entries that could not be
// read marked `read_error`. A folder's info object stays open until its first entry or its
// end, so marks the walk makes on a folder before that still reach it; a folder whose listing
// breaks off after entries were written keeps what was written, unmarked.
//
//   ScanFileStream file(path, folder);
//   auto tree = ScanSession().Run(folder, &file);
//   file.Finish();
#pragma once

#include <string>

#include "os/OpenFile.h"
#include "tree/ScanOutput.h"

class ScanFileStream final : public ScanOutput {
 public:
  // Opens `path` ("-": standard output) for a scan of `folder` (ending in the separator) and
  // writes the file's head. Throws platform::Exception naming the file when it can't be opened.
  ScanFileStream(const std::string& path, const std::string& folder);

  // Closes the folders still open, the root last, and the file. Throws platform::Exception
  // naming the file when it could not be written, now or while the scan ran.
  void Finish();

  void AddFile(std::string_view name, const platform::EntryInfo& info,
               std::uint64_t counted) override;
  void OpenFolder(std::string_view name) override;
  void CloseFolder(bool aborted) override;
  void MarkAborted() override {}
  void MarkUnreadable() override;
  void LeaveOut(std::string_view name) override;
  void MarkPseudoMount() override;

 private:
  void StartInfo(std::string_view name);  // a separator if needed, then {"name":"...
  void CloseInfo();                       // ends an open folder's info object
  void FlushIfFull();
  [[noreturn]] void Fail(int error) const;

  std::string path_;
  platform::FileHandle file_;
  std::string out_;
  std::size_t openFolders_ = 1;  // the root included
  bool infoOpen_ = true;         // the innermost folder's info object awaits its end
  int error_ = 0;                // the first write error, for Finish to report
};
