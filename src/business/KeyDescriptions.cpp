// The list of key descriptions.
#include "business/KeyDescriptions.h"

#include "base/Contnrs.h"
#include "base/SysUtils.h"

namespace business {

// Duplicate names and expressions are accepted; the lookups below then find the earliest one.
vcl::Integer TQvKeyDescriptions::Add(const TQvBusinessKeyDescRecord& AItem) {
  FItems.push_back(AItem);
  return Count() - 1;
}

void TQvKeyDescriptions::Assign(const TQvKeyDescriptions* ASource) {
  // Without this exit, assigning the list to itself would clear it before the copy.
  if (ASource == this) return;
  FItems.clear();
  if (ASource != nullptr) FItems = ASource->FItems;
}

void TQvKeyDescriptions::Assign(const vcl::IPtr<IQvKeysStructure>& ASource) {
  FItems.clear();
  if (!ASource) return;
  // Each record is copied out of its descriptor, so the list owns its elements; GetDesc must give
  // a record for every index below GetCount.
  for (vcl::Integer i = 0; i < ASource->GetCount(); ++i) FItems.push_back(*ASource->GetDesc(i));
}

TQvBusinessKeyDescRecord TQvKeyDescriptions::GetItem(vcl::Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) vcl::detail::ListIndexError(AIndex);
  return FItems[static_cast<size_t>(AIndex)];
}

// Scans from the front, so the lowest index wins among equal names.
vcl::Integer TQvKeyDescriptions::IndexOfName(vcl::StringView AKeyName) const {
  for (vcl::Integer i = 0; i < Count(); ++i)
    if (vcl::AnsiSameText(FItems[static_cast<size_t>(i)].FName, AKeyName)) return i;
  return -1;
}

vcl::Integer TQvKeyDescriptions::IndexOfExpression(vcl::StringView AKeyExpression) const {
  for (vcl::Integer i = 0; i < Count(); ++i)
    if (vcl::AnsiSameText(FItems[static_cast<size_t>(i)].FExpression, AKeyExpression)) return i;
  return -1;
}

}  // namespace business
