// The kernel's pseudo file systems: one list, used by the scan (which lists their mount points
// as empty folders, so /proc/kcore can't swamp a scan of "/") and by the drive selector (which
// leaves them out). Each is known by its type name in the mount table and by the magic number
// that statfs reports for it.
#pragma once

#include <string_view>

namespace platform {

// True for the mount-table type of a kernel pseudo file system ("proc", "sysfs", ...).
bool IsPseudoFileSystemType(std::string_view type);
// True for the statfs f_type of a kernel pseudo file system.
bool IsPseudoFileSystemMagic(unsigned long magic);

}  // namespace platform
