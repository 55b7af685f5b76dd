// The scan progress dialog: modeless, always on top, no title-bar buttons. The scan driver
// calls ShowFolderName, Show, SetProgress(0); the sizing pass calls SetProgress once per
// entry; the driver ends with SetProgress(100) and Hide. Stop (Button1, also Enter) calls
// OnStop, which the shell wires to the running scan, and leaves the dialog up until the driver
// hides it; a close request from the window manager (close box, Alt+F4) does the same.
// The folder name comes from FolderPathSource, which the shell sets to read the main
// window's FolderPath (this layer can't see the main window). While a file-system call has
// kept the scan waiting for a second, ShowWaitingFolder names the folder it waits on instead.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/Forms.h"

class TWaitForm : public platform::TForm {
 public:
  explicit TWaitForm(TWaitForm*& self);
  ~TWaitForm() override;

  platform::TImage* Image1 = nullptr;
  platform::TLabel* Label1 = nullptr;
  platform::TLabel* FolderLabel = nullptr;
  platform::TLabel* Label3 = nullptr;
  platform::TImage* Image2 = nullptr;
  platform::TImage* Image3 = nullptr;
  platform::TImage* Image4 = nullptr;
  platform::TButton* Button1 = nullptr;
  platform::TProgressBar* ProgressBar1 = nullptr;

  // Shows value % 100 on the bar; every 1002nd call shows the animation frame AnimPhase
  // (0..3: Image1..Image4; any other value changes no image) and advances AnimPhase.
  void SetProgress(std::int32_t value);
  // Copies the folder path given by FolderPathSource into FolderLabel (empty when unset).
  void ShowFolderName();
  // While the disk keeps the scan waiting on `folder`: "Waiting for" over that folder, so the
  // user knows why the bar stands still; "" puts back "Scanning" and the scanned folder.
  void ShowWaitingFolder(const std::string& folder);
  // Stop: calls OnStop, restarts the animation at frame 1 and shows Image1.
  void Button1Click(platform::TObject* sender);

  // Supplies the main window's FolderPath; the shell sets it once at start-up.
  std::function<std::string()> FolderPathSource;
  // Asks the running scan to stop; the shell sets it once at start-up.
  std::function<void()> OnStop;

  // The frame the next animation step shows; 32 from construction (no frame).
  std::int32_t AnimPhase = 32;
  // SetProgress calls counted since the last animation step.
  std::int32_t CallCount = 0;

 private:
  bool waiting_ = false;
  void ShowOnlyFrame(int frame);
};

// The application's one progress dialog, set when it is created.
extern TWaitForm* WaitForm;
