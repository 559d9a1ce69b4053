// The base of the platform's data-aware edits that pick a value by typed text.
#include "businessui/QvCustComboEdit.h"

#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "components/CmplQorva.h"
#include "components/QvEdit.h"
#include "ui/StdCtrls.h"

namespace businessui {

TQvCustComboEdit::TQvCustComboEdit(vcl::TComponent* AOwner) : qcl::TQCLCustComboEdit(AOwner) {}

void TQvCustComboEdit::UpdatePreviousText() { SetTextKeepingPrevious(vcl::String(FPreviousText)); }

vcl::IPtr<core::IQvContext> TQvCustComboEdit::GetContext() {
  return qcl::CFxCmplQorva::FindContext(OnGetContext, {this, DataSource()});
}

bool TQvCustComboEdit::FindFirst(const vcl::String&) {
  FTextFirst.clear();
  return false;
}

void TQvCustComboEdit::SetTextKeepingPrevious(const vcl::String& AText) {
  if (Text() == AText) return;
  FPreviousText = Text();
  SetText(AText);
}

vcl::String TQvCustComboEdit::GetTokenAtCaret(const vcl::String& AText, vcl::Integer ASelStart, vcl::Integer& AStart,
                                              vcl::Integer& ALength, bool& AFound) {
  AStart = 1;
  ALength = 0;
  AFound = false;
  vcl::Integer s = ASelStart;
  if (s >= 1 && s <= static_cast<vcl::Integer>(AText.size()) && AText[static_cast<size_t>(s - 1)] == u',') return {};
  size_t from = 0;
  while (from <= AText.size()) {
    size_t comma = AText.find(u',', from);
    if (comma == vcl::String::npos) comma = AText.size();
    const vcl::Integer length = static_cast<vcl::Integer>(comma - from);
    if (length >= s) {
      ALength = length;
      return AText.substr(from, static_cast<size_t>(std::max<vcl::Integer>(s, 0)));
    }
    s -= length + 1;
    AStart += length + 1;
    from = comma + 1;
  }
  return {};
}

void TQvCustComboEdit::AutoComplete() {
  if (IsWhispererMode()) {
    UpdateWhisperer();
    return;
  }
  const vcl::Integer caret = SelStart();
  vcl::Integer start = 0, length = 0;
  bool found = false;
  // Each text set runs OnChange, which may close the form for good, with this edit.
  const vcl::TComponentWatch<TQvCustComboEdit> alive(this);
  const vcl::String token = GetTokenAtCaret(Text(), caret, start, length, found);
  if (!alive || token.empty()) return;
  FComplete = false;
  vcl::TScopeExit restore([this, &alive] {
    if (alive) FComplete = true;
  });
  if (!found && !FindFirst(token)) return;
  if (FAutoLookUp && !vcl::Survives(this, [this] { ApplyFoundID(FIDFirst, false); })) return;
  {
    FDisableWhispererWindowUpdate = true;
    vcl::TScopeExit enable([this, &alive] {
      if (alive) FDisableWhispererWindowUpdate = false;
    });
    // The completion takes the place of the item it was found for; the items around it stay.
    const vcl::String text = Text();
    const size_t from = std::min(static_cast<size_t>(std::max<vcl::Integer>(start - 1, 0)), text.size());
    const size_t to = std::min(from + static_cast<size_t>(std::max<vcl::Integer>(length, 0)), text.size());
    SetTextKeepingPrevious(text.substr(0, from) + FTextFirst + text.substr(to));
  }
  if (!alive) return;
  Perform(vcl::EM_SETSEL, static_cast<vcl::WPARAM>(start + static_cast<vcl::Integer>(FTextFirst.size()) - 1),
          static_cast<vcl::LPARAM>(caret));
}

void TQvCustComboEdit::Change() {
  // OnChange, and the text a completion puts in, may close the form for good, with this edit.
  const vcl::TComponentWatch<TQvCustComboEdit> alive(this);
  qcl::TQCLCustComboEdit::Change();
  if (!alive) return;
  const vcl::Integer length = static_cast<vcl::Integer>(Text().size());
  if (!FDoNotFindFirstValid && FComplete &&
      ((FKey != vcl::VK_BACK && FKey != vcl::VK_DELETE) || IsWhispererMode()) && length >= FMinLength &&
      (FLastTextLength < length || IsWhispererMode()))
    AutoComplete();
  if (!alive) return;
  // A completed tail that is still selected is not counted: typing over it makes the text grow.
  const vcl::Integer size = static_cast<vcl::Integer>(Text().size());
  FLastTextLength = SelLength() > 0 && SelStart() + SelLength() == size ? SelStart() : size;
}

void TQvCustComboEdit::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  FWasKeyDown = true;
  // Enter validates and the button's key picks, through modal windows during which the form may
  // be freed, with this edit: then the key ends there.
  const vcl::TComponentWatch<TQvCustComboEdit> alive(this);
  if (Key == vcl::VK_RETURN && !IsPopupVisible()) ValidateText();
  if (!alive) return;
  qcl::TQCLCustComboEdit::KeyDown(Key, Shift);
  if (alive) FKey = Key;
}

void TQvCustComboEdit::KeyPress(vcl::Char& Key) {
  if (Key == vcl::VK_TAB) {
    Key = 0;
    return;
  }
  qcl::TQCLCustComboEdit::KeyPress(Key);
}

void TQvCustComboEdit::KeyUp(vcl::Word& Key, vcl::TShiftState Shift) {
  if (!FChangedByUser && Focused() && FWasKeyDown && Text() != FTextBeforeKeyDown && Key != vcl::VK_RETURN &&
      (Shift & (vcl::ssAlt | vcl::ssCtrl)) == 0)
    FChangedByUser = true;
  FWasKeyDown = false;
  qcl::TQCLCustComboEdit::KeyUp(Key, Shift);
}

bool TQvCustComboEdit::IsValidChar(vcl::Char Key) {
  return qcl::DataSetAcceptsChar(qcl::TQCLCustComboEdit::IsValidChar(Key), DataLink(), IsDataLinkActive(), Key);
}

void TQvCustComboEdit::CMEnter(vcl::TMessage& M) {
  FTextBeforeKeyDown = Text();
  Inherited<qcl::TQCLCustComboEdit>(M);
}

void TQvCustComboEdit::DoExitEdit() {
  qcl::TQCLCustComboEdit::DoExitEdit();
  if (FChangedByUser || (FWasKeyDown && Text() != FTextBeforeKeyDown)) {
    // The value taken may end the form for good (a handler of its admission), with this edit.
    const vcl::TComponentWatch<TQvCustComboEdit> alive(this);
    ValidateText();
    if (alive) FChangedByUser = false;
  }
}

}  // namespace businessui
