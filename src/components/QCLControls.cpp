// The component library's basic controls.
#include "components/QCLControls.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "components/DPIScaling.h"
#include "components/QCLAction.h"
#include "components/QCLEdit.h"
#include "components/QCLFunc.h"
#include "components/QCLGroupBox.h"
#include "base/ComponentStreams.h"
#include "base/Rtti.h"
#include "ui/Actions.h"
#include "ui/Styles.h"
#include "ui/Themes.h"

namespace qcl {

using vcl::Integer;

Integer TQCLCustButton::GetOptimalWidth() {
  if (!vcl::StyleServices()->Enabled()) return GetOptimalWidthNoStyle();
  if (vcl::StyleServices()->IsSystemStyle()) return GetOptimalWidthSystemStyle();
  return GetOptimalWidthCustomStyle();
}

Integer TQCLCustButton::GetOptimalWidthSystemStyle() {
  vcl::TCanvas canvas;
  canvas.Font()->Assign(*Font());
  vcl::TCustomStyle style;
  const vcl::TThemedElementDetails face = style.GetElementDetails(vcl::tbPushButtonDefaulted);
  vcl::TRect extent;
  const bool measured =
      CFxTheme::GetThemeTextExtent(&canvas, face, vcl::StripAccelChars(Caption()), vcl::tfSingleLine, extent);
  VCL_ASSERT(measured);
  Integer width = extent.Right - extent.Left;
  const vcl::TRect bounds = ClientRect();
  vcl::TRect content;
  if (style.GetElementContentRect(&canvas, face, bounds, content)) width += 4 * (content.Left - bounds.Left);
  return width;
}

Integer TQCLCustButton::GetOptimalWidthNoStyle() {
  vcl::TCanvas canvas;
  canvas.Font()->Assign(*Font());
  return canvas.TextWidth(vcl::StripAccelChars(Caption())) + 20;
}

Integer TQCLCustButton::GetOptimalWidthCustomStyle() {
  return GetOptimalWidthNoStyle() + (FCaptionAlignment == vcl::taLeftJustify ? LeftJustifyCaptionOffset() : 0);
}

Integer TQCLCustButton::GetCaptionLeft() const {
  return FCaptionAlignment == vcl::taLeftJustify ? LeftJustifyCaptionOffset() + 2 : 2;
}

void TQCLCustButton::SetCaptionAlignment(vcl::TAlignment AValue) {
  FCaptionAlignment = AValue;
  Invalidate();
}

void TQCLCustButton::SetAutoSize(bool AValue) {
  if (FAutoSize == AValue) return;
  FAutoSize = AValue;
  if (AValue) AdjustSize();
}

void TQCLCustButton::AdjustSize() {
  if (FAutoSize) SetWidth(GetOptimalWidth());
}

void TQCLCustButton::CMSizeSource(vcl::TMessage& M) {
  Inherited<vcl::TButton>(M);
  AdjustSize();
}

void RegisterPanelStreaming() {
  static const bool done = [] {
    static const vcl::TTypeInfo schemeInfo{vcl::tkEnumeration,
                                           u"TQCLPanelColor",
                                           {u"pcDefault", u"pcCustom", u"pcWizardWhite", u"pcTabSheetGray",
                                            u"pcStyleDefined", u"pcTransparent", u"pcFormTitleBackground",
                                            u"pcCustomStrict"},
                                           nullptr,
                                           nullptr};
    // PanelColor comes before Color: the colour stored wins over the one a scheme sets.
    vcl::TPublished<TQCLCustPanel>()
        .Property(u"PanelColor", &TQCLCustPanel::PanelColorScheme, &TQCLCustPanel::SetPanelColorScheme, &schemeInfo)
        .Default(pcDefault)
        .Property(u"Color", &TQCLCustPanel::Color, &TQCLCustPanel::SetColor)
        .Default(vcl::clBtnFace)
        .Property(u"ColorStyleDefName", &TQCLCustPanel::ColorStyleDefName, &TQCLCustPanel::SetColorStyleDefName)
        .Register();
    vcl::TStreamingRules rules;
    rules.Loaded = [](vcl::TObject& AInstance) { static_cast<TQCLCustPanel&>(AInstance).ApplyLoadedColors(); };
    vcl::RegisterStreaming(TQCLCustPanel::StaticClass(), std::move(rules));
    return true;
  }();
  (void)done;
}

TQCLCustPanel::TQCLCustPanel(vcl::TComponent* AOwner) : vcl::TCustomPanel(AOwner) {
  RegisterPanelStreaming();
  SetBevelOuter(vcl::bvNone);
  SetBevelInner(vcl::bvNone);
}

void TQCLCustPanel::SetPanelColorScheme(TQCLPanelColorScheme AValue) {
  if (AValue == pcWizardWhite) SetColor(vcl::clWhite);
  else if (AValue != pcCustom && AValue != pcStyleDefined && AValue != pcFormTitleBackground) SetColor(vcl::clBtnFace);
  if (FColorScheme == AValue) return;
  FColorScheme = AValue;
  PanelColorChanged();
  Invalidate();
}

// A panel read from a stored form: a plain panel stored white is a wizard's white panel, one
// stored in the work-space gray a tab sheet's gray panel; a panel of its own colour stored in the
// button face shows its parent's background. Under the system style a plain panel on a tab sheet
// takes the sheet's colour.
void TQCLCustPanel::ApplyLoadedColors() {
  if (FColorScheme == pcCustom && Color() == vcl::clBtnFace) SetPanelColorScheme(pcTransparent);
  if (FColorScheme != pcDefault) return;
  if (Color() == vcl::clWindow || Color() == vcl::clWhite) {
    SetPanelColorScheme(pcWizardWhite);
    return;
  }
  if (Color() == vcl::clAppWorkSpace) {
    SetPanelColorScheme(pcTabSheetGray);
    return;
  }
  if (vcl::StyleServices()->Enabled() && vcl::StyleServices()->IsSystemStyle() && Parent() &&
      CFxTheme::CheckTabSheetParent(this))
    SetColor(CFxTheme::GetTabSheetColor());
}

void TQCLCustPanel::SetColorStyleDefName(const vcl::String& AValue) {
  if (FColorStyleDefName == AValue) return;
  // A name the style does not define is refused: the panel keeps the name it had, or every later
  // change of the look would fail on it again.
  vcl::String old = std::exchange(FColorStyleDefName, AValue);
  try {
    ReadStyleDefColor();
  } catch (...) {
    FColorStyleDefName = std::move(old);
    throw;
  }
  Invalidate();
}

void TQCLCustPanel::ReadStyleDefColor() {
  if (!FColorStyleDefName.empty()) FStyleDefColor = NamedStyleColor(FColorStyleDefName, FStyleDefColor);
}

void TQCLCustPanel::UpdateStyleColor() {
  if (FColorScheme != pcStyleDefined) return;
  ReadStyleDefColor();
  Invalidate();
}

void TQCLCustPanel::WMQvStyleChanged(vcl::TMessage& M) {
  Inherited<vcl::TCustomPanel>(M);
  UpdateStyleColor();
}

void TQCLCustPanel::WMQvFormActive(vcl::TMessage& M) {
  if (FColorScheme == pcFormTitleBackground && vcl::TStyleManager::IsCustomStyleActive()) Invalidate();
  Inherited<vcl::TCustomPanel>(M);
}

void TQCLCustPanel::WndProc(vcl::TMessage& Message) {
  // A click on a button of the panel may close the form, with the panel.
  if (!vcl::Survives(this, [&] { vcl::TCustomPanel::WndProc(Message); })) return;
  // The strips of overlapping windows lie in the frame: they are painted over it.
  if (Message.Msg == vcl::WM_NCPAINT && Message.LParam)
    PaintOverlapStrips(*reinterpret_cast<vcl::TCanvas*>(Message.LParam), {0, 0});
  if (OnWndProc) OnWndProc(Message);
}

void TQCLCustPanel::SetPaintBorder(bool AValue) {
  if (FPaintBorder == AValue) return;
  FPaintBorder = AValue;
  if (HandleAllocated()) RecreateWnd();
}

void TQCLCustPanel::SetBorderStyle(vcl::TBorderStyle AValue) {
  if (FBorderStyle == AValue) return;
  FBorderStyle = AValue;
  if (HandleAllocated()) RecreateWnd();
}

void TQCLCustPanel::CreateParams(vcl::TCreateParams& Params) {
  vcl::TCustomPanel::CreateParams(Params);
  if (FPaintBorder && FBorderStyle == vcl::bsSingle) Params.ExStyle |= vcl::WS_EX_CLIENTEDGE;
}

bool TQCLCustPanel::GetLabelFontColor(vcl::TColor& AColor) {
  if (FColorScheme != pcTabSheetGray) return false;
  AColor = vcl::TStyleManager::IsCustomStyleActive() ? vcl::StyleServices()->GetSystemColor(vcl::clWindowText)
                                                     : vcl::clWindowText;
  return true;
}

vcl::TColor TQCLCustPanel::CaptionColor() {
  if (FColorScheme != pcCustom && vcl::TStyleManager::IsCustomStyleActive())
    return vcl::StyleServices()->GetSystemColor(vcl::clWindowText);
  return vcl::TCustomPanel::CaptionColor();
}

vcl::HRESULT TQCLCustPanel::QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept {
  if (AIid == IQCLOverlappedControlInfo::IID) *AObj = static_cast<IQCLOverlappedControlInfo*>(this);
  else if (AIid == IQCLOverlappedControl::IID) *AObj = static_cast<IQCLOverlappedControl*>(this);
  else if (AIid == vcl::IInterface::IID) *AObj = static_cast<vcl::IInterface*>(static_cast<IQCLOverlappedControl*>(this));
  else {
    *AObj = nullptr;
    return vcl::E_NOINTERFACE;
  }
  return vcl::S_OK;
}

void TQCLCustButton::SetPaintStyle(TQCLPaintStyle AValue) {
  FPaintStyle = AValue;
  if (AValue == bpsLinkStyle) SetCursor(vcl::crHandPoint);
}

void TQCLCustButton::SetDrawTransparentBorder(bool AValue) {
  if (FDrawTransparentBorder == AValue) return;
  FDrawTransparentBorder = AValue;
  Invalidate();
}

namespace {

/// AControl lies in a dialog's button bar: its parent is the bar, or a default-coloured panel that
/// lies in one (the panels that hold the bar's buttons on the right or on the left).
bool InButtonBar(const vcl::TControl* AControl) {
  for (const vcl::TWinControl* p = AControl->Parent(); p; p = p->Parent()) {
    const auto* panel = dynamic_cast<const TQCLCustPanel*>(p);
    if (!panel) return false;
    if (panel->BottomInModalDialog()) return true;
    if (panel->PanelColorScheme() != pcDefault) return false;
  }
  return false;
}

}  // namespace

vcl::TColor TQCLCustPanel::GetBackgroundColor() {
  const bool styles = vcl::StyleServices()->Enabled();
  // A default-coloured panel inside a button bar is part of the bar: it takes the bar's colour, so
  // the bar shows no strip of another colour around its buttons.
  const bool titleBand = FBottomInModalDialog || FColorScheme == pcFormTitleBackground ||
                         (FColorScheme == pcDefault && InButtonBar(this));
  if (styles && (titleBand || FColorScheme == pcDefault)) {
    // Under the system style such a panel takes the face of what it lies on: a tab sheet's body or
    // the button face, whatever its Color.
    if (!vcl::TStyleManager::IsCustomStyleActive())
      return CFxTheme::CheckTabSheetParent(this) ? CFxTheme::GetTabSheetColor() : vcl::clBtnFace;
    return NamedStyleColor(titleBand ? u"acl_PanelBottomInModalDialog" : u"acl_PanelColorDefault", Color());
  }
  switch (FColorScheme) {
    case pcTransparent: return ParentPaintColor(*this, vcl::clBlack);
    case pcStyleDefined: return FStyleDefColor;
    case pcTabSheetGray:
      return styles ? NamedStyleColor(u"acl_PanelTabSheetGrayColor", vcl::clAppWorkSpace) : vcl::clAppWorkSpace;
    case pcWizardWhite: return styles ? NamedStyleColor(u"acl_PanelColorWizardWhite", vcl::clWhite) : vcl::clWhite;
    default: return Color();
  }
}

void TQCLCustPanel::Paint() {
  vcl::TCustomPanel::Paint();
  RequestOverlaps();
}

namespace {

/// One control of a button bar with its children sorted as they stood when the layout began: by
/// Left, then left-aligned before others before right-aligned, then by Width.
/// A control's OnResize as the layout sizes it may close the form for good, with the bar: ABar (null
/// where nothing is laid out) watches the bar, and the layout ends when it went.
struct TBarNode {
  vcl::TControl* Control;
  vcl::Integer Left, Width;
  vcl::TAlign Align;
  std::vector<TBarNode> Children;
  const vcl::TComponentWatch<vcl::TComponent>* Bar;

