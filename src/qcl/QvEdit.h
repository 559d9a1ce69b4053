// The platform's one-line edit as the dialogs use it: a sunken white box with the text, a caret and
// a selection; typing replaces the selection; Left, Right, Home and End move the caret (with Shift
// they select); Backspace and Delete remove; Ctrl+A selects all; Ctrl+C, Ctrl+X and Ctrl+V go
// through the clipboard. MaxLength limits what can be typed or pasted (0: no limit); a PasswordChar
// other than #0 shows every character as it. Entering the edit selects its whole text. Enter and
// Escape are left to the form (its default and cancel buttons).
//
//   auto* edit = new qcl::TQvEdit(form);
//   edit->SetParent(form);
//   edit->SetText(u"0000");
#pragma once

#include <algorithm>

#include "vcl/Controls.h"

namespace qcl {

class TQvEdit : public vcl::TCustomControl {
  VCL_CLASS(TQvEdit, vcl::TCustomControl)
  VCL_MESSAGE_HANDLERS(TQvEdit, vcl::TCustomControl, {vcl::WM_GETDLGCODE, &TQvEdit::WMGetDlgCode},
                       {vcl::WM_CHAR, &TQvEdit::WMChar}, {vcl::WM_SETFOCUS, &TQvEdit::WMSetFocus},
                       {vcl::WM_KILLFOCUS, &TQvEdit::WMKillFocus},
                       {vcl::CM_TEXTCHANGED, &TQvEdit::CMTextChanged})
 public:
  /// 121 x 21 pixels, a tab stop, the window colour.
  explicit TQvEdit(vcl::TComponent* AOwner = nullptr);

  vcl::Integer MaxLength() const noexcept { return FMaxLength; }
  /// 0: no limit; a text already longer stays as it is.
  void SetMaxLength(vcl::Integer AValue) noexcept { FMaxLength = AValue < 0 ? 0 : AValue; }
  vcl::Char PasswordChar() const noexcept { return FPasswordChar; }
  void SetPasswordChar(vcl::Char AValue);
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool AValue) noexcept { FReadOnly = AValue; }

  /// The selection: its start (0-based, the caret's side is SelStart + SelLength when the
  /// selection was made forwards) and length.
  vcl::Integer SelStart() const noexcept { return std::min(FAnchor, FCaret); }
  vcl::Integer SelLength() const noexcept { return FAnchor > FCaret ? FAnchor - FCaret : FCaret - FAnchor; }
  /// Selects ALength characters from AStart (cut to the text).
  void SetSel(vcl::Integer AStart, vcl::Integer ALength);
  void SelectAll();
  vcl::String SelText();
  /// Replaces the selection with AText (cut to MaxLength); the caret goes after it.
  void SetSelText(vcl::StringView AText);

  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();

  /// OnChange runs whenever the text changes.
  vcl::TNotifyEvent OnChange;

 protected:
  void CreateParams(vcl::TCreateParams& Params) override;
  void Paint() override;
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, vcl::Integer X, vcl::Integer Y) override;
  void MouseMove(vcl::TShiftState Shift, vcl::Integer X, vcl::Integer Y) override;

 private:
  void WMGetDlgCode(vcl::TMessage& M);
  void WMChar(vcl::TMessage& M);
  void WMSetFocus(vcl::TMessage& M);
  void WMKillFocus(vcl::TMessage& M);
  void CMTextChanged(vcl::TMessage& M);
  /// The text as shown (masked with PasswordChar).
  vcl::String Shown();
  vcl::Integer PosFromX(vcl::Integer X);
  void MoveCaret(vcl::Integer APos, bool ASelect);
  void UpdateCaret();
  void ReplaceText(vcl::String AText, vcl::Integer ACaret);

  static constexpr vcl::Integer kMarginX = 2;
  vcl::Integer FMaxLength = 0;
  vcl::Char FPasswordChar = 0;
  bool FReadOnly = false;
  vcl::Integer FAnchor = 0;  ///< the fixed end of the selection
  vcl::Integer FCaret = 0;   ///< the moving end, where the caret stands
  vcl::Integer FScroll = 0;  ///< pixels of text scrolled out at the left
  bool FSettingText = false;
};

}  // namespace qcl
