// Saving to and loading from byte arrays, and the class registry under concurrent use.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "PersistentFixture.h"
#include "base/Streams.h"
#include "core/Persistent.h"

using namespace vcl;
using namespace core;
using namespace persistent_fixture;

namespace {

// Reference for the tests below: the record as SaveToStream writes it, copied out because the
// memory belongs to the local stream and goes with it.
TBytes StreamBytes(const TQvPersistent& AObj) {
  TMemoryStream m;
  AObj.SaveToStream(m);
  const auto* p = static_cast<const Byte*>(m.Memory());
  return TBytes(p, p + m.Size());
}

/// Carries another object saved to bytes inside its own record, as a blob saved while it is itself
/// being saved to bytes.
class TEnvelope : public TQvPersistent {
  VCL_CLASS(TEnvelope, TQvPersistent)
 public:
  // Borrowed, and must be set before a save, since WriteData uses it unchecked; loading leaves it
  // null.
  const TQvPersistent* Inner = nullptr;
  TBytes Payload;
  void WriteData(TQvWriter& W) const override {
    const TBytes b = Inner->SaveToBytes();
    W.WriteCount(static_cast<Integer>(b.size()));
    W.Write(b.data(), static_cast<Int64>(b.size()));
    W.WriteString(u"after");
  }
  void ReadData(TQvReader& R) override {
    // ReadCount(1) refuses a count larger than the bytes left, so a damaged record fails before
    // the payload is allocated.
    Payload.resize(static_cast<size_t>(R.ReadCount(1)));
    R.Read(Payload.data(), static_cast<Int64>(Payload.size()));
    // Written right behind the payload, so it reads back only if the inner save left the outer
    // writer's position and bytes alone.
    EXPECT_EQ(R.ReadString(), u"after");
  }
};
constexpr Integer kEnvelopeID = 700201;

class PersistentBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterFixtureClasses();
    static const bool once = [] {
      RegisterPersistentClass(kEnvelopeID, TEnvelope::StaticClass());
      return true;
    }();
    (void)once;
  }
};

TEST_F(PersistentBytes, BytesAreTheStreamRecordForSmallAndLargeTrees) {
  for (int members : {0, 1, 7, 9, 100, 5000}) {
    SCOPED_TRACE(members);
    TTestNode root(u"root");
    // Member names repeat after 26 and are plain ASCII, the child's name is not, so a tree mixes
    // two string forms.
    for (int i = 0; i < members; ++i) root.Add(u"member " + String(1, char16_t(u'a' + i % 26)))->Add(u"č");
    const TBytes b = root.SaveToBytes();
    EXPECT_EQ(b, StreamBytes(root));
    TTestNode back;
    back.LoadFromBytes(b);
    ASSERT_EQ(back.Count(), members);
    // Count sees the direct members; saving again also compares names and children.
    EXPECT_EQ(back.SaveToBytes(), b);
  }
}

TEST_F(PersistentBytes, ASaveToBytesInsideAnotherKeepsBothRecordsWhole) {
  TTestNode inner(u"inner");
  inner.Add(u"x");
  TEnvelope env;
  env.Inner = &inner;
  const TBytes b = env.SaveToBytes();
  EXPECT_EQ(b, StreamBytes(env));
  TEnvelope back;
  back.LoadFromBytes(b);
  EXPECT_EQ(back.Payload, inner.SaveToBytes());
}

TEST_F(PersistentBytes, AFailedSaveLeavesTheNextOneSound) {
  TTestNode bad(u"bad");
  bad.AddMember(new TUnregisteredNode);
  EXPECT_THROW(bad.SaveToBytes(), QvError);
  TTestNode good(u"good");
  good.Add(u"m");
  EXPECT_EQ(good.SaveToBytes(), StreamBytes(good));
}

TEST_F(PersistentBytes, LoadingReadsTheCallersBytesInPlace) {
  TTestLeaf leaf;
  leaf.S = u"text";
  leaf.I = -7;
  const TBytes b = leaf.SaveToBytes();
  TTestLeaf back;
  back.LoadFromBytes(b);
  EXPECT_EQ(back.S, u"text");
  EXPECT_EQ(back.I, -7);
  // cut anywhere, the record is a read error, never a read past the end
  for (size_t n = 2; n < b.size(); ++n) {
    TTestLeaf part;
    EXPECT_THROW(part.LoadFromBytes(TBytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n))), EReadError) << n;
  }
}

TEST_F(PersistentBytes, LookupsRunWhileClassesAreRegistered) {
  class TLate : public TQvPersistent { VCL_CLASS(TLate, TQvPersistent) };
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&] {
      while (!stop.load()) {
        if (GetPersistentClass(kLeafID) != TTestLeaf::StaticClass()) ++wrong;
        if (GetPersistentClassID(TTestNode::StaticClass()) != kNodeID) ++wrong;
        // Kept in a local so that both comparisons judge one lookup; null and TLate are both
        // right, as the class comes and goes meanwhile.
        const TClass late = GetPersistentClass(700300);
        if (late != nullptr && late != TLate::StaticClass()) ++wrong;
      }
    });
  for (int i = 0; i < 200; ++i) {
    RegisterPersistentClass(700300, TLate::StaticClass());
    // This thread alone changes the entry, so its own lookups have one right answer.
    EXPECT_EQ(GetPersistentClass(700300), TLate::StaticClass());
    UnRegisterPersistentClass(TLate::StaticClass());
    EXPECT_EQ(GetPersistentClass(700300), nullptr);
  }
  // The readers loop until this is set and use the locals by reference, so they must be joined
  // before the test returns.
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
