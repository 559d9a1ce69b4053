// Serialisable lists of pointer-sized values: raw pointers, 32-bit integers and interface
// references. They share one engine that keeps the values in the order added or, once sorted, in
// the order of a replaceable comparison, with a duplicate rule and a leftmost binary search.
//
//   auto ids = data::TQvIntegerList::New({5, 3, 5});
//   ids->SetSorted(true);                              // 3 5 5
//   ids->Join(u", ", u"<", u">");                      // "<3>, <5>, <5>"
//   data::Marshal()->Save(tree, u"Ids", ids);          // ClassID="IntegerList", a child "Item" each
//
//   auto objs = data::TQvInterfaceList::New();         // holds one reference on every entry
//   objs->Add(someObject);
//
// Stored forms (the marshal adds the attribute "ClassID"):
//   PointerList, IntegerList  a child "Item" per entry holding its low 32 bits as an integer
//   InterfaceList             nothing when empty; saving or loading entries raises EQvList
// A pointer list's stored form means something only inside the process that wrote it.
//
// The comparison answers a negative number, 0 or a positive number for (entry, value). The default
// orders the values as signed numbers (integers as numbers, -2 before 2147483647).
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>

#include "data/Containers.h"
#include <vector>

namespace data {

/// Orders two pointer-sized values: negative, 0 or positive.
using TQvCompareValuesProcObject = std::function<vcl::Integer(void* A, void* B)>;

/// What every pointer-sized list adds: its replaceable comparison.
struct IQvCustomPointerList : virtual IQvCommonList {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{00000000-0000-0000-0000-000000000000}");
  virtual TQvCompareValuesProcObject GetCompareValues() = 0;
  /// Replaces the comparison; a sorted list is not re-sorted.
  virtual void SetCompareValues(const TQvCompareValuesProcObject& ACompareValues) = 0;
};

/// A list of raw pointers. Insert and SetItem raise EQvList on a sorted list; index errors raise
/// EListError.
struct IQvPointerList : virtual IQvCustomPointerList {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{B389FCA8-19E8-4C3D-983F-964A4C475405}");
  /// The index where AValue went (sorted: see the duplicate rule; dupIgnore answers the present
  /// entry's index and stores nothing; dupError raises EQvList).
  virtual vcl::Integer Add(void* AValue) = 0;
  virtual void Insert(void* AValue, vcl::Integer AIndex) = 0;
  virtual void* Remove(vcl::Integer AIndex) = 0;
  virtual void RemoveValue(void* AValue) = 0;
  virtual void* GetItem(vcl::Integer AIndex) = 0;
  virtual void SetItem(vcl::Integer AIndex, void* AValue) = 0;
  /// Unsorted: the first entry holding AValue; sorted: the first entry the comparison finds equal.
  virtual vcl::Integer IndexOf(void* AValue) = 0;
  /// Whether FindFirst finds AValue.
  virtual vcl::Boolean Exist(void* AValue, const TQvCompareValuesProcObject& ACompareValuesProc = {}) = 0;
  /// The leftmost entry ACompareValuesProc (the list's comparison when empty) finds equal. When none
  /// is: a sorted list sets AIndex to the insertion point, an unsorted one leaves it alone.
  virtual vcl::Boolean FindFirst(void* AValue, vcl::Integer& AIndex,
                                 const TQvCompareValuesProcObject& ACompareValuesProc = {}) = 0;
  /// The rightmost equal entry. When none is: a sorted list sets AIndex to the position before the
  /// insertion point, an unsorted one leaves it alone.
  virtual vcl::Boolean FindLast(void* AValue, vcl::Integer& AIndex,
                                const TQvCompareValuesProcObject& ACompareValuesProc = {}) = 0;
};

struct IQvIntegerList;
using IQvIntegerListPtr = vcl::IPtr<IQvIntegerList>;

/// A list of 32-bit integers with joining and set operations.
struct IQvIntegerList : virtual IQvCommonList {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{3776AF14-D043-44F5-9148-5F1FBF98484D}");
  virtual vcl::Integer Add(vcl::Integer AValue) = 0;
  virtual void Insert(vcl::Integer AValue, vcl::Integer AIndex) = 0;
  virtual vcl::Integer Remove(vcl::Integer AIndex) = 0;
  virtual void RemoveValue(vcl::Integer AValue) = 0;
  virtual vcl::Integer GetItem(vcl::Integer AIndex) = 0;
  virtual void SetItem(vcl::Integer AIndex, vcl::Integer AValue) = 0;
  virtual vcl::Integer IndexOf(vcl::Integer AValue) = 0;
  /// Every entry in decimal as APrefix + entry + ASuffix, separated by ASeparator.
  virtual vcl::String Join(const vcl::String& ASeparator, const vcl::String& APrefix,
                           const vcl::String& ASuffix) = 0;
  /// A new list of the entries AList does not hold (all of them for a null AList).
  virtual IQvIntegerListPtr Complement(const IQvIntegerListPtr& AList) = 0;
  /// A new list of the entries AList holds too (none for a null AList).
  virtual IQvIntegerListPtr Intersection(const IQvIntegerListPtr& AList) = 0;
  /// A new list of this list's entries, then those of AList it does not hold yet.
  virtual IQvIntegerListPtr Union(const IQvIntegerListPtr& AList) = 0;
};

using IQvInterfacePtr = vcl::IPtr<vcl::IInterface>;

/// A list of interface references; it holds one reference on every stored entry.
struct IQvInterfaceList : virtual IQvCustomPointerList {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{02654D86-3FB8-4083-B922-83C5DB6BB807}");
  /// Takes a reference on AValue when an entry was stored for it.
  virtual vcl::Integer Add(const IQvInterfacePtr& AValue) = 0;
  virtual void Insert(const IQvInterfacePtr& AValue, vcl::Integer AIndex) = 0;
  /// The list's reference passes to the caller.
  virtual IQvInterfacePtr Remove(vcl::Integer AIndex) = 0;
  virtual void RemoveValue(const IQvInterfacePtr& AValue) = 0;
  virtual IQvInterfacePtr GetItem(vcl::Integer AIndex) = 0;
  virtual void SetItem(vcl::Integer AIndex, const IQvInterfacePtr& AValue) = 0;
  virtual vcl::Integer IndexOf(const IQvInterfacePtr& AValue) = 0;
  virtual vcl::Boolean Exist(const IQvInterfacePtr& AValue,
                             const TQvCompareValuesProcObject& ACompareValuesProc = {}) = 0;
  virtual vcl::Boolean FindFirst(const IQvInterfacePtr& AValue, vcl::Integer& AIndex,
                                 const TQvCompareValuesProcObject& ACompareValuesProc = {}) = 0;
  virtual vcl::Boolean FindLast(const IQvInterfacePtr& AValue, vcl::Integer& AIndex,
                                const TQvCompareValuesProcObject& ACompareValuesProc = {}) = 0;
};

/// The engine of the pointer-sized lists. After creation and after every clear the duplicate rule
/// is dupAccept; sorting and the comparison survive a clear.
class TQvCustomPointerList : public TQvSerializableObject, public virtual IQvCustomPointerList {
  QV_SERIALIZABLE(TQvCustomPointerList, TQvSerializableObject)
  VCL_INTERFACES(TQvSerializableObject, IQvCommonList, IQvCustomPointerList)
 public:
  TQvCustomPointerList();
  ~TQvCustomPointerList() override;

