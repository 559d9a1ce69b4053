// Typed values and value lists: conversions between the kinds, comparison, the stream form (checked
// byte for byte against Python's struct and uuid modules), the XML form (checked with xmllint), the
// data-tree form, listeners, and the sorted list with its duplicate rule.
#include "TestTempFolder.h"
#include "business/Value.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/Streams.h"
#include "base/Utf.h"
#include "data/DataTree.h"
#include "data/XMLTree.h"
#include "os/Exec.h"
#include "runtime/QRLGuid.h"

namespace {

using namespace business;
using vcl::IPtr;
using vcl::String;

// Its groups read differently forwards and backwards, so a wrong byte order shows. In the stream
// form the first group 01234567 is written as 67 45 23 01, while the last eight bytes keep their
// order.
const vcl::TGUID kGuid = vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}");

// Gives the valTextData kind, which the tests keep apart from valString although both hold text.
IPtr<IQvValue> TextData(const String& AS) {
  auto v = NewValue(valTextData);
  v->SetAsString(AS);
  return v;
}
IPtr<IQvValue> Binary(vcl::TBytes AB) {
  auto v = NewValue(valBinaryData);
  v->SetBinaryData(AB);
  return v;
}
// The list is unsorted and keeps the order given. The cast names the integer overload of Add,
// which also takes values, kinds, texts, GUIDs and lists.
IPtr<IQvValueList> Ints(std::initializer_list<int> AValues) {
  auto list = NewValueList();
  for (int v : AValues) list->Add(vcl::Integer(v));
  return list;
}
// Joins the texts of the items with commas. A list value contributes the text of its first item
// and an empty list contributes nothing, so the list 1, (5, ()) gives "1,5" and its inner list
// gives "5,".
std::string Items(const IPtr<IQvValueList>& AList) { return vcl::StringToUtf8(AList->AsString(u",")); }

// ---- reading a value as every kind ----

struct ReadRow {
  // Becomes part of the generated test name, so it may hold only letters, digits and underscores.
  const char* name;
  // A function, not a finished value, so the value is built while its own test runs.
  std::function<IPtr<IQvValue>()> make;
  vcl::Integer asInteger;
  double asFloat;
  bool asBoolean;
  String asString;
};

class ValueRead : public ::testing::TestWithParam<ReadRow> {};

// The texts are compared as UTF-8 so that a failure prints readable characters.
TEST_P(ValueRead, AsEveryKind) {
  const ReadRow& r = GetParam();
  auto v = r.make();
  EXPECT_EQ(v->AsInteger(), r.asInteger);
  EXPECT_DOUBLE_EQ(v->AsFloat(), r.asFloat);
  EXPECT_EQ(v->AsBoolean(), r.asBoolean);
  EXPECT_EQ(vcl::StringToUtf8(v->AsString()), vcl::StringToUtf8(r.asString));
}

