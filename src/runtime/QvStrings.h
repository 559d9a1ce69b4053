// The platform's string list with one data value of type T per string, and its thread-safe wrapper.
//
// TQvStrings<T> offers everything the platform's string list offers (sorting, duplicates, case,
// name=value lines, the text forms, loading and saving) and carries a T with every string through
// adding, moving, sorting and exchanging. It is handed out as IQvStrings<T>; single entries as
// detached IQvStringsPair<T> copies.
//
//   auto list = qrl::CFxCollectionsFactory<int>::NewStrings();
//   list->AddData(u"b", 1);
//   list->AddData(u"a", 2);
//   list->SetSorted(true);                 // a(2), b(1)
//   list->IndexOfData(1);                  // 1
//
// Storage: the strings live in a TQRLStringList whose object slot of each string holds the position
// (plus one) of its value in a separate array of values; deleting renumbers the positions so that
// they stay dense, inside one update of the string list, so its change handlers are told once, with
// every string holding its value. Not thread-safe; TQvThreadStrings<T> wraps a list in a re-entrant
// lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/Classes.h"
#include "base/Events.h"
#include "base/Interface.h"
#include "base/QuickSort.h"
#include "base/ScopeGuard.h"
#include "runtime/GenericsCollections.h"
#include "runtime/GenericsCollectionsFactory.h"
#include "runtime/QRLStringList.h"
#include "runtime/QvThreadList.h"

namespace qrl {

/// A detached copy of one entry of a string list with data values.
template <class T>
struct IQvStringsPair : vcl::IInterface {
  static constexpr vcl::TGUID FamilyIID = vcl::GuidOf("{63F67397-9CFD-43C4-92A5-4B9239261F8A}");
  static constexpr vcl::TGUID IID = detail::InstanceIID<IQvStringsPair<T>>(FamilyIID);
  virtual vcl::String GetStr() = 0;
  virtual T GetData() = 0;
  virtual void SetStr(const vcl::String& Value) = 0;
  virtual void SetData(const T& Value) = 0;
};

/// Enumerates the entries of a list as pairs; it keeps the list alive.
template <class T>
struct IQvStringsPairEnumerator : vcl::IInterface {
  static constexpr vcl::TGUID FamilyIID = vcl::GuidOf("{FBBE6962-7B0B-4EAA-823C-8072D8803595}");
  static constexpr vcl::TGUID IID = detail::InstanceIID<IQvStringsPairEnumerator<T>>(FamilyIID);
  /// A new pair of the current entry. The list's index error before the first MoveNext and after
  /// MoveNext has returned False.
  virtual vcl::IPtr<IQvStringsPair<T>> GetCurrent() = 0;
  virtual vcl::Boolean MoveNext() = 0;
};

/// Orders entries by string and value together: negative, 0 or positive.
template <class T>
struct IQvStringsComparer : vcl::IInterface {
  static constexpr vcl::TGUID FamilyIID = vcl::GuidOf("{E37927F1-C9AD-4F31-9428-395B1B29C504}");
  static constexpr vcl::TGUID IID = detail::InstanceIID<IQvStringsComparer<T>>(FamilyIID);
  virtual Integer Compare(const vcl::String& LeftString, const vcl::String& RightString, const T& LeftData,
                          const T& RightData) = 0;
};

/// The string list with data values. Index errors are the string list's EStringListError; a sorted
/// list refuses SetString, Insert, InsertData and Move with "Operation not allowed on sorted list".
template <class T>
struct IQvStrings : vcl::IInterface {
  static constexpr vcl::TGUID FamilyIID = vcl::GuidOf("{9CAFFDE3-9AA7-443C-9849-8C1EC877A2AC}");
  static constexpr vcl::TGUID IID = detail::InstanceIID<IQvStrings<T>>(FamilyIID);

  // item access
  virtual vcl::String GetString(Integer AIndex) = 0;
  /// Replaces the string, keeping its data value.
  virtual void SetString(Integer AIndex, const vcl::String& Value) = 0;
  virtual T GetDataValue(Integer AIndex) = 0;
  /// Replaces the value of string AIndex; raises no change event.
  virtual void SetDataValue(Integer AIndex, const T& Value) = 0;

