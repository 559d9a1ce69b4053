// Style services and the style manager with its hooks by control class.
#include "ui/Themes.h"

#include <map>
#include <unordered_map>
#include <vector>

#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "ui/Controls.h"
#include "ui/Styles.h"
#include "ui/WindowHandles.h"

namespace vcl {

namespace {

constexpr const char16_t* kStyleColorNames[kStyleColorCount] = {
    u"border", u"buttondisabled", u"buttonfocused", u"buttonhot", u"buttonnormal", u"buttonpressed",
    u"categorybuttons", u"categorybuttonsgradientbase", u"categorybuttonsgradientend", u"categorypanelgroup",
    u"combobox", u"comboboxdisabled", u"edit", u"editdisabled", u"grid", u"genericbackground",
    u"genericgradientbase", u"genericgradientend", u"hintgradientbase", u"hintgradientend", u"listbox",
    u"listboxdisabled", u"listview", u"panel", u"paneldisabled", u"splitter", u"toolbargradientbase",
    u"toolbargradientend", u"treeview", u"window"};

constexpr const char16_t* kStyleFontNames[kStyleFontCount] = {
    u"buttontextdisabled", u"buttontextfocused", u"buttontexthot", u"buttontextnormal", u"buttontextpressed",
    u"editboxtextnormal", u"editboxtextdisabled", u"griditemnormal", u"griditemselected", u"paneltextnormal",
    u"paneltextdisabled", u"windowtextnormal", u"windowtextdisabled", u"headersectiontextnormal",
    u"toolitemtextnormal", u"toolitemtextselected", u"comboboxitemnormal", u"comboboxitemdisabled"};

constexpr const char16_t* kStyleMetricNames[kStyleMetricCount] = {u"scrollbarwidth", u"scrollbarheight",
                                                                  u"buttonframe", u"editframe", u"captionheight",
                                                                  u"smallcaptionheight", u"windowframe"};

/// A control's hook with the window procedure the manager puts in front of the hook's own, which
/// counts the control's messages that are running. A handler of such a message may switch the look:
/// the hook whose code is running must not be freed under it, so it is freed, and the hook of the
/// look then in force attached, once the last of those messages is over.
struct THookEntry : std::enable_shared_from_this<THookEntry> {
  TWinControl* Control = nullptr;
  std::unique_ptr<TObject> Hook;
  /// The window procedure the control had with the hook in place (the hook's own when it took it over).
  TWndMethod HookProc;
  Integer Running = 0;
  /// The look changed while a message ran: the hook is replaced when none runs any more.
  bool Outdated = false;

