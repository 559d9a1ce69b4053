// The code-list combo edit's typing aids (the suggestion drop-down and its timer, multi-choice
// completion), its context menu and its layout (the extra properties and their store).
#include <algorithm>
#include <memory>
#include <utility>

#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "business/DataProtection.h"
#include "businessui/BusinessUITexts.h"
#include "base/ComponentWatch.h"
#include "businessui/MenuMerger.h"
#include "businessui/QALStrings.h"
#include "businessui/QvCustRollComboEdit.h"
#include "businessui/QvRollComboEditPopup.h"
#include "components/FormHooks.h"
#include "components/DPIScaling.h"
#include "components/FrameIntf.h"
#include "components/QCLFunc.h"
#include "components/ModalDialog.h"
#include "core/CFxString.h"
#include "dynsql/QvObjectDataSet.h"
#include "runtime/QRLRegEx.h"
#include "runtime/QRLString.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvQorvaClientACe.h"
#include "ui/Clipbrd.h"
#include "ui/Menus.h"

namespace businessui {

namespace {

// Clear hands this identifier to the bound field, or to SetDataText when no field is bound, so
// both ways of clearing end in the same value.
constexpr char16_t kNullID[] = u"0000000000";
// Marks the menu entries that need a writable edit. BuildPopupMenu gives each entry with this tag
// the Ctrl+Del shortcut and MenuPopup hides it while the edit is read-only, so a second entry with
// the tag would share the shortcut.
constexpr vcl::NativeInt kWritableOnlyTag = 100;
constexpr vcl::TGUID kDisplaySettingsClassID = vcl::GuidOf("{AD9E9D2C-95BB-44B7-A272-FB1529A6EB20}");

/// The display-settings service a host offers for the menu item "Nastavit zobrazení".
struct IQvRollComboEditDisplaySettings : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{E574ED1F-A4A4-41B8-808A-EFC8D70B8997}");
  virtual void Execute(const vcl::IPtr<core::IQvContext>& AContext, TQvCustRollComboEdit* AEdit) = 0;

 protected:
  // Protected and not virtual: an implementation cannot be deleted through this interface, its
  // lifetime is left to the reference counting of IPtr.
  ~IQvRollComboEditDisplaySettings() = default;
};

// Quotes an item that has a comma or an apostrophe in it, so that an item such as a,b stays one
// item in the comma-separated text of a multi-choice edit.
vcl::String QuotedItem(const vcl::String& AItem) { return qrl::QRLString::SysQuotedStrWhenContainsChars(AItem, u",'"); }

/// A positive integer piece that a screen can hold (QCLRect::MaxLayoutExtent), else ADefault.
vcl::Integer PositiveOr(const vcl::String& APiece, vcl::Integer ADefault) {
  // Stays 0 when the piece is no number. So "120" gives 120, while "abc", "0", "-5" and a number
  // above MaxLayoutExtent give ADefault.
  vcl::Integer value = 0;
  return vcl::TryStrToInt(vcl::Trim(APiece), value) && value > 0 && value <= qcl::QCLRect::MaxLayoutExtent ? value : ADefault;
}

}  // namespace

// Asks the client extension of the application context for the delay and falls back to the
// built-in default when there is no context or no such extension, so the drop-down works in a host
// without either.
vcl::Integer DelayToShowWhisperer() {
  if (auto context = qrl::GetGlobalAppContext())
    if (auto client = context->TryGetExtension<qrl::IQvQorvaClientACe>()) return client->GetDelayToShowWhisperer();
  return qrl::TQvQorvaClientDefaults::DelayToShowWhisperer;
}

// ---- the suggestion drop-down ----------------------------------------------------------------------

qcl::TQCLPopupWindow* TQvCustRollComboEdit::CreatePopup() {
  // A multi-choice edit has no suggestion list; it completes the item in the text itself, through
  // GetTokenAtCaret.
  if (GetMultiChoice()) return nullptr;
  auto roll = GetRoll();
  if (!roll || !roll->HasWhisperer()) return nullptr;
  auto* popup = new TQvRollComboEditPopup(this);
  // The popup gets the roll and writes the chosen text through events bound to this edit, so the
  // text takes the same path with the same survival check as in SetTextFromPopup.
  popup->SetOnGetRollEvent(dynsql::TQvOnGetRollEvent(this, &TQvCustRollComboEdit::GetRoll));
  popup->SetOnSetTextToEditEvent(TQvOnSetTextToEditEvent(this, &TQvCustRollComboEdit::SetTextFromPopup));
  return popup;
}

TQvRollComboEditPopup* TQvCustRollComboEdit::WhispererPopup() { return dynamic_cast<TQvRollComboEditPopup*>(GetPopup()); }

void TQvCustRollComboEdit::SetTextFromPopup(vcl::TObject*, const vcl::String& AText) {
  if (!vcl::Survives(this, [&] { SetTextKeepingPrevious(AText); })) return;  // OnChange may free it
  SetSelLength(0);
  SetSelStart(static_cast<vcl::Integer>(Text().size()));
}

// Starts a suggestion while the list is still hidden; Change restarts it while the list is
// visible. The roll is configured before the timer starts, so the query at the end of the delay
// runs with the current parameters.
void TQvCustRollComboEdit::UpdateWhisperer() {
  if (FDisableWhispererWindowUpdate) return;
  TQvRollComboEditPopup* popup = WhispererPopup();
  if (popup && !popup->Visible() && Enabled() && Visible() && !ReadOnly() && FWhisperer) {
    ConfigWhisperer();
    StartChangeTimer();
  }
}