// The rows fix the rules for lossy reads. Floats are cut towards zero, so -2.75 gives -2 and not
// -3. A float as small as 0.0000004 is false though it is not zero. Text must be a number as a
// whole, so "12abc" gives 0 and not 12, and "3.5" reads as a float but gives 0 as an integer. A
// list answers with its first item.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ValueRead,
    ::testing::Values(
        ReadRow{"negative_integer", [] { return NewIntegerValue(-42); }, -42, -42.0, true, u"-42"},
        ReadRow{"zero_integer", [] { return NewIntegerValue(0); }, 0, 0.0, false, u"0"},
        ReadRow{"float_truncates", [] { return NewFloatValue(-2.75); }, -2, -2.75, true, u"-2.75"},
        ReadRow{"float_below_six_places_is_false", [] { return NewFloatValue(0.0000004); }, 0, 0.0000004, false,
                u"4E-7"},
        ReadRow{"boolean", [] { return NewBooleanValue(true); }, 1, 1.0, true, u"True"},
        ReadRow{"text_with_digits_then_letters", [] { return NewStringValue(u"12abc"); }, 0, 0.0, false, u"12abc"},
        ReadRow{"text_true_lower_case", [] { return NewStringValue(u"true"); }, 0, 0.0, true, u"true"},
        ReadRow{"text_letter", [] { return NewStringValue(u"A"); }, 0, 0.0, false, u"A"},
        ReadRow{"text_dot_decimal", [] { return TextData(u"3.5"); }, 0, 3.5, false, u"3.5"},
        ReadRow{"guid", [] { return NewGUIDValue(kGuid); }, 0, 0.0, true, u"GX2MA0HFLBRWU0D3CPNSNEYHXW"},
        ReadRow{"null_guid", [] { return NewGUIDValue({}); }, 0, 0.0, false, qrl::QRLGuid::NullPacked()},
        ReadRow{"binary", [] { return Binary({1, 2}); }, 0, 0.0, false, u""},
        ReadRow{"list_reads_first_item", [] { return NewListValue(Ints({7, 8})); }, 7, 7.0, true, u"7"},
        ReadRow{"empty_list", [] { return NewValue(valList); }, 0, 0.0, false, u""}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

// A write converts to the kind the value already has and never changes that kind. The integer part
// shows 2.9 and -2.9 both cut towards zero, and a list giving its first item, or 0 when it is
// empty.
TEST(Value, WritesConvertToTheValuesKind) {
  auto i = NewValue(valInteger);
  i->SetAsFloat(2.9);
  EXPECT_EQ(i->AsInteger(), 2);
  i->SetAsFloat(-2.9);
  EXPECT_EQ(i->AsInteger(), -2);
  i->SetAsString(u"1x");
  EXPECT_EQ(i->AsInteger(), 0) << "text that is no number reads as 0";
  i->SetAsList(Ints({5, 6}));
  EXPECT_EQ(i->AsInteger(), 5);
  i->SetAsList(NewValueList());
  EXPECT_EQ(i->AsInteger(), 0);

  // A text value stores a GUID in its packed form of 26 characters, and AsGUID has to turn that
  // text back into the same GUID.
  auto g = NewValue(valString);
  g->SetAsGUID(kGuid);
  EXPECT_EQ(g->AsString(), u"GX2MA0HFLBRWU0D3CPNSNEYHXW");
  EXPECT_EQ(g->AsGUID(), kGuid);
  g->SetAsString(u"{01234567-89AB-CDEF-0123-456789ABCDEF}");
  EXPECT_EQ(g->AsGUID(), kGuid) << "the registry form in braces reads too";
  g->SetAsString(u"abc");
  EXPECT_TRUE(g->AsGUID().IsEmpty()) << "text of another length is the null GUID";
  // Unlike "abc", text in braces is taken for the registry form, so bad contents raise instead of
  // giving the null GUID.
  g->SetAsString(u"{not a guid}");
  EXPECT_THROW(g->AsGUID(), vcl::EConvertError);

  auto b = NewValue(valBoolean);
  b->SetAsString(u"TRUE");
  EXPECT_TRUE(b->AsBoolean());
  // Text other than "true" in any case reads as false and raises nothing.
  b->SetAsString(u"yes");
  EXPECT_FALSE(b->AsBoolean());
}

TEST(Value, ListValueHoldsOneItemOfTheWrittenKindOrTheGivenListItself) {
  auto lv = NewListValue(Ints({1, 2, 3}));
  // The three items give way to a single integer item; the write does not go into the first of
  // them.
  lv->SetAsInteger(5);
  ASSERT_EQ(lv->AsList()->Count(), 1);
  EXPECT_EQ(lv->AsList()->Items(0)->DataType(), valInteger);
  EXPECT_EQ(lv->AsList()->Items(0)->AsInteger(), 5);

  auto shared = Ints({1});
  lv->SetAsList(shared);
  EXPECT_EQ(lv->AsList().get(), shared.get()) << "held, not copied";
  // A change made through the outside pointer is visible through the value, since both refer to
  // one list.
  shared->Add(vcl::Integer(2));
  EXPECT_EQ(lv->AsList()->Count(), 2);
  // Null does not detach the list: it empties the one held, so whoever shares that list loses the
  // items as well.
  lv->SetAsList(nullptr);
  EXPECT_EQ(shared->Count(), 0) << "null clears the held list";

  auto i = NewIntegerValue(9);
  // An integer has no list of its own, so AsList builds one around a copy. Writing 10 to that copy
  // leaves the 9 alone.
  auto copy = i->AsList();
  copy->Items(0)->SetAsInteger(10);
  EXPECT_EQ(i->AsInteger(), 9) << "AsList of another kind is a new list";
  EXPECT_EQ(TextData(u"t")->AsList()->Items(0)->DataType(), valTextData);
}

// The left value decides how the right one is read, so swapping the sides can change the answer.
// False against 3 gives -1 because 3 reads as true. Floats count as equal when they differ by
// 0.0000001 but not by 0.00001. Texts ignore case: by character code "a" would come after "B".
// Different binary contents answer 1 in both directions, and lists compare by length alone.
TEST(Value, CompareWithReadsTheOtherAsOwnKind) {
  struct Row {
    IPtr<IQvValue> a, b;
    int sign;
  } rows[] = {
      {NewIntegerValue(7), NewStringValue(u"7"), 0},
      {NewIntegerValue(2), NewFloatValue(2.9), 0},  // 2.9 read as an integer is 2
      {NewFloatValue(1.0000001), NewFloatValue(1.0), 0},
      {NewFloatValue(1.00001), NewFloatValue(1.0), 1},
      {NewBooleanValue(false), NewIntegerValue(3), -1},
      {NewStringValue(u"a"), NewStringValue(u"B"), -1},
      {Binary({1, 2}), Binary({1, 2}), 0},
      {Binary({1, 2}), Binary({1, 3}), 1},
      {Binary({1, 3}), Binary({1, 2}), 1},
      {NewListValue(Ints({1, 2})), NewListValue(Ints({8, 9})), 0},
      {NewListValue(Ints({1})), NewListValue(Ints({8, 9})), -1},
  };
  for (auto& r : rows) {
    const int c = r.a->CompareWith(r.b);
    // Reduces the result to -1, 0 or 1, because the size of the number is not part of the rule.
    EXPECT_EQ((c > 0) - (c < 0), r.sign) << vcl::StringToUtf8(r.a->AsString()) << " vs "
                                           << vcl::StringToUtf8(r.b->AsString());
  }
  EXPECT_THROW(NewIntegerValue(1)->CompareWith(nullptr), vcl::EAssertionFailed);
}

TEST(Value, DefaultsAndClones) {
  // The same number reads as false in the table above, yet it is not the default: AsBoolean allows
  // for rounding and HasDefaultValue does not.
  auto f = NewFloatValue(0.0000004);
  EXPECT_FALSE(f->HasDefaultValue()) << "exactly zero only";
  f->ResetToDefaultValue();
  EXPECT_TRUE(f->HasDefaultValue());

  auto t = TextData(u"x");
  auto c = t->Clone();
  EXPECT_EQ(c->DataType(), valTextData);
  c->SetAsString(u"y");
  EXPECT_EQ(t->AsString(), u"x");

  auto lv = NewListValue(Ints({1, 2}));
  auto lc = lv->Clone();
  // Written through the clone's item. With a shared list or shared items the original would show 9
  // too.
  lc->AsList()->Items(0)->SetAsInteger(9);
  EXPECT_EQ(lv->AsList()->Items(0)->AsInteger(), 1) << "a list value clones its items";
  // 8 lies outside the kinds NewValue knows, and it asserts instead of returning an empty pointer.
  EXPECT_THROW(NewValue(static_cast<TQvValueType>(8)), vcl::EAssertionFailed);
  // Kind names are matched without regard to case, and an unknown name asserts.
  EXPECT_EQ(NameToValueType(u"binarydata"), valBinaryData);
  EXPECT_THROW(NameToValueType(u"Currency"), vcl::EAssertionFailed);
}

// ---- the stream form against Python ----

struct StreamRow {
  const char* name;
  std::function<IPtr<IQvValue>()> make;
  const char* python;  // an expression giving the expected bytes
};

// The order matters: line i of the Python output is compared with row i. Texts and binary data are
// written bare, with neither a length nor an end mark, so loading takes the rest of the stream.
// The last character of the Czech text needs a surrogate pair, D834 DD1E, written as 34 d8 1e dd.
const StreamRow kStreamRows[] = {
    {"integer_negative", [] { return NewIntegerValue(-123456789); }, "struct.pack('<i', -123456789)"},
    {"integer_max", [] { return NewIntegerValue(2147483647); }, "struct.pack('<i', 2147483647)"},
    {"float_tenth", [] { return NewFloatValue(0.1); }, "struct.pack('<d', 0.1)"},
    {"float_negative_large", [] { return NewFloatValue(-1.5e300); }, "struct.pack('<d', -1.5e300)"},
    {"boolean_true", [] { return NewBooleanValue(true); }, "struct.pack('<?', True)"},
    {"boolean_false", [] { return NewBooleanValue(false); }, "struct.pack('<?', False)"},
    {"guid", [] { return NewGUIDValue(kGuid); }, "uuid.UUID('{01234567-89AB-CDEF-0123-456789ABCDEF}').bytes_le"},
    {"text_czech_and_astral", [] { return NewStringValue(u"Žluťoučký kůň 𝄞"); },
     "'Žluťoučký kůň 𝄞'.encode('utf-16-le')"},
    {"text_data_empty", [] { return TextData(u""); }, "b''"},
    {"binary", [] { return Binary({0, 255, 10, 13}); }, "bytes([0, 255, 10, 13])"},
    {"list_writes_nothing", [] { return NewListValue(Ints({1, 2})); }, "b''"},
};

// Uses small letters because Python's hex() does. The high half of a byte comes first, so 0x2F
// gives "2f". With a length of 0 the pointer is not touched.
std::string Hex(const uint8_t* AP, size_t AN) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < AN; ++i) s += digits[AP[i] >> 4], s += digits[AP[i] & 15];
  return s;
}

