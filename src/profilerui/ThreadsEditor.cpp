/*
 * Lays out a fixed modal dialog in code around one multi-line memo. The constructor does all the
 * building, and showing the form only moves the focus. The text is neither filled in nor checked
 * here, so the caller sets the memo's lines before showing and interprets them after an OK.
 */
#include "profilerui/ThreadsEditor.h"

#include "profilerui/ProfilerUITexts.h"

namespace profilerforms {

TfrmThreadsEditor::TfrmThreadsEditor(vcl::TComponent* AOwner) : vcl::TForm(AOwner) {
  SetName(u"frmThreadsEditor");
  SetCaption(SThreadsEditorCaption);
  SetBorderStyle(vcl::bsDialog);
  SetPosition(vcl::poOwnerFormCenter);
  Font()->SetName(u"Tahoma");
  Font()->SetHeight(-11);
  SetClientSize(234, 231);
  pnButtons = new qcl::TQCLPanel(this);
  pnButtons->SetName(u"pnButtons");
  pnButtons->SetParent(this);
  pnButtons->SetBevelOuter(vcl::bvNone);
  pnButtons->SetCaption(u"");
  pnButtons->SetHeight(36);
  pnButtons->SetAlign(vcl::alBottom);
  // ALeft counts within the 234 pixels of the panel: Storno ends at 154 + 75 = 229, 5 short of the
  // edge, and OK ends at 149, 5 before Storno.
  const auto button = [&](const vcl::Char* AName, const vcl::Char* ACaption, vcl::Integer ALeft, vcl::Integer AResult) {
    auto* b = new qcl::TQvButton(this);
    b->SetName(AName);
    b->SetParent(pnButtons);
    b->SetBounds(ALeft, 6, 75, 25);
    b->SetCaption(ACaption);
    b->SetModalResult(AResult);
    b->SetAnchors(vcl::akRight | vcl::akBottom);
    return b;
  };
  btnOK = button(u"btnOK", u"OK", 74, vcl::mrOk);
  btnCancel = button(u"btnCancel", u"Storno", 154, vcl::mrCancel);
  memThreads = new qcl::TQCLMemo(this);
  memThreads->SetName(u"memThreads");
  memThreads->SetParent(this);
  memThreads->SetAlign(vcl::alClient);
  memThreads->SetWordWrap(false);
  memThreads->SetScrollBars(vcl::ssBoth);
}

void TfrmThreadsEditor::DoShow() {
  vcl::TForm::DoShow();
  // SetFocus raises on a control that cannot take the focus, hence the test.
  if (memThreads->CanFocus()) memThreads->SetFocus();
}

}  // namespace profilerforms
