// The folder selection dialog. Everything but Cancel's focus move and the priming helper is
// the behaviour of the components under the settings of SelForm.json.
#include "dialogs/FolderDialog.h"

#include "os/Drives.h"
#include "os/FileSystem.h"
#include "os/Paths.h"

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
  auto open = [this](const std::string& folder) {
    try {
      DirectoryListBox1->SetDirectory(folder);
      return true;
    } catch (const platform::Exception&) {
      return false;  // not there any more: try the next one up
    }
  };
  // The folder and each one above it, as one string cut shorter in place. Only a folder the
  // system can open is handed to the list, so a path of any length costs time in proportion
  // to its length, not to its length times its depth.
  std::string folder = platform::AppendSeparator(folderPath);
  do {
    if (platform::SystemFileSystem().OpenDir(folder, platform::ListingPlan{}) && open(folder))
      return;
  } while (CutToParent(folder));
  if (std::string home = platform::HomeFolder(); !home.empty() && open(home)) return;
  for (const std::string& drive : platform::ListDrives())
    if (open(drive)) return;
}
