// The data tree: handles and their lifetime, navigation, editing, value conversions, default
// elision, extensions and the binary form.
#include "data/DataTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/Streams.h"
#include "os/TempFolder.h"
#include "runtime/QRLGuid.h"

namespace {

using data::IQvDataTreeAttribute;
using data::IQvDataTreeNode;
using data::NewDataTree;
using vcl::IPtr;
using vcl::String;
using vcl::TBytes;

// Within each of the first three fields the bytes differ, so a field stored in the wrong byte
// order cannot pass unnoticed.
const vcl::TGUID kGuid = vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}");

std::vector<String> ChildNames(const IPtr<IQvDataTreeNode>& AN) {
  std::vector<String> names;
  // GetNext returns a null handle after the last sibling, which ends the walk; an empty node gives
  // an empty vector. The names come in sibling order, so tests can check order and count together.
  for (IPtr<IQvDataTreeNode> c = AN->GetFirstChild(); c; c = c->GetNext()) names.push_back(c->GetName());
  return names;
}

std::vector<String> AttrNames(const IPtr<IQvDataTreeNode>& AN) {
  std::vector<String> names;
  for (IPtr<IQvDataTreeAttribute> a = AN->GetFirstAttribute(); a; a = a->GetNext()) names.push_back(a->GetName());
  return names;
}

TBytes Save(const IPtr<IQvDataTreeNode>& AN) {
  vcl::TBytesStream s;
  // The node is written into a memory stream, and the tests compare the resulting bytes directly.
  // Two trees count as equal when their saved bytes are equal.
  AN->SaveToStream(s);
  return s.Bytes();
}

IPtr<IQvDataTreeNode> Load(const TBytes& ABytes) {
  IPtr<IQvDataTreeNode> t = NewDataTree();
  vcl::TBytesStream s(ABytes);
  // The root of a new tree takes over the name and value that are read. An exception from the load
  // passes through to the caller, and the tests on malformed input depend on that.
  t->LoadFromStream(s);
  return t;
}

// ---- the tree and its handles ----

TEST(DataTreeNode, NewTreeRootIsUnnamedIntegerZero) {
  IPtr<IQvDataTreeNode> t = NewDataTree();
  EXPECT_EQ(t->GetName(), u"");
  EXPECT_EQ(t->GetTreeID(), u"");
  EXPECT_EQ(t->GetAsInteger(), 0);
  // The unset value is an Integer and not an absence of value, so its data is four zero bytes
  // rather than empty.
  EXPECT_EQ(t->GetAsData(), (TBytes{0, 0, 0, 0}));
  EXPECT_FALSE(t->GetParent());
  EXPECT_FALSE(t->GetFirstChild());
  EXPECT_FALSE(t->GetFirstAttribute());
  IPtr<IQvDataTreeNode> c = t->AddChild(u"a")->AddChild(u"b");
  EXPECT_EQ(c->GetRoot()->GetName(), u"");
  // The handle from GetRoot and t refer to the same record, so a name set through one is read
  // through the other.
  c->GetRoot()->SetName(u"R");
  EXPECT_EQ(t->GetName(), u"R");
  // The ID belongs to the tree as a whole: it is set through a grandchild and read at the root.
  c->SetTreeID(u"tree-1");
  EXPECT_EQ(t->GetTreeID(), u"tree-1");
}

TEST(DataTreeNode, TreeOutlivesTheHandleThatCreatedIt) {
  IPtr<IQvDataTreeNode> child;
  IPtr<IQvDataTreeAttribute> attr;
  {
    // This handle goes at the end of the block, after which the child and attribute handles alone
    // hold the tree.
    IPtr<IQvDataTreeNode> t = NewDataTree();
    child = t->AddChild(u"c");
    child->SetAsString(u"kept");
    attr = child->AddAttribute(u"x");
    attr->SetAsInteger(7);
  }
  EXPECT_EQ(child->GetAsString(), u"kept");
  // No handle on the root is left, yet going up to it and down again works, so a child handle
  // keeps the whole tree and not just its own branch.
  EXPECT_EQ(child->GetParent()->GetFirstChild()->GetName(), u"c");
  EXPECT_EQ(attr->GetAsInteger(), 7);
  child = nullptr;
  EXPECT_EQ(attr->GetAsInteger(), 7);  // the attribute handle alone keeps the tree
}

TEST(DataTreeNode, NavigationAmongSiblings) {
  IPtr<IQvDataTreeNode> t = NewDataTree();
  IPtr<IQvDataTreeNode> a = t->AddChild(u"a");
  // AddNode puts the new node beside the one it is called on, while AddChild puts it below. Both
  // append at the end of their level here, giving a, b, c.
  IPtr<IQvDataTreeNode> b = a->AddNode(u"b");
  IPtr<IQvDataTreeNode> c = t->AddChild(u"c");
  EXPECT_EQ(ChildNames(t), (std::vector<String>{u"a", u"b", u"c"}));
  EXPECT_EQ(b->GetPrev()->GetName(), u"a");
  EXPECT_EQ(b->GetNext()->GetName(), u"c");
  EXPECT_FALSE(a->GetPrev());
  EXPECT_FALSE(c->GetNext());
  EXPECT_EQ(b->GetFirst()->GetName(), u"a");
  EXPECT_EQ(b->GetLast()->GetName(), u"c");
  EXPECT_EQ(t->GetLastChild()->GetName(), u"c");
  EXPECT_EQ(t->GetFirst()->GetName(), t->GetName());  // the root is alone at its level
  // Handles must therefore not be compared by pointer to learn whether they refer to the same
  // node. The lookup by A finds the node a, so the two pointers differ for one record.
  EXPECT_NE(t->GetChild(u"A").get(), a.get());        // every navigation gives a new handle
}

TEST(DataTreeNode, NamesIgnoreAsciiCaseAndFirstMatchWins) {
  IPtr<IQvDataTreeNode> t = NewDataTree();
  // Adding does not look for an equal name: both children stay, and a lookup returns the earlier
  // one, whose value is 1.
  t->AddChild(u"NAME")->SetAsInteger(1);
  t->AddChild(u"Name")->SetAsInteger(2);
  t->AddAttribute(u"ATTR")->SetAsInteger(3);
  t->AddAttribute(u"attr")->SetAsInteger(4);
  EXPECT_EQ(t->GetChild(u"name")->GetAsInteger(), 1);
  EXPECT_EQ(t->GetAttribute(u"Attr")->GetAsInteger(), 3);
  EXPECT_FALSE(t->GetChild(u"other"));
  EXPECT_FALSE(t->GetAttribute(u"other"));
  // One call removes one match. The second child, with value 2, then becomes the first match;
  // attributes behave alike and go from 3 to 4.
  t->DeleteChild(u"name");
  EXPECT_EQ(t->GetChild(u"NAME")->GetAsInteger(), 2);
  t->DeleteAttribute(u"ATTR");
  EXPECT_EQ(t->GetAttribute(u"ATTR")->GetAsInteger(), 4);
  t->AddChild(u"Čas");
  EXPECT_FALSE(t->GetChild(u"čas"));  // only ASCII letters fold
  EXPECT_TRUE(t->GetChild(u"ČAS"));
}

