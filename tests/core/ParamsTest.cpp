/*
 * Pins how the typed parameter tree behaves in memory: creation by data type, ownership of
 * members, look-up by name, assigning, cloning and comparing, hash and text forms, and the
 * conversions between value types. Most tests write through one setter and read back through
 * several getters, so the stored form and the conversions are checked together. Failures come in
 * two sorts: the library's own errors are compared by number through QvCode, where 9 answers a
 * form the class does not offer, and other exceptions are checked by type. Each test builds its
 * own parameters, so the tests can run in any order.
 */
#include "core/Params.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

#include "QvErrorCode.h"
#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/Hash.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "core/QvError.h"
#include "runtime/QRLGuid.h"

namespace {

using namespace core;
using vcl::Currency;
using vcl::String;

using coretest::QvCode;

// Persistent but no parameter, the kind of source Assign has to refuse with 1301.
class TNotAParam : public TQvPersistent {
  VCL_CLASS(TNotAParam, TQvPersistent)
};

// The caller owns the parameter; for a type without a class the call raises and nothing is
// returned.
std::unique_ptr<TQvParameter> Make(TQvDataType AT, const String& AName = u"P") {
  return std::unique_ptr<TQvParameter>(TQvParameter::CreateFromDataType(AT, AName));
}

// ---- creation and classes ----

TEST(Params, CreateFromDataTypeGivesTheClassOfEachType) {
  // The answers column is the type the new object reports. It differs from the requested type in
  // one row: dtBlob gives a TQvVarBytesParameter, which calls itself dtVarBytes.
  static const struct {
    TQvDataType type;
    const char16_t* cls;
    TQvDataType answers;
  } rows[] = {
      {dtString, u"TQvStringParameter", dtString},       {dtSmallint, u"TQvSmallIntParameter", dtSmallint},
      {dtInteger, u"TQvIntegerParameter", dtInteger},    {dtWord, u"TQvWordParameter", dtWord},
      {dtBoolean, u"TQvBooleanParameter", dtBoolean},    {dtFloat, u"TQvFloatParameter", dtFloat},
      {dtCurrency, u"TQvCurrencyParameter", dtCurrency}, {dtDate, u"TQvDateParameter", dtDate},
      {dtTime, u"TQvTimeParameter", dtTime},             {dtDateTime, u"TQvDateTimeParameter", dtDateTime},
      {dtBytes, u"TQvBytesParameter", dtBytes},          {dtVarBytes, u"TQvVarBytesParameter", dtVarBytes},
      {dtBlob, u"TQvVarBytesParameter", dtVarBytes},     {dtMemo, u"TQvMemoParameter", dtMemo},
      {dtGraphic, u"TQvGraphicParameter", dtGraphic},    {dtFmtMemo, u"TQvFmtMemoParameter", dtFmtMemo},
      {dtTypedBinary, u"TQvTypedBinaryParameter", dtTypedBinary},
      {dtCursor, u"TQvCursorParameter", dtCursor},       {dtGuid, u"TQvGuidParameter", dtGuid},
      {dtList, u"TQvParameters", dtList},                {dtObject, u"TQvObjectParameter", dtObject},
      {dtInterface, u"TQvInterfaceParameter", dtInterface}, {dtInt64, u"TQvInt64Parameter", dtInt64},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(r.cls));
    auto p = Make(r.type, u"N");
    EXPECT_EQ(p->ClassName(), r.cls);
    EXPECT_EQ(p->DataType(), r.answers);
    EXPECT_EQ(p->Name(), u"N");
    EXPECT_EQ(p->Kind(), pkUnknown);
    EXPECT_EQ(p->Count(), 0);
  }
  // Types without a parameter class, and a bare number such as 200, raise 1300 instead of giving a
  // null pointer.
  for (TQvDataType t : {dtUnknown, dtBCD, dtAutoInc, static_cast<TQvDataType>(200)})
    EXPECT_EQ(QvCode([&] { Make(t); }), 1300) << int(t);
}

TEST(Params, NamesAndCaptionsOfTypesAndKinds) {
  EXPECT_EQ(QvDataTypeName(dtInt64), u"dtInt64");
  EXPECT_EQ(QvDataTypeCaption(dtInt64), u"Celé číslo 64 bitové");
  EXPECT_EQ(QvDataTypeCaption(dtTime), u"Čas");
  EXPECT_EQ(QvDataTypeName(static_cast<TQvDataType>(26)), u"");
  EXPECT_EQ(QvParamKindText(pkInputOutput), u"Input/Output");
  EXPECT_EQ(QvParamKindName(pkResult), u"pkResult");
  TQvDataTypes set{dtString, dtMemo};
  EXPECT_TRUE(set.Contains(dtMemo));
  EXPECT_FALSE(set.Contains(dtInteger));
}

TEST(Params, CaptionAndParamNameCap) {
  // One string holds both parts: before the first = stands the name part, after it the caption.
  // Each setter replaces its part and keeps the other.
  TQvStringParameter p(u"Limit=Maximální částka");
  EXPECT_EQ(p.Caption(), u"Maximální částka");
  EXPECT_EQ(p.ParamNameCap(), u"Limit");
  p.SetParamNameCap(u"Max");
  EXPECT_EQ(p.Name(), u"Max=Maximální částka");
  p.SetCaption(u"Nejvíc");
  EXPECT_EQ(p.Name(), u"Max=Nejvíc");

  // Without an = the whole name serves as both parts. SetCaption then adds the = and the caption,
  // while SetParamNameCap replaces the whole name.
  TQvStringParameter q(u"Plain");
  EXPECT_EQ(q.Caption(), u"Plain");
  EXPECT_EQ(q.ParamNameCap(), u"Plain");
  q.SetCaption(u"Popis");
  EXPECT_EQ(q.Name(), u"Plain=Popis");
  TQvStringParameter r(u"Plain");
  r.SetParamNameCap(u"Other");
  EXPECT_EQ(r.Name(), u"Other");
  // Only the first = splits, so the caption may contain more of them.
  TQvStringParameter s(u"a=b=c");
  EXPECT_EQ(s.Caption(), u"b=c");
}

// The caption or name part handed in may be the parameter's own name (a view of it): the new name
// is made from the text as it was.
TEST(Params, CaptionAndNamePartTakenFromTheNameItself) {
  struct Case {
    const char16_t* Name;
    bool SetsCaption;  // else SetParamNameCap
    const char16_t* Expected;
  };
  // Forty characters are more than common string classes store inside the object, so the cases
  // cover names kept in place and names kept on the heap.
  const String longName(40, u'n');
  const String longWithCaption = longName + u"=Popis";
  const Case cases[] = {
      {u"Plain", true, u"Plain=Plain"},
      {longName.c_str(), true, nullptr},
      {u"Limit=Částka", true, u"Limit=Limit=Částka"},
      {longWithCaption.c_str(), true, nullptr},
      {u"Plain", false, u"Plain"},
      {u"Limit=Částka", false, u"Limit=Částka=Částka"},
      {longWithCaption.c_str(), false, nullptr},
  };
  for (const Case& c : cases) {
    const String name = c.Name;
    SCOPED_TRACE(vcl::StringToUtf8(name) + (c.SetsCaption ? " caption" : " name part"));
    TQvStringParameter p{vcl::StringView(name)};
    String expected;
    if (c.SetsCaption) {
      // With an = the expected name is its head up to and including the =, then the whole old
      // name: Limit=Částka becomes Limit=Limit=Částka. Without one it is the name, an = and the
      // name again.
      expected = c.Expected ? String(c.Expected)
                            : (name.find(u'=') == String::npos ? name + u"=" + name
                                                               : name.substr(0, name.find(u'=') + 1) + name);
      p.SetCaption(p.Name());
    } else {
      // The old name followed by its own tail from the = on. This needs an = in the name, because
      // substr raises when find gives npos; the case Plain therefore carries its expected text.
      expected = c.Expected ? String(c.Expected) : name + name.substr(name.find(u'='));
      p.SetParamNameCap(p.Name());
    }
    EXPECT_EQ(p.Name(), expected);
  }
}