  vcl::Integer GetCount() override;
  vcl::TDuplicates GetDuplicates() override;
  vcl::Boolean GetSorted() override;
  void SetDuplicates(vcl::TDuplicates AValue) override;
  /// Setting true sorts the entries at once with the list's comparison.
  void SetSorted(vcl::Boolean AValue) override;
  void Exchange(vcl::Integer AIndex1, vcl::Integer AIndex2) override;
  TQvCompareValuesProcObject GetCompareValues() override;
  void SetCompareValues(const TQvCompareValuesProcObject& ACompareValues) override;

  /// -1, 0 or 1 as A is below, equal to or above B, compared as signed pointer-sized values.
  static vcl::Integer DefaultCompareValues(void* A, void* B);

  virtual vcl::Boolean FindFirst(void* AValue, vcl::Integer& AIndex,
                                 const TQvCompareValuesProcObject& ACompareValuesProc);
  virtual vcl::Boolean FindLast(void* AValue, vcl::Integer& AIndex,
                                const TQvCompareValuesProcObject& ACompareValuesProc);

 protected:
  void DoLoad(const IQvDataTreeNodePtr& AData) override;
  void DoSave(const IQvDataTreeNodePtr& AData) override;
  void DoClear() override;
  /// Both lists hold equal entries, compared index by index with ItemSame; AObject must support
  /// IQvCommonList (EIntfCastError otherwise).
  vcl::Boolean DoSameAs(const IQvSerializablePtr& AObject) override;

