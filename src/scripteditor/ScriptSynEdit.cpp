/*
 * Extends the SynEdit-based editor with a completion list, parameter hints, an incremental search
 * panel and bracket highlighting. KeyDown stops the insight timer and steers an open list or a
 * running search, KeyPress feeds the search or the text, and KeyUp restarts the timer or refills
 * the list. ShowCompletion passes the word part and its qualifier to the completion form, whose
 * choice comes back through CompletionDone. FClearKey links the key handlers: one sets it so that
 * KeyPress swallows the character that follows. Host handlers may free the editor in mid-call, so
 * code that goes on to use members first checks that the editor survived.
 */
#include "scripteditor/ScriptSynEdit.h"

#include <cmath>

#include "base/ComponentWatch.h"
#include "base/SysUtils.h"
#include "scripteditor/ScriptEditorTexts.h"
#include "ui/Graphics.h"
#include "ui/WindowHandles.h"

namespace scriptedit {

namespace {

constexpr vcl::Word kVkF3 = 0x72, kVkE = u'E', kVkPeriod = 190;
constexpr Integer kSearchPanelHeight = 27;

// The name and line of the last parameter hint: one pair for the whole process.
String gLastHintName;
// The value -1 equals no caret line, so the first hint request counts as changed even when it
// finds no name.
Integer gLastHintLine = -1;

// Dots belong to the name, so "List.Add(" looks up the whole dotted path; a blank ends it.
bool IsHintNameChar(vcl::Char C) {
  return synedit::IsIdentChar(C) || C == u'.' || C == u'<' || C == u'>' || C == u'[' || C == u']';
}

// An exact comparison: Ctrl together with Shift or Alt does not count.
bool CtrlAlone(vcl::TShiftState Shift) { return Shift == vcl::ssCtrl; }

}  // namespace

// ---- the search panel ----

TQvSynEditSearchPanel::TQvSynEditSearchPanel(vcl::TComponent* AOwner) : qcl::TQvPanel(AOwner) {
  // The panel takes no room at the bottom until KeyDown gives it a height.
  SetHeight(0);
  SetAlign(vcl::alBottom);
}

// Builds the controls once, and only after the panel has a parent; callers therefore set the
// parent first. The panel owns them, so they outlast the end of a search and serve the next one.
void TQvSynEditSearchPanel::EnsureChildren() {
  if (FSearchEdit || !Parent()) return;
  FFind = new qcl::TQvLabel(this);
  FFind->SetParent(this);
  FFind->SetBounds(16, 8, 50, 13);
  FFind->SetCaption(SSearchCaption);
  FDescription = new qcl::TQvLabel(this);
  FDescription->SetParent(this);
  FDescription->SetBounds(180, 8, 258, 13);
  FDescription->SetCaption(SSearchKeysHint);
  FSearchEdit = new qcl::TQvEdit(this);
  FSearchEdit->SetParent(this);
  FSearchEdit->SetBounds(70, 4, 100, 21);
  // The box only displays the search text. Focus stays in the editor, whose KeyPress collects the
  // characters and sends them here through ShowSearchText.
  FSearchEdit->SetTabStop(false);
  FSearchEdit->SetEnabled(false);
  FSearchEdit->SetText(FText);
}

// The text is kept even before the edit box exists; EnsureChildren copies it in later.
void TQvSynEditSearchPanel::ShowSearchText(vcl::StringView ASearchText) {
  FText = ASearchText;
  if (FSearchEdit) FSearchEdit->SetText(FText);
}

// ---- the editor ----

TQvCustomSynEdit::TQvCustomSynEdit(vcl::TComponent* AOwner) : TQALSynEdit(AOwner) {
  FISComplProp = new synedit::TSynCompletionProposal(this);
  FISComplProp->SetEditor(this);
  FISComplProp->OnExecute = synedit::TSynCompletionExecute(this, &TQvCustomSynEdit::ExecuteParamCompletion);
  FISComplProp->DefaultType = synedit::ctParams;
  FISComplProp->Options = synedit::scoLimitToMatchedText | synedit::scoUseBuiltInTimer;
  FISComplProp->EndOfTokenChr = u"()[]. ";
  FISComplProp->TriggerChars = u"(";
  // Ctrl+Shift+Space asks for the hint by hand; KeyDown tests it through IsShortCut.
  FISComplProp->ShortCutKey = vcl::VK_SPACE;
  FISComplProp->ShortCutShift = vcl::ssCtrl | vcl::ssShift;
  FCodeCompletionForm = new TQvCodeComplForm(this);
  FCodeCompletionForm->OnCompletion = TCompletionEvent(this, &TQvCustomSynEdit::CompletionDone);
  // The form's parser asks for the text of used modules here, and GetUsesStream hands the question
  // on to the host.
  FCodeCompletionForm->Parser()->OnGetUsesStreamEvent =
      TSDGetUsesStreamEvent(this, &TQvCustomSynEdit::GetUsesStream);
  FSearchPanel = new TQvSynEditSearchPanel(this);
}

// The owned completion form, proposal and panel are freed (with the editor's other components)
// before this body runs: it touches none of them.
TQvCustomSynEdit::~TQvCustomSynEdit() {
  // The timer's callback holds this pointer, so it must not outlive the editor.
  if (FTimerId) vcl::KillTimerProc(FTimerId);
  FTimerId = 0;
}

// Clears the pointers as the owned components go, so that the null checks elsewhere stay valid.
void TQvCustomSynEdit::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  TQALSynEdit::Notification(AComponent, Operation);
  if (Operation != vcl::opRemove) return;
  if (AComponent == FCodeCompletionForm) FCodeCompletionForm = nullptr;
  if (AComponent == FISComplProp) FISComplProp = nullptr;
  if (AComponent == FSearchPanel) FSearchPanel = nullptr;
}

