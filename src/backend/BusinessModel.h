// The business-object model as entity queries see it: template objects of an object space, the
// persistence information of a business object, the fields structure of a business class and the
// global structure manager that hands it out.
//
// These are seams. The object layer owns the real declarations and implements them; this unit
// declares only the operations the backend's entity queries call, under the object layer's
// identifiers, so that queries can be built and tested before that layer is here:
//
//   vcl::TGUID persist = GetPersistClassId(objectSpace, clsid);   // through the template object
//   StructureManager::Read([&](const vcl::IPtr<IQvStructureManager>& m) { ... });
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "backend/DbTypes.h"
#include "business/BusinessObjects.h"
#include "core/Qorva.h"
#include "vcl/Guid.h"
#include "vcl/Interface.h"
#include "vcl/Types.h"

namespace backend {

/// The kinds of a business field, in the object layer's order.
enum TQvBusinessFieldKind : std::uint8_t {
  fkPersistent,
  fkObjectLink,
  fkObjectCollection,
  fkReplicatable,
  fkOwned,
  fkObjectValidate,
  fkAutoRO,
  fkDoNotIterateDA,
  fkNotUserEdit,
  fkUseInDynSQL,
  fkHistory,
  fkForcedField,
  fkOwner,
  fkImportable,
  fkNotForBevel,
  fkCurrency,
  fkInCurrency,
  fkInLocalCurrency,
  fkCurrRate,
  fkRefCurrRate,
  fkMultiChangeable,
  fkUDFCaseSensitive,
  fkDurationInS,
  fkAnsiCaseSensitive,
  fkEnumeration,
  fkDataProtectionUnable,
  fkAutoWO,
  fkAPIAdminOnlyAccess,
  fkAPINoAccess,
  fkSharedPicture,
  fkAPIPersistent,
};

/// A set of field kinds (four bytes, bit (1 << kind) for each member).
class TQvBusinessFieldKinds {
 public:
  constexpr TQvBusinessFieldKinds() noexcept = default;
  constexpr TQvBusinessFieldKinds(std::initializer_list<TQvBusinessFieldKind> AKinds) noexcept {
    for (TQvBusinessFieldKind k : AKinds) fBits |= Bit(k);
  }
  constexpr bool Contains(TQvBusinessFieldKind AKind) const noexcept { return (fBits & Bit(AKind)) != 0; }
  constexpr void Include(TQvBusinessFieldKind AKind) noexcept { fBits |= Bit(AKind); }
  constexpr void Exclude(TQvBusinessFieldKind AKind) noexcept { fBits &= ~Bit(AKind); }
  constexpr bool IsEmpty() const noexcept { return fBits == 0; }
  friend constexpr bool operator==(TQvBusinessFieldKinds, TQvBusinessFieldKinds) noexcept = default;

 private:
  static constexpr std::uint32_t Bit(TQvBusinessFieldKind AKind) noexcept { return std::uint32_t{1} << AKind; }
  std::uint32_t fBits = 0;
};

/// The description of one business field; only what the backend reads of it.
struct TQvBusinessFieldDescRecord {
  vcl::String Name;
  TQvBusinessFieldKinds Kind;
  /// The linked class of an object link.
  vcl::TGUID CLSID{};
};
using PQvBusinessFieldDescRecord = const TQvBusinessFieldDescRecord*;

/// A business object (the template object of a class is one): the object layer's declaration.
using business::IQvBusinessObject;

/// The persistence information of a business object.
struct IQvPersistenceInfo : virtual vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{4ADA26E1-ACF9-11D1-950D-0000E8D78F59}");
  /// The persistence class of the object's business class.
  virtual vcl::TGUID GetPersistClassId() = 0;

 protected:
  ~IQvPersistenceInfo() = default;
};

/// The fields structure of a business class, read by name.
struct IQvBOFieldsStructure : virtual vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{764A3B20-951D-45BF-9ACA-39C7F0D27B59}");
  /// True and ADesc pointing at the field's description (owned by the structure) when the class has
  /// a field named AName (letter case ignored); false and ADesc untouched otherwise.
  virtual bool FindDescByName(const vcl::String& AName, PQvBusinessFieldDescRecord& ADesc) = 0;

 protected:
  ~IQvBOFieldsStructure() = default;
};

/// The global keeper of the business classes' structures.
struct IQvStructureManager : virtual vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{4189C510-6BB7-49DF-8235-5F3567E7B6B6}");
  /// The structure of the class ACLSID as the interface AIID, stored AddRef'ed in *AObj (null when
  /// the structure lacks AIID).
  virtual void GetStructure(const vcl::TGUID& ACLSID, const vcl::TGUID& AIID, void** AObj) = 0;

 protected:
  ~IQvStructureManager() = default;
};

/// The access entry to the global structure manager.
class StructureManager {
 public:
  StructureManager() = delete;
  using TProc = std::function<void(const vcl::IPtr<IQvStructureManager>&)>;
  /// Calls AProc with the global structure manager when one is registered; does nothing otherwise.
  /// Readers may run at the same time; Register waits for them.
  static void Read(const TProc& AProc);
  /// Calls AProc with the global structure manager, also when none is registered (AProc then gets
  /// null); no reader runs meanwhile.
  static void Write(const TProc& AProc);
  /// Makes AManager the global structure manager (none removes it). The structure-manager unit
  /// registers its manager at load and removes it at unload.
  static void Register(vcl::IPtr<IQvStructureManager> AManager);
};

/// The template object of AClsid in AObjectSpace. Raises EIntfCastError when the object space is not
/// one of the object layer's (it lacks business::IQvObjectSpace); an unassigned object space fails
/// an assertion.
vcl::IPtr<IQvBusinessObject> GetDummyObject(const vcl::IPtr<core::IQvObjectSpace>& AObjectSpace,
                                            const vcl::TGUID& AClsid);

/// The persistence class of the business class AClassId: asks the class's template object for its
/// persistence information. An unassigned object space fails an assertion; a template object
/// without persistence information (or none at all) raises EIntfCastError.
vcl::TGUID GetPersistClassId(const vcl::IPtr<core::IQvObjectSpace>& AObjectSpace, const vcl::TGUID& AClassId);

}  // namespace backend
