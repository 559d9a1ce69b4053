#include "components/ChoiceDialog.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Classes.h"
#include "components/ComponentsTexts.h"
#include "components/QCLDialog.h"

namespace qcl {

using vcl::Integer;
using vcl::String;

namespace {
TQCLPanel* NewPanel(vcl::TForm* AForm, vcl::TWinControl* AParent, const char16_t* AName, vcl::TAlign AAlign) {
  auto* p = new TQCLPanel(AForm);
  p->SetName(AName);
  p->SetParent(AParent);
  p->SetCaption(u"");
  p->SetBevelOuter(vcl::bvNone);
  p->SetAlign(AAlign);
  return p;
}

TQCLButton* NewButton(vcl::TForm* AForm, vcl::TWinControl* AParent, const char16_t* AName, const char16_t* ACaption,
                      Integer ALeft) {
  auto* b = new TQCLButton(AForm);
  b->SetName(AName);
  b->SetParent(AParent);
  b->SetBounds(ALeft, 4, 75, 25);
  b->SetCaption(ACaption);
  return b;
}
}  // namespace

TChoiceDialogForm::TChoiceDialogForm(vcl::TComponent* AOwner)
    : vcl::TForm(AOwner), FHints(std::make_unique<vcl::TStringList>()) {
  SetName(u"ChoiceDialogForm");
  SetCaption(u"ChoiceDialogForm");
  SetBorderStyle(vcl::bsDialog);
  SetBounds(0, 0, 480, 320);
  SetClientSize(295, 139);

  pnAllBottom = NewPanel(this, this, u"pnAllBottom", vcl::alBottom);
  pnAllBottom->SetHeight(77);
  pnBottom = NewPanel(this, pnAllBottom, u"pnBottom", vcl::alBottom);
  pnBottom->SetHeight(33);
  pnBottom->SetBottomInModalDialog(true);
  pnInfo = NewPanel(this, pnAllBottom, u"pnInfo", vcl::alClient);
  lblInfo = new TQCLLabel(this);
  lblInfo->SetName(u"lblInfo");
  lblInfo->SetParent(pnInfo);
  lblInfo->SetAutoSize(false);
  lblInfo->SetWordWrap(true);
  lblInfo->SetBounds(8, 2, 277, 40);
  lblInfo->SetCaption(u"");
  pnButtons = NewPanel(this, pnBottom, u"pnButtons", vcl::alRight);
  pnButtons->SetWidth(168);
  btnOK = NewButton(this, pnButtons, u"btnOK", u"OK", 6);
  btnOK->SetDefault(true);
  btnOK->OnClick = vcl::TNotifyEvent(this, &TChoiceDialogForm::btnOKClick);
  btnCancel = NewButton(this, pnButtons, u"btnCancel", SCancelButton, 87);
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(vcl::mrCancel);
  pnHelp = NewPanel(this, pnBottom, u"pnHelp", vcl::alRight);
  pnHelp->SetWidth(81);
  btnHelp = NewButton(this, pnHelp, u"btnHelp", SHelpButton, 1);
  btnHelp->OnClick = vcl::TNotifyEvent(this, &TChoiceDialogForm::btnHelpClick);

  pnClient = NewPanel(this, this, u"pnClient", vcl::alClient);
  pnClient->SetTabOrder(0);  // the choices come first: the dialog opens with the focus on them
  // The radio group keeps 5 pixels of the panel free on every side.
  rgChoices = new TQvRadioGroup(this);
  rgChoices->SetName(u"rgChoices");
  rgChoices->SetParent(pnClient);
  rgChoices->SetBounds(5, 5, pnClient->Width() - 10, pnClient->Height() - 10);
  rgChoices->SetAnchors(vcl::akLeft | vcl::akTop | vcl::akRight | vcl::akBottom);
  rgChoices->OnClick = vcl::TNotifyEvent(this, &TChoiceDialogForm::rgChoicesClick);
}

TChoiceDialogForm::~TChoiceDialogForm() = default;

void TChoiceDialogForm::SetHintIndex(Integer AIndex) {
  if (FHints->Count() == 0) return;
  const Integer line = AIndex < 0 ? 0 : std::min(AIndex, FHints->Count() - 1);
  if (!FHints->Strings(line).empty()) lblInfo->SetCaption(FHints->Strings(line));
}

void TChoiceDialogForm::btnOKClick(vcl::TObject*) {
  if (rgChoices->ItemIndex() >= 0) SetModalResult(vcl::mrOk);
}

void TChoiceDialogForm::btnHelpClick(vcl::TObject*) {
  // The help system belongs to the host application; this module has none to open.
}

void TChoiceDialogForm::rgChoicesClick(vcl::TObject*) {
  SetHintIndex(rgChoices->ItemIndex());
  ShowChoice(rgChoices->ItemIndex());
}

void TChoiceDialogForm::ScrollChoices(Integer AMaxWidth) {
  if (sbChoices) return;
  sbChoices = new TQCLScrollBox(this);
  sbChoices->SetName(u"sbChoices");
  sbChoices->SetParent(pnClient);
  sbChoices->SetAlign(vcl::alClient);
  // The group keeps the height that gives every choice its line; the box shows what room is left.
  rgChoices->SetAnchors(vcl::akLeft | vcl::akTop | vcl::akRight);
  const Integer full = rgChoices->Height();
  rgChoices->SetParent(sbChoices);
  SetWidth(std::min(AMaxWidth, Width() + vcl::GetSystemMetrics(vcl::SM_CXVSCROLL)));
  rgChoices->SetBounds(5, 5, sbChoices->ClientWidth() - 10, full);
  sbChoices->ContentChanged();
}

void TChoiceDialogForm::ShowChoice(Integer AIndex) {
  vcl::TControl* button = sbChoices ? rgChoices->Buttons(AIndex) : nullptr;
  if (!button) return;
  // The choice's line, in the box's client coordinates as the content now stands, with the margin.
  const Integer top = rgChoices->Top() + button->Top() - 5;
  const Integer bottom = rgChoices->Top() + button->Top() + button->Height() + 5;
  if (top < 0) sbChoices->ScrollTo(sbChoices->Position() + top);
  else if (bottom > sbChoices->ClientHeight())
    sbChoices->ScrollTo(sbChoices->Position() + bottom - sbChoices->ClientHeight());
}

void TChoiceDialogForm::ChoiceDblClick(vcl::TObject*) { btnOK->Click(); }

Integer ExecuteChoiceDialog(vcl::TCustomForm* AParentForm, vcl::StringView ACaption, std::span<const String> AItems,
                            Integer ADefaultIndex, Integer AHelpContext, vcl::StringView AHints) {
  // The form is made, laid out, shown and freed on the windows' thread while a calling worker waits.
  return AnswerOnMainThread(ACaption, [&]() -> Integer {
    std::vector<Integer> map;
    const TDialogForm<TChoiceDialogForm> form(new TChoiceDialogForm(nullptr));
    if (!AHints.empty()) {
      form->Hints()->SetText(AHints);
    } else {
      const Integer info = form->pnInfo->Height();
      form->pnInfo->Hide();
      form->pnAllBottom->SetHeight(form->pnAllBottom->Height() - info);
      form->SetClientSize(form->ClientWidth(), form->ClientHeight() - info);
    }
    form->SetCaption(ACaption);
    vcl::TCanvas measure;
    measure.Font()->Assign(*form->Font());
    Integer needed = measure.TextWidth(ACaption) + 50;
    measure.Font()->Assign(*form->rgChoices->Font());
    Integer defaultIndex = ADefaultIndex;
    for (size_t i = 0; i < AItems.size(); ++i) {
      const Integer index = static_cast<Integer>(i);
      if (AItems[i].empty()) {
        // The empty entry is left out; the default index follows the entries that stay.
        if (ADefaultIndex == index)
          defaultIndex = -1;
        else if (ADefaultIndex > index && defaultIndex >= 0)
          --defaultIndex;
        continue;
      }
      form->rgChoices->Items()->Add(AItems[i]);
      map.push_back(index);
      needed = std::max(needed, measure.TextWidth(AItems[i]));
    }
    for (Integer i = 0; i < form->rgChoices->ButtonCount(); ++i)
      form->rgChoices->Buttons(i)->OnDblClick =
          vcl::TNotifyEvent(form.Get(), &TChoiceDialogForm::ChoiceDblClick);
    // A default before the first choice takes the first, one past the last the last (as a hint
    // index past the hint lines takes the last line).
    if (defaultIndex < 0) defaultIndex = 0;
    if (defaultIndex >= form->rgChoices->Items()->Count()) defaultIndex = form->rgChoices->Items()->Count() - 1;
    form->rgChoices->SetItemIndex(defaultIndex);
    form->SetHintIndex(defaultIndex);

    form->SetHelpContext(AHelpContext);
    if (AHelpContext < 1) {
      const Integer help = form->pnHelp->Width();
      form->pnHelp->Hide();
      form->SetClientSize(form->ClientWidth() - help, form->ClientHeight());
    }
    needed += 60;
    if (form->rgChoices->Width() < needed) form->SetWidth(form->Width() + needed - form->rgChoices->Width());
    const Integer count = form->rgChoices->Items()->Count();
    if (count > 1) {
      const double line = 1.8 * measure.TextHeight(u"Wy");
      form->SetHeight(form->Height() + static_cast<Integer>(std::nearbyint(line)) * (count - 1));
    }

    // Centred on the work area of the reference form's monitor, in its own coordinates.
    vcl::TCustomForm* reference = AParentForm ? AParentForm : form.Get();
    const vcl::TRect work = vcl::Screen()->MonitorFromPoint({reference->Left(), reference->Top()}).WorkareaRect;
    // A choice or caption wider than the work area (a long path) would push the buttons off it: the
    // dialog keeps to the work area and the long text is cut at its edge.
    if (form->Width() > work.Width()) form->SetWidth(work.Width());
    if (form->Hints()->Count() > 0) {
      String longest;
      for (Integer i = 0; i < form->Hints()->Count(); ++i)
        if (form->Hints()->Strings(i).size() > longest.size()) longest = form->Hints()->Strings(i);
      TQCLLabel* label = form->lblInfo;
      const String caption = label->Caption();
      label->SetCaption(longest);
      label->SetWidth(form->pnInfo->ClientWidth() - 10);
      label->SetAutoSize(true);
      label->AdjustBounds();
      const Integer needHeight = label->Height() + 5;
      label->SetAutoSize(false);
      label->SetCaption(caption);
      label->SetWidth(form->pnInfo->ClientWidth() - 10);
      form->SetHeight(form->Height() + needHeight - form->pnInfo->Height());
      form->pnAllBottom->SetHeight(needHeight + form->pnBottom->Height());
      label->SetHeight(needHeight);
    }
    // More choices than the work area's height shows: they scroll, each on its line.
    if (form->Height() > work.Height()) form->ScrollChoices(work.Width());
    const Integer height = std::min(form->Height(), work.Height());
    form->SetBounds(work.Left + (work.Width() - form->Width()) / 2, work.Top + (work.Height() - height) / 2,
                    form->Width(), height);
    form->ShowChoice(defaultIndex);
    if (QCLDialog::ShowModal(form.Get(), AParentForm) != vcl::mrOk) return -1;
    const Integer chosen = form->rgChoices->ItemIndex();
    return chosen >= 0 && chosen < static_cast<Integer>(map.size()) ? map[static_cast<size_t>(chosen)] : -1;
  });
}

}  // namespace qcl