void TQvCustomSynEdit::SetParent(vcl::TWinControl* AParent) {
  TQALSynEdit::SetParent(AParent);
  // The panel is a sibling of the editor, not its child. It follows the editor to a new parent
  // only while it is attached to one, that is, while a search is open.
  if (!Destroying() && FSearchPanel && FSearchPanel->Parent() && FSearchPanel->Parent() != AParent) {
    FSearchPanel->SetParent(AParent);
    if (AParent) FSearchPanel->EnsureChildren();
  }
}

// Like the setters below, drops a pending timer that was started under the old settings; the next
// suitable key release starts another.
void TQvCustomSynEdit::SetCompletionEnabled(bool AValue) {
  FCompletionEnabled = AValue;
  StopInsightTimer();
}

void TQvCustomSynEdit::SetCodeCompletion(bool AValue) {
  FCodeCompletion = AValue;
  StopInsightTimer();
}

void TQvCustomSynEdit::SetParamCompletion(bool AValue) {
  FParamCompletion = AValue;
  StopInsightTimer();
}

void TQvCustomSynEdit::SetISenceDelay(Integer AValue) {
  FISenceDelay = AValue;
  StopInsightTimer();
}

void TQvCustomSynEdit::SetBracketHighlight(bool AValue) {
  FBracketHighlight = AValue;
  Invalidate();
}

// Destroying is tested first because the owned form may already be gone while the editor is being
// destroyed.
bool TQvCustomSynEdit::CompletionShowing() const {
  return !Destroying() && FCodeCompletionForm && FCodeCompletionForm->Visible();
}

void TQvCustomSynEdit::GetUsesStream(const String& AModuleName, vcl::TStrings* AStream) {
  if (OnGetUsesStreamEvent) OnGetUsesStreamEvent(FCodeCompletionForm, AModuleName, AStream);
}

// ---- words at the caret ----