void TQvCustRollComboEdit::Change() {
  // Set before the inherited call, because that call runs OnChange and the edit may be gone when
  // it returns.
  if (!FDisableAdmiting) FChangeAdmited = true;
  if (!vcl::Survives(this, [this] { TQvCustComboEdit::Change(); })) return;  // OnChange may free it
  if (!FDisableWhispererWindowUpdate && IsPopupVisible() && Enabled() && Visible() && !ReadOnly())
    StartChangeTimer();
}

// Collects the edit's own parameters in a local list, lets PrepareWhispererParams complete them,
// and passes them to the roll with the text field. It uses the same vkFindPart kind as
// FindFirstPart.
void TQvCustRollComboEdit::ConfigWhisperer() {
  if (GetMultiChoice()) return;
  auto roll = GetRoll();
  if (!roll || !roll->HasWhisperer()) return;
  core::TQvParameters params;
  core::StringsToParameters(FParameters.get(), &params);
  PrepareWhispererParams(&params, dynsql::vkFindPart);
  roll->ConfigWhisperer(FTextField, &params);
}

void TQvCustRollComboEdit::StartChangeTimer() {
  // Text of blanks only counts as empty: the waiting suggestion is dropped and the list closed,
  // with no query to the roll.
  if (vcl::Trim(Text()).empty()) {
    StopChangeTimer();
    PopupCloseUp(false);
    return;
  }
  // The popup learns of the coming update before the delay begins; StopChangeTimer is the
  // counterpart that calls StopUpdateWhisperer.
  if (TQvRollComboEditPopup* popup = WhispererPopup()) popup->StartUpdateWhisperer();
  if (!FChangeTimer) {
    FChangeTimer = std::make_unique<vcl::TTimer>();
    FChangeTimer->OnTimer = vcl::TNotifyEvent(this, &TQvCustRollComboEdit::OnChangeTimer);
  }
  // Switching the timer off and on starts the delay anew, so the roll is queried only after a
  // pause in typing. With a delay of 300 ms, keys at 0 and 200 ms lead to one query at 500 ms.
  FChangeTimer->SetEnabled(false);
  // A timer with interval 0 does not fire, so a configured delay of 0 or less becomes 1 ms.
  FChangeTimer->SetInterval(static_cast<vcl::Cardinal>(std::max<vcl::Integer>(DelayToShowWhisperer(), 1)));
  FChangeTimer->SetEnabled(true);
}

void TQvCustRollComboEdit::StopChangeTimer() {
  if (FChangeTimer) {
    // The member is emptied before the timer is switched off and destroyed, so SuggestionPending
    // answers false from here on and StartChangeTimer creates a new timer.
    const std::unique_ptr<vcl::TTimer> timer = std::move(FChangeTimer);
    timer->SetEnabled(false);
  }
  if (FPopup)
    if (auto* popup = dynamic_cast<TQvRollComboEditPopup*>(FPopup)) popup->StopUpdateWhisperer();
}

// True between a key and the end of the delay, that is while the list does not yet match the text.
// ApplyPopupValue relies on this to choose its source.
bool TQvCustRollComboEdit::SuggestionPending() const { return FChangeTimer && FChangeTimer->Enabled(); }

// The timer is stopped before the query, so each start gives one update at most and the timer does
// not tick again while the roll is working.
void TQvCustRollComboEdit::OnChangeTimer(vcl::TObject*) {
  auto profiled = FProfiling.Enter(ClassName(), u"ProcessChangeTimer");
  StopChangeTimer();
  UpdateWhispererList();
}

// The record the edit is bound to, given to the roll along with the text. It is null for an
// unbound edit and for a data set that does not hold business objects.
vcl::IPtr<business::IQvBusinessObject> TQvCustRollComboEdit::WhispererDataObject() {
  if (vcl::TDataSource* source = DataSource())
    if (auto* data = dynamic_cast<dynsql::TQvCustomObjectDataSet*>(source->DataSet())) return data->CurrentObject();
  return nullptr;
}

void TQvCustRollComboEdit::UpdateWhispererList() {
  TQvRollComboEditPopup* popup = WhispererPopup();
  if (!popup) return;
  // The popup's answer decides: true opens the list, false closes it and ends the waiting state in
  // the popup as well, through StopChangeTimer.
  if (popup->UpdateWhisperer(Text(), WhispererDataObject())) {
    PopupDropDown(false);
  } else {
    if (popup->Visible()) PopupCloseUp(false);
    StopChangeTimer();
  }
}

// Takes over a suggestion from one of two sources. With the timer still running, the list lags
// behind the typed text, so the roll is asked at once for the current text and its first item
// taken; otherwise the value chosen in the popup counts.
void TQvCustRollComboEdit::ApplyPopupValue() {
  // Must be read before StopChangeTimer, which removes the timer and would make the answer false
  // every time.
  const bool pending = SuggestionPending();
  StopChangeTimer();
  if (vcl::Trim(Text()).empty()) return;
  vcl::IPtr<dynsql::IQvWhispererItem> item;
  auto roll = GetRoll();
  if (pending && !GetMultiChoice() && roll && roll->HasWhisperer()) {
    // The roll is configured again right before the direct query, since the parameters may have
    // changed since the timer was started.
    ConfigWhisperer();
    auto items = roll->GetWhispererItems(Text(), true, WhispererDataObject());
    if (items) {
      items->First();
      if (!items->Eof()) item = items->GetItem();
    }
  } else if (FPopup) {
    vcl::IPtr<vcl::IInterface> value = FPopup->GetValue();
    // Leaves item null when the popup has no value or one of another kind; the check below then
    // ends the method without touching the edit's value.
    vcl::Supports(value.get(), item);
  }
  if (!item || core::IsEmptyOID(item->GetID())) return;
  // The validation's handlers may close the form for good, with this edit.
  bool found = false;
  // The change is admitted only when the edit still exists and the identifier was accepted; found
  // is a local, so it can be read even after the edit is gone.
  if (vcl::Survives(this, [&] { found = ApplyFoundID(item->GetID(), true); }) && found) AdmitChange(true);
}

