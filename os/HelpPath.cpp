#include "os/HelpPath.h"

#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Both separators and the drive colon count on every system, so "..\\x.chm" or "C:x.chm" is
// never taken for a bare name.
bool IsBareName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string_view::npos;
}

bool IsRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

fs::path ResolveHelpPath(std::string_view name) {
  return ResolveHelpPath(name, ExecutableFolder());
}

fs::path ResolveHelpPath(std::string_view name, const fs::path& exeFolder) {
  if (fs::path(name).is_absolute()) return fs::path(name);
  if (!IsBareName(name)) return {};
  // Without a known, absolute executable folder there is nowhere safe to look.
  if (exeFolder.empty() || !exeFolder.is_absolute()) return {};
  const fs::path file(name);
  const fs::path candidates[] = {
      exeFolder / file,
      exeFolder.parent_path() / "share" / "ombrelith" / file,
  };
  for (const fs::path& candidate : candidates)
    if (IsRegularFile(candidate)) return candidate;
  return {};
}

std::string ResolveHelpFile(std::string_view name) {
  return ResolveHelpFile(name, ExecutableFolder());
}

std::string ResolveHelpFile(std::string_view name, const fs::path& exeFolder) {
  if (fs::path(name).is_absolute()) return std::string(name);
  return ResolveHelpPath(name, exeFolder).string();
}

}  // namespace platform
