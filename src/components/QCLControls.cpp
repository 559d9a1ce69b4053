// The component library's basic controls.
#include "components/QCLControls.h"

#include <algorithm>
#include <vector>

#include "base/Exceptions.h"
#include "components/DPIScaling.h"
#include "components/QCLAction.h"
#include "components/QCLEdit.h"
#include "components/QCLFunc.h"
#include "components/QCLGroupBox.h"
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

TQCLCustPanel::TQCLCustPanel(vcl::TComponent* AOwner) : vcl::TCustomPanel(AOwner) {
  SetBevelOuter(vcl::bvNone);
  SetBevelInner(vcl::bvNone);
}

void TQCLCustPanel::SetPanelColorScheme(TQCLPanelColorScheme AValue) {
  FColorScheme = AValue;
  SetColor(AValue == pcWizardWhite ? vcl::clWhite : vcl::clBtnFace);
  Invalidate();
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
  if (AValue == bpsLinkStyle) FCursor = vcl::crHandPoint;
}

void TQCLCustButton::SetDrawTransparentBorder(bool AValue) {
  if (FDrawTransparentBorder == AValue) return;
  FDrawTransparentBorder = AValue;
  Invalidate();
}

vcl::TColor TQCLCustPanel::GetBackgroundColor() {
  if (FColorScheme == pcTransparent) {
    return ParentPaintColor(*this, vcl::clBlack);
  }
  if (FColorScheme == pcTabSheetGray)
    return vcl::StyleServices()->Enabled() ? NamedStyleColor(u"acl_PanelTabSheetGrayColor", vcl::clAppWorkSpace)
                                           : vcl::clAppWorkSpace;
  const vcl::TColor plain = FColorScheme == pcWizardWhite ? vcl::clWhite : Color();
  if (!vcl::StyleServices()->Enabled() || FColorScheme == pcCustomStrict) return plain;
  if (!vcl::TStyleManager::IsCustomStyleActive()) {
    // Panels here have no custom scheme: a pcDefault panel keeps the Color it was given.
    return FColorScheme == pcWizardWhite ? NamedStyleColor(u"acl_PanelColorWizardWhite", plain) : plain;
  }
  if (FBottomInModalDialog) return NamedStyleColor(u"acl_PanelBottomInModalDialog", plain);
  return NamedStyleColor(FColorScheme == pcWizardWhite ? u"acl_PanelColorWizardWhite" : u"acl_PanelColorDefault", plain);
}

void TQCLCustPanel::Paint() {
  vcl::TCustomPanel::Paint();
  RequestOverlaps();
}

namespace {

/// One control of a button bar with its children sorted as they stood when the layout began: by
/// Left, then left-aligned before others before right-aligned, then by Width.
struct TBarNode {
  vcl::TControl* Control;
  vcl::Integer Left, Width;
  vcl::TAlign Align;
  std::vector<TBarNode> Children;

  explicit TBarNode(vcl::TControl* AControl)
      : Control(AControl), Left(AControl->Left()), Width(AControl->Width()), Align(AControl->Align()) {
    if (auto* win = dynamic_cast<vcl::TWinControl*>(AControl))
      for (Integer i = 0; i < win->ControlCount(); ++i) Children.emplace_back(win->Controls(i));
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
  void AdjustSizes(bool ARoot) {
    for (TBarNode& child : Children) child.AdjustSizes(false);
    if (auto* panel = dynamic_cast<TQCLCustPanel*>(Control)) {
      panel->SetBevelOuter(vcl::bvNone);
      panel->SetBevelInner(vcl::bvNone);
      if (ARoot) panel->SetHeight(CFxDPIScaling::Scale(33));
    } else if (auto* button = dynamic_cast<TQCLCustButton*>(Control)) {
      button->SetBounds(button->Left(), button->Top(), std::max(button->GetOptimalWidth(), CFxDPIScaling::Scale(75)),
                        CFxDPIScaling::Scale(25));
    }
  }
  void AdjustPositions(bool ARoot) {
    if (!IsPanel(Control)) return;
    for (TBarNode& child : Children) child.AdjustPositions(false);
    const vcl::TAlign align = Control->Align();
    if (align == vcl::alNone || align == vcl::alLeft || align == vcl::alRight) Control->SetWidth(ContentWidth(ARoot));
    if (!ARoot && Control->Align() == vcl::alLeft)
      PlaceFromLeft();
    else
      PlaceFromRight();
  }
  void PlaceFromLeft() {
    Integer x = 0;
    for (const TBarNode& child : Children)
      if (child.Control->Visible() && child.Control->Align() == vcl::alLeft) x += child.Control->Width();
    for (const TBarNode& child : Children) {
      vcl::TControl* c = child.Control;
      if (!c->Visible() || c->Align() != vcl::alNone) continue;
      if (!IsPanel(c)) x += 6;
      c->SetBounds(x, (Control->Height() - c->Height()) / 2, c->Width(), c->Height());
      x += c->Width();
    }
  }
  void PlaceFromRight() {
    Integer x = Control->Width();
    for (const TBarNode& child : Children)
      if (child.Control->Visible() && child.Control->Align() == vcl::alRight) x -= child.Control->Width();
    for (auto it = Children.rbegin(); it != Children.rend(); ++it) {
      vcl::TControl* c = it->Control;
      if (!c->Visible() || c->Align() != vcl::alNone) continue;
      x -= c->Width();
      if (!IsPanel(c)) x -= 6;
      c->SetBounds(x, (Control->Height() - c->Height()) / 2, c->Width(), c->Height());
    }
  }
};

}  // namespace

void TQCLCustPanel::BottomInModalDialogAdjust() {
  if (!FBottomInModalDialog || FAdjusting) return;
  FAdjusting = true;
  struct TDone {
    bool& F;
    ~TDone() { F = false; }
  } done{FAdjusting};
  TBarNode root(this);
  root.AdjustSizes(true);
  root.AdjustPositions(true);
}

Integer TQCLCustPanel::OptimalWidth() {
  if (!FBottomInModalDialog) return Width();
  return TBarNode(this).ContentWidth(true);
}

void TQCLCustPanel::WMSize(vcl::TMessage& M) {
  Inherited<vcl::TCustomPanel>(M);
  BottomInModalDialogAdjust();
}

vcl::TControlActionLinkClass TQvButton::GetActionLinkClass() { return &TQCLActionLink::Create; }

}  // namespace qcl