bool TQvCustRollComboEdit::ApplyFoundID(const vcl::String& AID, bool AForce) {
  // A multi-choice value is a list of identifiers, and a single one would replace the whole list,
  // so it is refused here.
  if (GetMultiChoice()) return false;
  return ApplyDataText(AID, AForce);
}

void TQvCustRollComboEdit::DoExitEdit() {
  // Stopped before the inherited exit, so that a timer started by the last key cannot open the
  // list after the user has left the edit.
  StopChangeTimer();
  TQvCustComboEdit::DoExitEdit();
}

void TQvCustRollComboEdit::SetWhisperer(bool AValue) {
  if (FWhisperer == AValue) return;
  FWhisperer = AValue;
  // Switched off, no suggestion may show any more: the pending one is dropped with the list.
  if (!AValue) StopChangeTimer();
  // Change tests whether the list is visible, not FWhisperer, so closing the list here is what
  // stops further updates from typing.
  if (IsPopupVisible()) PopupCloseUp(false);
}

// ---- completion ------------------------------------------------------------------------------------

bool TQvCustRollComboEdit::FindFirst(const vcl::String& AText) {
  if (!GetRoll()) return false;
  return GetMultiChoice() ? FindFirstMulti(AText) : FindFirstPart(AText);
}

// Looks up the first roll item that matches part of AText and keeps it in FTextFirst and FIDFirst.
// A failed look-up leaves the earlier values there: GetTokenAtCaret depends on that when a comma
// follows a complete item.
bool TQvCustRollComboEdit::FindFirstPart(const vcl::String& AText) {
  auto roll = GetRoll();
  if (!roll) return false;
  core::TQvParameters params;
  // The same parameter list carries the question to the roll and the answer back: _Text and _ID
  // are read from it after the handlers have run, so a handler can still change them.
  FillParams(&params, u"", AText, dynsql::vkFindPart);
  // OnBeforeValidate and OnAfterValidate may close the form for good, with this edit: a look-up of
  // a freed edit finds nothing, and touches nothing of it.
  const vcl::TComponentWatch<TQvCustRollComboEdit> alive(this);
  DoBeforeValidate(false, &params, dynsql::vkFindPart);
  if (!alive) return false;
  bool result = false;
  try {
    result = roll->FindPart(&params);
  } catch (const business::EDataProtection&) {
    // A protected item counts as not found here, so nothing of it is offered as a completion.
    // FindFirstMulti treats the same exception differently: there the item is already part of the
    // value and is kept under a mask.
    result = false;
  }
  DoAfterValidate(result, &params, dynsql::vkFindPart);
  if (!alive) return false;
  if (result) {
    FTextFirst = params.ParamAsString(u"_Text", u"");
    FIDFirst = params.ParamAsString(u"_ID", u"");
  }
  return result;
}

// Looks up each item of the text exactly and builds two lists, the texts joined by commas and the
// identifiers by semicolons. With A1 and B2 found under 10 and 20, FTextFirst becomes "A1,B2" and
// FIDFirst "10;20"; items that are not found are left out.
bool TQvCustRollComboEdit::FindFirstMulti(const vcl::String& AText) {
  auto roll = GetRoll();
  if (!roll) return false;
  qrl::TQvRegEx regEx;
  vcl::String rest = AText, ids, texts;
  bool result = false;
  // OnBeforeValidate and OnAfterValidate may close the form for good, with this edit: the items
  // left are not looked up then, and the freed edit finds nothing.
  const vcl::TComponentWatch<TQvCustRollComboEdit> alive(this);
  while (!rest.empty()) {
    // Cuts the next item off rest, which is what moves the loop forward. A blank item ends the
    // loop too, so the text after it is not looked up.
    const vcl::String item = QALToken::GetTokenFromMultiChoiceText(rest, regEx);
    if (vcl::Trim(item).empty()) break;
    core::TQvParameters params;
    FillParams(&params, u"", QuotedItem(item), dynsql::vkFindExact);
    DoBeforeValidate(false, &params, dynsql::vkFindExact);
    if (!alive) return false;
    try {
      result = roll->FindExact(&params);
    } catch (const business::EDataProtection&) {
      // The item exists but may not be shown, so it stays in the list with asterisks for its text.
      params.GetOrCreateParam(core::dtString, u"_Text")->SetAsString(u"*****");
      result = true;
    }
    DoAfterValidate(result, &params, dynsql::vkFindExact);
    if (!alive) return false;
    if (result) {
      ids += (ids.empty() ? u"" : u";") + params.ParamAsString(u"_ID", u"");
      texts += (texts.empty() ? u"" : u",") + params.ParamAsString(u"_Text", u"");
    }
  }
  if (texts.size() > 1 || ids.size() > 1) {
    FTextFirst = texts;
    FIDFirst = ids;
    return true;
  }
  return result;
}

