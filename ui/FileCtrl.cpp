// The directory list and the drive selector. A folder is held as a normalised full path: a
// drive root with its separator, any other folder without a trailing one. Sub-folders are
// read through the system's file-system seam, so a link is never shown as a folder.
#include "ui/FileCtrl.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "os/Drives.h"
#include "os/FileSystem.h"
#include "os/Paths.h"
#include "os/Waiting.h"
#include "ui/Application.h"
#include "ui/AwaitPumping.h"
#include "ui/Backend.h"
#include "ui/FormDescription.h"
#include "ui/Forms.h"

namespace platform {

namespace {

// A 16 x 16 glyph drawn from a character map: '#' outline, 'o' fill, anything else clear.
TBitmapData GlyphFrom(const char* const rows[16], std::uint32_t fill) {
  TBitmapData g;
  g.Width = g.Height = 16;
  g.Pixels.reserve(256);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const char c = rows[y][x];
      g.Pixels.push_back(c == '#' ? 0xFF000000u : c == 'o' ? fill : 0x00000000u);
    }
  return g;
}

const TBitmapData& FolderGlyph() {
  static const char* const rows[16] = {
      "                ",   "                ",  "  #####         ",  " #ooooo#        ",
      " #oooooo#######  ",  " #ooooooooooooo# ", " #ooooooooooooo# ", " #ooooooooooooo# ",
      " #ooooooooooooo# ",  " #ooooooooooooo# ", " #ooooooooooooo# ", " #ooooooooooooo# ",
      " ###############  ", "                ",  "                ",  "                "};
  static const TBitmapData glyph = GlyphFrom(rows, 0xFFF0C850u);
  return glyph;
}

const TBitmapData& OpenFolderGlyph() {
  static const char* const rows[16] = {
      "                ",  "                ",  "  #####         ",  " #ooooo#        ",
      " #oooooo#####   ",  " #ooooooooooo#   ", " #oo###########  ", " #o#ooooooooooo# ",
      " #o#oooooooooo#  ", " ##oooooooooo#   ", " ##ooooooooo#    ", " #ooooooooo#     ",
      " ###########     ", "                ",  "                ",  "                "};
  static const TBitmapData glyph = GlyphFrom(rows, 0xFFF0C850u);
  return glyph;
}

const TBitmapData& DriveGlyph() {
  static const char* const rows[16] = {
      "                ",  "                ", "                ", "                ",
      "                ",  " ############## ", " #oooooooooooo# ", " #oooooooooooo# ",
      " #oooooooooo##o# ", " #oooooooooooo# ", " ############## ", "                ",
      "                ",  "                ", "                ", "                "};
  static const TBitmapData glyph = GlyphFrom(rows, 0xFFC0C0C0u);
  return glyph;
}

// The full, normalised form of `path`, without a trailing separator unless it is a root. The
// work is done on the 8-bit text itself, so names outside ASCII keep their bytes.
std::string Normalise(const std::string& path) {
  try {
    return FullFolderPath(path);
  } catch (const std::system_error& e) {
    throw Exception("Cannot open the folder " + path + ": " + e.what());
  }
}

// The drive root of a normalised path and the folder names below it.
struct PathParts {
  std::string root;
  std::vector<std::string> folders;
};

PathParts Split(const std::string& path) {
  PathParts parts;
  const std::size_t first = path.find(kPathSeparator);
  if (first == std::string::npos) {
    parts.root = path;
    return parts;
  }
  parts.root = path.substr(0, first + 1);
  std::size_t start = first + 1;
  while (start < path.size()) {
    std::size_t end = path.find(kPathSeparator, start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.folders.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string Join(const std::string& root, const std::vector<std::string>& folders, std::size_t from,
                 std::size_t to) {
  std::string s = root;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) s += kPathSeparator;
    s += folders[i];
  }
  return s;
}

// The names of the sub-folders of `folder`, sorted; raises when it can't be listed.
std::vector<std::string> ReadSubFolders(const std::string& folder) {
  const std::string withSeparator = AppendSeparator(folder);
  std::unique_ptr<DirListing> listing = SystemFileSystem().OpenDir(withSeparator, ListingPlan{});
  if (!listing) throw Exception("Cannot open the folder " + folder);
  std::vector<std::string> names;
  try {
    while (const char* name = listing->Next()) {
      const std::string_view n(name);
      if (n == "." || n == "..") continue;
      EntryInfo info;
      const std::string path = JoinPath(withSeparator, n);
      if ((listing->QueryKind(path, info) && info.isDirectory) || IsLinkToFolder(path))
        names.emplace_back(n);
    }
  } catch (const std::system_error& e) {
    throw Exception("Cannot read the folder " + folder + ": " + e.what());
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return FolderNameLess(a, b); });
  return names;
}

bool StartsWithDrive(const std::string& path, const std::string& drive) {
  if (path.size() < drive.size()) return false;
  for (std::size_t i = 0; i < drive.size(); ++i) {
    char a = path[i], b = drive[i];
    if constexpr (kPathSeparator == '\\') {  // drive letters are case-blind
      if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
      if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    }
    if (a != b) return false;
  }
  return true;
}

}  // namespace

