// The component library's single-line edits. TQCLCustEdit is the root of every one of them: the
// class library's masked edit bound to a dataset field through a field data link, with the
// platform's data protection (a field the user may not see shows "*****" and keeps the edit
// read-only and disabled), an optional popup window that a descendant supplies, guarded clipboard
// and undo messages, and empty hooks around data-link, popup, focus and clipboard events for the
// descendants. Enter and Escape reach the form as dialog keys; Enter also writes the record.
//
// TQCLCustButtonedEdit adds one small button inside the right edge (TQCLEditButton with its glyph
// window): clicking it, or Alt+Down, runs OnButtonClick, else opens or closes the popup. TQCLEdit
// publishes it; its button is hidden until a descendant shows it.
//
// TQCLCustEditStyleHook is the platform's look of these edits under a custom visual style: the
// colour rule (GetEditColors), the background around the glyph and the thin rounded frame in the
// platform's named colours.
//
//   auto* edit = new qcl::TQCLEdit(form);
//   edit->SetParent(form);
//   edit->SetDataSource(&source);
//   edit->SetDataField(u"Name");
//   edit->Button()->SetVisible(true);
//   edit->OnButtonClick = vcl::TNotifyEvent(this, &TMyForm::PickName);
//
// Main thread only.
#pragma once

#include <memory>

#include "base/Events.h"
#include "components/ComponentProfiling.h"
#include "components/CorrectDataProtectionAccessible.h"
#include "components/DataLinkControl.h"
#include "components/DataSetLinks.h"
#include "components/QCLPopupWindow.h"
#include "datasets/DB.h"
#include "ui/ImgList.h"
#include "ui/Mask.h"
#include "ui/Menus.h"
#include "ui/Messages.h"

namespace qcl {

using vcl::Integer;

/// The shortcut of Alt together with the Down arrow key: the click key of a buttoned edit.
constexpr vcl::Word scAltDown = 0x8000 | vcl::VK_DOWN;

class TQCLCustEdit : public vcl::TCustomMaskEdit,
                     public IQvDataLinkControl,
                     public IQvCorrectDataProtectionAccessible {
  VCL_CLASS(TQCLCustEdit, vcl::TCustomMaskEdit)
  VCL_MESSAGE_HANDLERS(TQCLCustEdit, vcl::TCustomMaskEdit, {vcl::CM_CANCELMODE, &TQCLCustEdit::CMCancelMode},
                       {vcl::CM_ENTER, &TQCLCustEdit::CMEnter}, {vcl::CM_EXIT, &TQCLCustEdit::CMExit},
                       {vcl::CM_GETDATALINK, &TQCLCustEdit::CMGetDataLink},
                       {vcl::WM_KILLFOCUS, &TQCLCustEdit::WMKillFocus},
                       {vcl::WM_GETDLGCODE, &TQCLCustEdit::WMGetDlgCode}, {vcl::CN_KEYDOWN, &TQCLCustEdit::CNKeyDown},
                       {vcl::WM_CUT, &TQCLCustEdit::WMCut}, {vcl::WM_PASTE, &TQCLCustEdit::WMPaste},
                       {vcl::WM_CLEAR, &TQCLCustEdit::WMClear}, {vcl::WM_UNDO, &TQCLCustEdit::WMUndo})
 public:
  /// An unbound edit without a popup; replicatable; ShowFrameOnFocus on, AutoSelectOnEnter off.
  explicit TQCLCustEdit(vcl::TComponent* AOwner = nullptr);
  /// Frees the link, then the popup.
  ~TQCLCustEdit() override;

  /// The effective read-only state: the link's flag while it has a data source, else the edit's.
  bool ReadOnly() const;
  /// Keeps AValue as the requested state and applies it or-ed with the bound field's
  /// inaccessibility (a field the user may not see keeps the edit read-only), to the edit and the link.
  void SetReadOnly(bool AValue) override;
  /// Enables the edit only when AValue is set and the bound field is accessible.
  void SetEnabled(bool AValue) override;
  /// Applies the requested read-only state again: a change of the field's accessibility takes effect.
  void CorrectDataProtectionAccessible() override { SetReadOnly(FBaseReadOnly); }

  /// The two interfaces and IInterface; the edit's lifetime is its owner's (no reference counting).
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override;
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }

  /// The bound field while the link is active, else null.
  vcl::TField* Field() const;
  /// The link's field name; empty without a link.
  vcl::String DataField() const;
  /// Creates the link on first use, sets its field name (raises EDatabaseError for a field the open
  /// dataset does not have), then DataFieldChanged.
  void SetDataField(vcl::StringView AValue);
  /// The link's data source; null without a link.
  vcl::TDataSource* DataSource() const;
  /// Creates the link on first use and binds it to AValue (free notification kept), then DataSourceChanged.
  void SetDataSource(vcl::TDataSource* AValue);
  /// The link, null until DataField or DataSource was first set.
  TQvFieldDataLink* DataLink() const noexcept { return FDataLink.get(); }
  /// The link has a data source with a dataset and a field name.
  bool IsDataLinkActive() const;
  bool IsDataLinkActive() override { return static_cast<const TQCLCustEdit*>(this)->IsDataLinkActive(); }
  /// Whether the link passes its notifications on (False while it is not active).
  bool GetDataLinkEnabled() override;
  /// Switches the link's notifications; switched on, the edit shows the record as it is now.
  void SetDataLinkEnabled(bool Value) override;

  /// The focus frame is drawn by the style hook only while this is set (True after construction).
  bool ShowFrameOnFocus() const noexcept { return FShowFrameOnFocus; }
  void SetShowFrameOnFocus(bool AValue) noexcept { FShowFrameOnFocus = AValue; }
  /// The text belongs in a stored form: the edit is unbound, the text not empty and not the name.
  bool IsTextStored();
  /// The popup shows now.
  bool IsPopupVisible() { return GetPopupVisible(); }
  /// The popup, asked of CreatePopup the first time one is needed; null when there is none.
  TQCLPopupWindow* GetPopup();
  /// Frees the popup.
  void FreePopup();
  /// The height of the edit's font on the screen.
  Integer GetFontHeight();
  /// With an active link: reads the field's value again and selects all.
  virtual void Reset();
  /// Shows the field's value again and selects all of it; answers whether the edit is still there
  /// (the text coming back runs OnChange, which may close the form for good).
  bool ResetToField();
  /// Puts the bound record into edit (nothing without an active link); answers whether the edit is
  /// still there (the data set's events on entering edit may close the form for good).
  [[nodiscard]] bool StartEditing();

  /// Opens the popup under the edit (see the contract in QCLEdit.cpp); with ADisableEdit the text
  /// cannot be changed while it shows.
  virtual void PopupDropDown(bool ADisableEdit);
  /// Closes the popup; with AAccept its value is taken over.
  virtual void PopupCloseUp(bool AAccept);

 protected:
  // Hooks around the link's events and the popup; empty or the plain behaviour here.
  virtual void DataFieldChanged() {}
  virtual void DataSourceChanged() {}
  /// Runs the mask validation; first step of writing the field.
  virtual void ValidateBeforeUpdate() { ValidateEdit(); }
  /// Writes the text into the bound field; raises EAssertionFailed without an active link or field.
  virtual void UpdateFieldText();
  virtual void BeforeActiveChange() {}
  virtual void ActiveChanged() {}
  virtual void BeforeDataChange(vcl::TObject* Sender) {}
  /// Shows the field's value: its edit text while the edit has the focus and may change the field,
  /// else its display text; "*****" for a field the user may not see.
  virtual void ShowFieldValue();
  virtual void BeforeEditingChange() {}
  /// The edit's own read-only state follows the link's.
  virtual void EditingChanged();
  /// Sets the read-only state of the text itself (not the requested one).
  /// (EM_SETREADONLY once the edit has its window, so that the window's handlers hear it).
  virtual void SetEditReadOnly(bool AValue);
  /// The popup of a descendant, owned by the edit; null here.
  virtual TQCLPopupWindow* CreatePopup() { return nullptr; }
  virtual void BeforePopupDropDown() {}
  virtual void BeforePopupCloseUp() {}
  /// Whether the popup holds a value to take over; False here.
  virtual bool PopupHasValue() { return false; }
  virtual void ApplyPopupValue() {}
  virtual bool GetPopupVisible();
  /// The acceptance used when the focus loss or cancel mode closes the popup; False here.
  virtual bool AcceptOnFocusLoss() { return false; }
  /// Whether a close request without a visible popup still takes a value; False here.
  virtual bool AcceptValueWithoutPopup() { return false; }
  /// The field's character check with an active link; True otherwise.
  virtual bool IsValidChar(vcl::Char Key);
  /// Whether the focus may leave the edit; True here.
  virtual bool CanExitEdit() { return true; }
  virtual void EditStateChanged() {}
  virtual void DoCheckCursor() {}
  virtual void ClipboardActionFailed() {}
  virtual void AfterPaste() {}
  virtual void AfterCut() {}
  virtual void AfterUndo() {}
  virtual void AfterClear() {}
  /// Each raises EAbort (silently) while the edit is read-only.
  virtual void BeforePaste();
  virtual void BeforeCut();
  virtual void BeforeUndo();
  virtual void BeforeClear();
  virtual void AfterUnboundTextChange() {}
  virtual void DoExitEdit() {}