// Answers the text to complete, with its 1-based start and its length. For a single value that is
// the text before the caret, with no look-up: "Praha" with the caret at 3 gives "Pra", start 1,
// length 5. For multi-choice it looks up the last item and keeps what was typed of it in FTempText
// from one key to the next.
vcl::String TQvCustRollComboEdit::GetTokenAtCaret(const vcl::String& AText, vcl::Integer ASelStart,
                                                  vcl::Integer& AStart, vcl::Integer& ALength, bool& AFound) {
  AFound = false;
  if (!GetMultiChoice()) {
    AStart = 1;
    ALength = static_cast<vcl::Integer>(AText.size());
    return AText.substr(0, static_cast<size_t>(std::clamp<vcl::Integer>(ASelStart, 0, ALength)));
  }
  vcl::String result;
  AStart = 0;
  ALength = 0;
  vcl::String candidate;
  const vcl::Integer s = std::min<vcl::Integer>(ASelStart, static_cast<vcl::Integer>(AText.size()));
  // The item being typed is the last one: the comma, End and Ctrl+Right steps work at the end of the
  // text. A character typed before the end (into or before the chosen items) completes nothing.
  const vcl::TComponentWatch<TQvCustRollComboEdit> alive(this);  // a look-up's handlers may free it
  if (s > 0 && s == static_cast<vcl::Integer>(AText.size())) {
    // What was typed of the item is kept between the keys; a text put in otherwise meanwhile (by
    // the program, another record's value) leaves it behind: then the item is read from the text.
    const vcl::String before = AText.substr(0, static_cast<size_t>(s - 1));
    // FTempText is trusted only if it ends the text before the new character and starts an item
    // there. For "ab,cd" with FTempText "c", before is "ab,c" and typedFrom 3, and the character
    // in front is a comma, so it fits. With before "xb" and FTempText "b" the character in front
    // is x, so it does not.
    const size_t typedFrom = before.size() - std::min(before.size(), FTempText.size());
    const bool typedHere = before.ends_with(FTempText) && (typedFrom == 0 || before[typedFrom - 1] == u',');
    if (FTempText.empty() || !typedHere) {
      // Reads the item from behind the last comma: "ab,c" gives "c", and a text without a comma is
      // taken whole.
      const size_t comma = before.rfind(u',');
      FTempText = comma == vcl::String::npos ? before : before.substr(comma + 1);
    }
    const vcl::Char typed = AText[static_cast<size_t>(s - 1)];
    candidate = FTempText + typed;
    AFound = FindFirstPart(candidate);
    if (!alive) return result;
    // A comma can belong to an item's text, so "a," may have matched and been kept. When the next
    // character no longer matches, the comma was a separator, and the character alone is tried as
    // the start of a new item.
    if (!AFound && !FTempText.empty() && FTempText.back() == u',') {
      candidate = vcl::String(1, typed);
      AFound = FindFirstPart(candidate);
      if (!alive) return result;
    }
  }
  // FTempText and FTextFirst are still those of the previous key, as the failed look-up with the
  // comma did not change them. Their equality, ignoring case, means that the item was typed in
  // full. FTextChanging keeps the SetText below from entering this branch again.
  if (!AText.empty() && AText.back() == u',' && !FTextFirst.empty() && vcl::SameText(FTextFirst, FTempText) &&
      !AFound && !FTextChanging) {
    // A comma behind a complete item: the item as the roll writes it, then the comma.
    FTextChanging = true;  // OnChange may free it
    vcl::TScopeExit restore([this, &alive] {
      if (alive) FTextChanging = false;
    });
    // Cuts off the typed item and its comma, then puts the roll's spelling in their place. For
    // "x,abc," with FTextFirst "Abc", cut is 4, "x," remains and the result is "x,Abc,".
    const size_t cut = std::min(AText.size(), FTempText.size() + 1);
    const vcl::String text = AText.substr(0, AText.size() - cut) + QuotedItem(FTextFirst) + u",";
    // Both are cleared before SetText, because its handlers may run further code or free the edit;
    // the next character then starts a new item.
    FTempText.clear();
    FTextFirst.clear();
    SetText(text);
    if (!alive) return result;
    SetSelLength(0);
    SetSelStart(static_cast<vcl::Integer>(Text().size()));
  } else if (AFound) {
    result = candidate;
    FTempText = candidate;
    ALength = static_cast<vcl::Integer>(candidate.size());
    // Start counted from 1: in "ab,cd" the candidate "cd" has length 2, so 5 - 2 + 1 = 4.
    AStart = static_cast<vcl::Integer>(AText.size()) - ALength + 1;
  } else {
    // With nothing found the typed part is forgotten, and the next key reads the item from the
    // text again.
    FTempText.clear();
    FTextFirst.clear();
  }
  return result;
}

// ---- keys ------------------------------------------------------------------------------------------

bool TQvCustRollComboEdit::CompletionSelected() {
  // True when the selection is the untyped rest of a completion: it reaches the end of the text,
  // is shorter than FTextFirst, and the text ends with FTextFirst. For "Brno,Praha" with "Pr"
  // typed, the selection starts at 7 with length 3, and 7 + 3 is the text's length 10.
  const vcl::String text = Text();
  const vcl::Integer length = SelLength();
  return GetMultiChoice() && length > 0 && !FTextFirst.empty() &&
         SelStart() + length == static_cast<vcl::Integer>(text.size()) &&
         length < static_cast<vcl::Integer>(FTextFirst.size()) && text.ends_with(FTextFirst);
}