TEST(DataTreeNode, NamesAndTextsStopAtNul) {
  IPtr<IQvDataTreeNode> t = NewDataTree();
  // The explicit length is needed because a String made from the bare literal would already stop
  // at the zero, and the node would not be tested at all.
  IPtr<IQvDataTreeNode> c = t->AddChild(String(u"ab\0cd", 5));
  EXPECT_EQ(c->GetName(), u"ab");
  c->SetAsString(String(u"x\0y", 3));
  EXPECT_EQ(c->GetAsString(), u"x");
}

TEST(DataTreeNode, DeletingChildrenAndAttributes) {
  IPtr<IQvDataTreeNode> t = NewDataTree();
  // The nested child and its attribute give each deletion a subtree to release, not just a single
  // record.
  for (const char16_t* n : {u"a", u"b", u"c"}) t->AddChild(n)->AddChild(u"deep")->AddAttribute(u"x");
  for (const char16_t* n : {u"p", u"q", u"r"}) t->AddAttribute(n);
  // Taking out the middle node must join its neighbours in both directions; the attribute q below
  // plays the same part in its own list.
  t->GetChild(u"b")->Delete();
  EXPECT_EQ(ChildNames(t), (std::vector<String>{u"a", u"c"}));
  t->GetAttribute(u"q")->Delete();
  EXPECT_EQ(AttrNames(t), (std::vector<String>{u"p", u"r"}));
  IPtr<IQvDataTreeAttribute> r = t->GetLastAttribute();
  EXPECT_EQ(r->GetFirst()->GetName(), u"p");
  EXPECT_EQ(r->Add(u"s")->GetPrev()->GetName(), u"r");
  EXPECT_EQ(r->GetLast()->GetName(), u"s");
  t->DeleteChildren();
  t->DeleteAttributes();
  EXPECT_FALSE(t->GetFirstChild());
  EXPECT_FALSE(t->GetLastChild());
  EXPECT_FALSE(t->GetFirstAttribute());
  // Adding after a full clear shows that the link to the last child was reset as well; a stale one
  // would attach the new node to a deleted record.
  t->AddChild(u"again");
  EXPECT_EQ(ChildNames(t), (std::vector<String>{u"again"}));
}

TEST(DataTreeNode, HandlesOnDeletedRecordsRefuseUseButStaySafe) {
  IPtr<IQvDataTreeNode> t = NewDataTree();
  IPtr<IQvDataTreeNode> a = t->AddChild(u"a");
  IPtr<IQvDataTreeNode> deep = a->AddChild(u"deep");
  IPtr<IQvDataTreeAttribute> attr = deep->AddAttribute(u"x");
  IPtr<IQvDataTreeNode> other = t->GetChild(u"a");
  // The deletion takes the whole branch. It is felt by the handle used for it, by a second handle
  // on the same node, by the handle on the child below and by the one on that child's attribute.
  a->Delete();
  EXPECT_THROW(a->GetName(), vcl::EInvalidOperation);
  EXPECT_THROW(other->SetAsInteger(1), vcl::EInvalidOperation);
  EXPECT_THROW(deep->AddChild(u"z"), vcl::EInvalidOperation);
  EXPECT_THROW(attr->GetAsString(), vcl::EInvalidOperation);
  EXPECT_FALSE(t->GetFirstChild());
  IPtr<IQvDataTreeAttribute> b = t->AddAttribute(u"b");
  b->Delete();
  // Add would insert beside the attribute, and a deleted attribute has no place in a list any
  // more.
  EXPECT_THROW(b->Add(u"c"), vcl::EInvalidOperation);
  // The root has no parent: no sibling can be added and it cannot be deleted.
  EXPECT_THROW(t->AddNode(u"sibling"), vcl::EInvalidOperation);
  // The refused calls leave the tree as it is.
  EXPECT_THROW(t->Delete(), vcl::EInvalidOperation);
  // Releasing the handles (in any order) frees everything; ASan reports a leak or a double free.
  t = nullptr;
  // The handles on deleted records are released one by one after the handle on the root. The
  // variables a and b still hold theirs and let go when the test ends, in reverse order of
  // declaration.
  other = nullptr;
  attr = nullptr;
  deep = nullptr;
}

TEST(DataTreeNode, NotImplementedOperations) {
  IPtr<IQvDataTreeNode> t = NewDataTree();
  EXPECT_THROW(t->GetPreviewString(), vcl::ENotImplemented);
  // Assign fails with an assertion and not with ENotImplemented, so a caller that catches one of
  // the two does not catch both.
  EXPECT_THROW(t->Assign(NewDataTree()), vcl::EAssertionFailed);
}

// ---- values ----

struct ConversionRow {
  const char* name;
  // The setters capture nothing, so a plain function pointer is enough. They decide the stored
  // type, and the fields below hold what the reader of each type must return for it.
  void (*set)(IQvDataTreeNode&);
  vcl::Integer asInteger;
  vcl::Int64 asInt64;
  double asFloat;
  bool asBoolean;
  String asString;
  TBytes asData;
};

