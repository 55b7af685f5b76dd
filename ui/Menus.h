// The main menu of a form: a bar of drop-down menus, each a list of items. Captions mark the
// access letter with "&"; the caption "-" makes a separator line. An item's shortcut key is
// shown beside its caption and chosen by the form (TCustomForm::KeyDown).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/Backend.h"
#include "ui/Controls.h"

namespace platform {

class TMenuItem : public TComponent, private ClickListener {
 public:
  TMenuItem(TCustomForm& form, MenuPeer& menu, TMenuItem* parent, const std::string& caption,
            bool hasChildren);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool IsSeparator() const { return caption_ == "-"; }
  // The key that chooses the item; Key 0 for none.
  const TShortCut& ShortCut() const { return shortCut_; }
  void SetShortCut(const TShortCut& shortCut);
  // Enabled and visible, and so is every menu above it.
  bool Usable() const;
  TNotifyEvent OnClick;
  void Click();
  bool BindEvent(const std::string& event, const std::string& handler, TCustomForm& form) override;
  MenuItemPeer& Peer() { return *peer_; }

 private:
  void PeerClick() override;
  void ShowCaption();
  MenuItemPeer* peer_;
  TMenuItem* parent_;
  std::string caption_;
  TShortCut shortCut_;
  bool enabled_ = true;
  bool visible_ = true;
};

// "Ctrl+O", "F1", "Alt+Left", "Backspace" and back: modifiers (Ctrl, Shift, Alt) joined to
// the key by "+". ParseShortCut raises Exception naming text it cannot read.
TShortCut ParseShortCut(const std::string& text);
std::string ShortCutText(const TShortCut& shortCut);

class TMainMenu : public TComponent {
 public:
  explicit TMainMenu(std::unique_ptr<MenuPeer> peer) : peer_(std::move(peer)) {}
  MenuPeer& Peer() { return *peer_; }

 private:
  std::unique_ptr<MenuPeer> peer_;
};

}  // namespace platform
