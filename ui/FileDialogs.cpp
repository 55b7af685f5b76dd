/*
 * Both choosers pass straight to the current backend's ChooseFile, whose flag tells saving from
 * opening; opening offers no suggested name.
 */
#include "ui/FileDialogs.h"

#include "ui/Backend.h"

namespace platform {

std::string ChooseFileToOpen(const std::string& title) {
  return CurrentBackend().ChooseFile(false, title, "");
}

std::string ChooseFileToSave(const std::string& title, const std::string& suggested) {
  return CurrentBackend().ChooseFile(true, title, suggested);
}

}  // namespace platform
