// The common item dialog (IFileOpenDialog / IFileSaveDialog) for choosing a scan file. COM is
// started for the call on the window's thread and released with every interface it handed out.
#include "ui/win32/Win32Peers.h"

#include <shobjidl.h>

namespace platform {
namespace win32 {

namespace {

// The dialogs' class identifiers, spelled here: the import library that holds them also holds
// identifiers the accessibility library defines, and both cannot be linked.
constexpr CLSID kFileOpenDialog = {
    0xdc1c5a9c, 0xe88a, 0x4dde, {0xa5, 0xa1, 0x60, 0xf8, 0x2a, 0x20, 0xae, 0xf7}};
constexpr CLSID kFileSaveDialog = {
    0xc0b4e2f3, 0xba21, 0x4773, {0x8d, 0xba, 0x33, 0x5e, 0xc9, 0x46, 0xeb, 0x8b}};

// Releases a COM interface when it goes.
template <class T>
class ComPtr {
 public:
  ~ComPtr() {
    if (p) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
  T* p = nullptr;
};

}  // namespace

std::string ChooseFileWithDialog(bool save, const std::string& title,
                                 const std::string& suggested) {
  const HRESULT started = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ComPtr<IFileDialog> dialog;
  std::string chosen;
  if (SUCCEEDED(::CoCreateInstance(save ? kFileSaveDialog : kFileOpenDialog, nullptr,
                                   CLSCTX_INPROC_SERVER,
                                   save ? __uuidof(IFileSaveDialog) : __uuidof(IFileOpenDialog),
                                   reinterpret_cast<void**>(&dialog)))) {
    const COMDLG_FILTERSPEC filters[] = {{L"Scan files", L"*.json;*.json.gz;*.json.zst;*.gz;*.zst"},
                                         {L"All files", L"*.*"}};
    dialog->SetFileTypes(2, filters);
    dialog->SetTitle(Widen(title).c_str());
    if (save) {
      dialog->SetDefaultExtension(L"json");
      dialog->SetOptions(FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM);
    } else {
      dialog->SetOptions(FOS_FILEMUSTEXIST | FOS_FORCEFILESYSTEM);
    }
    if (!suggested.empty()) dialog->SetFileName(Widen(suggested).c_str());
    ComPtr<IShellItem> item;
    if (SUCCEEDED(dialog->Show(::GetActiveWindow())) && SUCCEEDED(dialog->GetResult(&item))) {
      PWSTR path = nullptr;
      if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
        chosen = Narrow(path);
        ::CoTaskMemFree(path);
      }
    }
  }
  if (SUCCEEDED(started)) ::CoUninitialize();
  return chosen;
}

}  // namespace win32
}  // namespace platform