  /// Takes the popup's value when it has one (the link editing first), selects all; whether it had one.
  bool AcceptPopupValue();
  bool AutoSelectOnEnter() const noexcept { return FAutoSelectOnEnter; }
  void SetAutoSelectOnEnter(bool AValue) noexcept { FAutoSelectOnEnter = AValue; }

  bool EditCanModify() override;
  void Change() override;
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  void KeyPress(vcl::Char& Key) override;
  /// Under a custom style with the edit's style hook attached: the hook's colours (asked afresh,
  /// so a read-only or disabled edit takes the style's disabled ones); otherwise the edit's own.
  void GetPaintColors(vcl::TColor& ABack, vcl::TColor& AText) override;
  /// Under a custom style with the edit's style hook attached: the hook paints the background (a
  /// visible glyph left out); otherwise the edit's own fill.
  void PaintBackground(vcl::TCanvas& ACanvas) override;

 public:
  /// Forgets a data source or popup that goes away.
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
  /// An action the edit does not handle itself goes to the bound data source (while the link is
  /// active), so that data actions act on the bound data set.
  bool ExecuteAction(vcl::TBasicAction* AAction) override;
  bool UpdateAction(vcl::TBasicAction* AAction) override;

 protected:
  void CMCancelMode(vcl::TMessage& M);
  void CMEnter(vcl::TMessage& M);
  void CMExit(vcl::TMessage& M);
  void CMGetDataLink(vcl::TMessage& M);
  void WMKillFocus(vcl::TMessage& M);
  void WMGetDlgCode(vcl::TMessage& M);
  void CNKeyDown(vcl::TMessage& M);
  void WMCut(vcl::TMessage& M);
  void WMPaste(vcl::TMessage& M);
  void WMClear(vcl::TMessage& M);
  void WMUndo(vcl::TMessage& M);

  TQCLPopupWindow* FPopup = nullptr;
  bool FDisableWhispererWindowUpdate = false;
  bool FDisableEditOnPopup = false;
  bool FForcedFocusOnPopupClose = true;

 private:
  void CreateDataLink();
  bool FieldAccessible() const;
  /// Notes the focus; a field typed in another form than it is shown in (a number with a display
  /// format) is shown again as the focus now asks. False when a handler freed the edit meanwhile.
  [[nodiscard]] bool SetFocused(bool AValue);
  /// The Enter / Escape step shared by the key press and the dialog-key path; true when consumed.
  bool HandleEnterEscape(vcl::Char Key);
  void GuardedClipboard(vcl::TMessage& M, void (TQCLCustEdit::*ABefore)(), void (TQCLCustEdit::*AAfter)(),
                        bool AUnboundChange);
  void LinkUpdateData(vcl::TObject* Sender);
  void LinkActiveChange(vcl::TObject* Sender);
  void LinkDataChange(vcl::TObject* Sender);
  void LinkEditingChange(vcl::TObject* Sender);

  std::unique_ptr<TQvFieldDataLink> FDataLink;
  bool FShowFrameOnFocus = true;
  bool FFocused = false;
  bool FAutoSelectOnEnter = false;
  bool FBaseReadOnly = false;
  bool FPopupOwned = false;
  vcl::Integer FFieldMaxLength = 0;  // the MaxLength taken from the string field shown; 0 for none
};

/// With an active link: Delete, or Shift+Insert, puts the link into edit mode. Answers whether AEdit
/// is still there (the data set's events on entering edit may close the form for good).
[[nodiscard]] bool DataAwareKeyDown(TQCLCustEdit* AEdit, TQvFieldDataLink* ALink, vcl::Word& Key,
                                    vcl::TShiftState Shift);
/// With an active link: a printable key the field refuses beeps and becomes #0; Escape resets the
/// link and selects all; Backspace, Ctrl+V, Ctrl+X and printable keys become #0 when the link cannot edit.
/// Answers whether AEdit is still there, as DataAwareKeyDown does.
[[nodiscard]] bool DataAwareKeyPress(TQCLCustEdit* AEdit, TQvFieldDataLink* ALink, vcl::Char& Key, bool AIsValid);

