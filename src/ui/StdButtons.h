// Push buttons and check boxes of the visual layer. Both paint themselves on their canvas (a raised
// face, the caption with its accelerator marks hidden, a dotted focus frame) and answer the keyboard
// the class library's way: Space presses the focused one; Enter clicks the focused push button, or
// the form's default button when no push button has the focus; Escape clicks the cancel button. A
// push button with a modal result hands it to its form when clicked, which ends a modal form's loop.
//
//   auto* ok = new vcl::TButton(form);
//   ok->SetParent(form);
//   ok->SetCaption(u"OK");
//   ok->SetDefault(true);
//   ok->SetModalResult(vcl::mrOk);
#pragma once

#include "ui/Controls.h"
#include "ui/StdLabels.h"

namespace vcl {

class TCustomImageList;
class TPopupMenu;

/// A caption without its accelerator marks: "&&" becomes "&", a single "&" goes.
String StripAccelChars(StringView ACaption);
/// AText as a caption that shows it as it is: every "&" doubled, so none marks an accelerator
/// (StripAccelChars gives AText back).
String EscapeAccelChars(StringView AText);

/// A command link's texts in R: its caption on R's top line in AFont at 12 points (bold with
/// ABold), then, the caption's line height and 2 pixels lower, its note at 8 points (regular); each
/// on one line aligned by AAlign, in AColor (the font's colour when clNone). The canvas's font is
/// changed.
void DrawCommandLinkTexts(TCanvas& ACanvas, TRect R, const TFont& AFont, bool ABold, StringView ACaption,
                          StringView ANote, TTextFormat AAlign, TColor AColor);

/// A split button's drop-down mark in APart: a line in ALineColor along its left edge (3 pixels
/// short of either end) and a small downward triangle in AInk in its middle.
void DrawSplitPartMark(TCanvas& ACanvas, const TRect& APart, TColor ALineColor, TColor AInk);

/// Paints a raised 3-D frame inside R (light top-left, shadow bottom-right; two pixels deep), or a
/// sunken one with ASunken.
void DrawButtonFrame(TCanvas& ACanvas, const TRect& R, bool ASunken);

class TButtonControl : public TCustomControl {
  VCL_CLASS(TButtonControl, TCustomControl)
  VCL_MESSAGE_HANDLERS(TButtonControl, TCustomControl, {WM_SETFOCUS, &TButtonControl::WMFocus},
                       {WM_KILLFOCUS, &TButtonControl::WMFocus}, {CM_TEXTCHANGED, &TButtonControl::CMTextChanged},
                       {CM_ENABLEDCHANGED, &TButtonControl::CMTextChanged})
 public:
  /// A tab stop in the button face's colour.
  explicit TButtonControl(TComponent* AOwner = nullptr);

 protected:
  /// Takes the focus on a press (when it can).
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  /// Space pressed and released on the focused control clicks it.
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  /// The area of the caption and the text colour (grey when disabled), shared by the descendants:
  /// one line centred vertically, or with AWrap the lines TextRectWrapped lays out.
  void PaintCaption(const TRect& R, TTextFormat AFormat, bool AWrap = false);
  /// The caption of a check box or radio button beside its glyph, AGlyphSize wide at the left edge
  /// (at the right edge with AGlyphAtRight; there the caption stands right-aligned just before it
  /// with ARightAligned, else left-aligned from the left edge), with a focus rectangle around the
  /// text while focused; with AWrap broken into the lines the room takes.
  void PaintCaptionBeside(Integer AGlyphSize, bool AGlyphAtRight, bool ARightAligned, bool AWrap = false);

 public:
  /// The space bar holds the control down (it clicks when the key comes up).
  bool SpacePressed() const noexcept { return FSpacePressed; }
  /// While set, a state change made by the program fires no click (an action setting the check
  /// mark of its check box uses it).
  bool ClicksDisabled() const noexcept { return FClicksDisabled; }
  void SetClicksDisabled(bool AValue) noexcept { FClicksDisabled = AValue; }

