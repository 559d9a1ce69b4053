// The key-string list: a string list with data values (QvStrings.h) whose strings are keys of a
// declared type - texts compared by the user's locale or ordinally, integers, floats or dates
// written as text. Sorting and searching compare the keys by that type; a search can match a key
// prefix or return the nearest position. The platform's index objects keep their sorted key
// columns in it.
//
//   auto keys = qrl::TQvKeyStrings<vcl::NativeInt>::New();
//   keys->SetKeyDataType(qrl::ktInteger);
//   keys->AddData(u"10", 1);
//   keys->AddData(u"9", 2);
//   keys->SetSorted(true);                          // "9", "10"
//   vcl::Integer i;
//   keys->FindEx(u"5", i, qrl::sfApprox);           // True, i = 0 (where "5" would stand)
//
// Not thread-safe.
#pragma once

#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>

#include "base/Exceptions.h"
#include "base/FloatFormat.h"
#include "base/Interface.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "base/Types.h"
#include "runtime/GenericsDefaults.h"
#include "runtime/QRLString.h"
#include "runtime/QRLStringList.h"
#include "runtime/QvStrings.h"

namespace qrl {

enum TQvKeyDataType { ktUnknown, ktString, ktASCIIString, ktInteger, ktFloat, ktCurrency, ktDateTime };

/// The options of FindEx, combined with "|": a prefix match and the nearest position.
enum TQvSeekFlag : vcl::Byte { sfPartial = 1, sfApprox = 2 };
using TQvSeekFlags = vcl::Byte;

/// Orders two entries of a key-string list with equal keys by their data values, the entries given
/// by their positions: negative, 0 or positive.
struct IQvKeyStringsDataComparer : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{5D6E3B2A-8F41-4C7E-9A05-B3C2D1E4F687}");
  virtual Integer Compare(Integer AIndex1, Integer AIndex2) = 0;

 protected:
  ~IQvKeyStringsDataComparer() = default;
};

template <class T>
struct IQvKeyStrings : virtual IQvStrings<T> {
  static constexpr vcl::TGUID FamilyIID = vcl::GuidOf("{1A7C5E93-04B2-4D8F-A6E1-C9F2B38D5E70}");
  static constexpr vcl::TGUID IID = detail::InstanceIID<IQvKeyStrings<T>>(FamilyIID);
  using IQvStrings<T>::Sort;

  /// The type of the keys (ktString for a new list).
  virtual TQvKeyDataType GetKeyDataType() = 0;
  /// Changes how keys compare; the current type again does nothing. ktUnknown and ktCurrency are
  /// refused with EAssertionFailed, the previous type staying.
  virtual void SetKeyDataType(TQvKeyDataType AValue) = 0;
  /// Compares two keys by the key type: negative, 0 or positive.
  virtual Integer KeyCompare(const vcl::String& AKey1, const vcl::String& AKey2) = 0;
  /// Sorts the entries by key (nothing when the list is sorted already or has fewer than two);
  /// equal keys are ordered by ADataComparer when duplicates are accepted and it is given.
  virtual void Sort(const vcl::IPtr<IQvKeyStringsDataComparer>& ADataComparer) = 0;
  /// Search of a sorted list (EAssertionFailed otherwise) with the options: sfPartial matches a key
  /// prefix (text keys only), sfApprox gives the position where S would stand when nothing matches.
  /// Index is the leftmost match, or -1; the result is Index >= 0. A failing comparison gives False.
  virtual vcl::Boolean FindEx(const vcl::String& S, Integer& Index, TQvSeekFlags AFlags) = 0;

 protected:
  ~IQvKeyStrings() = default;
};

template <class T>
class TQvKeyStrings : public TQvStrings<T>, public IQvKeyStrings<T> {
  VCL_CLASS(TQvKeyStrings, TQvStrings<T>)
  VCL_INTERFACES(TQvStrings<T>, IQvKeyStrings<T>)