class TQCLCustButtonedEdit;

/// The small button inside a buttoned edit: image indexes per state, the glyph window and its width.
class TQCLEditButton : public vcl::TObject {
  VCL_CLASS(TQCLEditButton, vcl::TObject)
 public:
  enum TButtonState { bsNormal, bsHot, bsPushed };

  /// The glyph window that paints the button: one image of the edit's images over a background.
  class TGlyph : public vcl::TCustomControl {
    VCL_CLASS(TGlyph, vcl::TCustomControl)
   public:
    explicit TGlyph(TQCLEditButton* AButton);
    TQCLEditButton* Button() const noexcept { return FButton; }
    TButtonState State() const noexcept { return FState; }
    void SetState(TButtonState AValue);
    /// The image shown now (see QCLEdit.cpp); -1 without images or while hidden.
    Integer ImageIndexNow();
    /// Forgets the prepared image; the next paint prepares it again.
    void ResetBitmapIndex() noexcept { FBitMapIndexLoaded = -1; }
    /// The prepared image of the current state (fuchsia is transparent; red for an index past the list).
    vcl::TBitmap* Bitmap() noexcept { return &FBitMap; }
    /// The background colour of the current state; clFuchsia paints none.
    vcl::TColor BackgroundColor();
    void WndProc(vcl::TMessage& Message) override;

   protected:
    void CreateParams(vcl::TCreateParams& Params) override;
    void CreateWnd() override;
    void Paint() override;

   private:
    void UpdateBitmap();
    TQCLEditButton* FButton;
    TButtonState FState = bsNormal;
    vcl::TBitmap FBitMap;
    Integer FBitMapIndexLoaded = -1;
  };

  /// A hidden button of AEditControl with no images and the default image width 16.
  explicit TQCLEditButton(TQCLCustButtonedEdit* AEditControl);
  /// Frees the glyph.
  ~TQCLEditButton() override;
  TQCLEditButton(const TQCLEditButton&) = delete;
  TQCLEditButton& operator=(const TQCLEditButton&) = delete;
  /// Copies the image indexes, width, hint, enabled and visible states of ASource.
  void Assign(const TQCLEditButton& ASource);

  TQCLCustButtonedEdit* EditControl() const noexcept { return FEditControl; }
  TGlyph* Glyph() const noexcept { return FGlyph; }
  /// The glyph's width while the button is visible, else 0.
  Integer Width() const;
  /// The image of each state (normal, disabled, hot, pressed); -1 for the last three: the normal
  /// one. A change repaints the glyph only while it shows that state.
  Integer ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(Integer AValue);
  Integer DisabledImageIndex() const noexcept { return FDisabledImageIndex; }
  void SetDisabledImageIndex(Integer AValue);
  Integer HotImageIndex() const noexcept { return FHotImageIndex; }
  void SetHotImageIndex(Integer AValue);
  Integer PressedImageIndex() const noexcept { return FPressedImageIndex; }
  void SetPressedImageIndex(Integer AValue);
  /// The glyph's width (16, or the width of the edit's images); a change lays the glyph out again.
  Integer ImageWidth() const noexcept { return FImageWidth; }
  void SetImageWidth(Integer AValue);
  /// The glyph takes clicks; it is repainted when this changes.
  bool Enabled() const noexcept { return FGlyph->Enabled(); }
  void SetEnabled(bool AValue);
  bool Visible() const noexcept { return FGlyph->Visible(); }
  /// Shows or hides the glyph; the edit's margins follow.
  void SetVisible(bool AValue);
  const vcl::String& Hint() const noexcept { return FGlyph->Hint(); }
  void SetHint(vcl::StringView AValue) { FGlyph->SetHint(AValue); }
  /// Clicks the glyph (as the mouse does).
  void Click() { FGlyph->Click(); }
  /// The menu that a press on the glyph opens under the edit instead of pushing the button; null:
  /// none. The edit forgets a menu that is freed.
  vcl::TPopupMenu* DropDownMenu() const noexcept { return FDropDownMenu; }
  void SetDropDownMenu(vcl::TPopupMenu* AValue);
  /// Lays the glyph out at the right edge of the edit.
  virtual void UpdateBounds();