  // the string list's properties
  virtual Integer GetCount() = 0;
  virtual vcl::TDuplicates GetDuplicates() = 0;
  virtual void SetDuplicates(vcl::TDuplicates AValue) = 0;
  virtual vcl::Boolean GetSorted() = 0;
  virtual void SetSorted(vcl::Boolean AValue) = 0;
  virtual vcl::Boolean GetCaseSensitive() = 0;
  virtual void SetCaseSensitive(vcl::Boolean AValue) = 0;
  virtual Integer GetCapacity() = 0;
  virtual void SetCapacity(Integer AValue) = 0;
  virtual vcl::String GetCommaText() = 0;
  /// Replaces every string (each gets the empty value).
  virtual void SetCommaText(const vcl::String& AValue) = 0;
  virtual const vcl::TEncoding& GetDefaultEncoding() = 0;
  virtual void SetDefaultEncoding(const vcl::TEncoding& AValue) = 0;
  virtual vcl::Char GetDelimiter() = 0;
  virtual void SetDelimiter(vcl::Char AValue) = 0;
  virtual vcl::String GetDelimitedText() = 0;
  /// Replaces every string (each gets the empty value).
  virtual void SetDelimitedText(const vcl::String& AValue) = 0;
  virtual const vcl::TEncoding* GetEncoding() = 0;
  virtual vcl::String GetLineBreak() = 0;
  virtual void SetLineBreak(const vcl::String& AValue) = 0;
  virtual vcl::Char GetQuoteChar() = 0;
  virtual void SetQuoteChar(vcl::Char AValue) = 0;
  virtual vcl::String GetValue(const vcl::String& AName) = 0;
  /// A non-empty value replaces the line's value (its data value stays) or adds a line with the
  /// empty data value; an empty one deletes the line with its data value.
  virtual void SetValue(const vcl::String& AName, const vcl::String& AValue) = 0;
  virtual vcl::String GetName(Integer AIndex) = 0;
  virtual vcl::String GetValueFromIndex(Integer AIndex) = 0;
  virtual void SetValueFromIndex(Integer AIndex, const vcl::String& AValue) = 0;
  virtual vcl::Char GetNameValueSeparator() = 0;
  virtual void SetNameValueSeparator(vcl::Char AValue) = 0;
  virtual vcl::Boolean GetStrictDelimiter() = 0;
  virtual void SetStrictDelimiter(vcl::Boolean AValue) = 0;
  virtual vcl::String GetTextStr() = 0;
  /// Replaces every string (each gets the empty value).
  virtual void SetTextStr(const vcl::String& AValue) = 0;
  virtual vcl::IPtr<vcl::IStringsAdapter> GetStringAdapter() = 0;
  virtual void SetStringsAdapter(const vcl::IPtr<vcl::IStringsAdapter>& AValue) = 0;
  virtual vcl::Boolean GetWriteBOM() = 0;
  virtual void SetWriteBOM(vcl::Boolean AValue) = 0;
  virtual vcl::TNotifyEvent GetOnChange() = 0;
  virtual vcl::TNotifyEvent GetOnChanging() = 0;
  virtual void SetOnChange(const vcl::TNotifyEvent& AValue) = 0;
  virtual void SetOnChanging(const vcl::TNotifyEvent& AValue) = 0;

  // operations
  /// AddData(AStr, the empty value).
  virtual Integer Add(const vcl::String& AStr) = 0;
  /// Adds the string with its value and returns the string's index (its sorted place on a sorted
  /// list). A string the list does not take leaves no value behind: on a sorted list that ignores
  /// duplicates the present string's index comes back with its value unchanged; one that refuses
  /// them raises "String list does not allow duplicates".
  virtual Integer AddData(const vcl::String& AStr, const T& AData) = 0;
  virtual void Append(const vcl::String& AStr) = 0;
  /// Appends every entry of ACollection (inside one update); the list itself appends the entries it
  /// held when the call began, once.
  virtual void AddGenericStrings(const vcl::IPtr<IQvStrings<T>>& ACollection) = 0;
  /// Appends every line of a plain string list, the value of each made by DataFromObject.
  virtual void AddStrings(const vcl::TStrings& AStrings) = 0;
  /// Clear, then AddGenericStrings(ASource); sorting, duplicates, case and separators stay.
  virtual void Assign(const vcl::IPtr<IQvStrings<T>>& ASource) = 0;
  virtual void Clear() = 0;
  virtual void Delete(Integer AIndex) = 0;
  /// Equal counts, equal strings (ordinal) and equal values, entry by entry.
  virtual vcl::Boolean Equals(const vcl::IPtr<IQvStrings<T>>& ACollection) = 0;
  virtual vcl::Boolean Equals(const vcl::IPtr<IQvStrings<T>>& ACollection,
                              const vcl::IPtr<IEqualityComparer<T>>& AComparer) = 0;
  virtual void Exchange(Integer AIndex1, Integer AIndex2) = 0;
  virtual vcl::IPtr<IQvStringsPairEnumerator<T>> GetEnumerator() = 0;
  virtual vcl::Boolean Find(const vcl::String& S, Integer& Index) = 0;
  virtual vcl::Boolean Find(const vcl::String& S, Integer& Index, IComparerString* AComparer) = 0;
  /// True and Value set when S is present; False and Value untouched otherwise.
  virtual vcl::Boolean TryGetValue(const vcl::String& S, T& Value) = 0;
  virtual Integer IndexOf(const vcl::String& AStr) = 0;
  virtual Integer IndexOfName(const vcl::String& AName) = 0;
  /// The string holding the earliest stored value equal to AValue; -1 when none.
  virtual Integer IndexOfData(const T& AValue) = 0;
  virtual void Insert(Integer AIndex, const vcl::String& AStr) = 0;
  virtual void InsertData(Integer AIndex, const vcl::String& AStr, const T& AData) = 0;
  virtual void Sort() = 0;
  /// Quicksort of all entries with AComparer, on sorted lists too (not stable).
  virtual void CustomSort(const vcl::IPtr<IQvStringsComparer<T>>& AComparer) = 0;
  virtual void LoadFromFile(const vcl::String& AFileName) = 0;
  virtual void LoadFromFile(const vcl::String& AFileName, const vcl::TEncoding* AEncoding) = 0;
  virtual void LoadFromStream(vcl::TStream& AStream) = 0;
  virtual void LoadFromStream(vcl::TStream& AStream, const vcl::TEncoding* AEncoding) = 0;
  virtual void Move(Integer ACurIndex, Integer ANewIndex) = 0;
  virtual void SaveToFile(const vcl::String& AFileName) = 0;
  virtual void SaveToFile(const vcl::String& AFileName, const vcl::TEncoding* AEncoding) = 0;
  virtual void SaveToStream(vcl::TStream& AStream) = 0;
  virtual void SaveToStream(vcl::TStream& AStream, const vcl::TEncoding* AEncoding) = 0;
  virtual TArray<vcl::String> ToStringArray() = 0;
  virtual TArray<T> ToDataValuesArray() = 0;
};

/// A detached copy of one entry.
template <class T>
class TQvStringsPair : public vcl::TInterfacedObject, public IQvStringsPair<T> {
  VCL_CLASS(TQvStringsPair, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvStringsPair<T>)
 public:
  TQvStringsPair(vcl::String AStr, T AData) : FStr(std::move(AStr)), FData(std::move(AData)) {}
  vcl::String GetStr() override { return FStr; }
  T GetData() override { return FData; }
  void SetStr(const vcl::String& Value) override { FStr = Value; }
  void SetData(const T& Value) override { FData = Value; }