std::string HomeFolder() {
  for (const char* name : {"HOME", "USERPROFILE"})
    if (const char* value = std::getenv(name); value && *value) return value;
  return {};
}

std::string ShortenPathForWidth(const std::string& path, int maxWidth,
                                const std::function<int(const std::string&)>& width) {
  if (width(path) <= maxWidth) return path;
  const PathParts parts = Split(path);
  const std::size_t n = parts.folders.size();
  if (n < 2) return path;
  const std::string lead = parts.root + "..." + kPathSeparator;
  // Grows the kept tail from the last folder leftwards while it fits, so only texts about as
  // wide as the label are measured, however deep the path is. The first folder always goes.
  std::string tail = parts.folders.back();
  std::string best = lead + tail;
  for (std::size_t k = n - 1; k-- > 1;) {
    tail = parts.folders[k] + kPathSeparator + tail;
    std::string candidate = lead + tail;
    if (width(candidate) > maxWidth) break;
    best = std::move(candidate);
  }
  return best;
}

// TDirectoryListBox

// What a background listing found, written on its lane and read on the window's thread.
struct TDirectoryListBox::Pending {
  std::mutex mutex;
  bool done = false;
  bool found = false;
  std::string folder;
  std::vector<std::string> names;
  std::uint64_t generation = 0;
};

TDirectoryListBox::~TDirectoryListBox() {
  if (lane_) lane_->LetGo();  // a listing still running ends on its own
}

TDirectoryListBox::TDirectoryListBox(TCustomForm& form, TWinControl* parent)
    : TCustomListBox(form, parent) {
  OnDblClick = [this](TObject*) { OpenLine(ItemIndex()); };
  // The keyboard reaches every folder: Enter opens a highlighted line other than the open
  // folder (Enter on the open one is left to the form's default button), Backspace the parent.
  OnKeyDown = [this](TObject*, TKey& key, TShiftState) {
    const int open = PathLineCount() - 1;
    if (key == vkReturn && ItemIndex() >= 0 && ItemIndex() != open) {
      key = 0;
      OpenLine(ItemIndex());
    } else if (key == vkBack) {
      key = 0;
      if (open > 0) OpenLine(open - 1);
    }
  };
  // The working folder, shown at once and listed off the window's thread (it may be on a
  // disk that does not answer); its drive's root when it cannot be read.
  const std::string drive = ListDrives().front();
  std::string start = drive;
  try {
    start = CurrentFolder();
  } catch (const std::exception&) {
    // The working directory is gone.
  }
  OpenFirstReadable(start, [](std::string&) { return false; }, {drive});
}

void TDirectoryListBox::SetDirectory(const std::string& path) {
  if (path.empty()) throw Exception("Cannot open a folder with an empty name");
  const std::string folder = Normalise(path);
  const std::uint64_t generation = ++generation_;
  pending_.reset();  // a background listing is superseded
  std::vector<std::string> subFolders;
  if (!List(folder, generation, subFolders)) return;  // the user moved on meanwhile
  Show(folder, subFolders);
}

bool TDirectoryListBox::List(const std::string& folder, std::uint64_t generation,
                             std::vector<std::string>& names) {
  TCustomForm& form = Form();
  // A list that is not on screen (being built) is read where it stands.
  if (!form.Visible()) {
    names = ReadSubFolders(folder);
    return true;
  }
  auto read = AwaitPumping([folder] { return ReadSubFolders(folder); }, folder,
                           [this, generation, &form] {
                             return generation_ != generation || !form.Visible() ||
                                    form.ModalResult() != mrNone;
                           });
  if (!read) return false;
  names = std::move(*read);
  return true;
}