// One python3 run gives the hex of every row's expression, one line each.
std::vector<std::string> PythonBytes() {
  std::string script = "import struct, uuid\n";
  // The inner parentheses make .hex() apply to the whole expression of the row.
  for (auto& r : kStreamRows) script += std::string("print((") + r.python + ").hex())\n";
  std::string out;
  // A failed run gives no lines at all, which the caller notices by the count.
  if (os::Exec::RunCaptured({u"python3", u"-c", vcl::Utf8ToString(script)}, out) != 0) return {};
  std::vector<std::string> lines;
  size_t start = 0;
  // Cuts at line ends and keeps empty lines, since the rows that expect no bytes print exactly
  // that. Dropping them would shift every later row.
  for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(out.substr(start, nl - start));
  return lines;
}

TEST(ValueStream, BytesAreThoseOfPythonAndReadBack) {
  const auto expected = PythonBytes();
  // Must stop the test, not just report: the loop below indexes expected by row number.
  ASSERT_EQ(expected.size(), std::size(kStreamRows)) << "python3 did not answer";
  for (size_t i = 0; i < std::size(kStreamRows); ++i) {
    const auto& r = kStreamRows[i];
    SCOPED_TRACE(r.name);
    auto v = r.make();
    vcl::TMemoryStream m;
    v->SaveToStream(&m);
    EXPECT_EQ(Hex(static_cast<const uint8_t*>(m.Memory()), static_cast<size_t>(m.Size())), expected[i]);

    auto back = NewValue(v->DataType());
    // Saving leaves the position at the end, so loading has to start from the beginning again.
    m.SetPosition(0);
    back->LoadFromStream(&m);
    // A list value writes nothing, so it comes back empty and would compare as shorter than the
    // original with its two items.
    if (v->DataType() != valList) {
      EXPECT_EQ(back->CompareWith(v), 0);
    }
    EXPECT_EQ(m.Position(), m.Size()) << "the whole form is read";
  }
}