  TBarNode(vcl::TControl* AControl, const vcl::TComponentWatch<vcl::TComponent>* ABar)
      : Control(AControl), Left(AControl->Left()), Width(AControl->Width()), Align(AControl->Align()), Bar(ABar) {
    if (auto* win = dynamic_cast<vcl::TWinControl*>(AControl))
      for (Integer i = 0; i < win->ControlCount(); ++i) Children.emplace_back(win->Controls(i), ABar);
    const auto rank = [](vcl::TAlign AA) { return AA == vcl::alLeft ? 0 : AA == vcl::alRight ? 2 : 1; };
    std::stable_sort(Children.begin(), Children.end(), [&](const TBarNode& AA, const TBarNode& AB) {
      if (AA.Left != AB.Left) return AA.Left < AB.Left;
      if (rank(AA.Align) != rank(AB.Align)) return rank(AA.Align) < rank(AB.Align);
      return AA.Width < AB.Width;
    });
  }
  static bool Counted(const vcl::TControl* C) {
    return C->Visible() && (C->Align() == vcl::alNone || C->Align() == vcl::alLeft || C->Align() == vcl::alRight);
  }
  static bool IsPanel(const vcl::TControl* C) { return dynamic_cast<const TQCLCustPanel*>(C) != nullptr; }