// ---- members and ownership ----

TEST(Params, MembersAreOwnedAndMoveBetweenOwners) {
  TQvParameters a, b;
  TQvParameter* x = a.NewFromDataType(dtString, u"x");
  x->NewFromDataType(dtInteger, u"deep");
  a.NewFromDataType(dtString, u"y");
  // Adding a member that already has an owner moves it: a loses x, and b takes it at index 0.
  EXPECT_EQ(b.Add(x), 0);
  EXPECT_EQ(a.Count(), 1);
  EXPECT_EQ(b.Count(), 1);
  EXPECT_EQ(x->Owner(), &b);
  EXPECT_EQ(a.IndexOf(x), -1);
  EXPECT_EQ(b.IndexOf(x), 0);
  EXPECT_EQ(b.IndexOf(nullptr), -1);

  // Removing a non-member changes nothing: y stays a's, which frees it.
  TQvParameter* y = a.GetParam(0);
  b.Remove(y);
  EXPECT_EQ(a.Count(), 1);
  EXPECT_EQ(y->Owner(), &a);

  b.Delete(5);  // out of range: nothing
  EXPECT_EQ(b.Count(), 1);
  b.Delete(0);
  EXPECT_EQ(b.Count(), 0);
  // b still has a member list, now empty, so index 0 raises. ClearMembers drops the list itself,
  // and after that the same call gives null.
  EXPECT_THROW(b.GetParam(0), vcl::EListError);
  b.ClearMembers();
  EXPECT_EQ(b.GetParam(0), nullptr);  // no member list at all

  // Freeing a member directly takes it out of its owner.
  TQvParameter* z = a.NewFromDataType(dtBoolean, u"z");
  // The destructor unlinks z, so a does not keep a pointer that it would free a second time.
  delete z;
  EXPECT_EQ(a.Count(), 1);

  a.NewFromDataType(dtInteger, u"b");
  a.NewFromDataType(dtInteger, u"c");
  // Moves y from index 0 to index 2, and b and c step down by one. The target must be an index the
  // list already has: with three members, 3 fails the assertion.
  a.MoveMember(0, 2);
  EXPECT_EQ(a.Text(), u"b=0;c=0;y=;");
  EXPECT_THROW(a.MoveMember(0, 3), vcl::EAssertionFailed);
  EXPECT_THROW(a.GetParam(3), vcl::EListError);
  a.ClearMembers();
  EXPECT_EQ(a.Count(), 0);
}

TEST(Params, ClearKeepsNameAndKindButDropsValueAndMembers) {
  TQvStringParameter p(u"S");
  p.SetKind(pkOutput);
  p.SetAsString(u"text");
  p.NewFromDataType(dtInteger, u"m");
  p.Clear();
  EXPECT_EQ(p.AsString(), u"");
  EXPECT_EQ(p.Count(), 0);
  EXPECT_EQ(p.Name(), u"S");
  EXPECT_EQ(p.Kind(), pkOutput);
}

TEST(Params, RangeForAndEnumerator) {
  TQvParameters l;
  for (const char16_t* n : {u"a", u"b", u"c"}) l.NewFromDataType(dtString, n);
  String seen;
  for (TQvParameter* p : l) seen += p->Name();
  EXPECT_EQ(seen, u"abc");
  // The enumerator starts before the first member, so MoveNext has to come before Current; on an
  // empty list it gives false at once.
  auto e = l.GetEnumerator();
  seen.clear();
  while (e.MoveNext()) seen += e.Current()->Name();
  EXPECT_EQ(seen, u"abc");
  TQvParameters empty;
  auto e2 = empty.GetEnumerator();
  EXPECT_FALSE(e2.MoveNext());
}

TEST(Params, LoopsThatDeleteMembersEndWhereTheListNowEnds) {
  TQvParameters l;
  for (const char16_t* n : {u"a", u"b", u"c", u"d"}) l.NewFromDataType(dtString, n);
  String seen;
  // With a, b, c, d: deleting a at index 0 brings b there, index 1 is now c, and after c is
  // deleted two members are left, so index 2 is the end. The loop compares with the current count,
  // not with the count at its start.
  for (TQvParameter* p : l) {
    seen += p->Name();
    l.DeleteByName(p->Name());  // the next member moves into this place and is stepped over
  }
  EXPECT_EQ(seen, u"ac");
  EXPECT_EQ(l.Count(), 2);
  seen.clear();
  auto e = l.GetEnumerator();
  while (e.MoveNext()) {
    seen += e.Current()->Name();
    l.DeleteByName(e.Current()->Name());
  }
  EXPECT_EQ(seen, u"b");
  EXPECT_EQ(l.Count(), 1);
}

// ---- look-up by name ----

TEST(Params, NamesCompareIgnoringAsciiCaseOnly) {
  TQvParameters l;
  l.NewFromDataType(dtString, u"Folder")->SetAsString(u"/out");
  l.NewFromDataType(dtString, u"SLOŽKA")->SetAsString(u"x");
  EXPECT_EQ(l.ParamAsString(u"folder", u"def"), u"/out");
  // Ž and ž are outside ASCII and stay different, so this look-up misses and gives the default.
  EXPECT_EQ(l.ParamAsString(u"Složka", u"def"), u"def");
  EXPECT_EQ(l.ParamAsString(u"SLOŽKA", u"def"), u"x");
  EXPECT_EQ(l.IndexOfName(u"FOLDER"), 0);
  EXPECT_EQ(l.IndexOfName(u"none"), -1);
}

TEST(Params, FirstMatchWinsAndGetOrCreateKeysOnType) {
  TQvParameters l;
  l.NewFromDataType(dtString, u"A")->SetAsString(u"first");
  TQvParameter* second = l.NewFromDataType(dtString, u"a");
  second->SetAsString(u"second");
  EXPECT_EQ(l.ParamAsString(u"A", u""), u"first");

  // Both members called A are strings, so asking for an integer of that name adds a third member.
  // The next calls find it, and the first string, without adding more.
  TQvParameter* i = l.GetOrCreateParam(dtInteger, u"A");
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(i->DataType(), dtInteger);
  EXPECT_EQ(l.GetOrCreateParam(dtInteger, u"a"), i);
  EXPECT_EQ(l.GetOrCreateParam(dtString, u"a"), l.GetParam(0));
  EXPECT_EQ(l.Count(), 3);
}

