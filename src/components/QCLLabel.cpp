// The component library's label.
#include "components/QCLLabel.h"

#include "base/ComponentWatch.h"
#include "components/DataSetLinks.h"
#include "components/HelperTComponent.h"
#include "components/QCLFunc.h"
#include "components/QCLNamedColors.h"
#include "ui/Actions.h"
#include "ui/Graphics.h"

namespace qcl {

using vcl::Integer;
using vcl::String;

TQCLCustLabel::TQCLCustLabel(vcl::TComponent* AOwner) : vcl::TCustomLabel(AOwner) {
  PublishDataBinding<TQCLCustLabel>(&TQCLCustLabel::DataField, &TQCLCustLabel::SetDataField);
  SetControlStyle(ControlStyle() | vcl::csReplicatable);
  SetAutoSize(true);
  SetShowAccelChar(true);
}

TQCLCustLabel::~TQCLCustLabel() {
  // Withdrawn while the link still exists, since DataSource reads the source through it. The link
  // is then freed in the body, while the label's other members are still alive.
  if (vcl::TDataSource* source = DataSource()) source->RemoveFreeNotification(this);
  FDataLink.reset();
}

void TQCLCustLabel::CreateDataLink() {
  // A link of any kind counts, also one put in by SetDataLink, so callers cannot take it for a
  // field link.
  if (FDataLink) return;
  auto link = std::make_unique<TQvFieldDataLink>();
  link->SetControl(this);
  link->OnDataChange = vcl::TNotifyEvent(this, &TQCLCustLabel::DataChange);
  // Stored only when the control and the handler are set, so FDataLink never holds a half-prepared
  // link from here.
  FDataLink = std::move(link);
}

void TQCLCustLabel::SetDataLink(std::unique_ptr<vcl::TDataLink> ALink) {
  // The order matters: DataSource reads through FDataLink, so the old source must be released
  // before the link is replaced and the new one registered after it.
  if (vcl::TDataSource* source = DataSource()) source->RemoveFreeNotification(this);
  FDataLink = std::move(ALink);
  if (vcl::TDataSource* source = DataSource()) source->FreeNotification(this);
}

String TQCLCustLabel::DataField() const {
  auto* link = dynamic_cast<qvcl::TFieldDataLink*>(FDataLink.get());
  return link ? link->FieldName() : String();
}

void TQCLCustLabel::SetDataField(vcl::StringView AValue) {
  CreateDataLink();
  // A link of another kind has no field name to set, and the name is then dropped.
  if (auto* link = dynamic_cast<qvcl::TFieldDataLink*>(FDataLink.get())) link->SetFieldName(AValue);
  // Field data may contain an ampersand: "A&B" would otherwise show as "AB" with the B underlined.
  // Clearing the name later does not turn ShowAccelChar on again.
  if (!AValue.empty()) SetShowAccelChar(false);
}

vcl::TDataSource* TQCLCustLabel::DataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }

void TQCLCustLabel::SetDataSource(vcl::TDataSource* AValue) {
  CreateDataLink();
  // Setting the same source again keeps its registration. With null the link itself stays, only
  // without a source.
  if (vcl::TDataSource* old = FDataLink->DataSource(); old && old != AValue) old->RemoveFreeNotification(this);
  // The label shows the source's record at once: sizing itself to it runs OnResize, which may
  // close the form for good.
  if (!vcl::Survives(this, [&] { FDataLink->SetDataSource(AValue); })) return;
  if (AValue) {
    // Reached only if the label outlived the change, so a destroyed label is never registered with
    // the source.
    AValue->FreeNotification(this);
    SetShowAccelChar(false);
  }
}

bool TQCLCustLabel::FieldLinkActive() const {
  return dynamic_cast<qvcl::TFieldDataLink*>(FDataLink.get()) != nullptr &&
         TComponentHelper::IsDataLinkActive(this, FDataLink.get());
}

