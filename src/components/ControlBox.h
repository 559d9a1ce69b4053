// A panel that stacks its child controls one after another (top to bottom, bottom to top, left to
// right or right to left) with a fixed distance between them and aligns each across the stacking
// direction. When they do not fit and MoreButtonShow is on, the controls at the end move into an
// overflow box on a borderless popup form, and a small "more" button at the end of the box opens
// it; a later layout with room enough brings them back. The action-list controller fills such
// boxes with the buttons, check boxes and combo buttons of its actions.
//
//   auto* box = new qcl::TQvControlBox(form);
//   box->SetParent(form);
//   box->SetAlign(vcl::alRight);
//   box->SetMoreButtonShow(true);
//   button->SetParent(box);          // laid out below the controls already there
//
// Main thread only.
#pragma once

#include <vector>

#include "components/QCLControls.h"

namespace vcl {
class TApplicationEvents;
class TForm;
}

namespace qcl {

class TQCLCustControlBox : public TQCLPanel {
  VCL_CLASS(TQCLCustControlBox, TQCLPanel)
  VCL_MESSAGE_HANDLERS(TQCLCustControlBox, TQCLPanel, {0x4424 /* WM_QVSTYLECHANGED */, &TQCLCustControlBox::WMQvStyleChanged})
 public:
  /// How a control is placed across the stacking direction: at the front edge, centred, at the
  /// opposite edge, or stretched over the whole box.
  enum TLayoutType { ltFront, ltCenter, ltOpposite, ltAutosize };
  /// The stacking direction.
  enum TLayoutDirection { ldVertical, ldHorizontal, ldVerticalBottom, ldHorizontalRight };

  /// 80 x 120 pixels, ldVertical, ltAutosize, distance 8, no more button.
  explicit TQCLCustControlBox(vcl::TComponent* AOwner = nullptr);
  /// Frees the more button and the popup form with the overflow box (and the controls on it).
  ~TQCLCustControlBox() override;

  TLayoutType LayoutType() const noexcept { return FLayoutType; }
  void SetLayoutType(TLayoutType AValue);
  TLayoutDirection LayoutDirection() const noexcept { return FLayoutDirection; }
  void SetLayoutDirection(TLayoutDirection AValue);
  /// The largest gap (either way) LayoutDistance takes; larger values are brought to it.
  static constexpr vcl::Integer kMaxLayoutDistance = 255;
  /// Pixels between two controls and between the controls and the box's sides.
  vcl::Integer LayoutDistance() const noexcept { return FLayoutDistance; }
  void SetLayoutDistance(vcl::Integer AValue);
  /// Controls that do not fit move into the overflow box behind a "more" button. Switching it off
  /// brings every control of the overflow box back into the box.
  bool MoreButtonShow() const noexcept { return FMoreButtonShow; }
  void SetMoreButtonShow(bool AValue);
  /// The more button's height (vertical directions) or width (horizontal ones), pixels.
  vcl::Integer MoreButtonSize() const noexcept { return FMoreButtonSize; }
  void SetMoreButtonSize(vcl::Integer AValue);
  /// The gap between the more button and the controls and edges, pixels.
  vcl::Integer MoreButtonOffset() const noexcept { return FMoreButtonOffset; }
  void SetMoreButtonOffset(vcl::Integer AValue);
  /// The more button's caption when it is large enough (15 pixels for the vertical directions, 30
  /// for the horizontal ones), else the short caption.
  const vcl::String& MoreButtonCaption() const noexcept { return FMoreButtonCaption; }
  void SetMoreButtonCaption(vcl::StringView AValue);
  const vcl::String& MoreButtonShortCaption() const noexcept { return FMoreButtonShortCaption; }
  void SetMoreButtonShortCaption(vcl::StringView AValue);
  /// A strip of that many pixels at the top stays free, painted in TopOffsetColor under a custom
  /// style (clWindow otherwise).
  vcl::Integer TopOffset() const noexcept { return FTopOffset; }
  void SetTopOffset(vcl::Integer AValue) noexcept { FTopOffset = AValue; }
  vcl::TColor TopOffsetColor() const noexcept { return FTopOffsetColor; }
  void SetTopOffsetColor(vcl::TColor AValue);
  /// After each layout the box takes the size its placed controls need along the stacking direction
  /// (the top offset, the controls with the layout distance between them, the bevels); across it
  /// the box keeps its size (its controls take theirs from it). False at first.
  bool AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool AValue);