TEST(Params, ParamAsReturnsDefaultOnlyForMissingMembers) {
  TQvParameters l;
  l.NewFromDataType(dtString, u"s")->SetAsString(u"abc");
  l.NewFromDataType(dtCurrency, u"c")->SetAsCurrency(Currency(12.5));
  l.NewFromDataType(dtList, u"list");
  EXPECT_EQ(l.ParamAsInteger(u"s", 5), 0);  // present but no number: 0, not the default
  EXPECT_EQ(l.ParamAsInteger(u"missing", 5), 5);
  EXPECT_DOUBLE_EQ(l.ParamAsCurrency(u"c", Currency()), 12.5);
  EXPECT_DOUBLE_EQ(l.ParamAsCurrency(u"missing", Currency(3)), 3.0);
  EXPECT_EQ(l.ParamAsInt64(u"missing", -7), -7);
  EXPECT_TRUE(l.ParamAsBoolean(u"missing", true));
  EXPECT_EQ(l.ParamAsGUID(u"missing", vcl::GUID_NULL), vcl::GUID_NULL);
  EXPECT_EQ(l.ParamAsObject(u"missing", nullptr), nullptr);
  // A member that exists but cannot convert raises instead of taking the default.
  EXPECT_EQ(QvCode([&] { l.ParamAsString(u"list", u"d"); }), 9);
  EXPECT_EQ(QvCode([&] { l.ParamAsFloat(u"list", 1); }), 9);
  EXPECT_TRUE(l.ParamExist(u"LIST"));
  EXPECT_FALSE(l.ParamExist(u"deeper"));
}

TEST(Params, ParamByNameCapComparesTheNamePartOnly) {
  TQvParameters l;
  TQvParameter* p = l.NewFromDataType(dtString, u"Limit=Maximum");
  // ParamByNameCap compares limit with the text before the =, while ParamByName needs the whole
  // Limit=Maximum.
  EXPECT_EQ(l.ParamByNameCap(u"limit"), p);
  EXPECT_EQ(l.ParamByName(u"Limit"), nullptr);
  EXPECT_EQ(l.ParamByName(u"limit=maximum"), p);
}

TEST(Params, FindParamRecursive) {
  TQvParameters root;
  TQvParameter* a = root.NewFromDataType(dtList, u"a");
  TQvParameter* deep1 = a->NewFromDataType(dtString, u"x");
  TQvParameter* x2 = root.NewFromDataType(dtString, u"x");
  x2->NewFromDataType(dtString, u"x");  // inside a match: not searched
  EXPECT_FALSE(root.ParamExist(u"deep"));
  // The search goes down into a before it looks at x2, so order 0 gives the x inside a. With order
  // 1 the count drops to 0 at deep1, but only within a; back at the top it is still 1, drops to 0
  // at x2, and no further member follows.
  EXPECT_EQ(root.FindParamRecursive(u"x", 0), deep1);
  // The decrement made inside a's subtree does not carry back to the top level.
  EXPECT_EQ(root.FindParamRecursive(u"x", 1), nullptr);
  EXPECT_EQ(root.FindParamRecursive(u"X", 0), nullptr);  // exact comparison
  EXPECT_EQ(root.FindParamRecursive(u"a", 0), a);
  // An order below 0 counts down to no match, at the Integer's lower end too.
  for (const vcl::Integer order : {-1, INT_MIN})
    EXPECT_EQ(root.FindParamRecursive(u"x", order), nullptr) << order;
}

TEST(Params, FastFind) {
  TQvParameters l;
  l.NewFromDataType(dtString, u"a");
  TQvParameter* b = l.NewFromDataType(dtList, u"b");
  auto ff = l.FastFind();
  TQvParameter* found = nullptr;
  EXPECT_TRUE(ff->Find(u"B", found));
  EXPECT_EQ(found, b);
  EXPECT_FALSE(ff->Find(u"c", found));

  TQvParameters dup;
  dup.NewFromDataType(dtString, u"a");
  dup.NewFromDataType(dtString, u"A");
  // To the index a and A are the same name, and building it over both raises, although plain
  // look-up by name accepts duplicates and takes the first.
  EXPECT_THROW(dup.FastFind(), vcl::EListError);

  // letters whose lower case is another letter's: the index finds what it counts as the same name
  for (const char16_t* name : {u"\u212A", u"\u0130", u"\u2126"}) {  // Kelvin, dotted I, Ohm
    TQvParameters one;
    TQvParameter* p = one.NewFromDataType(dtString, name);
    found = nullptr;
    EXPECT_TRUE(one.FastFind()->Find(vcl::AnsiLowerCase(name), found));
    EXPECT_EQ(found, p);
  }
}

// An index kept while the list changes hands out only the members the list has now, and nothing
// once the list is freed.
TEST(Params, FastFindFollowsAddedAndFreedMembersAndAFreedList) {
  auto l = std::make_unique<TQvParameters>();
  l->NewFromDataType(dtString, u"a");
  auto ff = l->FastFind();
  TQvParameter* found = nullptr;
  ASSERT_TRUE(l->DeleteByName(u"a"));
  EXPECT_FALSE(ff->Find(u"a", found));
  EXPECT_EQ(found, nullptr);
  TQvParameter* b = l->NewFromDataType(dtInteger, u"b");
  EXPECT_TRUE(ff->Find(u"B", found));
  EXPECT_EQ(found, b);
  l.reset();
  EXPECT_FALSE(ff->Find(u"b", found));
  // found still held b before this call, so null here shows that a failed search clears the
  // output.
  EXPECT_EQ(found, nullptr);
}

TEST(Params, DeleteByNameAndChangeValues) {
  TQvParameters l;
  l.NewFromDataType(dtString, u"keep")->SetAsString(u"old");
  l.NewFromDataType(dtInteger, u"num")->SetAsInteger(1);
  EXPECT_FALSE(l.DeleteByName(u"missing"));
  EXPECT_EQ(l.Count(), 2);

  TQvParameters v;
  v.NewFromDataType(dtString, u"KEEP")->SetAsString(u"new");
  v.NewFromDataType(dtString, u"num")->SetAsString(u"99");  // other type: ignored
  v.NewFromDataType(dtString, u"extra");                    // not in l: ignored
  l.ChangeValues(&v);
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l.GetParam(0)->Name(), u"KEEP");  // the name takes the form used in the values
  EXPECT_EQ(l.GetParam(0)->AsString(), u"new");
  EXPECT_EQ(l.ParamAsInteger(u"num", 0), 1);

  EXPECT_TRUE(l.DeleteByName(u"keep"));
  EXPECT_EQ(l.Count(), 1);
}

