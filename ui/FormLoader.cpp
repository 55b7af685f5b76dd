// The form loader: reads a form description (JSON), applies the form's settings, creates
// the components through the kind registry, applies their common settings and binds every
// named event to the handler the form class registered. Unknown kinds, keys, handlers, events
// or malformed values raise Exception naming the form and the component: every key an entry
// holds must be read by the loader or the kind's factory, so a misspelt one cannot pass
// unnoticed.
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "os/Embedded.h"
#include "ui/Application.h"
#include "ui/FormDescription.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/Timer.h"

namespace platform {

namespace {

using nlohmann::json;

// Built once, on the first call; ParseColor looks a string up here by exact name before trying it
// as "0x" hex text.
const std::map<std::string, TColor>& ColorNames() {
  static const std::map<std::string, TColor> names = {
      {"clBlack", clBlack},     {"clAqua", clAqua},
      {"clRed", clRed},         {"clGreen", clGreen},
      {"clSilver", clSilver},   {"clWhite", clWhite},
      {"clYellow", clYellow},   {"clWindowText", clWindowText},
      {"clBtnFace", clBtnFace}, {"clInactiveBorder", clInactiveBorder},
      {"cl3DLight", cl3DLight}, {"clWindow", clWindow},
  };
  return names;
}

// Keys that record the design the descriptions were taken from and that the layer does not
// apply: they are known, not typos.
const std::set<std::string>& DesignOnlyKeys() {
  static const std::set<std::string> keys = {"ButtonHeight", "ButtonWidth", "Menu",
                                             "OldCreateOrder", "ParentColor"};
  return keys;
}

// Every typed getter asks Has first, and Has records the key in read_, so RejectUnknownKeys can
// name exactly the keys that neither the loader nor a factory looked at.
class JsonDesc final : public ComponentDesc {
 public:
  // Kind and Name are counted as read at once because the loader reads them through Kind() and
  // Name(), not through the getters; a missing one becomes an empty string.
  JsonDesc(const json& j, std::string context) : j_(j), context_(std::move(context)) {
    kind_ = j_.value("Kind", std::string());
    name_ = j_.value("Name", std::string());
    read_ = {"Kind", "Name"};
  }
  const std::string& Kind() const override { return kind_; }
  const std::string& Name() const override { return name_; }
  // Asking about a key counts as reading it even when it is absent, which is harmless because an
  // absent key can never be reported as unknown.
  bool Has(const std::string& key) const override {
    read_.insert(key);
    return j_.contains(key);
  }

  // Only JSON integers pass, so 12.0 or "12" raises Bad rather than being converted.
  int Int(const std::string& key, int fallback) const override {
    if (!Has(key)) return fallback;
    const json& v = j_.at(key);
    if (!v.is_number_integer()) throw Bad(key, "an integer");
    return v.get<int>();
  }
  bool Bool(const std::string& key, bool fallback) const override {
    if (!Has(key)) return fallback;
    const json& v = j_.at(key);
    if (!v.is_boolean()) throw Bad(key, "true or false");
    return v.get<bool>();
  }
  std::string String(const std::string& key, const std::string& fallback) const override {
    if (!Has(key)) return fallback;
    const json& v = j_.at(key);
    if (!v.is_string()) throw Bad(key, "a string");
    return v.get<std::string>();
  }
  TColor Color(const std::string& key, TColor fallback) const override {
    if (!Has(key)) return fallback;
    return ParseColor(j_.at(key), key);
  }
  // The font object gets its own JsonDesc with the context extended, e.g. "About.Label1.Font", and
  // its own read set, so a misspelt field inside it is reported under that path.
  TFont Font(const std::string& key, const TFont& fallback) const override {
    if (!Has(key)) return fallback;
    const json& f = j_.at(key);
    if (!f.is_object()) throw Bad(key, "a font object");
    TFont font = fallback;
    JsonDesc sub(f, context_ + "." + key);
    font.Name = sub.String("Name", font.Name);
    font.Height = sub.Int("Height", font.Height);
    // A symbolic charset name is matched first; any other value goes through Int, so 128 is taken
    // as it stands while "ANSI" raises "Charset must be an integer".
    if (sub.Has("Charset")) {
      const json& c = f.at("Charset");
      if (c == "SHIFTJIS_CHARSET")
        font.Charset = SHIFTJIS_CHARSET;
      else if (c == "DEFAULT_CHARSET")
        font.Charset = DEFAULT_CHARSET;
      else
        font.Charset = sub.Int("Charset", font.Charset);
    }
    font.Color = sub.Color("Color", font.Color);
    font.Bold = sub.Bool("Bold", font.Bold);
    sub.RejectUnknownKeys();
    return font;
  }

