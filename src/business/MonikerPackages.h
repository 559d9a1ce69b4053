// Moniker packages: a long list of entries of one business class - per entry its OID, its key
// values and, for a bounded number of recently used entries only, a business moniker. Entries are
// addressed by integer cookies that never change while the entry lives. Monikers are made on demand
// and let go again when too many are held; listing, sorting and searching read the stored key texts
// without loading business objects. Package indexes give ordered access by OID (index 0) and by
// each key of the package's keys definition; the OID index is built by RebuildIndexes, a key index
// when first asked for, and every change of the package keeps the built ones current.
//
//   TQvMonikerPackage package;
//   package.SetObjectSpace(space);
//   package.SetBusinessObjectCLSID(clsid);
//   vcl::Integer c = package.Add({u"A", u"0000000001", u"B"}, 1);   // OID 0000000001, keys A, B
//   package.RebuildIndexes();
//   vcl::IPtr<IQvBusinessMoniker> m = package.GetMoniker(c);        // made now, kept in the window
//
// The moniker window: with the defaults the 201st loaded moniker trims the window back to 100,
// letting the oldest go first and keeping monikers still referenced elsewhere or whose objects are
// new or changed. Not thread-safe: a package belongs to the thread of its data set.
#pragma once

#include "business/MonikerFactory.h"
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "backend/Data.h"
#include "backend/DbTypes.h"
#include "base/Classes.h"
#include "base/Events.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Object.h"
#include "business/BusinessObjects.h"
#include "business/KeyIndexes.h"
#include "business/KeysDefinition.h"
#include "business/ObjectSpaces.h"
#include "core/Params.h"

namespace business {

class TQvMonikerPackage;
class TQvCustPackageDataCollection;

/// Error codes of packages.
enum : vcl::Integer {
  qeDataPackageInvalidCookie = 3301,
  qeDataPackageNotIndexed = 3303,
  qeDataPackageInvalidIndex = 3304,
  qeDataPackageNoKey = 3305,
  qeDataPackageAddKey = 3306,
  qeDataPackageGetKey = 3307,
};

/// The key values a moniker carries (host-implemented).
struct IQvMonikerKeys : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{26B60680-CD56-11D1-950D-0000E8D78F59}");
  virtual vcl::IPtr<IQvKeysDefinition> GetKeysDefinition() = 0;
  virtual void SetKeysDefinition(const vcl::IPtr<IQvKeysDefinition>& AValue) = 0;
  /// The key value at key position AIndex.
  virtual vcl::String GetKeyValue(vcl::Integer AIndex) = 0;
  /// Replaces the key values, one per key position.
  virtual void SetKeyValues(const vcl::TStrings* AValues) = 0;

 protected:
  ~IQvMonikerKeys() = default;
};

/// Lets a caller add key names to (or remove them from) the list SetDefaultKeysDefinition builds.
struct IQvMonikerPackageCustomKeys : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{F74B805E-9AD7-4EDF-B283-97951ACA469A}");
  virtual void Add(vcl::TStrings* AKeyNames) = 0;

 protected:
  ~IQvMonikerPackageCustomKeys() = default;
};

/// A failure of a key lookup by name for a filter that was no platform error.
class EPackageGetKeyByName : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EPackageGetKeyByName"; }
};

using TQvGetBusinessObjectEvent = vcl::TMethod<void(const vcl::String& AOID, vcl::IPtr<IQvBusinessObject>& AObject)>;
class TQvPackageItem;
using TQvFilterItemEvent = vcl::TMethod<void(TQvPackageItem* AItem, bool& Accept)>;
using TQvOnProfilerProc = vcl::TMethod<void(const vcl::String& AMethodName)>;

/// One entry of a package.
class TQvPackageItem {
 public:
  explicit TQvPackageItem(const vcl::String& AOID) : OID(AOID) {}

  vcl::String OID;
  vcl::IPtr<IQvBusinessMoniker> Moniker;