 private:
  void WMFocus(TMessage& M);
  void CMTextChanged(TMessage& M);
  bool FSpacePressed = false;
  bool FClicksDisabled = false;
};

/// The link of a button control to its action: beyond the control's link, the check mark of a
/// check box follows the action's Checked while the two are equal.
class TButtonActionLink : public TControlActionLink {
  VCL_CLASS(TButtonActionLink, TControlActionLink)
 public:
  using TControlActionLink::TControlActionLink;
  static TControlActionLink* Create(TControl* AClient) { return new TButtonActionLink(AClient); }
  bool IsCheckedLinked() override;
  /// Sets the check box's Checked without a click when linked.
  void SetChecked(bool AValue) override;
};

/// The look of a push button: plain; a command link (a large caption with a note under it and an
/// arrow glyph or the button's image before them); a split button (a drop-down part of
/// TButton::kSplitWidth pixels at the right edge).
enum TButtonStyle { bsPushButton, bsCommandLink, bsSplitButton };

/// Where a button's image stands: before, after, above or below the caption, or in the middle of
/// the face under the caption.
enum TImageAlignment { iaLeft, iaRight, iaTop, iaBottom, iaCenter };

/// Room kept clear around a button's image, pixels.
struct TImageMargins {
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const TImageMargins&, const TImageMargins&) = default;
};

/// Where the parts of a button's face lie (see TButton::Parts).
struct TButtonParts {
  bool HasImage = false;
  TPoint ImageAt;  ///< the image's top-left corner, with HasImage
  TRect Glyph;     ///< a command link's arrow glyph without an image; empty otherwise
  TRect Caption;   ///< what is left for the caption (a command link's caption at its top, the note below)
  TRect DropDown;  ///< a split button's drop-down part; empty otherwise
};

class TButton : public TButtonControl {
  VCL_CLASS(TButton, TButtonControl)
  VCL_MESSAGE_HANDLERS(TButton, TButtonControl, {CM_DIALOGKEY, &TButton::CMDialogKey},
                       {CM_DIALOGCHAR, &TButton::CMDialogChar}, {CM_FOCUSCHANGED, &TButton::CMFocusChanged},
                       {CM_MOUSEENTER, &TButton::CMMouseEnter}, {CM_MOUSELEAVE, &TButton::CMMouseLeave})
 public:
  /// The width of a split button's drop-down part, pixels.
  static constexpr Integer kSplitWidth = 15;

  /// 75 x 25 pixels.
  explicit TButton(TComponent* AOwner = nullptr);

  /// bsPushButton at first; setting it repaints.
  TButtonStyle Style() const noexcept { return FStyle; }
  void SetStyle(TButtonStyle AValue);
  /// The image the face shows before the caption: ImageIndex of Images (none while either is
  /// unset). The list is not owned and is forgotten when freed; setting either repaints.
  TCustomImageList* Images() const noexcept { return FImages; }
  void SetImages(TCustomImageList* AValue);
  Integer ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(Integer AValue);
  /// The images of the button's states, each shown instead of ImageIndex while it is not -1:
  /// DisabledImageIndex while disabled, PressedImageIndex while pressed, HotImageIndex while the
  /// mouse is over the button, SelectedImageIndex while it has the focus (the first that applies
  /// wins). All -1 at first; setting one repaints.
  Integer DisabledImageIndex() const noexcept { return FStateImages[0]; }
  void SetDisabledImageIndex(Integer AValue) { SetStateImage(0, AValue); }
  Integer PressedImageIndex() const noexcept { return FStateImages[1]; }
  void SetPressedImageIndex(Integer AValue) { SetStateImage(1, AValue); }
  Integer HotImageIndex() const noexcept { return FStateImages[2]; }
  void SetHotImageIndex(Integer AValue) { SetStateImage(2, AValue); }
  Integer SelectedImageIndex() const noexcept { return FStateImages[3]; }
  void SetSelectedImageIndex(Integer AValue) { SetStateImage(3, AValue); }
  /// The index of the image the face shows in the given state (see the state images above).
  Integer ImageIndexFor(bool AEnabled, bool APressed, bool AHot, bool AFocused) const noexcept;
  /// Whether the mouse is over the button.
  bool MouseInControl() const noexcept { return FMouseIn; }
  /// Where the image stands (iaLeft at first) and the room kept clear around it (none at first);
  /// a command link keeps its image at the left whatever the alignment. Setting either repaints.
  TImageAlignment ImageAlignment() const noexcept { return FImageAlignment; }
  void SetImageAlignment(TImageAlignment AValue);
  const TImageMargins& ImageMargins() const noexcept { return FImageMargins; }
  void SetImageMargins(const TImageMargins& AValue);
  /// The note a command link shows under its caption; setting it repaints.
  const String& CommandLinkHint() const noexcept { return FCommandLinkHint; }
  void SetCommandLinkHint(StringView AValue);
  /// The menu a split button drops below itself when its drop-down part is pressed (not owned;
  /// forgotten when freed).
  TPopupMenu* DropDownMenu() const noexcept { return FDropDownMenu; }
  void SetDropDownMenu(TPopupMenu* AValue);
  /// The parts of the face R (client coordinates): the image (Images with ImageIndex) and its
  /// margins as one box at R.Left + 3, 15 pixels down in a command link, else centred vertically,
  /// the caption starting 3 pixels after the box; with ImageAlignment iaRight the box ends 3 pixels
  /// before R.Right and the caption 3 before the box, iaTop and iaBottom likewise above and below
  /// (centred sideways), iaCenter centres the box in R and leaves the caption R; a command link without an image has its arrow glyph in (3, 10)-(35, 42) and its caption 35
  /// pixels further right; a command link's caption then starts 15 pixels lower and 5 further
  /// right; a split button's caption ends kSplitWidth pixels before R.Right and starts 10 further
  /// right, its drop-down part is the rightmost kSplitWidth pixels of the client area.
  TButtonParts Parts(TRect R) const;
  /// True while a press of the split button's drop-down part is being answered.
  bool DropDownPressed() const noexcept { return FDropDownPressed; }
  /// What a press of the drop-down part does: the part shows pressed, OnDropDownClick runs, then
  /// DropDownMenu (when set) drops below the button and runs its loop; no click.
  void DropDownClick();
  /// Runs when the drop-down part of a split button is pressed, before the menu drops.
  TNotifyEvent OnDropDownClick;

