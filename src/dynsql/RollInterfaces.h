// The roll and its companions as interfaces, and the suggestion ("whisperer") items and list that a
// roll returns. A roll is the lookup list of the objects of one business class: it finds,
// validates and prefills codes typed into edits, hands out the monikers and identifiers of the
// objects that match filter data, owns the dataset that shows them and supplies the suggestions an
// edit offers while the user types. Rolls come from outside through the application context; only
// the suggestion classes are implemented here.
//
//   auto items = vcl::New<dynsql::TQvWhispererItems>();
//   items->Add(vcl::New<dynsql::TQvWhispererItemAutoComplete>(u"0000000042", u"Praha", u"Město"));
//   for (items->First(); !items->Eof(); items->Next()) show(items->GetItem()->GetCaption());
//
// Not thread-safe: suggestions belong to the thread of the edit that shows them.
#pragma once

#include <initializer_list>

#include "base/Classes.h"
#include "base/Contnrs.h"
#include "base/Format.h"
#include "business/BusinessObjects.h"
#include "business/FieldAccess.h"
#include "core/Params.h"
#include "core/Qorva.h"
#include "datasets/DB.h"
#include "runtime/QRLObjects.h"
#include "runtime/QvListString.h"

namespace business {
class TQvMonikerPackage;
}

namespace dynsql {

/// The kinds of suggestion a roll turns on while an edit is updated: a set of bits 0..2.
enum TWhispererType : uint8_t { wtAutoComplete, wtLike, wtFastSearch };
using TWhispererTypes = uint8_t;

// The validation kinds and the prefilling method belong to the business objects' field access.
using business::TQvValidate;
using enum business::TQvValidate;
using business::TQvPrefillingMethod;
using enum business::TQvPrefillingMethod;

struct IQvRoll;
struct IQvRollCache;
using TQvGetRollCacheFunc = vcl::TMethod<vcl::IPtr<IQvRollCache>()>;
using TQvOnGetRollEvent = vcl::TMethod<vcl::IPtr<IQvRoll>()>;
using TQvOnGetObjectSpaceEvent = vcl::TMethod<vcl::IPtr<business::IQvObjectSpace>(vcl::TObject* Sender)>;

/// The paging of a roll's lists (no operations of its own here).
struct IQvRollPaging : vcl::IInterface {
 protected:
  ~IQvRollPaging() = default;
};
/// The paging of a persistence action's lists (no operations of its own here).
struct IQvPsaPaging : vcl::IInterface {
 protected:
  ~IQvPsaPaging() = default;
};

/// One hidden record of a roll: its field texts by position.
struct IQvRollHiddenItem : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{91C09515-6362-4079-8F0F-12C816CBC64D}");
  virtual vcl::String GetFieldData(vcl::Integer AIndex) = 0;
  virtual vcl::Integer Count() = 0;
  /// The texts in order.
  virtual std::vector<vcl::String> GetEnumerator() = 0;
  virtual void Add(const vcl::String& AValue) = 0;
  virtual core::TQvParameters* AsParams() = 0;

 protected:
  ~IQvRollHiddenItem() = default;
};

/// The hidden records of a roll with their field names.
struct IQvRollHiddenItems : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{A6D1931F-5DF5-4BB3-8BAE-A19119354864}");
  virtual vcl::IPtr<IQvRollHiddenItem> GetRecord(vcl::Integer AIndex) = 0;
  virtual vcl::Integer Count() = 0;
  virtual std::vector<vcl::IPtr<IQvRollHiddenItem>> GetEnumerator() = 0;
  virtual void Add(const vcl::IPtr<IQvRollHiddenItem>& AValue) = 0;
  virtual void AddFieldName(const vcl::String& AName) = 0;
  virtual vcl::String GetID(vcl::Integer AIndex) = 0;
  virtual vcl::Integer IDIndex() = 0;

 protected:
  ~IQvRollHiddenItems() = default;
};