void TQvCustRollComboEdit::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  // The shift state can also hold mouse button flags; without the mask, the comparisons with 0 and
  // ssCtrl would fail while a button is down.
  const vcl::TShiftState mods = Shift & (vcl::ssShift | vcl::ssCtrl | vcl::ssAlt);
  if (GetMultiChoice() && Key == vcl::VK_RIGHT) {
    if (mods == 0 && CompletionSelected()) {
      // Right accepts one more character of the completion. In "Brno,Praha" with "aha" selected,
      // FTempText grows from "Pr" to "Pra" and "ha" stays selected.
      FTempText += Text()[static_cast<size_t>(SelStart())];
      // The selection is set from its end back to its start, which puts the caret on the left
      // side, directly behind the accepted character, where typing goes on.
      Perform(vcl::EM_SETSEL, static_cast<vcl::WPARAM>(SelStart() + SelLength()),
              static_cast<vcl::LPARAM>(SelStart() + 1));
      Key = 0;
      return;
    }
    // Ctrl+Right takes the completion shown, or steps on behind the last item at the end of the
    // text; elsewhere it moves the caret as in any edit.
    const bool atEnd = SelLength() == 0 && SelStart() == static_cast<vcl::Integer>(Text().size());
    if (mods == vcl::ssCtrl && (atEnd || CompletionSelected())) {
      // The whole completion now counts as typed. If there is none, FTempText ends up empty and
      // the key goes on to the inherited handling.
      FTempText = FTextFirst;
      if (!FTextFirst.empty()) {
        FDoNotFindFirstValid = true;
        const vcl::TComponentWatch<TQvCustRollComboEdit> alive(this);  // OnChange may free it
        vcl::TScopeExit restore([this, &alive] {
          if (alive) FDoNotFindFirstValid = false;
        });
        SetText(Text() + u",");
        // Key belongs to the caller, so it is cleared even when the edit did not survive SetText;
        // the members below are touched only after the check.
        Key = 0;
        if (!alive) return;
        SetSelStart(static_cast<vcl::Integer>(Text().size()));
        FTextFirst.clear();
        return;
      }
    }
  }
  // The inherited handling runs OnKeyDown, which may change Key or set it to 0; the tests below
  // work with what it left.
  if (!vcl::Survives(this, [&] { TQvCustComboEdit::KeyDown(Key, Shift); })) return;
  // Ctrl+Delete clears the value, never that of an edit the user may not change.
  if (Key == vcl::VK_DELETE && mods == vcl::ssCtrl && !ReadOnly()) {
    // Clear may run handlers that free the edit. Key is a caller's variable, and once it is 0 the
    // condition below does not hold, so FTempText is not touched afterwards.
    Clear();
    Key = 0;
  }
  // These keys move the caret or shorten the text, so the remembered part of the item no longer
  // fits; the next character reads it from the text.
  if (Key == vcl::VK_BACK || Key == vcl::VK_END || Key == vcl::VK_HOME || Key == vcl::VK_LEFT ||
      Key == vcl::VK_DELETE)
    FTempText.clear();
}

void TQvCustRollComboEdit::KeyPress(vcl::Char& Key) {
  // Decided before the inherited call, while the selection is still the one the user saw. A
  // completion with a comma in it is left out, since there the typed comma may be part of the
  // item.
  const bool accept = Key == u',' && CompletionSelected() && FTextFirst.find(u',') == vcl::String::npos;
  // OnKeyPress may close the form for good, with this edit.
  if (!vcl::Survives(this, [&] { TQvCustComboEdit::KeyPress(Key); })) return;
  // Key is tested again because OnKeyPress may have replaced or swallowed the comma.
  if (accept && Key == u',') {
    // The completion is taken as it stands and the comma typed behind it.
    FTempText.clear();
    FTextFirst.clear();
    SetSelLength(0);
    SetSelStart(static_cast<vcl::Integer>(Text().size()));
    SetSelText(u",");
    // The comma is already in the text through SetSelText; leaving Key set would insert it a
    // second time.
    Key = 0;
  }
}

void TQvCustRollComboEdit::Clear() {
  if (ReadOnly()) return;
  // Forgets the state kept from the last key press, so the old text cannot be taken for the text
  // before the clearing.
  FTextBeforeKeyDown.clear();
  FWasKeyDown = false;
  if (IsDataLinkActive() && Field()) {
    // The null identifier goes into the field; it comes back through the link.
    vcl::TDataSet* data = DataLink()->DataSet();
    // Edit is called only if the data set is not in an editing state yet. If it refuses, the field
    // keeps its value.
    const bool editing = data && (data->State() == vcl::dsEdit || data->State() == vcl::dsInsert);
    if (editing || DataLink()->Edit()) Field()->SetAsString(kNullID);
    return;
  }
  // The look-up's handlers and OnChange may close the form for good, with this edit.
  if (!vcl::Survives(this, [this] { SetDataText(kNullID); }) || !vcl::Survives(this, [this] { Change(); })) return;
  AdmitChange(false);
}

// ---- the context menu ------------------------------------------------------------------------------

