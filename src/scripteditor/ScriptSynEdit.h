// The editor of the platform's scripts: the data-aware editor with code completion (a pop-up list
// opened by Ctrl+Space or after a pause in typing), parameter hints while typing a call's arguments,
// a type-ahead incremental search (Ctrl+E, F3 for the next hit, a panel under the editor showing the
// text) and the painting of matching brackets. The host fills the completion's declarations in
// OnFilliSense (ParseSS, AddReserved...) and supplies the source of used units through
// OnGetUsesStreamEvent.
//
//   auto* ed = new TQvSynEdit(form);
//   ed->SetCompletionEnabled(true);  ed->SetCodeCompletion(true);
//   ed->OnFilliSense = ...;   // form->ParseSS(&ed->Lines(), false, ed->ModuleName(), true, true)
//
// User-interface thread only.
#pragma once

#include "components/QCLControls.h"
#include "components/QvEdit.h"
#include "scripteditor/CodeComplForm.h"
#include "scripteditor/DBSynEdit.h"
#include "texteditor/SynCompletionProposal.h"

namespace scriptedit {

using TOnFilliSense = vcl::TMethod<void(TQvCodeComplForm* ACodeCompletionForm)>;
using TOnGetUsesStreamEvent =
    vcl::TMethod<void(TQvCodeComplForm* ACodeCompletionForm, const String& ANameOfStream, vcl::TStrings* AStream)>;

/// The panel under the editor that shows the incremental search text.
class TQvSynEditSearchPanel : public qcl::TQvPanel {
  VCL_CLASS(TQvSynEditSearchPanel, qcl::TQvPanel)
 public:
  explicit TQvSynEditSearchPanel(vcl::TComponent* AOwner = nullptr);
  /// Shows ASearchText in the panel's edit.
  void ShowSearchText(vcl::StringView ASearchText);
  /// The text shown.
  const String& SearchText() const noexcept { return FText; }
  /// Makes the labels and the edit once the panel stands on a window (edits need one).
  void EnsureChildren();
  qcl::TQvEdit* SearchEdit() const noexcept { return FSearchEdit; }

 private:
  qcl::TQvLabel* FFind = nullptr;
  qcl::TQvLabel* FDescription = nullptr;
  qcl::TQvEdit* FSearchEdit = nullptr;
  String FText;
};

class TQvCustomSynEdit : public TQALSynEdit {
  VCL_CLASS(TQvCustomSynEdit, TQALSynEdit)
  VCL_MESSAGE_HANDLERS(TQvCustomSynEdit, TQALSynEdit, {vcl::CM_VISIBLECHANGED, &TQvCustomSynEdit::CMVisibleChanged},
                       {vcl::WM_KILLFOCUS, &TQvCustomSynEdit::WMKillFocus})
 public:
  explicit TQvCustomSynEdit(vcl::TComponent* AOwner = nullptr);
  ~TQvCustomSynEdit() override;

  TQvCodeComplForm* CodeCompletionForm() const noexcept { return FCodeCompletionForm; }
  synedit::TSynCompletionProposal* ParamProposal() const noexcept { return FISComplProp; }
  /// A search panel standing on the old parent goes along to the new one: it stays beside the
  /// editor, and no parent the editor left frees it.
  void SetParent(vcl::TWinControl* AParent) override;
  TQvSynEditSearchPanel* SearchPanel() const noexcept { return FSearchPanel; }
  /// The module under which the edited script's declarations live in the completion's parser.
  const String& ModuleName() const noexcept { return FModuleName; }
  void SetModuleName(vcl::StringView AValue) { FModuleName = AValue; }