vcl::TField* TQCLCustLabel::Field() const {
  // The static cast relies on FieldLinkActive, which has already found the link to be a field
  // link.
  return FieldLinkActive() ? static_cast<qvcl::TFieldDataLink*>(FDataLink.get())->Field() : nullptr;
}

String TQCLCustLabel::FieldText() const {
  vcl::TField* field = Field();
  if (field == nullptr) return String();
  // Tested before the value is read, so a hidden date holding 0 gives the mask and not an empty
  // text that would reveal it.
  if (!TComponentHelper::FieldAccessible(this, FDataLink.get())) return kHiddenFieldText;
  const vcl::TFieldType type = field->DataType();
  // A date value of 0 stands for 30 December 1899 and is shown as no date. A null field goes on to
  // DisplayText.
  if ((type == vcl::ftDate || type == vcl::ftDateTime) && !field->IsNull() && field->AsDateTime() == 0) return String();
  return field->DisplayText();
}

// Without an active field link the caption stays as it is, but DataHook still runs. When the label
// is destroyed while its caption is set, DataHook must not be called.
void TQCLCustLabel::DataChange(vcl::TObject*) {
  // The label sizing itself to the field's text runs OnResize, which may close the form for good.
  if (FieldLinkActive() && !vcl::Survives(this, [this] { SetCaption(FieldText()); })) return;
  DataHook();
}

String TQCLCustLabel::GetLabelText() { return FieldLinkActive() ? FieldText() : Caption(); }

bool TQCLCustLabel::IsDataLinkActive() { return TComponentHelper::IsDataLinkActive(this, FDataLink.get()); }

bool TQCLCustLabel::GetDataLinkEnabled() { return TComponentHelper::GetDataLinkEnabled(this, FDataLink.get()); }

void TQCLCustLabel::SetDataLinkEnabled(bool Value) {
  TComponentHelper::SetDataLinkEnabled(this, FDataLink.get(), Value);
}

void TQCLCustLabel::CMGetDataLink(vcl::TMessage& M) {
  // The sender gets a plain pointer in Result; the label still owns the link, so the pointer holds
  // only until the link is replaced or freed.
  M.Result = IsDataLinkActive() ? reinterpret_cast<vcl::LRESULT>(FDataLink.get()) : 0;
}

void TQCLCustLabel::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TCustomLabel::Notification(AComponent, Operation);
  // Goes through SetDataSource so that the link lets go of the source and the label refreshes. It
  // stays the last step, because the refresh may destroy the label.
  if (Operation == vcl::opRemove && FDataLink && AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
}

// The control's own answer, else the link's: a data action (First, Next, ...) aimed at a bound
// label reaches the label's data set.
bool TQCLCustLabel::ExecuteAction(vcl::TBasicAction* AAction) {
  return vcl::TCustomLabel::ExecuteAction(AAction) || (IsDataLinkActive() && FDataLink->ExecuteAction(AAction));
}

bool TQCLCustLabel::UpdateAction(vcl::TBasicAction* AAction) {
  return vcl::TCustomLabel::UpdateAction(AAction) || (IsDataLinkActive() && FDataLink->UpdateAction(AAction));
}

// ---- Look

void TQCLCustLabel::ApplyLinkLook() {
  SetCursor(vcl::crHandPoint);
  // The underline is added to the styles already set, so a bold label stays bold.
  Font()->SetStyle(Font()->Style() | vcl::fsUnderline);
  Font()->SetColor(QCLNamedColors::Get(u"acl_LabelLink"));
  Invalidate();
}

void TQCLCustLabel::SetStyle(TQCLCustLabelStyle AValue) {
  if (FStyle == AValue) return;
  FStyle = AValue;
  if (FStyle == lsLink) ApplyLinkLook();
}

void TQCLCustLabel::WMQvStyleChanged(vcl::TMessage&) {
  // The font holds a fixed colour value, so the named colour has to be fetched again for the new
  // style.
  if (FStyle == lsLink) ApplyLinkLook();
}

