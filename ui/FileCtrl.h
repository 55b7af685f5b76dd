// Folder and drive choice: TDirectoryListBox shows a folder's path and its sub-folders and
// lets the user move through the tree; TDriveComboBox lists the drives and switches a linked
// directory list to the chosen one. Both are built on the generic list and combo controls and
// register themselves as the form loader's kinds "TDirectoryListBox" (description keys
// "DirLabel": the name of the label that shows the current folder, "ItemHeight") and
// "TDriveComboBox" ("DirList": the name of the directory list it drives).
//
// Data flow: SetDirectory reads the folder, rebuilds the lines, updates the linked label
// (shortened to its width) and moves the linked drive selector to the folder's drive. A
// double-click on a line calls SetDirectory with that line's folder; a choice in the drive
// selector calls it with the drive's current folder. A folder that can't be read raises
// platform::Exception naming it, and everything stays as it was.
//
// Threads: while the list's form is on screen, a folder is read on a lane of its own
// (os/Waiting.h) and the window's thread waits pumping messages, so a folder on a disk that
// does not answer holds neither the dialog nor its Cancel; a later choice (another line,
// another drive) or the dialog's closing gives the wait up, and the listing that comes late is
// dropped. OpenFirstReadable shows a folder at once and lists it in the background, polled by
// a timer on the window's thread; only that thread touches the list.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Controls.h"
#include "ui/Timer.h"

namespace platform {

class TDriveComboBox;
class Lane;

class TDirectoryListBox : public TCustomListBox {
 public:
  // Starts at the process's working folder, shown at once and listed in the background as
  // OpenFirstReadable lists (its drive's root when it cannot be read).
  TDirectoryListBox(TCustomForm& form, TWinControl* parent);
  ~TDirectoryListBox() override;

  // The current folder as a full path: a drive root with its separator ("/", "C:\"), any
  // other folder without a trailing separator.
  const std::string& Directory() const { return directory_; }
  // Opens `path` (a trailing separator is accepted; a relative path is taken from the
  // working directory; "." and ".." parts are resolved). Raises Exception naming the path
  // when it can't be listed; the list, the label and the drive selector then stay as they were.
  void SetDirectory(const std::string& path);
  // Shows `folder` at once (its path lines and the label, no sub-folders yet) and lists in
  // the background the first that can be read of `folder`, of what `up` makes of it step by
  // step (cutting it in place; false when it cannot go further) and of `fallbacks`; that one
  // then opens as SetDirectory opens it, unless the list has moved on meanwhile. Never raises.
  void OpenFirstReadable(std::string folder, std::function<bool(std::string&)> up,
                         std::vector<std::string> fallbacks);
  // A background listing of OpenFirstReadable has not answered yet.
  bool ListingPending() const { return pending_ != nullptr; }

  // Lines 0 .. PathLineCount()-1 are the path from the drive root down to the current folder;
  // the lines after them are the current folder's sub-folders, in FolderNameLess order.
  int PathLineCount() const { return pathLineCount_; }
  // The folder that line `index` stands for.
  std::string LineFolder(int index) const;
  // What a double-click on line `index` does: makes its folder the current one.
  void OpenLine(int index);

  // The label that shows the current folder (nullptr: none).
  TLabel* DirLabel() const { return dirLabel_; }
  void SetDirLabel(TLabel* label);
  // The drive selector kept on the current folder's drive (set by the selector itself).
  void SetDriveCombo(TDriveComboBox* combo);

  // Runs after the current folder changed.
  TNotifyEvent OnChange;

  void Loaded(TCustomForm& form) override;
  // The description's "DirLabel" name, resolved in Loaded.
  std::string DirLabelName;

 private:
  struct Pending;
  void ShowInLabel();
  // Makes `folder` (normalised) the current folder with `subFolders` below it.
  void Show(const std::string& folder, const std::vector<std::string>& subFolders);
  // Lists `folder` as SetDirectory number `generation` wants it: false when given up.
  bool List(const std::string& folder, std::uint64_t generation, std::vector<std::string>& names);
  void PollPending();

  std::uint64_t generation_ = 0;  // of the last folder asked for
  std::shared_ptr<Pending> pending_;
  std::unique_ptr<Lane> lane_;  // the background listing's
  std::unique_ptr<TTimer> poll_;
  std::string directory_;
  int pathLineCount_ = 0;
  std::vector<std::string> lineFolders_;
  TLabel* dirLabel_ = nullptr;
  TDriveComboBox* driveCombo_ = nullptr;
};

class TDriveComboBox : public TCustomComboBox {
 public:
  // Lists the drives now mounted (ListDrives).
  TDriveComboBox(TCustomForm& form, TWinControl* parent);

  const std::vector<std::string>& Drives() const { return drives_; }
  // Replaces the drive list (the constructor reads ListDrives; tests give their own).
  void SetDrives(std::vector<std::string> drives);
  // Reads the drive list again, keeping the selection on the same drive where it still exists.
  void RefreshDrives();
  // The selected drive's root, empty when none is selected.
  std::string Drive() const;
  // What the user's choice of line `index` does: unless the list is already on that drive,
  // it opens the drive's current folder (DriveCurrentFolder), or its root when that folder can't
  // be read. When the drive can't be read an Exception naming it passes on and the selection
  // returns to the list's drive.
  void ChooseDrive(int index);
  // Selects the drive that holds `folder` without opening anything (the longest drive root
  // that is a prefix of it). Called by the linked list when its folder changes.
  void FollowFolder(const std::string& folder);

  TDirectoryListBox* DirList() const { return dirList_; }
  void SetDirList(TDirectoryListBox* list);

  void Loaded(TCustomForm& form) override;
  // The description's "DirList" name, resolved in Loaded.
  std::string DirListName;

 private:
  int IndexOfDriveHolding(const std::string& folder) const;
  std::vector<std::string> drives_;
  TDirectoryListBox* dirList_ = nullptr;
};

// The label text for `path` when it must fit `maxWidth` pixels as measured by `width`: the
// path itself when it fits, else the drive root, "...", and as many of the last folders as
// fit (at least the last one), e.g. "/.../photos/2019".
std::string ShortenPathForWidth(const std::string& path, int maxWidth,
                                const std::function<int(const std::string&)>& width);

// Registers "TDirectoryListBox" and "TDriveComboBox" with the form loader. Safe to call more
// than once; the dialogs call it before loading their descriptions.
void RegisterFileControls();

}  // namespace platform