TEST(DataTreeValue, EveryTypeReadsAsEveryType) {
  // Integer keeps the low 32 bits of an Int64: 0x100000005 reads as 5. Floats are cut towards
  // zero, so 2.9 gives 2 and -2.9 gives -2. Text must be a whole number to read as one, so "12ab"
  // and "1.25" give 0. As a Boolean, text is true for a lone A in either case, hence false for
  // "42" and "Ano". Data is read as text with two bytes to a unit, low byte first.
  const ConversionRow rows[] = {
      {"integer", [](IQvDataTreeNode& AN) { AN.SetAsInteger(-2); }, -2, -2, -2, true, u"-2", {0xFE, 0xFF, 0xFF, 0xFF}},
      {"int64", [](IQvDataTreeNode& AN) { AN.SetAsInt64(0x100000005LL); }, 5, 0x100000005LL, 4294967301.0, true,
       u"4294967301", {5, 0, 0, 0, 1, 0, 0, 0}},
      {"float", [](IQvDataTreeNode& AN) { AN.SetAsFloat(2.9); }, 2, 2, 2.9, true, u"2.9",
       {0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x07, 0x40}},
      {"negative float", [](IQvDataTreeNode& AN) { AN.SetAsFloat(-2.9); }, -2, -2, -2.9, true, u"-2.9",
       {0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x07, 0xC0}},
      {"boolean", [](IQvDataTreeNode& AN) { AN.SetAsBoolean(true); }, 1, 1, 1, true, u"A", {1}},
      {"false", [](IQvDataTreeNode& AN) { AN.SetAsBoolean(false); }, 0, 0, 0, false, u"N", {0}},
      {"digits then letters", [](IQvDataTreeNode& AN) { AN.SetAsString(u"12ab"); }, 0, 0, 0, false, u"12ab",
       {'1', 0, '2', 0, 'a', 0, 'b', 0}},
      {"number text", [](IQvDataTreeNode& AN) { AN.SetAsString(u"42"); }, 42, 42, 42, false, u"42", {'4', 0, '2', 0}},
      {"float text", [](IQvDataTreeNode& AN) { AN.SetAsString(u"1.25"); }, 0, 0, 1.25, false, u"1.25",
       {'1', 0, '.', 0, '2', 0, '5', 0}},
      {"lower a", [](IQvDataTreeNode& AN) { AN.SetAsString(u"a"); }, 0, 0, 0, true, u"a", {'a', 0}},
      {"word", [](IQvDataTreeNode& AN) { AN.SetAsString(u"Ano"); }, 0, 0, 0, false, u"Ano", {'A', 0, 'n', 0, 'o', 0}},
      {"data as text", [](IQvDataTreeNode& AN) { AN.SetAsData({'1', 0, '7', 0}); }, 17, 17, 17, false, u"17",
       {'1', 0, '7', 0}},
      {"data A", [](IQvDataTreeNode& AN) { AN.SetAsData({'A', 0}); }, 0, 0, 0, true, u"A", {'A', 0}},
  };
  for (const ConversionRow& r : rows) {
    SCOPED_TRACE(r.name);
    // A new tree for each row keeps the type set by one row from influencing the next.
    IPtr<IQvDataTreeNode> t = NewDataTree();
    r.set(*t);
    EXPECT_EQ(t->GetAsInteger(), r.asInteger);
    EXPECT_EQ(t->GetAsInt64(), r.asInt64);
    EXPECT_DOUBLE_EQ(t->GetAsFloat(), r.asFloat);
    EXPECT_EQ(t->GetAsBoolean(), r.asBoolean);
    EXPECT_EQ(t->GetAsString(), r.asString);
    EXPECT_EQ(t->GetAsData(), r.asData);
    // None of the rows holds a GUID or its packed text, so reading one gives the null GUID without
    // raising.
    EXPECT_EQ(t->GetAsGUID(), vcl::TGUID());
    // Reading an enum follows the Integer value unchanged, negative numbers included; the cut to a
    // byte happens when an enum is set.
    EXPECT_EQ(t->GetAsEnum(), r.asInteger);
  }
}

TEST(DataTreeValue, GuidValues) {
  IPtr<IQvDataTreeNode> t = NewDataTree();
  t->SetAsGUID(kGuid);
  const String packed = qrl::QRLGuid::Pack(kGuid);
  EXPECT_EQ(t->GetAsString(), packed);
  EXPECT_EQ(t->GetAsString().size(), 26u);
  // A GUID is true when it is not null, but it has no numeric reading and gives 0 as an Integer.
  EXPECT_TRUE(t->GetAsBoolean());
  EXPECT_EQ(t->GetAsInteger(), 0);
  // The first three fields are stored low byte first, so 01234567 becomes 67 45 23 01, while the
  // last eight bytes keep their written order.
  EXPECT_EQ(t->GetAsData(),
            (TBytes{0x67, 0x45, 0x23, 0x01, 0xAB, 0x89, 0xEF, 0xCD, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}));
  t->SetAsGUID(vcl::TGUID());
  EXPECT_FALSE(t->GetAsBoolean());
  t->SetAsString(packed);
  EXPECT_EQ(t->GetAsGUID(), kGuid);
  // The packed text has 26 characters; with one missing it is no longer accepted, and the null
  // GUID comes back instead of an exception.
  t->SetAsString(packed.substr(0, 25));
  EXPECT_EQ(t->GetAsGUID(), vcl::TGUID());
}

TEST(DataTreeValue, EnumStoresTheLowByteAsInteger) {
  IPtr<IQvDataTreeNode> t = NewDataTree();
  // 0x1FF is 511; its low byte is 0xFF, so 255 is stored. The value still takes the four bytes of
  // an Integer.
  t->SetAsEnum(0x1FF);
  EXPECT_EQ(t->GetAsInteger(), 0xFF);
  EXPECT_EQ(t->GetAsData().size(), 4u);
}

TEST(DataTreeValue, FloatsOutsideTheIntegerRangeRefuseIntegerReads) {
  // The last value is finite but far beyond 64 bits, so it is refused just like NaN and infinity
  // instead of giving an arbitrary number.
  for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300}) {
    IPtr<IQvDataTreeNode> t = NewDataTree();
    t->SetAsFloat(v);
    EXPECT_THROW(t->GetAsInteger(), vcl::EInvalidOp);
    EXPECT_THROW(t->GetAsInt64(), vcl::EInvalidOp);
  }
  IPtr<IQvDataTreeNode> t = NewDataTree();
  // The sum is 4294967299.5, cut to 4294967299, which is 2 to the power 32 plus 3. It fits 64
  // bits, so the Integer read keeps the low half, 3, and does not raise.
  t->SetAsFloat(4294967296.0 + 3.5);  // the low 32 bits of the truncated value
  EXPECT_EQ(t->GetAsInteger(), 3);
}

// ---- writing and reading by name ----