String TQvCustomSynEdit::WordAtCaret() const {
  // The caret column counts from 1 and the word must touch the caret from the left: in "abc def",
  // column 4 gives "abc" and column 5 gives nothing.
  const auto caret = CaretXY();
  if (caret.Line < 1 || caret.Line > const_cast<TQvCustomSynEdit*>(this)->Lines().Count()) return {};
  const String line = const_cast<TQvCustomSynEdit*>(this)->Lines().Strings(caret.Line - 1);
  const Integer before = caret.Char - 2;  // index of the character before the caret
  // Column 1 gives index -1, and a caret beyond the line's end gives an index past the text; both
  // mean no word.
  if (before < 0 || before >= static_cast<Integer>(line.size()) || !synedit::IsIdentChar(line[before])) return {};
  Integer start = before, end = before;
  while (start > 0 && synedit::IsIdentChar(line[start - 1])) --start;
  while (end + 1 < static_cast<Integer>(line.size()) && synedit::IsIdentChar(line[end + 1])) ++end;
  return line.substr(start, end - start + 1);
}

// Walks left from the word at column APos and puts each qualifier found in front of AParent, which
// must come in empty. For "A.B(1).C" with APos 8 it skips "(1)", takes "B", then "A", and yields
// "A.B".
void TQvCustomSynEdit::QualifierBeforeWord(vcl::StringView ALine, Integer APos, String& AParent) {
  Integer p = APos - 1;  // index of the word's first character
  const Integer n = static_cast<Integer>(ALine.size());
  while (p >= 1 && p - 1 < n && ALine[p - 1] == u'.') {
    Integer q = p - 2;
    auto skipGroup = [&](vcl::Char AOpen, vcl::Char AClose) {
      // Without a closing bracket at q nothing is skipped. An unbalanced group runs q down to -1,
      // which ends the walk at the test below.
      if (q < 0 || ALine[q] != AClose) return;
      Integer depth = 0;
      for (; q >= 0; --q) {
        if (ALine[q] == AClose) ++depth;
        else if (ALine[q] == AOpen && --depth == 0) {
          --q;
          return;
        }
      }
    };
    // Going left, a round group is skipped before a square one, so "A[1](2)." still yields "A".
    skipGroup(u'(', u')');
    skipGroup(u'[', u']');
    Integer start = q;
    while (start >= 0 && synedit::IsIdentChar(ALine[start])) --start;
    // No identifier stands before the dot; what was collected so far is kept.
    if (start == q) return;
    const String word(ALine.substr(start + 1, q - start));
    AParent = AParent.empty() ? word : word + u"." + AParent;
    p = start + 1;
  }
}

// ---- completion ----

void TQvCustomSynEdit::ShowCompletion() {
  if (!FCodeCompletionForm) return;
  // The host's handler may close the form, and the editor goes with it.
  if (!CompletionShowing() && OnFilliSense && !vcl::Survives(this, [&] { OnFilliSense(FCodeCompletionForm); }))
    return;
  const auto caret = CaretXY();
  const String line = caret.Line <= Lines().Count() ? Lines().Strings(caret.Line - 1) : String();
  // The word up to the caret and where it starts.
  Integer start = std::min<Integer>(caret.Char - 1, static_cast<Integer>(line.size()));
  while (start > 0 && synedit::IsIdentChar(line[start - 1])) --start;
  // The caret may stand beyond the line's end, hence the limit. The filter is only the part before
  // the caret: in "Abc" with the caret after "b" it is "Ab", although CompletionDone later
  // replaces the whole word.
  const Integer caretIndex = std::min<Integer>(caret.Char - 1, static_cast<Integer>(line.size()));
  const String part = line.substr(start, caretIndex - start);
  FCodeCompletionForm->SetPosition(this, RowColumnToPixels(caret));
  FParent.clear();
  // start is an index from 0, while the method expects a column from 1.
  QualifierBeforeWord(line, start + 1, FParent);
  // Column 1 and places beyond the text count as a blank, so the list can also open on an empty
  // line.
  const vcl::Char before = caret.Char > 1 && caret.Char - 2 < static_cast<Integer>(line.size()) ? line[caret.Char - 2] : u' ';
  const bool goesOn = (before >= u'A' && before <= u'Z') || (before >= u'a' && before <= u'z') || before == u'.' ||
                      before == u'_' || before == u'(' || before == u'[' || before == u' ';
  // After other characters, such as ";" or ")", there is nothing to complete and an open list
  // closes.
  if (!goesOn) {
    HideCompletion();
    return;
  }
  FCodeCompletionForm->SetRequiredWidth(100);
  FCodeCompletionForm->CorrrectCompletion(part, FParent, FModuleName, caret.Line);
  const bool rows = FCodeCompletionForm->ListBox()->Count() > 0;
  // An open list without rows stays only after a qualifier; a closed one opens only when there are
  // rows.
  if (CompletionShowing()) {
    if (!rows && FParent.empty()) HideCompletion();
  } else if (rows) {
    FCodeCompletionForm->ShowList();
    // The editor keeps the keyboard, because its own KeyDown moves the selection in the list.
    if (CanFocus()) SetFocus();
  }
}

