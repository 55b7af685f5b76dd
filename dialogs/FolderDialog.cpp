// The folder selection dialog. Everything but Cancel's focus move and the priming helper is
// the behaviour of the components under the settings of SelForm.json.
#include "dialogs/FolderDialog.h"

#include "os/Drives.h"
#include "os/Paths.h"

#include <vector>

TSelForm* SelForm = nullptr;

namespace {

// Cuts `folder` (ending in a separator) to the folder above it, in place; false at a drive
// root or when no separator is left. Each call scans only the characters it cuts off.
bool CutToParent(std::string& folder) {
  using platform::kPathSeparator;
  if (platform::IsDriveRoot(folder)) return false;
  while (folder.size() > 1 && folder.back() == kPathSeparator && !platform::IsDriveRoot(folder))
    folder.pop_back();
  if (platform::IsDriveRoot(folder)) return false;
  const std::size_t cut = folder.find_last_of(kPathSeparator);
  if (cut == std::string::npos) return false;
  folder.resize(cut + 1);
  return true;
}

}  // namespace

TSelForm::TSelForm(TSelForm*& self) : TForm(self) {
  platform::RegisterFileControls();
  RegisterHandler("Button2Click", [this](platform::TObject* sender) { Button2Click(sender); });
  LoadDescription("SelForm");
  DoCreate();
  DirectoryListBox1 = &Component<platform::TDirectoryListBox>("DirectoryListBox1");
  OkButton = &Component<platform::TButton>("OkButton");
  Button2 = &Component<platform::TButton>("Button2");
  Panel1 = &Component<platform::TPanel>("Panel1");
  DirLabel = &Component<platform::TLabel>("DirLabel");
  DriveComboBox1 = &Component<platform::TDriveComboBox>("DriveComboBox1");
}

TSelForm::~TSelForm() {
  DoDestroy();
}

void TSelForm::Button2Click(platform::TObject*) {
  OkButton->SetFocus();
}

std::string TSelForm::SelectedFolder() const {
  return DirectoryListBox1->Directory();
}

void TSelForm::PrimeFolder(const std::string& folderPath) {
  if (folderPath.empty()) return;
  // The folder and each one above it, then the home folder and the drives: the list shows the
  // folder at once and opens the first of them it can read, off the window's thread, so a
  // remembered folder on a disk that does not answer holds nothing up.
  std::vector<std::string> fallbacks;
  if (std::string home = platform::HomeFolder(); !home.empty()) fallbacks.push_back(home);
  for (const std::string& drive : platform::ListDrives()) fallbacks.push_back(drive);
  DirectoryListBox1->OpenFirstReadable(platform::AppendSeparator(folderPath), CutToParent,
                                       std::move(fallbacks));
}