void TQvCustRollComboEdit::BuildPopupMenu() {
  // The menu is built once and owned by the edit; later calls keep the existing one.
  if (FRollMenu) return;
  FRollMenu = new TQvPopupMenu(this);
  struct TEntry {
    const char16_t* Caption;
    void (TQvCustRollComboEdit::*Action)(vcl::TObject*);
    vcl::NativeInt Tag;
  };
  static constexpr TEntry kEntries[] = {
      {SRollMenuCopy, &TQvCustRollComboEdit::MenuCopy, 0},
      {SRollMenuSelectAll, &TQvCustRollComboEdit::MenuSelectAll, 0},
      {u"-", nullptr, 0},
      {SRollMenuDisplaySettings, &TQvCustRollComboEdit::MenuDisplaySettings, 0},
      {SRollMenuDefaultDisplay, &TQvCustRollComboEdit::MenuDefaultDisplay, 0},
      {SRollMenuDetails, &TQvCustRollComboEdit::MenuDetails, 0},
      {u"-", nullptr, 0},
      {SRollMenuClear, &TQvCustRollComboEdit::MenuClear, kWritableOnlyTag},
  };
  for (const TEntry& e : kEntries) {
    auto* item = new vcl::TMenuItem(FRollMenu);
    item->SetCaption(e.Caption);
    item->SetTag(e.Tag);
    // The separators have no action, so they get no click handler.
    if (e.Action) item->OnClick = vcl::TNotifyEvent(this, e.Action);
    if (e.Tag == kWritableOnlyTag) item->SetShortCut(vcl::TextToShortCut(u"Ctrl+Del"));
    FRollMenu->Items()->Add(item);
  }
  FRollMenu->OnPopup = vcl::TNotifyEvent(this, &TQvCustRollComboEdit::MenuPopup);
  UpdateButtonHint();
}

void TQvCustRollComboEdit::UpdateButtonHint() {
  Button()->SetHint(vcl::Format(SRollButtonHint, {FTextField}));
}

// Runs at each opening of the menu, because the read-only state may have changed since the menu
// was built.
void TQvCustRollComboEdit::MenuPopup(vcl::TObject*) {
  if (!FRollMenu) return;
  for (vcl::Integer i = 0; i < FRollMenu->Items()->Count(); ++i)
    if (FRollMenu->Items()->Items(i)->Tag() == kWritableOnlyTag) FRollMenu->Items()->Items(i)->SetVisible(!ReadOnly());
}

void TQvCustRollComboEdit::MenuCopy(vcl::TObject*) { vcl::Clipboard()->SetAsText(Text()); }

void TQvCustRollComboEdit::MenuSelectAll(vcl::TObject*) {
  // If the edit cannot take the focus, nothing is selected.
  if (!TakeFocus()) return;
  SelectAll();
}

void TQvCustRollComboEdit::MenuDisplaySettings(vcl::TObject*) {
  const vcl::TComponentWatch<TQvCustRollComboEdit> alive(this);  // the settings dialog is modal
  try {
    auto app = qrl::GetGlobalAppContext();
    auto factory = app ? app->TryGetExtension<qcl::IQvClassIdFactory>() : nullptr;
    // In a host without an application context or a class factory the menu item does nothing, and
    // so it does when the created object does not offer the settings interface.
    if (!factory) return;
    vcl::IPtr<IQvRollComboEditDisplaySettings> settings;
    if (vcl::Supports(factory->CreateInstance(kDisplaySettingsClassID).get(), settings))
      settings->Execute(GetContext(), this);
  } catch (const vcl::EAbort&) {
  } catch (const vcl::Exception& E) {
    // EAbort, caught before its base class, ends the action silently. Other errors are shown by
    // the edit, so only while it still exists.
    if (alive) ShowActionError(E);
  }
}

void TQvCustRollComboEdit::MenuDefaultDisplay(vcl::TObject*) { RevertToDefaultExtraProperties(); }
void TQvCustRollComboEdit::MenuDetails(vcl::TObject*) { OpenRollForDetails(); }
void TQvCustRollComboEdit::MenuClear(vcl::TObject*) { Clear(); }

void TQvCustRollComboEdit::SetTextField(const vcl::String& AValue) {
  FTextField = AValue;
  // Before the menu exists there is no need to set the hint, as BuildPopupMenu sets it at its end.
  if (FRollMenu) UpdateButtonHint();
}

void TQvCustRollComboEdit::SetParameters(vcl::TStrings* AValue) {
  // The strings are copied, so the caller keeps its own list; null empties the parameters.
  if (AValue) FParameters->Assign(*AValue);
  else FParameters->Clear();
}

// ---- the layout ------------------------------------------------------------------------------------

void TQvCustRollComboEdit::GetExtraProperties(vcl::String& ATextField, vcl::String& AConnectedControlField,
                                              vcl::Integer& AWidth, vcl::Integer& AConnectedControlLeft,
                                              vcl::Integer& AConnectedControlWidth) {
  ATextField = FTextField;
  AConnectedControlField = FConnectedControlField;
  // Sizes are answered without the screen scaling, unlike those of GetDefaultExtraProperties, so
  // that a stored layout fits a screen of another density. Without a connected control its two
  // values are 0.
  AWidth = qcl::CFxDPIScaling::Unscale(GetControlForSizing()->Width());
  AConnectedControlLeft = FConnectedControl ? qcl::CFxDPIScaling::Unscale(FConnectedControl->Left()) : 0;
  AConnectedControlWidth = FConnectedControl ? qcl::CFxDPIScaling::Unscale(FConnectedControl->Width()) : 0;
}

