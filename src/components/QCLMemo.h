// The component library's memo: the visual layer's memo made data-aware through a field data
// link. A text field shows at once (its edit text while the memo has the focus, its display text
// otherwise); a blob field either at once or, with AutoDisplay off, as "(<display label>)" until
// the user asks for it with Enter or a double click. A field the user may not see shows "*****"
// and keeps the memo read-only. Cut, paste, clear and undo are guarded: a read-only memo refuses
// them silently, a bound memo puts its data set into edit mode first, and a failure puts the text
// back. TQvMemo adds PasteText. TQCLProgressBar is the progress bar of the wait form.
//
//   auto* memo = new qcl::TQvMemo(form);
//   memo->SetParent(form);
//   memo->SetDataSource(&source);
//   memo->SetDataField(u"Note");
//
// Main thread only.
#pragma once

#include <memory>

#include "components/DataSetLinks.h"
#include "components/QCLEdit.h"
#include "ui/ComCtrls.h"
#include "ui/Memo.h"

namespace vcl {
class TDataSource;
class TField;
}  // namespace vcl

namespace qcl {

class TQCLCustMemo : public vcl::TCustomMemo {
  VCL_CLASS(TQCLCustMemo, vcl::TCustomMemo)
  VCL_MESSAGE_HANDLERS(TQCLCustMemo, vcl::TCustomMemo, {vcl::WM_LBUTTONDBLCLK, &TQCLCustMemo::WMLButtonDblClk},
                       {vcl::WM_CUT, &TQCLCustMemo::WMCut}, {vcl::WM_PASTE, &TQCLCustMemo::WMPaste},
                       {vcl::WM_CLEAR, &TQCLCustMemo::WMClear}, {vcl::WM_UNDO, &TQCLCustMemo::WMUndo},
                       {vcl::CM_ENTER, &TQCLCustMemo::CMEnter}, {vcl::CM_EXIT, &TQCLCustMemo::CMExit},
                       {vcl::CM_GETDATALINK, &TQCLCustMemo::CMGetDataLink})
 public:
  /// Replicatable, AutoDisplay on; no link until DataField or DataSource is set.
  explicit TQCLCustMemo(vcl::TComponent* AOwner = nullptr);
  ~TQCLCustMemo() override;

  /// The link's field name; empty without a link. Setting it makes the link first.
  vcl::String DataField() const;
  void SetDataField(vcl::StringView AValue);
  /// The link's data source; null without a link. Setting it makes the link first; the memo hears
  /// when the source is freed.
  vcl::TDataSource* DataSource() const;
  void SetDataSource(vcl::TDataSource* AValue);
  /// The bound field; null without one.
  vcl::TField* Field() const;
  TQvFieldDataLink* DataLink() const noexcept { return FDataLink.get(); }
  bool IsDataLinkActive() const;
  bool GetDataLinkEnabled() const;
  void SetDataLinkEnabled(bool AValue);

  /// The link's read-only flag with a data source, else the memo's own.
  bool GetReadOnly() const;
  /// Keeps AValue as the requested state; the memo is read-only when AValue is set or the field
  /// is refused by the data protection (a read-only memo stays enabled).
  void SetReadOnly(bool AValue) override;
  /// Applies the requested read-only state again (after the data protection changed).
  void CorrectDataProtectionAccessible() { SetReadOnly(FBaseReadOnly); }

  /// A blob field shows at once (True) or on request.
  bool AutoDisplay() const noexcept { return FAutoDisplay; }
  /// Switching it on loads the blob now.
  void SetAutoDisplay(bool AValue);
  /// Loads a blob field's content (its text, or "*****" when the user may not read it) when it is
  /// not loaded yet; a text too large for the memo shows "(<the error>)" and stays unloaded.
  virtual void LoadMemo();
  /// The memo shows the field's current content.
  bool MemoLoaded() const noexcept { return FMemoLoaded; }

  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
  /// An action the memo does not handle itself goes to the bound data source (while the link is
  /// active), so that data actions act on the bound data set.
  bool ExecuteAction(vcl::TBasicAction* AAction) override;
  bool UpdateAction(vcl::TBasicAction* AAction) override;

 protected:
  virtual void ClipboardActionFailed() {}
  virtual void AfterPaste() {}
  virtual void AfterCut() {}
  virtual void AfterUndo() {}
  virtual void AfterClear() {}
  /// Each raises EAbort (silently) while the memo is read-only.
  virtual void BeforePaste();
  virtual void BeforeCut();
  virtual void BeforeUndo();
  virtual void BeforeClear();
  virtual void AfterUnboundTextChange() {}