// Values taken from the list's own tree: assigning a member frees or reshapes the very list the
// values are read from (a list named as its own member, a list inside the member it updates).
TEST(Params, ChangeValuesFromAListOfItsOwnTree) {
  {
    // l holds A, and A holds a second A with n=7 and the string B. The first step gives the outer
    // A the members of the inner one, which frees the inner A and B while the values are still
    // being walked.
    TQvParameters l;
    TQvParameter* a = l.NewFromDataType(dtList, u"A");
    a->NewFromDataType(dtList, u"A")->NewFromDataType(dtInteger, u"n")->SetAsInteger(7);
    a->NewFromDataType(dtString, u"B")->SetAsString(u"b");
    l.ChangeValues(a->AsList());  // A takes the members of its member A
    ASSERT_EQ(l.Count(), 1);
    // The member is updated in place: the pointer taken before the call is still the one in the
    // list.
    EXPECT_EQ(l.GetParam(0), a);
    ASSERT_EQ(a->Count(), 1);
    EXPECT_EQ(a->GetParam(0)->Name(), u"n");
    EXPECT_EQ(a->GetParam(0)->AsInteger(), 7);
  }
  {
    // Here P contains Q, and Q is the values list. The value p matches P by name and type, so P
    // takes x from it and also its lower-case name.
    TQvParameters l;
    TQvParameter* p = l.NewFromDataType(dtList, u"P");
    TQvParameter* q = p->NewFromDataType(dtList, u"Q");
    q->NewFromDataType(dtList, u"p")->NewFromDataType(dtString, u"x")->SetAsString(u"new");
    q->NewFromDataType(dtString, u"P")->SetAsString(u"other type: ignored");
    l.ChangeValues(q->AsList());  // P's old members, Q among them, are freed by the first step
    ASSERT_EQ(l.Count(), 1);
    EXPECT_EQ(l.GetParam(0)->Name(), u"p");
    EXPECT_EQ(l.GetParam(0)->Text(), u"x=new;");
  }
  {
    // The list updated lies in the values' tree: the values are those given at the call, not what
    // the first step made of them.
    TQvParameters root;
    root.NewFromDataType(dtString, u"a")->SetAsString(u"new");
    TQvParameter* t = root.NewFromDataType(dtList, u"t");
    t->NewFromDataType(dtString, u"a")->SetAsString(u"old");
    t->NewFromDataType(dtList, u"t");
    // The inner t receives root's t as it was, with a=old. Read after the first step it would show
    // a=new, since that step has already changed the a inside t.
    t->AsList()->ChangeValues(&root);
    EXPECT_EQ(t->Text(), u"a=new;t=(a=old;t=())");
  }
}

// ---- assign, clone, compare ----

TEST(Params, AssignCopiesRawBytesNameKindAndMembers) {
  TQvStringParameter s(u"src");
  s.SetAsString(u"ab");
  s.SetKind(pkInput);
  s.NewFromDataType(dtBoolean, u"flag")->SetAsBoolean(true);
  TQvIntegerParameter i(u"dst");
  i.NewFromDataType(dtString, u"dropped");
  // Assign between these two classes copies the stored bytes and converts nothing: the text ab is
  // 61 00 62 00 in memory, which an integer reads as 0x00620061. Two characters are just the four
  // bytes a 32-bit integer needs.
  i.Assign(&s);
  EXPECT_EQ(i.AsInteger(), 0x00620061);  // the four bytes of the UTF-16 text
  EXPECT_EQ(i.Name(), u"src");
  EXPECT_EQ(i.Kind(), pkInput);
  ASSERT_EQ(i.Count(), 1);
  EXPECT_EQ(i.GetParam(0)->Name(), u"flag");
  EXPECT_TRUE(i.GetParam(0)->AsBoolean());
  EXPECT_NE(i.GetParam(0), s.GetParam(0));

  i.Assign(nullptr);  // nil: the value only
  EXPECT_EQ(i.AsInteger(), 0);
  EXPECT_EQ(i.Count(), 1);

  TNotAParam notAParam;
  EXPECT_EQ(QvCode([&] { i.Assign(&notAParam); }), 1301);

  // A full 64-bit integer is copied whole, and only into an integer parameter.
  TQvIntegerParameter big(u"big");
  // 0x123456789 needs 33 bits, so a copy of only 32 would show 0x23456789.
  big.SetAsFullInt64(INT64_C(0x123456789));
  TQvWordParameter w;
  w.Assign(&big);
  EXPECT_TRUE(w.IsFullInt64());
  EXPECT_EQ(w.AsFullInt64(), INT64_C(0x123456789));
  TQvStringParameter notInt;
  EXPECT_THROW(notInt.Assign(&big), vcl::EInvalidCast);
}

TEST(Params, AssignFromItselfOrAMemberKeepsTheTree) {
  TQvParameters l(u"root");
  TQvParameter* m = l.NewFromDataType(dtString, u"m");
  m->SetAsString(u"v");
  m->NewFromDataType(dtString, u"inner")->SetAsString(u"i");
  // Clearing the target before reading the source would empty both here.
  l.Assign(&l);
  EXPECT_EQ(l.Text(), u"m=v;");
  // The source is a member of the target and goes away with the old members, so its contents have
  // to be taken first. The result has the member's name and its member inner.
  l.Assign(l.GetParam(0));
  EXPECT_EQ(l.Name(), u"m");
  EXPECT_EQ(l.Text(), u"inner=i;");
}

TEST(Params, CloneIsADeepCopyOfTheSameClass) {
  TQvParameters l(u"L");
  l.NewFromDataType(dtDate, u"d")->SetAsFloat(45000.5);
  TQvParameter* sub = l.NewFromDataType(dtList, u"sub");
  sub->NewFromDataType(dtGuid, u"g")->SetAsGuid(vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}"));
  std::unique_ptr<TQvParameters> c(l.Clone());
  EXPECT_EQ(c->ClassName(), u"TQvParameters");
  EXPECT_EQ(c->Name(), u"L");
  EXPECT_TRUE(c->IsSame(&l, ckBasic));
  EXPECT_EQ(c->GetParam(0)->ClassName(), u"TQvDateParameter");
  // Changing the clone's nested GUID must make the two differ, which shows that inner members were
  // copied and not shared.
  c->GetParam(1)->GetParam(0)->SetAsGuid(vcl::GUID_NULL);
  EXPECT_FALSE(c->IsSame(&l, ckBasic));
}

TEST(Params, IsSameByCompareKind) {
  auto s1 = Make(dtString, u"n");
  auto s2 = Make(dtString, u"N");
  s1->SetAsString(u"Účet");
  // Differs from the first text only in case, including the non-ASCII letters: ckBasic tells them
  // apart and ckAnsi does not.
  s2->SetAsString(u"úČET");
  EXPECT_FALSE(s1->IsSame(s2.get(), ckBasic));
  EXPECT_TRUE(s1->IsSame(s2.get(), ckAnsi));
  EXPECT_FALSE(s1->IsSame(s2.get(), ckStructure));  // names compared exactly
  EXPECT_FALSE(s1->IsSame(nullptr, ckBasic));

  auto f = Make(dtFloat, u"x");
  auto c = Make(dtCurrency, u"x");
  f->SetAsFloat(1.5);
  c->SetAsFloat(1.5);
  EXPECT_FALSE(f->IsSame(c.get(), ckBasic));  // types differ
  EXPECT_TRUE(f->IsSame(c.get(), ckNormalized));

  // Members are matched by name (any order) except for ckStructure (by index).
  TQvParameters a, b;
  a.NewFromDataType(dtInteger, u"p")->SetAsInteger(1);
  a.NewFromDataType(dtInteger, u"q")->SetAsInteger(2);
  // The same members in reverse order: ckBasic pairs them by name, while ckStructure compares p
  // with q at index 0 and fails.
  b.NewFromDataType(dtInteger, u"q")->SetAsInteger(2);
  b.NewFromDataType(dtInteger, u"p")->SetAsInteger(1);
  EXPECT_TRUE(a.IsSame(&b, ckBasic));
  EXPECT_FALSE(a.IsSame(&b, ckStructure));
  b.NewFromDataType(dtInteger, u"r");
  EXPECT_FALSE(a.IsSame(&b, ckBasic));
  EXPECT_TRUE(SameParameters(&a, &a));
  EXPECT_FALSE(SameParameters(nullptr, &a));
}

