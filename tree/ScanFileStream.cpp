/*
 * Writes a scan file as JSON, entry by entry, into a string buffer that goes to the file once it
 * reaches 64 KiB, and again at Finish. Each folder opens a nested array whose first element is its
 * info object. That object stays open (infoOpen_) so later marks can add fields, and the next
 * entry or the folder's end closes it. openFolders_ counts the arrays still open, the root's
 * included, and Finish closes them.
 */
#include "tree/ScanFileStream.h"

#include <cerrno>
#include <cstring>

#include "os/Exception.h"
#include "tree/ScanFileText.h"

namespace {
constexpr std::size_t kFlushAt = 1 << 16;
}

ScanFileStream::ScanFileStream(const std::string& path, const std::string& folder)
    : path_(path), file_(platform::OpenFile(path, "wb")) {
  if (!file_) Fail(errno);
  out_.reserve(kFlushAt + 4096);
  AppendScanFileHead(out_);
  out_ += "[{\"name\":\"";
  AppendEscaped(out_, RootName(folder));
  out_ += '"';
}

// Leaves the object open; callers append their fields and the closing brace.
void ScanFileStream::StartInfo(std::string_view name) {
  CloseInfo();
  out_ += ",\n{\"name\":\"";
  AppendEscaped(out_, name);
  out_ += '"';
}

void ScanFileStream::CloseInfo() {
  if (!infoOpen_) return;
  out_ += '}';
  infoOpen_ = false;
}

void ScanFileStream::AddFile(std::string_view name, const platform::EntryInfo& info,
                             std::uint64_t) {
  StartInfo(name);
  out_ += ",\"asize\":";
  AppendNumber(out_, info.size);
  if (info.allocated != platform::EntryInfo::kUnknown) {
    out_ += ",\"dsize\":";
    AppendNumber(out_, info.allocated);
  }
  if (info.links > 1) {
    // Readers count a file once per device and inode; the link count tells them to look.
    out_ += ",\"dev\":";
    AppendNumber(out_, info.device);
    out_ += ",\"ino\":";
    AppendNumber(out_, info.inode);
    out_ += ",\"hlnkc\":true,\"nlink\":";
    AppendNumber(out_, info.links);
  }
  out_ += '}';
  FlushIfFull();
}

void ScanFileStream::OpenFolder(std::string_view name) {
  CloseInfo();
  // Folder "a" holding a 5-byte file "b" gives ,\n[{"name":"a"},\n{"name":"b","asize":5}] once
  // CloseFolder runs.
  out_ += ",\n[{\"name\":\"";
  AppendEscaped(out_, name);
  out_ += '"';
  infoOpen_ = true;
  ++openFolders_;
}

void ScanFileStream::CloseFolder(bool) {
  // The root's array stays open for Finish.
  if (openFolders_ <= 1) return;
  CloseInfo();
  out_ += ']';
  --openFolders_;
  FlushIfFull();
}

void ScanFileStream::MarkUnreadable() {
  // Once the folder's first entry has closed its info object, the mark is dropped.
  if (infoOpen_) out_ += ",\"read_error\":true";
}

void ScanFileStream::LeaveOut(std::string_view name) {
  StartInfo(name);
  out_ += ",\"read_error\":true}";
  FlushIfFull();
}

void ScanFileStream::MarkPseudoMount() {
  if (infoOpen_) out_ += ",\"excluded\":\"kernfs\"";
}

void ScanFileStream::FlushIfFull() {
  if (out_.size() < kFlushAt) return;
  // A write error is kept for Finish rather than thrown into the scan's walk, which would
  // take it for an error of the folder in hand; nothing more is written after it.
  if (!error_ && std::fwrite(out_.data(), 1, out_.size(), file_.get()) != out_.size())
    error_ = errno ? errno : EIO;
  out_.clear();
}

void ScanFileStream::Finish() {
  CloseInfo();
  // One ']' per folder still open, then one more for the array the head opened.
  out_.append(openFolders_, ']');
  openFolders_ = 0;
  out_ += "]\n";
  // An error kept from a flush during the scan is reported before this write.
  if (error_) Fail(error_);
  if (std::fwrite(out_.data(), 1, out_.size(), file_.get()) != out_.size()) Fail(errno);
  out_.clear();
  if (std::fflush(file_.get()) != 0 || !file_.Close()) Fail(errno);
}

void ScanFileStream::Fail(int error) const {
  throw platform::Exception("Cannot write the scan file " + path_ + ": " + std::strerror(error));
}