  vcl::Integer GetKeyCount() const noexcept { return static_cast<vcl::Integer>(FKeys.size()); }
  /// Sets the number of key values (new ones empty).
  void SetKeyCount(vcl::Integer AValue) { FKeys.resize(static_cast<size_t>(std::max(AValue, 0))); }
  bool KeysInitialized() const noexcept { return !FKeys.empty(); }
  /// Whether an active key index of position AIndex holds the entry: one without keys is filed under
  /// the empty key at every position, one with keys only at the positions it has values for.
  bool FiledAt(vcl::Integer AIndex) const noexcept { return FKeys.empty() || (AIndex >= 0 && AIndex < GetKeyCount()); }
  /// The stored value; empty while no key is initialised. QvError 3307 for a position outside
  /// 0..KeyCount-1 of initialised keys.
  vcl::String GetKey(vcl::Integer AIndex) const;
  /// QvError 3307 for a position outside 0..KeyCount-1.
  void SetKey(vcl::Integer AIndex, const vcl::String& AValue);
  /// Clears AList, then appends every key value in order.
  void GetKeys(vcl::TStrings* AList) const;
  /// A new entry with the same OID and key values and no moniker.
  std::unique_ptr<TQvPackageItem> Clone() const;

 private:
  friend class TQvMonikerPackage;
  std::vector<vcl::String> FKeys;
  bool FOpened = false;  // the cookie stands in the package's moniker window
};

/// An ordered index over a package's entries; data reference = cookie.
class TQvPackageIndex : public TQvIndex {
 public:
  TQvPackageIndex(TQvMonikerPackage* APackage, bool ACaseSensitive) : TQvIndex(ACaseSensitive), FPackage(APackage) {}

  TQvMonikerPackage* Package() const noexcept { return FPackage; }
  /// 0 for the OID index, k + 1 for key description k.
  vcl::Integer KeyIndex() const noexcept { return FKeyIndex; }
  bool Active() const noexcept { return FActive; }
  /// True loads the index from all entries first (wait window around it); a failed load leaves it
  /// inactive. False only clears the flag.
  void SetActive(bool AValue);
  const vcl::String& KeyDisplayName() const noexcept { return FKeyDisplayName; }
  void SetKeyDisplayName(const vcl::String& AValue) { FKeyDisplayName = AValue; }

  /// The inherited AddKey; any failure becomes QvError 3306 (esSerious) naming the key.
  void AddKey(const vcl::String& AKey, int64_t ADataRef) override;
  /// Whether the index files an entry under AKey: a unique key index files no empty value (an
  /// entry without keys, or without a value for the key), which many entries may have at once.
  bool Files(const vcl::String& AKey) const noexcept;
  /// AddKey and DeleteKey for a value the index files; nothing (false) for one it does not.
  void File(const vcl::String& AKey, int64_t ADataRef);
  bool Unfile(const vcl::String& AKey, int64_t ADataRef);
  /// Files the entry ADataRef under ANewKey instead of AOldKey (also when it was not filed under
  /// AOldKey yet); a refused value leaves the index as it was.
  void Refile(const vcl::String& AOldKey, int64_t ADataRef, const vcl::String& ANewKey);
  /// Empties the index and makes it inactive.
  void Clear() override;

 protected:
  void InternalEndBuild() override;

 private:
  friend class TQvMonikerPackage;
  vcl::String DisplayName();
  void Load();

  TQvMonikerPackage* FPackage;
  bool FActive = false;
  vcl::Integer FKeyIndex = 0;
  vcl::String FKeyDisplayName;
  vcl::String FIndexName;
};

class TQvMonikerPackage : public vcl::TObject {
  VCL_CLASS(TQvMonikerPackage, vcl::TObject)
 public:
  TQvMonikerPackage();
  ~TQvMonikerPackage() override;

  // ---- properties
  const vcl::TGUID& GetBusinessObjectCLSID() const noexcept { return FBusinessObjectCLSID; }
  void SetBusinessObjectCLSID(const vcl::TGUID& AValue) { FBusinessObjectCLSID = AValue; }
  vcl::IPtr<IQvObjectSpace> GetObjectSpace() const { return FObjectSpace; }
  void SetObjectSpace(const vcl::IPtr<IQvObjectSpace>& AValue) { FObjectSpace = AValue; }
  vcl::Integer MaxMonikers = 200;
  vcl::Integer MinMonikers = 100;
  vcl::String Description;
  TQvGetBusinessObjectEvent OnGetBusinessObject;
  TQvFilterItemEvent OnFilterItem;
  TQvOnProfilerProc OnProfilerEnterProc;
  TQvOnProfilerProc OnProfilerExitProc;
  const vcl::IPtr<IQvKeysDefinition>& GetKeysDefinition() const noexcept { return FKeysDefinition; }
  bool Indexed() const noexcept { return FIndexed; }
  /// The wait window (none: the wait texts go nowhere).
  vcl::IPtr<core::IQvWaitWinObject> GetWaitWin() const { return FWaitWin; }
  /// Takes AValue, unless the object space's context is not interactive: then the wait window
  /// stays as it was (a context without the interactive add-in counts as interactive).
  void SetWaitWin(const vcl::IPtr<core::IQvWaitWinObject>& AValue);

