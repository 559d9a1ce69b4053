// The data-link and data-protection questions of data-aware controls.
#include "components/HelperTComponent.h"

#include "base/SysUtils.h"
#include "components/DataSetIntf.h"
#include "components/DataSetLinks.h"

namespace qcl {

namespace {

// Null passes through as null, so callers can treat a missing link as their default case. The
// pointer form of dynamic_cast answers null for a wrong class instead of throwing, hence the
// explicit raise.
qvcl::TFieldDataLink* AsFieldLink(vcl::TDataLink* ADataLink) {
  if (ADataLink == nullptr) return nullptr;
  auto* link = dynamic_cast<qvcl::TFieldDataLink*>(ADataLink);
  if (link == nullptr) throw vcl::EInvalidCast(u"Invalid class typecast");
  return link;
}

}  // namespace

bool TComponentHelper::HasDataSource(const vcl::TComponent*, const vcl::TDataLink* ADataLink) {
  return ADataLink != nullptr && ADataLink->DataSource() != nullptr;
}

bool TComponentHelper::IsDataLinkActive(const vcl::TComponent* AComponent, const vcl::TDataLink* ADataLink) {
  // A null link fails this cast too and ends in HasDataSource, which answers False. A field link
  // of another class also skips the stricter test, so a data source alone makes it active.
  if (const auto* field = dynamic_cast<const TQvFieldDataLink*>(ADataLink))
    return field->DataSource() != nullptr && !field->FieldName().empty() && field->DataSource()->DataSet() != nullptr;
  return HasDataSource(AComponent, ADataLink);
}

bool TComponentHelper::GetDataLinkEnabled(const vcl::TComponent* AComponent, vcl::TDataLink* ADataLink) {
  if (!IsDataLinkActive(AComponent, ADataLink)) return false;
  auto* link = dynamic_cast<IQvDataSetDataLink*>(ADataLink);
  return link != nullptr && link->GetEnabled();
}

// A request on an inactive link is dropped, not remembered; for a TQvFieldDataLink that includes
// one whose field name is still empty.
void TComponentHelper::SetDataLinkEnabled(const vcl::TComponent* AComponent, vcl::TDataLink* ADataLink, bool Value) {
  if (!IsDataLinkActive(AComponent, ADataLink)) return;
  if (auto* link = dynamic_cast<IQvDataSetDataLink*>(ADataLink)) link->SetEnabled(Value);
}

bool TComponentHelper::GetDataLinkReadOnly(const vcl::TComponent*, vcl::TDataLink* ADataLink, bool ADefault) {
  qvcl::TFieldDataLink* link = AsFieldLink(ADataLink);
  // Both tests guard the call because && binds tighter than the conditional: a link without a data
  // source and ADefault True gives True.
  return link != nullptr && link->DataSource() != nullptr ? link->ReadOnly() : ADefault;
}

void TComponentHelper::SetDataLinkReadOnly(const vcl::TComponent*, vcl::TDataLink* ADataLink, bool Value) {
  qvcl::TFieldDataLink* link = AsFieldLink(ADataLink);
  // Without a data source the value is lost, so a caller must set it again once a source is
  // attached.
  if (link != nullptr && link->DataSource() != nullptr) link->SetReadOnly(Value);
}

void TComponentHelper::UpdateDataLinkReadOnly(const vcl::TComponent* AComponent, vcl::TDataLink* ADataLink,
                                              bool Value) {
  SetDataLinkReadOnly(AComponent, ADataLink, Value);
}

bool TComponentHelper::FieldAccessible(const vcl::TComponent* AComponent, vcl::TDataLink* ADataLink) {
  auto* link = dynamic_cast<TQvFieldDataLink*>(ADataLink);
  // The order matters, as each pointer is tested before the next test goes through it. Unlike the
  // read-only methods, a link of another class counts as accessible here and does not raise.
  if (link == nullptr || link->DataSource() == nullptr || link->DataSource()->DataSet() == nullptr ||
      link->Field() == nullptr)
    return true;
  return AccessibleByField(AComponent, link->DataSource()->DataSet(), link->Field());
}

bool TComponentHelper::Accessible(const vcl::TComponent*, vcl::TDataSet* ADataSet, const vcl::String& AFieldName,
                                  const vcl::String& AObjectLinkField) {
  return cmpl::Accessible(ADataSet, AFieldName, AObjectLinkField);
}

bool TComponentHelper::AccessibleByField(const vcl::TComponent*, vcl::TDataSet* ADataSet, vcl::TField* AField) {
  // A null data set also gives null here and so allows access; AField is handed on unchecked.
  auto* protection = dynamic_cast<IQvDatasetDataProtection*>(ADataSet);
  return protection == nullptr || protection->AccessibleByField(AField);
}

bool TComponentHelper::IsCaptionStored(const vcl::TComponent* AComponent, const vcl::TDataLink* ADataLink,
                                       const vcl::String& ACaption) {
  // With an inactive link on a component named Edit1, "EDIT1" is not stored but "Customer" is;
  // without a component any non-empty caption is.
  return !IsDataLinkActive(AComponent, ADataLink) && !ACaption.empty() &&
         (AComponent == nullptr || !vcl::AnsiSameText(ACaption, AComponent->Name()));
}

bool TComponentHelper::IsDefaultCaption(const vcl::TComponent*, const vcl::TDataLink*, const vcl::String&) {
  return false;
}

vcl::IPtr<qrl::IQvApplicationContext> TComponentHelper::GetAppContext(const vcl::TComponent* AComponent) {
  // Only the direct owner is asked, not owners further up. A missing owner, or one that answers
  // null, falls through to the global context.
  if (AComponent != nullptr)
    if (auto* owner = dynamic_cast<qrl::IQvAppContext*>(AComponent->Owner()))
      if (vcl::IPtr<qrl::IQvApplicationContext> context = owner->GetAppContext()) return context;
  return qrl::GetGlobalAppContext();
}

}  // namespace qcl