  // One of `names` (a symbolic value), as its index.
  int Choice(const std::string& key, std::initializer_list<const char*> names, int fallback) const {
    std::string v = String(key, "");
    if (v.empty()) return fallback;
    int i = 0;
    for (const char* n : names) {
      if (v == n) return i;
      ++i;
    }
    throw Bad(key, "one of the known values, not \"" + v + "\"");
  }
  // A set of symbolic names, as a bit set in the order of `names`.
  unsigned Flags(const std::string& key, std::initializer_list<const char*> names,
                 unsigned fallback) const {
    if (!Has(key)) return fallback;
    const json& v = j_.at(key);
    if (!v.is_array()) throw Bad(key, "a list");
    unsigned bits = 0;
    for (const json& item : v) {
      unsigned bit = 1;
      bool found = false;
      for (const char* n : names) {
        if (item == n) {
          bits |= bit;
          found = true;
        }
        bit <<= 1;
      }
      // A non-string item matches no name either, so it also ends here.
      if (!found) throw Bad(key, "a list of known values");
    }
    return bits;
  }

  // Throws naming the first key of the entry that nothing has read.
  void RejectUnknownKeys() const {
    for (auto it = j_.begin(); it != j_.end(); ++it)
      if (!read_.count(it.key()) && !DesignOnlyKeys().count(it.key()))
        throw Exception(context_ + ": unknown key \"" + it.key() + "\"");
  }

  // Nested lists and objects (Components, Items, Events) are handed out raw, after the caller has
  // marked their key read with Has.
  const json& Raw() const { return j_; }
  const std::string& Context() const { return context_; }
  // Returns the exception rather than throwing it, so callers write `throw Bad(...)` and get
  // messages such as "About.Button1: Width must be an integer".
  Exception Bad(const std::string& key, const std::string& expected) const {
    return Exception(context_ + ": " + key + " must be " + expected);
  }

 private:
  // A number is taken as the 0x00BBGGRR value itself; a string must be a known colour name or
  // hexadecimal text starting with "0x", e.g. "0x00FF0000".
  TColor ParseColor(const json& v, const std::string& key) const {
    if (v.is_number_unsigned() || v.is_number_integer()) return v.get<TColor>();
    if (v.is_string()) {
      const std::string s = v.get<std::string>();
      auto it = ColorNames().find(s);
      if (it != ColorNames().end()) return it->second;
      if (s.rfind("0x", 0) == 0) return static_cast<TColor>(std::stoul(s, nullptr, 16));
    }
    throw Bad(key, "a colour");
  }