 private:
  vcl::String FStr;
  T FData;
};

template <class T>
class TQvStrings : public vcl::TInterfacedObject, public virtual IQvStrings<T> {
  VCL_CLASS(TQvStrings, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvStrings<T>)

 public:
  TQvStrings() = default;
  /// Nobody is told: the strings and values go from a list that is empty and whole, so that the
  /// going of a value may change the list (what it adds goes too).
  ~TQvStrings() override {
    if (!FItems) return;
    FItems->OnChanging = nullptr;
    FItems->OnChange = nullptr;
    while (FItems->Count() > 0 || !FDatavalues.empty()) {
      std::vector<T> gone;
      gone.swap(FDatavalues);
      FItems->Clear();
    }
  }

  /// A new empty list handed out as its interface.
  static vcl::IPtr<IQvStrings<T>> New() { return vcl::New<TQvStrings<T>>(); }

  /// Creates the inner string list on first use (the constructor cannot call a derived override).
  void AfterConstruction() override {
    FItems = CreateItems();
    vcl::TInterfacedObject::AfterConstruction();
  }

  // ---- item access ----
  vcl::String GetString(Integer AIndex) override { return FItems->Get(AIndex); }
  void SetString(Integer AIndex, const vcl::String& Value) override {
    const auto keep = KeepAlive();
    FItems->Put(AIndex, Value);
  }
  T GetDataValue(Integer AIndex) override {
    const size_t p = Pos(AIndex);
    return p == NoPos ? T{} : FDatavalues[p];
  }
  void SetDataValue(Integer AIndex, const T& Value) override {
    const size_t p = Pos(AIndex);
    if (p != NoPos) {
      // The value replaced goes once the new one is in (its going may reach this list).
      [[maybe_unused]] const T gone = std::exchange(FDatavalues[p], Value);
      return;
    }
    // A line a change handler added straight to the string list gets a value of its own now; the
    // slot first, so that a refusal leaves nothing behind.
    PutSlotQuietly(AIndex, FDatavalues.size());
    FDatavalues.push_back(Value);
  }