  bool CompletionEnabled() const noexcept { return FCompletionEnabled; }
  void SetCompletionEnabled(bool AValue);
  bool FastSearch() const noexcept { return FFastSearch; }
  void SetFastSearch(bool AValue) noexcept { FFastSearch = AValue; }
  bool CodeCompletion() const noexcept { return FCodeCompletion; }
  /// Stores the value and stops the insight timer (as do the two setters below).
  void SetCodeCompletion(bool AValue);
  bool ParamCompletion() const noexcept { return FParamCompletion; }
  void SetParamCompletion(bool AValue);
  /// The pause in typing (milliseconds) after which the completion opens by itself.
  Integer ISenceDelay() const noexcept { return FISenceDelay; }
  void SetISenceDelay(Integer AValue);
  bool BracketHighlight() const noexcept { return FBracketHighlight; }
  void SetBracketHighlight(bool AValue);
  vcl::TColor BracketFG() const noexcept { return FBracketFG; }
  vcl::TColor BracketBG() const noexcept { return FBracketBG; }
  /// Whether the incremental search runs.
  bool IncrementalSearching() const noexcept { return FIncrementalSearching; }
  const String& SearchText() const noexcept { return FSearchText; }
  /// Whether the insight timer is counting.
  bool InsightTimerRunning() const noexcept { return FTimerId != 0; }

  /// The identifier around the caret, when the character before the caret belongs to it.
  String WordAtCaret() const;
  /// The qualifier of the word starting at APos (1-based) on ALine: for A.B(x, y).Items[2].Na it
  /// is A.B.Items. AParent receives it (prefixed to what it held).
  static void QualifierBeforeWord(vcl::StringView ALine, Integer APos, String& AParent);
  /// Opens (or refilters) the completion list at the caret.
  void ShowCompletion();
  void HideCompletion();
  /// What the insight timer does when the pause is over.
  void InsightTimerFired();
  /// Fills the parameter hint for the call around the caret (the proposal's OnExecute).
  void ExecuteParamCompletion(synedit::TSynCompletionType Kind, vcl::TObject* Sender, String& CurrentInput,
                              Integer& X, Integer& Y, bool& CanExecute);

  TOnFilliSense OnFilliSense;
  /// Kept for the host; the editor never raises it.
  TOnFilliSense OnFilliSenseCreate;
  TOnGetUsesStreamEvent OnGetUsesStreamEvent;

 protected:
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  void KeyUp(vcl::Word& Key, vcl::TShiftState Shift) override;
  void KeyPress(vcl::Char& Key) override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override;
  void DoOnPaintTransient(synedit::TTransientType ATransientType) override;
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  void StartInsightTimer();
  void StopInsightTimer();
  void CompletionDone(vcl::TObject* Sender, TSDParEntity* AParEntity, Integer AIndex);
  void GetUsesStream(const String& AModuleName, vcl::TStrings* AStream);
  void CMVisibleChanged(vcl::TMessage& M);
  /// The completion list goes with the keyboard, unless the keyboard went into the list.
  void WMKillFocus(vcl::TMessage& M);
  void EndSearch();
  /// One key of the incremental search (1: the next hit); false when a handler freed the editor.
  bool SearchStep(vcl::Char AKey);
  void PaintBracketHighlight(synedit::TTransientType ATransientType);
  bool CompletionShowing() const;

  synedit::TSynCompletionProposal* FISComplProp = nullptr;
  vcl::Cardinal FTimerId = 0;
  TQvCodeComplForm* FCodeCompletionForm = nullptr;
  String FParent;
  String FModuleName;
  bool FClearKey = false;
  String FSearchText;
  bool FIncrementalSearching = false;
  bool FCompletionEnabled = false;
  bool FFastSearch = true;
  bool FCodeCompletion = false;
  bool FParamCompletion = false;
  Integer FISenceDelay = 500;
  TQvSynEditSearchPanel* FSearchPanel = nullptr;
  bool FBracketHighlight = true;
  vcl::TColor FBracketFG = vcl::clCaptionText;
  vcl::TColor FBracketBG = vcl::clActiveCaption;
};

/// The script editor as a component.
class TQvSynEdit : public TQvCustomSynEdit {
  VCL_CLASS(TQvSynEdit, TQvCustomSynEdit)
 public:
  using TQvCustomSynEdit::TQvCustomSynEdit;
};

}  // namespace scriptedit
