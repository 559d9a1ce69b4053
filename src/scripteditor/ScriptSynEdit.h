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
  const String& SearchText() const noexcept { return fText; }
  /// Makes the labels and the edit once the panel stands on a window (edits need one).
  void EnsureChildren();
  qcl::TQvEdit* SearchEdit() const noexcept { return fSearchEdit; }

 private:
  qcl::TQvLabel* fFind = nullptr;
  qcl::TQvLabel* fDescription = nullptr;
  qcl::TQvEdit* fSearchEdit = nullptr;
  String fText;
};

class TQvCustomSynEdit : public TQALSynEdit {
  VCL_CLASS(TQvCustomSynEdit, TQALSynEdit)
  VCL_MESSAGE_HANDLERS(TQvCustomSynEdit, TQALSynEdit, {vcl::CM_VISIBLECHANGED, &TQvCustomSynEdit::CMVisibleChanged})
 public:
  explicit TQvCustomSynEdit(vcl::TComponent* AOwner = nullptr);
  ~TQvCustomSynEdit() override;

  TQvCodeComplForm* CodeCompletionForm() const noexcept { return fCodeCompletionForm; }
  synedit::TSynCompletionProposal* ParamProposal() const noexcept { return fISComplProp; }
  TQvSynEditSearchPanel* SearchPanel() const noexcept { return fSearchPanel; }
  /// The module under which the edited script's declarations live in the completion's parser.
  const String& ModuleName() const noexcept { return fModuleName; }
  void SetModuleName(vcl::StringView AValue) { fModuleName = AValue; }

  bool CompletionEnabled() const noexcept { return fCompletionEnabled; }
  void SetCompletionEnabled(bool AValue);
  bool FastSearch() const noexcept { return fFastSearch; }
  void SetFastSearch(bool AValue) noexcept { fFastSearch = AValue; }
  bool CodeCompletion() const noexcept { return fCodeCompletion; }
  /// Stores the value and stops the insight timer (as do the two setters below).
  void SetCodeCompletion(bool AValue);
  bool ParamCompletion() const noexcept { return fParamCompletion; }
  void SetParamCompletion(bool AValue);
  /// The pause in typing (milliseconds) after which the completion opens by itself.
  Integer ISenceDelay() const noexcept { return fISenceDelay; }
  void SetISenceDelay(Integer AValue);
  bool BracketHighlight() const noexcept { return fBracketHighlight; }
  void SetBracketHighlight(bool AValue);
  vcl::TColor BracketFG() const noexcept { return fBracketFG; }
  vcl::TColor BracketBG() const noexcept { return fBracketBG; }
  /// Whether the incremental search runs.
  bool IncrementalSearching() const noexcept { return fIncrementalSearching; }
  const String& SearchText() const noexcept { return fSearchText; }
  /// Whether the insight timer is counting.
  bool InsightTimerRunning() const noexcept { return fTimerId != 0; }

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
  void EndSearch();
  void SearchStep(vcl::Char AKey);
  void PaintBracketHighlight(synedit::TTransientType ATransientType);
  bool CompletionShowing() const;

  synedit::TSynCompletionProposal* fISComplProp = nullptr;
  vcl::Cardinal fTimerId = 0;
  TQvCodeComplForm* fCodeCompletionForm = nullptr;
  String fParent;
  String fModuleName;
  bool fClearKey = false;
  String fSearchText;
  bool fIncrementalSearching = false;
  bool fCompletionEnabled = false;
  bool fFastSearch = true;
  bool fCodeCompletion = false;
  bool fParamCompletion = false;
  Integer fISenceDelay = 500;
  TQvSynEditSearchPanel* fSearchPanel = nullptr;
  bool fBracketHighlight = true;
  vcl::TColor fBracketFG = vcl::clCaptionText;
  vcl::TColor fBracketBG = vcl::clActiveCaption;
};

/// The script editor as a component.
class TQvSynEdit : public TQvCustomSynEdit {
  VCL_CLASS(TQvSynEdit, TQvCustomSynEdit)
 public:
  using TQvCustomSynEdit::TQvCustomSynEdit;
};

}  // namespace scriptedit