TEST(Params, UpdateHashFeedsNameKindMembersThenValue) {
  auto hashOf = [](const TQvParameter& AP) {
    vcl::THashBobJenkins h;
    AP.UpdateHash(h);
    return h.HashValue();
  };
  TQvParameters l(u"L");
  TQvParameter* s = l.NewFromDataType(dtString, u"s");
  s->SetAsString(u"x");
  // By hand: "L", kind 0, then the member: "s", kind 0, its text.
  vcl::THashBobJenkins h;
  // The hash takes its input in sequence, so the order of these updates is part of the result. The
  // list has no value of its own, so nothing follows the member.
  h.Update(u"L");
  const uint8_t zero = 0;
  h.Update(&zero, 1);
  h.Update(u"s");
  h.Update(&zero, 1);
  h.Update(u"x");
  EXPECT_EQ(hashOf(l), h.HashValue());

  const int32_t before = hashOf(l);
  s->SetAsString(u"y");
  EXPECT_NE(hashOf(l), before);
  // The text is put back to x before the kind is changed, so the second difference comes from the
  // kind alone.
  s->SetAsString(u"x");
  s->SetKind(pkInput);
  EXPECT_NE(hashOf(l), before);
  TQvObjectParameter o;
  (void)hashOf(o);  // a reference hashes without GetData
}

// ---- text forms ----

TEST(Params, TextForms) {
  TQvParameters l;
  l.NewFromDataType(dtString, u"a")->SetAsString(u"1");
  // A nested list is shown in parentheses with no semicolon after it, while a plain value ends in
  // one.
  l.NewFromDataType(dtList, u"b")->NewFromDataType(dtString, u"c")->SetAsString(u"x");
  EXPECT_EQ(l.Text(), u"a=1;b=(c=x;)");
  EXPECT_EQ(QvCode([&] { (void)l.TotalText(); }), 9);  // a plain list has no text

  TQvParameters t;
  TQvParameter* s = t.NewFromDataType(dtString, u"s");
  s->SetAsString(u"v");
  s->NewFromDataType(dtInteger, u"i")->SetAsInteger(3);
  // Unlike Text, TotalText also shows the members of a member that has a value: here i, in
  // parentheses on a line of its own.
  EXPECT_EQ(t.TotalText(), u"s=v;\r\n (i=3;\r\n)");

  TQvParameters d(u"root");
  d.NewFromDataType(dtInteger, u"n")->SetAsInteger(7);
  d.NewFromDataType(dtBoolean, u"b")->SetAsBoolean(true);
  d.NewFromDataType(dtInt64, u"big");
  EXPECT_EQ(d.ShowValues(),
            u"Name: root [dtLIST]  count = 3\r\n"
            u"  0: Name: n [dtInteger]  - value: 7\r\n"
            u"  1: Name: b [dtBoolean]  - value: True\r\n"
            u"  2: Name: big [other type]\r\n");
}

TEST(Params, GetAsSQLString) {
  auto s = Make(dtString);
  s->SetAsString(u"O'Brien");
  EXPECT_EQ(s->GetAsSQLString(), u"'O''Brien'");  // apostrophes doubled inside the quotes
  auto b = Make(dtBoolean);
  EXPECT_EQ(b->GetAsSQLString(), u"'N'");
  auto i = Make(dtWord);
  i->SetAsInteger(-4);
  EXPECT_EQ(i->GetAsSQLString(), u"-4");
  auto f = Make(dtCurrency);
  f->SetAsFloat(12.25);
  EXPECT_EQ(f->GetAsSQLString(), u"12.25");
  // A type without an SQL form gives an empty text and no error, so a caller has to check for it;
  // the 64-bit integer is among them.
  EXPECT_EQ(Make(dtBytes)->GetAsSQLString(), u"");
  EXPECT_EQ(Make(dtInt64)->GetAsSQLString(), u"");
}

// ---- unit functions ----

TEST(Params, StringsAndParameters) {
  vcl::TStringList lines;
  // =skip has no name and noeq has no =, so neither becomes a parameter. The second a does, but
  // its value is looked up by name and comes out as 1.
  for (const char16_t* l : {u"a=1", u"=skip", u"noeq", u"b=x=y", u"a=2"}) lines.Add(l);
  TQvParameters p;
  StringsToParameters(&lines, &p);
  EXPECT_EQ(p.Text(), u"a=1;b=x=y;a=1;");  // the value of the first line of that name
  vcl::TStringList out;
  // Shows that the target lines are cleared first: three lines remain, not four.
  out.Add(u"stale");
  ParametersToStrings(&p, &out);
  ASSERT_EQ(out.Count(), 3);
  EXPECT_EQ(out.Strings(1), u"x=y");
  EXPECT_THROW(ParametersToStrings(nullptr, &out), vcl::EAssertionFailed);
  EXPECT_THROW(StringsToParameters(&lines, nullptr), vcl::EAssertionFailed);
}

TEST(Params, VariantHelpers) {
  vcl::Variant v = 0;
  EXPECT_TRUE(CFxVariant::StrToVar(u"42", v, dtInteger));
  EXPECT_EQ(v.VarType(), vcl::varInteger);
  EXPECT_EQ(v.AsInteger(), 42);
  EXPECT_FALSE(CFxVariant::StrToVar(u"x", v, dtInteger));
  vcl::Variant e;
  EXPECT_FALSE(CFxVariant::StrToVar(u"1", e, dtUnknown));  // empty Variant: no type to read into
  vcl::Variant d = 0;
  EXPECT_TRUE(CFxVariant::StrToVar(u"1,5", d, dtFloat));
  EXPECT_DOUBLE_EQ(d.AsDouble(), 1.5);

  vcl::Variant arr = vcl::VarArrayOf({1, u"x", 3});
  EXPECT_EQ(CFxVariant::VariantToString(arr), u"[1,x,3]");
  EXPECT_EQ(CFxVariant::VariantToString(vcl::Variant(5)), u"5");
  vcl::Variant rest = CFxVariant::DeleteFirstFromArray(arr);
  EXPECT_EQ(CFxVariant::VariantToString(rest), u"[x,3]");
  // A Variant that is not an array has no first element and gives Null; inserting into one drops
  // the old value 9 and makes an array of the new element alone.
  EXPECT_TRUE(vcl::VarIsNull(CFxVariant::DeleteFirstFromArray(vcl::Variant(1))));
  EXPECT_EQ(CFxVariant::VariantToString(CFxVariant::InsertIntoArray(rest, vcl::Variant(0))), u"[0,x,3]");
  EXPECT_EQ(CFxVariant::VariantToString(CFxVariant::InsertIntoArray(vcl::Variant(9), vcl::Variant(0))), u"[0]");
  // An array whose bounds do not start at 0 loses its first element too, and only that one.
  for (const auto& [low, high] : {std::pair{1, 3}, std::pair{-2, 0}, std::pair{5, 7}}) {
    vcl::Variant odd = vcl::VarArrayCreate({low, high}, vcl::varVariant);
    // Stores 0, 1, 2 whatever the bounds; with bounds -2 to 0, for example, i = -2 stores 0.
    // Removing the first must then leave 1 and 2.
    for (int i = low; i <= high; ++i) vcl::VarArrayPut(odd, vcl::Variant(i - low), {i});
    EXPECT_EQ(CFxVariant::VariantToString(CFxVariant::DeleteFirstFromArray(odd)), u"[1,2]") << low;
  }
}