TEST(DataTreeNamed, ValuesEqualToTheDefaultAreNotStored) {
  IPtr<IQvDataTreeNode> t = NewDataTree();
  // The last argument is the default, and a value equal to it creates no child at all.
  t->WriteInteger(u"i", 0, 0);
  t->WriteInt64(u"l", 9, 9);
  t->WriteFloat(u"f", 1.5, 1.5);
  t->WriteBoolean(u"b", true, true);
  t->WriteString(u"s", u"x", u"x");
  // The writers without a default argument have a fixed one: empty data, the null GUID and the
  // empty set. For the enum it is the value 0.
  t->WriteData(u"d", {});
  t->WriteGUID(u"g", vcl::TGUID());
  t->WriteEnum(u"e", 0, {u"a", u"b"});
  t->WriteSet(u"set", 0);
  EXPECT_FALSE(t->GetFirstChild());
  // The writer left out 0, but the reader answers with its own 11. Both sides must therefore pass
  // the same default, or the value changes on the way.
  EXPECT_EQ(t->ReadInteger(u"i", 11), 11);
  EXPECT_EQ(t->ReadString(u"s", u"dflt"), u"dflt");
  EXPECT_EQ(t->ReadData(u"d"), TBytes());
  EXPECT_EQ(t->ReadGUID(u"g"), vcl::TGUID());

  // NaN does not compare equal even to itself, so the check against the default cannot leave it
  // out.
  t->WriteFloat(u"nan", std::nan(""), std::nan(""));  // a NaN always differs
  EXPECT_TRUE(std::isnan(t->ReadFloat(u"nan", 0)));
  t->WriteString(u"case", u"Abc", u"abc");  // strings compare exactly
  EXPECT_EQ(t->ReadString(u"case", u""), u"Abc");
}

TEST(DataTreeNamed, WritesUpdateInPlaceAndDefaultsDelete) {
  IPtr<IQvDataTreeNode> t = NewDataTree();
  t->WriteInteger(u"n", 5, 0);
  t->WriteString(u"other", u"x", u"");
  // The name matches without regard to case, so the existing child is updated and keeps both its
  // place and its spelling n.
  t->WriteInteger(u"N", 5, 0);
  EXPECT_EQ(ChildNames(t), (std::vector<String>{u"n", u"other"}));
  t->WriteString(u"n", u"text", u"");  // the writer's type replaces the old one
  EXPECT_EQ(t->GetChild(u"n")->GetAsString(), u"text");
  // The default -1 is for a missing child. This one exists, and its text is no number, so the
  // result is 0.
  EXPECT_EQ(t->ReadInteger(u"n", -1), 0);
  // Writing the default removes the earlier value. If the child merely stayed, the next read would
  // return old text instead of the default.
  t->WriteString(u"n", u"", u"");
  EXPECT_EQ(ChildNames(t), (std::vector<String>{u"other"}));
  EXPECT_EQ(t->ReadString(u"n", u"dflt"), u"dflt");
}

TEST(DataTreeNamed, RoundTripOfEveryWriter) {
  IPtr<IQvDataTreeNode> t = NewDataTree();
  t->WriteInteger(u"i", -7, 0);
  t->WriteInt64(u"l", 1LL << 40, 0);
  t->WriteFloat(u"f", 0.1, 0);
  // False is stored here because the default is true; a writer that skipped false values outright
  // would fail the read below.
  t->WriteBoolean(u"b", false, true);
  t->WriteString(u"s", u"Žluťoučký", u"");
  t->WriteData(u"d", {1, 2, 3});
  t->WriteGUID(u"g", kGuid);
  t->WriteEnum(u"e", 3, {});
  t->WriteSet(u"set", 0x81);
  EXPECT_EQ(t->ReadInteger(u"i", 0), -7);
  EXPECT_EQ(t->ReadInt64(u"l", 0), 1LL << 40);
  // The comparison is exact, with no tolerance: the stored value is the same double that was
  // written.
  EXPECT_EQ(t->ReadFloat(u"f", 0), 0.1);
  EXPECT_FALSE(t->ReadBoolean(u"b", true));
  EXPECT_EQ(t->ReadString(u"s", u""), u"Žluťoučký");
  EXPECT_EQ(t->ReadData(u"d"), (TBytes{1, 2, 3}));
  EXPECT_EQ(t->ReadGUID(u"g"), kGuid);
  EXPECT_EQ(t->ReadEnum(u"e", {}), 3);
  EXPECT_EQ(t->ReadSet(u"set"), 0x81);
}

TEST(DataTreeNamed, AttributesFollowTheSameRules) {
  IPtr<IQvDataTreeNode> t = NewDataTree();
  t->WriteIntegerAttribute(u"i", 5, 0);
  t->WriteIntegerAttribute(u"I", 6, 0);
  t->WriteInt64Attribute(u"l", -(1LL << 40), 0);
  t->WriteFloatAttribute(u"f", 2.5, 0);
  t->WriteBooleanAttribute(u"b", true, false);
  t->WriteStringAttribute(u"s", u"v", u"");
  t->WriteGUIDAttribute(u"g", kGuid);
  t->WriteEnumAttribute(u"e", 2, {});
  // The value equals its default, so the attribute is not created and its name is missing from the
  // list below.
  t->WriteStringAttribute(u"gone", u"", u"");
  EXPECT_EQ(AttrNames(t), (std::vector<String>{u"i", u"l", u"f", u"b", u"s", u"g", u"e"}));
  EXPECT_FALSE(t->GetFirstChild());
  EXPECT_EQ(t->ReadIntegerAttribute(u"i", 0), 6);
  EXPECT_EQ(t->ReadInt64Attribute(u"l", 0), -(1LL << 40));
  EXPECT_EQ(t->ReadFloatAttribute(u"f", 0), 2.5);
  EXPECT_TRUE(t->ReadBooleanAttribute(u"b", false));
  EXPECT_EQ(t->ReadStringAttribute(u"s", u""), u"v");
  EXPECT_EQ(t->ReadGUIDAttribute(u"g"), kGuid);
  EXPECT_EQ(t->ReadEnumAttribute(u"e", {}), 2);
  EXPECT_EQ(t->ReadStringAttribute(u"gone", u"d"), u"d");
  EXPECT_EQ(t->ReadGUIDAttribute(u"none"), vcl::TGUID());
  // The default deletes an attribute that was stored before, just as it deletes a child.
  t->WriteIntegerAttribute(u"i", 0, 0);
  EXPECT_FALSE(t->GetAttribute(u"i"));
}

// ---- extensions ----

struct IQvProbe : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{5B0F7D3A-2C41-4E6B-9A8D-1F3E5C7B9D20}");
  virtual int Id() = 0;

 protected:
  // Being protected and not virtual, the destructor keeps code from deleting an object through
  // this interface; its life is governed by reference counting.
  ~IQvProbe() = default;
};

class TProbe : public vcl::TInterfacedObject, public IQvProbe {
  VCL_CLASS(TProbe, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvProbe)
 public:
  // The number tells the tests which of several extensions has answered a query.
  explicit TProbe(int AId) : FId(AId) {}
  int Id() override { return FId; }

 private:
  int FId;
};