void TQvCustRollComboEdit::SetExtraProperties(const vcl::String& ATextField, const vcl::String& AConnectedControlField,
                                              vcl::Integer AWidth, vcl::Integer AConnectedControlLeft,
                                              vcl::Integer AConnectedControlWidth) {
  // The layout found at the first call is kept as the default, in device pixels, and later calls
  // leave it alone. If the width goes from 200 to 300 and then to 400, the default stays 200.
  if (!FIsDefaultsFilled) {
    FDefaultTextField = FTextField;
    FDefaultConnectedControlField = FConnectedControlField;
    FDefaultWidth = GetControlForSizing()->Width();
    FDefaultConnectedControlLeft = FConnectedControl ? FConnectedControl->Left() : 0;
    FDefaultConnectedControlWidth = FConnectedControl ? FConnectedControl->Width() : 0;
    FIsDefaultsFilled = true;
  }
  SetTextField(ATextField);
  SetConnectedControlField(AConnectedControlField);
  // The OnResize of the sized control or of the label may close the form for good, with this edit:
  // the layout ends there.
  const vcl::TComponentWatch<TQvCustRollComboEdit> alive(this);
  GetControlForSizing()->SetWidth(AWidth);
  if (!alive) return;
  if (FConnectedControl) FConnectedControl->SetLeft(AConnectedControlLeft);
  if (!alive) return;
  if (FConnectedControl) FConnectedControl->SetWidth(AConnectedControlWidth);
  if (!alive) return;
  // The connected control may now show another field, so its text is marked as outdated before the
  // record is shown again.
  FHasActualConnectedControlText = false;
  if (!RefreshDataText()) return;
  ApplyReadOnly();
}

void TQvCustRollComboEdit::GetDefaultExtraProperties(vcl::String& ATextField, vcl::String& AConnectedControlField,
                                                     vcl::Integer& AWidth, vcl::Integer& AConnectedControlLeft,
                                                     vcl::Integer& AConnectedControlWidth) {
  if (!FIsDefaultsFilled) {
    // The current layout in device pixels, as the captured defaults are kept.
    ATextField = FTextField;
    AConnectedControlField = FConnectedControlField;
    AWidth = GetControlForSizing()->Width();
    AConnectedControlLeft = FConnectedControl ? FConnectedControl->Left() : 0;
    AConnectedControlWidth = FConnectedControl ? FConnectedControl->Width() : 0;
    return;
  }
  ATextField = FDefaultTextField;
  AConnectedControlField = FDefaultConnectedControlField;
  AWidth = FDefaultWidth;
  // A connected control that has gone since the defaults were captured counts as 0, which matches
  // what IsExtraPropertiesSet uses for the current side.
  AConnectedControlLeft = FConnectedControl ? FDefaultConnectedControlLeft : 0;
  AConnectedControlWidth = FConnectedControl ? FDefaultConnectedControlWidth : 0;
}

void TQvCustRollComboEdit::RevertToDefaultExtraProperties() {
  vcl::String textField, connectedField;
  vcl::Integer width = 0, left = 0, connectedWidth = 0;
  // The defaults are copied into locals, and the locals are what SetExtraProperties gets.
  GetDefaultExtraProperties(textField, connectedField, width, left, connectedWidth);
  // The record shown again runs OnChange, which may close the form for good, with this edit.
  if (!vcl::Survives(this, [&] { SetExtraProperties(textField, connectedField, width, left, connectedWidth); })) return;
  // The edit is back at its default, so the next SetExtraProperties captures the layout anew. This
  // must come after the call above, which would otherwise capture the layout being replaced.
  FIsDefaultsFilled = false;
}

// Compares the current layout with the default. Before a layout has been set the default is the
// current layout itself, so the answer is false.
bool TQvCustRollComboEdit::IsExtraPropertiesSet() {
  // Both sides in device pixels, so that a screen density other than 96 PPI compares like with like.
  vcl::String textField, connectedField, defTextField, defConnectedField;
  vcl::Integer defWidth = 0, defLeft = 0, defConnectedWidth = 0;
  GetDefaultExtraProperties(defTextField, defConnectedField, defWidth, defLeft, defConnectedWidth);
  return FTextField != defTextField || FConnectedControlField != defConnectedField ||
         GetControlForSizing()->Width() != defWidth ||
         (FConnectedControl ? FConnectedControl->Left() : 0) != defLeft ||
         (FConnectedControl ? FConnectedControl->Width() : 0) != defConnectedWidth;
}

// Packs the five values with semicolons, in the order SetPackedExtraProperties reads them. A width
// of 180 device pixels at 144 PPI is written as 120.
vcl::String TQvCustRollComboEdit::GetPackedExtraProperties() {
  vcl::String textField, connectedField;
  vcl::Integer width = 0, left = 0, connectedWidth = 0;
  GetExtraProperties(textField, connectedField, width, left, connectedWidth);
  return textField + u";" + connectedField + u";" + vcl::IntToStr(width) + u";" + vcl::IntToStr(left) + u";" +
         vcl::IntToStr(connectedWidth);
}