  // ---- cookies
  /// The number of slots, deleted ones included.
  vcl::Integer Count() const noexcept { return static_cast<vcl::Integer>(FDataList.size()); }
  vcl::Integer UsedItemCount() const noexcept { return FUsed; }
  vcl::Integer IndexCount() const noexcept { return static_cast<vcl::Integer>(FIndexes.size()); }
  bool IsValidCookie(vcl::Integer ACookie) const noexcept;
  /// The smallest valid cookie; -1 when none.
  vcl::Integer GetFirstCookie() const noexcept;
  /// The next valid cookie above ACookie; -1 when none or ACookie < 0.
  vcl::Integer GetNextCookie(vcl::Integer ACookie) const noexcept;
  /// The cookies holding a moniker, oldest first.
  const std::vector<vcl::Integer>& Opened() const noexcept { return FOpened; }

  // ---- adding and removing (each answers the new cookie)
  /// An entry with that OID and no keys. When indexed it is filed in index 0 and, under the empty
  /// key, in every active key index that accepts duplicates (as loading an index files an entry
  /// without keys); PopulateKeys then moves it to its keys. OnFilterItem is not asked.
  vcl::Integer Add(const vcl::String& AOID);
  /// A value row: AValues[AIdIndex] is the OID, the others the key values in order; one value alone
  /// is the OID. After OnFilterItem rejects it the returned cookie is no longer valid.
  vcl::Integer Add(const std::vector<vcl::String>& AValues, vcl::Integer AIdIndex);
  vcl::Integer Add(std::initializer_list<vcl::String> AValues, vcl::Integer AIdIndex) {
    return Add(std::vector<vcl::String>(AValues), AIdIndex);
  }
  /// The row buffer's values as texts, one per field, as a value row.
  vcl::Integer Add(backend::TQvCustomRowBuffer& ABuffer, vcl::Integer AIdIndex);
  /// The entity values' buffer with its object-id index.
  vcl::Integer Add(const vcl::IPtr<backend::IEntityValues>& AValues);
  /// Each parameter's value as a text, in order, as a value row.
  vcl::Integer Add(const core::TQvParameters* AParams, vcl::Integer AIdIndex);
  /// An entry for the moniker's OID holding the moniker; its keys filled from the object.
  vcl::Integer Add(const vcl::IPtr<IQvBusinessMoniker>& AMoniker);
  /// Empties the slot (QvError 3301 for an invalid cookie); other cookies stay.
  void Delete(vcl::Integer ACookie);
  /// Frees every entry; cookies start at 0 again; the package is no longer indexed. The entries go
  /// after the package is empty: an entry added from a moniker's end meanwhile stays.
  void Clear();

  // ---- OIDs, keys, monikers
  vcl::String GetOID(vcl::Integer ACookie) const;
  /// A new OID moves the entry in index 0 and drops its moniker.
  void SetOID(vcl::Integer ACookie, const vcl::String& AValue);
  vcl::String GetKey(vcl::Integer ACookie, vcl::Integer AKeyIndex) const;
  void SetKey(vcl::Integer ACookie, vcl::Integer AKeyIndex, const vcl::String& AValue);
  /// The key of that name (ignoring case); QvError 3305 for an unknown name.
  vcl::String GetKeyByName(const vcl::String& AKeyName, vcl::Integer ACookie) const;
  /// The same for filtering: failures re-raised with a text naming the filter.
  vcl::String GetKeyByName(const vcl::String& AFilter, const vcl::String& AKeyName, vcl::Integer ACookie) const;
  /// The key whose expression equals AKeyExpression ignoring case; QvError 3305 when none.
  vcl::String GetKeyByExpression(const vcl::String& AKeyExpression, vcl::Integer ACookie) const;
  vcl::Integer GetKeyIndexByExpression(const vcl::String& AIndexExpression) const;
  /// Lets the entry's business object refill its key values; indexes follow.
  void PopulateKeys(vcl::Integer ACookie, bool ANew);
  /// Chooses the package's keys for the class (see the algorithm in the implementation).
  void SetDefaultKeysDefinition(const vcl::TGUID& AClsid, vcl::TStrings* FDefaultKeys, vcl::String& FDefaultKey,
                                const vcl::IPtr<IQvMonikerPackageCustomKeys>& ACustomKeys);
  /// The entry's moniker, made when it holds none (OnGetBusinessObject, else the context's moniker
  /// factory); trims the window when it grows beyond MaxMonikers.
  vcl::IPtr<IQvBusinessMoniker> GetMoniker(vcl::Integer ACookie);
  /// GetMoniker, then hands the keys definition and the stored key values to the moniker.
  vcl::IPtr<IQvBusinessMoniker> GetMonikerWithKeys(vcl::Integer ACookie);
  /// Lets the oldest unused, unchanged monikers go until at most MinMonikers remain.
  void ReleaseUnusedMonikers();
  /// True when the entry of ACookie holds a moniker (QvError 3301 for an invalid cookie).
  bool HoldsMoniker(vcl::Integer ACookie) const;

