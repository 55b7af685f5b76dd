// The settings store over platform::TRegistry: one key, four integers and one string.
#include "shell/SettingsStore.h"

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "os/Registry.h"
#include "shell/MainWindow.h"
#include "shell/WindowPlacement.h"
#include "ui/Application.h"
#include "ui/Forms.h"
#include "ui/Screen.h"

std::string SettingsKeyPath() {
  return std::string("Software\\Halvardyn\\Ombrelith") + "\\Default";
}

namespace {

// Moves and sizes `form` into the work area it lies on when it does not fit there.
void FitFormIntoWorkArea(platform::TCustomForm& form,
                         const std::vector<platform::TRect>& workAreas) {
  const platform::TRect frame{form.Left(), form.Top(), form.Left() + form.Width(),
                              form.Top() + form.Height()};
  const platform::TRect fitted = FitIntoWorkArea(frame, workAreas);
  if (fitted == frame) return;
  form.SetLeft(fitted.Left);
  form.SetTop(fitted.Top);
  form.SetWidth(fitted.Width());
  form.SetHeight(fitted.Height());
}

}  // namespace

void LoadPlacement() {
  const std::string key = SettingsKeyPath();
  auto reg = std::make_unique<platform::TRegistry>();
  if (reg->OpenKey(key, false)) {
    // The application names its main form before that form's creation event runs.
    platform::TCustomForm* form = platform::Application->MainForm();
    using Setter = void (platform::TCustomForm::*)(int);
    const std::array<std::pair<const char*, Setter>, 4> values{{
        {"Left", &platform::TCustomForm::SetLeft},
        {"Top", &platform::TCustomForm::SetTop},
        {"Width", &platform::TCustomForm::SetWidth},
        {"Height", &platform::TCustomForm::SetHeight},
    }};
    // A stored size that cannot make a usable window is not applied. The position is judged
    // once the size is known, also when a read fails part way: a window whose title bar is on
    // no monitor goes back to its designed place. Last, a window larger than the work area it
    // lies on (the designed size on a small or highly scaled screen) is fitted into it.
    const std::vector<platform::TRect> monitors = platform::Screen->Monitors();
    const std::vector<platform::TRect> workAreas = platform::Screen->WorkAreas();
    const int designedLeft = form ? form->Left() : 0;
    const int designedTop = form ? form->Top() : 0;
    auto keepReachable = [&] {
      if (!form) return;
      if (!TitleBarOnAMonitor(form->Left(), form->Top(), form->Width(), monitors)) {
        form->SetLeft(designedLeft);
        form->SetTop(designedTop);
      }
      FitFormIntoWorkArea(*form, workAreas);
    };
    try {
      for (const auto& [name, set] : values) {
        if (!reg->ValueExists(name)) continue;
        const int value = reg->ReadInteger(name);
        const std::string_view n = name;
        if (n == "Width" || n == "Height") {
          const bool width = n == "Width";
          const int minimum = !form ? 1 : width ? form->MinWidth() : form->MinHeight();
          if (!UsableWindowSize(value, minimum, width, workAreas)) continue;
        }
        if (form) (form->*set)(value);
      }
    } catch (...) {
      keepReachable();
      throw;
    }
    keepReachable();
  } else if (platform::TCustomForm* form = platform::Application->MainForm()) {
    FitFormIntoWorkArea(*form, platform::Screen->WorkAreas());
  }
  reg->CloseKey();
}

std::string LoadFolderPath() {
  const std::string key = SettingsKeyPath();
  auto reg = std::make_unique<platform::TRegistry>();
  std::string path;
  if (reg->OpenKey(key, false) && reg->ValueExists("Path")) path = reg->ReadString("Path");
  reg->CloseKey();
  return path;
}

void SavePlacement(platform::TCustomForm& form) {
  if (form.WindowState() == platform::wsMaximized) return;
  // A minimized window is stored where it goes back to, not as its icon.
  const platform::TRect normal = form.NormalBounds();
  const std::string key = SettingsKeyPath();
  auto reg = std::make_unique<platform::TRegistry>();
  reg->OpenKey(key, true);
  reg->WriteInteger("Left", normal.Left);
  reg->WriteInteger("Top", normal.Top);
  reg->WriteInteger("Width", normal.Width());
  reg->WriteInteger("Height", normal.Height());
  reg->CloseKey();
}

void SaveFolderPath(TDuForm& form) {
  const std::string key = SettingsKeyPath();
  auto reg = std::make_unique<platform::TRegistry>();
  reg->OpenKey(key, true);
  reg->WriteString("Path", form.FolderPath);
  reg->CloseKey();
}