  // ---- properties ----
  Integer GetCount() override { return FItems->Count(); }
  vcl::TDuplicates GetDuplicates() override { return FItems->Duplicates(); }
  void SetDuplicates(vcl::TDuplicates AValue) override { FItems->SetDuplicates(AValue); }
  vcl::Boolean GetSorted() override { return FItems->Sorted(); }
  void SetSorted(vcl::Boolean AValue) override {
    const auto keep = KeepAlive();
    FItems->SetSorted(AValue);
  }
  vcl::Boolean GetCaseSensitive() override { return FItems->CaseSensitive(); }
  void SetCaseSensitive(vcl::Boolean AValue) override {
    const auto keep = KeepAlive();
    FItems->SetCaseSensitive(AValue);
  }
  Integer GetCapacity() override { return FItems->Capacity(); }
  void SetCapacity(Integer AValue) override {
    FItems->SetCapacity(AValue);
    if (AValue > 0) FDatavalues.reserve(static_cast<size_t>(AValue));
  }
  vcl::String GetCommaText() override { return FItems->CommaText(); }
  void SetCommaText(const vcl::String& AValue) override {
    const auto keep = KeepAlive();
    ReplaceAll([&] { FItems->SetCommaText(AValue); });
  }
  const vcl::TEncoding& GetDefaultEncoding() override { return FItems->DefaultEncoding(); }
  void SetDefaultEncoding(const vcl::TEncoding& AValue) override { FItems->SetDefaultEncoding(AValue); }
  vcl::Char GetDelimiter() override { return FItems->Delimiter(); }
  void SetDelimiter(vcl::Char AValue) override { FItems->SetDelimiter(AValue); }
  vcl::String GetDelimitedText() override { return FItems->DelimitedText(); }
  void SetDelimitedText(const vcl::String& AValue) override {
    const auto keep = KeepAlive();
    ReplaceAll([&] { FItems->SetDelimitedText(AValue); });
  }
  const vcl::TEncoding* GetEncoding() override { return FItems->Encoding(); }
  vcl::String GetLineBreak() override { return FItems->LineBreak(); }
  void SetLineBreak(const vcl::String& AValue) override { FItems->SetLineBreak(AValue); }
  vcl::Char GetQuoteChar() override { return FItems->QuoteChar(); }
  void SetQuoteChar(vcl::Char AValue) override { FItems->SetQuoteChar(AValue); }
  vcl::String GetValue(const vcl::String& AName) override { return FItems->Values(AName); }
  void SetValue(const vcl::String& AName, const vcl::String& AValue) override {
    const auto keep = KeepAlive();
    const Integer i = FItems->IndexOfName(AName);
    if (!AValue.empty()) {
      vcl::String line = AName;
      line.push_back(FItems->NameValueSeparator());
      line += AValue;
      if (i < 0)
        Add(line);
      else
        FItems->Put(i, line);
    } else if (i >= 0) {
      Delete(i);
    }
  }
  vcl::String GetName(Integer AIndex) override { return FItems->Names(AIndex); }
  vcl::String GetValueFromIndex(Integer AIndex) override { return FItems->ValueFromIndex(AIndex); }
  void SetValueFromIndex(Integer AIndex, const vcl::String& AValue) override {
    const auto keep = KeepAlive();
    if (!AValue.empty()) {
      vcl::String line = AIndex < 0 ? vcl::String() : FItems->Names(AIndex);
      line.push_back(FItems->NameValueSeparator());
      line += AValue;
      if (AIndex < 0)
        Add(line);
      else
        FItems->Put(AIndex, line);
    } else if (AIndex >= 0) {
      Delete(AIndex);
    }
  }
  vcl::Char GetNameValueSeparator() override { return FItems->NameValueSeparator(); }
  void SetNameValueSeparator(vcl::Char AValue) override { FItems->SetNameValueSeparator(AValue); }
  vcl::Boolean GetStrictDelimiter() override { return FItems->StrictDelimiter(); }
  void SetStrictDelimiter(vcl::Boolean AValue) override { FItems->SetStrictDelimiter(AValue); }
  vcl::String GetTextStr() override { return FItems->Text(); }
  void SetTextStr(const vcl::String& AValue) override {
    const auto keep = KeepAlive();
    ReplaceAll([&] { FItems->SetText(AValue); });
  }
  vcl::IPtr<vcl::IStringsAdapter> GetStringAdapter() override { return FItems->StringsAdapter(); }
  void SetStringsAdapter(const vcl::IPtr<vcl::IStringsAdapter>& AValue) override {
    FItems->SetStringsAdapter(AValue);
  }
  vcl::Boolean GetWriteBOM() override { return FItems->WriteBOM(); }
  void SetWriteBOM(vcl::Boolean AValue) override { FItems->SetWriteBOM(AValue); }
  vcl::TNotifyEvent GetOnChange() override { return FItems->OnChange; }
  vcl::TNotifyEvent GetOnChanging() override { return FItems->OnChanging; }
  void SetOnChange(const vcl::TNotifyEvent& AValue) override { FItems->OnChange = AValue; }
  void SetOnChanging(const vcl::TNotifyEvent& AValue) override { FItems->OnChanging = AValue; }

  // ---- operations ----
  Integer Add(const vcl::String& AStr) override { return AddData(AStr, T{}); }