  /// The default button answers Enter when no other push button has the focus.
  bool Default() const noexcept { return FDefault; }
  void SetDefault(bool AValue);
  /// The cancel button answers Escape.
  bool Cancel() const noexcept { return FCancel; }
  void SetCancel(bool AValue) noexcept { FCancel = AValue; }
  /// Handed to the form when clicked (mrNone: nothing).
  Integer ModalResult() const noexcept { return FModalResult; }
  void SetModalResult(Integer AValue) noexcept { FModalResult = AValue; }
  /// Whether the button answers Enter now: it has the focus, or it is the default button and the
  /// focus is on no other push button.
  bool Active() const noexcept { return FActive; }
  /// The caption breaks into lines at blanks to fit the button's width, the lines centred in the
  /// button (False after construction: one line). Setting it repaints.
  bool WordWrap() const noexcept { return FWordWrap; }
  void SetWordWrap(bool AValue);

  /// OnClick, then the modal result to the form.
  void Click() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  void Paint() override;
  /// A left press on a split button's drop-down part answers with DropDownClick (no click);
  /// anything else as any button control.
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

 private:
  void CMDialogKey(TMessage& M);
  /// The caption's accelerator clicks the button.
  void CMDialogChar(TMessage& M);
  void CMFocusChanged(TMessage& M);
  /// Tells the window whether the button is the one Enter presses now (BM_SETSTYLE).
  void TellActive();
  void CMMouseEnter(TMessage& M);
  void CMMouseLeave(TMessage& M);
  void SetStateImage(size_t ASlot, Integer AValue);
  bool FDefault = false;
  bool FMouseIn = false;
  Integer FStateImages[4] = {-1, -1, -1, -1};
  TImageAlignment FImageAlignment = iaLeft;
  TImageMargins FImageMargins;
  bool FCancel = false;
  bool FActive = false;
  bool FWordWrap = false;
  Integer FModalResult = 0;
  TButtonStyle FStyle = bsPushButton;
  TCustomImageList* FImages = nullptr;
  Integer FImageIndex = -1;
  String FCommandLinkHint;
  TPopupMenu* FDropDownMenu = nullptr;
  bool FDropDownPressed = false;
};

/// Draws AButton's image for its state at AAt (ImageIndexFor with its Enabled and Focused): nothing
/// when that index lies outside Images; greyed only while disabled without a DisabledImageIndex.
void DrawStateImage(TCanvas& ACanvas, const TButton& AButton, TPoint AAt, bool APressed, bool AHot);

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