// ---- value conversions ----

TEST(ParamsValues, StringFamilyReadsLeniently) {
  // Reading raises nothing for these texts: one that does not fit gives 0 or false. Only a and A
  // are true, so Ano is false. 1,5 is no integer and gives 0, not 1, but it reads as 1.5 and as
  // 15000 ten-thousandths. A leading blank is accepted.
  static const struct {
    const char16_t* text;
    bool asBool;
    int asInt;
    double asFloat;
    int64_t asCurrScaled;
  } rows[] = {
      {u"", false, 0, 0, 0},           {u"a", true, 0, 0, 0},          {u"A", true, 0, 0, 0},
      {u"N", false, 0, 0, 0},          {u"Ano", false, 0, 0, 0},       {u"12", false, 12, 12, 120000},
      {u"1,5", false, 0, 1.5, 15000},  {u"abc", false, 0, 0, 0},       {u" 7", false, 7, 7, 70000},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(r.text));
    for (TQvDataType t : {dtString, dtMemo, dtFmtMemo}) {
      auto p = Make(t);
      p->SetAsString(r.text);
      EXPECT_EQ(p->AsBoolean(), r.asBool);
      EXPECT_EQ(p->AsInteger(), r.asInt);
      EXPECT_EQ(p->AsInt64(), r.asInt);
      EXPECT_DOUBLE_EQ(p->AsFloat(), r.asFloat);
      EXPECT_EQ(p->AsCurrency().Scaled(), r.asCurrScaled);
      EXPECT_EQ(p->AsNormalizedString(), r.text);
      EXPECT_EQ(p->DataSize(), static_cast<int>(2 * String(r.text).size()));
    }
  }
}

TEST(ParamsValues, StringFamilyWrites) {
  auto p = Make(dtString);
  p->SetAsBoolean(true);
  EXPECT_EQ(p->AsString(), u"A");
  p->SetAsBoolean(false);
  EXPECT_EQ(p->AsString(), u"N");
  p->SetAsInteger(-12);
  EXPECT_EQ(p->AsString(), u"-12");
  p->SetAsFloat(2.5);
  EXPECT_EQ(p->AsString(), u"2,5");
  p->SetAsCurrency(Currency(12.5));
  EXPECT_EQ(p->AsString(), u"12,5");
  // Date 0 is the null date and is stored as the empty text, which reads back as 0.
  p->SetAsDateTime(0);
  EXPECT_EQ(p->AsString(), u"");
  EXPECT_EQ(p->AsDateTime(), 0);
  const vcl::TGUID g = vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}");
  p->SetAsGuid(g);
  EXPECT_EQ(p->AsString(), u"GX2MA0HFLBRWU0D3CPNSNEYHXW");
  EXPECT_EQ(p->AsGuid(), g);
  p->SetAsString(u"short");
  EXPECT_EQ(p->AsGuid(), vcl::GUID_NULL);
  p->SetAsVariant(vcl::Variant(42));
  EXPECT_EQ(p->AsString(), u"42");
  // The Variant holds text whatever type was assigned last: 42 went in as an integer.
  EXPECT_EQ(p->AsVariant().VarType(), vcl::varUString);
  // AsInt64 can read the text, but the string class has no matching setter.
  EXPECT_EQ(QvCode([&] { p->SetAsInt64(1); }), 9);
  EXPECT_EQ(QvCode([&] { (void)p->AsHex(); }), 9);
  EXPECT_EQ(QvCode([&] { (void)p->AsBytes(); }), 9);

  const char16_t raw[] = u"xyz";
  // Five bytes hold two whole characters and half of z; the half is dropped.
  p->SetData(raw, 5);  // an odd size takes whole characters only
  EXPECT_EQ(p->AsString(), u"xy");
  char16_t out[4] = {};
  // Asks for two bytes, which is one character. The buffer was zeroed beforehand, so the 0 after
  // it shows that y was not copied.
  p->GetData(out, 2);
  EXPECT_EQ(out[0], u'x');
  EXPECT_EQ(out[1], 0);
}

TEST(ParamsValues, IntegerFamily) {
  // The three types share one implementation, as the message below shows: it names
  // TQvIntegerParameter for each of them.
  for (TQvDataType t : {dtInteger, dtWord, dtSmallint}) {
    SCOPED_TRACE(int(t));
    auto p = Make(t, u"Count");
    p->SetAsInt64(2147483647);
    EXPECT_EQ(p->AsInteger(), 2147483647);
    try {
      // One above the largest 32-bit value: it is refused with 12200, and the value held before
      // stays.
      p->SetAsInt64(INT64_C(2147483648));
      ADD_FAILURE() << "no error";
    } catch (const QvError& e) {
      EXPECT_EQ(e.ErrorCode(), 12200);
      EXPECT_EQ(e.Severity(), esFatal);
      EXPECT_NE(e.Message().find(u"TQvIntegerParameter.SetAsInt64"), String::npos);
      EXPECT_NE(e.Message().find(u"\"Count\""), String::npos);
      EXPECT_NE(e.Message().find(u"2147483648"), String::npos);
    }
    EXPECT_EQ(p->AsInteger(), 2147483647);
    p->SetAsInteger(70000);  // any 32-bit value, whatever the type's name says
    EXPECT_EQ(p->AsInteger(), 70000);
    // Conversion to integer cuts toward zero: -2.9 gives -2, and -1.9999 gives -1, whose currency
    // form is -10000 ten-thousandths.
    p->SetAsFloat(-2.9);
    EXPECT_EQ(p->AsInteger(), -2);
    p->SetAsCurrency(Currency::FromScaled(-19999));
    EXPECT_EQ(p->AsInteger(), -1);
    EXPECT_EQ(p->AsCurrency().Scaled(), -10000);
    // The empty text means 0, but a text that is no number raises, unlike the lenient reading of
    // the string classes.
    p->SetAsString(u"");
    EXPECT_EQ(p->AsInteger(), 0);
    p->SetAsString(u"15");
    EXPECT_THROW(p->SetAsString(u"abc"), vcl::EConvertError);
    EXPECT_EQ(p->AsInteger(), 15);  // kept
    EXPECT_EQ(p->AsString(), u"15");
    EXPECT_DOUBLE_EQ(p->AsFloat(), 15);
    EXPECT_EQ(p->AsVariant().VarType(), vcl::varInteger);
    EXPECT_EQ(p->DataSize(), 4);
    EXPECT_EQ(QvCode([&] { (void)p->AsBoolean(); }), 9);
    EXPECT_EQ(QvCode([&] { (void)p->AsGuid(); }), 9);
  }
}