  // ---- copies and collections
  /// A new package with the same object space, class and window limits, and a copy of the keys
  /// definition (the copy's keys stay as they are when this package's keys change later).
  std::unique_ptr<TQvMonikerPackage> CloneStructure() const;
  /// CloneStructure plus copies of every entry, renumbered 0..UsedItemCount-1; indexes rebuilt when
  /// this package is indexed.
  std::unique_ptr<TQvMonikerPackage> Clone() const;
  /// Clears ACollection and adds one row per valid cookie in cookie order, links suspended.
  void FillCollection(TQvCustPackageDataCollection* ACollection);

  // ---- indexes
  /// Makes the package indexed: the indexes follow the keys definition, all inactive, and the OID
  /// index is built. When the OID index cannot be built (two entries with one OID) the error passes
  /// on and the package is left unindexed.
  void RebuildIndexes();
  void DeactivateIndexes() { FIndexed = false; }
  /// The index at AIndex, activated (built) when it was not. QvError 3303 when not indexed, 3304
  /// outside 0..IndexCount-1.
  TQvPackageIndex* GetIndex(vcl::Integer AIndex);
  /// The index of that name (ignoring case; "" is the OID index); assertion failure when none.
  TQvPackageIndex* IndexByName(const vcl::String& AIndexName);
  /// The smallest position >= 1 whose index has KeyIndex AKeyIndex + 1; -1 when none.
  vcl::Integer GetIndexByKeyIndex(vcl::Integer AKeyIndex) const;
  vcl::Integer GetIndexByExpression(const vcl::String& AIndexExpression) const;

  // ---- wait window
  void WaitWinStart(const vcl::String& AText);
  void WaitWinChangeText(const vcl::String& AText);
  void WaitWinStop();

 private:
  friend class TQvPackageIndex;
  TQvPackageItem* Item(vcl::Integer ACookie) const;
  vcl::Integer Append(const vcl::String& AOID);
  /// Appends an entry with that OID and files it in index 0 when indexed (not in the key indexes).
  vcl::Integer AddEntry(const vcl::String& AOID);
  void Open(vcl::Integer ACookie, TQvPackageItem* AItem);
  void Close(vcl::Integer ACookie, TQvPackageItem* AItem);
  void Filter(vcl::Integer ACookie);
  void CheckIndexed() const;
  TQvPackageIndex* ActiveKeyIndex(vcl::Integer AKeyIndex) const;
  vcl::String ClassDescription() const;

  std::vector<std::unique_ptr<TQvPackageItem>> FDataList;
  vcl::Integer FUsed = 0;
  vcl::TGUID FBusinessObjectCLSID{};
  vcl::IPtr<IQvObjectSpace> FObjectSpace;
  std::vector<vcl::Integer> FOpened;
  vcl::IPtr<IQvKeysDefinition> FKeysDefinition;
  std::vector<std::pair<vcl::String, std::unique_ptr<TQvPackageIndex>>> FIndexes;
  bool FIndexed = false;
  // Counts the clearings, after which cookies are given again from 0.
  uint64_t FClearings = 0;
  vcl::IPtr<core::IQvWaitWinObject> FWaitWin;
};

}  // namespace business
