// The platform's one-line edit.
#include "qcl/QvEdit.h"

#include "vcl/Clipbrd.h"

namespace qcl {

using vcl::Integer;
using vcl::String;

TQvEdit::TQvEdit(vcl::TComponent* AOwner) : vcl::TCustomControl(AOwner) {
  SetTabStop(true);
  SetParentColor(false);
  SetColor(vcl::clWindow);
  SetBounds(0, 0, 121, 21);
}

void TQvEdit::CreateParams(vcl::TCreateParams& Params) {
  vcl::TCustomControl::CreateParams(Params);
  Params.ExStyle |= vcl::WS_EX_CLIENTEDGE;
}

void TQvEdit::SetPasswordChar(vcl::Char AValue) {
  FPasswordChar = AValue;
  Invalidate();
}

String TQvEdit::Shown() {
  const String text = Text();
  return FPasswordChar != 0 ? String(text.size(), FPasswordChar) : text;
}

void TQvEdit::SetSel(Integer AStart, Integer ALength) {
  const Integer size = static_cast<Integer>(Text().size());
  FAnchor = std::clamp<Integer>(AStart, 0, size);
  FCaret = std::clamp<Integer>(AStart + std::max<Integer>(ALength, 0), 0, size);
  UpdateCaret();
  Invalidate();
}

void TQvEdit::SelectAll() { SetSel(0, static_cast<Integer>(Text().size())); }

String TQvEdit::SelText() { return Text().substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelLength())); }

void TQvEdit::SetSelText(vcl::StringView AText) {
  String text = Text();
  const Integer start = SelStart();
  text.erase(static_cast<size_t>(start), static_cast<size_t>(SelLength()));
  String insert(AText);
  if (FMaxLength > 0) {
    const Integer room = std::max<Integer>(0, FMaxLength - static_cast<Integer>(text.size()));
    if (static_cast<Integer>(insert.size()) > room) insert.resize(static_cast<size_t>(room));
  }
  text.insert(static_cast<size_t>(start), insert);
  ReplaceText(std::move(text), start + static_cast<Integer>(insert.size()));
}

void TQvEdit::ReplaceText(String AText, Integer ACaret) {
  {
    FSettingText = true;
    struct TDone {
      bool& F;
      ~TDone() { F = false; }
    } done{FSettingText};
    SetText(AText);
  }
  FAnchor = FCaret = ACaret;
  UpdateCaret();
  Invalidate();
  if (OnChange) OnChange(this);
}

void TQvEdit::CopyToClipboard() {
  if (FPasswordChar == 0 && SelLength() > 0) vcl::Clipboard()->SetAsText(SelText());
}

void TQvEdit::CutToClipboard() {
  if (FReadOnly || FPasswordChar != 0 || SelLength() == 0) return;
  CopyToClipboard();
  SetSelText(u"");
}

void TQvEdit::PasteFromClipboard() {
  if (FReadOnly) return;
  String text = vcl::Clipboard()->AsText();
  // One line only: the first line of what is pasted.
  if (const size_t end = text.find_first_of(u"\r\n"); end != String::npos) text.resize(end);
  SetSelText(text);
}

Integer TQvEdit::PosFromX(Integer X) {
  Canvas()->Font()->Assign(*Font());
  const String shown = Shown();
  const Integer target = X - kMarginX + FScroll;
  Integer previous = 0;
  for (size_t i = 1; i <= shown.size(); ++i) {
    const Integer w = Canvas()->TextWidth(vcl::StringView(shown).substr(0, i));
    // A click left of a character's middle puts the caret before it.
    if (target < previous + (w - previous) / 2) return static_cast<Integer>(i - 1);
    previous = w;
  }
  return static_cast<Integer>(shown.size());
}

void TQvEdit::MoveCaret(Integer APos, bool ASelect) {
  FCaret = std::clamp<Integer>(APos, 0, static_cast<Integer>(Text().size()));
  if (!ASelect) FAnchor = FCaret;
  UpdateCaret();
  Invalidate();
}

void TQvEdit::UpdateCaret() {
  if (!HandleAllocated()) return;
  Canvas()->Font()->Assign(*Font());
  const String shown = Shown();
  const Integer caretX = Canvas()->TextWidth(vcl::StringView(shown).substr(0, static_cast<size_t>(FCaret)));
  const Integer visible = std::max<Integer>(1, ClientWidth() - 2 * kMarginX);
  // Keep the caret in view.
  if (caretX - FScroll > visible) FScroll = caretX - visible;
  if (caretX < FScroll) FScroll = caretX;
  if (Focused()) {
    const Integer height = Canvas()->TextHeight(u"Žy");
    vcl::SetCaretPos(kMarginX + caretX - FScroll, std::max<Integer>(0, (ClientHeight() - height) / 2));
  }
}

