// The component library's basic controls: the push button, panel, label and check box that the
// platform's forms and dialogs are built from. Each comes in three layers: TQCLCust... holds the
// behaviour, TQCL... publishes it, and TQv... is the class the platform's forms use.
//
// The panel adds the modal-dialog button bar (BottomInModalDialog): laid out when its size changes
// or on BottomInModalDialogAdjust, the bar becomes 33 pixels high, its push buttons at least 75 x 25,
// and its controls not aligned stand at its right edge in their left-to-right order, 6 pixels apart
// and 6 from the edge, centred vertically; a panel on it aligned left packs its own controls from
// the left, one aligned right from the right, each panel as wide as its content; hidden controls
// take no room.
//
//   auto* bar = new qcl::TQvPanel(form);
//   bar->SetParent(form);
//   bar->SetAlign(vcl::alBottom);
//   bar->SetBottomInModalDialog(true);   // OK and Cancel placed on it line up at the right
#pragma once

#include <memory>

#include "components/QCLCheckBox.h"
#include "components/QCLLabel.h"
#include "components/QCLOverlapControl.h"
#include "components/QvControlsIntf.h"
#include "ui/ExtCtrls.h"
#include "ui/StdButtons.h"
#include "ui/StdCtrls.h"
#include "ui/StdLabels.h"

namespace qcl {

/// Colour schemes of a panel (PanelColor); the background each gives is told at GetBackgroundColor.
/// pcDefault: the form's face; pcCustom: the panel's Color; pcWizardWhite: the white client area of
/// wizards and message boxes; pcTabSheetGray: the gray of a tab sheet's work space;
/// pcStyleDefined: the style's colour named by ColorStyleDefName; pcTransparent: the parent's
/// background; pcFormTitleBackground: the band of a form's title (a dialog's button bar under a
/// custom style); pcCustomStrict: the panel's Color whatever style is active.
enum TQCLPanelColorScheme {
  pcDefault,
  pcCustom,
  pcWizardWhite,
  pcTabSheetGray,
  pcStyleDefined,
  pcTransparent,
  pcFormTitleBackground,
  pcCustomStrict
};

/// How a button looks: a push button, or an underlined caption in a named colour (a link).
enum TQCLPaintStyle { bpsButtonStyle, bpsLinkStyle };

class TQCLCustButton : public vcl::TButton {
  VCL_CLASS(TQCLCustButton, vcl::TButton)
  VCL_MESSAGE_HANDLERS(TQCLCustButton, vcl::TButton, {vcl::CM_TEXTCHANGED, &TQCLCustButton::CMSizeSource},
                       {vcl::CM_FONTCHANGED, &TQCLCustButton::CMSizeSource})
 public:
  /// A centred caption, a transparent border, the push-button look, no AutoSize.
  explicit TQCLCustButton(vcl::TComponent* AOwner = nullptr) : vcl::TButton(AOwner) {}

  /// The width the button wants for its caption: under the system style the style's text extent
  /// plus four times the face's left content margin; with styles off the caption's text width in
  /// the button's font plus 20; under a custom style the same plus LeftJustifyCaptionOffset when the
  /// caption is left-justified. No minimum: the dialog button bar makes it at least 75.
  virtual vcl::Integer GetOptimalWidth();
  virtual vcl::Integer GetOptimalWidthSystemStyle();
  virtual vcl::Integer GetOptimalWidthNoStyle();
  virtual vcl::Integer GetOptimalWidthCustomStyle();

  /// Where the style hook puts the caption (taCenter at first); setting it repaints.
  vcl::TAlignment CaptionAlignment() const noexcept { return FCaptionAlignment; }
  void SetCaptionAlignment(vcl::TAlignment AValue);
  /// Indent of a left- or right-justified caption: 10 pixels.
  virtual vcl::Integer LeftJustifyCaptionOffset() const { return 10; }
  /// The caption's area, in pixels from the left edge: from 2 (12 when left-justified) to Width - 2.
  vcl::Integer CaptionLeft() const { return GetCaptionLeft(); }
  vcl::Integer CaptionRight() const { return GetCaptionRight(); }

  /// The look under a custom style (the button style hook paints it); a push button at first.
  /// Switching to the link look gives the hand cursor, which stays when the look goes back.
  TQCLPaintStyle PaintStyle() const noexcept { return FPaintStyle; }
  void SetPaintStyle(TQCLPaintStyle AValue);
  /// Under a custom style a 1-pixel margin around the face is left in the parent's colour (True
  /// at first); setting it repaints.
  bool DrawTransparentBorder() const noexcept { return FDrawTransparentBorder; }
  void SetDrawTransparentBorder(bool AValue);