  /// The more button (null until MoreButtonShow was first on, and again after it was freed); it
  /// sits on the box while controls are in the overflow box, else hidden on the popup form.
  TQCLButton* MoreButton() const noexcept { return FMoreBtn; }
  /// The overflow box (null until needed) and its popup form.
  TQCLCustControlBox* MoreBox() const noexcept { return FMoreCB; }
  vcl::TForm* MoreForm() const noexcept { return FMoreFrm; }
  /// Opens the popup form with the overflow box next to the more button; nothing when the overflow
  /// box is empty.
  void ShowMoreForm();
  /// Closes the popup form; nothing when it is not shown.
  void CloseMoreForm();

 protected:
  /// Puts AList (the box's own controls) into layout order: by position along the direction, the
  /// aligned ones last, windowed controls in tab order with each unwindowed control kept right after
  /// the control that precedes it in position.
  virtual void SortControls(std::vector<vcl::TControl*>& AList);
  /// Lays the controls out (see the unit's note).
  void AlignControls(vcl::TControl* AControl, vcl::TRect& ARect) override;
  void Paint() override;
  /// A freed more button is forgotten (the next layout that needs one makes it again).
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  void Relayout();
  /// The platform's style changed: the kept tab-sheet colour goes (CFxTheme), then the panel's own
  /// handling.
  void WMQvStyleChanged(vcl::TMessage& M);
  /// The layout's steps (see the unit's note); AlignControls runs them once at a time.
  void LayOut(vcl::TControl* AControl, vcl::TRect& ARect);
  /// AutoSize: the extent along the direction that the visible placed controls need; whether the
  /// box changed its size.
  bool AdjustSize();
  void EnsurePopup();
  void ParkMoreButton();
  /// Moves every control of the overflow box back into the box.
  void TakeBackOverflow();
  void MoveToOverflow(vcl::TControl* AControl);
  void MoreButtonClick(vcl::TObject* Sender);
  void MoreFormKeyDown(vcl::TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
  void MoreFormDeactivate(vcl::TObject* Sender);
  void MoreBoxResize(vcl::TObject* Sender);
  /// An action executes: the popup form closes when a control on the overflow box shows it.
  void AppActionExecute(vcl::TBasicAction* Action, bool& Handled);
  bool Vertical() const noexcept { return FLayoutDirection == ldVertical || FLayoutDirection == ldVerticalBottom; }

  TLayoutType FLayoutType = ltAutosize;
  TLayoutDirection FLayoutDirection = ldVertical;
  vcl::Integer FLayoutDistance = 8;
  bool FMoreButtonShow = false;
  vcl::Integer FMoreButtonSize = 18;
  vcl::Integer FMoreButtonOffset = 5;
  vcl::String FMoreButtonCaption = u">";
  vcl::String FMoreButtonShortCaption = u">";
  vcl::Integer FTopOffset = 0;
  vcl::TColor FTopOffsetColor = vcl::clWindow;
  vcl::TForm* FMoreFrm = nullptr;
  TQCLCustControlBox* FMoreCB = nullptr;
  TQCLButton* FMoreBtn = nullptr;
  vcl::TApplicationEvents* FAppEvents = nullptr;  ///< freed with the box; made when MoreButtonShow first goes on
  bool FInLayout = false;
  bool FAutoSize = false;
};

/// The published control box.
class TQCLControlBox : public TQCLCustControlBox {
  VCL_CLASS(TQCLControlBox, TQCLCustControlBox)
 public:
  explicit TQCLControlBox(vcl::TComponent* AOwner = nullptr) : TQCLCustControlBox(AOwner) {}
};

/// The platform's control box.
class TQvControlBox : public TQCLControlBox {
  VCL_CLASS(TQvControlBox, TQCLControlBox)
 public:
  explicit TQvControlBox(vcl::TComponent* AOwner = nullptr) : TQCLControlBox(AOwner) {}
};

}  // namespace qcl
