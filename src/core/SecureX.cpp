/*
 * Collects enumerated security items by querying the enumeration data for a list of interface
 * pointers and appending the given item to it.
 */
#include "core/SecureX.h"

#include "runtime/GenericsCollections.h"

namespace core {

void TQvSecurityEnumFunc::SecurityEnumFunc(const vcl::IPtr<IQvSecurityCommon>& AItem,
                                           const vcl::IPtr<vcl::IInterface>& EnumData) {
  using TList = qrl::IQvList<vcl::IPtr<vcl::IInterface>>;
  vcl::IPtr<TList> list;
  if (vcl::Supports<TList>(EnumData, list)) list->Add(vcl::IPtr<vcl::IInterface>(AItem));
}

}  // namespace core
