// Keys definitions: a self-contained list of key descriptions chosen from a business class's keys,
// handed to collections and packages that sort, index or look items up by them; filled from the
// class's template object and made by a small factory.
//
//   vcl::IPtr<IQvKeysDefinition> def = CfxKeysDefinitionFactory::New(clsid, u"Code;Name", objectSpace);
//   def->GetKeyDescriptions()->IndexOfName(u"name");   // 1
#pragma once

#include <memory>

#include "base/Classes.h"
#include "base/Interface.h"
#include "business/KeyDescriptions.h"
#include "business/ObjectSpaces.h"

namespace business {

struct IQvKeysDefinition : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{00898F00-BA9A-11D1-950D-0000E8D78F59}");
  /// The definition's own list (not a copy); callers may read and change it.
  virtual TQvKeyDescriptions* GetKeyDescriptions() = 0;
  /// Clears ANames, then appends every key name in order.
  virtual void FillKeyNames(vcl::TStrings* ANames) = 0;
  /// Replaces the own list by copies of AKeyDef's key descriptions.
  virtual void Assign(const vcl::IPtr<IQvKeysDefinition>& AKeyDef) = 0;

 protected:
  ~IQvKeysDefinition() = default;
};

/// The host's business objects give the keys structure of named keys of their class.
struct IQvKeysStructureSource : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{A5F0BD80-262C-11D2-950D-0000E8D78F59}");
  /// The keys structure of the keys named in AKeyNames; the host raises for a name the class lacks.
  virtual vcl::IPtr<IQvKeysStructure> GetKeysStructure(const vcl::TStrings* AKeyNames) = 0;

 protected:
  ~IQvKeysStructureSource() = default;
};

class TQvKeysDefinition : public vcl::TInterfacedObject, public IQvKeysDefinition {
  VCL_CLASS(TQvKeysDefinition, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvKeysDefinition)
 public:
  TQvKeysDefinition() : FKeyDescriptions(std::make_unique<TQvKeyDescriptions>()) {}
  TQvKeyDescriptions* GetKeyDescriptions() override { return FKeyDescriptions.get(); }
  void FillKeyNames(vcl::TStrings* ANames) override;
  void Assign(const vcl::IPtr<IQvKeysDefinition>& AKeyDef) override;

 private:
  std::unique_ptr<TQvKeyDescriptions> FKeyDescriptions;
};

class CfxKeysDefinitionFunc {
 public:
  CfxKeysDefinitionFunc() = delete;
  /// Replaces AKeysDefinition's keys by copies of the keys AKeyNames of the class ACOMCLSID, as the
  /// class's template object in AObjectSpace gives them. A template object without
  /// IQvKeysStructureSource raises EIntfCastError; the object space's and the host's errors pass through.
  static void SetKeys(const vcl::IPtr<IQvKeysDefinition>& AKeysDefinition, const vcl::TGUID& ACOMCLSID,
                      const vcl::TStrings* AKeyNames, const vcl::IPtr<IQvObjectSpace>& AObjectSpace);
};

class CfxKeysDefinitionFactory {
 public:
  CfxKeysDefinitionFactory() = delete;
  /// An empty definition.
  static vcl::IPtr<IQvKeysDefinition> New();
  /// A definition of the keys AKeyNames (null: none) of the class, as SetKeys fills it.
  static vcl::IPtr<IQvKeysDefinition> New(const vcl::TGUID& ACOMCLSID, const vcl::TStrings* AKeyNames,
                                          const vcl::IPtr<IQvObjectSpace>& AObjectSpace);
  /// The same with the names separated by ";" (empty pieces dropped).
  static vcl::IPtr<IQvKeysDefinition> New(const vcl::TGUID& ACOMCLSID, const vcl::String& AKeyNames,
                                          const vcl::IPtr<IQvObjectSpace>& AObjectSpace);
};

}  // namespace business
