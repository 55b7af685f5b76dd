// The Windows file-system seam. A folder is listed with its own search, FindFirstFileExW and
// FindNextFileW on the extended ("\\?\") path, so paths of any length work; the search
// fetches in large batches and skips the short names. Each entry's attributes and 64-bit
// size come with the listing, so the entry query is answered from it without a second
// search; only a query for some other path than the last entry's runs a search of its own.
// A reparse point (junction, symbolic link) is never followed: it is a file entry of its own
// size, so a scan cannot loop through it. A folder on a local drive may instead be read from
// its volume's Master File Table (VolumeReader.h), where the process is allowed to. The seam the
// program sees runs these calls off the caller's thread (OffThreadFileSystem.h): a share whose
// server does not answer holds only the thread the call runs on.
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "os/FileSystem.h"
#include "os/OffThreadFileSystem.h"
#include "os/win32/Handles.h"
#include "os/win32/VolumeReader.h"
#include "os/win32/WideText.h"

namespace platform {
namespace {

void FillInfo(const WIN32_FIND_DATAW& data, EntryInfo& info) {
  const bool reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  info.isDirectory = !reparse && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

win32::UniqueFind FindFirst(const std::wstring& pattern, WIN32_FIND_DATAW& data) {
  return win32::UniqueFind(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                              FindExSearchNameMatch, nullptr,
                                              FIND_FIRST_EX_LARGE_FETCH));
}

// True when `path` ends in `name` preceded by a separator: the path of that entry.
bool PathNames(std::string_view path, std::string_view name) {
  return path.size() > name.size() && path.ends_with(name) &&
         path[path.size() - name.size() - 1] == '\\';
}

std::unique_ptr<DirListing> OpenFolder(const std::string& path);

class Win32Listing final : public DirListing {
 public:
  // `find` and `first` are the search's handle and first entry; an empty folder (a drive
  // root has no "." entry) comes with no handle.
  Win32Listing(win32::UniqueFind find, const WIN32_FIND_DATAW& first) : find_(std::move(find)) {
    if (find_) Keep(first);
    Fill();
  }

  const char* Next() override {
    if (next_ == batch_.size()) {
      batch_.clear();
      next_ = 0;
      Fill();
    }
    if (next_ == batch_.size()) {
      if (error_ != 0)
        throw std::system_error(static_cast<int>(std::exchange(error_, 0)), std::system_category(),
                                "FindNextFileW");
      last_ = nullptr;
      return nullptr;
    }
    last_ = &batch_[next_++];
    return last_->name.c_str();
  }

  bool Query(const std::string& path, EntryInfo& info) override {
    if (last_ && PathNames(path, last_->name)) {
      info = last_->info;
      return true;
    }
    WIN32_FIND_DATAW data;
    if (!FindFirst(win32::ExtendedPath(path), data)) return false;
    FillInfo(data, info);
    return true;
  }

  // By its path, on the thread this runs on (the off-thread seam's own).
  std::unique_ptr<DirListing> OpenSubDir(const std::string& path) override {
    return OpenFolder(path);
  }

  // The passes query only the entry Next gave, whose answer came with the listing; a batch
  // of entries is read at a time, so only the next batch's read asks the system.
  bool AtOnce(Call call) const override {
    return call != Call::kNext || next_ < batch_.size() || (!find_ && error_ == 0);
  }

 private:
  struct Entry {
    std::string name;
    EntryInfo info;
  };
  static constexpr std::size_t kBatch = 256;

  void Keep(const WIN32_FIND_DATAW& data) {
    Entry& entry = batch_.emplace_back();
    entry.name = win32::NarrowText(data.cFileName);
    FillInfo(data, entry.info);
  }

  // Reads up to a batch more entries; an error is kept for Next to throw when it is reached.
  void Fill() {
    WIN32_FIND_DATAW data;
    while (find_ && batch_.size() < kBatch) {
      if (!::FindNextFileW(find_.get(), &data)) {
        const DWORD error = ::GetLastError();
        find_.reset();
        if (error != ERROR_NO_MORE_FILES) error_ = error;
        return;
      }
      Keep(data);
    }
  }

  win32::UniqueFind find_;
  std::vector<Entry> batch_;
  std::size_t next_ = 0;
  const Entry* last_ = nullptr;
  DWORD error_ = 0;
};

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::unique_ptr<DirListing> OpenFolder(const std::string& path) {
  std::wstring folder = win32::ExtendedPath(path);
  if (folder.back() != L'\\') folder.push_back(L'\\');
  WIN32_FIND_DATAW first;
  win32::UniqueFind find = FindFirst(folder + L'*', first);
  // No match at all: a folder that holds nothing (a drive root has no "." entry), or no folder.
  if (!find && !(::GetLastError() == ERROR_FILE_NOT_FOUND && IsFolder(folder))) return nullptr;
  return std::make_unique<Win32Listing>(std::move(find), first);
}

class Win32FileSystem final : public FileSystem {
 public:
  std::unique_ptr<DirListing> OpenDir(const std::string& path, const ListingPlan&) override {
    return OpenFolder(path);
  }

  std::unique_ptr<RawVolume> OpenVolume(const std::string& path, const WaitHooks*) override {
    return win32::OpenLocalVolume(path);
  }
};

}  // namespace

FileSystem& SystemFileSystem() {
  static Win32FileSystem fs;
  static OffThreadFileSystem offThread(fs);
  return offThread;
}

}  // namespace platform