  Integer AddData(const vcl::String& AStr, const T& AData) override {
    const auto keep = KeepAlive();
    const size_t p = FDatavalues.size();
    FDatavalues.push_back(AData);
    vcl::TScopeExit dropValue([&] { DropValueUnlessTaken(p); });
    const Integer r = FItems->AddObject(AStr, Slot(p));
    if (r >= 0 && r < FItems->Count() && FItems->Objects(r) == Slot(p)) {
      dropValue.Dismiss();
    } else if (!FItems->OnChange && !FItems->OnChanging) {
      // The list kept the string it already had, and nobody else touched the values meanwhile.
      dropValue.Dismiss();
      FDatavalues.pop_back();
    }
    return r;
  }

  void Append(const vcl::String& AStr) override { Add(AStr); }

  void AddGenericStrings(const vcl::IPtr<IQvStrings<T>>& ACollection) override {
    const auto keep = KeepAlive();
    VCL_ASSERT(ACollection);
    if (ACollection.get() == static_cast<IQvStrings<T>*>(this)) {
      // The list itself: the entries it holds now, once (an enumeration would meet its own appends).
      const TArray<vcl::String> strings = this->ToStringArray();
      const TArray<T> values = this->ToDataValuesArray();
      UpdateBlock([&] {
        for (size_t i = 0; i < strings.size(); ++i) AddData(strings[i], values[i]);
      });
      return;
    }
    UpdateBlock([&] {
      vcl::IPtr<IQvStringsPairEnumerator<T>> e = ACollection->GetEnumerator();
      while (e->MoveNext()) {
        vcl::IPtr<IQvStringsPair<T>> pair = e->GetCurrent();
        AddData(pair->GetStr(), pair->GetData());
      }
    });
  }

  void AddStrings(const vcl::TStrings& AStrings) override {
    const auto keep = KeepAlive();
    UpdateBlock([&] {
      const Integer n = AStrings.Count();
      for (Integer i = 0; i < n; ++i) AddData(AStrings.Strings(i), DataFromObject(AStrings.Objects(i)));
    });
  }

  void Assign(const vcl::IPtr<IQvStrings<T>>& ASource) override {
    VCL_ASSERT(ASource);  // before the entries go
    if (ASource.get() == static_cast<IQvStrings<T>*>(this)) return;
    const auto keep = KeepAlive();
    Clear();
    AddGenericStrings(ASource);
  }

  /// The values go inside the same update as the strings, so that a change handler adding a string
  /// gives it a value that stays.
  void Clear() override {
    const auto keep = KeepAlive();
    // The values go once the list is whole again: the last reference to an object may go with one,
    // and the object's going may change this list.
    std::vector<T> gone;
    if (FItems->Count() == 0) {
      gone.swap(FDatavalues);
      return;
    }
    UpdateBlock([&] {
      FItems->Clear();
      gone.swap(FDatavalues);
    });
  }

  /// The change handlers are told once, when the remaining strings hold their values again.
  void Delete(Integer AIndex) override {
    const auto keep = KeepAlive();
    const size_t p = Pos(AIndex);  // the index error comes before any change
    T gone{};                      // the value goes once the list is whole again (as in Clear)
    UpdateBlock([&] {
      FItems->Delete(AIndex);
      if (p == NoPos) return;
      gone = std::move(FDatavalues[p]);
      FDatavalues.erase(FDatavalues.begin() + static_cast<std::ptrdiff_t>(p));
      const Integer n = FItems->Count();
      for (Integer i = 0; i < n; ++i) {
        const size_t q = SlotPos(i);
        if (q != NoPos && q > p) FItems->SetObjects(i, Slot(q - 1));
      }
    });
  }

  vcl::Boolean Equals(const vcl::IPtr<IQvStrings<T>>& ACollection) override {
    return EqualsBy(ACollection, [](const T& AA, const T& AB) { return DefaultEquals(AA, AB); });
  }

  vcl::Boolean Equals(const vcl::IPtr<IQvStrings<T>>& ACollection,
                      const vcl::IPtr<IEqualityComparer<T>>& AComparer) override {
    VCL_ASSERT(AComparer);
    return EqualsBy(ACollection, [&](const T& AA, const T& AB) { return AComparer->Equals(AA, AB); });
  }

  void Exchange(Integer AIndex1, Integer AIndex2) override {
    const auto keep = KeepAlive();
    FItems->Exchange(AIndex1, AIndex2);
  }

  vcl::IPtr<IQvStringsPairEnumerator<T>> GetEnumerator() override {
    return vcl::New<TQvStringsPairEnumerator>(this);
  }

  vcl::Boolean Find(const vcl::String& S, Integer& Index) override { return FItems->Find(S, Index); }
  vcl::Boolean Find(const vcl::String& S, Integer& Index, IComparerString* AComparer) override {
    return FItems->FindComparer(S, Index, AComparer);
  }

  vcl::Boolean TryGetValue(const vcl::String& S, T& Value) override {
    const Integer i = IndexOf(S);
    if (i < 0) return false;
    Value = GetDataValue(i);
    return true;
  }