  /// While on, every size adjustment (switching it on, a new caption or font) makes the button
  /// GetOptimalWidth wide. Off at first.
  bool AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool AValue);
  /// The button's size adjustment: with AutoSize, Width := GetOptimalWidth.
  virtual void AdjustSize();

 protected:
  virtual vcl::Integer GetCaptionLeft() const;
  virtual vcl::Integer GetCaptionRight() const { return Width() - 2; }

 private:
  void CMSizeSource(vcl::TMessage& M);
  vcl::TAlignment FCaptionAlignment = vcl::taCenter;
  TQCLPaintStyle FPaintStyle = bpsButtonStyle;
  bool FDrawTransparentBorder = true;
  bool FAutoSize = false;
};

class TQCLButton : public TQCLCustButton {
  VCL_CLASS(TQCLButton, TQCLCustButton)
 public:
  explicit TQCLButton(vcl::TComponent* AOwner = nullptr) : TQCLCustButton(AOwner) {}
};

class TQvButton : public TQCLButton {
  VCL_CLASS(TQvButton, TQCLButton)
 public:
  explicit TQvButton(vcl::TComponent* AOwner = nullptr) : TQCLButton(AOwner) {}

 protected:
  /// The component library's link (components/QCLAction.h): hints show the action's shortcut.
  vcl::TControlActionLinkClass GetActionLinkClass() override;
};

class TQCLCustPanel : public vcl::TCustomPanel, public TQCLOverlappedContainer, public IQvLabelOnPanel {
  VCL_CLASS(TQCLCustPanel, vcl::TCustomPanel)
  VCL_MESSAGE_HANDLERS(TQCLCustPanel, vcl::TCustomPanel, {vcl::WM_SIZE, &TQCLCustPanel::WMSize},
                       {WM_QVSTYLECHANGED, &TQCLCustPanel::WMQvStyleChanged},
                       {WM_QVFORMACTIVE, &TQCLCustPanel::WMQvFormActive})
 public:
  /// Without bevels.
  explicit TQCLCustPanel(vcl::TComponent* AOwner = nullptr);

  /// The colour scheme (pcDefault at first). Setting pcWizardWhite makes Color white; pcCustom,
  /// pcStyleDefined and pcFormTitleBackground leave Color alone; the others make it the button
  /// face (the colour controls with ParentColor show as their parent's background). A change calls
  /// PanelColorChanged and repaints.
  TQCLPanelColorScheme PanelColorScheme() const noexcept { return FColorScheme; }
  void SetPanelColorScheme(TQCLPanelColorScheme AValue);
  /// The name of the style colour a pcStyleDefined panel shows (empty at first). A new non-empty
  /// name reads the colour from the style manager at once; an empty one keeps the colour last read.
  const vcl::String& ColorStyleDefName() const noexcept { return FColorStyleDefName; }
  void SetColorStyleDefName(const vcl::String& AValue);
  /// With PaintBorder and BorderStyle bsSingle the panel's window has a sunken client edge (both
  /// off at first); changing either makes the window again.
  bool PaintBorder() const noexcept { return FPaintBorder; }
  void SetPaintBorder(bool AValue);
  vcl::TBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(vcl::TBorderStyle AValue);
  /// Called with every message the panel handled, after its own handling.
  vcl::TWndMethod OnWndProc;
  /// The panel is the button bar of a modal dialog (see the unit's note). Setting it lays nothing
  /// out: that happens at the next size change or BottomInModalDialogAdjust.
  bool BottomInModalDialog() const noexcept { return FBottomInModalDialog; }
  void SetBottomInModalDialog(bool AValue) noexcept { FBottomInModalDialog = AValue; }
  /// Lays the button bar out now (nothing unless BottomInModalDialog).
  void BottomInModalDialogAdjust();
  /// The width the bar's content needs: the widths of its visible controls not aligned (or aligned
  /// left or right), 6 more for each that is no panel, plus 42; the panel's Width unless
  /// BottomInModalDialog. Changes nothing.
  virtual vcl::Integer OptimalWidth();

