// The Windows file-system seam. A folder is listed with its own search, FindFirstFileExW and
// FindNextFileW on the extended ("\\?\") path, so paths of any length work; the search
// fetches in large batches and skips the short names. Each entry's attributes and 64-bit
// size come with the listing, so the entry query is answered from it without a second
// search; only a query for some other path than the last entry's runs a search of its own.
// A reparse point (junction, symbolic link) is never followed: it is a file entry of its own
// size, so a scan cannot loop through it. A folder on a local drive may instead be read from
// its volume's Master File Table (VolumeReader.h), where the process is allowed to.
#include <string_view>
#include <system_error>

#include "os/FileSystem.h"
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

class Win32Listing final : public DirListing {
 public:
  // `find` and `first` are the search's handle and first entry; an empty folder (a drive
  // root has no "." entry) comes with no handle.
  Win32Listing(win32::UniqueFind find, const WIN32_FIND_DATAW& first)
      : find_(std::move(find)), data_(first), pending_(static_cast<bool>(find_)) {}

  const char* Next() override {
    if (!find_) return nullptr;
    if (!pending_) {
      if (!::FindNextFileW(find_.get(), &data_)) {
        const DWORD error = ::GetLastError();
        find_.reset();
        if (error == ERROR_NO_MORE_FILES) return nullptr;
        throw std::system_error(static_cast<int>(error), std::system_category(), "FindNextFileW");
      }
    }
    pending_ = false;
    name_ = win32::NarrowText(data_.cFileName);
    return name_.c_str();
  }

  bool Query(const std::string& path, EntryInfo& info) override {
    if (!name_.empty() && PathNames(path, name_)) {
      FillInfo(data_, info);
      return true;
    }
    WIN32_FIND_DATAW data;
    if (!FindFirst(win32::ExtendedPath(path), data)) return false;
    FillInfo(data, info);
    return true;
  }

 private:
  win32::UniqueFind find_;
  WIN32_FIND_DATAW data_;
  bool pending_;  // data_ holds an entry that Next has not returned yet
  std::string name_;
};

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

class Win32FileSystem final : public FileSystem {
 public:
  std::unique_ptr<DirListing> OpenDir(const std::string& path, const ListingPlan&) override {
    std::wstring folder = win32::ExtendedPath(path);
    if (folder.back() != L'\\') folder.push_back(L'\\');
    WIN32_FIND_DATAW first;
    win32::UniqueFind find = FindFirst(folder + L'*', first);
    // No match at all: a folder that holds nothing (a drive root has no "." entry), or no folder.
    if (!find && !(::GetLastError() == ERROR_FILE_NOT_FOUND && IsFolder(folder))) return nullptr;
    return std::make_unique<Win32Listing>(std::move(find), first);
  }

  std::unique_ptr<RawVolume> OpenVolume(const std::string& path) override {
    return win32::OpenLocalVolume(path);
  }
};

}  // namespace

FileSystem& SystemFileSystem() {
  static Win32FileSystem fs;
  return fs;
}

}  // namespace platform
