// Serialisable containers and boxed values: reference-counted objects used through their own
// interfaces, created by their class functions New, saved into data-tree nodes and loaded from them
// through the marshal.
//
//   auto names = data::TQvStringList::New({u"a", u"b"});
//   names->Join(u", ", u"[", u"]");                      // "[a], [b]"
//   data::Marshal()->Save(tree, u"Names", names);         // child "Names", ClassID="StringList",
//                                                          // one child "Item" per entry
//   auto ids = data::TQvGUIDList::New();                  // GUIDs kept as their packed texts
//   auto flag = data::TQvBoolean::NewOrNil(true, false);  // null when the value is the default
//
// Stored forms (the marshal adds the attribute "ClassID"):
//   StringList, GUIDList            a child "Item" per entry, in list order, holding its text
//   Integer, Int64, Boolean, String the node's own value
// Loading a list takes every child whatever its name, through Add (so sorting and duplicate rules
// apply).
//
// The pointer, integer and interface lists are in data/PointerLists.h, the maps in
// data/PointerMaps.h. The unit's initialisation registers all of these classes with the marshal
// under their ClassIDs; call InitializeMarshalUnit first.
#pragma once

#include <initializer_list>
#include <memory>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/Guid.h"
#include "data/Marshal.h"

namespace qrl {
class TQRLHashedStringList;
}

namespace data {

/// The containers' failures.
class EQvList : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EQvList"; }
};

/// What every serialisable list offers.
struct IQvCommonList : virtual IQvSerializable {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{1AC69EDD-4D25-46EC-802C-2D72E57773AA}");
  virtual vcl::Integer GetCount() = 0;
  virtual vcl::TDuplicates GetDuplicates() = 0;
  virtual vcl::Boolean GetSorted() = 0;
  virtual void SetDuplicates(vcl::TDuplicates AValue) = 0;
  /// Setting true sorts the entries.
  virtual void SetSorted(vcl::Boolean AValue) = 0;
  /// Swaps two entries; index errors are the string list's.
  virtual void Exchange(vcl::Integer AIndex1, vcl::Integer AIndex2) = 0;
};

struct IQvStringList;
using IQvStringListPtr = vcl::IPtr<IQvStringList>;

/// A list of strings with set operations, joining and splitting. Index errors and changes a sorted
/// list does not allow raise the string list's EStringListError.
struct IQvStringList : virtual IQvCommonList {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{5C589158-F6D0-4FA5-911A-56EDF67CF53C}");
  virtual vcl::Boolean GetCaseSensitive() = 0;
  virtual void SetCaseSensitive(vcl::Boolean AValue) = 0;
  /// The index of the new entry (a sorted list: its sorted place; with dupIgnore the present
  /// entry's index; with dupError EStringListError).
  virtual vcl::Integer Add(const vcl::String& AValue) = 0;
  virtual void Insert(const vcl::String& AValue, vcl::Integer AIndex) = 0;
  /// Answers entry AIndex and deletes it.
  virtual vcl::String Remove(vcl::Integer AIndex) = 0;
  /// Removes the entry IndexOf finds; nothing when there is none.
  virtual void RemoveValue(const vcl::String& AValue) = 0;
  virtual vcl::String GetItem(vcl::Integer AIndex) = 0;
  virtual void SetItem(vcl::Integer AIndex, const vcl::String& AValue) = 0;
  /// The first entry equal to AValue by the list's case rule; -1 when none.
  virtual vcl::Integer IndexOf(const vcl::String& AValue) = 0;
  /// The trimmed entries, blank ones skipped, each as APrefix + entry + ASuffix, separated by
  /// ASeparator.
  virtual vcl::String Join(const vcl::String& ASeparator, const vcl::String& APrefix,
                           const vcl::String& ASuffix) = 0;
  /// Replaces the entries by the trimmed pieces of AValue between occurrences of ASeparator; a
  /// separator at the very end adds no empty last entry; a blank AValue gives no entry.
  virtual void Split(const vcl::String& ASeparator, const vcl::String& AValue) = 0;
  /// A new list of the entries AList does not hold (all of them for a null AList).
  virtual IQvStringListPtr Complement(const IQvStringListPtr& AList) = 0;
  /// A new list of the entries AList holds too (none for a null AList).
  virtual IQvStringListPtr Intersection(const IQvStringListPtr& AList) = 0;
  /// A new list of this list's entries, then those of AList it does not hold yet.
  virtual IQvStringListPtr Union(const IQvStringListPtr& AList) = 0;
  /// Adds the entries of AList this list does not hold.
  virtual void MergeWith(const IQvStringListPtr& AList) = 0;
  /// Adds every entry of AList, keeping the present ones.
  virtual void CopyFrom(const IQvStringListPtr& AList) = 0;
  /// Join(CR LF, "", "").
  virtual vcl::String GetTextStr() = 0;
  /// Split(CR LF, AValue).
  virtual void SetTextStr(const vcl::String& AValue) = 0;
};