 private:
  Integer FImageIndex = -1;
  Integer FDisabledImageIndex = -1;
  Integer FHotImageIndex = -1;
  Integer FPressedImageIndex = -1;
  TQCLCustButtonedEdit* FEditControl;
  TGlyph* FGlyph = nullptr;
  Integer FImageWidth = 16;
  vcl::TPopupMenu* FDropDownMenu = nullptr;
  friend class TQCLCustButtonedEdit;
};

class TQCLCustButtonedEdit : public TQCLCustEdit {
  VCL_CLASS(TQCLCustButtonedEdit, TQCLCustEdit)
  VCL_MESSAGE_HANDLERS(TQCLCustButtonedEdit, TQCLCustEdit, {vcl::WM_SIZE, &TQCLCustButtonedEdit::WMSize},
                       {vcl::CM_FONTCHANGED, &TQCLCustButtonedEdit::CMFontChanged},
                       {vcl::CM_BORDERCHANGED, &TQCLCustButtonedEdit::CMBorderChanged},
                       {vcl::CM_CTL3DCHANGED, &TQCLCustButtonedEdit::CMBorderChanged},
                       {vcl::CM_MOUSEENTER, &TQCLCustButtonedEdit::CMMouseEnterLeave},
                       {vcl::CM_MOUSELEAVE, &TQCLCustButtonedEdit::CMMouseEnterLeave},
                       {vcl::EM_SETREADONLY, &TQCLCustButtonedEdit::EMSetReadOnly},
                       {vcl::CM_STYLECHANGED, &TQCLCustButtonedEdit::CMStyleChanged})
 public:
  /// A data-aware edit with its hidden button; the click key is Alt+Down.
  explicit TQCLCustButtonedEdit(vcl::TComponent* AOwner = nullptr);
  ~TQCLCustButtonedEdit() override;

  /// The button, owned by the edit.
  TQCLEditButton* Button() const noexcept { return FButton.get(); }
  /// Copies AValue's settings into the edit's button.
  void SetButton(const TQCLEditButton& AValue) { FButton->Assign(AValue); }
  /// The glyph's images: those given by SetImages, else under a custom style the registry's
  /// "ComponentImages" (taken on first need), else null.
  vcl::TCustomImageList* GetImages();
  /// Gives the glyph its images (not owned; the edit forgets them when they are freed).
  void SetImages(vcl::TCustomImageList* AList);
  /// The mouse cursor lies on AGlyph.
  bool IsMouseOverGlyph(vcl::TControl* AGlyph);
  /// The glyph's background in each state; clFuchsia paints none.
  vcl::TColor EditButtonNormalColor() const noexcept { return FEditButtonNormalColor; }
  vcl::TColor EditButtonDisabledColor() const noexcept { return FEditButtonDisabledColor; }
  vcl::TColor EditButtonHotColor() const noexcept { return FEditButtonHotColor; }
  vcl::TColor EditButtonFocusedColor() const noexcept { return FEditButtonFocusedColor; }
  /// After a change of the look, the four colours again (InitButtonColors); the glyph's paint asks.
  void UpdateButtonColors();
  /// The text keeps clear of a visible button: right margin = glyph width + 1.
  void UpdateEditMargins();
  /// Paints what stands for the button when there is no image to show: an ellipsis here.
  virtual void PaintGlyphWithoutImage(vcl::TCanvas& ACanvas, const vcl::TRect& ARect, bool AEnabled);

  /// The button's click; without it the popup opens or closes.
  vcl::TNotifyEvent OnButtonClick;

 protected:
  friend class TQCLEditButton;
  /// The image indexes of the button for the images just taken: 2 normal, 0 disabled, 4 hot and pressed.
  virtual void SetButtonImages(vcl::TCustomImageList* AImages);
  /// The four background colours of the glyph.
  virtual void InitButtonColors();
  /// The link into edit mode, then OnButtonClick or DoDefaultButtonClick.
  virtual void ButtonClick();
  /// Closes a visible popup accepting it, else opens it with the text locked.
  virtual void DoDefaultButtonClick();
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  void CreateWnd() override;

 public:
  /// Forgets an image list that goes away (the glyph and margins follow).
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 protected:

  void WMSize(vcl::TMessage& M);
  void CMFontChanged(vcl::TMessage& M);
  void CMBorderChanged(vcl::TMessage& M);
  void CMMouseEnterLeave(vcl::TMessage& M);
  void EMSetReadOnly(vcl::TMessage& M);
  /// A new style drops the images and the colours: the next paint takes them under that style.
  void CMStyleChanged(vcl::TMessage& M);