TEST(ValueStream, ShortStreamRaisesAndLoadingDoesNotNotify) {
  // These four kinds have a fixed size, so an empty stream is too short for them. Text and binary
  // kinds are left out because no bytes are a valid empty value there.
  for (TQvValueType t : {valInteger, valFloat, valBoolean, valGUID}) {
    vcl::TMemoryStream m;
    EXPECT_THROW(NewValue(t)->LoadFromStream(&m), vcl::EReadError) << vcl::StringToUtf8(ValueTypeToName(t));
  }
  EXPECT_THROW(NewValue(valInteger)->SaveToStream(nullptr), vcl::EAssertionFailed);
}

// ---- listeners ----

class CountingListener : public vcl::TInterfacedObject, public IQvValueEventListener {
  // The macros supply the reference counting and the interface lookup that let a value hold this
  // object as a listener.
  VCL_CLASS(CountingListener, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvValueEventListener)
 public:
  void Receive(const IPtr<IQvValueEvent>& AE) override {
    ++Events;
    LastCode = AE->Code();
  }
  int Events = 0;
  // Starts at 0, so the 1 expected later can only come from an event that was received.
  vcl::Integer LastCode = 0;
};

TEST(ValueListeners, EveryWriteNotifiesEveryRegistration) {
  auto v = NewIntegerValue(3);
  auto l = vcl::New<CountingListener>();
  v->AddListener(l.get());
  // Registering twice is allowed and counts twice, so one write gives two events.
  v->AddListener(l.get());
  v->SetAsInteger(3);
  EXPECT_EQ(l->Events, 2) << "the same value written again still notifies, once per registration";
  EXPECT_EQ(l->LastCode, 1);
  v->ResetToDefaultValue();
  vcl::TMemoryStream m;
  // Stores a different number, 1, so the silent load really changes the value from its default 0.
  NewIntegerValue(1)->SaveToStream(&m);
  m.SetPosition(0);
  v->LoadFromStream(&m);
  EXPECT_EQ(l->Events, 2) << "reset and stream loading are silent";
  // One call drops every registration of the listener, not just one of the two.
  v->RemoveListener(l.get());
  v->SetAsInteger(4);
  EXPECT_EQ(l->Events, 2) << "both registrations are gone";
}

TEST(ValueListeners, ListThatEndsOrLetsGoIsNeverCalledAgain) {
  // The values outlive the list that listened to them; AddressSanitizer reports any call into the
  // freed list.
  auto kept = NewIntegerValue(1);
  auto replaced = NewIntegerValue(2);
  {
    auto list = NewValueList();
    // A sorted list listens to its items so that it can move them when they are written, and this
    // is what could leave a dead listener behind.
    list->SetSorted(true);
    list->Add(kept);
    list->Add(replaced);
    // Position 1 holds the value 2, so this lets go of "replaced" while the list is alive. "kept"
    // is let go only when the list ends at the closing brace.
    list->SetItems(1, NewIntegerValue(5));
  }
  kept->SetAsInteger(10);
  replaced->SetAsInteger(20);

  auto list = NewValueList();
  list->SetSorted(true);
  auto removed = NewIntegerValue(1);
  list->Add(removed);
  list->Add(vcl::Integer(2));
  // The list is sorted, so position 0 is the value 1, the one kept in "removed".
  list->Remove(0);
  // With a listener left behind, this write would make the list try to place a value it no longer
  // holds.
  removed->SetAsInteger(9);
  EXPECT_EQ(Items(list), "2");
}

// ---- the list ----

TEST(ValueList, SortedAddFollowsTheDuplicateRule) {
  struct Row {
    vcl::TDuplicates dup;
    const char* expected;
  } rows[] = {{vcl::dupIgnore, "1,2,3"}, {vcl::dupAccept, "1,1,2,3"}};
  // The fourth number repeats the second: dupIgnore drops it without raising, and dupAccept keeps
  // both.
  for (auto& r : rows) {
    auto list = NewValueList();
    list->SetSorted(true);
    list->SetDuplicates(r.dup);
    for (int v : {3, 1, 2, 1}) list->Add(vcl::Integer(v));
    EXPECT_EQ(Items(list), r.expected);
  }
  auto list = NewValueList();
  list->SetSorted(true);
  list->SetDuplicates(vcl::dupError);
  for (int v : {3, 1, 2}) list->Add(vcl::Integer(v));
  try {
    list->Add(vcl::Integer(1));
    FAIL() << "dupError must raise";
  } catch (const vcl::Exception& e) {
    EXPECT_EQ(e.Message(), u"Duplicitní hodnota \"1\" v seznamu");
  }
  // The refused add has left the list as it was.
  EXPECT_EQ(Items(list), "1,2,3");

  auto accept = NewValueList();
  accept->SetSorted(true);
  accept->SetDuplicates(vcl::dupAccept);
  auto first = NewIntegerValue(1), second = NewIntegerValue(1);
  accept->Add(first);
  accept->Add(second);
  // Compares the pointers, because both values show as "1" and the text could not tell them apart.
  EXPECT_EQ(accept->Items(0).get(), second.get()) << "an accepted duplicate goes before its equals";
}