TEST(DataTreeNode, ExtensionsAnswerInterfacesForEveryHandleOfTheTree) {
  IPtr<IQvDataTreeNode> t = NewDataTree();
  IPtr<IQvDataTreeNode> c = t->AddChild(u"c");
  // Without an extension the query fails, so the later successes come from the extensions and not
  // from the node itself.
  EXPECT_FALSE(vcl::Supports<IQvProbe>(c));
  IPtr<vcl::IInterface> first(vcl::New<TProbe>(1));
  IPtr<vcl::IInterface> second(vcl::New<TProbe>(2));
  t->AddExtension(first);
  // One extension is added through the root and the other through a child, yet both land in the
  // same list. The query on c below is answered by the one added through t.
  c->AddExtension(second);
  IPtr<IQvProbe> probe;
  ASSERT_TRUE(vcl::Supports<IQvProbe>(c, probe));
  EXPECT_EQ(probe->Id(), 1);  // in the order added
  EXPECT_TRUE(vcl::Supports<data::IQvBinaryDataTreeNode>(c));  // own interfaces first
  // The pointer passed here differs from the one that was added, although the object is the same.
  // Removal must thus go by object identity and not by pointer value; the second extension then
  // answers.
  c->RemoveExtension(first.As<IQvProbe>());  // named through another of its interfaces
  ASSERT_TRUE(vcl::Supports<IQvProbe>(t, probe));
  EXPECT_EQ(probe->Id(), 2);
  t->RemoveExtension(second);
  EXPECT_FALSE(vcl::Supports<IQvProbe>(t));
}

// An extension that, while it is asked, takes itself out of the tree's list or adds others to it.
class TChangingExtension : public vcl::TInterfacedObject {
  VCL_CLASS(TChangingExtension, vcl::TInterfacedObject)
 public:
  enum TChange { cRemoveItself, cAddOthers };
  // The node is taken by value and moved into the field, so the extension holds a handle of its
  // own until its first query.
  TChangingExtension(IPtr<IQvDataTreeNode> ANode, TChange AChange) : FNode(std::move(ANode)), FChange(AChange) {}
  // The change to the list happens in the middle of the tree's walk over it. Afterwards the base
  // class answers as usual; this class declares no IQvProbe, so the walk has to go on to the next
  // extension.
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override {
    // Moving the field out first leaves it empty, so a query that comes back while the list is
    // being changed skips this branch. It also ends the circle of the tree holding the extension
    // and the extension holding the tree.
    if (IPtr<IQvDataTreeNode> node = std::move(FNode)) {  // once, and without keeping the tree alive
      if (FChange == cRemoveItself)
        node->RemoveExtension(IPtr<vcl::IInterface>(this));
      else
        for (int i = 0; i < 20; ++i) node->AddExtension(IPtr<vcl::IInterface>(vcl::New<TProbe>(100 + i)));
    }
    return vcl::TInterfacedObject::QueryInterface(AIid, AObj);
  }

 private:
  IPtr<IQvDataTreeNode> FNode;
  TChange FChange;
};

TEST(DataTreeNode, AnExtensionMayChangeTheListWhileItIsAsked) {
  // Removal shortens the list under the walk, and adding twenty entries may make it move in
  // memory. Walking the live list by position or by pointer could skip the probe or read freed
  // storage.
  for (auto change : {TChangingExtension::cRemoveItself, TChangingExtension::cAddOthers}) {
    SCOPED_TRACE(change);
    IPtr<IQvDataTreeNode> t = NewDataTree();
    IPtr<vcl::IInterface> changing(vcl::New<TChangingExtension>(t, change));
    t->AddExtension(changing);
    t->AddExtension(IPtr<vcl::IInterface>(vcl::New<TProbe>(7)));
    // The extensions present when the question came are asked, each once, in order.
    IPtr<IQvProbe> probe;
    EXPECT_TRUE(vcl::Supports<IQvProbe>(t, probe));
    // Probe 7 stands behind the changing extension, so it must be reached in both runs. The probes
    // added during the query have numbers from 100 up, and one of them answering would show here.
    // The check for null keeps a failed query from crashing the test.
    if (probe) EXPECT_EQ(probe->Id(), 7);
  }
}

TEST(DataTreeNode, AnExtensionThatIsAHandleOfTheSameTreeIsAskedOnce) {
  IPtr<IQvDataTreeNode> t = NewDataTree();
  IPtr<IQvDataTreeNode> c = t->AddChild(u"c");
  // The handle forwards queries to the extensions of its tree, and it is one of them itself.
  // Unless the repeated question is noticed, it would go round without end.
  t->AddExtension(c);
  EXPECT_FALSE(vcl::Supports<IQvProbe>(t));
  t->AddExtension(IPtr<vcl::IInterface>(vcl::New<TProbe>(3)));
  IPtr<IQvProbe> probe;
  ASSERT_TRUE(vcl::Supports<IQvProbe>(c, probe));
  EXPECT_EQ(probe->Id(), 3);
  // The list holds the handle and the handle keeps the tree alive, so the tree would not be freed
  // until this entry is taken out.
  t->RemoveExtension(c);
}

// ---- the binary form ----

TBytes B(std::initializer_list<int> ABytes) {
  TBytes out;
  // Numbers and character constants are given as int and cut to a byte here, so the rows must stay
  // within 0 to 255 to come through unchanged.
  for (int b : ABytes) out.push_back(static_cast<uint8_t>(b));
  return out;
}

