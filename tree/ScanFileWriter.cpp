// Writing a scan file: a TreeWalk over the finished tree, one info object per entry, a folder
// as an array opened with its info and closed when the walk leaves it. Names are the leaf
// names (the root's is its full path without the trailing separator), escaped as JSON wants;
// other bytes are written as they are, as the file system gave them.
#include <cerrno>
#include <cstring>

#include "os/OpenFile.h"
#include "os/Paths.h"
#include "tree/ScanFile.h"
#include "tree/ScanFileText.h"
#include "tree/TreeWalk.h"

namespace {

// The last component of a path held by the tree ("/a/b/" and "/a/b" both give "b").
std::string_view LeafName(const std::string& path) {
  std::string_view p(path);
  if (p.size() > 1 && p.back() == platform::kPathSeparator) p.remove_suffix(1);
  const auto cut = p.find_last_of(platform::kPathSeparator);
  return cut == std::string_view::npos ? p : p.substr(cut + 1);
}

}  // namespace

void WriteScanFile(const DirEnt& root, const std::string& path) {
  platform::FileHandle file = platform::OpenFile(path, "wb");
  auto fail = [&path](int error) {
    throw platform::Exception("Cannot write the scan file " + path + ": " + std::strerror(error));
  };
  if (!file) fail(errno);
  std::string out;
  out.reserve(1 << 17);
  auto flush = [&] {
    if (!out.empty() && std::fwrite(out.data(), 1, out.size(), file.get()) != out.size())
      fail(errno);
    out.clear();
  };
  AppendScanFileHead(out);
  TreeWalk walk(root);
  while (auto step = walk.Next()) {
    if (step->leaving) {
      out += "]";
      continue;
    }
    const ObjEnt& entry = *step->entry;
    if (step->depth > 0) out += ",\n";
    std::string name = entry.GetName();
    const std::string_view shown = step->depth == 0 ? RootName(name) : LeafName(name);
    if (!entry.IsFile()) out += "[";
    out += "{\"name\":\"";
    AppendEscaped(out, shown);
    out += "\"";
    if (entry.IsFile()) {
      out += ",\"asize\":";
      AppendNumber(out, static_cast<std::uint64_t>(entry.GetSize()));
    }
    if (entry.IsUnreadable()) out += ",\"read_error\":true";
    out += "}";
    if (out.size() > (1 << 16)) flush();
  }
  out += "]\n";
  flush();
  if (std::fflush(file.get()) != 0 || !file.Close()) fail(errno);
}