 public:
  /// The inner string list: keys compared by their type, sorted by the key sort only.
  class TQvKeys : public TQRLStringList {
    VCL_CLASS(TQvKeys, TQRLStringList)
   public:
    TQvKeyDataType KeyDataType() const noexcept { return FKeyDataType; }
    void SetKeyDataType(TQvKeyDataType AValue) {
      if (AValue == FKeyDataType) return;
      VCL_ASSERT_MSG(AValue != ktUnknown && AValue != ktCurrency, u"Unsupported key data type");
      FKeyDataType = AValue;
    }

    Integer KeyCompare(vcl::StringView A, vcl::StringView B) const {
      switch (FKeyDataType) {
        case ktASCIIString:
          return CaseSensitive() ? vcl::CompareStr(A, B) : vcl::CompareText(A, B);
        case ktInteger: {
          const Integer a = IntKey(A), b = IntKey(B);
          return a < b ? -1 : (a > b ? 1 : 0);
        }
        case ktFloat:
        case ktDateTime: {
          const double a = FloatKey(A), b = FloatKey(B);
          return a < b ? -1 : (a > b ? 1 : 0);
        }
        default:
          return CaseSensitive() ? QRLString::CompareStrWithStringSort(A, B, true)
                                 : QRLString::CompareTextWithStringSort(A, B, true);
      }
    }

    /// Binary search of a sorted list by key; with duplicates accepted Index is the leftmost match.
    bool Find(vcl::StringView S, Integer& Index) const override {
      VCL_ASSERT_MSG(Sorted(), u"Find needs a sorted key list");
      bool found = false;
      Integer lo = 0, hi = GetCount() - 1;
      while (lo <= hi) {
        const Integer m = Middle(lo, hi);
        const Integer c = KeyCompare(Get(m), S);
        if (c < 0) {
          lo = m + 1;
        } else {
          hi = m - 1;
          if (c == 0) {
            found = true;
            if (Duplicates() != vcl::dupAccept) lo = m;
          }
        }
      }
      Index = lo;
      return found;
    }

    /// The class library's own sort does nothing here: keys are sorted by SortKeys.
    void Sort() override {}

    void SortKeys(IQvKeyStringsDataComparer* ADataComparer) {
      if (Sorted() || GetCount() < 2) return;
      Changing();
      QuickSort(0, GetCount() - 1, ADataComparer);
      Changed();
    }

    bool FindEx(vcl::StringView S, Integer& Index, TQvSeekFlags AFlags) const {
      VCL_ASSERT_MSG(Sorted(), u"FindEx needs a sorted key list");
      Index = -1;
      if (GetCount() == 0) return false;
      const bool partial = (AFlags & sfPartial) != 0 && FKeyDataType != ktInteger && FKeyDataType != ktFloat &&
                           FKeyDataType != ktCurrency && FKeyDataType != ktDateTime;
      try {
        Integer lo = 0, hi = GetCount() - 1, m = 0, c = 0;
        while (lo <= hi) {
          m = Middle(lo, hi);
          vcl::String key = Get(m);
          if (partial && key.size() > S.size()) key.resize(S.size());
          c = KeyCompare(key, S);
          if (c < 0) {
            lo = m + 1;
          } else {
            hi = m - 1;
            if (c == 0) Index = m;
          }
        }
        if ((AFlags & sfApprox) != 0 && Index < 0) Index = c < 0 ? m + 1 : m;
      } catch (const vcl::Exception&) {
        Index = -1;
        return false;
      }
      if (Index >= GetCount()) Index = -1;
      return Index >= 0;
    }

   private:
    static Integer Middle(Integer L, Integer R) noexcept {
      return static_cast<Integer>((static_cast<uint32_t>(L) + static_cast<uint32_t>(R)) >> 1);
    }
    static Integer IntKey(vcl::StringView S) {
      Integer v;
      return !S.empty() && vcl::TryStrToInt(S, v) ? v : INT_MAX;
    }
    /// "NaN" is no number either: it would compare equal to every key and leave a sorted list out of order.
    static double FloatKey(vcl::StringView S) {
      vcl::Extended v;
      return !S.empty() && vcl::TryStrToFloat(S, v) && !std::isnan(v) ? v : DBL_MAX;
    }
    Integer CompareAt(Integer I, Integer J, IQvKeyStringsDataComparer* ADataComparer) {
      const Integer c = KeyCompare(Get(I), Get(J));
      if (c == 0 && Duplicates() == vcl::dupAccept && ADataComparer) return ADataComparer->Compare(I, J);
      return c;
    }
    void QuickSort(Integer L, Integer R, IQvKeyStringsDataComparer* ADataComparer) {
      SortItems(L, R, [&](Integer I, Integer J) { return CompareAt(I, J, ADataComparer); });
    }