TEST(ParamsValues, FullInt64Mode) {
  TQvIntegerParameter p;
  // A second way to store a value, with all 64 bits kept. AsInteger gives the low half, 5;
  // SetAsInteger and ClearData both end the mode.
  p.SetAsFullInt64(INT64_C(0x100000005));
  EXPECT_TRUE(p.IsFullInt64());
  EXPECT_EQ(p.AsFullInt64(), INT64_C(0x100000005));
  EXPECT_EQ(p.AsInteger(), 5);  // the low 32 bits
  p.SetAsInteger(1);
  EXPECT_FALSE(p.IsFullInt64());
  p.SetAsFullInt64(-1);
  p.ClearData();
  EXPECT_FALSE(p.IsFullInt64());
  EXPECT_EQ(p.AsFullInt64(), 0);
}

TEST(ParamsValues, Int64) {
  TQvInt64Parameter p(u"Big");
  p.SetAsInt64(INT64_C(5000000000));
  EXPECT_EQ(p.AsString(), u"5000000000");
  EXPECT_DOUBLE_EQ(p.AsFloat(), 5e9);
  try {
    (void)p.AsInteger();
    ADD_FAILURE() << "no error";
  } catch (const QvError& e) {
    EXPECT_EQ(e.ErrorCode(), 12200);
    EXPECT_NE(e.Message().find(u"TQvInt64Parameter.GetAsInteger"), String::npos);
    EXPECT_NE(e.Message().find(u"5000000000"), String::npos);
  }
  // The lowest 32-bit value still fits AsInteger; 5000000000 above did not.
  p.SetAsString(u"-2147483648");
  EXPECT_EQ(p.AsInteger(), INT32_MIN);
  EXPECT_THROW(p.SetAsString(u"1x"), vcl::EConvertError);
  EXPECT_EQ(p.AsInt64(), INT32_MIN);
  p.SetAsFloat(-3.7);
  EXPECT_EQ(p.AsInt64(), -3);
  EXPECT_EQ(p.AsVariant().VarType(), vcl::varInt64);
  EXPECT_EQ(QvCode([&] { (void)p.AsCurrency(); }), 9);
  EXPECT_EQ(QvCode([&] { (void)p.AsBoolean(); }), 9);
}

TEST(ParamsValues, Float) {
  TQvFloatParameter p;
  // Currency rounds to the nearest ten-thousandth: 12345.6 becomes 12346 and -0.4 becomes 0.
  // AsInteger cuts instead, so -7.9 gives -7.
  p.SetAsFloat(1.23456);
  EXPECT_EQ(p.AsCurrency().Scaled(), 12346);
  p.SetAsFloat(-0.00004);
  EXPECT_EQ(p.AsCurrency().Scaled(), 0);
  p.SetAsFloat(-7.9);
  EXPECT_EQ(p.AsInteger(), -7);
  p.SetAsFloat(1.5);
  EXPECT_EQ(p.AsString(), u"1,5");
  // AsString has a decimal comma, the normalized text a point. The normalized setter accepts both
  // and takes other text as 0, while SetAsString raises on bad text and keeps the old value.
  EXPECT_EQ(p.AsNormalizedString(), u"1.5");
  p.SetAsNormalizedString(u"2.25");
  EXPECT_DOUBLE_EQ(p.AsFloat(), 2.25);
  p.SetAsNormalizedString(u"3,5");  // the locale's separator after "."
  EXPECT_DOUBLE_EQ(p.AsFloat(), 3.5);
  p.SetAsNormalizedString(u"nonsense");
  EXPECT_DOUBLE_EQ(p.AsFloat(), 0);
  p.SetAsNormalizedString(u"  ");
  EXPECT_DOUBLE_EQ(p.AsFloat(), 0);
  p.SetAsString(u"4,5");
  EXPECT_THROW(p.SetAsString(u"4.5.1"), vcl::EConvertError);
  EXPECT_DOUBLE_EQ(p.AsFloat(), 4.5);
  p.SetAsString(u"");
  EXPECT_DOUBLE_EQ(p.AsFloat(), 0);
  p.SetAsCurrency(Currency::FromScaled(15));
  EXPECT_DOUBLE_EQ(p.AsFloat(), 0.0015);
  p.SetAsFloat(3e10);
  EXPECT_THROW((void)p.AsInteger(), vcl::ERangeError);  // never a wrapped value
  EXPECT_EQ(QvCode([&] { (void)p.AsBoolean(); }), 9);
}

TEST(ParamsValues, DateTimeFamily) {
  for (TQvDataType t : {dtDateTime, dtDate, dtTime}) {
    SCOPED_TRACE(int(t));
    auto p = Make(t);
    EXPECT_EQ(p->AsString(), u"");
    p->SetAsString(u"");  // the empty text reads back as the null date
    EXPECT_EQ(p->AsDateTime(), 0);
    p->SetAsDateTime(45000.25);
    // AsInteger gives the whole days; the .25 is a quarter of a day, 6:00.
    EXPECT_EQ(p->AsInteger(), 45000);
    EXPECT_EQ(p->AsNormalizedString(), u"45000.25");
    const String text = p->AsString();
    EXPECT_FALSE(text.empty());
    p->SetAsDateTime(0);
    p->SetAsString(text);
    EXPECT_NEAR(p->AsDateTime(), 45000.25, 1e-9);
    EXPECT_THROW(p->SetAsString(u"no date"), vcl::EConvertError);
    EXPECT_NEAR(p->AsDateTime(), 45000.25, 1e-9);
    EXPECT_EQ(p->AsVariant().VarType(), vcl::varDate);
    p->SetAsNormalizedString(u"2.5");
    EXPECT_DOUBLE_EQ(p->AsFloat(), 2.5);
    // before the null date a time of day counts down from the day: the text reads back the same
    for (const double v : {-1.25, -693593.5}) {
      p->SetAsDateTime(v);
      p->SetAsString(p->AsString());
      EXPECT_EQ(p->AsDateTime(), v);
    }
  }
}

TEST(ParamsValues, Currency) {
  TQvCurrencyParameter p;
  // This is -1.9999, which AsInteger cuts to -1 and does not round to -2. SetAsFloat does round:
  // 0.00016 is 1.6 units and becomes 2.
  p.SetAsCurrency(Currency::FromScaled(-19999));
  EXPECT_EQ(p.AsInteger(), -1);
  EXPECT_DOUBLE_EQ(p.AsFloat(), -1.9999);
  p.SetAsFloat(0.00016);
  EXPECT_EQ(p.AsCurrency().Scaled(), 2);  // to the nearest 1/10 000
  p.SetAsInteger(3);
  EXPECT_EQ(p.AsCurrency().Scaled(), 30000);
  p.SetAsString(u"12,5");
  EXPECT_EQ(p.AsString(), u"12,5");
  EXPECT_EQ(p.AsNormalizedString(), u"12.5");
  EXPECT_THROW(p.SetAsString(u"x"), vcl::EConvertError);
  EXPECT_EQ(p.AsCurrency().Scaled(), 125000);
  p.SetAsNormalizedString(u"0.25");
  EXPECT_EQ(p.AsCurrency().Scaled(), 2500);
  EXPECT_EQ(p.AsVariant().VarType(), vcl::varCurrency);
  p.SetAsVariant(vcl::Variant(2));
  EXPECT_EQ(p.AsCurrency().Scaled(), 20000);
}