/// A check box or radio button: a glyph beside its caption, at the left edge or, reading from right
/// to left or with the caption left of it, at the right edge.
class TGlyphButtonControl : public TButtonControl {
  VCL_CLASS(TGlyphButtonControl, TButtonControl)
  VCL_MESSAGE_HANDLERS(TGlyphButtonControl, TButtonControl, {CM_DIALOGCHAR, &TGlyphButtonControl::CMDialogChar})
 public:
  using TButtonControl::TButtonControl;
  /// Reading from right to left (False after construction): the glyph stands at the right edge
  /// and the caption, right-aligned, just before it. Setting it repaints.
  bool RightToLeft() const noexcept { return FRightToLeft; }
  void SetRightToLeft(bool AValue);
  /// Where the caption stands (taRightJustify after construction): taRightJustify to the right of
  /// the glyph, taLeftJustify left of it (the glyph at the right edge, the caption left-aligned
  /// from the left edge; right-aligned just before the glyph when reading from right to left).
  /// taCenter counts as taRightJustify. Setting it repaints.
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment AValue);
  /// Whether the glyph stands at the right edge: reading from right to left or the caption left
  /// of the glyph.
  bool GlyphAtRight() const noexcept { return FRightToLeft || FAlignment == taLeftJustify; }

 private:
  /// Alt with the caption's accelerator: the box or button takes the focus and is clicked, as by
  /// the mouse.
  void CMDialogChar(TMessage& M);

  bool FRightToLeft = false;
  TAlignment FAlignment = taRightJustify;
};

class TCheckBox : public TGlyphButtonControl {
  VCL_CLASS(TCheckBox, TGlyphButtonControl)
 public:
  /// 97 x 17 pixels, unchecked, parent's colour.
  explicit TCheckBox(TComponent* AOwner = nullptr);

  bool Checked() const noexcept { return FState == cbChecked; }
  void SetChecked(bool AValue) { SetState(AValue ? cbChecked : cbUnchecked); }
  TCheckBoxState State() const noexcept { return FState; }
  /// Repaints and runs OnClick when the state changes.
  void SetState(TCheckBoxState AValue);
  bool AllowGrayed() const noexcept { return FAllowGrayed; }
  void SetAllowGrayed(bool AValue) noexcept { FAllowGrayed = AValue; }
  /// The caption broken at blanks into the lines the room beside the box takes (False after
  /// construction). Setting it repaints.
  bool WordWrap() const noexcept { return FWordWrap; }
  void SetWordWrap(bool AValue);
  /// The colour the box's background is painted in; the control's Color here.
  virtual TColor BackgroundColor() { return ShownBackground(*this); }

  /// The next state: unchecked to grayed when allowed, else checked; grayed to checked; checked
  /// to unchecked.
  virtual void Toggle();
  /// A click by the user toggles.
  void Click() override;

 protected:
  void Paint() override;
  /// The click that every state change fires (unless ClicksDisabled): OnClick, or the action's
  /// execution (TControl::Click).
  virtual void StateClick();
  /// Beyond the control's properties, the action's Checked (with CheckDefaults only onto an
  /// unchecked box).
  void ActionChange(TObject* Sender, bool CheckDefaults) override;
  TControlActionLinkClass GetActionLinkClass() override { return &TButtonActionLink::Create; }

 private:
  TCheckBoxState FState = cbUnchecked;
  bool FAllowGrayed = false;
  bool FWordWrap = false;
};

/// A radio button: checking it unchecks the other radio buttons of its parent. A click by the user
/// checks it (a checked one stays checked).
class TRadioButton : public TGlyphButtonControl {
  VCL_CLASS(TRadioButton, TGlyphButtonControl)
 public:
  /// 113 x 17 pixels, unchecked, parent's colour.
  explicit TRadioButton(TComponent* AOwner = nullptr);

  bool Checked() const noexcept { return FChecked; }
  /// Checking unchecks the siblings that are radio buttons, repaints and clicks (unless
  /// ClicksDisabled); unchecking only repaints.
  void SetChecked(bool AValue);
  /// A click by the user checks the button.
  void Click() override;

 protected:
  void Paint() override;
  /// The focus coming by the keyboard from another radio button of the same parent (the arrow keys
  /// walking a group) checks the button, as a click would; a press of the mouse checks it only when
  /// it comes up over the button.
  void WndProc(TMessage& Message) override;

 private:
  bool FChecked = false;
};

}  // namespace vcl
