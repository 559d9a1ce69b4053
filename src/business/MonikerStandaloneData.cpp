// Standalone moniker data items.
#include "business/MonikerStandaloneData.h"

#include "base/Exceptions.h"
#include "business/DataCollections.h"
#include "business/KeyDescriptions.h"

namespace business {

// Answers every key question of a data item from the one moniker it holds. GetKey and GetGroupKey
// first consult the owning collection's settings on each call, then go on to the OID or to the
// additional keys, which are read through the moniker's IQvMonikerKeys interface. Replacing the
// moniker stores it first and then notifies the collection, so a handler that reads the item back
// already gets the new values.
TQvMonikerStandaloneData::TQvMonikerStandaloneData(const vcl::IPtr<IQvBusinessMoniker>& AMoniker) {
  SetMoniker(AMoniker);
}

void TQvMonikerStandaloneData::SetMoniker(const vcl::IPtr<IQvBusinessMoniker>& AValue) {
  // Only the pointers are compared: a second moniker object with the same OID counts as a change,
  // while a moniker altered in place notifies nobody.
  if (AValue.get() == FMoniker.get()) return;
  FMoniker = AValue;
  // This has to stay the last step, because a handler it runs may free the item.
  DataChanged();
}

vcl::String TQvMonikerStandaloneData::GetMonikerOID() {
  VCL_ASSERT_MSG(FMoniker != nullptr, u"The item holds no moniker");
  return FMoniker->GetOID();
}

vcl::IPtr<IQvMonikerKeys> TQvMonikerStandaloneData::Keys() {
  vcl::IPtr<IQvMonikerKeys> keys;
  if (!FMoniker || !vcl::Supports<IQvMonikerKeys>(FMoniker.get(), keys))
    throw vcl::EIntfCastError(u"Interface not supported");
  return keys;
}

vcl::String TQvMonikerStandaloneData::GetKey() {
  IQvCustomDataCollection* collection = GetCollection();
  if (!collection) return {};
  const vcl::Integer order = collection->GetOrder();
  // Order 0 gives the OID, Order 1 key value 0 and Order 3 key value 2.
  return order <= 0 ? GetMonikerOID() : GetAdditionalKey(order - 1);
}

vcl::String TQvMonikerStandaloneData::GetGroupKey() {
  IQvCustomDataCollection* collection = GetCollection();
  if (!collection || !collection->GetGrouped()) return {};
  return GetAdditionalKeyByName(GetGroupKeyName());
}

vcl::String TQvMonikerStandaloneData::GetAdditionalKey(vcl::Integer AIndex) { return Keys()->GetKeyValue(AIndex); }

vcl::String TQvMonikerStandaloneData::GetAdditionalKeyByName(const vcl::String& AName) {
  const vcl::IPtr<IQvMonikerKeys> keys = Keys();
  const vcl::IPtr<IQvKeysDefinition> definition = keys->GetKeysDefinition();
  // Without a keys definition the position is -1, and it goes to GetKeyValue unchecked, so the
  // moniker decides the outcome. GetAdditionalKeyByExpression answers a negative position itself.
  const vcl::Integer at = definition ? definition->GetKeyDescriptions()->IndexOfName(AName) : -1;
  return keys->GetKeyValue(at);
}

vcl::String TQvMonikerStandaloneData::GetAdditionalKeyByExpression(const vcl::String& AExpression) {
  VCL_ASSERT_MSG(FMoniker != nullptr, u"The item holds no moniker");
  vcl::IPtr<IQvMonikerKeys> keys;
  // Keys() is bypassed because it would raise here; a moniker without key values is an ordinary
  // case for expressions and gives an empty text.
  if (!vcl::Supports<IQvMonikerKeys>(FMoniker.get(), keys)) return {};
  const vcl::IPtr<IQvKeysDefinition> definition = keys->GetKeysDefinition();
  if (!definition) return {};
  const vcl::Integer at = definition->GetKeyDescriptions()->IndexOfExpression(AExpression);
  return at < 0 ? vcl::String() : keys->GetKeyValue(at);
}

void TQvMonikerStandaloneData::DataChanged() {
  // A handler of the first change may free the item.
  if (NotifyCollection(deChangeKey)) NotifyCollection(deChangeGroupKey);
}

}  // namespace business
