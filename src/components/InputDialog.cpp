// The platform's input query.
#include "components/InputDialog.h"

#include <algorithm>

#include "components/ComponentsTexts.h"
#include "components/QCLDialog.h"

namespace qcl {

using vcl::Integer;

namespace {

/// AText with every word wider than AWidth pixels of AFont broken into pieces that fit, one a line,
/// so that a wrapped label shows it whole (a word is kept whole by the wrapping otherwise).
vcl::String BreakLongWords(const vcl::TFont& AFont, vcl::StringView AText, Integer AWidth) {
  vcl::TCanvas canvas;
  canvas.Font()->Assign(AFont);
  const auto isBreak = [](vcl::Char AC) { return AC == u' ' || AC == u'\r' || AC == u'\n'; };
  // One character: a surrogate pair is not cut.
  const auto charLength = [](vcl::StringView AWord, size_t AAt) -> size_t {
    return AAt + 1 < AWord.size() && AWord[AAt] >= 0xD800 && AWord[AAt] <= 0xDBFF ? 2 : 1;
  };
  vcl::String result;
  size_t i = 0;
  while (i < AText.size()) {
    size_t end = i;
    while (end < AText.size() && !isBreak(AText[end])) ++end;
    const vcl::StringView word = AText.substr(i, end - i);
    if (canvas.TextWidth(word) <= AWidth) {
      result += word;
    } else {
      for (size_t start = 0; start < word.size();) {
        size_t length = charLength(word, start);  // at least one character a line
        while (start + length < word.size()) {
          const size_t longer = length + charLength(word, start + length);
          if (canvas.TextWidth(word.substr(start, longer)) > AWidth) break;
          length = longer;
        }
        result += word.substr(start, length);
        start += length;
        if (start < word.size()) result += u"\r\n";
      }
    }
    while (end < AText.size() && isBreak(AText[end])) result += AText[end++];
    i = end;
  }
  return result;
}

}  // namespace

TQvInputDialog::TQvInputDialog(vcl::TComponent* AOwner) : vcl::TForm(AOwner) {
  SetName(u"QvInputDialog");
  SetBorderStyle(vcl::bsDialog);
  SetColor(vcl::clBtnFace);
  SetBounds(0, 0, 480, 320);  // a frame to take off first: the client size is exact then
  SetClientSize(312, 80);

  pnBottom = new TQvPanel(this);
  pnBottom->SetName(u"pnBottom");
  pnBottom->SetParent(this);
  pnBottom->SetCaption(u"");
  pnBottom->SetBounds(0, 46, 312, 34);
  pnBottom->SetAlign(vcl::alBottom);
  pnBottom->SetTabOrder(1);
  pnBottom->SetBottomInModalDialog(true);

  pnButtons = new TQvPanel(this);
  pnButtons->SetName(u"pnButtons");
  pnButtons->SetParent(pnBottom);
  pnButtons->SetCaption(u"");
  pnButtons->SetBevelOuter(vcl::bvNone);
  pnButtons->SetBounds(63, 0, 168, 34);
  pnButtons->SetAlign(vcl::alRight);
  btnOK = new TQvButton(this);
  btnOK->SetName(u"btnOK");
  btnOK->SetParent(pnButtons);
  btnOK->SetBounds(6, 4, 75, 25);
  btnOK->SetCaption(u"OK");
  btnOK->SetDefault(true);
  btnOK->SetModalResult(vcl::mrOk);
  btnCancel = new TQvButton(this);
  btnCancel->SetName(u"btnCancel");
  btnCancel->SetParent(pnButtons);
  btnCancel->SetBounds(87, 4, 75, 25);
  btnCancel->SetCaption(SCancelButton);
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(vcl::mrCancel);

  pnHelp = new TQvPanel(this);
  pnHelp->SetName(u"pnHelp");
  pnHelp->SetParent(pnBottom);
  pnHelp->SetCaption(u"");
  pnHelp->SetBevelOuter(vcl::bvNone);
  // Right of the buttons' panel: right-aligned panels stand in the order of their right edges.
  pnHelp->SetBounds(pnBottom->Width(), 0, 81, 34);
  pnHelp->SetAlign(vcl::alRight);
  btnHelp = new TQvButton(this);
  btnHelp->SetName(u"btnHelp");
  btnHelp->SetParent(pnHelp);
  btnHelp->SetBounds(1, 4, 75, 25);
  btnHelp->SetCaption(SHelpButton);
  btnHelp->OnClick = vcl::TNotifyEvent(this, &TQvInputDialog::btnHelpClick);

  pnInput = new TQvPanel(this);
  pnInput->SetName(u"pnInput");
  pnInput->SetParent(this);
  pnInput->SetCaption(u"");
  pnInput->SetBevelOuter(vcl::bvNone);
  pnInput->SetBounds(0, 0, 312, 46);
  pnInput->SetAlign(vcl::alClient);
  pnInput->SetTabOrder(0);
  lblDescription = new TQvLabel(this);
  lblDescription->SetName(u"lblDescription");
  lblDescription->SetParent(pnInput);
  lblDescription->SetAutoSize(false);
  lblDescription->SetBounds(12, 16, 66, 13);
  edInput = new TQvEdit(this);
  edInput->SetName(u"edInput");
  edInput->SetParent(pnInput);
  edInput->SetBounds(84, 12, 217, 21);
  edInput->SetAnchors(vcl::akTop | vcl::akRight);
  edInput->SetTabOrder(0);
  SetActiveControl(edInput);
}

void TQvInputDialog::btnHelpClick(vcl::TObject*) {
  // The help system belongs to the host application; this module has none to open.
}

void TQvInputDialog::Prepare(vcl::StringView ACaption, vcl::StringView ADescription, vcl::StringView AValue,
                             Integer AHelpContext, Integer AWidthAddition, Integer AEditMaxLength,
                             Integer AHeightAddition, vcl::Char APasswordChar) {
  SetCaption(ACaption);
  edInput->SetMaxLength(AEditMaxLength);
  edInput->SetPasswordChar(APasswordChar);
  // An addition grows the query no larger than the screen and shrinks it no further than nothing.
  const auto grown = [](Integer ASize, Integer AAddition, Integer AScreen) {
    return static_cast<Integer>(
        std::clamp<vcl::Int64>(vcl::Int64{ASize} + AAddition, 0, std::max<vcl::Int64>(ASize, AScreen)));
  };
  if (AWidthAddition != 0) {
    const Integer growth = grown(ClientWidth(), AWidthAddition, vcl::Screen()->Width()) - ClientWidth();
    SetClientSize(ClientWidth() + growth, ClientHeight());
    edInput->SetWidth(edInput->Width() + growth);
  }
  if (AHeightAddition != 0) {
    const Integer growth = grown(ClientHeight(), AHeightAddition, vcl::Screen()->Height()) - ClientHeight();
    SetClientSize(ClientWidth(), ClientHeight() + growth);
    lblDescription->SetHeight(lblDescription->Height() + growth);
  }
  const Integer leftGap = edInput->Left() - (lblDescription->Left() + lblDescription->Width());
  const Integer rightGap = pnInput->Width() - (edInput->Left() + edInput->Width());

  FHelpContext = AHelpContext;
  if (FHelpContext <= 0) pnHelp->Hide();

  lblDescription->SetCaption(ADescription);
  lblDescription->SetAutoSize(true);
  if (ClientWidth() < lblDescription->Width() + 140) {
    const Integer oldHeight = lblDescription->Height();
    const Integer room = ClientWidth() - 140;
    lblDescription->SetWidth(room);
    lblDescription->SetWordWrap(true);
    lblDescription->SetCaption(BreakLongWords(*lblDescription->Font(), ADescription, room));
    lblDescription->AdjustBounds();
    SetClientSize(ClientWidth(), ClientHeight() + lblDescription->Height() - oldHeight);
  }
  const Integer editLeft = lblDescription->Left() + lblDescription->Width() + leftGap;
  edInput->SetBounds(editLeft, edInput->Top(), pnInput->Width() - rightGap - editLeft, edInput->Height());
  edInput->SetText(AValue);
  SetLeft((vcl::Screen()->Width() - Width()) / 2);
  SetTop((vcl::Screen()->Height() - Height()) / 2);
}

bool QvInputDialog(vcl::TCustomForm* AParentForm, vcl::StringView ACaption, vcl::StringView ADescription,
                   vcl::String& AValue, Integer AHelpContext, Integer AWidthAddition, Integer AEditMaxLength,
                   Integer AHeightAddition, vcl::Char APasswordChar) {
  // The form is made, shown and freed on the windows' thread while a calling worker waits; AValue
  // is set there only when the user confirmed.
  return AnswerOnMainThread(ACaption, [&] {
    const TDialogForm<TQvInputDialog> form(new TQvInputDialog(nullptr));
    form->Prepare(ACaption, ADescription, AValue, AHelpContext, AWidthAddition, AEditMaxLength, AHeightAddition,
                  APasswordChar);
    if (QCLDialog::ShowModal(form.Get(), AParentForm) != vcl::mrOk) return false;
    AValue = form->edInput->Text();
    return true;
  });
}

}  // namespace qcl
