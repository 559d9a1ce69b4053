#include "dynsql/RollInterfaces.h"

#include "runtime/QRLGuid.h"

namespace dynsql {

namespace {
constexpr const char16_t* kRollEmptyOID = u"0000000000";
}

TQvWhispererItem::TQvWhispererItem(const vcl::String& AID, const vcl::String& AHaderCaption)
    : fIdentification(qrl::QRLGuid::CreateNewPacked()), fID(AID), fHaderCaption(AHaderCaption) {}

vcl::IPtr<TQvWhispererItemAutoComplete> TQvWhispererItemAutoComplete::CreateError(const vcl::String& AHaderCaption) {
  auto item = vcl::New<TQvWhispererItemAutoComplete>(kRollEmptyOID, vcl::String(), AHaderCaption);
  item->MarkError();
  return item;
}

void TQvWhispererItems::First() {
  fActualItem = 0;
  fEof = fItems.empty();
}

bool TQvWhispererItems::Next() {
  const auto count = static_cast<vcl::Integer>(fItems.size());
  fEof = fActualItem + 1 >= count;
  if (fActualItem >= count - 1) return false;
  ++fActualItem;
  return true;
}

vcl::IPtr<IQvWhispererItem> TQvWhispererItems::GetItem() {
  if (fActualItem < 0 || fActualItem >= static_cast<vcl::Integer>(fItems.size())) return nullptr;
  return fItems[static_cast<size_t>(fActualItem)];
}

vcl::IPtr<IQvWhispererItem> TQvWhispererItems::FindItem(const vcl::String& AItemID) {
  for (const auto& item : fItems)
    if (item->GetIdentification() == AItemID) return item;
  return nullptr;
}

}  // namespace dynsql