void TQvCustomSynEdit::HideCompletion() {
  if (!Destroying() && FCodeCompletionForm) FCodeCompletionForm->HideList();
}

void TQvCustomSynEdit::CompletionDone(vcl::TObject*, TSDParEntity* AParEntity, Integer) {
  if (!AParEntity) return;
  // The entity's text is taken first: a handler of the commands below (OnChange) may fill the parser
  // anew, which frees the entity, or close the form, which frees the editor too.
  const String text = AParEntity->ResultText();
  const vcl::TComponentWatch<TQvCustomSynEdit> self(this);
  // A text that cannot change (read-only, or a record that cannot be edited) takes no name: neither
  // the word at the caret nor the caret changes.
  if (!MayChangeText()) return;
  if (!WordAtCaret().empty()) {
    const auto caret = CaretXY();
    const String line = Lines().Strings(caret.Line - 1);
    Integer start = std::min<Integer>(caret.Char - 1, static_cast<Integer>(line.size()));
    while (start > 0 && synedit::IsIdentChar(line[start - 1])) --start;
    // The caret goes to the word's start first, so that the deletion also covers the part before
    // the caret.
    synedit::TBufferCoord at{start + 1, caret.Line};
    CommandProcessor(synedit::ecGotoXY, 0, &at);
    if (!self) return;
    CommandProcessor(synedit::ecDeleteWord, 0, nullptr);
    if (!self) return;
  }
  // The command receives a pointer to the local copy, which lives until the call returns.
  CommandProcessor(synedit::ecImeStr, 0, const_cast<String*>(&text));
}

// ---- insight timer ----

void TQvCustomSynEdit::StartInsightTimer() {
  if (!FCompletionEnabled || !(FCodeCompletion || FParamCompletion)) return;
  // A new key release replaces the running timer, so the list opens only after a pause in typing.
  // A delay below 10 is raised to 10.
  if (FTimerId) vcl::KillTimerProc(FTimerId);
  FTimerId = vcl::SetTimerProc(static_cast<vcl::Cardinal>(std::max(FISenceDelay, 10)), [this] { InsightTimerFired(); });
}

void TQvCustomSynEdit::StopInsightTimer() {
  if (FTimerId) vcl::KillTimerProc(FTimerId);
  FTimerId = 0;
}

void TQvCustomSynEdit::InsightTimerFired() {
  // Stopping the timer first makes it fire once per pause.
  StopInsightTimer();
  // A pause the user ended in another control or window opens nothing there, and opening the list
  // would pull the keyboard back into the editor.
  if (FCodeCompletion && HandleAllocated() && Focused()) ShowCompletion();
}

// ---- parameter hints ----

