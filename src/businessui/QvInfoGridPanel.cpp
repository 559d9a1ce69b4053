/*
 * Shows record counts in a row of small parts: a summary or a count button, then a gap and the
 * selected-rows part. The setters store the values, and SetParent creates the parts and replays
 * what was stored before, so counts may be set on a panel that has no parent yet. After that each
 * change follows one path: captions are set, LayoutPart places the labels and sizes their part,
 * and AutoWidth lines up the visible parts and, with FAutoSize, fits the panel. Paging is asked
 * afresh on each update and decides between summary and button.
 */
#include "businessui/QvInfoGridPanel.h"

#include "base/ComponentWatch.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "businessui/BusinessUITexts.h"
#include "components/QCLBevel.h"
#include "ui/Graphics.h"
#include "ui/Themes.h"

namespace businessui {

using vcl::Integer;
using vcl::String;

namespace {

/// A part without bevels, in the tab sheet's gray under the system look with styles on and
/// showing the info panel's background otherwise; a part with texts (ABoxed) then also holds a
/// raised box filling it.
qcl::TQvPanel* NewPart(TQvInfoGridPanel* AOwner, bool ABoxed) {
  auto* p = new qcl::TQvPanel(AOwner);
  p->SetParent(AOwner);
  p->SetBounds(0, 0, 60, 25);
  p->SetBevelOuter(vcl::bvNone);
  p->SetBevelInner(vcl::bvNone);
  const bool systemLook = vcl::StyleServices()->Enabled() && !vcl::TStyleManager::IsCustomStyleActive();
  p->SetPanelColorScheme(systemLook ? qcl::pcTabSheetGray : qcl::pcTransparent);
  if (systemLook && ABoxed) {
    auto* box = new qcl::TQvBevel(p);
    box->SetParent(p);
    box->SetShape(vcl::bsBox);
    box->SetStyle(vcl::bsRaised);
    // The client alignment also marks the box for LayoutPart, which skips aligned controls when it
    // places the labels.
    box->SetAlign(vcl::alClient);
  }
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
  // FSummaryPanel doubles as the sign that the parts exist: other methods test it before touching
  // a part, and a later change of parent keeps the parts already made.
  if (!AParent || FSummaryPanel) return;
  FSummaryPanel = NewPart(this, true);
  // Creation order matters: LayoutPart and Text walk a part's controls by index, so the labels
  // read from left to right as they are made here.
  FLabelSummaryDesc = NewLabel(FSummaryPanel, String(u" ") + SInfoTotal, false);
  FActualLabel = NewLabel(FSummaryPanel, u"0 ", true);
  FLabelSummaryDividerDesc = NewLabel(FSummaryPanel, SInfoOf, false);
  FAllLabel = NewLabel(FSummaryPanel, u"0 ", true);
  FSpacePanel = NewPart(this, false);
  FSpacePanel->SetWidth(5);
  FSelectedPanel = NewPart(this, true);
  FLabelSelectedDesc = NewLabel(FSelectedPanel, String(u" ") + SInfoSelected, false);
  FSelectedLabel = NewLabel(FSelectedPanel, u"0 ", true);
  FRecordCountButton = new qcl::TQvButton(this);
  FRecordCountButton->SetName(u"btnRecordCount");
  FRecordCountButton->SetParent(this);
  FRecordCountButton->SetBounds(0, 0, 80, 25);
  FRecordCountButton->SetVisible(false);
  FRecordCountButton->SetHint(SInfoRecordCountHint);
  FRecordCountButton->SetShowHint(true);
  FRecordCountButton->OnClick = vcl::TNotifyEvent(this, &TQvInfoGridPanel::RecordCountClick);
  InitRecordCountButtonCaption();
  // SetSelectedCount ignores an unchanged value, so the stored count is put aside and the field
  // reset to -1. A count of 3 set before the parent would otherwise equal the field and never be
  // shown.
  const vcl::Integer selected = FSelectedCount;
  FSelectedCount = -1;
  SetAllCount(FAllCount);
  SetActual(FActual);
  // Hidden before the replay below, because SetSelectedCount shows the gap and the selected part
  // only when it finds that part hidden.
  FSpacePanel->SetVisible(false);
  FSelectedPanel->SetVisible(false);
  SetSelectedCount(FMultiSelect ? selected : 0);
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
  if (!FSummaryPanel) return;
  // The filter outranks AState: the numbers give way to the question marks, while FActual and
  // FAllCount keep their values.
  if (FFiltered) {
    FLabelSummaryDesc->SetCaption(u"");
    FLabelSummaryDividerDesc->SetCaption(u"");
    FActualLabel->SetCaption(u"???");
    FAllLabel->SetCaption(u"");
    SetHint(SInfoFilteredHint);
    SetShowHint(true);
  } else if (AState == TSummary::NoRecords) {
    FLabelSummaryDesc->SetCaption(String(u" ") + SInfoNoRecords);
    FLabelSummaryDividerDesc->SetCaption(u"");
    FActualLabel->SetCaption(u"");
    FAllLabel->SetCaption(u"");
  } else {
    FLabelSummaryDesc->SetCaption(String(u" ") + SInfoRecord);
    FLabelSummaryDividerDesc->SetCaption(SInfoOf);
    FActualLabel->SetCaption(vcl::IntToStr(FActual) + u" ");
    FAllLabel->SetCaption(vcl::IntToStr(FAllCount) + u" ");
  }
  LayoutPart(FSummaryPanel);
  AutoWidth();
}

// The record-count button stands in for the summary while the dataset pages; both never show at once,
// and leaving paging mode brings the summary back.
void TQvInfoGridPanel::ShowSummaryOrButton(bool AButton) {
  // The parts must exist already. Nothing is moved here, so the callers run AutoWidth afterwards,
  // directly or through ShowSummary.
  FSummaryPanel->SetVisible(!AButton);
  FRecordCountButton->SetVisible(AButton);
}

void TQvInfoGridPanel::SetAllCount(Integer AValue) {
  if (!FSummaryPanel) {
    FAllCount = AValue;
    return;
  }
  if (Paging()) {
    FAllCount = 0;
    ShowSummaryOrButton(true);
    AutoWidth();
    return;
  }
  // The summary has to be visible before ShowSummary fills it, since LayoutPart passes over a
  // hidden part and would leave its old width.
  ShowSummaryOrButton(false);
  FAllCount = AValue;
  if (AValue == 0) FActual = 0;
  ShowSummary(AValue != 0 ? TSummary::Records : TSummary::NoRecords);
}

void TQvInfoGridPanel::SetActual(Integer AValue) {
  if (!FSummaryPanel) {
    FActual = FAllCount == 0 ? 0 : AValue;
    return;
  }
  if (Paging()) {
    FActual = 0;
    return;
  }
  if (FAllCount == 0) {
    FActual = 0;
    ShowSummary(TSummary::NoRecords);
    return;
  }
  FActual = AValue;
  ShowSummary(TSummary::Records);
}

void TQvInfoGridPanel::SetSelectedCount(Integer AValue) {
  if (AValue == FSelectedCount) return;
  // Stored even without parts, for SetParent to replay.
  FSelectedCount = AValue;
  if (!FSummaryPanel) return;
  if (AValue <= 0) {
    FSpacePanel->SetVisible(false);
    FSelectedPanel->SetVisible(false);
    AutoWidth();
    return;
  }
  if (!FSelectedPanel->Visible()) {
    FSpacePanel->SetVisible(true);
    FSelectedPanel->SetVisible(true);
    ShowSummaryOrButton(Paging());
  }
  FSelectedLabel->SetCaption(vcl::IntToStr(AValue) + u" ");
  if (!Paging()) ShowSummary(FAllCount != 0 || FFiltered ? TSummary::Records : TSummary::NoRecords);
  LayoutPart(FSelectedPanel);
  AutoWidth();
}

void TQvInfoGridPanel::SetCounts(Integer AAllCount, Integer AActual, Integer ASelectedCount) {
  // The total goes first because SetActual forces the record number to 0 while the total is 0:
  // with the order reversed, 5 of 120 on a fresh panel would lose the 5.
  SetAllCount(AAllCount);
  SetActual(AActual);
  SetSelectedCount(ASelectedCount);
}

void TQvInfoGridPanel::SetMultiSelect(bool AValue) {
  FMultiSelect = AValue;
  if (!FSummaryPanel) return;
  if (AValue) return;
  FSpacePanel->SetVisible(false);
  FSelectedPanel->SetVisible(false);
  AutoWidth();
}

void TQvInfoGridPanel::InitRecordCountButtonCaption() {
  if (!FSummaryPanel) return;
  FRecordCountButton->SetCaption(SInfoRecordCount);
  FitButton();
}

void TQvInfoGridPanel::UpdateRecordCount() {
  if (!FSummaryPanel) return;
  if (FRecordCountButton->Visible()) RecordCountClick(FRecordCountButton);
}

void TQvInfoGridPanel::RecordCountClick(vcl::TObject*) {
  // Counting asks the data, whose handlers may close the form for good, with this panel.
  Integer count = 0, position = 0;
  // The results land in locals and no member is touched once Survives reports the panel gone. A
  // handler that is not set leaves its value at 0, and a count of 0 gives the no-records caption.
  if (OnRecordCount && !vcl::Survives(this, [&] { count = OnRecordCount(); })) return;
  if (OnRecordPosition && !vcl::Survives(this, [&] { position = OnRecordPosition(); })) return;
  FRecordCountButton->SetCaption(count != 0 ? vcl::Format(SInfoRecordOfCount, {position, count})
                                            : String(SInfoNoRecords));
  FitButton();
}

void TQvInfoGridPanel::FitButton() {
  vcl::TBitmap measure;
  measure.Canvas()->Font()->Assign(*FRecordCountButton->Font());
  // Measured on a bitmap with the button's own font; a caption 76 pixels wide makes the button 76
  // + 1 + 23 = 100 wide.
  FRecordCountButton->SetWidth(measure.Canvas()->TextWidth(FRecordCountButton->Caption()) + 1 + 23);
  // The parts right of the button follow its new width, and the panel fits them.
  AutoWidth();
}

void TQvInfoGridPanel::SetAutoSize(bool AValue) {
  if (AValue == FAutoSize) return;
  FAutoSize = AValue;
  AutoWidth();
}

void TQvInfoGridPanel::SetLeftTextSpace(Integer AValue) {
  if (AValue == FLeftTextSpace) return;
  FLeftTextSpace = AValue;
  Relayout();
}

void TQvInfoGridPanel::Resize() {
  Relayout();
  qcl::TQCLPanel::Resize();
}

void TQvInfoGridPanel::Relayout() {
  // AutoWidth may change the panel's width and so come back here through Resize; the flag stops
  // that second round, and the scope exit clears it even after an exception.
  if (!FSummaryPanel || FRelayingOut) return;
  FRelayingOut = true;
  vcl::TScopeExit done([this] { FRelayingOut = false; });
  for (qcl::TQvPanel* part : {FSummaryPanel, FSelectedPanel}) {
    // The height comes first, as LayoutPart centres the labels in it.
    part->SetHeight(Height());
    LayoutPart(part);
  }
  AutoWidth();
}

void TQvInfoGridPanel::LayoutPart(qcl::TQvPanel* APart) {
  if (!APart->Visible()) return;
  // With a margin of 5 and labels 40 and 10 wide, the labels start at 5 and 47 and the part
  // becomes 57 + 2 = 59 wide.
  Integer x = FLeftTextSpace;
  Integer right = x;
  for (Integer i = 0; i < APart->ControlCount(); ++i) {
    vcl::TControl* c = APart->Controls(i);
    if (c->Align() != vcl::alNone) continue;  // the box, filling the part by its alignment
    c->SetLeft(x);
    c->SetTop((APart->Height() - c->Height()) / 2);
    right = c->Left() + c->Width();
    x = right + 2;
  }
  APart->SetWidth(right + 2);
}

// From the left: the summary (or the record-count button), the 5-pixel gap, the selected part; with
// AutoSize the panel as wide as what it shows.
void TQvInfoGridPanel::AutoWidth() {
  if (!FSummaryPanel) return;
  Integer x = 0;
  for (vcl::TControl* part : std::initializer_list<vcl::TControl*>{FRecordCountButton, FSummaryPanel, FSpacePanel,
                                                                   FSelectedPanel}) {
    // A hidden part takes no room: a summary of 120, the gap of 5 and a selected part of 80 start
    // at 0, 120 and 125 and make the panel 205 wide.
    if (!part->Visible()) continue;
    part->SetBounds(x, 0, part->Width(), Height());
    x += part->Width();
  }
  if (FAutoSize) SetWidth(x);
}

String TQvInfoGridPanel::Text() const {
  String out;
  if (!FSummaryPanel) return out;
  for (qcl::TQvPanel* part : {FSummaryPanel, FSelectedPanel}) {
    if (!part->Visible()) continue;
    for (Integer i = 0; i < part->ControlCount(); ++i) out += part->Controls(i)->Caption();
  }
  // The button stands leftmost, so its caption goes in front; the summary is hidden then, and the
  // text gathered so far comes from the selected part alone.
  if (FRecordCountButton->Visible()) out = FRecordCountButton->Caption() + out;
  return out;
}

}  // namespace businessui
