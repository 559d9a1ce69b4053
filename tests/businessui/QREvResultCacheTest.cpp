// The expression-result cache: ring reuse, identities with object versions, validity, clearing, and
// how its identities spread over the buckets.
#include "businessui/QREvResultCache.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "base/SysUtils.h"

namespace {

using businessui::TQvQREvResultCache;
using businessui::TQREvResultCacheFoundState;
using business::TQvEvalDisplayResult;

TQvEvalDisplayResult Value(const char16_t* AData) {
  TQvEvalDisplayResult r;
  r.Data = AData;
  return r;
}

TQREvResultCacheFoundState Found(const TQvQREvResultCache& AC, const vcl::String& AOID, vcl::Integer AVersion,
                                 vcl::Integer ASub, vcl::String* AData = nullptr) {
  TQREvResultCacheFoundState f;
  TQvEvalDisplayResult r = AC.ValueResultOf(AOID, AVersion, ASub, f);
  if (AData) *AData = r.Data;
  return f;
}

TEST(QREvResultCache, TheOldestWriteGoesFirstAndAnIdentityHoldsItsVersion) {
  TQvQREvResultCache c(2);
  c.AddResult(u"A000000001", 1, 0, Value(u"a"));
  c.AddResult(u"B000000001", 1, 0, Value(u"b"));
  c.AddResult(u"C000000001", 1, 0, Value(u"c"));
  vcl::String data;
  EXPECT_EQ(Found(c, u"A000000001", 1, 0), businessui::cfsNotFound);
  EXPECT_EQ(Found(c, u"B000000001", 1, 0, &data), businessui::cfsValid);
  EXPECT_EQ(data, u"b");
  EXPECT_EQ(Found(c, u"C000000001", 1, 0, &data), businessui::cfsValid);
  EXPECT_EQ(data, u"c");
  // Another version of the same object, or another sub-key, is another identity.
  EXPECT_EQ(Found(c, u"C000000001", 2, 0), businessui::cfsNotFound);
  EXPECT_EQ(Found(c, u"C000000001", 1, 2), businessui::cfsNotFound);
}

// A cache of more entries than are made at once and than it has buckets keeps exactly its capacity
// of last writes, also after Clear.
TEST(QREvResultCache, ALargeCacheKeepsItsCapacityOfLastWrites) {
  const vcl::Integer size = TQvQREvResultCache::kMostBuckets + TQvQREvResultCache::kEagerEntries;
  TQvQREvResultCache c(size);
  const auto oid = [](vcl::Integer I) { return u"X" + vcl::IntToStr(1000000000 + I); };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "new" : "after Clear");
    for (vcl::Integer i = 0; i <= size; ++i) c.AddResult(oid(i), 1, 0, Value(u"v"));
    EXPECT_EQ(Found(c, oid(0), 1, 0), businessui::cfsNotFound) << "the oldest write went";
    EXPECT_EQ(Found(c, oid(1), 1, 0), businessui::cfsValid);
    EXPECT_EQ(Found(c, oid(size), 1, 0), businessui::cfsValid);
    c.Clear();
    EXPECT_EQ(Found(c, oid(size), 1, 0), businessui::cfsNotFound);
  }
}

TEST(QREvResultCache, InvalidEntriesKeepTheirStaleValueUntilChanged) {
  TQvQREvResultCache c(4);
  c.AddResult(u"A000000001", 3, 0, Value(u"old"));
  c.SetIsValid(u"A000000001", 3, 0, false);
  vcl::String data;
  EXPECT_EQ(Found(c, u"A000000001", 3, 0, &data), businessui::cfsNotValid);
  EXPECT_EQ(data, u"old");
  EXPECT_FALSE(c.GetIsValid(u"A000000001", 3, 0));
  c.ChangeValueResult(u"A000000001", 3, 0, Value(u"new"));
  EXPECT_EQ(Found(c, u"A000000001", 3, 0, &data), businessui::cfsValid);
  EXPECT_EQ(data, u"new");
  // Unknown identities: SetIsValid does nothing, a change raises.
  c.SetIsValid(u"Z000000001", 1, 0, true);
  EXPECT_EQ(Found(c, u"Z000000001", 1, 0), businessui::cfsNotFound);
  EXPECT_THROW(c.ChangeValueResult(u"Z000000001", 1, 0, Value(u"x")), vcl::Exception);
  EXPECT_THROW(c.ChangeValueCondition(u"Z000000001", 1, business::QvECRTrue), vcl::Exception);
  // Conditions live under sub-key 1.
  c.AddCondition(u"A000000001", 3, business::QvECRTrue);
  TQREvResultCacheFoundState f;
  EXPECT_EQ(c.ValueConditionOf(u"A000000001", 3, f), business::QvECRTrue);
  EXPECT_EQ(f, businessui::cfsValid);
  EXPECT_EQ(c.ValueConditionOf(u"A000000001", 4, f), business::QvECRFalse);
  EXPECT_EQ(f, businessui::cfsNotFound);
}

TEST(QREvResultCache, AnIdentityAddedTwiceIsFoundByItsLaterValueAndClearFreesAll) {
  TQvQREvResultCache c(3);
  c.AddResult(u"A000000001", 1, 0, Value(u"first"));
  c.AddResult(u"A000000001", 1, 0, Value(u"second"));
  vcl::String data;
  Found(c, u"A000000001", 1, 0, &data);
  EXPECT_EQ(data, u"second");
  c.Clear();
  EXPECT_EQ(Found(c, u"A000000001", 1, 0, &data), businessui::cfsNotFound);
  EXPECT_EQ(data, u"?????");
  EXPECT_EQ(c.LongestChain(), 0);
}

// Object identifiers of one site may share their leading characters (the marker layout puts the
// most significant digits first): they must still spread over the buckets, or every look-up walks
// the whole cache.
TEST(QREvResultCache, IdentifiersSharingTheirLeadingCharactersSpreadOverTheBuckets) {
  TQvQREvResultCache c(1000);
  for (vcl::Integer i = 0; i < 1000; ++i) {
    vcl::String oid = vcl::IntToStr(i);
    while (oid.size() < 9) oid = u"0" + oid;
    c.AddResult(u"~" + oid, 1, 0, Value(u"x"));
  }
  EXPECT_LE(c.LongestChain(), 12);
}

}  // namespace
