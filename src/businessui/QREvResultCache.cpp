/*
 * Keeps evaluation results in a vector written round as a ring, with chains of entry indices
 * running through it from the bucket heads. Both add methods go through NextEntry, which advances
 * the ring, unlinks the identity the slot held and links the new one; reads and changes go through
 * Find. The heads, the Next links and FNewest all index FItems, so they must change together.
 * Indices, unlike pointers, stay good when the vector grows and moves its entries.
 */
#include "businessui/QREvResultCache.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "businessui/BusinessUITexts.h"

namespace businessui {

using business::TQvEvalDisplayResult;
using business::TQvEvaluationConditionResult;

// FSize is declared before FBuckets, so it is already set when the bucket count is derived from
// it. A size of 0 or less becomes 1, which keeps the modulo in Bucket from dividing by zero.
TQvQREvResultCache::TQvQREvResultCache(vcl::Integer ASize)
    : FSize(std::max<vcl::Integer>(ASize, 1)), FBuckets(static_cast<size_t>(std::min(FSize, kMostBuckets)), -1) {
  FItems.reserve(static_cast<size_t>(std::min(FSize, kEagerEntries)));
}

void TQvQREvResultCache::Free(TQREvResultCacheItem& AItem) {
  AItem.Next = -1;
  AItem.Key.clear();
  AItem.SubKey = 0;
  AItem.ObjVersion = 0;
  AItem.Value_R = TQvEvalDisplayResult{};
  AItem.Value_R.Data = SFreeData;
  AItem.Value_C = business::QvECRFalse;
  AItem.IsValid = false;
  AItem.Used = false;
}

// Every character of the identifier and the sub-key enter the hash (FNV-1a): identifiers of one
// site share their leading characters (a base-36 counter ends in the site code), so a hash over a
// fixed prefix would put them all into one bucket and make each look-up walk the whole cache.
vcl::Integer TQvQREvResultCache::Bucket(const vcl::String& AKey, vcl::Integer ASubKey) const {
  uint32_t h = 2166136261u;
  const auto mix = [&h](uint32_t AByte) {
    h ^= AByte;
    h *= 16777619u;
  };
  for (char16_t c : AKey) {
    mix(c & 0xFFu);
    mix(c >> 8);
  }
  // Only the low byte of the sub-key is mixed in, and the object version not at all: versions of
  // one object share a chain and Find tells them apart.
  mix(static_cast<uint32_t>(ASubKey) & 0xFFu);
  return static_cast<vcl::Integer>(h % static_cast<uint32_t>(FBuckets.size()));
}

vcl::Integer TQvQREvResultCache::Find(const vcl::String& AKey, vcl::Integer AObjVersion, vcl::Integer ASubKey) const {
  for (vcl::Integer i = FBuckets[static_cast<size_t>(Bucket(AKey, ASubKey))]; i >= 0;
       i = FItems[static_cast<size_t>(i)].Next) {
    const TQREvResultCacheItem& item = FItems[static_cast<size_t>(i)];
    if (item.ObjVersion == AObjVersion && item.SubKey == ASubKey && item.Key == AKey) return i;
  }
  return -1;
}

TQREvResultCacheItem& TQvQREvResultCache::FindExisting(const vcl::String& AKey, vcl::Integer AObjVersion,
                                                       vcl::Integer ASubKey) {
  const vcl::Integer i = Find(AKey, AObjVersion, ASubKey);
  if (i < 0) throw vcl::Exception(SCachedValueNotFound);
  return FItems[static_cast<size_t>(i)];
}

void TQvQREvResultCache::Unlink(vcl::Integer AIndex) {
  TQREvResultCacheItem& item = FItems[static_cast<size_t>(AIndex)];
  // The bucket is computed from the key still stored in the entry, so Unlink must run before that
  // key is overwritten. The pointer refers to the head or to a Next field, so the first entry of a
  // chain is removed the same way as a later one.
  vcl::Integer* link = &FBuckets[static_cast<size_t>(Bucket(item.Key, item.SubKey))];
  while (*link >= 0 && *link != AIndex) link = &FItems[static_cast<size_t>(*link)].Next;
  if (*link == AIndex) *link = item.Next;
  item.Next = -1;
  item.Used = false;
}

TQREvResultCacheItem& TQvQREvResultCache::NextEntry(const vcl::String& AKey, vcl::Integer AObjVersion,
                                                    vcl::Integer ASubKey) {
  // With FSize 3, FNewest runs from -1 to 0, 1, 2 and then back to 0.
  FNewest = FNewest + 1 >= FSize ? 0 : FNewest + 1;
  FIsClear = false;
  // True only on the ring's first round. Growing may move the entries, so the reference is taken
  // afterwards.
  if (static_cast<size_t>(FNewest) == FItems.size()) Free(FItems.emplace_back());
  TQREvResultCacheItem& item = FItems[static_cast<size_t>(FNewest)];
  // The slot already holds this identity and is linked in the right bucket, so only the flag needs
  // setting.
  if (item.Used && item.Key == AKey && item.ObjVersion == AObjVersion && item.SubKey == ASubKey) {
    item.IsValid = true;
    return item;
  }
  if (item.Used) Unlink(FNewest);
  item.Key = AKey;
  item.ObjVersion = AObjVersion;
  item.SubKey = ASubKey;
  item.IsValid = true;
  item.Used = true;
  vcl::Integer& head = FBuckets[static_cast<size_t>(Bucket(AKey, ASubKey))];
  item.Next = head;
  head = FNewest;
  return item;
}

void TQvQREvResultCache::AddResult(const vcl::String& AOID, vcl::Integer AObjVersion, vcl::Integer ASubKey,
                                   const TQvEvalDisplayResult& AValue) {
  NextEntry(AOID, AObjVersion, ASubKey).Value_R = AValue;
}

void TQvQREvResultCache::AddCondition(const vcl::String& AOID, vcl::Integer AObjVersion,
                                      TQvEvaluationConditionResult AValue) {
  NextEntry(AOID, AObjVersion, 1).Value_C = AValue;
}

TQvEvalDisplayResult TQvQREvResultCache::ValueResultOf(const vcl::String& AOID, vcl::Integer AObjVersion,
                                                       vcl::Integer ASubKey, TQREvResultCacheFoundState& AFound) const {
  const vcl::Integer i = Find(AOID, AObjVersion, ASubKey);
  if (i < 0) {
    AFound = cfsNotFound;
    TQvEvalDisplayResult free;
    free.Data = SFreeData;
    return free;
  }
  const TQREvResultCacheItem& item = FItems[static_cast<size_t>(i)];
  AFound = item.IsValid ? cfsValid : cfsNotValid;
  return item.Value_R;
}

TQvEvaluationConditionResult TQvQREvResultCache::ValueConditionOf(const vcl::String& AOID, vcl::Integer AObjVersion,
                                                                  TQREvResultCacheFoundState& AFound) const {
  const vcl::Integer i = Find(AOID, AObjVersion, 1);
  if (i < 0) {
    AFound = cfsNotFound;
    return business::QvECRFalse;
  }
  const TQREvResultCacheItem& item = FItems[static_cast<size_t>(i)];
  AFound = item.IsValid ? cfsValid : cfsNotValid;
  return item.Value_C;
}

// Writes in place without advancing the ring, so the entry keeps its turn to be overwritten.
void TQvQREvResultCache::ChangeValueResult(const vcl::String& AOID, vcl::Integer AObjVersion, vcl::Integer ASubKey,
                                           const TQvEvalDisplayResult& AValue) {
  TQREvResultCacheItem& item = FindExisting(AOID, AObjVersion, ASubKey);
  item.Value_R = AValue;
  item.IsValid = true;
}

void TQvQREvResultCache::ChangeValueCondition(const vcl::String& AOID, vcl::Integer AObjVersion,
                                              TQvEvaluationConditionResult AValue) {
  TQREvResultCacheItem& item = FindExisting(AOID, AObjVersion, 1);
  item.Value_C = AValue;
  item.IsValid = true;
}

bool TQvQREvResultCache::GetIsValid(const vcl::String& AOID, vcl::Integer AObjVersion, vcl::Integer ASubKey) const {
  const vcl::Integer i = Find(AOID, AObjVersion, ASubKey);
  return i >= 0 && FItems[static_cast<size_t>(i)].IsValid;
}

void TQvQREvResultCache::SetIsValid(const vcl::String& AOID, vcl::Integer AObjVersion, vcl::Integer ASubKey,
                                    bool AValue) {
  const vcl::Integer i = Find(AOID, AObjVersion, ASubKey);
  // The entry stays linked with its value, so a later look-up reports cfsNotValid, not
  // cfsNotFound.
  if (i >= 0) FItems[static_cast<size_t>(i)].IsValid = AValue;
}

void TQvQREvResultCache::Clear() {
  if (FIsClear) return;
  FItems.clear();  // every entry free: the ring makes them anew as it reaches them
  // Heads left over would index past the emptied vector. FNewest at -1 makes the next add start at
  // entry 0, which equals the empty size and so creates it.
  std::fill(FBuckets.begin(), FBuckets.end(), -1);
  FNewest = -1;
  FIsClear = true;
}

// 0 means that nothing is stored, 1 that no two entries share a bucket.
vcl::Integer TQvQREvResultCache::LongestChain() const {
  vcl::Integer longest = 0;
  for (vcl::Integer head : FBuckets) {
    vcl::Integer n = 0;
    for (vcl::Integer i = head; i >= 0; i = FItems[static_cast<size_t>(i)].Next) ++n;
    longest = std::max(longest, n);
  }
  return longest;
}

}  // namespace businessui