  vcl::TColor FEditButtonNormalColor = vcl::clFuchsia;
  vcl::TColor FEditButtonDisabledColor = vcl::clFuchsia;
  vcl::TColor FEditButtonHotColor = vcl::clFuchsia;
  vcl::TColor FEditButtonFocusedColor = vcl::clFuchsia;

 private:
  bool FButtonColorsStale = false;  // the look changed since InitButtonColors ran
  /// The glyph's click: recorded by the component profiler as "OnGlyphButtonClick" under the edit's
  /// name; shows and focuses the edit, then ButtonClick.
  void GlyphClick(vcl::TObject* Sender);
  TQvComponentProfiling FProfiling;
  vcl::TCustomImageList* FImages = nullptr;
  std::unique_ptr<TQCLEditButton> FButton;
  vcl::Word FClickKey = scAltDown;
};

/// The buttoned edit as the forms use it.
class TQCLEdit : public TQCLCustButtonedEdit {
  VCL_CLASS(TQCLEdit, TQCLCustButtonedEdit)
 public:
  using TQCLCustButtonedEdit::TQCLCustButtonedEdit;
};

/// A custom style is in force: style services on and the style not the system's.
bool CustomStyleInForce();

/// The look of the platform's edits under a custom style. It takes over the control's window
/// procedure while it lives (it must not outlive the control) and gives it back when it goes.
class TQCLCustEditStyleHook : public vcl::TObject {
  VCL_CLASS(TQCLCustEditStyleHook, vcl::TObject)
 public:
  /// Hooks AControl; the colour rule sets the hook's font and brush colours.
  explicit TQCLCustEditStyleHook(vcl::TWinControl* AControl);
  ~TQCLCustEditStyleHook() override;
  TQCLCustEditStyleHook(const TQCLCustEditStyleHook&) = delete;
  TQCLCustEditStyleHook& operator=(const TQCLCustEditStyleHook&) = delete;

  /// The colour rule: disabled (not enabled, or a read-only TQCLCustEdit) takes the style's
  /// disabled edit colours; an enabled TQCLCustEdit keeps its own colour and font colour when they
  /// are plain RGB colours; anything else the style's edit colours.
  static void GetEditColors(vcl::TControl* AControl, vcl::TColor& AFontColor, vcl::TColor& ABackColor);
  /// The named colour of the frame for AControl's state.
  static vcl::String FrameColorName(vcl::TWinControl* AControl);

  vcl::TWinControl* Control() const noexcept { return FControl; }
  vcl::TColor FontColor() const noexcept { return FFontColor; }
  vcl::TColor BrushColor() const noexcept { return FBrushColor; }
  /// Fills the client area with the brush colour, leaving a visible glyph out.
  virtual void PaintBackground(vcl::TCanvas& ACanvas);
  /// The frame on the non-client canvas: two white rings, then the rounded frame in the named colour.
  virtual void PaintNC(vcl::TCanvas& ACanvas);
  /// Takes the colours of the control's state now (BrushColor, FontColor).
  void RefreshColors() { ControlColors(FFontColor, FBrushColor); }

 protected:
  /// Each step acts only while this answers True: a custom style is in force.
  virtual bool StyleActive() const { return CustomStyleInForce(); }
  virtual void WndProc(vcl::TMessage& Message);
  /// The colour rule of the hooked control (GetEditColors here).
  virtual void ControlColors(vcl::TColor& AFontColor, vcl::TColor& ABackColor) const {
    GetEditColors(FControl, AFontColor, ABackColor);
  }
  /// The named colour of the hooked control's frame (FrameColorName here).
  virtual vcl::String ControlFrameColorName() const { return FrameColorName(FControl); }

 private:
  vcl::TWinControl* FControl;
  vcl::TWndMethod FOldProc;
  vcl::TColor FFontColor = vcl::clWindowText;
  vcl::TColor FBrushColor = vcl::clWindow;
};

/// The edit style hook (or a descendant, the memo's) attached to AControl while a custom style is
/// in force; null otherwise.
TQCLCustEditStyleHook* EditStyleHook(const vcl::TWinControl* AControl);

/// The named colour (QCLNamedColors) while the process-wide context has a style manager; without
/// one AFallback, the caller's own choice for the system look (clFuchsia: no colour, for instance).
vcl::TColor NamedStyleColor(const vcl::String& AName, vcl::TColor AFallback);

}  // namespace qcl