void TQvCustomSynEdit::ExecuteParamCompletion(synedit::TSynCompletionType, vcl::TObject*, String&, Integer&, Integer&,
                                              bool& CanExecute) {
  if (!FCompletionEnabled) {
    CanExecute = false;
    return;
  }
  const auto caret = CaretXY();
  const String line = caret.Line <= Lines().Count() ? Lines().Strings(caret.Line - 1) : String();
  Integer i = std::min<Integer>(caret.Char - 1, static_cast<Integer>(line.size())) - 1;
  // Scanning left from the caret, count becomes the index of the current parameter. In "Foo(a,
  // Bar(1, 2), " the group after Bar is skipped with its comma, two commas remain, and the name is
  // "FOO" with index 2, the third parameter.
  Integer count = 0;
  String name;
  while (i >= 0) {
    const vcl::Char c = line[i];
    if (c == u',') {
      ++count;
    } else if (c == u')') {
      // The loop stops on the matching "(", and the step at the end of the outer loop moves past
      // it; otherwise that bracket would be taken for the call's own.
      Integer depth = 0;
      for (; i >= 0; --i) {
        if (line[i] == u')') ++depth;
        else if (line[i] == u'(' && --depth == 0) break;
      }
    } else if (c == u'(') {
      // Blanks may stand between the name and its bracket. A bracket without a name before it also
      // ends the scan, with an empty name.
      Integer j = i - 1;
      while (j >= 0 && line[j] == u' ') --j;
      Integer s = j;
      while (s >= 0 && IsHintNameChar(line[s])) --s;
      name = vcl::UpperCase(vcl::StringView(line).substr(s + 1, j - s));
      break;
    }
    --i;
  }
  // The host is asked to refill the parser only when the routine or the line changed, not for each
  // character typed inside the same call.
  if (name != gLastHintName || caret.Line != gLastHintLine) {
    // The host's handler may close the form, and the editor goes with it.
    if (!CompletionShowing() && OnFilliSense && !vcl::Survives(this, [&] { OnFilliSense(FCodeCompletionForm); })) {
      CanExecute = false;
      return;
    }
    gLastHintName = name;
    gLastHintLine = caret.Line;
  }
  String text = FCodeCompletionForm->Parser()->GetParameters(name, caret.Line);
  // Cleared even when no parameters are found, so the hint of an earlier routine does not linger.
  FISComplProp->ItemList()->Clear();
  if (!text.empty()) {
    text = vcl::StringReplace(text, u": ", u":", vcl::rfReplaceAll | vcl::rfIgnoreCase);
    FISComplProp->ItemList()->Add(text);
    FISComplProp->SetCurrentIndex(count);
  }
}

// ---- keys and mouse ----

void TQvCustomSynEdit::EndSearch() {
  // FSearchText is kept, which lets Ctrl+F3 take up the same search again.
  FIncrementalSearching = false;
  FSearchPanel->SetHeight(0);
  FSearchPanel->SetParent(nullptr);
}