/// One suggestion.
struct IQvWhispererItem : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{BD57A054-EAF0-4517-AF92-AA5C0DE0050D}");
  /// A text unique to this suggestion (a packed GUID made when it was created).
  virtual vcl::String GetIdentification() = 0;
  /// The suggested object's identifier; "0000000000" for an error item.
  virtual vcl::String GetID() = 0;
  virtual vcl::String GetCaption() = 0;
  virtual vcl::String GetSecondaryRow() = 0;
  virtual bool GetHasSecondaryRow() = 0;
  virtual vcl::String GetHaderCaption() = 0;
  virtual bool GetIsError() = 0;
  virtual vcl::String GetClassIdentification() = 0;

 protected:
  ~IQvWhispererItem() = default;
};

/// A list of suggestions with a cursor: First, then GetItem and Next while not Eof.
struct IQvWhispererItems : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{483A439B-55A3-4F60-81F9-BA84B3051687}");
  virtual void First() = 0;
  virtual bool Next() = 0;
  virtual bool Eof() = 0;
  virtual vcl::IPtr<IQvWhispererItem> GetItem() = 0;
  virtual vcl::IPtr<IQvWhispererItem> FindItem(const vcl::String& AItemID) = 0;
  virtual void Add(const vcl::IPtr<IQvWhispererItem>& AItem) = 0;

 protected:
  ~IQvWhispererItems() = default;
};

/// The text a list of suggestions was searched for.
struct IQvWhispererActuallySearched : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{ECAFE638-30B8-4C19-A376-CBB748B5B119}");
  virtual vcl::String ReadActuallySearched() = 0;
  virtual bool ReadUseActuallySearched() = 0;
  virtual void WriteActuallySearched(const vcl::String& AValue) = 0;
  virtual void WriteUseActuallySearched(bool AValue) = 0;

 protected:
  ~IQvWhispererActuallySearched() = default;
};

struct IQvRollServicePaging : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{DC58ECFF-9DFC-45B5-9531-C7956B3556D9}");
  virtual vcl::IPtr<IQvRollPaging> New() = 0;
  virtual vcl::IPtr<IQvPsaPaging> NewPsa() = 0;

 protected:
  ~IQvRollServicePaging() = default;
};