void TQvEdit::Paint() {
  const vcl::TRect client = ClientRect();
  Canvas()->Brush()->SetColor(Enabled() ? Color() : vcl::clBtnFace);
  Canvas()->FillRect(client);
  Canvas()->Font()->Assign(*Font());
  if (!Enabled()) Canvas()->Font()->SetColor(vcl::clGrayText);
  const String shown = Shown();
  const Integer height = Canvas()->TextHeight(u"Žy");
  const Integer y = std::max<Integer>(0, (client.Height() - height) / 2);
  const Integer x = kMarginX - FScroll;
  Canvas()->Brush()->SetStyle(vcl::bsClear);
  Canvas()->TextOut(x, y, shown);
  if (Focused() && SelLength() > 0) {
    const vcl::StringView view(shown);
    const Integer from = Canvas()->TextWidth(view.substr(0, static_cast<size_t>(SelStart())));
    Canvas()->Brush()->SetStyle(vcl::bsSolid);
    Canvas()->Brush()->SetColor(vcl::clHighlight);
    Canvas()->Font()->SetColor(vcl::clHighlightText);
    Canvas()->TextOut(x + from, y, view.substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelLength())));
  }
  Canvas()->Brush()->SetStyle(vcl::bsSolid);
}

void TQvEdit::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  vcl::TCustomControl::KeyDown(Key, Shift);
  const bool shift = (Shift & vcl::ssShift) != 0, ctrl = (Shift & vcl::ssCtrl) != 0;
  const Integer size = static_cast<Integer>(Text().size());
  switch (Key) {
    case vcl::VK_LEFT: MoveCaret(!shift && SelLength() > 0 ? SelStart() : FCaret - 1, shift); break;
    case vcl::VK_RIGHT: MoveCaret(!shift && SelLength() > 0 ? SelStart() + SelLength() : FCaret + 1, shift); break;
    case vcl::VK_HOME: MoveCaret(0, shift); break;
    case vcl::VK_END: MoveCaret(size, shift); break;
    case vcl::VK_DELETE:
      if (FReadOnly) break;
      if (SelLength() == 0 && FCaret < size) FAnchor = FCaret + 1;
      SetSelText(u"");
      break;
    default:
      if (ctrl && !shift) {
        if (Key == 'A') SelectAll();
        else if (Key == 'C') CopyToClipboard();
        else if (Key == 'X') CutToClipboard();
        else if (Key == 'V') PasteFromClipboard();
        else return;
        break;
      }
      return;
  }
  Key = 0;
}

void TQvEdit::WMChar(vcl::TMessage& M) {
  Inherited<vcl::TCustomControl>(M);
  const vcl::Char c = static_cast<vcl::Char>(M.WParam);
  if (c == 0 || FReadOnly) return;
  if (c == vcl::VK_BACK) {
    if (SelLength() == 0 && FCaret > 0) FAnchor = FCaret - 1;
    SetSelText(u"");
  } else if (c >= 32) {
    SetSelText(vcl::String(1, c));
  }
}

void TQvEdit::WMGetDlgCode(vcl::TMessage& M) { M.Result = vcl::DLGC_WANTCHARS | vcl::DLGC_WANTARROWS; }

void TQvEdit::WMSetFocus(vcl::TMessage& M) {
  Inherited<vcl::TCustomControl>(M);
  Canvas()->Font()->Assign(*Font());
  vcl::CreateCaret(Handle(), 1, Canvas()->TextHeight(u"Žy"));
  SelectAll();
  UpdateCaret();
  vcl::ShowCaret(Handle());
}

void TQvEdit::WMKillFocus(vcl::TMessage& M) {
  Inherited<vcl::TCustomControl>(M);
  vcl::DestroyCaret();
  Invalidate();
}

void TQvEdit::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) {
  if (Button == vcl::mbLeft) {
    if (!Focused() && CanFocus()) SetFocus();
    MoveCaret(PosFromX(X), (Shift & vcl::ssShift) != 0);
  }
  vcl::TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TQvEdit::MouseMove(vcl::TShiftState Shift, Integer X, Integer Y) {
  if (MouseCapture() && (Shift & vcl::ssLeft)) MoveCaret(PosFromX(X), true);
  vcl::TCustomControl::MouseMove(Shift, X, Y);
}

void TQvEdit::CMTextChanged(vcl::TMessage& M) {
  Inherited<vcl::TCustomControl>(M);
  if (FSettingText) return;
  // Text set from outside: the caret goes to its end.
  FAnchor = FCaret = static_cast<Integer>(Text().size());
  FScroll = 0;
  UpdateCaret();
  Invalidate();
  if (OnChange) OnChange(this);
}

}  // namespace qcl