void TQvCustomSynEdit::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  // Typing ends the pause the timer was measuring; KeyUp starts a new one.
  StopInsightTimer();
  // A key that types nothing (Ctrl+Space on a window system that sends no character for it) must
  // not leave the next typed character swallowed.
  if (Key != vcl::VK_SHIFT && Key != vcl::VK_CONTROL && Key != vcl::VK_MENU) FClearKey = false;
  if (FCompletionEnabled && CompletionShowing()) {
    auto* list = FCodeCompletionForm->ListBox();
    // PageUp and PageDown move by the list's height divided by 16, rounded: a height of 200 gives
    // 13 rows.
    const Integer page = static_cast<Integer>(std::lround(list->Height() / 16.0));
    const Integer count = list->Count();
    auto moveBy = [&](Integer ADelta) {
      // The count is tested first because clamping to an upper bound of -1 would be invalid. With
      // nothing selected (-1), Down goes to row 0.
      if (count > 0) list->SetItemIndex(std::clamp(list->ItemIndex() + ADelta, 0, count - 1));
    };
    bool consumed = true;
    switch (Key) {
      case vcl::VK_DOWN: moveBy(1); break;
      case vcl::VK_NEXT: moveBy(page); break;
      case vcl::VK_UP:
        // Up on the first row leaves the list instead of stopping there.
        if (list->ItemIndex() <= 0) HideCompletion();
        else moveBy(-1);
        break;
      case vcl::VK_PRIOR: moveBy(-page); break;
      case vcl::VK_RETURN:
        // Putting the name in runs the editor's handlers, which may close the form.
        if (vcl::Survives(this, [&] { FCodeCompletionForm->DoCompletion(); })) HideCompletion();
        Key = 0;
        return;
      case vcl::VK_ESCAPE: HideCompletion(); break;
      // Other keys go on to the editor; their release filters the open list anew.
      default: consumed = false;
    }
    if (consumed) {
      Key = 0;
      return;
    }
  }
  // The blank that Ctrl+Space produces must not enter the text, so KeyPress drops it. The list
  // itself opens in KeyUp.
  if (CtrlAlone(Shift) && Key == vcl::VK_SPACE) FClearKey = true;
  if (FParamCompletion && FCompletionEnabled && FISComplProp->IsShortCut(Key, Shift)) {
    FISComplProp->ActivateCompletion();
    Key = 0;
    return;
  }
  if (FFastSearch) {
    const bool ctrl = (Shift & vcl::ssCtrl) != 0;
    // These keys end the search. Escape stops there, while the others still do their usual work in
    // the editor.
    if (FIncrementalSearching &&
        (Key == vcl::VK_CANCEL || Key == vcl::VK_RETURN || Key == vcl::VK_ESCAPE || Key == vcl::VK_END ||
         Key == vcl::VK_HOME || Key == vcl::VK_LEFT || Key == vcl::VK_UP || Key == vcl::VK_RIGHT ||
         Key == vcl::VK_DOWN)) {
      EndSearch();
      if (Key == vcl::VK_ESCAPE) {
        Key = 0;
        return;
      }
    }
    if ((ctrl && Key == kVkF3 && !FSearchText.empty()) || (FIncrementalSearching && !(ctrl && Key == kVkE))) {
      FSearchPanel->SetHeight(kSearchPanelHeight);
      FIncrementalSearching = true;
    }
    // Neither key may reach the editor, where Backspace would delete script text. F3 steps to the
    // next hit here; SearchStep handles Backspace when KeyPress passes it on.
    if (FIncrementalSearching && (Key == vcl::VK_BACK || Key == kVkF3)) {
      if (Key == kVkF3) SearchStep(1);
      Key = 0;
      return;
    }
    if (ctrl && Key == kVkE) {
      // The parent comes first because EnsureChildren does nothing without one. The search then
      // starts with an empty text.
      FSearchPanel->SetParent(Parent());
      FSearchPanel->EnsureChildren();
      FSearchPanel->SetHeight(kSearchPanelHeight);
      FIncrementalSearching = true;
      FSearchText.clear();
      FSearchPanel->ShowSearchText(FSearchText);
      Key = 0;
      return;
    }
  }
  TQALSynEdit::KeyDown(Key, Shift);
}