TEST(ValueList, WrittenValueMovesToItsPlaceInASortedList) {
  auto list = Ints({3, 1, 2});
  list->SetSorted(true);
  // Adds a new integer with its default 0, which sorts to the front. The pointer returned is the
  // item itself, not a copy, so writing through it reaches the list.
  auto v = list->Add(valInteger);
  EXPECT_EQ(Items(list), "0,1,2,3");
  // The write notifies the list, which takes the item from position 0 and puts it last, since 10
  // is greater than 3.
  v->SetAsInteger(10);
  EXPECT_EQ(Items(list), "1,2,3,10");

  auto unsorted = Ints({3, 1, 2});
  unsorted->Items(0)->SetAsInteger(0);
  EXPECT_EQ(Items(unsorted), "0,1,2") << "an unsorted list keeps its order";
  unsorted->SetSorted(true);
  // Turning sorting off keeps the current order and permits inserting at a chosen position again.
  unsorted->SetSorted(false);
  unsorted->Insert(vcl::Integer(9), 0);
  EXPECT_EQ(Items(unsorted), "9,0,1,2");
  unsorted->SetSorted(true);
  // A caller may not choose positions while the list is sorted, as that could break the order
  // BinarySearch depends on.
  EXPECT_THROW(unsorted->Insert(vcl::Integer(9), 0), vcl::EAssertionFailed);
  EXPECT_THROW(unsorted->Exchange(0, 1), vcl::EAssertionFailed);
  // Four items have positions 0 to 3, so 4 is the first one outside.
  EXPECT_THROW(unsorted->Items(4), vcl::EListError);
}

TEST(ValueList, AValueHeldTwiceInASortedListMovesToItsPlaceWhole) {
  // Added twice (dupAccept), the value stands twice and hears each write twice; each time both of
  // its entries must go to its new place, not one of them into a list the other keeps out of order.
  auto list = Ints({1, 5});
  list->SetSorted(true);
  list->SetDuplicates(vcl::dupAccept);
  auto v = NewIntegerValue(2);
  list->Add(v);
  list->Add(v);
  EXPECT_EQ(Items(list), "1,2,2,5");
  // Both entries have to leave before either is placed again. If just one moved, the other would
  // stand as a 9 between 1 and 5, and the search for the new place would run over a list out of
  // order.
  v->SetAsInteger(9);
  EXPECT_EQ(Items(list), "1,5,9,9");
  v->SetAsInteger(0);
  EXPECT_EQ(Items(list), "0,0,1,5");
  // Takes out one of the two entries of v. The list must go on listening for the other, so that
  // the write of 3 moves it from the front to between 1 and 5.
  list->Remove(0);
  v->SetAsInteger(3);
  EXPECT_EQ(Items(list), "1,3,5") << "the entry left still moves";
}

// Each item is read as the kind of the value searched for. For the integer 7, "x" reads as 0 and
// does not match, while the text "7" does. For a list of two items, the texts count as lists of
// one and the third item matches by length.
TEST(ValueList, IndexOfUsesTheEqualityOfTheGivenValuesKind) {
  auto list = NewValueList();
  list->Add(String(u"x"));
  list->Add(String(u"7"));
  list->Add(Ints({4, 5}));
  EXPECT_EQ(list->IndexOf(NewIntegerValue(7)), 1);
  EXPECT_EQ(list->IndexOf(NewListValue(Ints({0, 0}))), 2) << "any list of the same length";
  EXPECT_EQ(list->IndexOf(NewStringValue(u"y")), -1);
  // Null is simply not found here, whereas CompareWith asserts on it.
  EXPECT_EQ(list->IndexOf(nullptr), -1);

  auto sorted = Ints({5, 1, 3});
  sorted->SetSorted(true);
  bool found = false;
  // The sorted list is 1, 3, 5. When nothing matches, the result is the position where the value
  // would go: 4 belongs before the 5, at 2.
  EXPECT_EQ(sorted->BinarySearch(NewIntegerValue(4), found), 2);
  EXPECT_FALSE(found);
  EXPECT_EQ(sorted->IndexOf(NewIntegerValue(5)), 2);
}

TEST(ValueList, SortingValuesThatGiveNoOrderEndsAndKeepsEveryItem) {
  // Binary values answer 1 for any two different contents in both directions and list values
  // compare only their lengths: no order. Sorting and sorted adds must still end, keep every item
  // and stay inside the list.
  auto list = NewValueList();
  // Both bytes wrap at 256, so the contents from i = 256 on repeat the first ones. The list is
  // still unsorted and takes the repeats as well.
  for (int i = 0; i < 300; ++i) list->Add(Binary({uint8_t(i * 7), uint8_t(i)}));
  // All of these hold one item and therefore compare as equal to each other.
  for (int i = 0; i < 50; ++i) list->Add(NewListValue(Ints({i})));
  list->SetSorted(true);
  // Set before the sorted adds: under another rule a value found equal would be dropped or refused
  // and the count would fall short of 300 + 50 + 100.
  list->SetDuplicates(vcl::dupAccept);
  for (int i = 0; i < 100; ++i) list->Add(Binary({uint8_t(i)}));
  EXPECT_EQ(list->Count(), 450);
  int binaries = 0;
  // Counts by kind, 300 added before sorting and 100 after it, so an item lost while another is
  // doubled would also show.
  for (int i = 0; i < list->Count(); ++i) binaries += list->Items(i)->DataType() == valBinaryData;
  EXPECT_EQ(binaries, 400);
}