  /// With an active link and a loaded memo the link is told of the change; the memo counts as
  /// loaded; then OnChange.
  void Change() override;
  /// Not while the memo is bound to a dataset that is closed (or lacks the field): what the user
  /// typed or pasted would reach no record, as in the bound edit and combo box.
  bool EditCanModify() override;
  /// Delete and Shift+Insert ask the link to edit; Ctrl+A (Ctrl alone) selects the whole text.
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  /// Escape is dropped whole (no OnKeyPress, no reset); with a link, characters the field refuses
  /// beep and are dropped, editing keys need the link in edit mode, and an unloaded memo takes
  /// only Enter (which loads it).
  void KeyPress(vcl::Char& Key) override;
  /// Under a custom style with the memo's style hook attached: the hook's colours (asked afresh);
  /// otherwise the memo's own.
  void GetPaintColors(vcl::TColor& ABack, vcl::TColor& AText) override;

 private:
  void CreateDataLink();
  bool FieldAccessible() const;
  /// Notes the focus and shows the field again; false when a handler freed the memo meanwhile.
  bool SetFocused(bool AValue);
  void DataChange(vcl::TObject* Sender);
  void EditingChange(vcl::TObject* Sender);
  void UpdateData(vcl::TObject* Sender);
  // The read-only state, with the frame painted again (a styled frame shows the state).
  void SetMemoReadOnly(bool AValue);
  void GuardedClipboard(vcl::TMessage& M, void (TQCLCustMemo::*ABefore)(), void (TQCLCustMemo::*AAfter)(),
                        bool AUnboundChange);
  void WMLButtonDblClk(vcl::TMessage& M);
  void WMCut(vcl::TMessage& M);
  void WMPaste(vcl::TMessage& M);
  void WMClear(vcl::TMessage& M);
  void WMUndo(vcl::TMessage& M);
  void CMEnter(vcl::TMessage& M);
  void CMExit(vcl::TMessage& M);
  void CMGetDataLink(vcl::TMessage& M);

  std::unique_ptr<TQvFieldDataLink> FDataLink;
  bool FAutoDisplay = true;
  bool FFocused = false;
  bool FMemoLoaded = false;
  bool FBaseReadOnly = false;
};

class TQCLMemo : public TQCLCustMemo {
  VCL_CLASS(TQCLMemo, TQCLCustMemo)
 public:
  using TQCLCustMemo::TQCLCustMemo;
};

class TQvMemo : public TQCLMemo {
  VCL_CLASS(TQvMemo, TQCLMemo)
 public:
  using TQCLMemo::TQCLMemo;
  /// Inserts AText at the caret as if typed, replacing the selection (the link is asked to edit
  /// first when there is one); the caret goes after it. No line-end conversion, no length check.
  void PasteText(vcl::StringView AText);
};

/// The look of the component library's memos under a custom style: the edit's rounded frame and
/// text-area colours by the memo's rules. It takes over the memo's window procedure while it lives
/// (it must not outlive the memo).
class TQCLCustMemoStyleHook : public TQCLCustEditStyleHook {
  VCL_CLASS(TQCLCustMemoStyleHook, TQCLCustEditStyleHook)
 public:
  explicit TQCLCustMemoStyleHook(vcl::TWinControl* AControl);

  /// The colour rule: a disabled memo, or a read-only TQCLCustMemo, takes the style's disabled edit
  /// colours; otherwise the background is a TQCLCustMemo's own Color when that is a plain RGB
  /// colour, else the style's edit colour, and the text the style's normal edit text colour.
  static void GetMemoColors(vcl::TControl* AControl, vcl::TColor& AFontColor, vcl::TColor& ABackColor);
  /// The named colour of the frame: a focused TQCLCustMemo "acl_EditFocusFrame" when writable and
  /// enabled, else "acl_EditFrameDisabled"; an unfocused one "acl_EditFrameDisabled" when read-only
  /// or disabled, else "acl_EditFrameUnfocused"; a memo of another class "acl_EditFrameUnfocused".
  static vcl::String MemoFrameColorName(vcl::TWinControl* AControl);

 protected:
  void ControlColors(vcl::TColor& AFontColor, vcl::TColor& ABackColor) const override {
    GetMemoColors(Control(), AFontColor, ABackColor);
  }
  vcl::String ControlFrameColorName() const override { return MemoFrameColorName(Control()); }
};

/// The progress bar of the component library: 17 pixels high.
class TQCLCustProgressBar : public vcl::TProgressBar {
  VCL_CLASS(TQCLCustProgressBar, vcl::TProgressBar)
 public:
  explicit TQCLCustProgressBar(vcl::TComponent* AOwner = nullptr) : vcl::TProgressBar(AOwner) { SetHeight(17); }
};

class TQCLProgressBar : public TQCLCustProgressBar {
  VCL_CLASS(TQCLProgressBar, TQCLCustProgressBar)
 public:
  using TQCLCustProgressBar::TQCLCustProgressBar;
};

}  // namespace qcl
