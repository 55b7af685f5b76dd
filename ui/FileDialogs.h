// The system's own file dialogs for scan files: Qt's on Linux, the common item dialog on
// Windows. Each returns the full path chosen, or "" when the user cancelled.
#pragma once

#include <string>

namespace platform {

std::string ChooseFileToOpen(const std::string& title);
// Asks before an existing file is replaced; `suggested` is the name offered first.
std::string ChooseFileToSave(const std::string& title, const std::string& suggested);

}  // namespace platform
