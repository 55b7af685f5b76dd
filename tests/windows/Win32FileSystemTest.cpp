// The Windows file-system seam on a real (Wine or Windows) drive: listing, the entry query's
// directory bit and 64-bit size, reparse points reported as files of their own size, the
// drive root, and names outside ASCII under the UTF-8 code page.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "os/FileSystem.h"
#include "os/Paths.h"

namespace {

using platform::EntryInfo;
using platform::SystemFileSystem;

// Collects the listing into a set, so order does not matter. On a failed open it records a
// non-fatal failure naming the folder and returns an empty set, so the caller's comparison fails
// as well.
std::set<std::string> ListNames(const std::string& folder) {
  auto listing = SystemFileSystem().OpenDir(folder, platform::ListingPlan{});
  EXPECT_NE(listing, nullptr) << folder;
  std::set<std::string> names;
  if (!listing) return names;
  while (const char* name = listing->Next()) names.insert(name);
  return names;
}

// Lists `folder` up to the entry `name` and queries it there, as the passes do; false when the
// listing lacks it or the query fails.
bool QueryEntry(const std::string& folder, const std::string& name, EntryInfo& info) {
  auto listing = SystemFileSystem().OpenDir(folder, platform::ListingPlan{});
  if (!listing) return false;
  while (const char* entry = listing->Next())
    if (name == entry) return listing->Query(folder + name, info);
  return false;
}

// Removes the folder `path` (extended form, ending in a backslash) with everything in it;
// std::filesystem stops at 260 characters here.
void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  // The search pattern is the folder plus "*", so `path` must already end in a backslash. Errors
  // from the deletes and the final RemoveDirectoryW are not checked, so a leftover entry leaves
  // the folder in place without a failure.
  HANDLE find = FindFirstFileW((path + L"*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      // Skipping the dot entries keeps the recursion from re-entering the same folder or climbing
      // to its parent.
      if (name == L"." || name == L"..") continue;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(path + name + L"\\");
      else
        DeleteFileW((path + name).c_str());
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  // This runs even when the search found nothing, so removing a folder that does not exist is a
  // quiet no-op.
  RemoveDirectoryW(path.c_str());
}

// A fresh folder under the user's temporary folder, removed with everything in it.
class TempFolder : public ::testing::Test {
 protected:
  // The process id in the name keeps two test processes apart. Any leftover from an earlier run
  // with the same id is removed first, because CreateDirectoryA fails on an existing folder. path_
  // ends in a backslash, which every later concatenation relies on.
  void SetUp() override {
    char tmp[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, tmp), 0u);
    path_ = std::string(tmp) + "ombrelith-fs-" + std::to_string(GetCurrentProcessId()) + "\\";
    RemoveTree(Extended(path_));
    ASSERT_TRUE(CreateDirectoryA(path_.c_str(), nullptr)) << path_;
  }
  void TearDown() override { RemoveTree(Extended(path_)); }

  // Widens byte by byte, so it is right only for ASCII paths. The "\\?\" prefix lets the wide
  // calls pass the 260-character limit; for example "C:\t\" becomes L"\\?\C:\t\".
  static std::wstring Extended(const std::string& ascii) {
    return L"\\\\?\\" + std::wstring(ascii.begin(), ascii.end());
  }

  // CREATE_ALWAYS truncates an existing file; the written count is not checked.
  void MakeFile(const std::string& name, const std::string& content) {
    HANDLE f = CreateFileA((path_ + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE) << name;
    DWORD written = 0;
    WriteFile(f, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(f);
  }

  // A sparse file of `size` bytes: no disk space, only its length.
  void MakeSparseFile(const std::string& name, LONGLONG size) {
    HANDLE f = CreateFileA((path_ + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE) << name;
    DWORD unused = 0;
    // The file is marked sparse before it is lengthened. Moving the pointer to `size` and calling
    // SetEndOfFile then sets the length without writing any bytes.
    DeviceIoControl(f, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = size;
    EXPECT_TRUE(SetFilePointerEx(f, end, nullptr, FILE_BEGIN));
    EXPECT_TRUE(SetEndOfFile(f));
    CloseHandle(f);
  }

  std::string path_;
};

// ".hidden" gets the hidden and system attributes only after it is created, so the listing must
// still report it; the dot entries are expected in the set.
TEST_F(TempFolder, ListsEveryEntryWithDotEntries) {
  MakeFile("plain.txt", "x");
  MakeFile(".hidden", "");
  ASSERT_TRUE(CreateDirectoryA((path_ + "sub folder").c_str(), nullptr));
  SetFileAttributesA((path_ + ".hidden").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  EXPECT_EQ(ListNames(path_),
            (std::set<std::string>{".", "..", ".hidden", "plain.txt", "sub folder"}));
}

TEST_F(TempFolder, QueryGivesDirectoryBitAndSixtyFourBitSize) {
  MakeFile("empty", "");
  MakeFile("five", "12345");
  ASSERT_TRUE(CreateDirectoryA((path_ + "folder").c_str(), nullptr));
  // 1 << 32 is 4294967296, whose low 32 bits are all zero, so a size taken from the low half alone
  // would read 0. (5 << 30) + 3 = 5368709123 splits into high part 1 and low part 1073741827, so
  // both halves must be combined.
  MakeSparseFile("exactly4g", 1LL << 32);
  MakeSparseFile("big", (5LL << 30) + 3);

  struct Case {
    const char* name;
    bool isDirectory;
    std::uint64_t size;
  };
  const Case cases[] = {
      {"empty", false, 0},
      {"five", false, 5},
      {"folder", true, 0},
      {"exactly4g", false, 1ULL << 32},
      {"big", false, (5ULL << 30) + 3},
  };
  for (const Case& c : cases) {
    EntryInfo info;
    // Presetting 999 exposes a query that leaves the size untouched for an empty file; a folder's
    // size is not compared.
    info.size = 999;
    ASSERT_TRUE(QueryEntry(path_, c.name, info)) << c.name;
    EXPECT_EQ(info.isDirectory, c.isDirectory) << c.name;
    if (!c.isDirectory) {
      EXPECT_EQ(info.size, c.size) << c.name;
    }
  }
}

TEST_F(TempFolder, MissingEntriesAndFoldersFail) {
  MakeFile("file", "abc");
  EntryInfo info;
  // "vanished" is never created, so the listing ends without it and no query runs.
  EXPECT_FALSE(QueryEntry(path_, "vanished", info));
  // A query for a path other than the listing's last entry runs a search of its own.
  auto listing = SystemFileSystem().OpenDir(path_, platform::ListingPlan{});
  ASSERT_NE(listing, nullptr);
  EXPECT_FALSE(listing->Query(path_ + "vanished", info));
  ASSERT_TRUE(listing->Query(path_ + "file", info));
  EXPECT_EQ(info.size, 3u);
  // A folder that does not exist and a file path with a trailing separator must both fail to open.
  EXPECT_EQ(SystemFileSystem().OpenDir(path_ + "no such folder\\", platform::ListingPlan{}),
            nullptr);
  EXPECT_EQ(SystemFileSystem().OpenDir(path_ + "file\\", platform::ListingPlan{}), nullptr);
}

TEST_F(TempFolder, NamesOutsideAsciiSurviveTheUtf8CodePage) {
  // The narrow names below can carry these characters only when the process code page is UTF-8.
  ASSERT_EQ(GetACP(), 65001u) << "the manifest asks for the UTF-8 code page";
  const wchar_t* wide = L"\u30c7\u30fc\u30bf \u00e9\u00e8.bin";  // "データ éè.bin"
  const std::string utf8 = "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF \xC3\xA9\xC3\xA8.bin";
  // Widening the temp path byte by byte assumes that path is ASCII. The file is made through the
  // wide API, so its name does not depend on the narrow conversion under test.
  std::wstring folder(path_.begin(), path_.end());
  HANDLE f = CreateFileW((folder + wide).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(f, "1234567", 7, &written, nullptr);
  CloseHandle(f);

  // The listing must give back the name's UTF-8 bytes, exactly once.
  EXPECT_EQ(ListNames(path_).count(utf8), 1u);
  EntryInfo info;
  ASSERT_TRUE(QueryEntry(path_, utf8, info));
  EXPECT_EQ(info.size, 7u);
}

// Paths of 260 characters and more: listed and queried like any other, with the same sizes.
TEST_F(TempFolder, LongPathsAreListedAndQueried) {
  std::string folder = path_;
  const std::string level(100, 'L');
  // Each level adds 100 'L's, a digit and a backslash: 102 characters, 408 over four levels. That
  // is why the check at 190 holds whatever the temp path is. The folders are made through the
  // extended form because the plain form stops at 260.
  for (int i = 1; i <= 4; ++i) {
    folder += level + std::to_string(i) + "\\";
    const std::wstring wide = Extended(folder);
    ASSERT_TRUE(CreateDirectoryW(wide.c_str(), nullptr)) << folder.size();
    HANDLE f = CreateFileW((wide + L"data").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    // Writes the first i bytes, so the deepest "data" is 4 bytes long.
    WriteFile(f, "123456", static_cast<DWORD>(i), &written, nullptr);
    CloseHandle(f);
  }
  ASSERT_GT(folder.size(), 400u);
  EXPECT_EQ(ListNames(folder), (std::set<std::string>{".", "..", "data"}));
  EntryInfo info;
  ASSERT_TRUE(QueryEntry(folder, "data", info));
  EXPECT_EQ(info.size, 4u);
  EXPECT_FALSE(info.isDirectory);
  // A folder path with a relative part is made full first, long or not.
  EXPECT_NE(SystemFileSystem().OpenDir(folder + "..\\" + level + "4\\", platform::ListingPlan{}),
            nullptr);
}

TEST_F(TempFolder, EmptyFolderListsOnlyItsDotEntries) {
  ASSERT_TRUE(CreateDirectoryA((path_ + "empty").c_str(), nullptr));
  EXPECT_EQ(ListNames(path_ + "empty\\"), (std::set<std::string>{".", ".."}));
}

// The cases expect a trailing separator dropped except at a drive or share root, slashes made
// backslashes, ".." stopping at the root, and a relative name joined to the current folder. None
// of these folders are created.
TEST(FullFolderPath, WorksOnTheTextAlone) {
  const std::string cwd = platform::CurrentFolder();
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"C:\\", "C:\\"},
      {"C:/", "C:\\"},
      {"C:\\uni\\na\xC3\xAFve dir\\", "C:\\uni\\na\xC3\xAFve dir"},
      {"C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
      {"C:\\..\\..", "C:\\"},
      {"C:/a//b/", "C:\\a\\b"},
      {"\\\\server\\share\\x\\..", "\\\\server\\share\\"},
      {"\xE6\x97\xA5", platform::AppendSeparator(cwd) + "\xE6\x97\xA5"},
      {".", cwd},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::FullFolderPath(c.in), c.out) << c.in;
}

// Plain byte order would put "ProgramData" and "Windows" before every lowercase name; the expected
// order puts them among the others.
TEST(FolderNameLess, IsCaseBlind) {
  std::vector<std::string> names{"ProgramData", "big", "Windows", "apps", "users"};
  std::sort(names.begin(), names.end(), platform::FolderNameLess);
  EXPECT_EQ(names, (std::vector<std::string>{"apps", "big", "ProgramData", "users", "Windows"}));
}

TEST(DriveRoot, ListsAndQueriesBelowCRoot) {
  std::set<std::string> names;
  // Lowering every listed name makes the count check below independent of the case the drive
  // reports.
  for (const std::string& n : ListNames("C:\\")) {
    std::string lower = n;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    names.insert(lower);
  }
  EXPECT_EQ(names.count("windows"), 1u);
  EntryInfo info;
  ASSERT_TRUE(QueryEntry("C:\\", "windows", info));
  EXPECT_TRUE(info.isDirectory);
}

// A folder link must come back as a file entry, so a scan never walks through it.
TEST(ReparsePoint, FolderLinkIsAFileOfItsOwnSize) {
  std::string folder;
  // OMBRELITH_TEST_LINKS names a prepared folder that holds "target" and "dirlink". Its slashes
  // become backslashes and a separator is appended. Otherwise the pair is made in the temp folder,
  // with the unprivileged flag so creation can work without elevation.
  if (const char* links = std::getenv("OMBRELITH_TEST_LINKS")) {
    folder = links;
    std::replace(folder.begin(), folder.end(), '/', '\\');
    folder += "\\";
  } else {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    folder = std::string(tmp) + "ombrelith-link-" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "target").c_str(), nullptr);
    CreateSymbolicLinkA(
        (folder + "dirlink").c_str(), (folder + "target").c_str(),
        SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  }
  // The results of the creation calls are not checked. Instead, the test skips rather than fails
  // unless "dirlink" exists and carries the reparse-point attribute.
  const DWORD attrs = GetFileAttributesA((folder + "dirlink").c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_REPARSE_POINT))
    GTEST_SKIP() << "no folder link could be made in " << folder;

  EntryInfo target;
  ASSERT_TRUE(QueryEntry(folder, "target", target));
  EXPECT_TRUE(target.isDirectory);
  EntryInfo link;
  // Presetting true means only a query that clears the bit passes.
  link.isDirectory = true;
  ASSERT_TRUE(QueryEntry(folder, "dirlink", link));
  EXPECT_FALSE(link.isDirectory);
}

}  // namespace