// AKey 1 looks for the next hit, Backspace shortens the search text and another character extends
// it. False means the editor was freed during the call, so the caller must not touch it again.
bool TQvCustomSynEdit::SearchStep(vcl::Char AKey) {
  const bool findNext = AKey == 1;
  if (AKey == vcl::VK_BACK) {
    if (!FSearchText.empty()) FSearchText.pop_back();
  } else if (!findNext) {
    FSearchText += AKey;
  }
  try {
    if (!FSearchText.empty()) {
      // The whole text and the search text compare in upper case; the search starts one character
      // after the selection's start (two for the next hit).
      const String text = vcl::AnsiUpperCase(Text());
      const String what = vcl::AnsiUpperCase(FSearchText);
      const auto begin = BlockBegin();
      size_t offset = 0;
      for (Integer l = 1; l < begin.Line; ++l) offset += Lines().Strings(l - 1).size() + 2;
      offset += static_cast<size_t>(begin.Char - 1);
      // One character further, or the current hit would be found again.
      if (findNext) ++offset;
      const size_t hit = offset <= text.size() ? text.find(what, offset) : String::npos;
      if (hit != String::npos) {
        synedit::TBufferCoord from{1, 1};
        size_t rest = hit;
        while (from.Line <= Lines().Count()) {
          const size_t len = Lines().Strings(from.Line - 1).size();
          if (rest <= len) break;
          rest -= len + 2;
          ++from.Line;
        }
        from.Char = static_cast<Integer>(rest) + 1;
        // The editor's handlers told of the new selection (OnStatusChange) may close the form.
        if (!vcl::Survives(this, [&] { SetSelection(from, {from.Char + static_cast<Integer>(FSearchText.size()), from.Line}); }))
          return false;
      } else if (!findNext && AKey != vcl::VK_BACK) {
        // A character that leads to no hit is taken back, so typing cannot extend the text beyond
        // what was found.
        FSearchText.pop_back();
      }
    }
  } catch (const vcl::Exception&) {
    // a failed search leaves the text and the selection as they were
  }
  // Makes KeyPress drop the character, which belongs to the search and not to the script.
  FClearKey = true;
  FSearchPanel->ShowSearchText(FSearchText);
  return true;
}

void TQvCustomSynEdit::KeyPress(vcl::Char& Key) {
  if (FFastSearch && FIncrementalSearching && !SearchStep(Key)) return;
  if (FClearKey) {
    FClearKey = false;
    Key = 0;
    return;
  }
  // The Escape character would otherwise be passed on as typed text.
  if (Key == 27) {
    Key = 0;
    return;
  }
  // Copied because the handlers called below may change Key.
  const vcl::Char typed = Key;
  if (!vcl::Survives(this, [&] { TQALSynEdit::KeyPress(Key); })) return;  // OnKeyPress, OnChange may close the form
  // Runs after the character is in the text, so the scan for the parameter index sees it. An
  // active hint is renewed on further characters and follows the commas.
  if (FParamCompletion && FCompletionEnabled &&
      (FISComplProp->IsTriggerChar(typed) || FISComplProp->Active()))
    FISComplProp->ActivateCompletion();
}

void TQvCustomSynEdit::KeyUp(vcl::Word& Key, vcl::TShiftState Shift) {
  // The keys that move through the list are left out, since their release would refill it.
  if (FCompletionEnabled && !FIncrementalSearching && Key != vcl::VK_PRIOR && Key != vcl::VK_NEXT &&
      Key != vcl::VK_UP && Key != vcl::VK_DOWN) {
    StopInsightTimer();
    // Codes above 64 take in the letters (A is 65) but not the digits (5 is 53) or Enter (13).
    if (Key == kVkPeriod || Key == vcl::VK_BACK || (Key > 64 && Shift == 0)) StartInsightTimer();
    if ((CtrlAlone(Shift) && Key == vcl::VK_SPACE) || CompletionShowing()) {
      ShowCompletion();
      Key = 0;
      return;
    }
  }
  TQALSynEdit::KeyUp(Key, Shift);
}

void TQvCustomSynEdit::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) {
  // OnMouseDown, or the leaving and entering that taking the focus runs, may close the form.
  if (!vcl::Survives(this, [&] { TQALSynEdit::MouseDown(Button, Shift, X, Y); })) return;
  HideCompletion();
}

void TQvCustomSynEdit::CMVisibleChanged(vcl::TMessage& M) {
  HideCompletion();
  vcl::TWinControl::CMVisibleChanged(M);
}

void TQvCustomSynEdit::WMKillFocus(vcl::TMessage& M) {
  Inherited<TQALSynEdit>(M);
  // Hiding the editor's form, or another control or window taking the keyboard, leaves nothing for
  // the list to complete into.
  const auto next = static_cast<vcl::HWND>(M.WParam);
  // WParam holds the window that gets the focus, or null. The list stays open when that window is
  // the completion form itself or lies within it.
  if (CompletionShowing() && FCodeCompletionForm->HandleAllocated() &&
      (!next || !vcl::IsWindowWithin(next, FCodeCompletionForm->Handle())))
    HideCompletion();
}