TEST(DataTreeBinary, ExactBytes) {
  struct Row {
    const char* name;
    // The function prepares the root, and the bytes after it are what saving that root must
    // produce.
    void (*build)(IQvDataTreeNode&);
    TBytes bytes;
  };
  const Row rows[] = {
      {"named root", [](IQvDataTreeNode& AN) { AN.SetName(u"A"); },
       B({0x06, 0x01, 0x41, 0x02, 0x00, 0x02, 0x00, 0x01, 0x00, 0x01, 0x00})},
      {"unnamed root", [](IQvDataTreeNode&) {},
       B({0x12, 0, 0, 0, 0, 0x02, 0x00, 0x02, 0x00, 0x01, 0x00, 0x01, 0x00})},
      {"ascii text", [](IQvDataTreeNode& AN) { AN.SetName(u"A"); AN.SetAsString(u"ABC"); },
       B({0x06, 0x01, 0x41, 0x02, 0x04, 0x06, 0x03, 0x41, 0x42, 0x43, 0x01, 0x00, 0x01, 0x00})},
      {"czech text", [](IQvDataTreeNode& AN) { AN.SetName(u"A"); AN.SetAsString(u"čř"); },
       B({0x06, 0x01, 0x41, 0x02, 0x04, 0x12, 2, 0, 0, 0, 0x0D, 0x01, 0x59, 0x01, 0x01, 0x00, 0x01, 0x00})},
      {"mixed text", [](IQvDataTreeNode& AN) { AN.SetName(u"A"); AN.SetAsString(u"abč"); },
       B({0x06, 0x01, 0x41, 0x02, 0x04, 0x14, 4, 0, 0, 0, 'a', 'b', 0xC4, 0x8D, 0x01, 0x00, 0x01, 0x00})},
      {"integer 300", [](IQvDataTreeNode& AN) { AN.SetName(u"A"); AN.SetAsInteger(300); },
       B({0x06, 0x01, 0x41, 0x02, 0x00, 0x03, 0x2C, 0x01, 0x01, 0x00, 0x01, 0x00})},
      {"integer -1", [](IQvDataTreeNode& AN) { AN.SetName(u"A"); AN.SetAsInteger(-1); },
       B({0x06, 0x01, 0x41, 0x02, 0x00, 0x02, 0xFF, 0x01, 0x00, 0x01, 0x00})},
      {"int64 2^32", [](IQvDataTreeNode& AN) { AN.SetName(u"A"); AN.SetAsInt64(1LL << 32); },
       B({0x06, 0x01, 0x41, 0x02, 0x01, 0x13, 0, 0, 0, 0, 1, 0, 0, 0, 0x01, 0x00, 0x01, 0x00})},
      {"small int64", [](IQvDataTreeNode& AN) { AN.SetName(u"A"); AN.SetAsInt64(70000); },
       B({0x06, 0x01, 0x41, 0x02, 0x01, 0x04, 0x70, 0x11, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00})},
      {"empty data", [](IQvDataTreeNode& AN) { AN.SetName(u"A"); AN.SetAsData({}); },
       B({0x06, 0x01, 0x41, 0x02, 0x06, 0x02, 0x00, 0x01, 0x00, 0x01, 0x00})},
      {"data", [](IQvDataTreeNode& AN) { AN.SetName(u"A"); AN.SetAsData({9, 8}); },
       B({0x06, 0x01, 0x41, 0x02, 0x06, 0x02, 0x02, 9, 8, 0x01, 0x00, 0x01, 0x00})},
      {"float 1.5", [](IQvDataTreeNode& AN) { AN.SetName(u"A"); AN.SetAsFloat(1.5); },
       B({0x06, 0x01, 0x41, 0x02, 0x02, 0x05, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F, 0x01, 0x00, 0x01, 0x00})},
      // The 80-bit form of values at the edges of binary64 (bytes as the x87 stores them).
      {"float 0.1", [](IQvDataTreeNode& AN) { AN.SetName(u"A"); AN.SetAsFloat(0.1); },
       B({0x06, 0x01, 0x41, 0x02, 0x02, 0x05, 0x00, 0xD0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F, 0x01, 0x00, 0x01, 0x00})},
      {"float -0", [](IQvDataTreeNode& AN) { AN.SetName(u"A"); AN.SetAsFloat(-0.0); },
       B({0x06, 0x01, 0x41, 0x02, 0x02, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x80, 0x01, 0x00, 0x01, 0x00})},
      {"float infinity", [](IQvDataTreeNode& AN) { AN.SetName(u"A"); AN.SetAsFloat(HUGE_VAL); },
       B({0x06, 0x01, 0x41, 0x02, 0x02, 0x05, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F, 0x01, 0x00, 0x01, 0x00})},
      {"float smallest subnormal", [](IQvDataTreeNode& AN) { AN.SetName(u"A"); AN.SetAsFloat(5e-324); },
       B({0x06, 0x01, 0x41, 0x02, 0x02, 0x05, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xCD, 0x3B, 0x01, 0x00, 0x01, 0x00})},
      {"float 1e308", [](IQvDataTreeNode& AN) { AN.SetName(u"A"); AN.SetAsFloat(1e308); },
       B({0x06, 0x01, 0x41, 0x02, 0x02, 0x05, 0x00, 0x00, 0x45, 0x5E, 0x2F, 0x9C, 0x67, 0x8E, 0xFE, 0x43, 0x01, 0x00, 0x01, 0x00})},
      {"boolean", [](IQvDataTreeNode& AN) { AN.SetName(u"A"); AN.SetAsBoolean(true); },
       B({0x06, 0x01, 0x41, 0x02, 0x03, 0x09, 0x01, 0x00, 0x01, 0x00})},
      {"attribute and child",
       [](IQvDataTreeNode& AN) {
         AN.SetName(u"A");
         // An attribute and a child in one tree show the order of the two lists, which the rows
         // with empty lists cannot.
         AN.AddAttribute(u"x")->SetAsBoolean(false);
         AN.AddChild(u"c");
       },
       B({0x06, 0x01, 0x41, 0x02, 0x00, 0x02, 0x00,                    // root head
          0x01, 0x06, 0x01, 'x', 0x02, 0x03, 0x08, 0x00,               // attributes
          0x01, 0x06, 0x01, 'c', 0x02, 0x00, 0x02, 0x00, 0x01, 0x00, 0x01, 0x00,  // child
          0x00})},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    IPtr<IQvDataTreeNode> t = NewDataTree();
    r.build(*t);
    // Saving is checked against fixed bytes and not just against the loader, since a matching
    // mistake in both would survive a plain round trip.
    EXPECT_EQ(Save(t), r.bytes);
    IPtr<IQvDataTreeNode> back = Load(r.bytes);
    // Saving what was loaded must give the same bytes again, so the load keeps the type as well as
    // the value: a small Int64 stays an Int64, and the sign of -0 is not lost.
    EXPECT_EQ(Save(back), r.bytes);
  }
}

TEST(DataTreeBinary, GuidIsWrittenPacked) {
  IPtr<IQvDataTreeNode> t = NewDataTree();
  t->SetName(u"A");
  t->SetAsGUID(kGuid);
  const TBytes bytes = Save(t);
  // The size is asserted first because the lines below index into the bytes. The 26 in the sum is
  // the length of the packed text.
  ASSERT_EQ(bytes.size(), 3u + 2 + 2 + 26 + 4);
  EXPECT_EQ(bytes[5], 0x06);
  EXPECT_EQ(bytes[6], 26);
  // Reading back unpacks the text, so the GUID survives although its 16 raw bytes are not what is
  // stored.
  EXPECT_EQ(Load(bytes)->GetAsGUID(), kGuid);
}