  Integer IndexOf(const vcl::String& AStr) override { return FItems->IndexOf(AStr); }
  Integer IndexOfName(const vcl::String& AName) override { return FItems->IndexOfName(AName); }

  Integer IndexOfData(const T& AValue) override {
    for (size_t p = 0; p < FDatavalues.size(); ++p) {
      if (!DefaultEquals(FDatavalues[p], AValue)) continue;
      // A value whose line a change handler deleted straight from the string list belongs to none.
      const Integer i = FItems->IndexOfObject(Slot(p));
      if (i >= 0) return i;
    }
    return -1;
  }

  void Insert(Integer AIndex, const vcl::String& AStr) override { InsertData(AIndex, AStr, T{}); }

  void InsertData(Integer AIndex, const vcl::String& AStr, const T& AData) override {
    const auto keep = KeepAlive();
    const size_t p = FDatavalues.size();
    FDatavalues.push_back(AData);
    vcl::TScopeExit dropValue([&] { DropValueUnlessTaken(p); });
    FItems->InsertObject(AIndex, AStr, Slot(p));
    dropValue.Dismiss();
  }

  void Sort() override {
    const auto keep = KeepAlive();
    FItems->Sort();
  }

  void CustomSort(const vcl::IPtr<IQvStringsComparer<T>>& AComparer) override {
    const auto keep = KeepAlive();
    VCL_ASSERT(AComparer);
    if (GetCount() > 1) QuickSort(0, GetCount() - 1, *AComparer);
  }

  void LoadFromFile(const vcl::String& AFileName) override { LoadFromFile(AFileName, nullptr); }
  void LoadFromFile(const vcl::String& AFileName, const vcl::TEncoding* AEncoding) override {
    const auto keep = KeepAlive();
    ReplaceAll([&] { FItems->LoadFromFile(AFileName, AEncoding); });
  }
  void LoadFromStream(vcl::TStream& AStream) override { LoadFromStream(AStream, nullptr); }
  void LoadFromStream(vcl::TStream& AStream, const vcl::TEncoding* AEncoding) override {
    const auto keep = KeepAlive();
    ReplaceAll([&] { FItems->LoadFromStream(AStream, AEncoding); });
  }

  /// On a sorted list a move between two places raises before anything changes.
  void Move(Integer ACurIndex, Integer ANewIndex) override {
    const auto keep = KeepAlive();
    FItems->Move(ACurIndex, ANewIndex);
  }

  void SaveToFile(const vcl::String& AFileName) override { SaveToFileAs(AFileName, nullptr); }
  void SaveToFile(const vcl::String& AFileName, const vcl::TEncoding* AEncoding) override {
    SaveToFileAs(AFileName, AEncoding);
  }
  void SaveToStream(vcl::TStream& AStream) override { SaveToStream(AStream, nullptr); }
  void SaveToStream(vcl::TStream& AStream, const vcl::TEncoding* AEncoding) override {
    const auto keep = KeepAlive();
    SaveToStreamAs(AStream, AEncoding);
  }

  TArray<vcl::String> ToStringArray() override { return FItems->ToStringArray(); }

  TArray<T> ToDataValuesArray() override {
    TArray<T> r;
    r.reserve(FDatavalues.size());
    for (Integer i = 0; i < GetCount(); ++i) r.push_back(GetDataValue(i));
    return r;
  }

 protected:
  /// Makes the inner string list; a subclass may make a derived one.
  virtual std::unique_ptr<TQRLStringList> CreateItems() { return std::make_unique<TQRLStringList>(); }
  /// The value for a line taken over from a plain string list with its object: the empty value.
  virtual T DataFromObject(vcl::TObject* AObject) { return T{}; }
  /// A reference to this list for the length of an operation whose change handlers, stream or
  /// comparer may let go of the last one (null for a list nobody counts or one on its way out).
  vcl::IPtr<vcl::IInterface> KeepAlive() { return detail::KeepAlive(this); }
  /// Saving writes the strings only; data values are never saved.
  virtual void SaveToFileAs(const vcl::String& AFileName, const vcl::TEncoding* AEncoding) {
    FItems->SaveToFile(AFileName, AEncoding);
  }
  virtual void SaveToStreamAs(vcl::TStream& AStream, const vcl::TEncoding* AEncoding) {
    FItems->SaveToStream(AStream, AEncoding);
  }

  TQRLStringList& Items() { return *FItems; }

 private:
  class TQvStringsPairEnumerator : public vcl::TInterfacedObject, public IQvStringsPairEnumerator<T> {
    VCL_INTERFACES(vcl::TInterfacedObject, IQvStringsPairEnumerator<T>)
   public:
    explicit TQvStringsPairEnumerator(TQvStrings<T>* AList) : FKeep(detail::KeepAlive(AList)), FList(AList) {}
    vcl::IPtr<IQvStringsPair<T>> GetCurrent() override {
      return vcl::New<TQvStringsPair<T>>(FList->GetString(FIndex), FList->GetDataValue(FIndex));
    }
    vcl::Boolean MoveNext() override {
      if (FIndex >= FList->GetCount() - 1) return false;
      ++FIndex;
      return true;
    }