void TDirectoryListBox::OpenFirstReadable(std::string folder, std::function<bool(std::string&)> up,
                                          std::vector<std::string> fallbacks) {
  if (folder.empty()) return;
  try {
    Show(Normalise(folder), {});
  } catch (const Exception&) {
    return;
  }
  const std::uint64_t generation = ++generation_;
  auto pending = std::make_shared<Pending>();
  pending->generation = generation;
  pending_ = pending;
  if (lane_) lane_->LetGo();  // one still busy with an older listing ends on its own
  lane_ = std::make_unique<Lane>();
  lane_->Post([pending, folder = std::move(folder), up = std::move(up),
               fallbacks = std::move(fallbacks)]() mutable {
    // Only a folder the system opens is read and normalised, so a long path of folders that
    // are gone costs time in proportion to its length.
    auto tryOne = [&](const std::string& candidate) {
      try {
        if (!SystemFileSystem().OpenDir(AppendSeparator(candidate), ListingPlan{})) return false;
        std::string full = FullFolderPath(candidate);
        std::vector<std::string> names = ReadSubFolders(full);
        std::lock_guard lock(pending->mutex);
        pending->found = true;
        pending->folder = std::move(full);
        pending->names = std::move(names);
        return true;
      } catch (const std::exception&) {
        return false;  // not readable after all: the next one
      }
    };
    bool found = false;
    do found = tryOne(folder);
    while (!found && up(folder));
    for (std::size_t i = 0; !found && i < fallbacks.size(); ++i) found = tryOne(fallbacks[i]);
    std::lock_guard lock(pending->mutex);
    pending->done = true;
  });
  if (!poll_) {
    poll_ = std::make_unique<TTimer>(
        CurrentBackend().CreateTimerDriver([this] { GuardedCall([this] { poll_->Tick(); }); }));
    poll_->OnTimer = [this](TObject*) { PollPending(); };
    poll_->SetInterval(20);
  }
  poll_->SetEnabled(true);
}

void TDirectoryListBox::PollPending() {
  if (!pending_) {
    poll_->SetEnabled(false);
    return;
  }
  std::shared_ptr<Pending> pending = pending_;
  {
    std::lock_guard lock(pending->mutex);
    if (!pending->done) return;
  }
  pending_.reset();
  poll_->SetEnabled(false);
  if (pending->generation != generation_ || !pending->found) return;
  Show(pending->folder, pending->names);
}

void TDirectoryListBox::Show(const std::string& folder,
                             const std::vector<std::string>& subFolders) {
  const PathParts parts = Split(folder);
  std::vector<TListLine> lines;
  std::vector<std::string> folders;
  lines.push_back({parts.root, &OpenFolderGlyph(), 0});
  folders.push_back(parts.root);
  for (std::size_t i = 0; i < parts.folders.size(); ++i) {
    lines.push_back({parts.folders[i], &OpenFolderGlyph(), static_cast<int>(i + 1)});
    folders.push_back(Join(parts.root, parts.folders, 0, i + 1));
  }
  const int pathLines = static_cast<int>(lines.size());
  const std::string prefix = AppendSeparator(folder);
  for (const std::string& name : subFolders) {
    lines.push_back({name, &FolderGlyph(), pathLines});
    folders.push_back(prefix + name);
  }

  directory_ = folder;
  pathLineCount_ = pathLines;
  lineFolders_ = std::move(folders);
  SetLines(std::move(lines));
  SetItemIndex(pathLines - 1);
  ShowInLabel();
  if (driveCombo_) driveCombo_->FollowFolder(directory_);
  if (OnChange) OnChange(this);
}

std::string TDirectoryListBox::LineFolder(int index) const {
  if (index < 0 || index >= static_cast<int>(lineFolders_.size())) return {};
  return lineFolders_[static_cast<std::size_t>(index)];
}

void TDirectoryListBox::OpenLine(int index) {
  const std::string folder = LineFolder(index);
  if (!folder.empty()) SetDirectory(folder);
}

void TDirectoryListBox::SetDirLabel(TLabel* label) {
  dirLabel_ = label;
  ShowInLabel();
}

void TDirectoryListBox::SetDriveCombo(TDriveComboBox* combo) {
  driveCombo_ = combo;
}

void TDirectoryListBox::ShowInLabel() {
  if (!dirLabel_) return;
  const TFont font = dirLabel_->Font();
  const Backend& backend = CurrentBackend();
  dirLabel_->SetCaption(
      ShortenPathForWidth(directory_, dirLabel_->Width(), [&](const std::string& text) {
        int w = 0, h = 0;
        backend.MeasureText(font, text, w, h);
        return w;
      }));
}

