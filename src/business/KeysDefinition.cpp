// Keys definitions.
#include "business/KeysDefinition.h"

#include "base/Exceptions.h"
#include "runtime/QRLToken.h"

namespace business {

void TQvKeysDefinition::FillKeyNames(vcl::TStrings* ANames) {
  ANames->Clear();
  for (vcl::Integer i = 0; i < FKeyDescriptions->Count(); ++i) ANames->Add(FKeyDescriptions->GetItem(i).FName);
}

void TQvKeysDefinition::Assign(const vcl::IPtr<IQvKeysDefinition>& AKeyDef) {
  // A null AKeyDef is passed on as a null list, so the description list itself decides what that
  // means.
  FKeyDescriptions->Assign(AKeyDef ? AKeyDef->GetKeyDescriptions() : nullptr);
}

void CfxKeysDefinitionFunc::SetKeys(const vcl::IPtr<IQvKeysDefinition>& AKeysDefinition, const vcl::TGUID& ACOMCLSID,
                                    const vcl::TStrings* AKeyNames, const vcl::IPtr<IQvObjectSpace>& AObjectSpace) {
  VCL_ASSERT(AKeysDefinition != nullptr && AObjectSpace != nullptr);
  // The template object stands for the class: the keys are asked of it, without needing a stored
  // object.
  const vcl::IPtr<IQvBusinessObject> dummy = AObjectSpace->GetDummyObject(ACOMCLSID);
  if (!dummy) vcl::RaiseIntfCastError();
  const vcl::IPtr<IQvKeysStructure> keys = dummy.As<IQvKeysStructureSource>()->GetKeysStructure(AKeyNames);
  // The definition is touched last, so an error while the keys are being looked up leaves its old
  // list as it was.
  AKeysDefinition->GetKeyDescriptions()->Assign(keys);
}

vcl::IPtr<IQvKeysDefinition> CfxKeysDefinitionFactory::New() {
  return vcl::IPtr<IQvKeysDefinition>(vcl::New<TQvKeysDefinition>());
}

vcl::IPtr<IQvKeysDefinition> CfxKeysDefinitionFactory::New(const vcl::TGUID& ACOMCLSID, const vcl::TStrings* AKeyNames,
                                                           const vcl::IPtr<IQvObjectSpace>& AObjectSpace) {
  vcl::IPtr<IQvKeysDefinition> definition = New();
  const vcl::TStringList none;
  // A null name list is replaced by an empty one, so SetKeys gets a list in either case; it lives
  // until the call returns.
  CfxKeysDefinitionFunc::SetKeys(definition, ACOMCLSID, AKeyNames ? AKeyNames : &none, AObjectSpace);
  return definition;
}

vcl::IPtr<IQvKeysDefinition> CfxKeysDefinitionFactory::New(const vcl::TGUID& ACOMCLSID, const vcl::String& AKeyNames,
                                                           const vcl::IPtr<IQvObjectSpace>& AObjectSpace) {
  vcl::TStringList names;
  // "Code;Name" becomes the two names "Code" and "Name", and the overload taking a list does the
  // rest.
  qrl::QRLToken::TokenToStrings(AKeyNames, u';', names, true);
  return New(ACOMCLSID, &names, AObjectSpace);
}

}  // namespace business
