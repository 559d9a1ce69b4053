// The per-column cache of expression results of the platform data grid: a fixed number of entries
// reused in ring order (the oldest write is overwritten first) and found through a hash table over
// the whole identity (object identifier and sub-key). A painted cell whose object and object
// version are cached with a valid value is shown without evaluating its expression again; because
// the object version belongs to the identity, a changed and saved object never hits its old values.
//
//   TQvQREvResultCache cache(150);
//   cache.AddResult(oid, version, 0, result);
//   TQREvResultCacheFoundState found;
//   TQvEvalDisplayResult r = cache.ValueResultOf(oid, version, 0, found);   // cfsValid
//
// An entry is made the first time the ring reaches it (the first thousands at once), so a capacity
// configured far beyond what a grid shows costs only what is stored; from then on adding allocates
// nothing beyond the key's text. Main thread only.
#pragma once

#include <vector>

#include "base/Types.h"
#include "business/EvalObjResultTypes.h"

namespace businessui {

/// Whether a cached identity was found, and whether its value may be used.
enum TQREvResultCacheFoundState { cfsNotFound, cfsValid, cfsNotValid };

/// One cached value. SubKey 0 is the cell value, 1 the condition, 2 the background expression.
struct TQREvResultCacheItem {
  vcl::Integer Next = -1;  ///< the next entry of the same bucket, -1 at the chain's end
  vcl::String Key;
  vcl::Integer SubKey = 0;
  vcl::Integer ObjVersion = 0;
  business::TQvEvalDisplayResult Value_R;
  business::TQvEvaluationConditionResult Value_C = business::QvECRFalse;
  bool IsValid = false;
  bool Used = false;  ///< the entry holds an identity (is linked in a bucket)
};

class TQvQREvResultCache {
 public:
  /// The Data of a free entry's value.
  static constexpr const char16_t* SFreeData = u"?????";

  /// ASize entries (at least one), all free.
  explicit TQvQREvResultCache(vcl::Integer ASize);

  /// Entries made at once; the rest as the ring first reaches them.
  static constexpr vcl::Integer kEagerEntries = 4096;
  /// The most bucket heads: a larger cache shares them.
  static constexpr vcl::Integer kMostBuckets = 65536;

  vcl::Integer Size() const noexcept { return FSize; }
  /// Stores a new valid value result under (AOID, AObjVersion, ASubKey) in the next ring entry.
  void AddResult(const vcl::String& AOID, vcl::Integer AObjVersion, vcl::Integer ASubKey,
                 const business::TQvEvalDisplayResult& AValue);
  /// Stores a new valid condition result under (AOID, AObjVersion, 1).
  void AddCondition(const vcl::String& AOID, vcl::Integer AObjVersion, business::TQvEvaluationConditionResult AValue);
  /// The stored value result; AFound tells whether it was found and valid (a found but invalid
  /// entry's stale value is returned all the same). A free entry's value when not found.
  business::TQvEvalDisplayResult ValueResultOf(const vcl::String& AOID, vcl::Integer AObjVersion,
                                               vcl::Integer ASubKey, TQREvResultCacheFoundState& AFound) const;
  /// The stored condition (sub-key 1); QvECRFalse when not found.
  business::TQvEvaluationConditionResult ValueConditionOf(const vcl::String& AOID, vcl::Integer AObjVersion,
                                                          TQREvResultCacheFoundState& AFound) const;
  /// Overwrites the existing entry's value and makes it valid; raises vcl::Exception
  /// "Hodnota v cachi nenalezena" when the cache does not hold the identity.
  void ChangeValueResult(const vcl::String& AOID, vcl::Integer AObjVersion, vcl::Integer ASubKey,
                         const business::TQvEvalDisplayResult& AValue);
  void ChangeValueCondition(const vcl::String& AOID, vcl::Integer AObjVersion,
                            business::TQvEvaluationConditionResult AValue);
  /// False when not found.
  bool GetIsValid(const vcl::String& AOID, vcl::Integer AObjVersion, vcl::Integer ASubKey) const;
  /// Sets the flag of the entry when there is one.
  void SetIsValid(const vcl::String& AOID, vcl::Integer AObjVersion, vcl::Integer ASubKey, bool AValue);
  /// Frees every entry; nothing when nothing was stored since creation or the last Clear.
  void Clear();
  /// The length of the longest bucket chain (how well the identities spread).
  vcl::Integer LongestChain() const;

 private:
  vcl::Integer Bucket(const vcl::String& AKey, vcl::Integer ASubKey) const;
  vcl::Integer Find(const vcl::String& AKey, vcl::Integer AObjVersion, vcl::Integer ASubKey) const;
  TQREvResultCacheItem& FindExisting(const vcl::String& AKey, vcl::Integer AObjVersion, vcl::Integer ASubKey);
  TQREvResultCacheItem& NextEntry(const vcl::String& AKey, vcl::Integer AObjVersion, vcl::Integer ASubKey);
  void Unlink(vcl::Integer AIndex);
  static void Free(TQREvResultCacheItem& AItem);

  std::vector<TQREvResultCacheItem> FItems;  ///< the entries the ring reached so far
  vcl::Integer FSize;
  vcl::Integer FNewest = -1;
  std::vector<vcl::Integer> FBuckets;  ///< the head entry of each bucket, -1 for an empty one
  bool FIsClear = true;
};

}  // namespace businessui