// ---- brackets ----

void TQvCustomSynEdit::DoOnPaintTransient(synedit::TTransientType ATransientType) {
  // The inherited painting comes first, so the brackets are drawn over it.
  TQALSynEdit::DoOnPaintTransient(ATransientType);
  if (FBracketHighlight) PaintBracketHighlight(ATransientType);
}

void TQvCustomSynEdit::PaintBracketHighlight(synedit::TTransientType ATransientType) {
  static constexpr vcl::StringView kOpenChars = u"({[", kCloseChars = u")}]";
  static constexpr vcl::StringView kAll = u"()[]{}<>";
  auto* hl = Highlighter();
  if (SelAvail() || Lines().Count() == 0 || !hl || !Canvas()) return;
  auto caret = CaretXY();
  if (caret.Line > Lines().Count()) return;
  const String line = Lines().Strings(caret.Line - 1);
  // Columns outside the line give 0, which the tests below treat as no bracket.
  auto charAt = [&](Integer AChar) -> vcl::Char {
    return AChar >= 1 && AChar <= static_cast<Integer>(line.size()) ? line[AChar - 1] : 0;
  };
  // The character at the caret has precedence; only if it is no bracket does the one before the
  // caret count.
  synedit::TBufferCoord at = caret;
  vcl::Char c = charAt(at.Char);
  if (!c || kAll.find(c) == vcl::StringView::npos) {
    at.Char -= 1;
    c = charAt(at.Char);
    if (!c || kAll.find(c) == vcl::StringView::npos) return;
  }
  // The token and its attribute at the bracket.
  hl->SetLine(line, at.Line);
  while (!hl->GetEol() && hl->GetTokenPos() + static_cast<Integer>(hl->GetToken().size()) < at.Char) hl->Next();
  // Only a token with the symbol attribute goes on, so a bracket inside a string or comment that
  // the highlighter colours differently is left alone.
  if (hl->GetEol() || hl->GetTokenAttribute() != hl->SymbolAttri()) return;
  const String token = hl->GetToken();
  auto* attr = hl->SymbolAttri();
  vcl::TCanvas* cv = Canvas();
  for (size_t pair = 0; pair < kOpenChars.size(); ++pair) {
    const vcl::Char open = kOpenChars[pair], close = kCloseChars[pair];
    // The token must be exactly one bracket; a longer symbol token is not painted.
    if (token != String(1, open) && token != String(1, close)) continue;
    vcl::TColor fg, bg;
    // The pass after painting draws the highlight; the other pass draws the same brackets in their
    // normal colours, which removes it. There clNone means that the attribute has no colour of its
    // own and the editor's is used.
    if (ATransientType == synedit::ttAfter) {
      fg = FBracketFG;
      bg = FBracketBG;
    } else {
      fg = attr->Foreground == vcl::clNone ? Font()->Color() : attr->Foreground;
      bg = attr->Background == vcl::clNone ? Color() : attr->Background;
    }
    cv->Font()->SetStyle(attr->Style);
    cv->Font()->SetColor(fg);
    cv->Brush()->SetColor(bg);
    // A bracket scrolled out of view to the left would be painted over the gutter.
    const vcl::TPoint p = RowColumnToPixels(at);
    if (p.X >= GutterWidth()) cv->TextOut(p.X, p.Y, token);
    const auto match = GetMatchingBracket(at);
    // Without a partner only the bracket at the caret is painted. The partner's character follows
    // from the pair, so its line need not be read.
    if (match.Line > 0) {
      const vcl::TPoint q = RowColumnToPixels(match);
      if (q.X >= GutterWidth()) {
        const vcl::Char other = token[0] == open ? close : open;
        cv->TextOut(q.X, q.Y, String(1, other));
      }
    }
  }
}

}  // namespace scriptedit
