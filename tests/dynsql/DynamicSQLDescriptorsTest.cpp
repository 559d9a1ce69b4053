// The dynamic-SQL descriptor: its stored form byte for byte, the older versions it reads, the
// localization texts, the binding of JOIN fragments, the checks of a dataset's SQL and the
// renumbering when a dataset goes.
#include "dynsql/DynamicSQLDescriptors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "RepositoryFixture.h"
#include "base/Utf.h"
#include "runtime/QRLGuid.h"

namespace dynsql {
namespace {

using backend::TQvRootKey;
using backend::TQvTypeOpen;
using vcl::String;

// Checks the descriptor mainly through the bytes it stores: a test either builds a descriptor and
// compares what it wrote with a stream written by hand, or seeds such a stream and compares what
// Open makes of it. WriteExpected serves both ways, as the expected bytes of the write test and as
// the readable form of the failed-open test. The order of the writer calls is therefore the format
// itself, and moving one changes what is tested. Localization texts, JOIN fragments and dataset
// SQL are checked on plain values with no repository behind them.
const vcl::TGUID kSql = vcl::GuidOf("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
const vcl::TGUID kController = vcl::GuidOf("{9BCA2102-B3A4-11D3-9852-005004634BC3}");
const String kKey = u"\\DYNSQL\\DYNSQLS\\" + qrl::QRLGuid::Pack(kSql);

using test::StreamBytes;

// Ties the repository fixture to the one key kKey, so that most tests seed and read back without
// naming a key.
class DynamicSQLDescriptors : public test::TRepositoryTest {
 protected:
  // Hides the Seed of the base class, so a test that seeds another key has to write
  // TRepositoryTest::Seed, as the failed-open test does for kCut.
  void Seed(const std::function<void(core::TQvWriter&)>& AWrite) { TRepositoryTest::Seed(kKey, AWrite); }
  std::vector<uint8_t> Stored() { return TRepositoryTest::Stored(kKey); }
};

// The stored form of the descriptor the write test builds, written item by item.
void WriteExpected(core::TQvWriter& AW) {
  AW.WriteInteger(72);
  // The version, which ReadVersion gives back. It decides which of the later items the reader
  // expects, so a form has to match the version it claims.
  AW.WriteInteger(6);
  AW.WriteBoolean(true);
  AW.WriteString(u"CZ, SK");
  AW.WriteString(u"Invoices");
  AW.Write(&kController, 16);
  AW.WriteBoolean(true);
  // Conditions, datasets, aliases, fields and keys begin with their count, and a group with
  // nothing in it is a 0 rather than a gap.
  AW.WriteInteger(1);  // conditions
  AW.WriteString(u"FIRM");
  AW.WriteInteger(0);
  AW.WriteString(u"");
  AW.WriteInteger(ctInteger);
  AW.WriteInteger(0);
  AW.WriteString(u"Firm");
  // Params go out as one text in which a line carries its own CR LF, so the entry added as
  // Hidden=True ends in \r\n here.
  AW.WriteString(u"Hidden=True\r\n");
  AW.WriteString(u"");
  AW.WriteString(u"A");
  AW.WriteString(u"");
  // The kinds have no count before them: a kind number and its SQL text alternate until the list
  // end.
  AW.WriteListBegin();
  AW.WriteInteger(ckSingle);
  AW.WriteString(u"A.FIRM_ID = {:VALUE}\r\n");
  AW.WriteInteger(ckNull);
  AW.WriteString(u"A.FIRM_ID IS NULL\r\n");
  AW.WriteListEnd();
  AW.WriteInteger(1);  // datasets
  AW.WriteString(u"MAIN");
  AW.WriteString(u"SELECT {FIELDS} FROM DOCS A {JOIN} {WHERE}");
  AW.WriteString(u"");
  AW.WriteString(u"Documents");
  AW.WriteString(u"CH");
  AW.WriteInteger(1);  // aliases
  AW.WriteString(u"F");
  AW.WriteString(u"CLS");
  AW.WriteString(u"P");
  AW.WriteString(u"Firms");
  AW.WriteString(u"LEFT JOIN FIRMS F ON F.ID = A.FIRM_ID");
  AW.WriteInteger(1);  // fields
  AW.WriteString(u"A.NAME");
  AW.WriteString(u"NAME");
  AW.WriteString(u"Name");
  AW.WriteString(u"");
  AW.WriteInteger(40);
  AW.WriteInteger(core::dtString);
  AW.WriteString(u"");
  AW.WriteInteger(1);  // keys
  AW.WriteString(u"Code");
  AW.WriteString(u"A.CODE");
  // The dataset number of the key. The read-back finds the key with number 0 and gets null with
  // number 1.
  AW.WriteInteger(0);
  AW.WriteString(u"Code");
  AW.WriteString(u"");
  AW.WriteBoolean(true);
}

TEST_F(DynamicSQLDescriptors, WritesVersionSixItemByItemAndReadsItBack) {
  {
    TQvDynamicSQLDescriptor d(Ctx());
    ASSERT_TRUE(d.Open(kSql, TQvTypeOpen::toWriteOnly));
    d.BeginUpdate();
    d.SetSystem(true);
    d.SetLegislatives(TLegislatives().set(qrl::CFxLocalization::lkCzech).set(qrl::CFxLocalization::lkSlovak));
    d.SetName(u"Invoices");
    d.SetControllerCLSID(kController);
    d.SetSingleKeys(true);
    auto* c = d.NewCondition();
    c->ID = u"FIRM";
    c->DataType = ctInteger;
    c->Caption = u"Firm";
    c->Params.Add(u"Hidden=True");
    c->Description.Add(u"not stored");
    c->Alias = u"A";
    c->NewKindParams(ckNull)->SQL().Add(u"A.FIRM_ID IS NULL");  // written in kind order, not this one
    c->NewKindParams(ckSingle)->SQL().Add(u"A.FIRM_ID = {:VALUE}");
    auto* ds = d.NewDataSet();
    ds->Name = u"MAIN";
    ds->SQL = u"SELECT {FIELDS} FROM DOCS A {JOIN} {WHERE}";
    ds->DisplayLabel = u"Documents";
    ds->SetLegislatives(TLegislatives().set(qrl::CFxLocalization::lkSwitzer));
    // Limit, and PrefixedField further down, have no item in the stored form. They are given
    // values other than 0 and false here so that the read-back shows they were left out.
    ds->Limit = 5;
    auto* a = ds->NewAlias();
    a->Alias = u"F";
    a->CLSID = u"CLS";
    a->Prefix = u"P";
    a->Description = u"Firms";
    a->SetJoinSQL(u"LEFT JOIN FIRMS F ON F.ID = A.FIRM_ID");
    auto* f = ds->NewField();
    f->Expression = u"A.NAME";
    f->FieldName = u"NAME";
    f->DisplayLabel = u"Name";
    f->FieldSize = 40;
    f->DataType = core::dtString;
    f->PrefixedField = true;
    auto* k = d.NewKey();
    k->ID = u"Code";
    k->SQL = u"A.CODE";
    k->DisplayLabel = u"Code";
    k->Hidden = true;
    d.EndUpdate();
  }
  EXPECT_EQ(Stored(), StreamBytes(WriteExpected));

  TQvDynamicSQLDescriptor r(Ctx());
  ASSERT_TRUE(r.Open(kSql, TQvTypeOpen::toReadOnly));
  r.Refresh();  // a second read must not double the lists
  EXPECT_EQ(r.SQLID(), kSql);
  EXPECT_TRUE(r.System());
  EXPECT_EQ(r.Name(), u"Invoices");
  EXPECT_EQ(r.ControllerCLSID(), kController);
  EXPECT_TRUE(r.SingleKeys());
  ASSERT_EQ(r.ConditionCount(), 1);
  ASSERT_EQ(r.DataSetCount(), 1);
  ASSERT_EQ(r.KeyCount(), 1);
  // Conditions and datasets are found whatever the letter case, so firm finds FIRM and main finds
  // MAIN. Keys are matched exactly: code does not find Code.
  EXPECT_EQ(r.GetCondition(u"firm")->GetKindParams(ckNull)->SQL().Text(), u"A.FIRM_ID IS NULL\r\n");
  // A kind that was not stored gives null, not an empty entry, so the result has to be tested
  // before use.
  EXPECT_EQ(r.GetCondition(u"firm")->GetKindParams(ckRange), nullptr);
  EXPECT_TRUE(r.GetCondition(u"FIRM")->Description.Text().empty());
  // F is the alias that the fragment joins, so the parent side of F.ID = A.FIRM_ID is A.FIRM_ID.
  EXPECT_EQ(r.DataSetByName(u"main")->Aliases(0)->SQLJoinBinding(), (TQvSQLJoinBindingResult{u"A", u"FIRM_ID"}));
  EXPECT_EQ(r.DataSets(0)->Limit, 0);
  EXPECT_FALSE(r.DataSets(0)->Fields(0)->PrefixedField);
  EXPECT_EQ(r.GetKey(u"Code", 0), r.Keys(0));
  EXPECT_EQ(r.GetKey(u"code", 0), nullptr);
  EXPECT_EQ(r.GetKey(u"Code", 1), nullptr);
  EXPECT_THROW(r.Keys(1), vcl::EListError);
}

// Version 1: no localization texts, no SingleKeys, the obsolete condition text, no JoinSQL, no Hidden.
TEST_F(DynamicSQLDescriptors, ReadsTheFirstVersionAndWritesItAgainAsTheSixth) {
  Seed([](core::TQvWriter& AW) {
    AW.WriteInteger(72);
    AW.WriteInteger(1);
    AW.WriteBoolean(false);
    AW.WriteString(u"Old");
    AW.Write(&kController, 16);
    // The condition count follows the GUID directly, with no SingleKeys between them, and
    // SingleKeys then reads as false.
    AW.WriteInteger(1);
    for (const char16_t* s : {u"C1"}) AW.WriteString(s);
    AW.WriteInteger(0);
    AW.WriteString(u"");
    AW.WriteInteger(ctString);
    AW.WriteString(u"obsolete");
    // Comes back as SpecialSubtype. A reader that did not take the obsolete text first would meet
    // a text where it expects this number.
    AW.WriteInteger(3);
    AW.WriteString(u"Caption");
    AW.WriteString(u"");
    AW.WriteString(u"");
    AW.WriteString(u"A");
    AW.WriteListBegin();
    AW.WriteListEnd();
    AW.WriteInteger(1);
    for (const char16_t* s : {u"MAIN", u"SELECT 1 FROM T", u"", u"Main"}) AW.WriteString(s);
    AW.WriteInteger(1);
    for (const char16_t* s : {u"T", u"CLS", u"", u""}) AW.WriteString(s);
    AW.WriteInteger(0);
    AW.WriteInteger(1);
    AW.WriteString(u"K");
    AW.WriteString(u"T.K");
    AW.WriteInteger(0);
    AW.WriteString(u"Key");
  });
  TQvDynamicSQLDescriptor d(Ctx());
  ASSERT_TRUE(d.Open(kSql, TQvTypeOpen::toReadOnly));
  EXPECT_EQ(d.ReadVersion(), 1);
  EXPECT_FALSE(d.SingleKeys());
  EXPECT_EQ(d.Conditions(0)->SpecialSubtype, 3);
  EXPECT_EQ(d.Conditions(0)->Alias, u"A");
  EXPECT_EQ(d.DataSets(0)->Aliases(0)->JoinSQL(), u"");
  EXPECT_FALSE(d.Keys(0)->Hidden);
  EXPECT_EQ(d.Keys(0)->DisplayLabel, u"Key");
  // With no localization text stored, the descriptor holds for all legislatives, just as
  // LegislativesFromText reads an empty text.
  EXPECT_EQ(d.Legislatives(), TLegislatives().set());

  TQvDynamicSQLDescriptor w(Ctx());
  ASSERT_TRUE(w.Open(kSql, TQvTypeOpen::toReadOnly));
  // The first Open loads the version 1 items; the second turns the same descriptor to writing with
  // no Close between them.
  ASSERT_TRUE(w.Open(kSql, TQvTypeOpen::toWriteOnly));
  w.SetName(u"Old");
  w.BeginUpdate();
  // Nothing is changed inside the pair, yet EndUpdate stores the form anew: a fresh descriptor
  // then reads version 6 where version 1 was seeded.
  w.EndUpdate();
  TQvDynamicSQLDescriptor again(Ctx());
  ASSERT_TRUE(again.Open(kSql, TQvTypeOpen::toReadOnly));
  EXPECT_EQ(again.ReadVersion(), 6);
}

// A stored form that breaks off after its head.
void WriteCut(core::TQvWriter& AW) {
  AW.WriteInteger(72);
  AW.WriteInteger(6);
  AW.WriteBoolean(false);
  AW.WriteString(u"");
  AW.WriteString(u"Cut");
  AW.Write(&kController, 16);
  // The count promises far more than the stream holds, so the reader must fail where the data ends
  // instead of relying on the number.
  AW.WriteInteger(1000000);  // conditions that are not there
}

TEST_F(DynamicSQLDescriptors, AStoredFormThatEndsEarlyIsAReadingError) {
  Seed(WriteCut);
  TQvDynamicSQLDescriptor d(Ctx());
  EXPECT_ANY_THROW(d.Open(kSql, TQvTypeOpen::toReadOnly));
}

// An open that fails, because the stored form breaks off or there is no such dynamic SQL, leaves the
// descriptor as it was: an open one still open on its own dynamic SQL with the very items a caller
// may hold, a closed one closed.
TEST_F(DynamicSQLDescriptors, AFailedOpenLeavesTheDescriptorAsItWas) {
  Seed(WriteExpected);
  const vcl::TGUID kCut = vcl::GuidOf("{1A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  const vcl::TGUID kMissing = vcl::GuidOf("{2A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
  TRepositoryTest::Seed(u"\\DYNSQL\\DYNSQLS\\" + qrl::QRLGuid::Pack(kCut), WriteCut);
  const struct {
    const char* Why;
    vcl::TGUID Other;
    bool OpenBefore;
  } cases[] = {{"broken off, open", kCut, true},
               {"missing, open", kMissing, true},
               {"broken off, closed", kCut, false},
               {"missing, closed", kMissing, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    TQvDynamicSQLDescriptor d(Ctx());
    ASSERT_TRUE(d.Open(kSql, TQvTypeOpen::toReadOnly));
    // Held across the failed Open. The same pointer has to come back afterwards, which shows that
    // the items were kept and not replaced by equal ones.
    TQvDynamicSQLDatasetDesc* main = d.DataSetByName(u"MAIN");
    // Close gives up the open state and the SQLID but keeps the items in memory, so the name, the
    // conditions and the datasets still answer below.
    if (!c.OpenBefore) d.Close();
    try {
      // The two failures show themselves differently. A missing dynamic SQL makes Open return
      // false, and the next line checks that it was kMissing; a form that breaks off throws
      // QvError, and the catch checks that it was kCut. Mixing up the two fails on either path.
      EXPECT_FALSE(d.Open(c.Other, TQvTypeOpen::toReadOnly));
      EXPECT_EQ(c.Other, kMissing);
    } catch (const core::QvError&) {
      EXPECT_EQ(c.Other, kCut);
    }
    EXPECT_EQ(d.IsOpen(), c.OpenBefore);
    EXPECT_EQ(d.SQLID(), c.OpenBefore ? kSql : vcl::TGUID{});
    EXPECT_EQ(d.Name(), u"Invoices");
    EXPECT_TRUE(d.System());
    EXPECT_EQ(d.NationalLocalization(), u"CZ, SK");
    EXPECT_EQ(d.ConditionCount(), 1);
    // An ASSERT, because main is dereferenced next and may be used only while it is still the
    // descriptor's own item.
    ASSERT_EQ(d.DataSetByName(u"MAIN"), main);
    EXPECT_EQ(main->Aliases(0)->Alias, u"F");
    if (c.OpenBefore) {
      d.Refresh();  // reads its own dynamic SQL again
      EXPECT_EQ(d.DataSetCount(), 1);
    }
  }
}

TEST(Legislatives, TextsAndSets) {
  using L = qrl::CFxLocalization;
  const TLegislatives all = TLegislatives().set();
  EXPECT_EQ(LegislativesFromText(u""), all);
  EXPECT_EQ(LegislativesFromText(u"sk"), TLegislatives().set(L::lkSlovak));
  // The empty item between the commas ends the reading, so SK is not reached and Czech alone is
  // set.
  EXPECT_EQ(LegislativesFromText(u"CZ,,SK"), TLegislatives().set(L::lkCzech));
  // Blanks around a code and its letter case do not matter, but an unknown code such as DE in the
  // next check raises an assertion instead of being passed over.
  EXPECT_EQ(LegislativesFromText(u" CH , cz"), TLegislatives().set(L::lkCzech).set(L::lkSwitzer));
  EXPECT_THROW(LegislativesFromText(u"CZ,DE"), vcl::EAssertionFailed);
  EXPECT_EQ(LegislativesToText(TLegislatives().set(L::lkCzech).set(L::lkSwitzer)), u"CZ, CH");
  EXPECT_EQ(LegislativesToText(all), u"");
  // The full and the empty set share the text "", and "" reads as the full set, so an empty set
  // does not come back from its text as empty.
  EXPECT_EQ(LegislativesToText(TLegislatives()), u"");
}

TEST(SQLJoin, FindsTheParentSideOfTheJoin) {
  // The result is the side of a comparison that faces the joined table's alias, on the left or on
  // the right. JOIN T ON T.A = X.B AND T.C = :P gives X and B from its first comparison. A
  // parameter facing T, a fragment without ON, or two names foreign to the join, as in Y.Q = Z.R,
  // give two empty texts.
  const std::pair<String, TQvSQLJoinBindingResult> rows[] = {
      {u"LEFT JOIN Firms F ON F.ID = A.Firm_ID", {u"A", u"Firm_ID"}},
      {u"JOIN T ON T.A = X.B AND T.C = :P", {u"X", u"B"}},
      {u"JOIN T ON X.B = T.A", {u"X", u"B"}},
      {u"JOIN T ON :P = T.A", {u"", u""}},
      {u"JOIN T", {u"", u""}},
      {u"JOIN T ON Y.Q = Z.R", {u"", u""}},
      {u"JOIN T ON T.A = X.B || S.C", {u"", u""}},  // a fifth name in one comparison
      {u"JOIN \"My Table\" M ON (M.ID = A.M_ID)", {u"A", u"M_ID"}},
  };
  for (const auto& [fragment, expected] : rows) {
    // Filled beforehand, so that a call which leaves the result untouched cannot pass for one that
    // found no parent.
    TQvSQLJoinBindingResult r{u"x", u"y"};
    // True means that the fragment could be read, not that a parent was found: the rows with empty
    // results expect true as well.
    EXPECT_TRUE(TQvSQLJoin::FindParentBinding(fragment, r)) << vcl::StringToUtf8(fragment);
    EXPECT_EQ(r, expected) << vcl::StringToUtf8(fragment);
  }
  TQvSQLJoinBindingResult r{u"x", u"y"};
  // The ? makes the fragment unreadable. The call returns false and still clears the x and y left
  // in the result.
  EXPECT_FALSE(TQvSQLJoin::FindParentBinding(u"JOIN T ON T.A ? X.B", r));
  EXPECT_EQ(r, TQvSQLJoinBindingResult{});
}

TEST(DatasetDesc, JoinAndWhereMarksOfEveryTopLevelFrom) {
  // A FROM outside parentheses needs {JOIN} and one of {WHERE} or {ANDWHERE} after it, in either
  // letter case. In the UNION row the second FROM has no {JOIN}, so the whole text fails. Marks
  // inside a subquery do not serve the outer FROM, nor do marks that stand before it. A text
  // without FROM passes, as there is nothing to match.
  const std::pair<String, bool> rows[] = {
      {u"SELECT A.X FROM A {JOIN} {WHERE}", true},
      {u"SELECT A.X FROM A {JOIN} WHERE 1=1 {ANDWHERE}", true},
      {u"SELECT ... FROM A {JOIN} {WHERE} UNION SELECT ... FROM B {WHERE}", false},
      {u"SELECT (SELECT 1 FROM B) FROM A {join} {where}", true},
      {u"SELECT * FROM (SELECT * FROM B {JOIN} {WHERE}) A", false},
      {u"{JOIN} {WHERE} SELECT 1 FROM A", false},
      {u"EXECUTE PROCEDURE P", true},
  };
  for (const auto& [sql, expected] : rows) {
    TQvDynamicSQLDatasetDesc d;
    d.SQL = sql;
    EXPECT_EQ(d.MatchingJoinWhereMarks(), expected) << vcl::StringToUtf8(sql);
  }
}

TEST(DatasetDesc, MasterFieldsAreTheDistinctParameterNames) {
  // Names are listed once, in order of first use, with a comma and no blank between them. :A:B
  // gives A alone, because the second colon touches the name before it, and the colon in a : b has
  // no name right after it. Letter case tells names apart, so id and Id both stay. A literal that
  // is not closed runs to the end of the text and takes :Y with it.
  const std::pair<String, String> rows[] = {
      {u"... WHERE A.X = :ID AND A.Y = :ID AND B.Z = :Firm", u"ID,Firm"},
      {u":A:B", u"A"},
      {u"a : b :id :Id", u"id,Id"},
      {u"no parameters", u""},
      // A colon inside a literal, a quoted name or a comment is no parameter.
      {u"WHERE T.START = CAST('10:30' AS TIME) AND T.ID = :ID", u"ID"},
      {u"WHERE A = 'it''s :X' AND B = :B", u"B"},
      {u"/* :Old */ WHERE A = :New -- :Note\n AND B = :B", u"New,B"},
      {u"WHERE \"Odd:Name\" = :V AND W = N'\u010Das:\u010C'", u"V"},
      {u"WHERE A = 'open :Y", u""},
      {u"WHERE A = :A'x:B' AND C = :C-- :D", u"A,C"},
      // The engine ends a line comment at a carriage return too: texts stored with CR line ends.
      {u"SELECT * FROM D -- note\rWHERE D.M = :M", u"M"},
      {u"SELECT * FROM D -- :X\r\nWHERE D.M = :M", u"M"},
  };
  for (const auto& [sql, expected] : rows) {
    TQvDynamicSQLDatasetDesc d;
    d.SQL = sql;
    EXPECT_EQ(d.MasterFields(), expected) << vcl::StringToUtf8(sql);
  }
}

TEST_F(DynamicSQLDescriptors, DeletingADatasetRenumbersConditionsAndKeys) {
  // Not opened at all: datasets, conditions and keys can be made and renumbered in memory alone.
  TQvDynamicSQLDescriptor d(Ctx());
  auto* d0 = d.NewDataSet();
  auto* d1 = d.NewDataSet();
  d.NewDataSet();
  // A new dataset gets a generated name of 8 characters, and two made in a row must differ.
  EXPECT_EQ(d0->Name.size(), 8u);
  EXPECT_NE(d0->Name, d1->Name);
  // Dataset 1 of 0, 1 and 2 will go. Higher numbers then drop by one, and items of the deleted
  // dataset move to 0 instead of going with it: conditions 0, 1, 2, 1 become 0, 0, 1, 0 and keys
  // 2, 1 become 1, 0.
  for (int i : {0, 1, 2, 1}) d.NewCondition()->DataSet = i;
  for (int i : {2, 1}) d.NewKey()->DataSet = i;
  d.DeleteDataSet(d1);
  EXPECT_EQ(d.DataSetCount(), 2);
  std::vector<vcl::Integer> conditions, keys;
  for (int i = 0; i < d.ConditionCount(); ++i) conditions.push_back(d.Conditions(i)->DataSet);
  for (int i = 0; i < d.KeyCount(); ++i) keys.push_back(d.Keys(i)->DataSet);
  EXPECT_EQ(conditions, (std::vector<vcl::Integer>{0, 0, 1, 0}));
  EXPECT_EQ(keys, (std::vector<vcl::Integer>{1, 0}));
  // The dataset is no longer in the list, so a second deletion is an error and not a silent no-op.
  EXPECT_THROW(d.DeleteDataSet(d1), vcl::EListError);
}

}  // namespace
}  // namespace dynsql

namespace dynsql {
namespace {

// Each stored version with exactly the items it has: 2 brings the localization texts, 3 a key's
// Hidden, 5 an alias's JoinSQL, 6 drops the obsolete condition text; a later version reads as 6.
class DescriptorVersions : public test::TRepositoryTest, public ::testing::WithParamInterface<int> {};

TEST_P(DescriptorVersions, ReadTheItemsOfTheirVersion) {
  const int v = GetParam();
  const String key = u"\\DYNSQL\\DYNSQLS\\" + qrl::QRLGuid::Pack(kSql);
  // The two-argument Seed of the base class is in reach here, since this fixture does not hide it.
  Seed(key, [v](core::TQvWriter& AW) {
    AW.WriteInteger(72);
    AW.WriteInteger(v);
    AW.WriteBoolean(true);
    if (v >= 2) AW.WriteString(u"SK");
    AW.WriteString(u"Name");
    AW.Write(&kController, 16);
    // Written for version 1 too, although the version 1 test above leaves it out. Both forms must
    // read: true when the item is there, false when it is not.
    AW.WriteBoolean(true);  // SingleKeys
    AW.WriteInteger(1);
    AW.WriteString(u"C");
    AW.WriteInteger(0);
    AW.WriteString(u"P");
    AW.WriteInteger(ctBoolean);
    // The one item that goes away with a later version; the other conditions on v add items.
    if (v <= 5) AW.WriteString(u"obsolete");
    AW.WriteInteger(2);
    AW.WriteString(u"Caption");
    AW.WriteString(u"A=1\r\n");
    AW.WriteString(u"TPL");
    AW.WriteString(u"X");
    if (v >= 2) AW.WriteString(u"CH");
    AW.WriteListBegin();
    AW.WriteInteger(ckRange);
    AW.WriteString(u"X BETWEEN {:VALUE} AND {:HIGH}\r\n");
    AW.WriteListEnd();
    AW.WriteInteger(1);
    for (const char16_t* s : {u"MAIN", u"SELECT 1", u"", u"Main"}) AW.WriteString(s);
    if (v >= 2) AW.WriteString(u"CZ");
    AW.WriteInteger(1);
    for (const char16_t* s : {u"F", u"CLS", u"P", u"D"}) AW.WriteString(s);
    if (v >= 5) AW.WriteString(u"JOIN F ON F.ID = X.F");
    AW.WriteInteger(1);
    for (const char16_t* s : {u"X.N", u"N", u"Label", u"PC"}) AW.WriteString(s);
    AW.WriteInteger(10);
    AW.WriteInteger(core::dtString);
    if (v >= 2) AW.WriteString(u"SK");
    AW.WriteInteger(1);
    AW.WriteString(u"K");
    AW.WriteString(u"X.K");
    AW.WriteInteger(0);
    AW.WriteString(u"Key");
    if (v >= 2) AW.WriteString(u"CZ, SK");
    if (v >= 3) AW.WriteBoolean(true);
  });
  TQvDynamicSQLDescriptor d(Ctx());
  ASSERT_TRUE(d.Open(kSql, backend::TQvTypeOpen::toReadOnly));
  EXPECT_TRUE(d.SingleKeys());
  EXPECT_EQ(d.NationalLocalization(), v >= 2 ? u"SK" : u"");
  const auto* c = d.Conditions(0);
  EXPECT_EQ(c->DataType, ctBoolean);
  EXPECT_EQ(c->SpecialSubtype, 2);
  EXPECT_EQ(c->Params.Values(u"A"), u"1");
  EXPECT_EQ(c->Template, u"TPL");
  EXPECT_EQ(c->NationalLocalization, v >= 2 ? u"CH" : u"");
  EXPECT_NE(c->GetKindParams(ckRange), nullptr);
  const auto* ds = d.DataSets(0);
  EXPECT_EQ(ds->Aliases(0)->JoinSQL(), v >= 5 ? u"JOIN F ON F.ID = X.F" : u"");
  EXPECT_EQ(ds->Fields(0)->FieldSize, 10);
  EXPECT_EQ(ds->Fields(0)->NationalLocalization, v >= 2 ? u"SK" : u"");
  EXPECT_EQ(d.Keys(0)->Hidden, v >= 3);
  // "CZ, SK" sets two legislatives. Version 1 stores no text, which counts as all three.
  EXPECT_EQ(d.Keys(0)->Legislatives().count(), v >= 2 ? 2u : 3u);
}

// 7 takes the same branches as 6 above, so it shows that a higher version number alone does not
// make the form unreadable.
INSTANTIATE_TEST_SUITE_P(Stored, DescriptorVersions, ::testing::Values(1, 2, 3, 4, 5, 6, 7),
                         [](const auto& AInfo) { return "Version" + std::to_string(AInfo.param); });

}  // namespace
}  // namespace dynsql