TEST(ParamsValues, BooleanAndGuid) {
  TQvBooleanParameter b;
  for (const char16_t* t : {u"A", u"a"}) {
    b.SetAsString(t);
    EXPECT_TRUE(b.AsBoolean());
  }
  // Only a single A or a counts as true; a whole word, even true, is false and raises nothing.
  for (const char16_t* t : {u"N", u"", u"Ano", u"true"}) {
    b.SetAsString(t);
    EXPECT_FALSE(b.AsBoolean());
  }
  b.SetAsBoolean(true);
  EXPECT_EQ(b.AsString(), u"A");
  EXPECT_EQ(b.AsNormalizedString(), u"A");
  EXPECT_EQ(QvCode([&] { (void)b.AsInteger(); }), 9);

  TQvGuidParameter g;
  // The null GUID packs into 26 zeros, so its text keeps the full length and is not empty.
  EXPECT_EQ(g.AsString(), String(26, u'0'));
  const vcl::TGUID id = vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}");
  g.SetAsGuid(id);
  EXPECT_EQ(g.AsString().size(), 26u);
  EXPECT_EQ(g.AsVariant().AsString(), g.AsString());
  g.SetAsString(u"wrong length");
  EXPECT_EQ(g.AsGuid(), vcl::GUID_NULL);
  g.SetAsVariant(vcl::Variant(qrl::QRLGuid::Pack(id)));
  EXPECT_EQ(g.AsGuid(), id);
  uint8_t raw[16];
  g.GetData(raw, 16);
  // The first field, 01234567, is stored low byte first, so raw starts with 67; the last bytes
  // keep the order of the text and end with EF.
  EXPECT_EQ(raw[0], 0x67);  // D1 little-endian
  EXPECT_EQ(raw[15], 0xEF);
}

TEST(ParamsValues, ByteArrays) {
  for (TQvDataType t : {dtBytes, dtVarBytes, dtTypedBinary, dtGraphic, dtCursor}) {
    SCOPED_TRACE(int(t));
    auto p = Make(t);
    p->SetAsBytes({0x01, 0xAB});
    EXPECT_EQ(p->AsHex(), u"01AB");
    EXPECT_EQ(p->AsNormalizedString(), u"01AB");
    // An empty hex text is valid and clears the bytes; 0G is not, and leaves them as they were.
    // Lower-case digits are read, upper-case ones written.
    p->SetAsHex(u"");
    EXPECT_EQ(p->DataSize(), 0);
    p->SetAsHex(u"01ab");
    EXPECT_EQ(p->AsBytes(), (vcl::TBytes{0x01, 0xAB}));
    EXPECT_ANY_THROW(p->SetAsHex(u"0G"));
    EXPECT_EQ(p->AsBytes(), (vcl::TBytes{0x01, 0xAB}));  // kept on a bad text
    p->SetAsString(u"Účet");
    EXPECT_EQ(p->AsBytes(), (vcl::TBytes{0xDA, 0xE8, 0x65, 0x74}));  // code page 1250
    EXPECT_EQ(p->AsString(), u"Účet");
    vcl::Variant v = p->AsVariant();
    EXPECT_EQ(v.VarType(), vcl::varArray | vcl::varByte);
    EXPECT_EQ(vcl::VarArrayLowBound(v, 1), 0);
    EXPECT_EQ(vcl::VarArrayHighBound(v, 1), 3);
    p->SetAsBytes({});
    p->SetAsVariant(v);
    EXPECT_EQ(p->AsBytes().size(), 4u);
    // A Variant that is not a byte array empties the parameter instead of raising.
    p->SetAsVariant(vcl::Variant(1));
    EXPECT_EQ(p->DataSize(), 0);
    const uint8_t raw[] = {9, 8, 7};
    p->SetData(raw, 3);
    EXPECT_EQ(p->AsBytes(), (vcl::TBytes{9, 8, 7}));
    // The cast is there because Make returns the base type. Growing from 3 to 5 keeps the bytes
    // and adds zeros.
    static_cast<TQvRawParameter*>(p.get())->SetDataSize(5);
    EXPECT_EQ(p->AsBytes(), (vcl::TBytes{9, 8, 7, 0, 0}));
    EXPECT_EQ(QvCode([&] { (void)p->AsInteger(); }), 9);
  }
  TQvRawParameter raw;
  EXPECT_EQ(raw.DataType(), dtList);
  const uint8_t b[] = {1};
  raw.SetData(b, 1);  // the raw class itself ignores SetData
  EXPECT_EQ(raw.DataSize(), 0);
}

// A byte array whose bounds end at the top of the integer range holds more bytes than a parameter
// can: it is refused and the bytes held stay.
TEST(ParamsValues, ByteArrayVariantAtTheTopOfTheIndexRangeIsRefused) {
  auto p = Make(dtBytes);
  p->SetAsBytes({5, 6});
  // An index counts as a byte position, as the last case shows, so a high bound of 2147483647
  // would need 2147483648 bytes, one more than a 32-bit count can hold.
  vcl::Variant top = vcl::VarArrayCreate({INT32_MAX - 1, INT32_MAX}, vcl::varByte);
  vcl::VarArrayPut(top, vcl::Integer(7), {INT32_MAX});
  EXPECT_THROW(p->SetAsVariant(top), vcl::ERangeError);
  EXPECT_EQ(p->AsBytes(), (vcl::TBytes{5, 6}));
  // bounds from 1: the bytes below the low bound are zero
  vcl::Variant fromOne = vcl::VarArrayCreate({1, 2}, vcl::varByte);
  vcl::VarArrayPut(fromOne, vcl::Integer(3), {1});
  vcl::VarArrayPut(fromOne, vcl::Integer(4), {2});
  p->SetAsVariant(fromOne);
  EXPECT_EQ(p->AsBytes(), (vcl::TBytes{0, 3, 4}));
}

TEST(ParamsValues, ListsObjectsAndInterfaces) {
  TQvParameters l;
  // A list has members but no value, so these value getters and setters raise 9, even SetAsBytes
  // with nothing in it.
  for (auto f : std::initializer_list<std::function<void()>>{
           [&] { (void)l.AsString(); }, [&] { l.SetAsInteger(1); }, [&] { (void)l.AsVariant(); },
           [&] { (void)l.AsNormalizedString(); }, [&] { l.SetAsBytes({}); }})
    EXPECT_EQ(QvCode(f), 9);

  TQvObjectParameter o;
  EXPECT_EQ(o.AsString(), u"");
  EXPECT_EQ(o.AsObject(), nullptr);
  vcl::TStringList target;
  // target lives on the stack and is only referred to; the text form is its class name and the
  // Variant gives its address.
  o.SetAsObject(&target);
  EXPECT_EQ(o.AsString(), u"TStringList");
  EXPECT_EQ(o.AsVariant().AsInt64(), reinterpret_cast<intptr_t>(&target));
  o.ClearData();
  EXPECT_EQ(o.AsObject(), nullptr);
  EXPECT_EQ(QvCode([&] { o.GetData(nullptr, 0); }), 9);
  TQvStringParameter s;
  // An object parameter cannot take over a string's bytes, so Assign raises 1301, the same number
  // as for a source that is no parameter.
  EXPECT_EQ(QvCode([&] { o.Assign(&s); }), 1301);

  TQvInterfaceParameter i;
  EXPECT_EQ(i.AsString(), u"");
  EXPECT_EQ(i.AsInterface(), nullptr);
  EXPECT_EQ(QvCode([&] { i.SetData(nullptr, 0); }), 9);
}

}  // namespace
