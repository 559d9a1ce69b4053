// A bucketed hash index over the lines of a string list, and the string list that keeps one so that
// IndexOf of an unsorted list walks one bucket instead of scanning every line.
//
//   qrl::TQRLHashedStringList names;          // unsorted; refuses duplicates (dupIgnore) by default
//   names.Add(u"Novák");
//   names.IndexOf(u"NOVÁK");                   // 0, through the index
//
// The hashed list keeps its index through insertions, deletions, exchanges, replaced lines and sorts
// (a sort drops the index, which is rebuilt on the next use). While the list is Sorted, no index is
// kept: the list's own binary search serves. Insertions and deletions in the middle touch every later
// line's entry; the list is meant for lists that grow at their end.
#pragma once

#include <memory>
#include <vector>

#include "base/Object.h"
#include "runtime/QRLStringList.h"

namespace qrl {

/// The hash index over the lines of a string list it does not own. Each line i has exactly one entry
/// with Index = i, in the bucket of HashOf(line i) mod BucketSize; lines with equal texts (by the
/// case rule) share a bucket. The index does not watch the list: its owner calls Add, Remove, Modify
/// and Exchange as the lines change.
class TQvSLHash : public vcl::TObject {
  VCL_CLASS(TQvSLHash, vcl::TObject)
 public:
  /// An index over AStringList with ASize buckets (at least 1), filled with every present line.
  TQvSLHash(vcl::TStringList* AStringList, vcl::Cardinal ASize);
  ~TQvSLHash() override;
  TQvSLHash(const TQvSLHash&) = delete;
  TQvSLHash& operator=(const TQvSLHash&) = delete;

  /// Adds an entry for line AIndex at the head of its bucket.
  void Add(vcl::Integer AIndex);
  /// Unlinks and frees the entry of line AIndex (found by the line's text and AIndex); nothing when
  /// there is none. EAssertionFailed when AIndex is not below Count.
  void Remove(vcl::Integer AIndex);
  /// The entry of line AOldIndex gets the index ANewIndex. EAssertionFailed when AOldIndex is not below
  /// Count or the entry does not exist.
  void Modify(vcl::Integer AOldIndex, vcl::Integer ANewIndex);
  /// Swaps the indexes of the entries of lines AIndex1 and AIndex2; called before the lines
  /// themselves are exchanged. EAssertionFailed for a bad index or a missing entry.
  void Exchange(vcl::Integer AIndex1, vcl::Integer AIndex2);
  /// Adds ADelta to the index of every entry whose index is at least AFrom (the lines from AFrom on
  /// move up or down by one place).
  void Shift(vcl::Integer AFrom, vcl::Integer ADelta);
  /// The index of the first entry in Key's bucket whose line equals Key; -1 when none. With several
  /// equal lines this is the one added to the index last.
  vcl::Integer IndexOf(vcl::StringView Key) const;
  /// Frees every entry; the buckets stay, empty.
  void Clear();
  /// Clear, then an entry for every line from 0 to Count - 1.
  void ResetHash();
  /// Sets BucketSize by the list's line count: 37 up to 100 lines, 151 up to 1000, 1031 up to
  /// 10 000, 2017 beyond.
  void Grow();

  vcl::Cardinal BucketSize() const { return static_cast<vcl::Cardinal>(FBuckets.size()); }
  /// A different size clears the index, resizes the buckets and rebuilds it.
  void SetBucketSize(vcl::Cardinal Value);
  bool CaseSensitive() const { return FCaseSensitive; }
  /// A different value rebuilds the index.
  void SetCaseSensitive(bool Value);

  /// The hash of a text: upper-cased by the locale unless ACaseSensitive, then h := (h rotated left
  /// by 2) xor code, over 32 bits.
  static vcl::Cardinal HashOf(vcl::StringView AText, bool ACaseSensitive);

 private:
  struct TEntry {
    vcl::Integer Index;
    TEntry* Next;
  };
  /// The link pointing at the entry of line text `key` (with index `index` unless -1); null when none.
  TEntry** FindLink(vcl::StringView AKey, vcl::Integer AIndex) const;
  bool SameText(vcl::StringView ALine, vcl::StringView AKeyCased) const;
  size_t BucketOf(vcl::StringView AText) const;

  vcl::TStringList* FStringList;
  std::vector<TEntry*> FBuckets;
  bool FCaseSensitive = false;
};

/// The platform's string list with a hash index for IndexOf of an unsorted list.
///
/// Unlike a plain unsorted TStringList, Add refuses a string already present by Duplicates (dupIgnore
/// by default: the present line's index; dupError: EStringListError). Insert and the line setter do
/// not check duplicates; IndexOf then answers with the equal line added to the index last.
class TQRLHashedStringList : public TQRLStringList {
  VCL_CLASS(TQRLHashedStringList, TQRLStringList)
 public:
  TQRLHashedStringList();
  ~TQRLHashedStringList() override;

  vcl::Integer AddObject(vcl::StringView S, vcl::TObject* AObject) override;
  /// Add: the line goes through the index's bookkeeping.
  vcl::Integer AddMoved(vcl::String&& S) override { return Add(S); }
  void Clear() override;
  void Delete(vcl::Integer Index) override;
  void Exchange(vcl::Integer Index1, vcl::Integer Index2) override;
  vcl::Integer IndexOf(vcl::StringView S) const override;
  void CustomSort(const vcl::TStringListSortCompare& Compare) override;
  void Put(vcl::Integer Index, vcl::StringView S) override;

  /// The index while there is one (null while sorted or before first use); for inspection.
  const TQvSLHash* Hash() const { return FHash.get(); }

 protected:
  void InsertItem(vcl::Integer Index, vcl::StringView S, vcl::TObject* AObject) override;

 private:
  /// The index, made on first use of an unsorted list and kept in step with CaseSensitive; null
  /// (and any index freed) while the list is sorted.
  TQvSLHash* GetHash() const;
  /// Runs AF (a change of the lines and of the index) inside one update, so that the change handlers
  /// are told once the two agree; drops the index when AF raises.
  template <class F>
  void InOneUpdate(F&& AF);

  mutable std::unique_ptr<TQvSLHash> FHash;
};

}  // namespace qrl
