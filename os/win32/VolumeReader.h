// The raw volume under a folder on Windows, for the scan's Master File Table read: a folder on a
// local drive letter ("X:\...") whose volume this process may open as \\.\X: for reading, which
// the system allows an elevated process only. Anything else gives nullptr and the scan walks.
#pragma once

#include <memory>
#include <string>

#include "os/FileSystem.h"

namespace platform::win32 {

// The volume holding the folder `path` (a full path held by the program, ending in the
// separator), or nullptr: not a drive-letter path, not a fixed or removable drive, the volume
// cannot be opened, or the program's 8-bit text is not UTF-8 (the table's names would then not
// be the walk's).
std::unique_ptr<RawVolume> OpenLocalVolume(const std::string& path);

}  // namespace platform::win32