void TQCLCustLabel::ApplyPanelColor() {
  vcl::TColor color = vcl::clNone;
  // The colour is used only when the container answers true; a null parent or one without the
  // interface leaves the font alone.
  if (auto* panel = dynamic_cast<IQvLabelOnPanel*>(Parent()); panel && panel->GetLabelFontColor(color))
    Font()->SetColor(color);
}

void TQCLCustLabel::SetParent(vcl::TWinControl* AParent) {
  vcl::TCustomLabel::SetParent(AParent);
  // Runs after the inherited call, since taking over the parent's font there would overwrite the
  // colour.
  ApplyPanelColor();
}

void TQCLCustLabel::SetVerticalUp(bool AValue) {
  FVerticalUp = AValue;
  // Only switching on clears the other direction: turning VerticalUp off while VerticalDown is set
  // leaves the text reading downwards.
  if (AValue) FVerticalDown = false;
  VerticalChanged();
}

void TQCLCustLabel::SetVerticalDown(bool AValue) {
  FVerticalDown = AValue;
  if (AValue) FVerticalUp = false;
  VerticalChanged();
}

void TQCLCustLabel::VerticalChanged() {
  // The label sizes itself to the turned text (as the font changes, then for the new bounds): its
  // OnResize may close the form for good.
  const vcl::TComponentWatch<TQCLCustLabel> self(this);
  // Orientation counts tenths of a degree anticlockwise, so 900 is a quarter turn up and 2700 a
  // quarter turn down. The change alone may already resize the label, hence the watch set up
  // before it.
  Font()->SetOrientation(FVerticalUp ? 900 : FVerticalDown ? 2700 : 0);
  if (!self || !vcl::Survives(this, [this] { AdjustBounds(); })) return;
  Invalidate();
}

void TQCLCustLabel::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // The size passed in is replaced: a text 60 wide and 13 high makes the label 13 wide and 60
  // high. An empty text gets the height of "Žy" as its width, so the label does not shrink to
  // nothing across, and a height of 0.
  if (AutoSize() && (FVerticalUp || FVerticalDown) && Canvas() != nullptr) {
    Canvas()->Font()->Assign(*Font());
    const String text = DisplayText();
    AWidth = Canvas()->TextHeight(text.empty() ? String(u"Žy") : text);
    AHeight = Canvas()->TextWidth(text);
  }
  vcl::TCustomLabel::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TQCLCustLabel::Paint() {
  if (FVerticalUp || FVerticalDown)
    PaintVertical();
  else
    vcl::TCustomLabel::Paint();
}

void TQCLCustLabel::PaintVertical() {
  const vcl::TRect client = ClientRect();
  vcl::TCanvas* canvas = Canvas();
  if (!Transparent()) {
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(client);
  }
  canvas->Font()->Assign(*Font());
  // Only the canvas font turns grey; the label's own font keeps its colour for when it is enabled
  // again.
  if (!Enabled()) canvas->Font()->SetColor(vcl::clGrayText);
  // Turned by the direction even when a parent's font (across) was taken over since: upwards the
  // text starts at the bottom-left corner, downwards at the top-right one.
  canvas->Font()->SetOrientation(FVerticalUp ? 900 : 2700);
  // A clear brush keeps TextOut from painting a box behind the letters, which would spoil a
  // transparent label.
  canvas->Brush()->SetStyle(vcl::bsClear);
  // The text turns about the point it is drawn at. In a client area 13 wide and 60 high, upward
  // text starts at (0, 60) and runs to the top, downward text starts at (13, 0) and runs to the
  // bottom.
  if (FVerticalUp)
    canvas->TextOut(0, client.Bottom, DisplayText());
  else
    canvas->TextOut(client.Right, 0, DisplayText());
}

}  // namespace qcl