    TQvKeyDataType FKeyDataType = ktString;
  };

  /// A new, empty, unsorted key-string list.
  static vcl::IPtr<IQvKeyStrings<T>> New() { return vcl::New<TQvKeyStrings<T>>(); }

  TQvKeyDataType GetKeyDataType() override { return Keys().KeyDataType(); }
  /// A sorted list is sorted again by the new type.
  void SetKeyDataType(TQvKeyDataType AValue) override {
    if (AValue == Keys().KeyDataType()) return;
    // Refused before the handlers are told of a sort.
    VCL_ASSERT_MSG(AValue != ktUnknown && AValue != ktCurrency, u"Unsupported key data type");
    const auto keep = this->KeepAlive();
    Resorted([&] { Keys().SetKeyDataType(AValue); });
  }
  /// A sorted list is sorted again by the new case rule.
  void SetCaseSensitive(vcl::Boolean AValue) override {
    if (AValue == Keys().CaseSensitive()) return;
    const auto keep = this->KeepAlive();
    Resorted([&] { Keys().SetCaseSensitive(AValue); });
  }
  Integer KeyCompare(const vcl::String& AKey1, const vcl::String& AKey2) override {
    return Keys().KeyCompare(AKey1, AKey2);
  }
  /// Sorts with the comparer GetDataComparer gives.
  void Sort() override { Sort(GetDataComparer()); }
  void Sort(const vcl::IPtr<IQvKeyStringsDataComparer>& ADataComparer) override {
    const auto keep = this->KeepAlive();
    Keys().SortKeys(ADataComparer.get());
  }
  /// True sorts the entries (with GetDataComparer) and marks the list sorted in one update, so that
  /// the change handlers are told once it is sorted; the current value again does nothing.
  void SetSorted(vcl::Boolean AValue) override {
    if (AValue == this->GetSorted()) return;
    const auto keep = this->KeepAlive();
    if (!AValue || this->GetCount() < 2) {
      Keys().SetSorted(AValue);
      return;
    }
    Keys().BeginUpdate();
    vcl::TScopeExit endUpdate([&] { Keys().EndUpdate(); });
    Sort(GetDataComparer());
    Keys().SetSorted(true);
  }
  vcl::Boolean FindEx(const vcl::String& S, Integer& Index, TQvSeekFlags AFlags) override {
    return Keys().FindEx(S, Index, AFlags);
  }

 protected:
  /// The comparer of data values for equal keys; none here (a subclass may give one).
  virtual vcl::IPtr<IQvKeyStringsDataComparer> GetDataComparer() { return nullptr; }
  std::unique_ptr<TQRLStringList> CreateItems() override { return std::make_unique<TQvKeys>(); }

 private:
  TQvKeys& Keys() { return static_cast<TQvKeys&>(this->Items()); }

  /// Changes how keys compare (AChange) and sorts a sorted list again by the new comparison, in one
  /// update, so that the change handlers are told once it is sorted. A refused change leaves the list
  /// as it was; a sort that fails half-way leaves it unsorted.
  template <class F>
  void Resorted(F&& AChange) {
    if (!this->GetSorted() || this->GetCount() < 2) {
      AChange();
      return;
    }
    Keys().BeginUpdate();
    vcl::TScopeExit endUpdate([&] { Keys().EndUpdate(); });
    AChange();
    Keys().SetSorted(false);
    Sort(GetDataComparer());
    Keys().SetSorted(true);
  }
};

}  // namespace qrl