/// The lookup list of the objects of one business class.
struct IQvRoll : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{A7623400-6A82-11D3-905B-005004746B42}");
  using TParams = core::TQvParameters;
  virtual core::TQvRollCacheType GetCacheType() = 0;
  virtual void Init(vcl::Integer AMask, const TQvGetRollCacheFunc& AOnCacheObject) = 0;
  virtual void InitParams(TParams* AParams) = 0;
  virtual vcl::String GetNullID() = 0;
  virtual bool IsNullID(const vcl::String& AID) = 0;
  virtual vcl::String GetSQLNullID() = 0;
  virtual void ReLoad() = 0;
  virtual bool DeprecatedValidate(TQvValidate AType, TParams* AParams, TQvPrefillingMethod APrefilling) = 0;
  virtual bool CanReload() = 0;
  virtual vcl::String GetDescription() = 0;
  virtual vcl::TGUID SiteClassID() = 0;
  virtual bool HasSiteCaching() = 0;
  virtual vcl::IPtr<core::IQvSite> GetRollSite() = 0;
  virtual void SetRollSite(const vcl::IPtr<core::IQvSite>& ASite) = 0;
  virtual void EditableFields(vcl::TStrings* ANames, vcl::TStrings* AValues) = 0;
  virtual void ComboBevelFields(vcl::TStrings* ANames, vcl::TStrings* AValues) = 0;
  virtual vcl::String GetDefaultTextKey() = 0;
  virtual vcl::Integer GetMask() = 0;
  virtual void GetFieldsDescriptions(vcl::TStrings* ANames, vcl::TStrings* ADescriptions, vcl::Integer AMode) = 0;
  virtual void GetFilterParametersDescriptions(vcl::TObjectList* AInfoList) = 0;
  virtual void SaveProperties() = 0;
  virtual vcl::TGUID GetBusinessObjectCLSID() = 0;
  virtual vcl::Integer AddMoniker(const vcl::IPtr<business::IQvBusinessMoniker>& AMoniker) = 0;
  virtual void GetMonikers(TParams* AParams, vcl::TInterfaceList* AMonikers) = 0;
  virtual vcl::IPtr<business::IQvListOfMonikers> GetMonikers(TParams* AParams) = 0;
  virtual void GetIDs(const TParams* AFilterData, vcl::TStrings* AList, bool AApostrophes) = 0;
  virtual vcl::IPtr<qrl::IQvListString> GetIDs(const TParams* AFilterData, bool AApostrophes) = 0;
  virtual void GetIDs(const vcl::String& AFieldName, const vcl::String& AFieldValue, const TParams* AParams,
                      vcl::TStringList* AIDs) = 0;
  virtual vcl::IPtr<business::IQvObjectSpace> GetObjectSpace() = 0;
  virtual vcl::TGUID GetDynSource() = 0;
  virtual vcl::String GetDeafultDescriptionFieldName() = 0;
  virtual bool LookUp(const TParams* AParams) = 0;
  virtual vcl::String LookUp(const vcl::String& AID, const vcl::String& AFieldName, const TParams* AParams) = 0;
  virtual bool LookUp(const vcl::String& AID, const vcl::String& AFieldName, vcl::String& AResult,
                      const TParams* AParams) = 0;
  virtual bool LookUp(const vcl::String& AID, const TParams* AParams) = 0;
  virtual bool FindExact(const TParams* AParams) = 0;
  virtual vcl::String FindExact(const vcl::String& AFieldName, const vcl::String& AValue, TParams* AParams) = 0;
  virtual vcl::String FindExact(const vcl::String& AFieldName, double AValue, const TParams* AParams) = 0;
  virtual bool FindPart(const TParams* AParams) = 0;
  virtual bool CorrectSelected(const TParams* AParams) = 0;
  virtual bool CorrectSelected(const TParams* AOIDs, const TParams* AParams) = 0;
  virtual bool Prefill(const TParams* AParams, TQvPrefillingMethod APrefilling) = 0;
  virtual void AddMonikerIfNotExists(const vcl::String& AReqOID) = 0;
  virtual vcl::IPtr<IQvRollHiddenItems> PopulateHidden() = 0;
  virtual vcl::IPtr<IQvWhispererItems> GetWhispererItems(const vcl::String& AValue, bool AOnlyFirstItem,
                                                         const vcl::IPtr<business::IQvBusinessObject>& ADataObject) = 0;
  virtual vcl::Integer GetWhispererMinWidth() = 0;
  virtual vcl::Integer GetDefaultWhispererMinWidth() = 0;
  virtual bool HasWhisperer() = 0;
  virtual bool HasOnlyAutoCompleteDataSource() = 0;
  virtual void ConfigWhisperer(const vcl::String& ATextFieldToWhispererSource, const TParams* AFilterData) = 0;
  virtual void AddMissingToPackage(const vcl::IPtr<core::IQvCompanyCache>& ACompanyCache, const vcl::TGUID& ACOMCLSID,
                                   vcl::TStringList* FFSFilterIDs, vcl::TStringList* FAddedToPackage,
                                   vcl::Integer RollMask) = 0;
  virtual vcl::TDataSet* RequestDataSet(vcl::Integer& Cookie) = 0;
  virtual void ReleaseDataSet(vcl::Integer Cookie, vcl::TDataSet* ADataSet) = 0;
  virtual vcl::TStrings* GetDefaultKeys() = 0;
  virtual void SetDefaultKeys(vcl::TStrings* Value) = 0;
  virtual void SetDefaultKeysDefinition() = 0;
  virtual vcl::String GetDefaultKey() = 0;
  virtual void SetDefaultKey(const vcl::String& Value) = 0;
  virtual vcl::Integer GetDefaultSecurityMask(const vcl::IPtr<business::IQvObjectSpace>& AObjectSpace) = 0;
  virtual vcl::IPtr<IQvRollServicePaging> GetPaging() = 0;
  virtual void SetNewTimeStamp() = 0;
  virtual vcl::TGUID GetTimeStamp() = 0;
  virtual TWhispererTypes AutoEnabledWhispererMethodOnUpdate() = 0;

 protected:
  ~IQvRoll() = default;
};