void TDirectoryListBox::Loaded(TCustomForm& form) {
  TCustomListBox::Loaded(form);
  if (DirLabelName.empty()) return;
  TLabel* label = form.FindComponent<TLabel>(DirLabelName);
  if (!label) throw Exception(Name + ": no label " + DirLabelName + " on form " + form.Name);
  SetDirLabel(label);
}

// TDriveComboBox

TDriveComboBox::TDriveComboBox(TCustomForm& form, TWinControl* parent)
    : TCustomComboBox(form, parent) {
  OnChange = [this](TObject*) { ChooseDrive(ItemIndex()); };
  RefreshDrives();
}

void TDriveComboBox::RefreshDrives() {
  SetDrives(ListDrives());
}

void TDriveComboBox::SetDrives(std::vector<std::string> drives) {
  const std::string selected = Drive();
  drives_ = std::move(drives);
  std::vector<TListLine> lines;
  for (const std::string& drive : drives_) lines.push_back({drive, &DriveGlyph(), 0});
  SetLines(std::move(lines));
  auto it = std::find(drives_.begin(), drives_.end(), selected);
  SetItemIndex(it == drives_.end() ? -1 : static_cast<int>(it - drives_.begin()));
}

std::string TDriveComboBox::Drive() const {
  const int i = ItemIndex();
  if (i < 0 || i >= static_cast<int>(drives_.size())) return {};
  return drives_[static_cast<std::size_t>(i)];
}

int TDriveComboBox::IndexOfDriveHolding(const std::string& folder) const {
  const std::string path = AppendSeparator(folder);
  int best = -1;
  std::size_t bestLength = 0;
  for (std::size_t i = 0; i < drives_.size(); ++i)
    if (StartsWithDrive(path, drives_[i]) && drives_[i].size() > bestLength) {
      best = static_cast<int>(i);
      bestLength = drives_[i].size();
    }
  return best;
}

void TDriveComboBox::FollowFolder(const std::string& folder) {
  int index = IndexOfDriveHolding(folder);
  if (index < 0) {  // mounted since the list was read
    RefreshDrives();
    index = IndexOfDriveHolding(folder);
  }
  SetItemIndex(index);
}

void TDriveComboBox::ChooseDrive(int index) {
  if (!dirList_ || index < 0 || index >= static_cast<int>(drives_.size())) return;
  const std::string drive = drives_[static_cast<std::size_t>(index)];
  if (IndexOfDriveHolding(dirList_->Directory()) == index) return;
  try {
    // The drive's current folder, known from its path alone, may be gone: then its root.
    const std::string folder = DriveCurrentFolder(drive);
    try {
      dirList_->SetDirectory(folder);
    } catch (const Exception&) {
      if (AppendSeparator(folder) == drive) throw;
      dirList_->SetDirectory(drive);
    }
  } catch (const Exception& e) {
    FollowFolder(dirList_->Directory());
    throw Exception("Cannot read the drive " + drive + " (" + e.what() + ")");
  }
}

void TDriveComboBox::SetDirList(TDirectoryListBox* list) {
  if (dirList_) dirList_->SetDriveCombo(nullptr);
  dirList_ = list;
  if (!list) return;
  list->SetDriveCombo(this);
  FollowFolder(list->Directory());
}

void TDriveComboBox::Loaded(TCustomForm& form) {
  TCustomComboBox::Loaded(form);
  if (DirListName.empty()) return;
  auto* list = form.FindComponent<TDirectoryListBox>(DirListName);
  if (!list) throw Exception(Name + ": no directory list " + DirListName + " on form " + form.Name);
  SetDirList(list);
}

void RegisterFileControls() {
  static const bool registered = [] {
    RegisterComponentKind("TDirectoryListBox",
                          [](TCustomForm& form, TWinControl* parent, const ComponentDesc& d) {
                            auto list = std::make_unique<TDirectoryListBox>(form, parent);
                            list->SetLineHeight(d.Int("ItemHeight", 16));
                            list->DirLabelName = d.String("DirLabel", "");
                            return list;
                          });
    RegisterComponentKind("TDriveComboBox",
                          [](TCustomForm& form, TWinControl* parent, const ComponentDesc& d) {
                            auto combo = std::make_unique<TDriveComboBox>(form, parent);
                            combo->DirListName = d.String("DirList", "");
                            return combo;
                          });
    return true;
  }();
  (void)registered;
}

}  // namespace platform
