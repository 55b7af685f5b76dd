// The kernel's pseudo file systems by name and statfs magic number.
#include "os/posix/PseudoFileSystems.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

struct PseudoFileSystem {
  std::string_view type;
  unsigned long magic;
};

// autofs is here because its mount points mount on entry: listing one would mount every
// file system it knows.
constexpr std::array<PseudoFileSystem, 24> kPseudoFileSystems = {{
    {"proc", 0x9fa0UL},           {"sysfs", 0x62656572UL},       {"debugfs", 0x64626720UL},
    {"tracefs", 0x74726163UL},    {"cgroup", 0x27e0ebUL},        {"cgroup2", 0x63677270UL},
    {"securityfs", 0x73636673UL}, {"pstore", 0x6165676cUL},      {"bpf", 0xcafe4a11UL},
    {"configfs", 0x62656570UL},   {"devpts", 0x1cd1UL},          {"mqueue", 0x19800202UL},
    {"fusectl", 0x65735543UL},    {"hugetlbfs", 0x958458f6UL},   {"selinuxfs", 0xf97cff8cUL},
    {"smackfs", 0x43415d53UL},    {"binfmt_misc", 0x42494e4dUL}, {"nsfs", 0x6e736673UL},
    {"efivarfs", 0xde5e81e4UL},   {"autofs", 0x0187UL},          {"rpc_pipefs", 0x67596969UL},
    {"nfsd", 0x6e667364UL},       {"binder", 0x6c6f6f70UL},      {"resctrl", 0x07655821UL},
}};

}  // namespace

bool IsPseudoFileSystemType(std::string_view type) {
  return std::any_of(kPseudoFileSystems.begin(), kPseudoFileSystems.end(),
                     [&](const PseudoFileSystem& fs) { return fs.type == type; });
}

bool IsPseudoFileSystemMagic(unsigned long magic) {
  magic &= 0xffffffffUL;
  return std::any_of(kPseudoFileSystems.begin(), kPseudoFileSystems.end(),
                     [&](const PseudoFileSystem& fs) { return fs.magic == magic; });
}

}  // namespace platform
