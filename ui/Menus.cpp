// Menu items: settings go to the item's peer; a choice runs OnClick through GuardedCall.
#include "ui/Menus.h"

#include "ui/Application.h"
#include "ui/Forms.h"

#include <cstdlib>

namespace platform {

// The peer is made at once under the parent's peer, or at the top when parent is null. A caption
// of exactly "-" asks the peer for a separator, and the item passes itself as the listener for the
// peer's clicks.
TMenuItem::TMenuItem(TCustomForm&, MenuPeer& menu, TMenuItem* parent, const std::string& caption,
                     bool hasChildren)
    : peer_(&menu.AddItem(parent ? parent->peer_ : nullptr, caption, caption == "-", hasChildren,
                          *this)),
      parent_(parent),
      caption_(caption) {}

void TMenuItem::SetCaption(const std::string& caption) {
  caption_ = caption;
  ShowCaption();
}

void TMenuItem::SetShortCut(const TShortCut& shortCut) {
  shortCut_ = shortCut;
  ShowCaption();
}

// Both backends' menus show the text after a tab in a column of its own, as a key.
void TMenuItem::ShowCaption() {
  // Only a nonzero Key adds the tab and key text, so "&Open" with Ctrl+O shows as "&Open\tCtrl+O",
  // and an item without a shortcut shows its bare caption.
  peer_->SetCaption(shortCut_.Key ? caption_ + "\t" + ShortCutText(shortCut_) : caption_);
}

bool TMenuItem::Usable() const {
  // Walks up through parent_, so an enabled item under a hidden or disabled menu is not usable.
  return enabled_ && visible_ && (!parent_ || parent_->Usable());
}

void TMenuItem::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  peer_->SetEnabled(enabled);
}

void TMenuItem::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  peer_->SetVisible(visible);
}

void TMenuItem::Click() {
  // Click runs OnClick whatever Enabled says; only clicks that come from the peer check it.
  if (OnClick) OnClick(this);
}

void TMenuItem::PeerClick() {
  // A click from the peer runs inside GuardedCall and is dropped while the item is disabled.
  GuardedCall([&] {
    if (enabled_) Click();
  });
}

bool TMenuItem::BindEvent(const std::string& event, const std::string& handler, TCustomForm& form) {
  if (event != "OnClick") return false;
  OnClick = form.NotifyHandler(handler);
  return true;
}

namespace {

struct KeyName {
  TKey key;
  const char* name;
};
constexpr KeyName kKeyNames[] = {
    {vkBack, "Backspace"}, {vkReturn, "Enter"}, {vkEscape, "Esc"}, {vkLeft, "Left"}};
struct ShiftName {
  TShiftState shift;
  const char* name;
};
constexpr ShiftName kShiftNames[] = {{ssCtrl, "Ctrl"}, {ssShift, "Shift"}, {ssAlt, "Alt"}};

TKey KeyFromName(const std::string& name) {
  for (const KeyName& k : kKeyNames)
    if (name == k.name) return k.key;
  if (name.size() == 1 &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
    return static_cast<TKey>(name[0]);
  if (name.size() >= 2 && name[0] == 'F') {
    const int n = std::atoi(name.c_str() + 1);
    // The round trip through to_string turns away spellings that atoi still reads as 1, so "F01"
    // gives 0 here; "F13" is out of range and also gives 0.
    if (n >= 1 && n <= 12 && name == "F" + std::to_string(n))
      return vkF1 + static_cast<TKey>(n - 1);
  }
  return 0;
}

}  // namespace

TShortCut ParseShortCut(const std::string& text) {
  TShortCut result;
  std::size_t start = 0;
  for (;;) {
    // Every part before a "+" must name a modifier and the part after the last "+" is the key.
    // "Ctrl+Shift+F5" takes Ctrl, then Shift, then F5; a repeated modifier only sets its bit
    // again.
    const std::size_t plus = text.find('+', start);
    const std::string part = text.substr(start, plus == std::string::npos ? plus : plus - start);
    if (plus == std::string::npos) {
      result.Key = KeyFromName(part);
      break;
    }
    const ShiftName* found = nullptr;
    for (const ShiftName& s : kShiftNames)
      if (part == s.name) found = &s;
    // An unknown modifier stops the loop with Key still 0, so it ends in the exception below, as
    // does an empty key in "Ctrl+".
    if (!found) break;
    result.Shift |= found->shift;
    start = plus + 1;
  }
  if (result.Key == 0) throw Exception("Unknown shortcut key \"" + text + "\"");
  return result;
}

std::string ShortCutText(const TShortCut& shortCut) {
  std::string text;
  // Modifiers are written in table order (Ctrl, Shift, Alt), not in the order they were parsed:
  // Shift|Ctrl with key O gives "Ctrl+Shift+O".
  for (const ShiftName& s : kShiftNames)
    if (shortCut.Shift & s.shift) text += std::string(s.name) + "+";
  for (const KeyName& k : kKeyNames)
    if (shortCut.Key == k.key) return text + k.name;
  if (shortCut.Key >= vkF1 && shortCut.Key < vkF1 + 12)
    return text + "F" + std::to_string(shortCut.Key - vkF1 + 1);
  return text + static_cast<char>(shortCut.Key);
}

}  // namespace platform