  // A reference into the parsed document, so a JsonDesc must not outlive the json that
  // LoadDescriptionText keeps alive during Load.
  const json& j_;
  std::string context_;
  std::string kind_;
  std::string name_;
  // Mutable because the getters that record reads are const.
  mutable std::set<std::string> read_;
};

std::map<std::string, ComponentFactory>& Kinds();

// A factory for kinds with no settings of their own; it ignores the description, so any kind-only
// key given to such a kind ends up as an unknown key.
template <class T>
ComponentFactory Plain() {
  return [](TCustomForm& form, TWinControl* parent, const ComponentDesc&) {
    return std::make_unique<T>(form, parent);
  };
}

// Each factory reads only the keys its kind alone has; the keys common to all controls are applied
// afterwards by ApplyCommon.
void RegisterBuiltInKinds(std::map<std::string, ComponentFactory>& kinds) {
  kinds["TPaintBox"] = Plain<TPaintBox>();
  kinds["TLabel"] = [](TCustomForm& form, TWinControl* parent, const ComponentDesc& d) {
    auto label = std::make_unique<TLabel>(form, parent);
    label->SetAutoSize(d.Bool("AutoSize", true));
    label->SetTransparent(d.Bool("Transparent", false));
    label->SetCaption(d.String("Caption", ""));
    return label;
  };
  kinds["TButton"] = [](TCustomForm& form, TWinControl* parent, const ComponentDesc& d) {
    auto button = std::make_unique<TButton>(form, parent);
    button->SetCaption(d.String("Caption", ""));
    button->SetModalResult(d.Int("ModalResult", mrNone));
    button->SetDefault(d.Bool("Default", false));
    button->SetCancel(d.Bool("Cancel", false));
    return button;
  };
  kinds["TPanel"] = [](TCustomForm& form, TWinControl* parent, const ComponentDesc& d) {
    auto panel = std::make_unique<TPanel>(form, parent);
    // A missing BevelOuter means bvNone; only these two bevels are accepted.
    const std::string bevel = d.String("BevelOuter", "bvNone");
    if (bevel != "bvNone" && bevel != "bvLowered")
      throw Exception("Panel " + d.Name() + ": BevelOuter must be bvNone or bvLowered");
    panel->SetBevelLowered(bevel == "bvLowered");
    return panel;
  };
  kinds["TImage"] = [](TCustomForm& form, TWinControl* parent, const ComponentDesc&) {
    auto image = std::make_unique<TImage>(form, parent);
    return image;  // the picture is loaded after the bounds (AutoSize overrides them)
  };
  // The range is set before Position, so the position is applied once the described Min and Max
  // are in place.
  kinds["TProgressBar"] = [](TCustomForm& form, TWinControl* parent, const ComponentDesc& d) {
    auto bar = std::make_unique<TProgressBar>(form, parent);
    bar->SetRange(d.Int("Min", 0), d.Int("Max", 100));
    bar->SetSmooth(d.Bool("Smooth", false));
    bar->SetPosition(d.Int("Position", 0));
    return bar;
  };
  kinds["TToolBar"] = [](TCustomForm& form, TWinControl* parent, const ComponentDesc& d) {
    auto bar = std::make_unique<TToolBar>(form, parent);
    // Flags is not part of ComponentDesc; the cast holds because every description the loader
    // hands to a factory is a JsonDesc. For example, ["ebTop", "ebBottom"] gives 2 | 8 = 10.
    const auto& desc = static_cast<const JsonDesc&>(d);
    const unsigned edges = desc.Flags("EdgeBorders", {"ebLeft", "ebTop", "ebRight", "ebBottom"}, 0);
    bar->SetEdgeBorders(edges & 1, edges & 2, edges & 4, edges & 8);
    return bar;
  };
  kinds["TSpeedButton"] = [](TCustomForm& form, TWinControl* parent, const ComponentDesc& d) {
    auto button = std::make_unique<TSpeedButton>(form, parent);
    if (d.Has("Glyph")) button->LoadGlyph(d.String("Glyph", ""));
    button->SetHint(d.String("Hint", ""));
    return button;
  };
  kinds["TListBox"] = [](TCustomForm& form, TWinControl* parent, const ComponentDesc& d) {
    auto list = std::make_unique<TCustomListBox>(form, parent);
    // ItemHeight is applied only when it is given, so the list otherwise keeps the height its
    // constructor chose.
    if (d.Has("ItemHeight")) list->SetLineHeight(d.Int("ItemHeight", 16));
    return list;
  };
  kinds["TComboBox"] = Plain<TCustomComboBox>();
  // The driver's callback must exist before the timer it calls, so it captures a shared cell that
  // is filled just after the timer is made; while the cell is empty a tick does nothing.
  kinds["TTimer"] = [](TCustomForm&, TWinControl*, const ComponentDesc& d) {
    auto target = std::make_shared<TTimer*>(nullptr);
    auto timer = std::make_unique<TTimer>(CurrentBackend().CreateTimerDriver([target] {
      if (*target) GuardedCall([&] { (*target)->Tick(); });
    }));
    *target = timer.get();
    // A timer without Interval ticks every 1000 ms and starts enabled.
    timer->SetInterval(static_cast<unsigned>(d.Int("Interval", 1000)));
    timer->SetEnabled(d.Bool("Enabled", true));
    return timer;
  };
}

// The built-in kinds are filled in once, on first use; RegisterComponentKind then adds kinds or
// replaces an existing kind's factory.
std::map<std::string, ComponentFactory>& Kinds() {
  static std::map<std::string, ComponentFactory> kinds = [] {
    std::map<std::string, ComponentFactory> k;
    RegisterBuiltInKinds(k);
    return k;
  }();
  return kinds;
}

}  // namespace

void RegisterComponentKind(const std::string& kind, ComponentFactory factory) {
  Kinds()[kind] = std::move(factory);
}

// The pointer stays valid while the kind is registered, because std::map entries do not move when
// others are added.
const ComponentFactory* FindComponentKind(const std::string& kind) {
  auto it = Kinds().find(kind);
  return it == Kinds().end() ? nullptr : &it->second;
}

class FormLoader {
 public:
  FormLoader(TCustomForm& form, const std::string& what) : form_(form), what_(what) {}