TEST(ValueList, CloneAssignStringsAndText) {
  auto list = Ints({2, 1});
  list->SetSorted(true);
  list->SetDuplicates(vcl::dupError);
  // A clone takes over the items in their order but starts with the default settings, unsorted and
  // with dupIgnore.
  auto clone = list->Clone();
  EXPECT_FALSE(clone->Sorted());
  EXPECT_EQ(clone->Duplicates(), vcl::dupIgnore);
  clone->Items(0)->SetAsInteger(7);
  EXPECT_EQ(Items(list), "1,2");

  auto target = NewValueList();
  target->SetSorted(true);
  // The target keeps its own sorting and duplicate rule, so 3, 1, 3 becomes 1, 3.
  target->Assign(Ints({3, 1, 3}));
  EXPECT_EQ(Items(target), "1,3") << "assigned by this list's rules";
  // Clearing the target before reading the source would lose everything here, as the two are one
  // list.
  target->Assign(target);
  EXPECT_EQ(Items(target), "1,3") << "a list assigned to itself keeps its items";
  EXPECT_THROW(target->SetItems(0, nullptr), vcl::EAssertionFailed);

  EXPECT_EQ(NewValueList()->AsString(u", "), u"");
  EXPECT_EQ(Ints({1, 2})->AsString(u", "), u"1, 2");

  vcl::TStringList lines;
  lines.Add(u"old");
  // Saving appends to the lines already there, so "old" stays in front and makes three.
  Ints({1, 2})->SaveToStrings(&lines);
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines.Strings(2), u"2");
  auto fromLines = Ints({9});
  // Loading replaces the 9, and every line becomes a text value, even "1" and "2".
  fromLines->LoadFromStrings(&lines);
  EXPECT_EQ(Items(fromLines), "old,1,2");
  EXPECT_EQ(fromLines->Items(1)->DataType(), valString);
}