/// A list of GUIDs kept as their 26-character packed texts.
struct IQvGUIDList : virtual IQvCommonList {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{94221745-4338-433E-ABBF-86A077840DAD}");
  virtual vcl::Integer Add(const vcl::TGUID& AValue) = 0;
  virtual void Insert(const vcl::TGUID& AValue, vcl::Integer AIndex) = 0;
  /// Answers entry AIndex (the null GUID for an entry that is no packed GUID) and deletes it.
  virtual vcl::TGUID Remove(vcl::Integer AIndex) = 0;
  virtual void RemoveValue(const vcl::TGUID& AValue) = 0;
  /// The entry's GUID; the null GUID for an entry whose text is not 26 characters long.
  virtual vcl::TGUID GetItem(vcl::Integer AIndex) = 0;
  virtual void SetItem(vcl::Integer AIndex, const vcl::TGUID& AValue) = 0;
  virtual vcl::Integer IndexOf(const vcl::TGUID& AValue) = 0;
};

/// A boxed 32-bit integer.
struct IQvInteger : virtual IQvSerializable {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{EF659BFE-10E4-4CBE-B834-F0CAF7E7E989}");
  virtual vcl::Integer GetValue() = 0;
  virtual void SetValue(vcl::Integer AValue) = 0;
};

/// A boxed 64-bit integer.
struct IQvInt64 : virtual IQvSerializable {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{41A0ABB3-BDF1-46B8-80E4-3C149A48E662}");
  virtual vcl::Int64 GetValue() = 0;
  virtual void SetValue(vcl::Int64 AValue) = 0;
};

/// A boxed Boolean.
struct IQvBoolean : virtual IQvSerializable {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{86D469DF-EF66-47B1-A9FC-4DF7D2B68051}");
  virtual vcl::Boolean GetValue() = 0;
  virtual void SetValue(vcl::Boolean AValue) = 0;
};

/// A boxed string.
struct IQvString : virtual IQvSerializable {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{1BBF95A4-2B37-47C2-BD4D-53E2FCCB6740}");
  virtual vcl::String GetValue() = 0;
  virtual void SetValue(const vcl::String& AValue) = 0;
};

/// The engine of the string and GUID lists: a hashed string list, not sorted, letter case ignored,
/// duplicates accepted. Clearing removes the entries and keeps these settings.
class TQvCustomStringList : public TQvSerializableObject, public virtual IQvCommonList {
  QV_SERIALIZABLE(TQvCustomStringList, TQvSerializableObject)
  VCL_INTERFACES(TQvSerializableObject, IQvCommonList)
 public:
  TQvCustomStringList();
  ~TQvCustomStringList() override;

  vcl::Integer GetCount() override;
  vcl::TDuplicates GetDuplicates() override;
  vcl::Boolean GetSorted() override;
  void SetDuplicates(vcl::TDuplicates AValue) override;
  void SetSorted(vcl::Boolean AValue) override;
  void Exchange(vcl::Integer AIndex1, vcl::Integer AIndex2) override;
  vcl::Boolean GetCaseSensitive();
  void SetCaseSensitive(vcl::Boolean AValue);

 protected:
  void DoLoad(const IQvDataTreeNodePtr& AData) override;
  void DoSave(const IQvDataTreeNodePtr& AData) override;
  void DoClear() override;

  std::unique_ptr<qrl::TQRLHashedStringList> FItems;
};

class TQvStringList : public TQvCustomStringList, public IQvStringList {
  QV_SERIALIZABLE(TQvStringList, TQvCustomStringList)
  VCL_INTERFACES(TQvCustomStringList, IQvStringList)
 public:
  /// An empty list.
  static IQvStringListPtr New();
  /// An empty list to which AItems are added with Add, in order.
  static IQvStringListPtr New(std::initializer_list<vcl::String> AItems);

  vcl::Boolean GetCaseSensitive() override { return TQvCustomStringList::GetCaseSensitive(); }
  void SetCaseSensitive(vcl::Boolean AValue) override { TQvCustomStringList::SetCaseSensitive(AValue); }
  vcl::Integer Add(const vcl::String& AValue) override;
  void Insert(const vcl::String& AValue, vcl::Integer AIndex) override;
  vcl::String Remove(vcl::Integer AIndex) override;
  void RemoveValue(const vcl::String& AValue) override;
  vcl::String GetItem(vcl::Integer AIndex) override;
  void SetItem(vcl::Integer AIndex, const vcl::String& AValue) override;
  vcl::Integer IndexOf(const vcl::String& AValue) override;
  vcl::String Join(const vcl::String& ASeparator, const vcl::String& APrefix, const vcl::String& ASuffix) override;
  void Split(const vcl::String& ASeparator, const vcl::String& AValue) override;
  IQvStringListPtr Complement(const IQvStringListPtr& AList) override;
  IQvStringListPtr Intersection(const IQvStringListPtr& AList) override;
  IQvStringListPtr Union(const IQvStringListPtr& AList) override;
  void MergeWith(const IQvStringListPtr& AList) override;
  void CopyFrom(const IQvStringListPtr& AList) override;
  vcl::String GetTextStr() override;
  void SetTextStr(const vcl::String& AValue) override;
};