struct IQvOnGetRollEventInjection : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{ACD4D269-B491-4998-AA94-94EF16BBE479}");
  virtual void SetOnGetRollEvent(const TQvOnGetRollEvent& AValue) = 0;

 protected:
  ~IQvOnGetRollEventInjection() = default;
};

/// The filters of a roll bound to a package dataset.
struct IQvRollFilters : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{8E6386CC-30A3-42D2-83F3-DFF80443F204}");
  virtual bool SetupFilters(core::TQvParameters* AParams) = 0;
  virtual bool FilterCookie(vcl::Integer ACookie) = 0;
  virtual bool GetIsActive() = 0;
  virtual void ReloadData() = 0;
  virtual TQvOnGetObjectSpaceEvent GetOnGetObjectSpace() = 0;
  virtual void SetOnGetObjectSpace(const TQvOnGetObjectSpaceEvent& AValue) = 0;
  virtual void ExchangePackage(business::TQvMonikerPackage* APackage) = 0;
  virtual vcl::IPtr<business::IQvObjectSpace> GetObjectSpace() = 0;
  virtual vcl::String GetCookie_OID() = 0;
  virtual business::TQvMonikerPackage* GetPackage() = 0;
  virtual vcl::Integer GetCookie() = 0;
  virtual core::TQvParameters* GetSetupParams() = 0;
  virtual void Change() = 0;
  virtual void WaitWinStart(const vcl::String& AText) = 0;
  virtual void WaitWinStart(const vcl::String& AText, std::initializer_list<vcl::TVarRec> AParams) = 0;
  virtual void WaitWinChangeText(const vcl::String& AText) = 0;
  virtual void WaitWinChangeText(const vcl::String& AText, std::initializer_list<vcl::TVarRec> AParams) = 0;
  virtual void WaitWinStop() = 0;

 protected:
  ~IQvRollFilters() = default;
};

struct IQvRollCache : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{CBCF21A2-E77E-11D1-9911-00E0ED0111A9}");
  virtual vcl::IPtr<IQvRoll> GetRoll(const vcl::TGUID& AClassID, vcl::Integer AMask) = 0;
  virtual vcl::IPtr<IQvRoll> GetNewRoll(const vcl::TGUID& AClassID, vcl::Integer AMask) = 0;
  virtual void DropRoll(const vcl::TGUID& AClassId, vcl::Integer AMask) = 0;
  virtual void SetNewTimeStamp(const vcl::TGUID& AClassId) = 0;

 protected:
  ~IQvRollCache() = default;
};

/// The roll factory of a context: the roll of a business-object class for a security mask.
struct IQvRollFactory : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{655FE6F6-4EBD-4679-8194-104C91EA1B69}");
  /// The roll of AClassID for AMask; raises when the context knows no roll of that class.
  virtual vcl::IPtr<IQvRoll> GetRoll(const vcl::TGUID& AClassID, vcl::Integer AMask) = 0;

 protected:
  ~IQvRollFactory() = default;
};

struct IQvRollKeeper : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{42D3604F-B123-4B36-88CE-C8C46D4345D9}");
  virtual vcl::IPtr<IQvRoll> GetRoll() = 0;

 protected:
  ~IQvRollKeeper() = default;
};

struct IQvRollInjection : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{C56D0C60-75F4-4F4A-97E5-A979FD4A3260}");
  virtual void SetRoll(const vcl::IPtr<IQvRoll>& ARoll) = 0;

 protected:
  ~IQvRollInjection() = default;
};