  /// Adds the value stored in ANode (0 for a null node).
  virtual void LoadItem(const IQvDataTreeNodePtr& ANode);
  /// Writes entry AIndex into ANode, which must be given.
  virtual void SaveItem(const IQvDataTreeNodePtr& ANode, vcl::Integer AIndex);
  /// Whether entry AIndex equals AOther's; False here.
  virtual vcl::Boolean ItemSame(vcl::Integer AIndex, const vcl::IPtr<IQvCommonList>& AOther);
  /// The low 32 bits as 8 upper-case hexadecimal digits.
  virtual vcl::String ValueToStr(void* AValue);

  // The shared operations the typed lists expose.
  /// The index AValue went to; AStored tells whether an entry was stored.
  vcl::Integer AddValue(void* AValue, bool& AStored);
  vcl::Integer AddValue(void* AValue);
  void InsertValue(void* AValue, vcl::Integer AIndex);
  void* RemoveAt(vcl::Integer AIndex);
  void RemoveValueOf(void* AValue);
  void* ValueAt(vcl::Integer AIndex);
  void PutValue(vcl::Integer AIndex, void* AValue);
  vcl::Integer IndexOfValue(void* AValue);
  /// Raises EQvList when the list is sorted.
  void CheckNotSorted();

  /// Raises EListError for an index outside the entries.
  void CheckIndex(vcl::Integer AIndex) const;
  /// Raises EQvList while a comparison of this list runs: a comparison that changed the entries
  /// would leave the sort or search that called it reading entries that are gone.
  void CheckNotComparing() const;

  std::vector<void*> FItems;
  vcl::TDuplicates FDuplicates = vcl::dupAccept;
  vcl::Boolean FSorted = false;
  TQvCompareValuesProcObject FCompareValues;
  /// How many sorts and searches of this list are running their comparison.
  int FComparing = 0;

 private:
  /// Counts a running comparison for as long as it lives.
  class TComparing;
};

class TQvPointerList : public TQvCustomPointerList, public IQvPointerList {
  QV_SERIALIZABLE(TQvPointerList, TQvCustomPointerList)
  VCL_INTERFACES(TQvCustomPointerList, IQvPointerList)
 public:
  static vcl::IPtr<IQvPointerList> New();

  vcl::Integer Add(void* AValue) override { return AddValue(AValue); }
  void Insert(void* AValue, vcl::Integer AIndex) override { InsertValue(AValue, AIndex); }
  void* Remove(vcl::Integer AIndex) override { return RemoveAt(AIndex); }
  void RemoveValue(void* AValue) override { RemoveValueOf(AValue); }
  void* GetItem(vcl::Integer AIndex) override { return ValueAt(AIndex); }
  void SetItem(vcl::Integer AIndex, void* AValue) override { PutValue(AIndex, AValue); }
  vcl::Integer IndexOf(void* AValue) override { return IndexOfValue(AValue); }
  vcl::Boolean Exist(void* AValue, const TQvCompareValuesProcObject& ACompareValuesProc = {}) override;
  vcl::Boolean FindFirst(void* AValue, vcl::Integer& AIndex,
                         const TQvCompareValuesProcObject& ACompareValuesProc = {}) override {
    return TQvCustomPointerList::FindFirst(AValue, AIndex, ACompareValuesProc);
  }
  vcl::Boolean FindLast(void* AValue, vcl::Integer& AIndex,
                        const TQvCompareValuesProcObject& ACompareValuesProc = {}) override {
    return TQvCustomPointerList::FindLast(AValue, AIndex, ACompareValuesProc);
  }

