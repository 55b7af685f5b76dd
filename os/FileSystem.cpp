// Which file system the passes see: the system's own, or a test's fake; the default way of
// opening a sub-folder, by its path; and no raw volume by default.
#include "os/FileSystem.h"

namespace platform {

namespace {
FileSystem* installed = nullptr;
}

std::unique_ptr<DirListing> DirListing::OpenSubDir(const std::string& path) {
  return CurrentFileSystem().OpenDir(path, ListingPlan{});
}

std::unique_ptr<RawVolume> FileSystem::OpenVolume(const std::string&, const WaitHooks*) {
  return nullptr;
}

FileSystem& CurrentFileSystem() {
  return installed ? *installed : SystemFileSystem();
}

void SetFileSystem(FileSystem* fs) {
  installed = fs;
}

}  // namespace platform