/// A suggestion; descendants give its caption, secondary row and class identification.
class TQvWhispererItem : public qrl::TQvInterfacedObject, public IQvWhispererItem {
  VCL_CLASS(TQvWhispererItem, qrl::TQvInterfacedObject)
  VCL_INTERFACES(qrl::TQvInterfacedObject, IQvWhispererItem)
 public:
  /// A suggestion of the object AID under the header AHaderCaption, with a new identification.
  TQvWhispererItem(const vcl::String& AID, const vcl::String& AHaderCaption);

  const vcl::String& ID() const noexcept { return FID; }
  const vcl::String& HaderCaption() const noexcept { return FHaderCaption; }
  bool IsError() const noexcept { return FIsError; }

  vcl::String GetIdentification() override { return FIdentification; }
  vcl::String GetID() override { return FID; }
  vcl::String GetHaderCaption() override { return FHaderCaption; }
  bool GetIsError() override { return FIsError; }

 protected:
  void MarkError() noexcept { FIsError = true; }

 private:
  vcl::String FIdentification;
  vcl::String FID;
  vcl::String FHaderCaption;
  bool FIsError = false;
};

/// A suggestion shown by its caption alone.
class TQvWhispererItemAutoComplete : public TQvWhispererItem {
  VCL_CLASS(TQvWhispererItemAutoComplete, TQvWhispererItem)
 public:
  TQvWhispererItemAutoComplete(const vcl::String& AID, const vcl::String& ACaption, const vcl::String& AHaderCaption)
      : TQvWhispererItem(AID, AHaderCaption), FCaption(ACaption) {}
  /// An error item: ID "0000000000", IsError, an empty caption.
  static vcl::IPtr<TQvWhispererItemAutoComplete> CreateError(const vcl::String& AHaderCaption);

  vcl::String GetCaption() override { return FCaption; }
  vcl::String GetSecondaryRow() override { return {}; }
  bool GetHasSecondaryRow() override { return false; }
  vcl::String GetClassIdentification() override { return u"TQvWhispererItemAutoComplete"; }

 private:
  vcl::String FCaption;
};

/// The list of suggestions a roll returns, with its cursor and the text it was searched for.
class TQvWhispererItems : public qrl::TQvInterfacedObject,
                          public IQvWhispererItems,
                          public IQvWhispererActuallySearched {
  VCL_CLASS(TQvWhispererItems, qrl::TQvInterfacedObject)
  VCL_INTERFACES(qrl::TQvInterfacedObject, IQvWhispererItems, IQvWhispererActuallySearched)
 public:
  TQvWhispererItems() = default;

  /// Cursor 0; Eof when the list is empty.
  void First() override;
  /// One on and True; on (or past) the last item False, leaving the cursor, with Eof set.
  bool Next() override;
  bool Eof() override { return FEof; }
  /// The item at the cursor; nullptr past the items.
  vcl::IPtr<IQvWhispererItem> GetItem() override;
  /// The first item whose identification is AItemID (case counts); nullptr when none.
  vcl::IPtr<IQvWhispererItem> FindItem(const vcl::String& AItemID) override;
  void Add(const vcl::IPtr<IQvWhispererItem>& AItem) override { FItems.push_back(AItem); }
  vcl::Integer Count() const noexcept { return static_cast<vcl::Integer>(FItems.size()); }

  vcl::String ReadActuallySearched() override { return FActuallySearched; }
  bool ReadUseActuallySearched() override { return FUseActuallySearched; }
  void WriteActuallySearched(const vcl::String& AValue) override { FActuallySearched = AValue; }
  void WriteUseActuallySearched(bool AValue) override { FUseActuallySearched = AValue; }

 private:
  std::vector<vcl::IPtr<IQvWhispererItem>> FItems;
  vcl::Integer FActualItem = 0;
  bool FEof = false;
  vcl::String FActuallySearched;
  bool FUseActuallySearched = false;
};

}  // namespace dynsql