class TQvGUIDList : public TQvCustomStringList, public IQvGUIDList {
  QV_SERIALIZABLE(TQvGUIDList, TQvCustomStringList)
  VCL_INTERFACES(TQvCustomStringList, IQvGUIDList)
 public:
  static vcl::IPtr<IQvGUIDList> New();

  vcl::Integer Add(const vcl::TGUID& AValue) override;
  void Insert(const vcl::TGUID& AValue, vcl::Integer AIndex) override;
  vcl::TGUID Remove(vcl::Integer AIndex) override;
  void RemoveValue(const vcl::TGUID& AValue) override;
  vcl::TGUID GetItem(vcl::Integer AIndex) override;
  void SetItem(vcl::Integer AIndex, const vcl::TGUID& AValue) override;
  vcl::Integer IndexOf(const vcl::TGUID& AValue) override;
};

class TQvInteger : public TQvSerializableObject, public IQvInteger {
  QV_SERIALIZABLE(TQvInteger, TQvSerializableObject)
  VCL_INTERFACES(TQvSerializableObject, IQvInteger)
 public:
  static vcl::IPtr<IQvInteger> New(vcl::Integer AValue);
  /// Null when AValue equals ADefault, else New(AValue).
  static vcl::IPtr<IQvInteger> NewOrNil(vcl::Integer AValue, vcl::Integer ADefault);
  vcl::Integer GetValue() override { return FValue; }
  void SetValue(vcl::Integer AValue) override { FValue = AValue; }

 protected:
  void DoLoad(const IQvDataTreeNodePtr& AData) override;
  void DoSave(const IQvDataTreeNodePtr& AData) override;
  void DoClear() override { FValue = 0; }

 private:
  vcl::Integer FValue = 0;
};

class TQvInt64 : public TQvSerializableObject, public IQvInt64 {
  QV_SERIALIZABLE(TQvInt64, TQvSerializableObject)
  VCL_INTERFACES(TQvSerializableObject, IQvInt64)
 public:
  static vcl::IPtr<IQvInt64> New(vcl::Int64 AValue);
  vcl::Int64 GetValue() override { return FValue; }
  void SetValue(vcl::Int64 AValue) override { FValue = AValue; }

 protected:
  void DoLoad(const IQvDataTreeNodePtr& AData) override;
  void DoSave(const IQvDataTreeNodePtr& AData) override;
  void DoClear() override { FValue = 0; }

 private:
  vcl::Int64 FValue = 0;
};

class TQvBoolean : public TQvSerializableObject, public IQvBoolean {
  QV_SERIALIZABLE(TQvBoolean, TQvSerializableObject)
  VCL_INTERFACES(TQvSerializableObject, IQvBoolean)
 public:
  static vcl::IPtr<IQvBoolean> New(vcl::Boolean AValue);
  /// Null when AValue equals ADefault, else New(AValue).
  static vcl::IPtr<IQvBoolean> NewOrNil(vcl::Boolean AValue, vcl::Boolean ADefault);
  vcl::Boolean GetValue() override { return FValue; }
  void SetValue(vcl::Boolean AValue) override { FValue = AValue; }

 protected:
  void DoLoad(const IQvDataTreeNodePtr& AData) override;
  void DoSave(const IQvDataTreeNodePtr& AData) override;
  void DoClear() override { FValue = false; }

 private:
  vcl::Boolean FValue = false;
};

class TQvString : public TQvSerializableObject, public IQvString {
  QV_SERIALIZABLE(TQvString, TQvSerializableObject)
  VCL_INTERFACES(TQvSerializableObject, IQvString)
 public:
  static vcl::IPtr<IQvString> New(const vcl::String& AValue);
  /// Null when AValue equals ADefault (letter case significant), else New(AValue).
  static vcl::IPtr<IQvString> NewOrNil(const vcl::String& AValue, const vcl::String& ADefault);
  vcl::String GetValue() override { return FValue; }
  void SetValue(const vcl::String& AValue) override { FValue = AValue; }

 protected:
  void DoLoad(const IQvDataTreeNodePtr& AData) override;
  void DoSave(const IQvDataTreeNodePtr& AData) override;
  void DoClear() override { FValue.clear(); }

 private:
  vcl::String FValue;
};

/// Registers the container classes with the marshal (once); the marshal's unit must be initialised.
void InitializeContainersUnit();
/// Unregisters them.
void FinalizeContainersUnit();

}  // namespace data
