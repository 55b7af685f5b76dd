// On Windows a link to a folder is a reparse point (a junction or a folder symbolic link).
// The folder dialog keeps to the folders themselves, as Windows' own dialogs do, so none is
// reported here.
#include "os/Paths.h"

namespace platform {

bool IsLinkToFolder(const std::string&) {
  return false;
}

}  // namespace platform