  TWndMethod Proc() noexcept { return TWndMethod(this, &THookEntry::WndProc); }
  void WndProc(TMessage& AMessage);
};

struct TManagerState {
  std::unique_ptr<TCustomStyle> System;
  TCustomStyle* Active = nullptr;
  std::map<TClass, TStyleManager::THookFactory> Registered;
  std::unordered_map<const TWinControl*, std::shared_ptr<THookEntry>> Hooks;
};

TManagerState& M() {
  static TManagerState state;
  return state;
}

/// Frees AControl's hook (the hook gives the window procedure back).
void Detach(const TWinControl* AControl) noexcept {
  auto& hooks = M().Hooks;
  const auto it = hooks.find(AControl);
  if (it == hooks.end()) return;
  const std::shared_ptr<THookEntry> entry = std::move(it->second);
  hooks.erase(it);
  if (entry->Control->WindowProc == entry->Proc()) entry->Control->WindowProc = entry->HookProc;
  entry->Hook.reset();
}

/// Gives AControl the hook its class asks for now, unless it has one (none without a custom style).
void Attach(TWinControl* AControl) {
  if ((AControl->ComponentState() & csDestroying) || !TStyleManager::IsCustomStyleActive()) return;
  if (M().Hooks.count(AControl)) return;
  const TStyleManager::THookFactory factory = TStyleManager::FindStyleHook(AControl->ClassType());
  if (!factory) return;
  std::unique_ptr<TObject> hook = factory(AControl);
  if (!hook) return;
  auto entry = std::make_shared<THookEntry>();
  entry->Control = AControl;
  entry->Hook = std::move(hook);
  entry->HookProc = AControl->WindowProc;
  AControl->WindowProc = entry->Proc();
  M().Hooks[AControl] = std::move(entry);
}

/// Frees AControl's hook now, or marks it to be replaced when a message of AControl is running.
void Retire(const TWinControl* AControl) noexcept {
  const auto it = M().Hooks.find(AControl);
  if (it == M().Hooks.end()) return;
  if (it->second->Running > 0) it->second->Outdated = true;
  else Detach(AControl);
}

/// Every hook goes; then every windowed control with a window gets the hook that applies now, and
/// every window repaints with its frame. A control whose message is running keeps its hook until
/// that message is over.
void Reattach() {
  std::vector<const TWinControl*> hooked;
  for (const auto& [control, entry] : M().Hooks) hooked.push_back(control);
  for (const TWinControl* c : hooked) Retire(c);
  const std::vector<HWND> windows = GetAllWindows();
  for (HWND h : windows)
    if (TWinControl* c = FindControl(h)) Attach(c);
  for (HWND h : windows)
    if (IsWindow(h)) InvalidateFrame(h);  // hooks paint frames too
}

void THookEntry::WndProc(TMessage& AMessage) {
  // The entry stays while the message runs, also when the control goes with its hook meanwhile.
  const std::shared_ptr<THookEntry> self = shared_from_this();
  ++Running;
  {
    const TScopeExit over([this] { --Running; });
    HookProc(AMessage);
  }
  // The control is still there (its going detaches its hook and removes this entry).
  const auto it = M().Hooks.find(Control);
  if (Running > 0 || !Outdated || it == M().Hooks.end() || it->second != self) return;
  TWinControl* const control = Control;
  Detach(control);
  Attach(control);
  if (control->HandleAllocated()) InvalidateFrame(control->Handle());
}

}  // namespace

const char16_t* StyleColorName(TStyleColor AColor) noexcept {
  const Integer i = static_cast<Integer>(AColor);
  return i >= 0 && i < kStyleColorCount ? kStyleColorNames[i] : u"";
}

TStyleColor StyleColorFromName(StringView AName) noexcept {
  for (Integer i = 0; i < kStyleColorCount; ++i)
    if (SameText(AName, kStyleColorNames[i])) return static_cast<TStyleColor>(i);
  return scEdit;
}

const char16_t* StyleFontName(TStyleFont AFont) noexcept {
  const Integer i = static_cast<Integer>(AFont);
  return i >= 0 && i < kStyleFontCount ? kStyleFontNames[i] : u"";
}

bool StyleFontFromName(StringView AName, TStyleFont& AFont) noexcept {
  for (Integer i = 0; i < kStyleFontCount; ++i)
    if (SameText(AName, kStyleFontNames[i])) {
      AFont = static_cast<TStyleFont>(i);
      return true;
    }
  return false;
}

const char16_t* StyleMetricName(TStyleMetric AMetric) noexcept {
  const Integer i = static_cast<Integer>(AMetric);
  return i >= 0 && i < kStyleMetricCount ? kStyleMetricNames[i] : u"";
}

bool StyleMetricFromName(StringView AName, TStyleMetric& AMetric) noexcept {
  for (Integer i = 0; i < kStyleMetricCount; ++i)
    if (SameText(AName, kStyleMetricNames[i])) {
      AMetric = static_cast<TStyleMetric>(i);
      return true;
    }
  return false;
}

bool TCustomStyleServices::IsSystemStyle() const noexcept { return M().Active == nullptr; }

String TCustomStyleServices::Name() const { return TStyleManager::ActiveStyle()->Name(); }

TColor TCustomStyleServices::GetStyleColor(TStyleColor AColor) const {
  return TStyleManager::ActiveStyle()->GetStyleColor(AColor);
}

TColor TCustomStyleServices::GetStyleFontColor(TStyleFont AFont) const {
  return TStyleManager::ActiveStyle()->GetStyleFontColor(AFont);
}

Integer TCustomStyleServices::GetStyleMetric(TStyleMetric AMetric) const {
  return (TStyleManager::IsCustomStyleActive() ? TStyleManager::ActiveStyle() : TStyleManager::SystemStyle())
      ->GetStyleMetric(AMetric);
}

TCustomStyleServices* StyleServices() {
  static TCustomStyleServices services;
  return &services;
}

bool TStyleManager::IsCustomStyleActive() noexcept {
  const TManagerState& m = M();
  return m.Active && m.Active != m.System.get() && StyleServices()->Enabled();
}

TCustomStyle* TStyleManager::SystemStyle() {
  TManagerState& m = M();
  if (!m.System) m.System = std::make_unique<TCustomStyle>();
  return m.System.get();
}

TCustomStyle* TStyleManager::ActiveStyle() noexcept {
  TManagerState& m = M();
  if (m.Active) return m.Active;
  return SystemStyle();
}

void TStyleManager::SetStyle(TCustomStyle* AStyle) {
  TManagerState& m = M();
  if (AStyle == SystemStyle()) AStyle = nullptr;
  // The scroll bars may change size with the style: the windows whose client area changes hear it.
  const std::vector<HWND> windows = GetAllWindows();
  std::vector<TRect> clients;
  clients.reserve(windows.size());
  for (HWND h : windows) clients.push_back(GetClientInWindow(h));
  m.Active = AStyle;
  SetStyleSysColors(AStyle ? AStyle->SystemColorTable() : nullptr);
  for (size_t i = 0; i < windows.size(); ++i)
    if (IsWindow(windows[i])) ClientAreaChanged(windows[i], clients[i]);
  Reattach();
  // Controls that keep something of the look (images, colours) take the new one.
  for (HWND h : GetAllWindows())
    if (IsWindow(h))
      if (TWinControl* c = FindControl(h)) c->Perform(CM_STYLECHANGED, 0, 0);
}

void TStyleManager::RegisterStyleHook(TClass AControlClass, THookFactory AFactory) {
  if (!AControlClass || !AFactory) return;
  M().Registered[AControlClass] = AFactory;
  if (IsCustomStyleActive()) Reattach();
}

void TStyleManager::UnRegisterStyleHook(TClass AControlClass, THookFactory AFactory) {
  auto& reg = M().Registered;
  const auto it = reg.find(AControlClass);
  if (it == reg.end() || it->second != AFactory) return;
  reg.erase(it);
  if (!M().Hooks.empty()) Reattach();
}

TStyleManager::THookFactory TStyleManager::FindStyleHook(TClass AClass) noexcept {
  const auto& reg = M().Registered;
  for (TClass c = AClass; c; c = c->Parent)
    if (const auto it = reg.find(c); it != reg.end()) return it->second;
  return nullptr;
}

TObject* TStyleManager::HookOf(const TWinControl* AControl) noexcept {
  const auto& hooks = M().Hooks;
  const auto it = hooks.find(AControl);
  return it == hooks.end() ? nullptr : it->second->Hook.get();
}

void TStyleManager::ControlCreated(TWinControl* AControl) {
  if (IsCustomStyleActive() || !M().Hooks.empty()) Attach(AControl);
}

void TStyleManager::ControlDestroying(TWinControl* AControl) noexcept { Detach(AControl); }

}  // namespace vcl