  // The order matters: components are created before the client size is set and LayoutAligned
  // runs, so aligned children fill the final size; unknown keys are checked after every form key
  // is read; Loaded runs last so components can resolve names of any other component.
  void Load(const json& root) {
    if (!root.is_object()) throw Exception(what_ + ": not a form description");
    JsonDesc d(root, what_);
    form_.Name = d.String("Name", form_.Name);
    form_.SetCaption(d.String("Caption", ""));
    FormStyleSettings style;
    // The choice index is cast straight to the enum, so the order of the names must match
    // TFormBorderStyle.
    style.BorderStyle = static_cast<TFormBorderStyle>(
        d.Choice("BorderStyle", {"bsSizeable", "bsSingle", "bsDialog"}, bsSizeable));
    style.BorderIcons =
        d.Flags("BorderIcons", {"biSystemMenu", "biMinimize", "biMaximize"}, style.BorderIcons);
    style.StayOnTop = d.Choice("FormStyle", {"fsNormal", "fsStayOnTop"}, fsNormal) == 1;
    form_.style_ = style;
    form_.peer_->SetStyle(style);
    // Index 0, poDesigned, is the default; like BorderStyle, the names must follow the order of
    // TPosition.
    form_.SetPosition(
        static_cast<TPosition>(d.Choice("Position", {"poDesigned", "poScreenCenter"}, 0)));
    form_.SetColor(d.Color("Color", clBtnFace));
    form_.SetFont(d.Font("Font", form_.Font()));
    if (d.Has("Icon")) form_.LoadIcon(d.String("Icon", ""));

    // Top-level components get a null parent, which puts them in the client area.
    if (d.Has("Components")) LoadChildren(root.at("Components"), nullptr);

    form_.peer_->SetMinClientSize(d.Int("MinClientWidth", 0), d.Int("MinClientHeight", 0));
    form_.peer_->SetClientSize(d.Int("ClientWidth", 300), d.Int("ClientHeight", 200));
    form_.peer_->SetFramePosition(d.Int("Left", 0), d.Int("Top", 0));
    form_.LayoutAligned();
    BindEvents(d, form_);
    d.RejectUnknownKeys();
    form_.ApplyTabOrder();
    for (auto& c : form_.components_)
      if (auto* component = dynamic_cast<TComponent*>(c.get())) component->Loaded(form_);
  }