TEST(DataTreeBinary, LongTextsAndRoundTripOfAWholeTree) {
  IPtr<IQvDataTreeNode> t = NewDataTree();
  t->SetName(u"root");
  // A length of 300 does not fit one byte, whose limit is 255, so this text needs the longer form
  // checked below.
  t->AddChild(u"long")->SetAsString(String(300, u'x'));
  IPtr<IQvDataTreeNode> sub = t->AddChild(u"sub");
  sub->WriteFloat(u"f", -0.1, 0);
  sub->WriteGUIDAttribute(u"g", kGuid);
  sub->AddAttribute(u"d");  // attributes can carry any type in the binary form
  sub->AddChild(u"leaf")->AddChild(u"deeper")->SetAsData({0, 1, 2});
  // The value is negative and beyond 32 bits, so both a lost sign and a cut to Integer would be
  // noticed. It is also the last child, read correctly only if the nested branch before it was
  // closed properly.
  t->AddChild(u"last")->SetAsInt64(-(1LL << 50));
  const TBytes bytes = Save(t);
  EXPECT_EQ(bytes[21], 0x0C);  // the 300-character text after "long"'s name and type tag
  IPtr<IQvDataTreeNode> back = Load(bytes);
  // Equal bytes cover the whole tree at once; the reads that follow show that the values are found
  // under the right nodes.
  EXPECT_EQ(Save(back), bytes);
  EXPECT_EQ(back->GetChild(u"long")->GetAsString(), String(300, u'x'));
  EXPECT_EQ(back->GetChild(u"sub")->ReadFloat(u"f", 0), -0.1);
  EXPECT_EQ(back->GetChild(u"sub")->ReadGUIDAttribute(u"g"), kGuid);
  EXPECT_EQ(back->GetChild(u"sub")->GetChild(u"leaf")->GetChild(u"deeper")->GetAsData(), (TBytes{0, 1, 2}));
  EXPECT_EQ(back->GetLastChild()->GetAsInt64(), -(1LL << 50));
}

TEST(DataTreeBinary, SavingAChildWritesOnlyItsSubtree) {
  IPtr<IQvDataTreeNode> t = NewDataTree();
  t->AddChild(u"before");
  IPtr<IQvDataTreeNode> c = t->AddChild(u"c");
  c->AddChild(u"g")->SetAsInteger(4);
  t->AddChild(u"after");
  // The saved child becomes the root of the new tree. Its siblings before and after must not
  // appear, which a writer that follows the sibling links from the starting node would get wrong.
  IPtr<IQvDataTreeNode> back = Load(Save(c));
  EXPECT_EQ(back->GetName(), u"c");
  EXPECT_EQ(ChildNames(back), (std::vector<String>{u"g"}));
  EXPECT_EQ(back->ReadInteger(u"g", 0), 4);
}

TEST(DataTreeBinary, LoadingAppendsAfterExistingContent) {
  IPtr<IQvDataTreeNode> src = NewDataTree();
  src->SetName(u"new");
  src->SetAsString(u"v");
  src->AddAttribute(u"na");
  src->AddChild(u"nc");
  IPtr<IQvDataTreeNode> t = NewDataTree();
  t->SetName(u"old");
  t->AddAttribute(u"oa");
  t->AddChild(u"oc");
  vcl::TBytesStream s(Save(src));
  // The root's name and value are replaced, while attributes and children are added behind those
  // already there. Loading twice into one tree therefore doubles its contents; a clean result
  // needs a new tree.
  t->LoadFromStream(s);
  EXPECT_EQ(t->GetName(), u"new");
  EXPECT_EQ(t->GetAsString(), u"v");
  EXPECT_EQ(AttrNames(t), (std::vector<String>{u"oa", u"na"}));
  EXPECT_EQ(ChildNames(t), (std::vector<String>{u"oc", u"nc"}));
}

TEST(DataTreeBinary, StreamIsLeftJustAfterTheNode) {
  IPtr<IQvDataTreeNode> t = NewDataTree();
  t->SetName(u"A");
  TBytes bytes = Save(t);
  const size_t nodeSize = bytes.size();
  bytes.insert(bytes.end(), 2000, 0xAB);  // more than the reader's read-ahead
  vcl::TBytesStream s(bytes);
  NewDataTree()->LoadFromStream(s);
  // The reader fetches more bytes than the node needs, so the load has to move the stream back by
  // the unused part. Otherwise whatever follows the node could not be read from the stream.
  EXPECT_EQ(s.Position(), static_cast<vcl::Int64>(nodeSize));
}

TEST(DataTreeBinary, EmbeddedInALargerStream) {
  IPtr<IQvDataTreeNode> t = NewDataTree();
  t->WriteString(u"s", u"inside", u"");
  t->AddChild(u"c")->AddAttribute(u"a")->SetAsInteger(3);
  vcl::TBytesStream s;
  {
    // With a buffer of 16 bytes the node does not fit in one go, so writing and reading are tested
    // across buffer borders.
    vcl::TWriter w(s, 16);
    w.WriteInteger(111);
    // The node goes through the caller's writer and not directly to the stream, where it would
    // overtake the number still waiting in the buffer.
    t.As<data::IQvBinaryDataTreeNode>()->SaveToWriter(w);
    w.WriteString(u"after");
    // What is left in the buffer must reach the stream before its size is checked and it is read
    // again.
    w.FlushBuffer();
  }
  // The number takes 2 bytes and the text after it 7, so the node adds exactly the bytes it has
  // when saved alone, with no header or padding.
  EXPECT_EQ(s.Size(), static_cast<vcl::Int64>(2 + Save(t).size() + 7));
  s.SetPosition(0);
  vcl::TReader r(s, 16);
  EXPECT_EQ(r.ReadInteger(), 111);
  IPtr<IQvDataTreeNode> back = NewDataTree();
  // The same reader must be used on, because it has already fetched part of the node and the
  // stream itself stands further ahead.
  back.As<data::IQvBinaryDataTreeNode>()->LoadFromReader(r);
  // This read succeeds only if the load stopped exactly at the end of the node.
  EXPECT_EQ(r.ReadString(), u"after");
  EXPECT_EQ(Save(back), Save(t));
}

TEST(DataTreeBinary, ReadersAcceptWiderForms) {
  // A name in the 8-bit form (code page 1250), a Double for a float, an Int32 where Int8 would do.
  const TBytes bytes = B({0x06, 0x01, 0x9A, 0x04, 0x02, 0, 0, 0, 0x15, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F,
                          0x01, 0x00, 0x01, 0x00});
  IPtr<IQvDataTreeNode> t = Load(bytes);
  // The byte 0x9A is š in code page 1250; taken as a plain character number it would give a
  // control character.
  EXPECT_EQ(t->GetName(), u"š");
  EXPECT_EQ(t->GetAsFloat(), 1.5);
  // A negative data count reads as empty data.
  IPtr<IQvDataTreeNode> d = Load(B({0x06, 0x00, 0x02, 0x06, 0x02, 0xFF, 0x01, 0x00, 0x01, 0x00}));
  EXPECT_EQ(d->GetAsData(), TBytes());
}

