// The XML tree: cursor, editing, bookmarks and paths, parsing and the writer.
#include "data/XMLTree.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PipeWaiters.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "data/QvExpat.h"

namespace {

using data::TQvXMLTree;
using vcl::String;

// Returns the bytes as they went to the stream, not decoded text, so that tests can compare the
// output byte for byte in any page. An empty AEncoding, as in Save(t, {}), writes in the encoding
// the loaded document declared.
std::string Save(TQvXMLTree& AT, const String& AEncoding = u"UTF-8") {
  vcl::TBytesStream m;
  AT.SaveToStream(&m, AEncoding);
  const vcl::TBytes b = m.Bytes();
  return std::string(b.begin(), b.end());
}

// AXml is raw bytes in whatever encoding the test needs. With AEncoding empty the reader goes by
// the document itself; a given one wins over the declaration.
void LoadText(TQvXMLTree& AT, std::string_view AXml, const String& AEncoding = {}) {
  vcl::TBytesStream m(vcl::TBytes(AXml.begin(), AXml.end()));
  AT.LoadFromStream(&m, AEncoding);
}

/// AS with the markup characters as the writer escapes them.
std::u16string Escaped(std::u16string_view AS) {
  // Quotes, tabs and line breaks pass through unchanged, though the writer replaces them in
  // attribute values, so this fits only values without them.
  std::u16string r;
  for (char16_t c : AS) {
    switch (c) {
      case u'<': r += u"&lt;"; break;
      case u'>': r += u"&gt;"; break;
      case u'&': r += u"&amp;"; break;
      default: r += c;
    }
  }
  return r;
}

// Lists the children of the current element in order, and gives an empty list for an element with
// none. The bookmark puts the cursor back, so a test can call this between two steps without
// disturbing them.
std::vector<String> ChildNames(TQvXMLTree& AT) {
  std::vector<String> names;
  AT.PushBookmark();
  if (AT.GoToFirstChildElement()) {
    // GoToFirstChildElement already stands on the first child, so its name is taken before the
    // first step to a sibling.
    do names.push_back(AT.GetElementName());
    while (AT.GoToNextSiblingElement());
  }
  AT.PopBookmark();
  return names;
}

// ---- editing ----

TEST(XMLTreeTest, CreatingSiblingsAndChildren) {
  TQvXMLTree t;
  EXPECT_TRUE(t.IsEmpty());
  // With no root there is nowhere to go, which is an answer of false; making a child without a
  // current element is a misuse and asserts.
  EXPECT_FALSE(t.GoToRootElement());
  EXPECT_THROW(t.NewChildElement(u"x"), vcl::EAssertionFailed);
  t.NewRootElement(u"r");
  EXPECT_THROW(t.NewRootElement(u"r2"), vcl::EAssertionFailed);
  // The cursor is on the root, and a document has one root, so neither a second root nor a sibling
  // of the root can be made.
  EXPECT_THROW(t.NewSiblingElement(u"s"), vcl::EAssertionFailed);
  // IncludeElement adds the child and leaves the cursor on the parent, so calls can follow one
  // another. The New... methods move the cursor onto the element they make, hence the
  // GoToParentElement(1) after each of them below.
  t.IncludeElement(u"a", u"1");
  t.IncludeElement(u"c");
  EXPECT_EQ(t.GetElementName(), u"r");
  // Names are looked up without regard to case: "C" finds the child c, and b goes in front of it.
  t.NewChildElementBefore(u"C", u"b");
  EXPECT_EQ(t.GetElementName(), u"b");
  t.GoToParentElement(1);
  t.NewChildElementBefore(u"none", u"d");  // no such child: appended
  t.GoToParentElement(1);
  EXPECT_EQ(ChildNames(t), (std::vector<String>{u"a", u"b", u"c", u"d"}));
  // A new sibling of the last child becomes the last child.
  t.GoToLastChildElement();
  t.NewSiblingElement(u"e");
  t.GoToParentElement(1);
  t.GoToLastChildElement();
  EXPECT_EQ(t.GetElementName(), u"e");
  t.GoToRootElement();
  // "A" matches the existing a, so nothing is made and its text stays "1"; f does not exist yet
  // and is made with the text "6".
  t.EnsureChildElementExists(u"A", u"ignored");
  t.EnsureChildElementExists(u"f", u"6");
  EXPECT_EQ(t.GetChildElementText(u"a"), u"1");
  EXPECT_EQ(t.GetChildElementText(u"F"), u"6");
  // The root has no parent, so one level up fails, while zero levels up succeeds without moving.
  EXPECT_FALSE(t.GoToParentElement(1));
  EXPECT_TRUE(t.GoToParentElement(0));
}

TEST(XMLTreeTest, MovingElementsAmongSiblings) {
  TQvXMLTree t;
  t.NewRootElement(u"r");
  for (const char16_t* n : {u"A", u"B", u"C"}) t.IncludeElement(n);
  t.GoToFirstChildElement();
  // "Back" is towards the end of the sibling list and "forth" towards its beginning: A moved back
  // in A, B, C gives B, A, C.
  EXPECT_TRUE(t.MoveElementBack());
  t.GoToParentElement(1);
  EXPECT_EQ(ChildNames(t), (std::vector<String>{u"B", u"A", u"C"}));
  t.GoToChildElement(u"A");
  EXPECT_TRUE(t.MoveElementBack());
  // A is now the last child, so there is nothing to pass; the answer is false and the cursor stays
  // on A.
  EXPECT_FALSE(t.MoveElementBack());
  EXPECT_EQ(t.GetElementName(), u"A");
  t.GoToParentElement(1);
  EXPECT_EQ(ChildNames(t), (std::vector<String>{u"B", u"C", u"A"}));
  // From B, C, A this gives A, B, C. The repeated call answers false because A is already first,
  // and moving C forth then gives A, C, B.
  EXPECT_TRUE(t.MoveChildElementToBeginning(u"a"));
  EXPECT_FALSE(t.MoveChildElementToBeginning(u"A"));
  EXPECT_TRUE(t.MoveChildElementForth(u"C"));
  EXPECT_EQ(ChildNames(t), (std::vector<String>{u"A", u"C", u"B"}));
  EXPECT_TRUE(t.MoveChildElementToEnd(u"A"));
  // False stands both for a child that is already last and for a name that is not there; neither
  // changes the order.
  EXPECT_FALSE(t.MoveChildElementBack(u"A"));
  EXPECT_FALSE(t.MoveChildElementBack(u"zz"));
  EXPECT_EQ(ChildNames(t), (std::vector<String>{u"C", u"B", u"A"}));
  // The cursor is still on the root, since the moves of children by name do not shift it, and the
  // root has no siblings to move among.
  EXPECT_FALSE(t.MoveElementToEnd());  // the root
  EXPECT_FALSE(t.MoveElementForth());
  // The chain stays consistent both ways.
  t.GoToLastChildElement();
  // Walking from the last child to the first uses the links opposite to those ChildNames follows,
  // so a move that mended one direction and not the other shows up here.
  EXPECT_EQ(t.GetElementName(), u"A");
  EXPECT_TRUE(t.GoToPreviousSiblingElement());
  EXPECT_TRUE(t.GoToPreviousSiblingElement());
  EXPECT_FALSE(t.GoToPreviousSiblingElement());
  EXPECT_EQ(t.GetElementName(), u"C");
}

TEST(XMLTreeTest, DeletingElements) {
  TQvXMLTree t;
  t.NewRootElement(u"r");
  for (const char16_t* n : {u"a", u"b", u"c", u"d"}) t.IncludeElement(n);
  // Standing on b in a, b, c, d, the next two calls remove c and then a, with the cursor staying
  // on b. After that nothing precedes b, so the third call answers false.
  t.GoToChildElement(u"b");
  t.IncludeElement(u"deep");
  EXPECT_TRUE(t.DeleteNextSibling());
  EXPECT_TRUE(t.DeletePreviousSibling());
  EXPECT_FALSE(t.DeletePreviousSibling());
  // Takes b together with its child and moves the cursor to the parent, leaving d as the one child
  // of the root.
  t.DeleteElement();
  EXPECT_TRUE(t.IsRootElement());
  EXPECT_EQ(ChildNames(t), (std::vector<String>{u"d"}));
  EXPECT_FALSE(t.DeleteChildElement(u"zz"));
  EXPECT_TRUE(t.DeleteChildElement(u"D"));
  EXPECT_FALSE(t.DeleteFirstChild());
  // Deleting the root empties the document and leaves no current element: the name then reads as
  // empty, and a further delete asserts.
  t.DeleteElement();
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_EQ(t.GetElementName(), u"");
  EXPECT_THROW(t.DeleteElement(), vcl::EAssertionFailed);
}

TEST(XMLTreeTest, AttributesAndTheCurrentAttribute) {
  TQvXMLTree t;
  t.NewRootElement(u"r");
  t.AddAttribute(u"a", u"1");
  t.AddAttribute(u"b", u"2");
  t.AddAttribute(u"c", u"3");
  // Attribute names too are looked up without regard to case, so "B" makes b current. Deleting it
  // leaves a as the current attribute and c untouched.
  t.GoToAttribute(u"B");
  EXPECT_TRUE(t.DeleteAttribute());
  EXPECT_EQ(t.GetAttributeName(), u"a");
  EXPECT_EQ(t.GetAttribute(u"c"), u"3");
  EXPECT_FALSE(t.HasAttribute(u"b"));
  t.SetAttribute(u"A", u"x");  // replaces, current attribute unchanged
  t.SetAttribute(u"d", u"4");  // appends
  EXPECT_EQ(t.GetAttributeValue(), u"x");
  EXPECT_TRUE(t.GoToLastAttribute());
  EXPECT_EQ(t.GetAttributeName(), u"d");
  EXPECT_FALSE(t.GoToNextAttribute());
  // This deletes d, which is the current attribute, so none is current afterwards: the name reads
  // as empty and there is no next one until GoToFirstAttribute sets the cursor again.
  EXPECT_TRUE(t.DeleteAttribute(u"D"));
  EXPECT_EQ(t.GetAttributeName(), u"");
  EXPECT_FALSE(t.GoToNextAttribute());
  EXPECT_TRUE(t.GoToFirstAttribute());
  EXPECT_FALSE(t.DeleteAttribute(u"zz"));
  t.AddAttribute(u"a", u"dup");  // added even when the name exists
  // With two attributes named a, the lookup by name gives the first one, "x", while the current
  // attribute is the one just added, "dup".
  EXPECT_EQ(t.GetAttribute(u"a"), u"x");
  EXPECT_EQ(t.GetAttributeValue(), u"dup");
  // Moving to an element makes its first attribute current.
  t.IncludeElement(u"child");
  t.GoToChildElement(u"child");
  // The child has no attributes, so none is current there. Going back to the parent selects its
  // first attribute, not the one that was current before.
  EXPECT_EQ(t.GetAttributeName(), u"");
  t.GoToParentElement(1);
  EXPECT_EQ(t.GetAttributeName(), u"a");
  // Texts keep what comes before a NUL character.
  t.SetElementText(String(u"ab\0cd", 5));
  EXPECT_EQ(t.GetElementText(), u"ab");
}

TEST(XMLTreeTest, ChildTexts) {
  TQvXMLTree t;
  t.NewRootElement(u"r");
  t.IncludeElement(u"a", u"1");
  t.GoToAttribute(u"none");
  t.SetChildElementText(u"A", u"2");
  EXPECT_EQ(t.GetChildElementText(u"a"), u"2");
  // The Def variant answers a missing child with the given default, where GetChildElementText
  // raises an error naming the child.
  EXPECT_EQ(t.GetChildElementTextDef(u"x", u"def"), u"def");
  try {
    t.GetChildElementText(u"missing");
    FAIL();
  } catch (const data::EQvXMLTree& e) {
    EXPECT_EQ(e.Message(), u"Vnořený element \"missing\" nebyl nalezen");
  }
  EXPECT_THROW(t.SetChildElementText(u"missing", u""), data::EQvXMLTree);
  // The failed lookups, reading and writing alike, have left the cursor on the root.
  EXPECT_TRUE(t.IsRootElement());
}

TEST(XMLTreeTest, PathsAndBookmarks) {
  TQvXMLTree t;
  t.NewRootElement(u"r");
  t.NewChildElement(u"b");
  // The reported path starts with the separator and includes the root's name. The paths given to
  // GoToElementPath start below the root instead, so "b" is found and "r/b" looks for an r inside
  // r.
  EXPECT_EQ(t.GetElementPath(u"/"), u"/r/b");
  t.GoToRootElement();
  EXPECT_TRUE(t.GoToElementPath(u"b", u"/"));
  EXPECT_EQ(t.GetElementName(), u"b");
  t.GoToRootElement();
  EXPECT_FALSE(t.GoToElementPath(u"r/b", u"/"));
  EXPECT_TRUE(t.IsRootElement());
  t.GoToChildElement(u"b");
  EXPECT_TRUE(t.GoToElementPath(u"", u"/"));  // an empty path: the root
  EXPECT_TRUE(t.IsRootElement());
  // Empty steps are skipped, so "/x//y" makes x under the root and y under x, and the cursor ends
  // on y.
  t.GoToElementPathEnsureExists(u"/x//y", u"/");
  EXPECT_EQ(t.GetElementPath(u"."), u".r.x.y");
  // The second argument is a set of separator characters, so the dot splits "x.y" although a slash
  // is given too. The cursor is on y at this point, and the search still succeeds because it
  // starts from the root.
  EXPECT_TRUE(t.GoToElementPath(u"x.y", u"./"));

  t.GoToRootElement();
  t.PushBookmark();
  t.GoToElementPath(u"x/y", u"/");
  t.PopBookmark();
  EXPECT_TRUE(t.IsRootElement());
  // The stack is empty again, and restoring without a matching push is a misuse that asserts.
  EXPECT_THROW(t.PopBookmark(), vcl::EAssertionFailed);
}

// A tree without a cursor in a document with a root (a clone made before the root was, or one whose
// element another tree deleted) answers a path it does not find with false and stays without one.
TEST(XMLTreeTest, APathNotFoundFromNoCursorAnswersFalse) {
  TQvXMLTree t;
  // Cloned while the document is empty, this tree has no cursor, and the root made later through
  // the other tree does not give it one.
  std::unique_ptr<TQvXMLTree> early = t.Clone();
  t.NewRootElement(u"r");
  t.IncludeElement(u"a");
  std::unique_ptr<TQvXMLTree> moved = t.Clone();
  moved->DeleteElement();  // the root: no tree is left with a cursor
  t.NewRootElement(u"q");
  t.IncludeElement(u"b");
  for (TQvXMLTree* tree : {early.get(), moved.get()}) {
    EXPECT_FALSE(tree->GoToElementPath(u"x", u"/"));
    EXPECT_EQ(tree->GetElementName(), u"");
    // A path is searched from the document's root, so a tree without a cursor can gain one this
    // way. It lands in the new root q, which replaced r.
    EXPECT_TRUE(tree->GoToElementPath(u"b", u"/"));
    EXPECT_EQ(tree->GetElementPath(u"/"), u"/q/b");
  }
}

// A bookmark whose element or attribute was deleted is refused when it is restored, also after a
// new element or attribute took the place the deleted one had: the cursor stays where it was, and
// the next edit lands there.
TEST(XMLTreeTest, ABookmarkOnADeletedElementOrAttributeIsRefused) {
  // Each remove function starts with the cursor on the root and leaves the document with a root,
  // since the steps after it go there.
  static const struct {
    const char* name;
    bool attribute;  // the bookmark's attribute is deleted, its element stays
    void (*remove)(TQvXMLTree&);
  } rows[] = {
      {"DeleteElement", false,
       [](TQvXMLTree& AT) {
         AT.GoToChildElement(u"a");
         AT.DeleteElement();
       }},
      {"DeleteChildElement", false, [](TQvXMLTree& AT) { AT.DeleteChildElement(u"a"); }},
      {"DeleteFirstChild", false, [](TQvXMLTree& AT) { AT.DeleteFirstChild(); }},
      {"a clone's DeleteChildElement", false, [](TQvXMLTree& AT) { AT.Clone()->DeleteChildElement(u"a"); }},
      {"Clear", false,
       [](TQvXMLTree& AT) {
         AT.Clear();
         AT.NewRootElement(u"r");
       }},
      {"DeleteAttribute", true,
       [](TQvXMLTree& AT) {
         AT.GoToChildElement(u"a");
         AT.DeleteAttribute(u"k");
         AT.GoToParentElement(1);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TQvXMLTree t;
    t.NewRootElement(u"r");
    t.NewChildElement(u"a");
    t.AddAttribute(u"k", u"1");
    t.PushBookmark();
    // The same position is kept twice, on the tree's stack and as a value held by the caller,
    // because both ways of restoring it must be refused.
    const data::TQvXMLTreeBookmark held = t.GetBookmark();
    t.GoToRootElement();
    row.remove(t);
    // New elements and attributes take the places the deleted ones had.
    t.GoToRootElement();
    t.NewChildElement(u"n");
    t.AddAttribute(u"m", u"2");
    t.GoToRootElement();
    // In this row the element a still lives and the cursor is put right on it, so the refusal can
    // come only from the deleted attribute.
    if (row.attribute) t.GoToChildElement(u"a");
    const vcl::String at = t.GetElementName();
    // A stale bookmark raises EInvalidOperation, unlike a pop from an empty stack, which asserts.
    EXPECT_THROW(t.PopBookmark(), vcl::EInvalidOperation);
    EXPECT_THROW(t.SetBookmark(held), vcl::EInvalidOperation);
    EXPECT_EQ(t.GetElementName(), at) << "the cursor stays";
    // The edit shows where the cursor really is: had a restore moved it to the element that took
    // the deleted one's place, n would now hold this text.
    t.SetElementText(u"edited");
    t.GoToRootElement();
    ASSERT_TRUE(t.GoToChildElement(u"n"));
    EXPECT_EQ(t.GetElementText(), u"") << "the new element is not edited";
    EXPECT_EQ(t.GetAttribute(u"m"), u"2");
  }
  // A bookmark whose element and attribute live is restored as before.
  TQvXMLTree t;
  t.NewRootElement(u"r");
  t.NewChildElement(u"a");
  t.AddAttribute(u"k", u"1");
  t.AddAttribute(u"l", u"2");
  // The second attribute is chosen because moving to an element selects its first one; ending on l
  // shows that the bookmark restored the attribute as well.
  t.GoToAttribute(u"l");
  t.PushBookmark();
  t.GoToRootElement();
  t.IncludeElement(u"b", u"");
  t.PopBookmark();
  EXPECT_EQ(t.GetElementName(), u"a");
  EXPECT_EQ(t.GetAttributeName(), u"l");
}

TEST(XMLTreeTest, ClonesShareTheDocument) {
  auto first = std::make_unique<TQvXMLTree>();
  first->NewRootElement(u"r");
  first->IncludeElement(u"a", u"1");
  std::unique_ptr<TQvXMLTree> clone = first->Clone();
  clone->IncludeElement(u"b", u"2");
  EXPECT_EQ(first->GetChildElementText(u"b"), u"2");
  // The document outlives the tree that made it for as long as a clone still uses it, and the
  // clone's cursor stays valid.
  first.reset();
  EXPECT_EQ(clone->GetChildElementText(u"a"), u"1");
  EXPECT_EQ(Save(*clone), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r><a>1</a><b>2</b></r>");
}

// A clone stands on an element (with long names, so that a freed text is a freed block) and the
// other tree deletes it, an ancestor of it or its attribute; then the other tree makes a new element,
// which takes the freed storage. The clone must neither read freed memory nor move onto the new one.
struct TCloneCursorCase {
  const char* Name;
  std::function<void(TQvXMLTree&)> Delete;  // run on the first tree, its cursor on the clone's element
  std::u16string ClonePath;                 // the clone's element afterwards ("" for none)
  std::u16string CloneAttribute;            // the clone's current attribute afterwards
  // googletest calls this to print a parameter; without it a failure would show the bytes of the
  // struct instead of the case's name.
  friend void PrintTo(const TCloneCursorCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }
};

class XMLTreeCloneCursor : public ::testing::TestWithParam<TCloneCursorCase> {};

TEST_P(XMLTreeCloneCursor, DeletionsThroughTheOtherTreeLeaveTheCloneOnALiveElement) {
  const std::u16string longName = u"element-with-a-name-too-long-for-the-string-itself";
  TQvXMLTree t;
  t.NewRootElement(u"root");
  t.NewChildElement(longName);
  t.NewChildElement(longName + u"-inner");
  t.AddAttribute(u"attribute-with-a-name-too-long-for-the-string", u"value-too-long-for-the-string-itself");
  std::unique_ptr<TQvXMLTree> clone = t.Clone();
  // The first tree's cursor is still on the inner element, the same one the clone stands on, so
  // each case starts its moves from there.
  GetParam().Delete(t);
  t.GoToRootElement();
  t.NewChildElement(u"new");
  t.AddAttribute(u"n", u"1");
  // Building the path reads the names of the current element and its ancestors, so a cursor left
  // on freed storage would show here.
  EXPECT_EQ(clone->GetElementPath(u"/"), GetParam().ClonePath);
  EXPECT_EQ(clone->GetAttributeName(), GetParam().CloneAttribute);
  // The write must land on the element the clone was moved to, or nowhere if it has no cursor; in
  // no case may it reach the element "new".
  clone->SetElementText(u"typed");
  t.GoToRootElement();
  t.GoToChildElement(u"new");
  EXPECT_EQ(t.GetElementText(), u"");
}

// The parent of the element the clone stands on, and so the nearest one left when that element is
// deleted.
const std::u16string kOuter = u"/root/element-with-a-name-too-long-for-the-string-itself";

// A clone whose element goes moves up to the nearest living ancestor: to the outer element, or to
// the root if the outer one was deleted. Once the root is gone it has no cursor, and a new root of
// the same name does not give it one.
INSTANTIATE_TEST_SUITE_P(
    Cases, XMLTreeCloneCursor,
    ::testing::Values(
        TCloneCursorCase{"its element", [](TQvXMLTree& AT) { AT.DeleteElement(); }, kOuter, u""},
        TCloneCursorCase{"an ancestor",
                         [](TQvXMLTree& AT) {
                           AT.GoToParentElement();
                           AT.DeleteElement();
                         },
                         u"/root", u""},
        TCloneCursorCase{"the root",
                         [](TQvXMLTree& AT) {
                           AT.GoToRootElement();
                           AT.DeleteElement();
                           // The test goes on to add a child to the root, so the deleted one has
                           // to be replaced here.
                           AT.NewRootElement(u"root");
                         },
                         u"", u""},
        TCloneCursorCase{"the document",
                         [](TQvXMLTree& AT) {
                           AT.Clear();
                           AT.NewRootElement(u"root");
                         },
                         u"", u""},
        TCloneCursorCase{
            "its attribute",
            [](TQvXMLTree& AT) { AT.DeleteAttribute(u"attribute-with-a-name-too-long-for-the-string"); },
            kOuter + u"/element-with-a-name-too-long-for-the-string-itself-inner", u""}),
    [](const ::testing::TestParamInfo<TCloneCursorCase>& AInfo) {
      // googletest allows letters, digits and underscores in test names, so "its element" becomes
      // "its_element". The cast is needed because isalnum is undefined for negative char values.
      std::string n;
      for (const char* c = AInfo.param.Name; *c; ++c)
        n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return n;
    });

TEST(XMLTreeTest, DeepTreesAreBuiltWrittenAndFreedWithoutRecursion) {
  // Deep enough that one stack frame per level would be likely to overflow the stack while
  // parsing, writing or freeing.
  constexpr int kDepth = 200000;
  std::string xml;
  for (int i = 0; i < kDepth; ++i) xml += "<e>";
  for (int i = 0; i < kDepth; ++i) xml += "</e>";
  TQvXMLTree t;
  LoadText(t, xml);
  const std::string out = Save(t);
  // The innermost element is written as <e/>, 4 bytes, and each of the other 199999 as <e></e>, 7
  // bytes, which makes 1399997 after the declaration.
  EXPECT_EQ(out.size(), std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n").size() + (kDepth - 1) * 7 + 4);
  // The path starts below the root, so this stops at the fourth level. The delete that follows
  // frees the 199997 levels from there down at once, and Clear is left with three.
  t.GoToElementPathEnsureExists(u"e/e/e", u"/");
  t.DeleteElement();
  t.Clear();
  EXPECT_TRUE(t.IsEmpty());
}

// ---- parsing and writing ----

TEST(XMLTreeTest, WritesTheExampleDocument) {
  TQvXMLTree t;
  t.NewRootElement(u"a");
  t.AddAttribute(u"x", u"1");
  t.IncludeElement(u"b", u"t");
  t.IncludeElement(u"c");
  EXPECT_EQ(Save(t), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a x=\"1\"><b>t</b><c/></a>");
  t.SetIndented(true);
  // Indenting puts each child on a line of its own behind a tab and ends the document with a line
  // break. An element holding just text stays on one line, so that no blanks get into its text.
  EXPECT_EQ(Save(t), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a x=\"1\">\n\t<b>t</b>\n\t<c/>\n</a>\n");
  // The preview is the same markup without the declaration.
  EXPECT_EQ(t.GetPreviewString(), u"<a x=\"1\">\n\t<b>t</b>\n\t<c/>\n</a>\n");
}

TEST(XMLTreeTest, TextsAroundChildrenAndLineBreaks) {
  TQvXMLTree t;
  LoadText(t, "<r>\n  <a>first<b/>after</a>\n  <c>x\r\ny</c></r>");
  // The blanks in front of the first child are layout and are not kept as the root's text.
  EXPECT_EQ(t.GetElementText(), u"");
  // An element has one text, the part before its first child, so "after" is dropped and is missing
  // from the saved document too.
  EXPECT_EQ(t.GetChildElementText(u"a"), u"first");
  // Line breaks in texts are CR LF inside the tree and a single LF in the written document.
  EXPECT_EQ(t.GetChildElementText(u"c"), u"x\r\ny");
  EXPECT_EQ(Save(t), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r><a>first<b/></a><c>x\ny</c></r>");
}

TEST(XMLTreeTest, AttributeValuesRoundTrip) {
  TQvXMLTree t;
  t.NewRootElement(u"r");
  t.AddAttribute(u"v", u"a & \"b\" <'c'>");
  const std::string out = Save(t);
  // All five characters with predefined entities are escaped in attribute values, the apostrophe
  // included, although the value stands in double quotes.
  EXPECT_EQ(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r v=\"a &amp; &quot;b&quot; &lt;&apos;c&apos;&gt;\"/>");
  TQvXMLTree back;
  LoadText(back, out);
  EXPECT_EQ(back.GetAttribute(u"v"), u"a & \"b\" <'c'>");
  EXPECT_EQ(back.GetDocumentEncoding(), u"UTF-8");
}

TEST(XMLTreeTest, AttributeValuesKeepTheirTabsAndLineBreaks) {
  struct Case {
    std::u16string value;
    std::string written;
  };
  // A parser turns a plain tab or line break in an attribute value into a blank, so these must be
  // written as numeric references to come back. Plain blanks need no such care, even when doubled
  // or at the ends.
  const Case cases[] = {
      {u"a\tb", "a&#9;b"},
      {u"a\nb", "a&#10;b"},
      {u"a\r\nb", "a&#13;&#10;b"},
      {u"a\rb", "a&#13;b"},
      {u"  two  blanks ", "  two  blanks "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    TQvXMLTree t;
    t.NewRootElement(u"r");
    t.AddAttribute(u"v", c.value);
    const std::string out = Save(t);
    EXPECT_EQ(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r v=\"" + c.written + "\"/>");
    for (const String encoding : {u"UTF-8", u"UTF-16", u"windows-1250"}) {
      TQvXMLTree back;
      LoadText(back, Save(t, encoding));
      EXPECT_EQ(back.GetAttribute(u"v"), c.value) << vcl::StringToUtf8(encoding);
    }
  }
}

TEST(XMLTreeTest, CharactersXmlCannotCarryAreWrittenAsBlanksSoTheTreeReadsBack) {
  struct Case {
    std::u16string Value, Back;
  };
  std::vector<Case> cases;
  // The control characters below 0x20 other than tab, LF and CR, 28 in all, cannot stand in XML
  // 1.0 even as references.
  for (char16_t c = 1; c < 0x20; ++c)
    if (c != u'\t' && c != u'\n' && c != u'\r') cases.push_back({u"x" + std::u16string(1, c) + u"y", u"x y"});
  // The first and last high and low surrogates, each without its partner, and the two
  // noncharacters that XML excludes.
  for (char16_t c : {u'\xD800', u'\xDBFF', u'\xDC00', u'\xDFFF', u'\xFFFE', u'\xFFFF'})
    cases.push_back({u"x" + std::u16string(1, c) + u"y", u"x y"});
  // A pair in the wrong order is two lone surrogates, so it gives two blanks; each lost character
  // is replaced by one blank and the length is kept.
  cases.push_back({u"x\xDC00\xD800y", u"x  y"});
  cases.push_back({u"x\xD800", u"x "});
  cases.push_back({u"\x1B[31m<&>'\"\x1B[0m", u" [31m<&>'\" [0m"});
  cases.push_back({u"x\U0001F600\uFFFD\uE000y", u"x\U0001F600\uFFFD\uE000y"});  // all carried
  cases.push_back({std::u16string(u"x\0y", 3), u"x"});  // the tree's texts end at a NUL
  for (const Case& c : cases) {
    for (const String encoding : {u"UTF-8", u"UTF-16"}) {
      // In most cases the character under test is at index 1, behind the x, so its code identifies
      // the case in a failure message.
      SCOPED_TRACE(vcl::StringToUtf8(vcl::IntToHex(c.Value[1], 4)) + " " + vcl::StringToUtf8(encoding));
      TQvXMLTree t;
      t.NewRootElement(u"r");
      t.AddAttribute(u"v", c.Value);
      t.IncludeElement(u"t", c.Value);
      const std::string out = Save(t, encoding);
      TQvXMLTree back;
      // A parser rejects the whole document for a single forbidden character, so loading without
      // an error is the first thing to prove.
      ASSERT_NO_THROW(LoadText(back, out));
      EXPECT_EQ(back.GetAttribute(u"v"), c.Back);
      EXPECT_EQ(back.GetChildElementText(u"t"), c.Back);
    }
  }
}

TEST(XMLTreeTest, Windows1250ThroughTheUnknownEncodingHandler) {
  TQvXMLTree t;
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<r n=\"\x8A\">\x9E\x6Cu\x9Dou\xE8\x6B\xFD</r>";
  // Expat has no windows-1250 of its own and asks the application's handler for the page's table.
  LoadText(t, xml);
  EXPECT_EQ(t.GetElementText(), u"žluťoučký");
  EXPECT_EQ(t.GetAttribute(u"n"), u"Š");
  EXPECT_EQ(t.GetDocumentEncoding(), u"windows-1250");
  // With no encoding given, the document goes out in the one it declared, and the bytes equal the
  // source.
  EXPECT_EQ(Save(t, {}), xml);
}

// Other single-byte pages the handler serves: a Vietnamese letter that could take a tone mark after
// it, and a byte the page leaves undefined (read as the C1 control of that number, as Windows does).
TEST(XMLTreeTest, OtherWindowsPagesThroughTheUnknownEncodingHandler) {
  struct Case {
    const char16_t* encoding;
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {u"windows-1258", "\xC3n \xD0\xF5", u"\u0102n \u0110\u01A1"},
      {u"windows-1252", "\x81\xE9", u"\u0081\u00E9"},
      {u"windows-1251", "\x98\xC0", u"\u0098\u0410"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vcl::StringToUtf8(c.encoding));
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"" + vcl::StringToUtf8(c.encoding) + "\"?>\n<r>" + c.bytes + "</r>";
    TQvXMLTree t;
    ASSERT_NO_THROW(LoadText(t, xml));
    EXPECT_EQ(t.GetElementText(), c.text);
    // The round trip covers the undefined bytes as well: 0x81 is read as U+0081 and written as
    // 0x81 again.
    EXPECT_EQ(Save(t, {}), xml);
  }
}

TEST(XMLTreeTest, CharactersTheOutputPageLacksAreWrittenAsReferencesAndReadBack) {
  struct Case {
    const char* what;
    std::u16string value;
    std::string written;  // the value as it stands in the windows-1250 bytes
  };
  // References carry the code point in decimal: U+6F22 is 28450. The surrogate pair is one
  // character, U+1F600, and so gives one reference, 128512, not two.
  const Case cases[] = {
      {"held by the page", u"žluť €", "\x9Elu\x9D \x80"},
      {"a letter the page lacks", u"a\u6F22b", "a&#28450;b"},
      {"a pair of surrogates", u"x\U0001F600y", "x&#128512;y"},
      {"markup among them", u"<\u6F22&>", "&lt;&#28450;&amp;&gt;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TQvXMLTree t;
    t.NewRootElement(u"r");
    t.AddAttribute(u"v", c.value);
    t.SetElementText(c.value);
    const std::string out = Save(t, u"windows-1250");
    EXPECT_EQ(out, "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<r v=\"" + c.written + "\">" + c.written + "</r>");
    TQvXMLTree back;
    LoadText(back, out);
    EXPECT_EQ(back.GetAttribute(u"v"), c.value);
    EXPECT_EQ(back.GetElementText(), c.value);
    // UTF-8 holds every character: nothing is referenced.
    EXPECT_EQ(Save(t), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r v=\"" +
                           vcl::StringToUtf8(vcl::String(Escaped(c.value))) + "\">" +
                           vcl::StringToUtf8(vcl::String(Escaped(c.value))) + "</r>");
  }
  // A name the page cannot hold cannot be referenced: the save is refused, not written broken.
  for (const bool attribute : {false, true}) {
    TQvXMLTree t;
    // The first round puts the character into the element's name and the second into an
    // attribute's name; references are not allowed in either.
    t.NewRootElement(attribute ? u"r" : u"\u6F22");
    if (attribute) t.AddAttribute(u"\u6F22", u"1");
    try {
      Save(t, u"windows-1250");
      ADD_FAILURE() << "saved";
    } catch (const core::QvError& e) {
      EXPECT_EQ(e.ErrorCode(), data::kXMLWriteErrorCode);
    }
    // The refusal concerns the page and not the tree: the same names are saved in UTF-8 without
    // trouble.
    EXPECT_NO_THROW(Save(t));
  }
}

// Every output encoding the platform knows gives a document the tree reads back with the same
// values, or the save is refused with nothing written: a multi-byte page the reader cannot decode
// carries its characters as references, and an encoding in which the markup itself is not ASCII
// (other than UTF-16) cannot be read by any reader.
TEST(XMLTreeTest, EveryOutputEncodingReadsBackOrIsRefused) {
  struct Case {
    const char16_t* Encoding;
    bool Written;
  };
  const Case cases[] = {{u"UTF-8", true},     {u"utf-16", true},       {u"UTF-16BE", true},
                        {u"windows-1250", true}, {u"IBM852", true},     {u"koi8-r", true},
                        {u"us-ascii", true},  {u"Shift_JIS", true},    {u"gb2312", true},
                        {u"UTF-7", false},    {u"UTF-32", false}};
  // Mixes Czech, Cyrillic, German and Chinese letters with the euro sign and markup, so that none
  // of the single-byte pages below holds all of it and each has to use references.
  const std::u16string value = u"\u017Elu\u0165 \u20AC \u0416 \u00FC \u6F22 <&>";
  for (const Case& c : cases) {
    SCOPED_TRACE(vcl::StringToUtf8(c.Encoding));
    TQvXMLTree t;
    t.NewRootElement(u"r");
    t.AddAttribute(u"a", value);
    t.IncludeElement(u"t", value);
    vcl::TBytesStream m;
    if (!c.Written) {
      try {
        t.SaveToStream(&m, c.Encoding);
        ADD_FAILURE() << "saved";
      } catch (const core::QvError& e) {
        EXPECT_EQ(e.ErrorCode(), data::kXMLWriteErrorCode);
      }
      // The refusal comes before the first byte reaches the stream, so the caller's stream is not
      // left with part of a document.
      EXPECT_EQ(m.Size(), 0);
      continue;
    }
    t.SaveToStream(&m, c.Encoding);
    // Writing leaves the position at the end, and loading reads from the current position.
    m.SetPosition(0);
    TQvXMLTree back;
    // No encoding is passed, so the reader must recognise it from the written document alone.
    ASSERT_NO_THROW(back.LoadFromStream(&m));
    EXPECT_EQ(back.GetAttribute(u"a"), value);
    EXPECT_EQ(back.GetChildElementText(u"t"), value);
  }
}

TEST(XMLTreeTest, ExplicitEncodingOverridesTheDeclaration) {
  TQvXMLTree t;
  // Byte 0xE8 followed by "<" is not valid UTF-8, so this loads only if the given page is used.
  // The declared name is still what GetDocumentEncoding reports.
  LoadText(t, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xE8</r>", u"windows-1250");
  EXPECT_EQ(t.GetElementText(), u"č");
  EXPECT_EQ(t.GetDocumentEncoding(), u"UTF-8");
}

TEST(XMLTreeTest, Utf16IsWrittenWithoutByteOrderMark) {
  TQvXMLTree t;
  t.NewRootElement(u"r");
  t.SetElementText(u"ř");
  const std::string out = Save(t, u"utf-16");
  const std::u16string expected = u"<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<r>ř</r>";
  // Two bytes per code unit and nothing more: a byte order mark would make the output two bytes
  // longer.
  ASSERT_EQ(out.size(), expected.size() * 2);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.data()), expected.size()), expected);
  TQvXMLTree back;
  // Without a mark the reader has to recognise UTF-16 from the first bytes, where "<" takes two
  // bytes, one of them zero.
  LoadText(back, out);
  EXPECT_EQ(back.GetElementText(), u"ř");
  EXPECT_THROW(Save(t, u"x-unknown"), vcl::Exception);
}

TEST(XMLTreeTest, ParseErrorsRaiseTheTreeError) {
  // Empty input, a missing end tag, a mismatched end tag and an encoding unknown to parser and
  // handler all end in the same error class.
  const char* bad[] = {"", "<r>", "<r><a></r>", "<?xml version=\"1.0\" encoding=\"x-unknown\"?><r/>"};
  for (const char* xml : bad) {
    TQvXMLTree t;
    try {
      LoadText(t, xml);
      ADD_FAILURE() << xml;
    } catch (const core::QvError& e) {  // the tree's error is the platform's error
      EXPECT_EQ(e.ClassName(), u"EQvXMLTree");
      EXPECT_EQ(e.ErrorCode(), data::kXMLTreeErrorCode);
      // rfind with position 0 tests for a prefix: the parser's own message follows it and is not
      // compared.
      EXPECT_EQ(e.Message().rfind(u"Chyba XML parseru: ", 0), 0u) << xml;
    }
  }
  // The document keeps what was built before the error.
  TQvXMLTree t;
  // Elements enter the tree as they are parsed, so r and a are already there when the unfinished b
  // fails; a failed load does not empty the tree.
  EXPECT_THROW(LoadText(t, "<r><a>1</a><b"), data::EQvXMLTree);
  EXPECT_FALSE(t.IsEmpty());
}

TEST(XMLTreeTest, SmallReadBuffersGiveTheSameDocument) {
  std::string xml = "<r>";
  for (int i = 0; i < 500; ++i) xml += "<item n=\"" + std::to_string(i) + "\">text " + std::to_string(i) + "</item>";
  xml += "</r>";
  TQvXMLTree a, b;
  // Seven bytes are fewer than one <item n="0"> tag, so tags, names and texts are split across
  // reads.
  b.SetReadBufferSize(7);
  b.SetReadBufferSize(0);  // ignored
  EXPECT_EQ(b.GetReadBufferSize(), 7);
  LoadText(a, xml);
  LoadText(b, xml);
  EXPECT_EQ(Save(a), Save(b));
}

TEST(XMLTreeTest, MissingParserLibraryIsReported) {
  // The name is shared by the whole process and is used when a tree is made, so the error comes
  // from the constructor and not from the first load.
  data::SetExpatLibraryName(u"libno-such-expat.so.9");
  try {
    TQvXMLTree t;
    ADD_FAILURE();
  } catch (const data::EQvDynamicLibrary& e) {
    EXPECT_EQ(e.Message().rfind(u"Nepodařilo se otevřít sdílenou knihovnu \"libno-such-expat.so.9\":\r\n", 0), 0u);
  }
  // The setting has to be put back, or the trees of later tests could not be made; the tree below
  // confirms that it works again.
  data::SetExpatLibraryName(u"");
  TQvXMLTree ok;
  EXPECT_TRUE(ok.IsEmpty());
}

TEST(XMLTreeTest, FilesAreReplacedAsAWhole) {
  const std::string path = testing::TempDir() + "xmltree_test.xml";
  // Widens the path byte by byte, which is right only for an ASCII path.
  const String wpath(path.begin(), path.end());
  TQvXMLTree t;
  t.NewRootElement(u"r");
  t.IncludeElement(u"a", u"1");
  t.SaveToFile(wpath, u"UTF-8");
  TQvXMLTree back;
  back.LoadFromFile(wpath);
  EXPECT_EQ(back.GetChildElementText(u"a"), u"1");
  EXPECT_THROW(back.LoadFromFile(wpath + u".missing"), vcl::Exception);
}

TEST(XMLTreeTest, NamesNoReaderWouldTakeAreRefusedInsteadOfWrittenBroken) {
  const std::string path = testing::TempDir() + "xmltree_names.xml";
  const String wpath(path.begin(), path.end());
  {
    // This document must survive each of the failed saves to the same path below.
    TQvXMLTree good;
    good.NewRootElement(u"r");
    good.SaveToFile(wpath, u"UTF-8");
  }
  // An empty name, forbidden characters inside or at the end, a digit in front, and half of a
  // surrogate pair.
  const String names[] = {String(), u"a b", u"a<b", u"1x", u"a\"b", u"a/", String(u"x") + char16_t(0xD800)};
  for (const String& name : names) {
    for (const bool attribute : {false, true}) {
      SCOPED_TRACE(::testing::Message() << vcl::StringToUtf8(name) << (attribute ? " as attribute" : " as element"));
      TQvXMLTree t;
      t.NewRootElement(u"r");
      if (attribute) {
        // The tree takes any name while it is being edited; names are checked when the document is
        // saved.
        t.AddAttribute(name, u"v");
      } else {
        t.IncludeElement(name, u"x");
      }
      for (const String encoding : {u"UTF-8", u"UTF-16", u"windows-1250"}) {
        vcl::TBytesStream m;
        EXPECT_THROW(t.SaveToStream(&m, encoding), data::EQvXMLTree) << vcl::StringToUtf8(encoding);
      }
      EXPECT_THROW(t.SaveToFile(wpath, u"UTF-8"), data::EQvXMLTree);
      TQvXMLTree back;  // the file written before is still whole
      back.LoadFromFile(wpath);
      EXPECT_EQ(back.GetElementName(), u"r");
      EXPECT_FALSE(back.HasChildren());
      EXPECT_TRUE(t.IsRootElement()) << "the tree and its cursor stay as they were";
    }
  }
}

// An element holding two attributes of one name (AddAttribute appends one whatever the name) cannot
// be written: no reader takes such a document, so the save is refused; names that differ in the
// case of a letter are two names to XML and are written and read back.
TEST(XMLTreeTest, AnAttributeNameTwiceOnOneElementIsRefusedInsteadOfWrittenBroken) {
  struct Case {
    std::vector<std::pair<std::u16string, std::u16string>> Attributes;
    bool Written;
  };
  std::vector<std::pair<std::u16string, std::u16string>> many;
  // Forty different names, a0 to a39. The copy below repeats a17 at the end, 23 places after the
  // first one, so comparing neighbours would not find it.
  for (int i = 0; i < 40; ++i) many.emplace_back(u"a" + std::u16string(vcl::IntToStr(i)), u"v");
  std::vector<std::pair<std::u16string, std::u16string>> manyTwice = many;
  manyTwice.emplace_back(u"a17", u"w");
  const Case cases[] = {
      {{{u"b", u"1"}, {u"b", u"2"}}, false},
      {{{u"a", u"1"}, {u"b", u"2"}, {u"a", u"3"}}, false},
      {{{u"b", u"1"}, {u"B", u"2"}}, true},
      {many, true},
      {manyTwice, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Attributes.size());
    // Both places are tried, because the check has to cover elements below the root as well.
    for (const bool child : {false, true}) {
      TQvXMLTree t;
      t.NewRootElement(u"r");
      if (child) t.NewChildElement(u"c");
      for (const auto& [name, value] : c.Attributes) t.AddAttribute(name, value);
      for (const String encoding : {u"UTF-8", u"UTF-16", u"windows-1250"}) {
        vcl::TBytesStream m;
        if (!c.Written) {
          EXPECT_THROW(t.SaveToStream(&m, encoding), data::EQvXMLTree) << vcl::StringToUtf8(encoding);
          continue;
        }
        t.SaveToStream(&m, encoding);
        m.SetPosition(0);
        TQvXMLTree back;
        ASSERT_NO_THROW(back.LoadFromStream(&m));
        // Loading leaves the cursor on the root, so the child has to be entered before its
        // attributes are looked at.
        if (child) ASSERT_TRUE(back.GoToFirstChildElement());
        for (const auto& [name, value] : c.Attributes) {
          ASSERT_TRUE(back.GoToAttribute(name));
          EXPECT_EQ(back.GetAttributeName(), name);
          EXPECT_EQ(back.GetAttributeValue(), value);
          // Lookup ignores case, so with b and B present, going to "B" would stop at b again.
          // Deleting each attribute once it is checked lets the next lookup reach the following
          // one.
          back.DeleteAttribute();
        }
      }
    }
  }
}

// A pipe named as the file is refused at once with the file's name, instead of waiting for a writer.
TEST(XMLTreeTest, APipeInPlaceOfTheFileIsRefusedWithoutWaiting) {
  const std::string path = testing::TempDir() + "xmltree_pipe.xml";
  ::unlink(path.c_str());
  mvtest::TPipeWaiters pipe(path);
  ASSERT_TRUE(pipe.Made());
  TQvXMLTree t;
  try {
    // Opening a named pipe for reading normally blocks until somebody opens it for writing, so the
    // file type has to be checked without such a wait.
    t.LoadFromFile(vcl::Utf8ToString(path));
    ADD_FAILURE() << "no error";
  } catch (const vcl::Exception& e) {
    EXPECT_NE(e.Message().find(u"Not a regular file"), String::npos) << vcl::StringToUtf8(e.Message());
    EXPECT_NE(e.Message().find(u"xmltree_pipe.xml"), String::npos);
  }
  pipe.Stop();
  // The error alone would not show that the load did not wait first; the count of waiting readers,
  // taken after Stop, does.
  EXPECT_EQ(pipe.ReadersWaited(), 0);
  ::unlink(path.c_str());
}

}  // namespace