   private:
    // The list stays while the enumerator does: a loop body may let go of the last reference to it.
    vcl::IPtr<vcl::IInterface> FKeep;
    TQvStrings<T>* FList;
    Integer FIndex = -1;
  };

  // A slot holds the data position plus one, so that a string the string list added by itself (its
  // slot empty) is told from the string holding position 0.
  static vcl::TObject* Slot(size_t AP) noexcept {
    return reinterpret_cast<vcl::TObject*>(static_cast<intptr_t>(AP + 1));
  }
  /// No data position: a line a change handler added straight to the string list it is told by
  /// (its Sender). Such a line has the empty value until one is set.
  static constexpr size_t NoPos = static_cast<size_t>(-1);
  /// The position held in the slot of string AIndex (NoPos for an empty slot), while the values
  /// are renumbered.
  size_t SlotPos(Integer AIndex) const {
    return static_cast<size_t>(reinterpret_cast<intptr_t>(FItems->Objects(AIndex))) - 1;
  }
  /// The data position of string AIndex, or NoPos (the list's index error for a bad index).
  size_t Pos(Integer AIndex) const {
    const size_t p = SlotPos(AIndex);
    return p < FDatavalues.size() ? p : NoPos;
  }
  /// Gives string AIndex the data position AP. This changes no string, so nobody is told.
  void PutSlotQuietly(Integer AIndex, size_t AP) {
    const vcl::TNotifyEvent changing = std::exchange(FItems->OnChanging, nullptr);
    const vcl::TNotifyEvent changed = std::exchange(FItems->OnChange, nullptr);
    vcl::TScopeExit restore([&] {
      FItems->OnChanging = changing;
      FItems->OnChange = changed;
    });
    FItems->SetObjects(AIndex, Slot(AP));
  }

  template <class Eq>
  vcl::Boolean EqualsBy(const vcl::IPtr<IQvStrings<T>>& ACollection, Eq&& AEqual) {
    if (!ACollection || GetCount() != ACollection->GetCount()) return false;
    for (Integer i = 0; i < GetCount(); ++i) {
      if (GetString(i) != ACollection->GetString(i)) return false;
      if (!AEqual(GetDataValue(i), ACollection->GetDataValue(i))) return false;
    }
    return true;
  }

  /// Gives back the value just stored at AP unless a string holds it: the string list did not take
  /// the string, or took it and a change handler deleted it or raised. A change handler that added,
  /// deleted or cleared entries meanwhile may have moved the value from the end, or dropped it.
  void DropValueUnlessTaken(size_t AP) {
    if (AP >= FDatavalues.size() || FItems->IndexOfObject(Slot(AP)) >= 0) return;
    [[maybe_unused]] const T gone = std::move(FDatavalues[AP]);  // goes once the list is whole again
    FDatavalues.erase(FDatavalues.begin() + static_cast<std::ptrdiff_t>(AP));
    if (AP == FDatavalues.size()) return;
    UpdateBlock([&] {
      const Integer n = FItems->Count();
      for (Integer i = 0; i < n; ++i) {
        const size_t q = SlotPos(i);
        if (q != NoPos && q > AP) FItems->SetObjects(i, Slot(q - 1));
      }
    });
  }

  template <class F>
  void UpdateBlock(F&& AF) {
    FItems->BeginUpdate();
    vcl::TScopeExit endUpdate([&] { FItems->EndUpdate(); });
    AF();
  }

  /// Lets the string list replace its lines, then gives every line a new empty value whose
  /// position is the line's index, all inside one update (the change handlers are told once, with
  /// every line holding its value). A replacement that fails before the lines change changes
  /// nothing; one that fails half-way (a sorted list refusing a duplicate) leaves the lines it took,
  /// each with a new empty value.
  template <class F>
  void ReplaceAll(F&& AReplace) {
    std::vector<T> gone;  // the values replaced go once the list is whole again (as in Clear)
    UpdateBlock([&] {
      const TArray<vcl::String> strings = FItems->ToStringArray();
      // ("objects", not "slots": the Qt plugin's sources see this header with Qt's keyword macros.)
      const std::vector<vcl::TObject*> objects = FItems->ToObjectArray();
      vcl::TScopeExit renumber([&] {
        // The lines the string list took have empty slots; untouched lines keep their values.
        if (FItems->ToObjectArray() == objects && FItems->ToStringArray() == strings) return;
        const Integer n = FItems->Count();
        gone.swap(FDatavalues);
        FDatavalues.assign(static_cast<size_t>(n), T{});
        for (Integer i = 0; i < n; ++i) FItems->SetObjects(i, Slot(static_cast<size_t>(i)));
      });
      AReplace();
    });
  }

