/*
 * Builds suggestion items, each stamped with its own new identification, and walks a list of them
 * with a cursor that First resets, Next moves and GetItem reads.
 */
#include "dynsql/RollInterfaces.h"

#include "runtime/QRLGuid.h"

namespace dynsql {

namespace {
constexpr const char16_t* kRollEmptyOID = u"0000000000";
}

TQvWhispererItem::TQvWhispererItem(const vcl::String& AID, const vcl::String& AHaderCaption)
    : FIdentification(qrl::QRLGuid::CreateNewPacked()), FID(AID), FHaderCaption(AHaderCaption) {}

vcl::IPtr<TQvWhispererItemAutoComplete> TQvWhispererItemAutoComplete::CreateError(const vcl::String& AHaderCaption) {
  auto item = vcl::New<TQvWhispererItemAutoComplete>(kRollEmptyOID, vcl::String(), AHaderCaption);
  item->MarkError();
  return item;
}

void TQvWhispererItems::First() {
  FActualItem = 0;
  FEof = FItems.empty();
}

bool TQvWhispererItems::Next() {
  const auto count = static_cast<vcl::Integer>(FItems.size());
  // Judged before the cursor moves, so Eof turns true only when a step fails: with two items, the
  // first Next goes to 1 with Eof false, the second stays at 1 and sets it.
  FEof = FActualItem + 1 >= count;
  if (FActualItem >= count - 1) return false;
  ++FActualItem;
  return true;
}

vcl::IPtr<IQvWhispererItem> TQvWhispererItems::GetItem() {
  if (FActualItem < 0 || FActualItem >= static_cast<vcl::Integer>(FItems.size())) return nullptr;
  return FItems[static_cast<size_t>(FActualItem)];
}

// Matches the identification made at construction, not GetID, which error items share.
vcl::IPtr<IQvWhispererItem> TQvWhispererItems::FindItem(const vcl::String& AItemID) {
  for (const auto& item : FItems)
    if (item->GetIdentification() == AItemID) return item;
  return nullptr;
}

}  // namespace dynsql