 protected:
  vcl::Boolean ItemSame(vcl::Integer AIndex, const vcl::IPtr<IQvCommonList>& AOther) override;
};

class TQvCustomIntegerList : public TQvCustomPointerList {
  QV_SERIALIZABLE(TQvCustomIntegerList, TQvCustomPointerList)
};

class TQvIntegerList : public TQvCustomIntegerList, public IQvIntegerList {
  QV_SERIALIZABLE(TQvIntegerList, TQvCustomIntegerList)
  VCL_INTERFACES(TQvCustomIntegerList, IQvIntegerList)
 public:
  static IQvIntegerListPtr New();
  /// An empty list to which AValues are added with Add, in order.
  static IQvIntegerListPtr New(std::initializer_list<vcl::Integer> AValues);

  vcl::Integer Add(vcl::Integer AValue) override;
  void Insert(vcl::Integer AValue, vcl::Integer AIndex) override;
  vcl::Integer Remove(vcl::Integer AIndex) override;
  void RemoveValue(vcl::Integer AValue) override;
  vcl::Integer GetItem(vcl::Integer AIndex) override;
  void SetItem(vcl::Integer AIndex, vcl::Integer AValue) override;
  vcl::Integer IndexOf(vcl::Integer AValue) override;
  vcl::String Join(const vcl::String& ASeparator, const vcl::String& APrefix, const vcl::String& ASuffix) override;
  IQvIntegerListPtr Complement(const IQvIntegerListPtr& AList) override;
  IQvIntegerListPtr Intersection(const IQvIntegerListPtr& AList) override;
  IQvIntegerListPtr Union(const IQvIntegerListPtr& AList) override;

 protected:
  vcl::Boolean ItemSame(vcl::Integer AIndex, const vcl::IPtr<IQvCommonList>& AOther) override;
};

class TQvCustomInterfaceList : public TQvCustomPointerList {
  QV_SERIALIZABLE(TQvCustomInterfaceList, TQvCustomPointerList)
};

class TQvInterfaceList : public TQvCustomInterfaceList, public IQvInterfaceList {
  QV_SERIALIZABLE(TQvInterfaceList, TQvCustomInterfaceList)
  VCL_INTERFACES(TQvCustomInterfaceList, IQvInterfaceList)
 public:
  ~TQvInterfaceList() override;
  static vcl::IPtr<IQvInterfaceList> New();

  vcl::Integer Add(const IQvInterfacePtr& AValue) override;
  void Insert(const IQvInterfacePtr& AValue, vcl::Integer AIndex) override;
  IQvInterfacePtr Remove(vcl::Integer AIndex) override;
  void RemoveValue(const IQvInterfacePtr& AValue) override;
  IQvInterfacePtr GetItem(vcl::Integer AIndex) override;
  void SetItem(vcl::Integer AIndex, const IQvInterfacePtr& AValue) override;
  vcl::Integer IndexOf(const IQvInterfacePtr& AValue) override;
  vcl::Boolean Exist(const IQvInterfacePtr& AValue,
                     const TQvCompareValuesProcObject& ACompareValuesProc = {}) override;
  vcl::Boolean FindFirst(const IQvInterfacePtr& AValue, vcl::Integer& AIndex,
                         const TQvCompareValuesProcObject& ACompareValuesProc = {}) override;
  vcl::Boolean FindLast(const IQvInterfacePtr& AValue, vcl::Integer& AIndex,
                        const TQvCompareValuesProcObject& ACompareValuesProc = {}) override;
  using TQvCustomInterfaceList::FindFirst;
  using TQvCustomInterfaceList::FindLast;

 protected:
  void DoClear() override;
  /// Interface references have no stored form: both raise EQvList.
  void LoadItem(const IQvDataTreeNodePtr& ANode) override;
  void SaveItem(const IQvDataTreeNodePtr& ANode, vcl::Integer AIndex) override;
  vcl::Boolean ItemSame(vcl::Integer AIndex, const vcl::IPtr<IQvCommonList>& AOther) override;

 private:
  /// Takes the entries out, leaving the list empty, for ReleaseValues.
  std::vector<void*> TakeValues() noexcept;
  /// Releases entries taken out: what a release adds to the list stays there.
  static void ReleaseValues(const std::vector<void*>& AValues);
};

/// The messages of interface containers asked to be stored or read.
extern const vcl::String SQvInterfaceNotSerializable;
extern const vcl::String SQvInterfaceNotDeserializable;

}  // namespace data