  // IInterface: the control's lifetime is its owner's, the interfaces count nothing.
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override;
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
  // IQCLOverlappedControlInfo
  vcl::TPoint GetScreenOrigin() override { return ScreenOriginOf(this); }
  vcl::TRect GetOverlapStrip(const vcl::TRect& ARect, TQCLOverlappingDirection ADirection) override {
    return OverlapStripOf(ARect, ADirection, Width(), Height());
  }
  vcl::HWND GetHandle() override { return HandleAllocated() ? Handle() : 0; }
  vcl::TRect GetClientArea() override { return ClientAreaInWindow(this); }
  /// The panel's effective background. With styles on, pcDefault, pcFormTitleBackground and a
  /// modal dialog's button bar (whatever its scheme) are, under the system style, the tab sheet's
  /// body on a tab sheet and the button face elsewhere, whatever Color says; under a custom style
  /// they take "acl_PanelBottomInModalDialog" (button bar, title band, and a pcDefault panel inside
  /// a button bar, directly or through other pcDefault panels) or "acl_PanelColorDefault". Otherwise
  /// by the scheme: pcTransparent the parent's background;
  /// pcStyleDefined the colour last read for ColorStyleDefName; pcTabSheetGray clAppWorkSpace with
  /// styles off, else "acl_PanelTabSheetGrayColor"; pcWizardWhite white with styles off, else
  /// "acl_PanelColorWizardWhite"; the others Color. Named colours come from the style manager
  /// (NamedStyleColor: the styles-off colour without one).
  vcl::TColor GetBackgroundColor() override;
  // IQvLabelOnPanel: a pcTabSheetGray panel gives its labels the window-text colour (the active
  // custom style's own); other schemes give none.
  bool GetLabelFontColor(vcl::TColor& AColor) override;

 protected:
  /// Called after PanelColorScheme changed; nothing here.
  virtual void PanelColorChanged() {}
  /// A pcStyleDefined panel reads its style colour again and repaints; others do nothing.
  virtual void UpdateStyleColor();
  /// The panel, then the overlapping windows are asked to paint their strips again.
  void Paint() override;
  vcl::TColor PaintColor() override { return GetBackgroundColor(); }
  /// Under a custom style the caption is in the style's window-text colour (pcCustom keeps Font's).
  vcl::TColor CaptionColor() override;
  void CreateParams(vcl::TCreateParams& Params) override;
  /// The panel's handling, then OnWndProc.
  void WndProc(vcl::TMessage& Message) override;

 private:
  friend void RegisterPanelStreaming();
  void WMSize(vcl::TMessage& M);
  void WMQvStyleChanged(vcl::TMessage& M);
  void WMQvFormActive(vcl::TMessage& M);
  void ReadStyleDefColor();
  /// The rules of a panel read from a stored form (see the streaming registration).
  void ApplyLoadedColors();
  TQCLPanelColorScheme FColorScheme = pcDefault;
  vcl::String FColorStyleDefName;
  vcl::TColor FStyleDefColor = vcl::clBtnFace;
  bool FPaintBorder = false;
  vcl::TBorderStyle FBorderStyle = vcl::bsNone;
  bool FBottomInModalDialog = false;
  bool FAdjusting = false;
};

class TQCLPanel : public TQCLCustPanel {
  VCL_CLASS(TQCLPanel, TQCLCustPanel)
 public:
  explicit TQCLPanel(vcl::TComponent* AOwner = nullptr) : TQCLCustPanel(AOwner) {}
};

class TQvPanel : public TQCLPanel {
  VCL_CLASS(TQvPanel, TQCLPanel)
 public:
  explicit TQvPanel(vcl::TComponent* AOwner = nullptr) : TQCLPanel(AOwner) {}
};

/// The published label (components/QCLLabel.h).
class TQCLLabel : public TQCLCustLabel {
  VCL_CLASS(TQCLLabel, TQCLCustLabel)
 public:
  /// Transparent: the label shows the colour of the panel it stands on.
  explicit TQCLLabel(vcl::TComponent* AOwner = nullptr) : TQCLCustLabel(AOwner) { SetTransparent(true); }
};

class TQvLabel : public TQCLLabel {
  VCL_CLASS(TQvLabel, TQCLLabel)
 public:
  explicit TQvLabel(vcl::TComponent* AOwner = nullptr) : TQCLLabel(AOwner) {}
};

/// The published data-aware check box (components/QCLCheckBox.h).
class TQCLCheckBox : public TQCLCustCheckBox {
  VCL_CLASS(TQCLCheckBox, TQCLCustCheckBox)
 public:
  explicit TQCLCheckBox(vcl::TComponent* AOwner = nullptr) : TQCLCustCheckBox(AOwner) {}
};

class TQvCheckBox : public TQCLCheckBox {
  VCL_CLASS(TQvCheckBox, TQCLCheckBox)
 public:
  explicit TQvCheckBox(vcl::TComponent* AOwner = nullptr) : TQCLCheckBox(AOwner) {}
};

}  // namespace qcl