// A list cannot come to hold itself, directly or through the lists its list values hold: the add
// or write is refused and changes nothing, so cloning, reading and freeing the lists end. The same
// list held twice side by side is no cycle.
TEST(ValueList, AListIsNeverMadeToHoldItself) {
  struct Row {
    const char* Name;
    std::function<void(const IPtr<IQvValueList>& AOuter, const IPtr<IQvValueList>& AInner)> Make;
  };
  const Row rows[] = {
      {"AddItself", [](auto& AOuter, auto&) { AOuter->Add(AOuter); }},
      {"InsertItself", [](auto& AOuter, auto&) { AOuter->Insert(AOuter, 1); }},
      {"AddAValueHoldingIt", [](auto& AOuter, auto&) { AOuter->Add(NewListValue(AOuter)); }},
      {"SetItemsToAValueHoldingIt", [](auto& AOuter, auto&) { AOuter->SetItems(0, NewListValue(AOuter)); }},
      {"InnerListAddsTheOuter", [](auto& AOuter, auto& AInner) { AInner->Add(AOuter); }},
      {"ItsOwnItemMadeToHoldIt", [](auto& AOuter, auto&) { AOuter->Items(1)->SetAsList(AOuter); }},
      {"InnerItemMadeToHoldTheOuter", [](auto& AOuter, auto& AInner) { AInner->Items(1)->SetAsList(AOuter); }},
      {"InnerItemMadeToHoldItsList", [](auto&, auto& AInner) { AInner->Items(1)->SetAsList(AInner); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    // Builds outer as 1, (5, ()). Item 1 of each list is a list value, which gives the rows a
    // place to write into, both directly and one level down.
    auto inner = Ints({5});
    inner->Add(valList);
    auto outer = Ints({1});
    outer->Add(inner);
    EXPECT_THROW(r.Make(outer, inner), vcl::EListError);
    EXPECT_EQ(Items(outer), "1,5");
    EXPECT_EQ(Items(inner), "5,");
    // Cloning walks the whole structure, so it would not end if a refused write had left a cycle
    // behind.
    EXPECT_EQ(outer->Clone()->Items(1)->AsList()->Count(), 2);
    EXPECT_EQ(inner->Items(1)->AsList()->Count(), 0);
  }
  auto twice = Ints({1});
  auto shared = Ints({2});
  twice->Add(shared);
  twice->Add(shared);
  // Writes the list already held there back into its own place, which must not be mistaken for a
  // cycle.
  twice->Items(1)->SetAsList(shared);
  EXPECT_EQ(Items(twice->Clone()), "1,2,2");
}

TEST(ValueList, TreeFormAddsAndReplacesChildren) {
  auto source = NewValueList();
  source->Add(vcl::Integer(5));
  source->Add(kGuid);
  source->Add(Binary({1, 2, 3}));
  source->Add(Ints({8, 9}));
  auto root = data::NewDataTree();
  // A child of another name: saving replaces the children of the node, so this one must be gone
  // afterwards.
  root->AddChild(u"Stale");
  source->SaveToTree(root);
  int children = 0;
  for (auto c = root->GetFirstChild(); c; c = c->GetNext()) {
    EXPECT_EQ(c->GetName(), u"Value");
    ++children;
  }
  EXPECT_EQ(children, 4) << "only the Value children stay";

  // Starts with one item, so every loaded value stands one position further than in the source:
  // the GUID moves from 1 to 2.
  auto target = Ints({1});
  target->LoadFromTree(root);
  ASSERT_EQ(target->Count(), 5) << "the tree form adds to what is there";
  EXPECT_EQ(target->Items(2)->AsGUID(), kGuid);
  EXPECT_EQ(target->Items(3)->GetBinaryData(), (vcl::TBytes{1, 2, 3}));
  EXPECT_EQ(Items(target->Items(4)->AsList()), "8,9");
  // A null node empties the list, while a real node adds to it.
  target->LoadFromTree(nullptr);
  EXPECT_EQ(target->Count(), 0);
}

TEST(ValueList, XmlFormIsWellFormedAndReadsBack) {
  auto source = NewValueList();
  source->Add(vcl::Integer(5));
  source->Add(String(u"a <b> & \"c\""));
  source->Add(Ints({8, 9}));
  source->Add(Binary({1}));
  data::TQvXMLTree xml;
  // The list writes its items below the current element, so there has to be one before saving.
  xml.NewRootElement(u"Values");
  source->SaveToXML(&xml);
  EXPECT_EQ(xml.GetElementName(), u"Values") << "the cursor stays on the list's element";
  // Nested lists become nested Item elements. The binary value appears as an empty element without
  // its bytes, unlike in the tree form, which brings them back.
  EXPECT_EQ(vcl::StringToUtf8(xml.GetPreviewString()),
            "<Values><Item type=\"Integer\">5</Item><Item type=\"String\">a &lt;b&gt; &amp; &quot;c&quot;</Item>"
            "<Item type=\"List\"><Item type=\"Integer\">8</Item><Item type=\"Integer\">9</Item></Item>"
            "<Item type=\"BinaryData\"/></Values>");

  const mirvanetest::TempFolder folder("mv-value-");
  const vcl::String file = vcl::Utf8ToString(folder.Native("values.xml"));
  xml.SaveToFile(file, u"UTF-8");
  std::string out;
  // With --noout xmllint prints nothing but its complaints, so the captured text explains a
  // failure.
  const int rc = os::Exec::RunCaptured({u"xmllint", u"--noout", file}, out);
  EXPECT_EQ(rc, 0) << out;

  auto target = Ints({1});
  xml.GoToRootElement();
  target->LoadFromXML(&xml);
  ASSERT_EQ(target->Count(), 4) << "the XML form replaces what is there";
  EXPECT_EQ(target->Items(1)->AsString(), u"a <b> & \"c\"");
  EXPECT_EQ(Items(target->Items(2)->AsList()), "8,9");
  EXPECT_EQ(xml.GetElementName(), u"Values");

  // Texts are trimmed of blanks and control characters; element names are not checked.
  const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><L><Item type=\"integer\">  7 \n\t</Item>"
                           "<Other type=\"Boolean\"> true</Other></L>";
  data::TQvXMLTree parsed;
  vcl::TBytesStream in(vcl::TBytes(text.begin(), text.end()));
  parsed.LoadFromStream(&in);
  // The kind name "integer" is accepted in small letters, and the element named Other is read like
  // any Item.
  target->LoadFromXML(&parsed);
  EXPECT_EQ(Items(target), "7,True");

  xml.GoToFirstChildElement();
  xml.SetAttribute(u"type", u"Money");
  // Loading reads the children of the current element, so the cursor has to return to the root
  // after the attribute was changed on the first item.
  xml.GoToRootElement();
  EXPECT_THROW(target->LoadFromXML(&xml), vcl::EAssertionFailed);
}

// A stored list nests its list values as deep as its text says: beyond what a list may hold it is
// refused instead of being followed down until the stack runs out; within that it is read whole.
TEST(ValueList, StoredListsNestedTooDeepAreRefused) {
  // Wraps the integer 7 in ADepth list items, so a depth of 2 means a list in a list, with the 7
  // in the inner one.
  const auto nestedXml = [](int ADepth) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><L>";
    for (int i = 0; i < ADepth; ++i) text += "<Item type=\"List\">";
    text += "<Item type=\"Integer\">7</Item>";
    for (int i = 0; i < ADepth; ++i) text += "</Item>";
    return text + "</L>";
  };
  // Builds the same nesting as a data tree, except that the innermost list stays empty.
  const auto nestedTree = [](int ADepth) {
    auto root = data::NewDataTree();
    auto node = root;
    for (int i = 0; i < ADepth; ++i) {
      node = node->AddChild(u"Value");
      node->AddAttribute(u"type")->SetAsString(u"List");
    }
    return root;
  };
  // 300 is refused by the depth rule alone, while 100000 would also use up the stack if the reader
  // followed it down. Together with the 200 accepted below, this puts the limit somewhere between
  // the two smaller numbers.
  for (const int depth : {100000, 300}) {
    SCOPED_TRACE(depth);
    const std::string text = nestedXml(depth);
    data::TQvXMLTree parsed;
    vcl::TBytesStream in(vcl::TBytes(text.begin(), text.end()));
    parsed.LoadFromStream(&in);
    auto target = NewValueList();
    EXPECT_THROW(target->LoadFromXML(&parsed), vcl::EListError);
    target->Add(vcl::Integer(1));
    // Looks at the last item because the test leaves open whether anything stays in the list from
    // the refused load.
    EXPECT_EQ(target->Items(target->Count() - 1)->AsInteger(), 1) << "the list stays usable";
  }
  EXPECT_THROW(NewValueList()->LoadFromTree(nestedTree(300)), vcl::EListError);

  const std::string text = nestedXml(200);
  data::TQvXMLTree parsed;
  vcl::TBytesStream in(vcl::TBytes(text.begin(), text.end()));
  parsed.LoadFromStream(&in);
  auto target = NewValueList();
  target->LoadFromXML(&parsed);
  IPtr<IQvValueList> inner = target;
  // Goes down one list per step; after 200 steps it stands in the list that holds the 7.
  for (int i = 0; i < 200; ++i) inner = inner->Items(0)->AsList();
  EXPECT_EQ(Items(inner), "7");
  auto fromTree = NewValueList();
  fromTree->LoadFromTree(nestedTree(200));
  EXPECT_EQ(fromTree->Count(), 1);
}

}  // namespace

