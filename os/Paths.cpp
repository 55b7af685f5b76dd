// Path conventions: separator, drive root, joining, and the full form of a folder path.
#include "os/Paths.h"

#include <algorithm>
#include <vector>

namespace platform {

bool IsDriveRoot(std::string_view folderPath) {
#ifdef _WIN32
  return folderPath.size() == 3 && folderPath[1] == ':' &&
         (folderPath[2] == '\\' || folderPath[2] == '/');
#else
  return folderPath == "/";
#endif
}

std::string AppendSeparator(std::string path) {
  if (path.empty() || path.back() != kPathSeparator) path.push_back(kPathSeparator);
  return path;
}

std::string JoinPath(std::string_view folderPath, std::string_view name) {
  std::string path;
  path.reserve(folderPath.size() + name.size());
  path.append(folderPath);
  path.append(name);
  return path;
}

bool FolderNameLess(std::string_view a, std::string_view b) {
#ifdef _WIN32
  const auto fold = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(fold(a[i]));
    const auto y = static_cast<unsigned char>(fold(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
#endif
  return a < b;
}

namespace {

bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

// The length of the root at the start of `path` ("/"; "C:\", "C:" or "\\server\share\" on
// Windows); 0 for a path that is relative to the working folder.
std::size_t RootLength(std::string_view path) {
#ifdef _WIN32
  if (path.size() >= 2 && path[1] == ':') return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // "\\server\share\": the server's and the share's names belong to the root.
    std::size_t end = 2;
    for (int names = 0; names < 2 && end < path.size(); ++names) {
      while (end < path.size() && !IsSeparator(path[end])) ++end;
      if (end < path.size()) ++end;
    }
    return end;
  }
  if (!path.empty() && IsSeparator(path[0])) return 1;  // the working folder's drive root
  return 0;
#else
  return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
#endif
}

// A root as held by the program: its separators the system's, ending in one.
std::string CleanRoot(std::string_view root) {
  std::string clean(root);
  for (char& c : clean)
    if (IsSeparator(c)) c = kPathSeparator;
  return AppendSeparator(std::move(clean));
}

}  // namespace

std::string FullFolderPath(std::string_view path) {
  std::string full;
  std::size_t rootLength = RootLength(path);
#ifdef _WIN32
  if (rootLength == 1 || (rootLength == 2 && path[1] == ':')) {
    // "\a" lies on the working folder's drive; "C:a" below that drive's root.
    const std::string drive =
        rootLength == 1 ? CurrentFolder().substr(0, 2) : std::string(path, 0, 2);
    full = drive + std::string(1, kPathSeparator) + std::string(path.substr(rootLength));
    path = full;
    rootLength = 3;
  }
#endif
  if (rootLength == 0) {
    full = AppendSeparator(CurrentFolder()) + std::string(path);
    path = full;
    rootLength = RootLength(path);
  }
  std::string root = CleanRoot(path.substr(0, rootLength));
  std::vector<std::string_view> parts;
  std::size_t start = rootLength;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result = std::move(root);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) result.push_back(kPathSeparator);
    result.append(parts[i]);
  }
  return result;
}

}  // namespace platform
