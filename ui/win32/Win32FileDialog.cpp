// The common item dialog (IFileOpenDialog / IFileSaveDialog) for choosing a scan file. COM is
// started for the call on the window's thread and released with every interface it handed out.
#include "ui/win32/Win32Peers.h"

#include <shobjidl.h>

namespace platform {
namespace win32 {

namespace {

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
  if (SUCCEEDED(::CoCreateInstance(
          save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
          save ? IID_IFileSaveDialog : IID_IFileOpenDialog, reinterpret_cast<void**>(&dialog)))) {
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
