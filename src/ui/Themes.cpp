// Style services and the style manager with its hooks by control class.
#include "ui/Themes.h"

#include <map>
#include <unordered_map>
#include <vector>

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

struct TManagerState {
  std::unique_ptr<TCustomStyle> System;
  TCustomStyle* Active = nullptr;
  std::map<TClass, TStyleManager::THookFactory> Registered;
  std::unordered_map<const TWinControl*, std::unique_ptr<TObject>> Hooks;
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
  std::unique_ptr<TObject> hook = std::move(it->second);
  hooks.erase(it);
  hook.reset();
}

/// Gives AControl the hook its class asks for now, unless it has one (none without a custom style).
void Attach(TWinControl* AControl) {
  if ((AControl->ComponentState() & csDestroying) || !TStyleManager::IsCustomStyleActive()) return;
  if (M().Hooks.count(AControl)) return;
  const TStyleManager::THookFactory factory = TStyleManager::FindStyleHook(AControl->ClassType());
  if (!factory) return;
  std::unique_ptr<TObject> hook = factory(AControl);
  if (hook) M().Hooks[AControl] = std::move(hook);
}

/// Every hook goes; then every windowed control with a window gets the hook that applies now, and
/// every window repaints with its frame.
void Reattach() {
  std::vector<const TWinControl*> hooked;
  for (const auto& [control, hook] : M().Hooks) hooked.push_back(control);
  for (const TWinControl* c : hooked) Detach(c);
  const std::vector<HWND> windows = GetAllWindows();
  for (HWND h : windows)
    if (TWinControl* c = FindControl(h)) Attach(c);
  for (HWND h : windows)
    if (IsWindow(h)) InvalidateFrame(h);  // hooks paint frames too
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
  return it == hooks.end() ? nullptr : it->second.get();
}

void TStyleManager::ControlCreated(TWinControl* AControl) {
  if (IsCustomStyleActive() || !M().Hooks.empty()) Attach(AControl);
}

void TStyleManager::ControlDestroying(TWinControl* AControl) noexcept { Detach(AControl); }

}  // namespace vcl
