// The component library's basic controls: the push button, panel, label and check box that the
// platform's forms and dialogs are built from. Each comes in three layers: TQCLCust... holds the
// behaviour, TQCL... publishes it, and TQv... is the class the platform's forms use.
//
// The panel adds the modal-dialog button bar: with BottomInModalDialog on, the push buttons on it
// stand in a row at its right edge, in the order they were put on it (not by their positions, which
// the layout itself changes), 6 pixels apart, 8 pixels from the edge, centred vertically; hidden
// ones leave no gap. OptimalWidth is the width that row needs.
//
//   auto* bar = new qcl::TQvPanel(form);
//   bar->SetParent(form);
//   bar->SetAlign(vcl::alBottom);
//   bar->SetBottomInModalDialog(true);   // OK and Cancel placed on it line up at the right
#pragma once

#include "vcl/ExtCtrls.h"
#include "vcl/StdButtons.h"
#include "vcl/StdLabels.h"

namespace qcl {

/// Colour schemes of a panel: the form's face, or the white client area of wizards and message
/// boxes.
enum TQCLPanelColorScheme { pcDefault, pcWizardWhite };

class TQCLCustButton : public vcl::TButton {
  VCL_CLASS(TQCLCustButton, vcl::TButton)
 public:
  explicit TQCLCustButton(vcl::TComponent* AOwner = nullptr) : vcl::TButton(AOwner) {}
  /// The width the caption needs: its text width plus 2 x 12 pixels, at least 75.
  vcl::Integer OptimalWidth();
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
};

class TQCLCustPanel : public vcl::TCustomPanel {
  VCL_CLASS(TQCLCustPanel, vcl::TCustomPanel)
 public:
  explicit TQCLCustPanel(vcl::TComponent* AOwner = nullptr) : vcl::TCustomPanel(AOwner) {}

  /// pcWizardWhite paints the panel white; pcDefault in the button face's colour.
  TQCLPanelColorScheme PanelColorScheme() const noexcept { return FColorScheme; }
  void SetPanelColorScheme(TQCLPanelColorScheme AValue);
  /// The panel is the button bar of a modal dialog (see the unit's note); switching it on removes
  /// the bevels.
  bool BottomInModalDialog() const noexcept { return FBottomInModalDialog; }
  void SetBottomInModalDialog(bool AValue);
  /// The width the buttons' row needs with its margins, plus the width of the children aligned
  /// left or right; 0 without buttons.
  vcl::Integer OptimalWidth();

 protected:
  void AlignControls(vcl::TControl* AControl, vcl::TRect& ARect) override;

 private:
  static constexpr vcl::Integer kGap = 6, kMargin = 8;
  TQCLPanelColorScheme FColorScheme = pcDefault;
  bool FBottomInModalDialog = false;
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

class TQCLLabel : public vcl::TCustomLabel {
  VCL_CLASS(TQCLLabel, vcl::TCustomLabel)
 public:
  /// Transparent: the label shows the colour of the panel it stands on.
  explicit TQCLLabel(vcl::TComponent* AOwner = nullptr) : vcl::TCustomLabel(AOwner) { SetTransparent(true); }
};

class TQvLabel : public TQCLLabel {
  VCL_CLASS(TQvLabel, TQCLLabel)
 public:
  explicit TQvLabel(vcl::TComponent* AOwner = nullptr) : TQCLLabel(AOwner) {}
};

class TQCLCheckBox : public vcl::TCheckBox {
  VCL_CLASS(TQCLCheckBox, vcl::TCheckBox)
 public:
  explicit TQCLCheckBox(vcl::TComponent* AOwner = nullptr) : vcl::TCheckBox(AOwner) {}
};

class TQvCheckBox : public TQCLCheckBox {
  VCL_CLASS(TQvCheckBox, TQCLCheckBox)
 public:
  explicit TQvCheckBox(vcl::TComponent* AOwner = nullptr) : TQCLCheckBox(AOwner) {}
};

}  // namespace qcl
