// Program points, report groups, relations, templates and field information in the repository:
// stored forms, older versions, the iterators that create and delete them, and the program-point
// cache with its stale answers until it is dropped.
#include "dynsql/DynamicSQLProgPoints.h"

#include <gtest/gtest.h>

#include "RepositoryFixture.h"
#include "dynsql/DynamicSQLIterators.h"
#include "runtime/QRLGuid.h"

namespace dynsql {
namespace {

using backend::TQvTypeOpen;
using test::StreamBytes;
using vcl::String;

// Drives the repository descriptors through their iterators and through the static lookups of
// CFxDynSql. Iterators create, count and delete stored forms, descriptors store them at EndUpdate
// or Flush, and the lookups answer from a cache that outlives a single call. What a lookup returns
// thus depends on what was stored before the cache was filled, so the order of storing, looking up
// and calling FreeProgPoints matters in these tests. Forms cut short on purpose are seeded as raw
// bytes, since a descriptor would write a whole one.
const vcl::TGUID kPoint = vcl::GuidOf("{11111111-2222-3333-4444-555555555555}");
const vcl::TGUID kPoint2 = vcl::GuidOf("{21111111-2222-3333-4444-555555555555}");
const vcl::TGUID kDynamicSQLProgPointsSql = vcl::GuidOf("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
const vcl::TGUID kSql2 = vcl::GuidOf("{1A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
const vcl::TGUID kSite = vcl::GuidOf("{ABCDEF01-2345-6789-ABCD-EF0123456789}");

// The cache is shared by static functions and would carry the program points of one test into the
// next, so it is dropped when the fixture goes.
class ProgPoints : public test::TRepositoryTest {
 protected:
  ~ProgPoints() override { CFxDynSql::FreeProgPoints(); }
};

TEST_F(ProgPoints, ReportGroupOfVersionThreeReadsWithANullSiteAndIsWrittenAsSix) {
  const String key = String(kRepGroupsKey) + qrl::QRLGuid::Pack(kPoint);
  Seed(key, [](core::TQvWriter& AW) {
    AW.WriteInteger(74);
    AW.WriteInteger(3);
    AW.WriteBoolean(false);
    AW.WriteString(u"SK");
    // A version 3 form ends with the name. The site is missing from it and therefore reads as
    // GUID_NULL.
    AW.WriteString(u"Reports");
  });
  TQvRepGroupDescriptor g(Ctx());
  ASSERT_TRUE(g.Open(kPoint, TQvTypeOpen::toReadOnly));
  EXPECT_EQ(g.Name, u"Reports");
  EXPECT_EQ(g.SiteID, vcl::GUID_NULL);
  EXPECT_EQ(g.NationalLocalization(), u"SK");

  // The same descriptor goes from reading to writing. Name and localization are not set again, yet
  // they appear in the stored bytes below, so they are carried over from the first Open.
  ASSERT_TRUE(g.Open(kPoint, TQvTypeOpen::toWriteOnly));
  g.BeginUpdate();
  g.SiteID = kSite;
  g.EndUpdate();
  // Against the seeded form two things differ: the version is 6 and the 16 bytes of the site
  // follow the name.
  EXPECT_EQ(Stored(key), StreamBytes([](core::TQvWriter& AW) {
              AW.WriteInteger(74);
              AW.WriteInteger(6);
              AW.WriteBoolean(false);
              AW.WriteString(u"SK");
              AW.WriteString(u"Reports");
              AW.Write(&kSite, 16);
            }));
  TQvRepGroupDescriptor again(Ctx());
  ASSERT_TRUE(again.Open(kPoint, TQvTypeOpen::toReadOnly));
  EXPECT_EQ(again.SiteID, kSite);
}

TEST_F(ProgPoints, TemplateKeepsItsListsAndConditionTree) {
  {
    TQvTemplateDescriptor t(Ctx());
    ASSERT_TRUE(t.Open(kDynamicSQLProgPointsSql, TQvTypeOpen::toWriteOnly));
    t.BeginUpdate();
    t.Name = u"Firm";
    t.DataType = 1;
    t.SpecialSubType = 17;
    t.Caption = u"Firma";
    t.Params.Add(u"Hidden=True");
    t.Description.Add(u"line 1");
    t.Description.Add(u"line 2");
    // The tree entry is named by the text 1, and the read-back asks for it under the same name.
    t.ConditionKinds.NewFromDataType(core::dtString, u"1")->SetAsString(u"A.F = {:VALUE}");
    t.DefaultAlias = u"A";
    t.EndUpdate();
  }
  TQvTemplateDescriptor r(Ctx());
  ASSERT_TRUE(r.Open(kDynamicSQLProgPointsSql, TQvTypeOpen::toReadOnly));
  EXPECT_EQ(r.Name, u"Firm");
  EXPECT_EQ(r.SpecialSubType, 17);
  EXPECT_EQ(r.Description.Count(), 2);
  EXPECT_EQ(r.Params.Values(u"Hidden"), u"True");
  EXPECT_EQ(r.ConditionKinds.ParamAsString(u"1", u""), u"A.F = {:VALUE}");
  EXPECT_EQ(r.DefaultAlias, u"A");

  // A stored tree of another class is refused.
  Seed(u"\\DYNSQL\\DYNSQLTEMPLATES\\" + qrl::QRLGuid::Pack(kSql2), [](core::TQvWriter& AW) {
    AW.WriteInteger(78);
    AW.WriteInteger(6);
    AW.WriteBoolean(false);
    AW.WriteString(u"");
    for (int i = 0; i < 2; ++i) {
      AW.WriteString(u"");
      AW.WriteInteger(0);
    }
    for (int i = 0; i < 4; ++i) AW.WriteString(u"");
    AW.WriteInteger(60);  // a program point's class number where the tree belongs
  });
  TQvTemplateDescriptor bad(Ctx());
  EXPECT_ANY_THROW(bad.Open(kSql2, TQvTypeOpen::toReadOnly));
}

TEST_F(ProgPoints, FieldInfoKeepsOneEntryPerCodeLastAdded) {
  const String key = u"\\DYNSQL\\BOFIELDS\\" + qrl::QRLGuid::Pack(kDynamicSQLProgPointsSql);
  {
    TQvBOFieldInfoDescriptor d(Ctx());
    ASSERT_TRUE(d.Open(kDynamicSQLProgPointsSql, TQvTypeOpen::toWriteOnly));
    d.BeginUpdate();
    d.NewFieldInfo(5, 1, false);
    d.NewFieldInfo(7, 2, true);
    // Code 5 is there already. The old entry goes and the new one is put at the end, so the order
    // turns from 5, 7 into 7, 5 and the count stays 2.
    auto* again = d.NewFieldInfo(5, 3, true);
    EXPECT_EQ(d.BOFieldInfoCount(), 2);
    EXPECT_EQ(d.GetFieldInfo(1), again);
    d.EndUpdate();
  }
  EXPECT_EQ(Stored(key), StreamBytes([](core::TQvWriter& AW) {
              AW.WriteInteger(89);
              AW.WriteInteger(1);
              // The number of entries, then code, mask and flag for each. The entry first made for
              // code 5, with mask 1, leaves no trace.
              AW.WriteInteger(2);
              AW.WriteInteger(7);
              AW.WriteInteger(2);
              AW.WriteBoolean(true);
              AW.WriteInteger(5);
              AW.WriteInteger(3);
              AW.WriteBoolean(true);
            }));
  TQvBOFieldInfoDescriptor r(Ctx());
  ASSERT_TRUE(r.Open(kDynamicSQLProgPointsSql, TQvTypeOpen::toReadOnly));
  // Reads the entries a second time; the count of 2 below shows that they replace the first ones
  // and are not added to them.
  r.Refresh();
  ASSERT_EQ(r.BOFieldInfoCount(), 2);
  EXPECT_EQ(r.GetFieldInfo(0)->FieldCode(), 7);
  EXPECT_EQ(r.GetFieldInfo(1)->SecurityMask(), 3);
  r.DeleteFieldInfo(r.GetFieldInfo(0));
  EXPECT_EQ(r.BOFieldInfoCount(), 1);
  // One entry is left, so index 1 is past the end and raises an error instead of giving null.
  EXPECT_THROW(r.GetFieldInfo(1), vcl::EListError);
}

TEST_F(ProgPoints, IteratorsAndTheCache) {
  {
    TQvProgPointIterator points(Ctx());
    EXPECT_EQ(points.Count(), 0);
    auto p = points.NewProgPoint(kPoint);
    p->BeginUpdate();
    p->Name = u"Faktury";
    p->EndUpdate();
    auto p2 = points.NewProgPoint(kPoint2);
    p2->BeginUpdate();
    p2->Name = u"Sklad";
    p2->EndUpdate();
    // The iterator that made the two points counts them too, with no need for a new one.
    EXPECT_EQ(points.Count(), 2);
    TQvProgPointRelationsIterator relations(Ctx(), kPoint);
    // Flush stores the relation without a BeginUpdate and EndUpdate pair around it.
    relations.NewRelation(kDynamicSQLProgPointsSql)->Flush();
  }
  // Relations are kept by program point, so the one stored under kPoint does not show under
  // kPoint2.
  EXPECT_EQ(TQvProgPointRelationsIterator(Ctx(), kPoint2).Count(), 0);
  EXPECT_EQ(TQvProgPointRelationsIterator(Ctx(), kPoint).Count(), 1);

  // The first lookup, which fills the cache. Both points and the relation have to be stored before
  // it.
  EXPECT_EQ(CFxDynSql::GetProgPointName(Ctx(), kPoint), u"Faktury");
  EXPECT_EQ(CFxDynSql::GetProgPointName(Ctx(), kDynamicSQLProgPointsSql), u"");
  EXPECT_EQ(CFxDynSql::GetProgPointForDynSource(Ctx(), kDynamicSQLProgPointsSql), qrl::QRLGuid::Pack(kPoint));
  // A dynamic SQL without a program point answers with 26 zeros and not with an empty text, unlike
  // the name lookup above, so testing for empty would miss this case.
  EXPECT_EQ(CFxDynSql::GetProgPointForDynSource(Ctx(), kSql2), String(26, u'0'));
  EXPECT_EQ(CFxDynSql::FillProgPointGuids(Ctx()).size(), 2u);

  // The packed texts are found whatever their letter case (as the repository's key names are).
  EXPECT_EQ(CFxDynSql::GetProgPointName(Ctx(), vcl::LowerCase(qrl::QRLGuid::Pack(kPoint))), u"Faktury");
  EXPECT_EQ(CFxDynSql::GetProgPointForDynSource(Ctx(), vcl::LowerCase(qrl::QRLGuid::Pack(kDynamicSQLProgPointsSql))),
            qrl::QRLGuid::Pack(kPoint));

  // A relation stored now is seen only after the cache is dropped.
  TQvProgPointRelationsIterator(Ctx(), kPoint2).NewRelation(kSql2)->Flush();
  // The cache was filled before this relation was stored and is not told of it, so the old answer
  // stands.
  EXPECT_EQ(CFxDynSql::GetProgPointForDynSource(Ctx(), kSql2), String(26, u'0'));
  CFxDynSql::FreeProgPoints();
  EXPECT_EQ(CFxDynSql::GetProgPointForDynSource(Ctx(), kSql2), qrl::QRLGuid::Pack(kPoint2));

  TQvProgPointRelationsIterator relations(Ctx(), kPoint);
  // kSql2 is related to kPoint2, not to the point of this iterator, so nothing is deleted and the
  // answer is false.
  EXPECT_FALSE(relations.DeleteRelation(kSql2));
  EXPECT_TRUE(relations.DeleteRelation(kDynamicSQLProgPointsSql));
  EXPECT_EQ(TQvProgPointRelationsIterator(Ctx(), kPoint).Count(), 0);
  TQvProgPointIterator points(Ctx());
  EXPECT_TRUE(points.DeleteProgPoint(kPoint2));
  // The GUID names a dynamic SQL and no program point, so there is nothing to delete; kPoint alone
  // remains.
  EXPECT_FALSE(points.DeleteProgPoint(kDynamicSQLProgPointsSql));
  EXPECT_EQ(TQvProgPointIterator(Ctx()).Count(), 1);
}

// A program point whose stored form cannot be read (cut short) keeps the cache from none of the
// others: their names and the program points of their dynamic SQLs are still answered, and the
// dynamic SQLs related to the unreadable one still name it.
TEST_F(ProgPoints, AProgramPointThatCannotBeReadLeavesTheCacheToTheOthers) {
  {
    TQvProgPointIterator points(Ctx());
    auto p = points.NewProgPoint(kPoint);
    p->BeginUpdate();
    p->Name = u"Faktury";
    p->EndUpdate();
    TQvProgPointRelationsIterator(Ctx(), kPoint).NewRelation(kDynamicSQLProgPointsSql)->Flush();
  }
  Seed(String(u"\\DYNSQL\\PROGPOINTS\\") + qrl::QRLGuid::Pack(kPoint2), [](core::TQvWriter& AW) {
    AW.WriteInteger(60);
    AW.WriteInteger(6);
    AW.WriteBoolean(false);  // and nothing more
  });
  // The relation is stored apart from the program point's own form, which is why it can be made
  // and found although that form is cut short.
  TQvProgPointRelationsIterator(Ctx(), kPoint2).NewRelation(kSql2)->Flush();
  // Counting goes by the stored keys and does not read the forms, so the cut one counts too.
  ASSERT_EQ(TQvProgPointIterator(Ctx()).Count(), 2);

  EXPECT_EQ(CFxDynSql::GetProgPointName(Ctx(), kPoint), u"Faktury");
  // An unreadable point has no name to give. It answers with an empty text, the same as an unknown
  // one, and does not throw.
  EXPECT_EQ(CFxDynSql::GetProgPointName(Ctx(), kPoint2), u"");
  EXPECT_EQ(CFxDynSql::GetProgPointForDynSource(Ctx(), kDynamicSQLProgPointsSql), qrl::QRLGuid::Pack(kPoint));
  EXPECT_EQ(CFxDynSql::GetProgPointForDynSource(Ctx(), kSql2), qrl::QRLGuid::Pack(kPoint2));
  EXPECT_EQ(CFxDynSql::FillProgPointGuids(Ctx()).size(), 2u);

  // Stored again readable, it is answered without the cache being dropped first.
  auto p2 = TQvProgPointIterator(Ctx()).NewProgPoint(kPoint2);
  p2->BeginUpdate();
  p2->Name = u"Sklad";
  p2->EndUpdate();
  EXPECT_EQ(CFxDynSql::GetProgPointName(Ctx(), kPoint2), u"Sklad");
}

// With one program point unreadable the cache is still kept: a later lookup reads no stored form of
// the readable points and lists no keys again; only the unreadable point is read again, and once it
// reads, nothing more is read.
TEST_F(ProgPoints, AnUnreadableProgramPointIsTheOnlyOneReadAgain) {
  const vcl::TGUID kPoint3 = vcl::GuidOf("{31111111-2222-3333-4444-555555555555}");
  {
    TQvProgPointIterator points(Ctx());
    for (const auto& [id, name] : {std::pair{kPoint, u"Faktury"}, std::pair{kPoint3, u"Banka"}}) {
      auto p = points.NewProgPoint(id);
      p->BeginUpdate();
      p->Name = name;
      p->EndUpdate();
    }
  }
  Seed(String(u"\\DYNSQL\\PROGPOINTS\\") + qrl::QRLGuid::Pack(kPoint2), [](core::TQvWriter& AW) {
    AW.WriteInteger(60);
    AW.WriteInteger(6);
    AW.WriteBoolean(false);  // and nothing more
  });
  TQvProgPointRelationsIterator(Ctx(), kPoint2).NewRelation(kSql2)->Flush();
  EXPECT_EQ(CFxDynSql::GetProgPointName(Ctx(), kPoint), u"Faktury");

  // Counts the store calls logged since the last use and clears the log, so each use measures just
  // the lookups made after the one before.
  auto reads = [&] {
    struct TReads {
      size_t Data = 0, Lists = 0;
    } r;
    for (const String& c : FStore->Calls) {
      // The blank after the name is part of the match, so that a call whose name merely begins the
      // same is not counted.
      r.Data += c.starts_with(u"ReadValuesEx ");
      r.Lists += c == u"GetKeyNames";
    }
    FStore->Calls.clear();
    return std::pair{r.Data, r.Lists};
  };
  // Throws away the calls that filled the cache; without this they would count towards the check
  // below.
  reads();
  EXPECT_EQ(CFxDynSql::GetProgPointName(Ctx(), kPoint3), u"Banka");
  // The relation of the unreadable point comes from the cache too, so asking for its dynamic SQL
  // does not read the point again.
  EXPECT_EQ(CFxDynSql::GetProgPointForDynSource(Ctx(), kSql2), qrl::QRLGuid::Pack(kPoint2));
  EXPECT_EQ(reads(), std::pair(size_t{0}, size_t{0})) << "a readable point or a key list was read again";

  EXPECT_EQ(CFxDynSql::GetProgPointName(Ctx(), kPoint2), u"");
  // One read of data for kPoint2 and no listing of keys: the lookup tries that one form again and
  // does not rebuild the cache.
  EXPECT_EQ(reads(), std::pair(size_t{1}, size_t{0})) << "more than the unreadable point was read";

  auto p2 = TQvProgPointIterator(Ctx()).NewProgPoint(kPoint2);
  p2->BeginUpdate();
  p2->Name = u"Sklad";
  p2->EndUpdate();
  // Storing the point may leave calls in the log, so they are dropped before the lookups are
  // measured.
  reads();
  EXPECT_EQ(CFxDynSql::GetProgPointName(Ctx(), kPoint2), u"Sklad");
  EXPECT_EQ(CFxDynSql::FillProgPointGuids(Ctx()).size(), 3u);
  EXPECT_EQ(CFxDynSql::GetProgPointName(Ctx(), kPoint), u"Faktury");
  // The one read is the first lookup of kPoint2 after it was stored whole. The list of three GUIDs
  // and the name of kPoint come from the cache.
  EXPECT_EQ(reads(), std::pair(size_t{1}, size_t{0}));
}

TEST_F(ProgPoints, DynamicSQLIteratorMakesAndDeletesStoredSQL) {
  {
    TQvDynamicSQLIterator sqls(Ctx());
    auto d = sqls.NewSQL(kDynamicSQLProgPointsSql);
    d->BeginUpdate();
    d->SetName(u"Invoices");
    d->NewCondition()->ID = u"Firm";
    d->EndUpdate();
  }
  EXPECT_EQ(CFxDynSql::GetDynSourceName(Ctx(), kDynamicSQLProgPointsSql), u"Invoices");
  EXPECT_EQ(CFxDynSql::GetDynSourceName(Ctx(), kSql2), u"");
  // The condition was stored as Firm and is found as FIRM, so letter case does not matter.
  EXPECT_TRUE(CFxDynSql::ExistConditionByName(Ctx(), u"FIRM", kDynamicSQLProgPointsSql));
  EXPECT_FALSE(CFxDynSql::ExistConditionByName(Ctx(), u"Other", kDynamicSQLProgPointsSql));
  TQvDynamicSQLIterator sqls(Ctx());
  ASSERT_EQ(sqls.Count(), 1);
  EXPECT_EQ(sqls.GetItems(0)->Name(), u"Invoices");
  // Deleting a dynamic SQL that is not stored returns false and does not throw.
  EXPECT_FALSE(sqls.DeleteSQL(kSql2));
  EXPECT_TRUE(sqls.DeleteSQL(kDynamicSQLProgPointsSql));
  EXPECT_EQ(TQvDynamicSQLIterator(Ctx()).Count(), 0);
}

// A stored dynamic SQL whose stored form cannot be read (cut short) can still be deleted, and it
// keeps no other from being deleted, whichever comes first.
TEST_F(ProgPoints, AStoredFormThatCannotBeReadDoesNotStopTheDeletion) {
  for (const bool cutFirst : {true, false}) {
    SCOPED_TRACE(cutFirst ? "the cut one deleted first" : "the readable one deleted first");
    // Flush alone, with nothing set, is enough to store a form that counts as an item below.
    TQvDynamicSQLIterator(Ctx()).NewSQL(kDynamicSQLProgPointsSql)->Flush();
    Seed(String(u"\\DYNSQL\\DYNSQLS\\") + qrl::QRLGuid::Pack(kSql2), [](core::TQvWriter& AW) {
      AW.WriteInteger(72);
      AW.WriteInteger(6);
      AW.WriteBoolean(false);  // and nothing more
    });
    TQvDynamicSQLIterator sqls(Ctx());
    ASSERT_EQ(sqls.Count(), 2);
    // GetItems reads the stored form and so throws, while Names has the key without reading it.
    // The index is looked up by name, so the test does not depend on the order of the keys.
    EXPECT_ANY_THROW(sqls.GetItems(sqls.Names().IndexOf(qrl::QRLGuid::Pack(kSql2))));
    // One iterator deletes both, in the order of this pass. The second pass seeds the two forms
    // again after the first has left none.
    for (const vcl::TGUID& g : cutFirst ? std::vector{kSql2, kDynamicSQLProgPointsSql}
                                        : std::vector{kDynamicSQLProgPointsSql, kSql2})
      EXPECT_TRUE(sqls.DeleteSQL(g));
    EXPECT_EQ(TQvDynamicSQLIterator(Ctx()).Count(), 0);
  }
}

}  // namespace
}  // namespace dynsql