 private:
  void LoadChildren(const json& list, TWinControl* parent) {
    if (!list.is_array()) throw Exception(what_ + ": Components must be a list");
    for (const json& entry : list) {
      if (!entry.is_object()) throw Exception(what_ + ": a component must be an object");
      // A nameless entry gets "?" in its context only so that the error below can point at it.
      JsonDesc d(entry, what_ + "." + entry.value("Name", std::string("?")));
      if (d.Name().empty()) throw Exception(d.Context() + ": component without a Name");
      // A main menu is not created through the kind registry, so it is handled apart from the
      // factories.
      if (d.Kind() == "TMainMenu") {
        LoadMenu(d);
        d.RejectUnknownKeys();
        continue;
      }
      const ComponentFactory* factory = FindComponentKind(d.Kind());
      if (!factory) throw Exception(d.Context() + ": unknown kind " + d.Kind());
      std::unique_ptr<TObject> made = (*factory)(form_, parent, d);
      TObject& obj = form_.Adopt(std::move(made), d.Name());
      if (auto* component = dynamic_cast<TComponent*>(&obj)) component->Name = d.Name();
      // Common settings are applied before the children are loaded, so each child's default colour
      // and font come from this parent's described values.
      if (auto* control = dynamic_cast<TControl*>(&obj)) ApplyCommon(d, *control);
      // A timer accepts only OnTimer, so it is bound by BindTimer; other components bind through
      // their own BindEvent.
      if (auto* timer = dynamic_cast<TTimer*>(&obj)) {
        if (d.Has("Events")) BindTimer(d, *timer);
      } else if (auto* component = dynamic_cast<TComponent*>(&obj)) {
        BindEvents(d, *component);
      }
      if (d.Has("Components")) {
        auto* container = dynamic_cast<TWinControl*>(&obj);
        if (!container) throw Exception(d.Context() + ": holds no components");
        LoadChildren(entry.at("Components"), container);
      }
      d.RejectUnknownKeys();
    }
  }

  // Align, like the other choices, maps names to indices cast to TAlign. Width and Height default
  // to the size the constructor gave the control.
  void ApplyCommon(const JsonDesc& d, TControl& c) {
    c.SetAlign(static_cast<TAlign>(d.Choice("Align", {"alNone", "alTop", "alClient"}, alNone)));
    c.SetBounds(d.Int("Left", 0), d.Int("Top", 0), d.Int("Width", c.Width()),
                d.Int("Height", c.Height()));
    // Lists and drop-down boxes are white (the window colour) unless described otherwise;
    // other controls take their parent's colour.
    const bool list = dynamic_cast<TCustomListBox*>(&c) || dynamic_cast<TCustomComboBox*>(&c);
    TColor parentColor = c.Parent() ? c.Parent()->Color() : form_.Color();
    c.SetColor(d.Color("Color", list ? clWindow : parentColor));
    const TFont parentFont = c.Parent() ? c.Parent()->Font() : form_.Font();
    c.SetFont(d.Font("Font", parentFont));
    c.SetEnabled(d.Bool("Enabled", true));
    c.SetVisible(d.Bool("Visible", true));
    c.SetTabOrder(d.Int("TabOrder", -1));
    // AutoSize is read here only for images; a label reads it in its factory, and on other kinds
    // it stays an unknown key.
    if (auto* image = dynamic_cast<TImage*>(&c)) {
      const bool autoSize = d.Bool("AutoSize", false);
      if (d.Has("Picture")) image->LoadPicture(d.String("Picture", ""), autoSize);
    }
  }

  void LoadMenu(const JsonDesc& d) {
    auto menu = std::make_unique<TMainMenu>(CurrentBackend().CreateMenu(*form_.peer_));
    menu->Name = d.Name();
    // The peer reference is taken before Adopt takes ownership, because `menu` is empty after the
    // move.
    MenuPeer& peer = menu->Peer();
    form_.Adopt(std::move(menu), d.Name());
    if (d.Has("Items")) LoadItems(d.Raw().at("Items"), peer, nullptr);
  }

