// Key indexes: a sorted index of key texts, each entry carrying a 64-bit data reference chosen by the
// user (the moniker packages store item cookies there). Filled in bulk between BeginBuild and
// EndBuild and sorted once at the end; then searched exactly, by prefix or for the nearest key, and
// walked forwards and backwards from the last position found. Keys compare by a key data type, so
// that numbers and dates order by value; equal keys order by data reference.
//
//   TQvIndex index(false);
//   index.SetKeyDataType(ktInteger);
//   index.BeginBuild();
//   index.AddKey(u"10", 1);
//   index.AddKey(u"9", 2);
//   index.EndBuild();                       // sorted: "9"/2, "10"/1
//   int64_t ref;
//   index.SeekKey(u"10", ref);              // true, ref 1
//
// A unique index (AllowDuplicates false) holds every key once: a build that met a key twice fails at
// EndBuild with EStringListError and leaves the index empty and unbuilt, AddKey of a present key
// fails the same way, DeleteKey deletes an entry only together with its own data reference, and
// ChangeKey checks the new key before it removes the old entry, so a failed change loses nothing.
// Misuse (searching an unbuilt index, walking without a position) is an assertion failure.
// Not thread-safe.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Events.h"
#include "base/Types.h"
#include "business/BusinessKeys.h"
#include "runtime/QvKeyStrings.h"

namespace business {

/// The procedure Iterate calls per entry: copies of the key and reference, the caller's data, and
/// the number of visited entries as a wait-window position (-1 while the walk is fast).
using TQvIndexIterateProc =
    vcl::TMethod<void(vcl::String& AKey, int64_t& ADataRef, const void* AData, vcl::Integer AWaitWinPos)>;

class TQvIndex {
 public:
  /// A new, empty, unbuilt index accepting duplicates; keys of type ktString.
  explicit TQvIndex(bool ACaseSensitive);
  virtual ~TQvIndex() = default;
  TQvIndex(const TQvIndex&) = delete;
  TQvIndex& operator=(const TQvIndex&) = delete;

  /// Opens a build (nested); assertion failure when built.
  void BeginBuild();
  /// Closes a build; the last one sorts and marks the index built. EStringListError when a unique
  /// index met a key twice (the index is then cleared); assertion failure when no build is open.
  void EndBuild();
  /// Adds an entry: appended while unbuilt, at its key position once built (EStringListError for a
  /// present key of a unique index).
  virtual void AddKey(const vcl::String& AKey, int64_t ADataRef);
  /// Exact search (the first of equal keys): True, ADataRef and the position set; else False,
  /// ADataRef -1, position unchanged. Assertion failure when unbuilt.
  bool SeekKey(const vcl::String& AKey, int64_t& ADataRef);
  /// Search with sfPartial (text keys only) and sfApprox; AFindedKey the key found, empty when none.
  bool SeekKeyEx(const vcl::String& AKey, vcl::String& AFindedKey, int64_t& ADataRef, qrl::TQvSeekFlags AFlags);
  /// The next entry after the position: with sfApprox any key, else only a key equal to AKey (its
  /// prefix with sfPartial). Assertion failure without a position.
  bool SeekNextKey(const vcl::String& AKey, vcl::String& AFindedKey, int64_t& ADataRef, qrl::TQvSeekFlags AFlags);
  /// Deletes the entry (AKey, ADataRef); False when there is none.
  bool DeleteKey(const vcl::String& AKey, int64_t ADataRef);
  /// Moves ADataRef from AKey to ANewKey; False (nothing changed) when (AKey, ADataRef) is absent.
  bool ChangeKey(const vcl::String& AKey, int64_t ADataRef, const vcl::String& ANewKey);
  /// Empties the index: unbuilt, no position (an open build stays open).
  virtual void Clear();
  /// Drops every open build and empties the index (for a build that failed half-way).
  void AbortBuild();
  bool FirstKey(vcl::String& AKey, int64_t& ADataRef);
  bool LastKey(vcl::String& AKey, int64_t& ADataRef);
  /// One step from the position; at the end False, key empty, ADataRef -1 and the position kept.
  bool NextKey(vcl::String& AKey, int64_t& ADataRef);
  bool PrevKey(vcl::String& AKey, int64_t& ADataRef);
  /// Calls AProc for every entry, in key order or reversed; does not move the position.
  void Iterate(const TQvIndexIterateProc& AProc, bool ADescending, const void* AData);

  bool GetAllowDuplicates() const noexcept { return FDuplicates; }
  /// Assertion failure while a build is open.
  void SetAllowDuplicates(bool AValue);
  TQvKeyDataType GetKeyDataType() const noexcept { return FKeyDataType; }
  /// Assertion failure while building or built, and for ktUnknown and ktCurrency. Keys added before
  /// the change compare by the new type.
  void SetKeyDataType(TQvKeyDataType AValue);
  void SetCapacity(vcl::Integer AValue);
  bool Builded() const noexcept { return FBuilded; }
  vcl::Integer Count() const noexcept { return static_cast<vcl::Integer>(FEntries.size()); }
  /// The current position; -1 when none.
  vcl::Integer Position() const noexcept { return FPosition; }
  /// Compares two keys by the key type and case rule.
  vcl::Integer KeyCompare(vcl::StringView A, vcl::StringView B) const;

 protected:
  virtual void InternalBeginBuild();
  virtual void InternalEndBuild();

 private:
  /// An entry keeps its key's value for the numeric key types (integer, float, date), parsed once
  /// when the entry is made, so that sorting and searching never parse a key text again.
  struct TEntry {
    vcl::String Key;
    int64_t Ref;
    double Value;
  };
  /// True for the key types that compare by a parsed value.
  bool NumericKeys() const noexcept;
  /// The value a key text compares by for the numeric key types (0 for the others).
  double KeyValue(vcl::StringView AKey) const;
  TEntry MakeEntry(const vcl::String& AKey, int64_t ADataRef) const { return {AKey, ADataRef, KeyValue(AKey)}; }
  /// KeyCompare of an entry's key with a key whose value (KeyValue) is known.
  vcl::Integer EntryCompare(const TEntry& AEntry, vcl::StringView AKey, double AValue) const;
  bool Find(const vcl::String& AKey, vcl::Integer& AIndex) const;
  bool FindEx(const vcl::String& AKey, vcl::Integer& AIndex, qrl::TQvSeekFlags AFlags) const;
  bool PartialAllowed() const noexcept;
  void Entry(vcl::Integer AIndex, vcl::String& AKey, int64_t& ADataRef) const;
  static bool NoEntry(vcl::String& AKey, int64_t& ADataRef);

  std::vector<TEntry> FEntries;
  bool FSorted = false;
  bool FDuplicates = true;
  bool FCaseSensitive;
  TQvKeyDataType FKeyDataType = ktString;
  bool FAllowDuplicates = true;  // the rule saved while a build accepts everything
  bool FBuilded = false;
  vcl::Integer FBuilding = 0;
  vcl::Integer FPosition = -1;
};

}  // namespace business