void TQvCustRollComboEdit::SetPackedExtraProperties(const vcl::String& AProperties) {
  vcl::String rest = AProperties;
  // Each call cuts one piece off rest, so the order of these statements is the format of the
  // string.
  const vcl::String textField = qrl::QRLString::TrapStr(rest, u';');
  const vcl::String connectedField = qrl::QRLString::TrapStr(rest, u';');
  // An unusable number falls back on its own without spoiling the others: "Nazev;Kod;abc;200;80"
  // gives width 30, left 200 and connected width 80, which are then scaled to the screen.
  const vcl::Integer width = PositiveOr(qrl::QRLString::TrapStr(rest, u';'), 30);
  const vcl::Integer left = PositiveOr(qrl::QRLString::TrapStr(rest, u';'), 0);
  const vcl::Integer connectedWidth = PositiveOr(qrl::QRLString::TrapStr(rest, u';'), 0);
  SetExtraProperties(textField, connectedField, qcl::CFxDPIScaling::Scale(width), qcl::CFxDPIScaling::Scale(left),
                     qcl::CFxDPIScaling::Scale(connectedWidth));
}

// ---- the store of a form ---------------------------------------------------------------------------

namespace {

/// APrefix with a trailing backslash; a single backslash for an empty prefix.
vcl::String LayoutPrefix(const vcl::String& APrefix) {
  // A prefix that already ends in a backslash is kept as it is, so separators are not doubled:
  // "Form1" and "Form1\" both give "Form1\".
  if (!APrefix.empty() && APrefix.back() == u'\\') return APrefix;
  return APrefix + u"\\";
}

/// Visits the code-list edits inside AControl until AVisit answers false; answers whether it went
/// through all of them.
template <class F>
bool VisitRollComboEdits(vcl::TControl* AControl, const vcl::String& APrefix, F AVisit) {
  if (!AControl) return true;
  // The name is the path of control names down to the edit, such as "\Fm\Pn\Ed" for an empty
  // prefix. Renaming a control or moving it to another parent changes the key, and a layout stored
  // under the old one is no longer found. The walk does not go into the edit's own children.
  if (auto* edit = dynamic_cast<TQvCustRollComboEdit*>(AControl)) return AVisit(edit, LayoutPrefix(APrefix) + edit->Name());
  auto* parent = dynamic_cast<vcl::TWinControl*>(AControl);
  if (!parent) return true;
  const vcl::String prefix = LayoutPrefix(APrefix) + AControl->Name();
  // A false answer must return at once: the visit may have freed the parent, and another turn of
  // the loop would read its ControlCount.
  for (vcl::Integer i = 0; i < parent->ControlCount(); ++i)
    if (auto* child = dynamic_cast<vcl::TWinControl*>(parent->Controls(i)))
      if (!VisitRollComboEdits(child, prefix, AVisit)) return false;
  return true;
}

}  // namespace

void SaveRollComboEditsProperties(core::TQvParameter* AParam, vcl::TControl* AControl, const vcl::String& APrefix) {
  if (!AParam || !AParam->AsList()) return;
  VisitRollComboEdits(AControl, APrefix, [&](TQvCustRollComboEdit* AEdit, const vcl::String& AName) {
    // Only layouts that differ from the default are stored, so an edit left as designed follows
    // later changes of the design.
    if (AEdit->IsExtraPropertiesSet())
      AParam->AsList()->NewFromDataType(core::dtString, AName)->SetAsString(AEdit->GetPackedExtraProperties());
    return true;
  });
}

void LoadRollComboEditsProperties(core::TQvParameter* AParam, vcl::TControl* AControl, const vcl::String& APrefix) {
  if (!AParam || !AParam->AsList()) return;
  // An edit's OnChange may close the form for good as its layout comes back: the walk ends there.
  const vcl::TComponentWatch<vcl::TControl> root(AControl);
  VisitRollComboEdits(AControl, APrefix, [&](TQvCustRollComboEdit* AEdit, const vcl::String& AName) {
    // An edit without a stored entry keeps its present layout.
    if (core::TQvParameter* stored = AParam->AsList()->ParamByName(AName))
      AEdit->SetPackedExtraProperties(stored->AsString());
    // The watch is on the control the walk started from; once that is gone, false ends the
    // recursion at each level.
    return static_cast<bool>(root);
  });
}

namespace {

// The modal dialog base's "RollComboEdits" list, served through the component library's form hooks.
void SaveDialogRollComboEdits(core::TQvParameters& AList, vcl::TWinControl& AControl, vcl::StringView APrefix) {
  // Adapts the hook's references and string view to the pointers and string of the public
  // function.
  SaveRollComboEditsProperties(&AList, &AControl, vcl::String(APrefix));
}
void LoadDialogRollComboEdits(core::TQvParameters& AList, vcl::TWinControl& AControl, vcl::StringView APrefix) {
  LoadRollComboEditsProperties(&AList, &AControl, vcl::String(APrefix));
}

}  // namespace

void InitializeQvCustRollComboEditUnit() {
  // The present hooks are read, two of them changed and the whole set written back, so hooks
  // installed by other units stay in place.
  qcl::TQvFormHooks hooks = qcl::FormHooks();
  hooks.SaveRollComboEdits = &SaveDialogRollComboEdits;
  hooks.LoadRollComboEdits = &LoadDialogRollComboEdits;
  qcl::SetFormHooks(hooks);
}

void FinalizeQvCustRollComboEditUnit() {
  qcl::TQvFormHooks hooks = qcl::FormHooks();
  // Takes out only the two hooks set by InitializeQvCustRollComboEditUnit, again keeping the rest,
  // so the component library holds no pointer to these functions afterwards.
  hooks.SaveRollComboEdits = nullptr;
  hooks.LoadRollComboEdits = nullptr;
  qcl::SetFormHooks(hooks);
}

}  // namespace businessui