  void QuickSort(Integer L, Integer R, IQvStringsComparer<T>& C) {
    vcl::QuickSortRange(
        L, R,
        [&](Integer I, Integer J) { return C.Compare(GetString(I), GetString(J), GetDataValue(I), GetDataValue(J)); },
        [&](Integer I, Integer J) { Exchange(I, J); });
  }

  std::unique_ptr<TQRLStringList> FItems;
  std::vector<T> FDatavalues;
};

/// The thread-safe string list with data values: Add, AddData, Clear and Remove lock by themselves,
/// everything else runs between LockList and UnlockList.
template <class T>
struct IQvThreadStrings : vcl::IInterface {
  static constexpr vcl::TGUID FamilyIID = vcl::GuidOf("{9F55708D-E01C-43BF-8766-9A2A04629CD9}");
  static constexpr vcl::TGUID IID = detail::InstanceIID<IQvThreadStrings<T>>(FamilyIID);
  /// By the duplicates policy (the inner list's IndexOf, case-blind by default): added, ignored (the
  /// present string's index comes back) or refused with EQRLGenericsCollectionsException.
  virtual Integer Add(const vcl::String& AStr) = 0;
  virtual Integer AddData(const vcl::String& AStr, const T& AData) = 0;
  virtual void Clear() = 0;
  /// Deletes the string and returns its former index; an absent string raises the string list's
  /// index error (the lock is released).
  virtual Integer Remove(const vcl::String& AStr) = 0;
  /// Takes the lock (re-entrant) and returns the inner list; each call needs one UnlockList on the
  /// same thread. The wrapper stays alive until then.
  virtual vcl::IPtr<IQvStrings<T>> LockList() = 0;
  virtual void UnlockList() = 0;
  /// Sorted of the inner list, without the lock: set it before sharing the wrapper.
  virtual vcl::Boolean GetSorted() = 0;
  virtual void SetSorted(vcl::Boolean AValue) = 0;
};

template <class T>
class TQvThreadStrings : public vcl::TInterfacedObject, public IQvThreadStrings<T> {
  VCL_CLASS(TQvThreadStrings, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvThreadStrings<T>)

 public:
  explicit TQvThreadStrings(TDuplicates ADuplicates)
      : FInnerList(TQvStrings<T>::New()), FDuplicates(ADuplicates) {}
  /// Another thread holding the lock is reported (message 65037) and waited for; see QvThreadList.h.
  ~TQvThreadStrings() override {
    FLock.CheckFreeUnlocked(u"TQvThreadStrings", &TypeInfoName<T>);
    detail::ReleaseInner(FInnerList, [] { return TQvStrings<T>::New(); });
  }

  Integer Add(const vcl::String& AStr) override { return AddData(AStr, T{}); }
  Integer AddData(const vcl::String& AStr, const T& AData) override {
    const detail::TQvLockedCall call(FLock, this);
    if (FDuplicates == dupAccept) return FInnerList->AddData(AStr, AData);
    const Integer present = FInnerList->IndexOf(AStr);
    if (present < 0) return FInnerList->AddData(AStr, AData);
    if (FDuplicates == dupError)
      throw EQRLGenericsCollectionsException(
          FormatCollectionsMessage(SQvCollectionsDuplicateItem, u"TQvThreadStrings", TypeInfoName<T>()));
    return present;
  }
  void Clear() override {
    const detail::TQvLockedCall call(FLock, this);
    FInnerList->Clear();
  }
  Integer Remove(const vcl::String& AStr) override {
    const detail::TQvLockedCall call(FLock, this);
    const Integer i = FInnerList->IndexOf(AStr);
    FInnerList->Delete(i);
    return i;
  }
  vcl::IPtr<IQvStrings<T>> LockList() override {
    FLock.LockFor(this);
    return FInnerList;
  }
  void UnlockList() override {
    FLock.UnlockFor(this);  // may destroy the wrapper: nothing follows
  }
  vcl::Boolean GetSorted() override { return FInnerList->GetSorted(); }
  void SetSorted(vcl::Boolean AValue) override { FInnerList->SetSorted(AValue); }

 private:
  detail::TQvOwnedLock FLock;
  vcl::IPtr<IQvStrings<T>> FInnerList;
  TDuplicates FDuplicates;
};

template <class T>
vcl::IPtr<IQvStrings<T>> CFxCollectionsFactory<T>::NewStrings() {
  return TQvStrings<T>::New();
}

template <class T>
vcl::IPtr<IQvThreadStrings<T>> CFxCollectionsFactory<T>::NewThreadStrings(TDuplicates ADuplicates) {
  return vcl::New<TQvThreadStrings<T>>(ADuplicates);
}

}  // namespace qrl