  void LoadItems(const json& list, MenuPeer& menu, TMenuItem* parent) {
    if (!list.is_array()) throw Exception(what_ + ": Items must be a list");
    for (const json& entry : list) {
      if (!entry.is_object()) throw Exception(what_ + ": a menu item must be an object");
      JsonDesc d(entry, what_ + "." + entry.value("Name", std::string("?")));
      // Whether the item has children is decided before it is made, because the TMenuItem
      // constructor takes that as an argument.
      const bool hasChildren = d.Has("Items");
      auto item =
          std::make_unique<TMenuItem>(form_, menu, parent, d.String("Caption", ""), hasChildren);
      item->Name = d.Name();
      item->SetEnabled(d.Bool("Enabled", true));
      if (d.Has("ShortCut")) item->SetShortCut(ParseShortCut(d.String("ShortCut", "")));
      // The item is adopted before its events and children are bound, so the children can take the
      // adopted item's address as their parent.
      TMenuItem& ref = static_cast<TMenuItem&>(form_.Adopt(std::move(item), d.Name()));
      BindEvents(d, ref);
      if (hasChildren) LoadItems(entry.at("Items"), menu, &ref);
      d.RejectUnknownKeys();
    }
  }

  // The form's own events come from a fixed list; any other component decides through BindEvent,
  // whose false result raises here.
  void BindEvents(const JsonDesc& d, TComponent& target) {
    if (!d.Has("Events")) return;
    const json& events = d.Raw().at("Events");
    if (!events.is_object()) throw Exception(d.Context() + ": Events must be an object");
    for (auto it = events.begin(); it != events.end(); ++it) {
      if (!it.value().is_string()) throw Exception(d.Context() + ": bad handler name");
      const std::string event = it.key();
      const std::string handler = it.value().get<std::string>();
      if (&target == &form_) {
        BindFormEvent(d, event, handler);
      } else if (!target.BindEvent(event, handler, form_)) {
        throw Exception(d.Context() + ": no event " + event);
      }
    }
  }

  void BindFormEvent(const JsonDesc& d, const std::string& event, const std::string& handler) {
    if (event == "OnCreate")
      form_.OnCreate = form_.NotifyHandler(handler);
    else if (event == "OnDestroy")
      form_.OnDestroy = form_.NotifyHandler(handler);
    else if (event == "OnPaint")
      form_.OnPaint = form_.NotifyHandler(handler);
    else if (event == "OnClose")
      form_.OnClose = form_.CloseHandler(handler);
    else if (event == "OnKeyDown")
      form_.OnKeyDown = form_.KeyHandler(handler);
    else if (event == "OnDropFiles")
      form_.SetDropHandler(form_.DropHandler(handler));
    else
      throw Exception(d.Context() + ": no event " + event);
  }

  // Any key other than OnTimer, or a handler that is not a string, raises.
  void BindTimer(const JsonDesc& d, TTimer& timer) {
    for (auto it = d.Raw().at("Events").begin(); it != d.Raw().at("Events").end(); ++it) {
      if (it.key() != "OnTimer" || !it.value().is_string())
        throw Exception(d.Context() + ": no event " + it.key());
      timer.OnTimer = form_.NotifyHandler(it.value().get<std::string>());
    }
  }

  TCustomForm& form_;
  std::string what_;
};

// For example, "About" is looked up as the embedded "About.json"; empty text is taken to mean the
// file is not embedded.
void TCustomForm::LoadDescription(const std::string& formName) {
  const std::string file = formName + ".json";
  std::string_view text = FindEmbedded(file);
  if (text.empty()) throw Exception("Form description " + file + " is not embedded");
  LoadDescriptionText(text, file);
}

void TCustomForm::LoadDescriptionText(std::string_view text, const std::string& what) {
  json root;
  try {
    // Parse errors become Exception prefixed with the file name; `root` lives until Load returns,
    // which every JsonDesc's reference into it needs.
    root = json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    throw Exception(what + ": " + e.what());
  }
  FormLoader(*this, what).Load(root);
}

}  // namespace platform