  Integer ContentWidth(bool ARoot) const {
    Integer width = ARoot ? 42 : 0;
    for (const TBarNode& child : Children)
      if (Counted(child.Control)) width += child.Control->Width() + (IsPanel(child.Control) ? 0 : 6);
    return width;
  }
  /// Whether the bar is still there.
  bool Alive() const { return Bar == nullptr || static_cast<bool>(*Bar); }
  /// False when a handler closed the form, with the bar, on the way.
  bool AdjustSizes(bool ARoot) {
    for (TBarNode& child : Children)
      if (!child.AdjustSizes(false)) return false;
    if (auto* panel = dynamic_cast<TQCLCustPanel*>(Control)) {
      panel->SetBevelOuter(vcl::bvNone);
      panel->SetBevelInner(vcl::bvNone);
      if (ARoot) panel->SetHeight(CFxDPIScaling::Scale(33));
    } else if (auto* button = dynamic_cast<TQCLCustButton*>(Control)) {
      button->SetBounds(button->Left(), button->Top(), std::max(button->GetOptimalWidth(), CFxDPIScaling::Scale(75)),
                        CFxDPIScaling::Scale(25));
    }
    return Alive();
  }
  bool AdjustPositions(bool ARoot) {
    if (!IsPanel(Control)) return true;
    for (TBarNode& child : Children)
      if (!child.AdjustPositions(false)) return false;
    const vcl::TAlign align = Control->Align();
    if (align == vcl::alNone || align == vcl::alLeft || align == vcl::alRight) Control->SetWidth(ContentWidth(ARoot));
    if (!Alive()) return false;
    return !ARoot && Control->Align() == vcl::alLeft ? PlaceFromLeft() : PlaceFromRight();
  }
  bool PlaceFromLeft() {
    Integer x = 0;
    for (const TBarNode& child : Children)
      if (child.Control->Visible() && child.Control->Align() == vcl::alLeft) x += child.Control->Width();
    for (const TBarNode& child : Children) {
      vcl::TControl* c = child.Control;
      if (!c->Visible() || c->Align() != vcl::alNone) continue;
      if (!IsPanel(c)) x += 6;
      c->SetBounds(x, (Control->Height() - c->Height()) / 2, c->Width(), c->Height());
      if (!Alive()) return false;
      x += c->Width();
    }
    return true;
  }
  bool PlaceFromRight() {
    Integer x = Control->Width();
    for (const TBarNode& child : Children)
      if (child.Control->Visible() && child.Control->Align() == vcl::alRight) x -= child.Control->Width();
    for (auto it = Children.rbegin(); it != Children.rend(); ++it) {
      vcl::TControl* c = it->Control;
      if (!c->Visible() || c->Align() != vcl::alNone) continue;
      x -= c->Width();
      if (!IsPanel(c)) x -= 6;
      c->SetBounds(x, (Control->Height() - c->Height()) / 2, c->Width(), c->Height());
      if (!Alive()) return false;
    }
    return true;
  }
};

}  // namespace

void TQCLCustPanel::BottomInModalDialogAdjust() {
  if (!FBottomInModalDialog || FAdjusting) return;
  const vcl::TComponentWatch<vcl::TComponent> bar(this);
  FAdjusting = true;
  vcl::TScopeExit done([&] {
    if (bar) FAdjusting = false;
  });
  TBarNode root(this, &bar);
  if (root.AdjustSizes(true)) root.AdjustPositions(true);
}

Integer TQCLCustPanel::OptimalWidth() {
  if (!FBottomInModalDialog) return Width();
  return TBarNode(this, nullptr).ContentWidth(true);
}

void TQCLCustPanel::WMSize(vcl::TMessage& M) {
  // OnResize may close the form for good, with this control.
  if (!vcl::Survives(this, [&] { Inherited<vcl::TCustomPanel>(M); })) return;
  BottomInModalDialogAdjust();
}

vcl::TControlActionLinkClass TQvButton::GetActionLinkClass() { return &TQCLActionLink::Create; }

}  // namespace qcl