TEST(DataTreeBinary, MalformedInputIsRefused) {
  struct Row {
    const char* name;
    TBytes bytes;
    const char16_t* message;
  };
  // The huge counts announce 0x7FFFFFFF units while one or two bytes follow. The load must end in
  // the ordinary read error, so the announced size cannot be relied on before the bytes have
  // arrived.
  const Row rows[] = {
      {"empty", {}, u"Stream read error"},
      {"ends after the name", B({0x06, 0x01, 0x41}), u"Stream read error"},
      {"boolean tag wrong", B({0x06, 0x00, 0x02, 0x03, 0x02, 0x01, 0x01, 0x00, 0x01, 0x00}), u"Invalid property value"},
      {"no attribute list", B({0x06, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00}), u"Invalid property value"},
      {"huge data count", B({0x06, 0x00, 0x02, 0x06, 0x04, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2}), u"Stream read error"},
      {"huge text length", B({0x14, 0xFF, 0xFF, 0xFF, 0x7F, 0x41}), u"Stream read error"},
      {"unclosed child list", B({0x06, 0x00, 0x02, 0x00, 0x02, 0x00, 0x01, 0x00, 0x01,
                                 0x06, 0x00, 0x02, 0x00, 0x02, 0x00, 0x01, 0x00, 0x01}),
       u"Stream read error"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    try {
      Load(r.bytes);
      // Reaching this line means the load accepted the bytes. Exceptions of other types are not
      // caught below and fail the test as well.
      ADD_FAILURE() << "loaded";
    } catch (const vcl::EReadError& e) {
      EXPECT_EQ(e.Message(), r.message);
    }
  }
  // An unknown type tag raises an assertion failure and not a read error, so it cannot share the
  // loop above.
  EXPECT_THROW(Load(B({0x06, 0x00, 0x02, 0x07, 0x02, 0x00})), vcl::EAssertionFailed);  // type tag 7
}

TEST(DataTreeBinary, PartialLoadKeepsWhatWasRead) {
  IPtr<IQvDataTreeNode> src = NewDataTree();
  src->AddChild(u"one")->SetAsInteger(1);
  src->AddChild(u"two")->SetAsInteger(2);
  TBytes bytes = Save(src);
  // The cut falls behind the values of both children, so they are complete when the input runs
  // out.
  bytes.erase(bytes.end() - 3, bytes.end());
  IPtr<IQvDataTreeNode> t = NewDataTree();
  vcl::TBytesStream s(bytes);
  EXPECT_THROW(t->LoadFromStream(s), vcl::EReadError);
  // A failed load is not undone: the nodes read so far stay in the tree. A caller that needs all
  // or nothing should load into a new tree and drop it on failure.
  EXPECT_EQ(ChildNames(t), (std::vector<String>{u"one", u"two"}));
}

TEST(DataTreeBinary, DeepTreesNeedNoRecursion) {
  IPtr<IQvDataTreeNode> t = NewDataTree();
  IPtr<IQvDataTreeNode> n = t;
  // With one call per level, 200000 levels would be likely to exhaust the stack. Saving, loading
  // and finally freeing the two trees have to walk the links in a loop instead.
  for (int i = 0; i < 200000; ++i) n = n->AddChild(u"d");
  // The handle on the deepest node goes first, so that t alone holds the tree when the test ends.
  n = nullptr;
  const TBytes bytes = Save(t);
  IPtr<IQvDataTreeNode> back = Load(bytes);
  EXPECT_EQ(Save(back).size(), bytes.size());
}

TEST(DataTreeBinary, Files) {
  ostest::TempFolder T;
  const String file = T / "tree.bin";
  IPtr<IQvDataTreeNode> t = NewDataTree();
  t->WriteString(u"s", u"value", u"");
  t->SaveToFile(file);
  // The second save has one more child than the first. The file must then match the tree as it is
  // now, which appending to the old file would not achieve.
  t->WriteInteger(u"i", 1, 0);
  t->SaveToFile(file);  // an existing file is replaced
  IPtr<IQvDataTreeNode> back = NewDataTree();
  back->LoadFromFile(file);
  EXPECT_EQ(Save(back), Save(t));
  EXPECT_THROW(NewDataTree()->LoadFromFile(T / "missing.bin"), vcl::EFOpenError);
  // Saving does not create missing folders. The error differs from that of a failed load, so
  // callers can tell which direction failed.
  EXPECT_THROW(t->SaveToFile(T / "no/such/folder.bin"), vcl::EFCreateError);
}

}  // namespace

TEST(DataTreeBinary, TextsKeepEveryUnitThroughTheBinaryForm) {
  // Names, values and attributes alike; a surrogate without its partner is a unit like any other.
  const String texts[] = {
      String(u"ab") + char16_t(0xD800),                 // lone high surrogate after ASCII
      String(u"abc") + char16_t(0xDC00) + u"x",         // lone low surrogate inside
      String(1, char16_t(0xD800)),                      // nothing else
      String(u"Účet ") + char16_t(0xDBFF),              // after a letter needing two bytes
      String(u"a\x01\x1F") + char16_t(0xFFFE),          // control characters, a non-character
      u"ab\U0010FFFFz",                                 // a proper pair
  };
  // None of the texts contains a zero unit, because names and texts end there and the comparison
  // would fail for that reason alone.
  for (const String& text : texts) {
    SCOPED_TRACE(::testing::Message() << "text of " << text.size() << " units");
    IPtr<IQvDataTreeNode> t = NewDataTree();
    // The same text serves as name, value, attribute name and attribute value, so each of the four
    // places must keep a lone surrogate instead of replacing it.
    t->SetName(text);
    t->SetAsString(text);
    t->AddAttribute(text)->SetAsString(text);
    IPtr<IQvDataTreeNode> back = Load(Save(t));
    EXPECT_EQ(back->GetName(), text);
    EXPECT_EQ(back->GetAsString(), text);
    // The assertion ends the test when the attribute is missing, since the two checks after it
    // dereference the handle.
    ASSERT_TRUE(back->GetFirstAttribute());
    EXPECT_EQ(back->GetFirstAttribute()->GetName(), text);
    EXPECT_EQ(back->GetFirstAttribute()->GetAsString(), text);
  }
}
