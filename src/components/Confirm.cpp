// Confirmations of batch operations.
#include "components/Confirm.h"

#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "components/ComponentsTexts.h"
#include "components/DPIScaling.h"
#include "components/QCLDialog.h"
#include "core/MixFunc.h"
#include "core/QCLServices.h"
#include "core/QvError.h"

namespace qcl {

using vcl::Integer;
using vcl::String;

// ---- the confirmation form

TQvConfirmationMessageForm::TQvConfirmationMessageForm(vcl::StringView ACaption, vcl::StringView AText, Integer ADefault)
    : TQCLMessageBoxForm(ACaption, AText, u"", core::mdConfirm, core::mdbYesNoCancel, ADefault, 0, 0) {
  FBottomControlsPanel = new TQvPanel(this);
  FBottomControlsPanel->SetName(u"BottomControlsPanel");
  FBottomControlsPanel->SetCaption(u"");
  FBottomControlsPanel->SetBevelOuter(vcl::bvNone);
  FBottomControlsPanel->SetHeight(CFxDPIScaling::Scale(56));
  // Controls aligned to the bottom stack by their position, so the panel is put just above the
  // button panel before it is aligned. With a button panel at 200 and a height of 56, it starts at
  // 143.
  FBottomControlsPanel->SetTop(BottomPanel()->Top() - FBottomControlsPanel->Height() - 1);
  FBottomControlsPanel->SetAlign(vcl::alBottom);
  FBottomControlsPanel->SetParent(this);
  FBottomControlsPanel->SetTabOrder(1);
  BottomPanel()->SetTabOrder(2);
  const auto box = [&](const char16_t* AName) {
    auto* b = new TQvCheckBox(this);
    b->SetName(AName);
    b->SetCaption(u"");
    b->SetHeight(CFxDPIScaling::Scale(b->Height()));
    b->SetParent(FBottomControlsPanel);
    b->SetLeft(8);
    b->SetWidth(FBottomControlsPanel->Width() - 16);
    b->SetAnchors(vcl::akLeft | vcl::akTop | vcl::akRight);
    return b;
  };
  FCheckBoxAllInOne = box(u"CheckBoxALLinOne");
  FCheckBoxAllInOne->SetTop(8);
  FCheckBoxWarnAtEnd = box(u"CheckBoxWarnAtEnd");
  FCheckBoxWarnAtEnd->SetTop(8 + FCheckBoxAllInOne->Height());
  // Laid out only once the panel and its boxes exist. The widths below are then taken from the
  // resulting client width rather than from the panel's width at creation: a client width of 400
  // gives boxes of 384, 8 pixels free on either side.
  Layout();
  FBottomControlsPanel->SetWidth(ClientWidth());
  FCheckBoxAllInOne->SetWidth(ClientWidth() - 16);
  FCheckBoxWarnAtEnd->SetWidth(ClientWidth() - 16);
}

// Adds the check boxes' panel to the height the base form counts for its bottom area. While the
// panel is not yet made it counts as 0, so the method can be called at any stage of construction.
Integer TQvConfirmationMessageForm::BottomPanelHeight() {
  return TQCLMessageBoxForm::BottomPanelHeight() + (FBottomControlsPanel ? FBottomControlsPanel->Height() : 0);
}

// ---- the result form

TQvConfirmationResultMessageForm::TQvConfirmationResultMessageForm()
    : TQCLMessageBoxForm(u"", u"", u"", core::mdInformation, core::mdbOk, 1, 0, 0) {
  // 500 is also the lower bound to which ArrangeLabels holds the form's height; change the two
  // together.
  SetHeight(500);
  SetWidth(600);
  TQCLPanel* client = ClientPanel();
  FControlsPanel = new TQvPanel(this);
  FControlsPanel->SetName(u"pnControlsPanel");
  FControlsPanel->SetCaption(u"");
  FControlsPanel->SetBevelOuter(vcl::bvNone);
  FControlsPanel->SetHeight(CFxDPIScaling::Scale(56));
  FControlsPanel->SetAlign(vcl::alTop);
  FControlsPanel->SetParent(client);
  FControlsPanel->SetTabOrder(1);
  FControlsPanel->SetPanelColorScheme(client->PanelColorScheme());
  FMemoPanel = new TQvPanel(this);
  FMemoPanel->SetName(u"pnMemoPanel");
  FMemoPanel->SetCaption(u"");
  FMemoPanel->SetBevelOuter(vcl::bvNone);
  FMemoPanel->SetTop(FControlsPanel->Height());
  FMemoPanel->SetAlign(vcl::alClient);
  FMemoPanel->SetParent(client);
  FMemoPanel->SetPanelColorScheme(client->PanelColorScheme());
  FResultLabel = new TQvLabel(this);
  FResultLabel->SetName(u"lblResult");
  FResultLabel->SetParent(FControlsPanel);
  FResultLabel->Font()->SetStyle(vcl::fsBold);
  FResultLabel->SetAutoSize(true);
  FResultLabel->SetShowAccelChar(false);  // the result shows as it is, "&" too
  // A result of several lines, or one too long for the form, wraps within the panel (which spans
  // the form's client area once laid out); the heading of the errors and the panel follow it down
  // (ArrangeLabels).
  FResultLabel->SetWordWrap(true);
  FResultLabel->SetBounds(8, 8, ClientWidth() - 16, FResultLabel->Height());
  FWarningsLabel = new TQvLabel(this);
  FWarningsLabel->SetName(u"lblWarnings");
  FWarningsLabel->SetParent(FControlsPanel);
  FWarningsLabel->SetAutoSize(true);
  // The same starting position that ArrangeLabels computes as its designed one: a heading 13
  // pixels high stands at 29.
  FWarningsLabel->SetBounds(8, FWarningsLabel->Height() + 16, FWarningsLabel->Width(), FWarningsLabel->Height());
  // Hooked only after the heading exists, because ArrangeLabels reads both labels; the SetBounds
  // of the result above must not reach it earlier.
  FResultLabel->OnResize = vcl::TNotifyEvent(this, &TQvConfirmationResultMessageForm::ArrangeLabels);
  FWarningsMemo = new TQvMemo(this);
  FWarningsMemo->SetName(u"memWarnings");
  FWarningsMemo->SetParent(FMemoPanel);
  FWarningsMemo->SetBounds(8, 0, FMemoPanel->ClientWidth() - 16, FMemoPanel->ClientHeight() - 8);
  FWarningsMemo->SetAnchors(vcl::akLeft | vcl::akTop | vcl::akRight | vcl::akBottom);
  FWarningsMemo->SetScrollBars(vcl::ssBoth);
  // Each error keeps its own line, and long ones are read with the horizontal scroll bar.
  FWarningsMemo->SetWordWrap(false);
  FWarningsMemo->SetReadOnly(true);
}

// Runs whenever the result label changes size. With a heading 13 high and a result of 13 at top 8,
// the heading stays at 29 and the panel at 56 (unscaled). A result 39 high moves the heading to 55
// and the panel to 82, so a form of 500 grows to 526.
void TQvConfirmationResultMessageForm::ArrangeLabels(vcl::TObject*) {
  // The heading stands as far below the result as below one line of it (8 pixels), and the panel
  // keeps its margin under the heading; the form grows by what the panel grew, so the memo keeps
  // its room, as far as the screen allows.
  const Integer designed = FWarningsLabel->Height() + 16;
  FWarningsLabel->SetTop(std::max(designed, FResultLabel->Top() + FResultLabel->Height() + 8));
  const Integer panel = CFxDPIScaling::Scale(56) + FWarningsLabel->Top() - designed;
  const Integer grown = panel - FControlsPanel->Height();
  // Growth is measured against the panel's present height, so a repeated call with the same label
  // sizes changes nothing.
  if (grown == 0) return;
  FControlsPanel->SetHeight(panel);
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires: on a screen 480 high both bounds are 500.
  SetHeight(std::clamp(Height() + grown, 500, std::max(500, vcl::Screen()->Height())));
}

// ---- the routines

Integer ShowConfirmationMessage(vcl::TCustomForm* AParentForm, vcl::StringView ACaption, vcl::StringView AText,
                                Integer ADefault, TQvAutoConfirmationRec* ARec, const TQvOnShowDialog& AOnShowDialog,
                                bool AShowWarnAtEnd) {
  // An answer already given for all is returned at once: no window is shown and AOnShowDialog is
  // not called.
  if (ARec && ARec->ApplyToAll) return ARec->Result;
  // The question, its handler included, is worked on by the windows' thread while a calling
  // worker waits (its own wait window broken meanwhile); the answer is stored there.
  return AnswerOnMainThread(ACaption, [&]() -> Integer {
    // The handler may close the parent form for good: the question then stands over no form.
    const vcl::TComponentWatch<vcl::TCustomForm> parent(AParentForm);
    if (AOnShowDialog) AOnShowDialog(nullptr);
    TQvConfirmationMessageForm form(ACaption, AText, ADefault);
    form.CheckBoxAllInOne()->SetCaption(SApplyToAllCaption);
    // Without a record there is nowhere to keep what the boxes say, so both are disabled.
    form.CheckBoxAllInOne()->SetEnabled(ARec != nullptr);
    form.CheckBoxWarnAtEnd()->SetCaption(SWarningsAtEndCaption);
    form.CheckBoxWarnAtEnd()->SetEnabled(ARec != nullptr);
    form.CheckBoxWarnAtEnd()->SetVisible(AShowWarnAtEnd);
    Integer result;
    {
      core::TQvWaitWinManager& waitWin = core::WaitWinManager();
      waitWin.Break();
      // The guard ends the break when this block is left, also when ShowModal throws, and before
      // the answer is stored.
      vcl::TScopeExit resume([&] { waitWin.UnBreak(); });
      result = QCLDialog::ShowModal(&form, parent.Get());
    }
    // Cancel leaves the record untouched even with the box for all checked, so the next question
    // with that record is shown again.
    if (result != vcl::mrCancel && ARec) {
      ARec->Result = result;
      ARec->ApplyToAll = form.CheckBoxAllInOne()->Checked();
      ARec->WarnAtEnd = AShowWarnAtEnd && form.CheckBoxWarnAtEnd()->Checked();
    }
    return result;
  });
}

Integer ShowAutoConfirmationMessage(vcl::TCustomForm* AParentForm, vcl::StringView ACaption, vcl::StringView AText,
                                    Integer ADefault, TQvAutoConfirmationRec* ARec, const TQvOnShowDialog& AOnShowDialog,
                                    bool AShowWarnAtEnd) {
  return ShowConfirmationMessage(AParentForm, ACaption, AText, ADefault, ARec, AOnShowDialog, AShowWarnAtEnd);
}

// ---- the master

TQvAutoConfirmationMaster::TQvAutoConfirmationMaster(bool AStarted) : FStarted(AStarted) {}

// Ends a batch its owner did not stop, wait window included. Nothing may be thrown out of a
// destructor, as that would terminate the process.
TQvAutoConfirmationMaster::~TQvAutoConfirmationMaster() {
  try {
    Stop();
  } catch (...) {
    // The wait window is gone with its thread's manager already.
  }
}

// Begins a new batch: the answers and errors of the previous one are dropped. The wait window is
// started only when both its caption and its text are given, and FWait remembers that Stop has to
// end it.
void TQvAutoConfirmationMaster::Start(vcl::StringView AWaitWinCaption, vcl::StringView AWaitWinText) {
  FItems.clear();
  FErrorMsgList.clear();
  FStarted = true;
  if (!AWaitWinCaption.empty() && !AWaitWinText.empty()) {
    FWait = true;
    core::WaitWinManager().Start(AWaitWinCaption, AWaitWinText, -1, 0);
  }
}

// Forgets the answers but keeps the collected errors, so ShowResultDialog can still list them
// after the batch. A second call does not stop the wait window again, since FWait is already
// cleared.
void TQvAutoConfirmationMaster::Stop() {
  FItems.clear();
  FStarted = false;
  if (FWait) {
    FWait = false;
    core::WaitWinManager().Stop(100);
  }
}

void TQvAutoConfirmationMaster::Update() { core::WaitWinManager().Update(); }

Integer TQvAutoConfirmationMaster::ShowDialog(vcl::TCustomForm* AParentForm, vcl::StringView ACaption,
                                              vcl::StringView ADescription, Integer ADefault, const vcl::TGUID& AType,
                                              const TQvOnShowDialog& AOnShowDialog) {
  // Only the lookup uses the reduced text; the user sees the full description. Descriptions that
  // reduce to the same key share one remembered answer.
  const String key = core::RemoveQuotedParts(ADescription);
  const bool byText = AType == vcl::TGUID{};
  // Shared ownership keeps the record valid while the question is open, even if the handler calls
  // Start or Stop and so empties FItems.
  std::shared_ptr<TItem> item;
  // The first match wins. A search by text ignores case and also considers items stored with a
  // type, whereas a search by type ignores the text.
  for (const auto& i : FItems)
    if (byText ? vcl::AnsiSameText(i->ConfirmationMessage, key) : i->ConfirmationType == AType) {
      item = i;
      break;
    }
  if (!item) {
    item = std::make_shared<TItem>(TItem{AType, key, {}});
    FItems.push_back(item);
  }
  if (FWarnAtEnd) {
    item->Rec.ApplyToAll = true;
    item->Rec.WarnAtEnd = true;
    return 1;
  }
  if (FStarted) {
    const Integer result = ShowConfirmationMessage(AParentForm, ACaption, ADescription, ADefault, &item->Rec, AOnShowDialog, false);
    FWarnAtEnd = FWarnAtEnd || item->Rec.WarnAtEnd;
    return result;
  }
  // Outside a started batch no record is passed, so the question is asked each time and its answer
  // is not remembered.
  return ShowConfirmationMessage(AParentForm, ACaption, ADescription, ADefault, nullptr, AOnShowDialog, false);
}

void TQvAutoConfirmationMaster::AddErrorMsg(vcl::StringView AMsg) { FErrorMsgList.emplace_back(AMsg); }

// Prefers the extended text of a known QvError when it is not blank, otherwise the exception's
// message. The object's description, unless blank, goes in front: "Item 5" and "Locked" are listed
// as "Item 5: Locked".
void TQvAutoConfirmationMaster::AddConvertedError(const vcl::Exception& E, vcl::StringView AObjectDesc) {
  String text = E.Message();
  if (const auto* error = dynamic_cast<const core::QvError*>(&E); error && error->Known() && !vcl::Trim(error->ExtendedText()).empty())
    text = error->ExtendedText();
  if (!vcl::Trim(AObjectDesc).empty()) text = String(AObjectDesc) + u": " + text;
  AddErrorMsg(text);
}

void TQvAutoConfirmationMaster::ShowResultDialog(vcl::TCustomForm* AParentForm, vcl::StringView ACaption,
                                                 vcl::StringView AResultText) {
  // With no errors collected a simple message is enough, and the result form is not built.
  if (FErrorMsgList.empty()) {
    core::QCLMessageBox::ShowSimpleMessage(AResultText, AParentForm);
    return;
  }
  RunWindowOnMainThread(ACaption, [&] {
    TQvConfirmationResultMessageForm form;
    form.SetCaption(ACaption);
    // The label sizes itself to this text, and its OnResize then lets ArrangeLabels move the
    // heading and the panel.
    form.ResultLabel()->SetCaption(AResultText);
    form.WarningsLabel()->SetCaption(SOperationErrorsLabel);
    String text = form.WarningsMemo()->Text();
    // Errors "A" and "B" become the lines "- A" and "- B". The list is not emptied here, so a
    // further call shows them again until Start clears it.
    for (const String& error : FErrorMsgList) text += u"- " + error + u"\r\n";
    form.WarningsMemo()->SetText(text);
    QCLDialog::ShowModal(&form, AParentForm);
  });
}

}  // namespace qcl
