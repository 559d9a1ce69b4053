#include "businessui/QvInfoGridPanel.h"

#include "base/Format.h"
#include "base/SysUtils.h"
#include "ui/Graphics.h"

namespace businessui {

using vcl::Integer;
using vcl::String;

namespace {

qcl::TQvPanel* NewPart(TQvInfoGridPanel* AOwner) {
  auto* p = new qcl::TQvPanel(AOwner);
  p->SetParent(AOwner);
  p->SetBounds(0, 0, 60, 25);
  p->SetBevelOuter(vcl::bvNone);
  p->SetBevelInner(vcl::bvNone);
  return p;
}

}  // namespace

TQvInfoGridPanel::TQvInfoGridPanel(vcl::TComponent* AOwner) : qcl::TQCLPanel(AOwner) {
  SetBevelOuter(vcl::bvNone);
  SetBounds(0, 0, 269, 25);
}

TQvInfoGridPanel::~TQvInfoGridPanel() {
  if (OnFreed) OnFreed();
}

// The parts are made once the panel has a parent window (a window's client area needs one).
void TQvInfoGridPanel::SetParent(vcl::TWinControl* AParent) {
  qcl::TQCLPanel::SetParent(AParent);
  if (!AParent || fSummaryPanel) return;
  fSummaryPanel = NewPart(this);
  fLabelSummaryDesc = NewLabel(fSummaryPanel, String(u" ") + SInfoTotal, false);
  fActualLabel = NewLabel(fSummaryPanel, u"0 ", true);
  fLabelSummaryDividerDesc = NewLabel(fSummaryPanel, SInfoOf, false);
  fAllLabel = NewLabel(fSummaryPanel, u"0 ", true);
  fSpacePanel = NewPart(this);
  fSpacePanel->SetWidth(5);
  fSelectedPanel = NewPart(this);
  fLabelSelectedDesc = NewLabel(fSelectedPanel, String(u" ") + SInfoSelected, false);
  fSelectedLabel = NewLabel(fSelectedPanel, u"0 ", true);
  fRecordCountButton = new qcl::TQvButton(this);
  fRecordCountButton->SetName(u"btnRecordCount");
  fRecordCountButton->SetParent(this);
  fRecordCountButton->SetBounds(0, 0, 80, 25);
  fRecordCountButton->SetVisible(false);
  fRecordCountButton->SetHint(SInfoRecordCountHint);
  fRecordCountButton->SetShowHint(true);
  fRecordCountButton->OnClick = vcl::TNotifyEvent(this, &TQvInfoGridPanel::RecordCountClick);
  InitRecordCountButtonCaption();
  const vcl::Integer selected = fSelectedCount;
  fSelectedCount = -1;
  SetAllCount(fAllCount);
  SetActual(fActual);
  fSpacePanel->SetVisible(false);
  fSelectedPanel->SetVisible(false);
  SetSelectedCount(fMultiSelect ? selected : 0);
}

qcl::TQvLabel* TQvInfoGridPanel::NewLabel(qcl::TQvPanel* AParent, const String& ACaption, bool ABold) {
  auto* l = new qcl::TQvLabel(AParent);
  l->SetParent(AParent);
  l->SetAutoSize(true);
  l->SetCaption(ACaption);
  if (ABold) l->Font()->SetStyle(vcl::fsBold);
  return l;
}

void TQvInfoGridPanel::ShowSummary(TSummary AState) {
  if (!fSummaryPanel) return;
  if (fFiltered) {
    fLabelSummaryDesc->SetCaption(u"");
    fLabelSummaryDividerDesc->SetCaption(u"");
    fActualLabel->SetCaption(u"???");
    fAllLabel->SetCaption(u"");
    SetHint(SInfoFilteredHint);
    SetShowHint(true);
  } else if (AState == TSummary::NoRecords) {
    fLabelSummaryDesc->SetCaption(String(u" ") + SInfoNoRecords);
    fLabelSummaryDividerDesc->SetCaption(u"");
    fActualLabel->SetCaption(u"");
    fAllLabel->SetCaption(u"");
  } else {
    fLabelSummaryDesc->SetCaption(String(u" ") + SInfoRecord);
    fLabelSummaryDividerDesc->SetCaption(SInfoOf);
    fActualLabel->SetCaption(vcl::IntToStr(fActual) + u" ");
    fAllLabel->SetCaption(vcl::IntToStr(fAllCount) + u" ");
  }
  LayoutPart(fSummaryPanel);
  AutoWidth();
}

void TQvInfoGridPanel::SetAllCount(Integer AValue) {
  if (!fSummaryPanel) {
    fAllCount = AValue;
    return;
  }
  if (Paging()) {
    fAllCount = 0;
    fSummaryPanel->SetVisible(false);
    fRecordCountButton->SetVisible(true);
    AutoWidth();
    return;
  }
  fAllCount = AValue;
  if (AValue == 0) fActual = 0;
  ShowSummary(AValue != 0 ? TSummary::Records : TSummary::NoRecords);
}

void TQvInfoGridPanel::SetActual(Integer AValue) {
  if (!fSummaryPanel) {
    fActual = fAllCount == 0 ? 0 : AValue;
    return;
  }
  if (Paging()) {
    fActual = 0;
    return;
  }
  if (fAllCount == 0) {
    fActual = 0;
    ShowSummary(TSummary::NoRecords);
    return;
  }
  fActual = AValue;
  ShowSummary(TSummary::Records);
}

void TQvInfoGridPanel::SetSelectedCount(Integer AValue) {
  if (AValue == fSelectedCount) return;
  fSelectedCount = AValue;
  if (!fSummaryPanel) return;
  if (AValue <= 0) {
    fSpacePanel->SetVisible(false);
    fSelectedPanel->SetVisible(false);
    AutoWidth();
    return;
  }
  if (!fSelectedPanel->Visible()) {
    fSpacePanel->SetVisible(true);
    fSelectedPanel->SetVisible(true);
  }
  fSelectedLabel->SetCaption(vcl::IntToStr(AValue) + u" ");
  if (!Paging()) ShowSummary(fAllCount != 0 || fFiltered ? TSummary::Records : TSummary::NoRecords);
  LayoutPart(fSelectedPanel);
  AutoWidth();
}

void TQvInfoGridPanel::SetCounts(Integer AAllCount, Integer AActual, Integer ASelectedCount) {
  SetAllCount(AAllCount);
  SetActual(AActual);
  SetSelectedCount(ASelectedCount);
}

void TQvInfoGridPanel::SetMultiSelect(bool AValue) {
  fMultiSelect = AValue;
  if (!fSummaryPanel) return;
  if (AValue) return;
  fSpacePanel->SetVisible(false);
  fSelectedPanel->SetVisible(false);
  AutoWidth();
}

void TQvInfoGridPanel::InitRecordCountButtonCaption() {
  if (!fSummaryPanel) return;
  fRecordCountButton->SetCaption(SInfoRecordCount);
  FitButton();
}

void TQvInfoGridPanel::UpdateRecordCount() {
  if (!fSummaryPanel) return;
  if (fRecordCountButton->Visible()) RecordCountClick(fRecordCountButton);
}

void TQvInfoGridPanel::RecordCountClick(vcl::TObject*) {
  const Integer count = OnRecordCount ? OnRecordCount() : 0;
  const Integer position = OnRecordPosition ? OnRecordPosition() : 0;
  fRecordCountButton->SetCaption(count != 0 ? vcl::Format(u"Záznam: %0:d z %1:d", {position, count})
                                            : String(SInfoNoRecords));
  FitButton();
}

void TQvInfoGridPanel::FitButton() {
  vcl::TBitmap measure;
  measure.Canvas()->Font()->Assign(*fRecordCountButton->Font());
  fRecordCountButton->SetWidth(measure.Canvas()->TextWidth(fRecordCountButton->Caption()) + 1 + 23);
}

void TQvInfoGridPanel::LayoutPart(qcl::TQvPanel* APart) {
  if (!APart->Visible()) return;
  Integer x = fLeftTextSpace;
  Integer right = x;
  for (Integer i = 0; i < APart->ControlCount(); ++i) {
    vcl::TControl* c = APart->Controls(i);
    c->SetLeft(x);
    c->SetTop((APart->Height() - c->Height()) / 2);
    right = c->Left() + c->Width();
    x = right + 2;
  }
  APart->SetWidth(right + 2);
}

// From the left: the summary (or the record-count button), the 5-pixel gap, the selected part; the
// panel as wide as what it shows.
void TQvInfoGridPanel::AutoWidth() {
  if (!fSummaryPanel) return;
  Integer x = 0;
  for (vcl::TControl* part : std::initializer_list<vcl::TControl*>{fRecordCountButton, fSummaryPanel, fSpacePanel,
                                                                   fSelectedPanel}) {
    if (!part->Visible()) continue;
    part->SetBounds(x, 0, part->Width(), Height());
    x += part->Width();
  }
  SetWidth(x);
}

String TQvInfoGridPanel::Text() const {
  String out;
  if (!fSummaryPanel) return out;
  for (qcl::TQvPanel* part : {fSummaryPanel, fSelectedPanel}) {
    if (!part->Visible()) continue;
    for (Integer i = 0; i < part->ControlCount(); ++i) out += part->Controls(i)->Caption();
  }
  if (fRecordCountButton->Visible()) out = fRecordCountButton->Caption() + out;
  return out;
}

}  // namespace businessui