namespace {

// A sorted list reads a stored list whole whatever its rule for duplicates: a stored value equal to
// its kind's default (an empty text, 0) does not take the place of the values read after it.
TEST(ValueList, ASortedListReadsAStoredListWholeWithADefaultValueInIt) {
  auto texts = NewValueList();
  for (const char16_t* text : {u"", u"b", u"a"}) texts->Add(String(text));
  // The sources are stored unsorted and hold no equal values, so all three duplicate rules must
  // give the same sorted result. The empty text sorts first, hence the leading comma.
  const struct {
    IPtr<IQvValueList> Stored;
    const char* Read;
  } sources[] = {{texts, ",a,b"}, {Ints({0, 3, 2}), "0,2,3"}};
  // The loaders below capture this by reference and save whatever it points to when they run, so
  // it has to be set before a form is used.
  IPtr<IQvValueList> source;
  struct TForm {
    const char* Name;
    std::function<void(const IPtr<IQvValueList>& ATarget)> Load;
  };
  const TForm forms[] = {
      {"strings",
       [&](const IPtr<IQvValueList>& ATarget) {
         vcl::TStringList lines;
         source->SaveToStrings(&lines);
         ATarget->LoadFromStrings(&lines);
       }},
      {"XML",
       [&](const IPtr<IQvValueList>& ATarget) {
         data::TQvXMLTree xml;
         xml.NewRootElement(u"Values");
         source->SaveToXML(&xml);
         ATarget->LoadFromXML(&xml);
       }},
      {"data tree",
       [&](const IPtr<IQvValueList>& ATarget) {
         auto root = data::NewDataTree();
         source->SaveToTree(root);
         ATarget->LoadFromTree(root);
       }},
  };
  for (const auto& stored : sources) {
    source = stored.Stored;
    for (const TForm& form : forms) {
      for (vcl::TDuplicates rule : {vcl::dupIgnore, vcl::dupAccept, vcl::dupError}) {
        SCOPED_TRACE(Items(source) + " from " + form.Name + " with the rule " + std::to_string(rule));
        auto target = NewValueList();
        // Sorting and the rule are set before loading, so that the values pass through the sorted
        // add while they are read.
        target->SetSorted(true);
        target->SetDuplicates(rule);
        EXPECT_NO_THROW(form.Load(target));
        EXPECT_EQ(Items(target), stored.Read);
      }
    }
  }
}

// A comparison that raises half-way (an integer reading a float beyond what Int64 holds) leaves a
// sorted list as it was: sorting it, or putting a written value back in its place, loses nothing.
TEST(ValueList, AComparisonThatRaisesLeavesTheListWhole) {
  auto list = NewValueList();
  list->Add(vcl::Integer(3));
  list->Add(vcl::Integer(1));
  // Too large for Int64, so an integer item that reads it for a comparison raises.
  list->Add(NewFloatValue(1e300));
  list->Add(vcl::Integer(2));
  EXPECT_ANY_THROW(list->SetSorted(true));
  ASSERT_EQ(list->Count(), 4);
  // An item taken out during sorting and not put back would leave an empty pointer, which reading
  // the texts below could not survive.
  for (vcl::Integer i = 0; i < list->Count(); ++i) ASSERT_TRUE(list->Items(i)) << i;
  EXPECT_EQ(Items(list), "3,1,1E300,2");

  auto sorted = NewValueList();
  sorted->SetSorted(true);
  sorted->Add(vcl::Integer(1));
  sorted->Add(vcl::Integer(3));
  IPtr<IQvValue> written = NewFloatValue(2.5);
  // 2.5 goes between 1 and 3, whether it is compared as a float or read as the integer 2.
  sorted->Add(written);
  ASSERT_EQ(Items(sorted), "1,2.5,3");
  // The write notifies the list, and the comparison with its integer neighbours raises while the
  // new place is being sought. The exception reaches the code that made the write.
  EXPECT_ANY_THROW(written->SetAsFloat(1e300));
  ASSERT_EQ(sorted->Count(), 3);
  EXPECT_EQ(sorted->Items(1), written) << "the value stays where it stood";
  // Shows that the list still listens after the failure: the value moves from the middle to the
  // front.
  written->SetAsFloat(0.5);
  EXPECT_EQ(Items(sorted), "0.5,1,3") << "and is still heard";
}

}  // namespace
