// The XML tree (data::TQvXMLTree) and a clone sharing its document, against a model: elements with a
// name, a text, their children and attributes in order, and for each tree a cursor (an element and
// one of its attributes) and a stack of bookmarks. Names compare ignoring the case of ASCII letters.
// A move to an element makes its first attribute current. An element deleted through either tree
// takes every cursor standing in it to its parent (none for the root); a deleted attribute leaves
// no current attribute; a bookmark of a deleted element or attribute is refused when popped, and
// popped all the same. Steps whose misuse the tree checks internally (an element made without a
// cursor, a second root) are drawn and left out where they would misuse it.
#include <map>

#include "ModelCheck.h"
#include "base/Utf.h"
#include "data/XMLTree.h"

namespace xmltree_model {

using namespace modelcheck;
using A = const TArgs&;

// The value tables are function-local statics, built on first call, so they are ready when
// kXmlTree runs Operations() during static initialization. "a" and "A" differ only in case, so a
// lookup of one can hit an element made with the other.
const std::vector<std::u16string>& Names() {
  static const std::vector<std::u16string> values{u"a", u"A", u"b", u"c"};
  return values;
}
// The empty text is among the values, so setting a text can also blank it.
const std::vector<std::u16string>& Texts() {
  static const std::vector<std::u16string> values{u"", u"t", u"u"};
  return values;
}
// "x" and "X" are one name to a lookup, yet an element can hold both, since AddAttribute does not
// look for an existing name.
const std::vector<std::u16string>& AttrNames() {
  static const std::vector<std::u16string> values{u"x", u"X", u"y"};
  return values;
}
// AI must lie below the table's size. Operations() gives those sizes as the argument ranges, so a
// table can grow without further changes.
const std::u16string& NameAt(int AI) { return Names()[static_cast<size_t>(AI)]; }
const std::u16string& TextAt(int AI) { return Texts()[static_cast<size_t>(AI)]; }
const std::u16string& AttrAt(int AI) { return AttrNames()[static_cast<size_t>(AI)]; }
std::string Text(const std::u16string& AText) { return vcl::StringToUtf8(AText); }

// Folds only 'A' to 'Z' by adding 32, so 'X' (88) equals 'x' (120); other characters must match
// exactly. Names of different length never match.
bool SameName(const std::u16string& AA, const std::u16string& AB) {
  if (AA.size() != AB.size()) return false;
  for (size_t i = 0; i < AA.size(); ++i) {
    auto lower = [](char16_t AC) { return AC >= u'A' && AC <= u'Z' ? static_cast<char16_t>(AC + 32) : AC; };
    if (lower(AA[i]) != lower(AB[i])) return false;
  }
  return true;
}

// One element of the model. Children and Attrs hold ids in document order, to be looked up in the
// subject's Nodes and Attrs; Parent is -1 for the root. NewNode fills this struct by position, so
// the order of the fields matters.
struct TNode {
  std::u16string Name, Text;
  int Parent = -1;
  std::vector<int> Children, Attrs;
};
struct TAttr {
  std::u16string Name, Value;
};
/// A cursor or a bookmark: element and attribute ids (-1 none). Ids are never given twice, so a
/// bookmark of a deleted element names none that lives.
struct TCursor {
  int E = -1, At = -1;
};

// Holds the two real trees beside the model they are compared with. A step changes the model and
// makes the matching call on one tree; Observe and Expected then describe both sides in the same
// text form.
class TXmlSubject : public TSubject {
 public:
  // First must stay declared before Clone: members are built in the order of declaration, and the
  // clone is made from First.
  TXmlSubject() : Clone(First.Clone()) {}

  data::TQvXMLTree First;
  std::unique_ptr<data::TQvXMLTree> Clone;
  // AK is 0 for First and any other value for the clone; the same number indexes Cur and Stack,
  // which have two entries.
  data::TQvXMLTree& Tree(int AK) { return AK == 0 ? First : *Clone; }

  // ---- the model
  std::map<int, TNode> Nodes;
  // Attributes of all elements live in this one map; the owner is known only through the id in its
  // TNode::Attrs, so both places must change together.
  std::map<int, TAttr> Attrs;
  int Root = -1;
  // Elements and attributes draw from this one counter. Nothing sets it back, not even Clear,
  // because a reused id would make an old bookmark look valid again.
  int NextId = 0;
  TCursor Cur[2];
  std::vector<TCursor> Stack[2];

  // Throws std::out_of_range for an id that is not alive, -1 included, so callers test for "no
  // element" first.
  TNode& N(int AId) { return Nodes.at(AId); }
  // An AE of -1 empties the cursor. Moving to the element where the cursor already stands still
  // resets its attribute to the first one, which some steps rely on and others must avoid.
  void ModelMoveTo(int AK, int AE) {
    Cur[AK].E = AE;
    Cur[AK].At = AE >= 0 && !N(AE).Attrs.empty() ? N(AE).Attrs.front() : -1;
  }
  // Takes the first match in document order: with children "A" and "a", a search for "a" finds
  // "A". Without an element the answer is -1, so callers can pass an empty cursor.
  int FindChild(int AE, const std::u16string& AName) {
    if (AE < 0) return -1;
    for (int c : N(AE).Children)
      if (SameName(N(c).Name, AName)) return c;
    return -1;
  }
  // Works like FindChild, first match first, which decides between "x" and "X" when an element has
  // both.
  int FindAttr(int AE, const std::u16string& AName) {
    if (AE < 0) return -1;
    for (int a : N(AE).Attrs)
      if (SameName(Attrs.at(a).Name, AName)) return a;
    return -1;
  }
  /// The element's place among its parent's children.
  std::vector<int>& Siblings(int AE) { return N(N(AE).Parent).Children; }
  // Counts from 0. The element must have a parent, because Siblings looks the parent up and throws
  // for the root.
  size_t Place(int AE) {
    std::vector<int>& s = Siblings(AE);
    return static_cast<size_t>(std::find(s.begin(), s.end(), AE) - s.begin());
  }
  // Inserts before the child ABefore, or at the end when ABefore is -1. It touches neither Root
  // nor a cursor; the caller sets those, as each step treats the cursor differently.
  int NewNode(int AParent, const std::u16string& AName, int ABefore) {
    const int id = NextId++;
    Nodes[id] = TNode{AName, u"", AParent, {}, {}};
    if (AParent >= 0) {
      std::vector<int>& c = N(AParent).Children;
      c.insert(ABefore < 0 ? c.end() : std::find(c.begin(), c.end(), ABefore), id);
    }
    return id;
  }
  // Climbs the parent links from AE, and counts ATop as inside itself. The whole chain must still
  // be in Nodes.
  bool Inside(int AE, int ATop) {
    for (int e = AE; e >= 0; e = N(e).Parent)
      if (e == ATop) return true;
    return false;
  }
  // Removes ATop with all its descendants and their attributes. Bookmarks are left alone on
  // purpose: PopBookmark finds out later that their ids are gone.
  void ModelDeleteSubtree(int ATop) {
    const int parent = N(ATop).Parent;
    // Cursors move out before anything is erased, since Inside climbs through the very nodes about
    // to go. For the root the parent is -1, which empties the cursor.
    for (int k = 0; k < 2; ++k)
      if (Cur[k].E >= 0 && Inside(Cur[k].E, ATop)) ModelMoveTo(k, parent);
    if (parent >= 0)
      std::erase(N(parent).Children, ATop);
    else
      Root = -1;
    std::vector<int> todo{ATop};
    while (!todo.empty()) {
      const int e = todo.back();
      todo.pop_back();
      // The children are queued before their parent is erased, as the list of them goes with it.
      for (int c : N(e).Children) todo.push_back(c);
      for (int a : N(e).Attrs) Attrs.erase(a);
      Nodes.erase(e);
    }
  }
  void ModelDeleteAttr(int AE, int AA) {
    std::erase(N(AE).Attrs, AA);
    // Both trees may stand on the same attribute, so both cursors are checked. An attribute id
    // belongs to one element, so comparing At is enough.
    for (TCursor& c : Cur)
      if (c.At == AA) c.At = -1;
    Attrs.erase(AA);
  }
  /// Moves AE (an element with a parent) to place APlace among its siblings.
  void ModelPlace(int AE, size_t APlace) {
    std::vector<int>& s = Siblings(AE);
    std::erase(s, AE);
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(APlace), AE);
  }

  // ---- what the trees show
  /// The document as "name(text)[attr=value ...]{children}", read through a tree of its own.
  std::string RealDocument() {
    // Walking the document moves a cursor, so a clone does the walk and First's own cursor stays
    // as the steps left it.
    std::unique_ptr<data::TQvXMLTree> w = First.Clone();
    if (!w->GoToRootElement()) return "(empty)";
    return RealElement(*w);
  }
  // Writes the element under the cursor and everything below it. The cursor must end on the same
  // element it began on, because the caller's loop goes on to the next sibling from there.
  std::string RealElement(data::TQvXMLTree& AW) {
    std::string s = Text(AW.GetElementName()) + "(" + Text(AW.GetElementText()) + ")[";
    for (bool more = AW.GoToFirstAttribute(); more; more = AW.GoToNextAttribute())
      s += Text(AW.GetAttributeName()) + "=" + Text(AW.GetAttributeValue()) + " ";
    s += "]{";
    if (AW.GoToFirstChildElement()) {
      do s += RealElement(AW) + " ";
      while (AW.GoToNextSiblingElement());
      // Returns from the last child to this element, which keeps that promise for the level above.
      AW.GoToParentElement();
    }
    return s + "}";
  }
  // Must match RealElement to the last space. An element "a" with text "t", attribute x=u and an
  // empty child "b" reads "a(t)[x=u ]{b()[]{} }" on both sides.
  std::string ModelElement(int AE) {
    const TNode& n = N(AE);
    std::string s = Text(n.Name) + "(" + Text(n.Text) + ")[";
    for (int a : n.Attrs) s += Text(Attrs.at(a).Name) + "=" + Text(Attrs.at(a).Value) + " ";
    s += "]{";
    for (int c : n.Children) s += ModelElement(c) + " ";
    return s + "}";
  }
  /// Where a tree's cursor stands: the places from the root down, and its current attribute.
  std::string RealCursor(int AK) {
    std::unique_ptr<data::TQvXMLTree> w = Tree(AK).Clone();
    // Read before the walk upwards, because each move to another element changes the current
    // attribute.
    const std::string attr = Text(w->GetAttributeName()) + "=" + Text(w->GetAttributeValue());
    // An empty path is taken to mean that the cursor stands on no element.
    if (w->GetElementPath(u"/").empty()) return "none " + attr;
    std::string at;
    do {
      // The place is the number of steps back to the first sibling. Levels are put in front as the
      // walk climbs, so the second child of the root reads "/0/1".
      int place = 0;
      while (w->GoToPreviousSiblingElement()) ++place;
      at = "/" + std::to_string(place) + at;
    } while (w->GoToParentElement());
    return at + " " + attr;
  }
  std::string ModelCursor(int AK) {
    const TCursor& c = Cur[AK];
    // With no current attribute the real side is expected to give an empty name and value, which
    // leaves just "=".
    const std::string attr = c.At >= 0 ? Text(Attrs.at(c.At).Name) + "=" + Text(Attrs.at(c.At).Value) : "=";
    if (c.E < 0) return "none " + attr;
    std::string at;
    // Place needs a parent, so the root is written as 0 directly; the real walk finds no earlier
    // sibling there and counts 0 too.
    for (int e = c.E; e >= 0; e = N(e).Parent)
      at = "/" + std::to_string(N(e).Parent >= 0 ? Place(e) : 0) + at;
    return at + " " + attr;
  }

  // The document is read through First alone, while each tree reports its own cursor. Expected
  // must give the same lines with the same labels in the same order.
  std::vector<std::string> Observe() override {
    return {"Document: " + RealDocument(), "Tree 0: " + RealCursor(0), "Tree 1: " + RealCursor(1)};
  }
  std::vector<std::string> Expected() override {
    return {"Document: " + (Root < 0 ? std::string("(empty)") : ModelElement(Root)),
            "Tree 0: " + ModelCursor(0), "Tree 1: " + ModelCursor(1)};
  }

  /// Runs a step of tree AK that answers whether it moved or changed something.
  void Answer(const char* AWhat, bool AExpected, const std::function<bool()>& AAction) {
    bool r = false;
    MustDo([&] { r = AAction(); });
    Check<bool>(std::string("what ") + AWhat + " answered", AExpected, r);
  }
};

using S = TXmlSubject;

// Gives the start of a call as source text. The forms fit kPreamble, where t0 is an object and t1
// a std::unique_ptr.
std::string T(int AK) { return AK == 0 ? "t0." : "t1->"; }
std::string Lit(const std::u16string& AText) { return Literal(AText); }

/// A step of either tree with no further arguments.
TOperation<S> Plain(const char* AName, int AWeight, const char* ACall, std::function<void(S&, int)> AApply) {
  return {AName,
          AWeight,
          {2},
          [AApply](S& AS, A AArgs) { AApply(AS, AArgs[0]); },
          [ACall](A AArgs) { return T(AArgs[0]) + ACall + ";"; }};
}
/// A step of either tree with a name argument.
TOperation<S> Named(const char* AName, int AWeight, const char* AMethod,
                    const std::vector<std::u16string>& (*AValues)(),
                    std::function<void(S&, int, const std::u16string&)> AApply) {
  const int n = static_cast<int>(AValues().size());
  return {
      AName,
      AWeight,
      {2, n},
      [AApply, AValues](S& AS, A AArgs) { AApply(AS, AArgs[0], AValues()[static_cast<size_t>(AArgs[1])]); },
      [AMethod, AValues](A AArgs) {
        return T(AArgs[0]) + AMethod + "(" + Lit(AValues()[static_cast<size_t>(AArgs[1])]) + ");";
      }};
}

/// The four reorderings of an element among its siblings: to the place before, after, first, last.
/// AE is the element (-1 none); answers the new place, or nothing when it does not move.
std::optional<size_t> NewPlace(S& AS, int AE, int AHow) {
  if (AE < 0 || AS.N(AE).Parent < 0) return std::nullopt;
  const size_t p = AS.Place(AE), n = AS.Siblings(AE).size();
  switch (AHow) {
    case 0: return p > 0 ? std::optional<size_t>(p - 1) : std::nullopt;
    case 1: return p + 1 < n ? std::optional<size_t>(p + 1) : std::nullopt;
    case 2: return p > 0 ? std::optional<size_t>(0) : std::nullopt;
    default: return p + 1 < n ? std::optional<size_t>(n - 1) : std::nullopt;
  }
}
// The cases follow the order of NewPlace and kMoves, and all three must change together. "Forth"
// pairs with the place before and "Back" with the place after.
bool RealMove(data::TQvXMLTree& AT, int AHow) {
  switch (AHow) {
    case 0: return AT.MoveElementForth();
    case 1: return AT.MoveElementBack();
    case 2: return AT.MoveElementToBeginning();
    default: return AT.MoveElementToEnd();
  }
}
bool RealMoveChild(data::TQvXMLTree& AT, int AHow, const std::u16string& AName) {
  switch (AHow) {
    case 0: return AT.MoveChildElementForth(AName);
    case 1: return AT.MoveChildElementBack(AName);
    case 2: return AT.MoveChildElementToBeginning(AName);
    default: return AT.MoveChildElementToEnd(AName);
  }
}
const char* const kMoves[] = {"Forth", "Back", "ToBeginning", "ToEnd"};

// Each step reads the cursor from the model, updates the model and then makes the real call. The
// expected answer is worked out before the model changes. An early return leaves both sides
// untouched, so a left-out step does nothing.
std::vector<TOperation<S>> Operations() {
  const int names = static_cast<int>(Names().size());
  const int texts = static_cast<int>(Texts().size());
  const int attrs = static_cast<int>(AttrNames().size());
  std::vector<TOperation<S>> ops{
      Plain("GoToRootElement", 4, "GoToRootElement()",
            [](S& AS, int AK) {
              const bool moves = AS.Root >= 0;
              if (moves) AS.ModelMoveTo(AK, AS.Root);
              AS.Answer("GoToRootElement", moves, [&] { return AS.Tree(AK).GoToRootElement(); });
            }),
      {"GoToParentElement",
       3,
       {2, 3},
       [](S& AS, A AArgs) {
         const int k = AArgs[0], level = AArgs[1];
         int e = AS.Cur[k].E;
         // Climbs up to two levels and stops once past the root. From a child of the root, level 2
         // ends at -1, so the call must answer false and the cursor stays.
         for (int i = 0; i < level && e >= 0; ++i) e = AS.N(e).Parent;
         const bool moves = AS.Cur[k].E >= 0 && e >= 0;
         // Level 0 succeeds without moving, and the current attribute must then survive;
         // ModelMoveTo would reset it to the first.
         if (moves && e != AS.Cur[k].E) AS.ModelMoveTo(k, e);
         AS.Answer("GoToParentElement", moves, [&] { return AS.Tree(k).GoToParentElement(level); });
       },
       [](A AArgs) { return T(AArgs[0]) + "GoToParentElement(" + std::to_string(AArgs[1]) + ");"; }},
      {"GoToNeighbour",
       8,
       {2, 4},
       [](S& AS, A AArgs) {
         // The second argument chooses first child, last child, next or previous sibling, in the
         // order of the switch and of the printed calls below.
         const int k = AArgs[0], e = AS.Cur[k].E;
         int to = -1;
         if (e >= 0) {
           const TNode& n = AS.N(e);
           if (AArgs[1] == 0 && !n.Children.empty()) to = n.Children.front();
           if (AArgs[1] == 1 && !n.Children.empty()) to = n.Children.back();
           if (AArgs[1] >= 2 && n.Parent >= 0) {
             const std::vector<int>& s = AS.Siblings(e);
             const size_t p = AS.Place(e);
             if (AArgs[1] == 2 && p + 1 < s.size()) to = s[p + 1];
             if (AArgs[1] == 3 && p > 0) to = s[p - 1];
           }
         }
         // A move that finds nothing leaves both the element and its current attribute as they
         // were.
         if (to >= 0) AS.ModelMoveTo(k, to);
         AS.Answer("the move", to >= 0, [&] {
           data::TQvXMLTree& t = AS.Tree(k);
           switch (AArgs[1]) {
             case 0: return t.GoToFirstChildElement();
             case 1: return t.GoToLastChildElement();
             case 2: return t.GoToNextSiblingElement();
             default: return t.GoToPreviousSiblingElement();
           }
         });
       },
       [](A AArgs) {
         static const char* const calls[] = {"GoToFirstChildElement()", "GoToLastChildElement()",
                                             "GoToNextSiblingElement()", "GoToPreviousSiblingElement()"};
         return T(AArgs[0]) + calls[AArgs[1]] + ";";
       }},
      Named("GoToChildElement", 4, "GoToChildElement", Names,
            [](S& AS, int AK, const std::u16string& AName) {
              const int c = AS.FindChild(AS.Cur[AK].E, AName);
              if (c >= 0) AS.ModelMoveTo(AK, c);
              AS.Answer("GoToChildElement", c >= 0, [&] { return AS.Tree(AK).GoToChildElement(AName); });
            }),
      Named("GoToSiblingElement", 2, "GoToSiblingElement", Names,
            [](S& AS, int AK, const std::u16string& AName) {
              const int e = AS.Cur[AK].E;
              if (e >= 0 && AS.N(e).Parent < 0) return;  // the root has no siblings: an internal check
              // The search runs over all children of the parent from the first, so it can find the
              // current element itself; its first attribute then becomes current again.
              const int c = e < 0 ? -1 : AS.FindChild(AS.N(e).Parent, AName);
              if (c >= 0) AS.ModelMoveTo(AK, c);
              AS.Answer("GoToSiblingElement", c >= 0, [&] { return AS.Tree(AK).GoToSiblingElement(AName); });
            }),
      Named("NewRootElement", 2, "NewRootElement", Names,
            [](S& AS, int AK, const std::u16string& AName) {
              if (AS.Root >= 0) return;  // a second root: an internal check
              AS.Root = AS.NewNode(-1, AName, -1);
              // Only the tree that made the root moves to it; the other tree's cursor stays empty.
              AS.ModelMoveTo(AK, AS.Root);
              AS.MustDo([&] { AS.Tree(AK).NewRootElement(AName); });
            }),
      Named("NewChildElement", 6, "NewChildElement", Names,
            [](S& AS, int AK, const std::u16string& AName) {
              if (AS.Cur[AK].E < 0) return;
              // The cursor's element is read as the parent before the move replaces it. The new
              // element has no attributes, so the cursor ends with no current one.
              AS.ModelMoveTo(AK, AS.NewNode(AS.Cur[AK].E, AName, -1));
              AS.MustDo([&] { AS.Tree(AK).NewChildElement(AName); });
            }),
      Named("NewSiblingElement", 3, "NewSiblingElement", Names,
            [](S& AS, int AK, const std::u16string& AName) {
              const int e = AS.Cur[AK].E;
              if (e < 0 || AS.N(e).Parent < 0) return;
              const std::vector<int>& s = AS.Siblings(e);
              const size_t p = AS.Place(e);
              // The new element goes right after the current one, by inserting before the next
              // sibling. At "b" in a, b, c it lands before "c"; at the last sibling, -1 appends
              // it.
              AS.ModelMoveTo(AK, AS.NewNode(AS.N(e).Parent, AName, p + 1 < s.size() ? s[p + 1] : -1));
              AS.MustDo([&] { AS.Tree(AK).NewSiblingElement(AName); });
            }),
      {"NewChildElementBefore",
       2,
       {2, names, names},
       [](S& AS, A AArgs) {
         const int k = AArgs[0], e = AS.Cur[k].E;
         if (e < 0) return;
         const std::u16string &before = NameAt(AArgs[1]), &name = NameAt(AArgs[2]);
         // The search is done before the insertion, so the new element cannot match itself. When
         // no child has the name, FindChild gives -1 and the element is appended.
         AS.ModelMoveTo(k, AS.NewNode(e, name, AS.FindChild(e, before)));
         AS.MustDo([&] { AS.Tree(k).NewChildElementBefore(before, name); });
       },
       [](A AArgs) {
         return T(AArgs[0]) + "NewChildElementBefore(" + Lit(NameAt(AArgs[1])) + ", " +
                Lit(NameAt(AArgs[2])) + ");";
       }},
      {"IncludeElement",
       4,
       {2, names, texts},
       [](S& AS, A AArgs) {
         const int k = AArgs[0], e = AS.Cur[k].E;
         if (e < 0) return;
         const int c = AS.NewNode(e, NameAt(AArgs[1]), -1);
         AS.N(c).Text = TextAt(AArgs[2]);
         // The cursor stays on the parent instead of entering the new element, but its current
         // attribute goes back to the first.
         AS.ModelMoveTo(k, e);
         AS.MustDo([&] { AS.Tree(k).IncludeElement(NameAt(AArgs[1]), TextAt(AArgs[2])); });
       },
       [](A AArgs) {
         return T(AArgs[0]) + "IncludeElement(" + Lit(NameAt(AArgs[1])) + ", " + Lit(TextAt(AArgs[2])) + ");";
       }},
      Plain("DeleteElement", 3, "DeleteElement()",
            [](S& AS, int AK) {
              const int e = AS.Cur[AK].E;
              if (e < 0) return;
              // Moves both cursors if needed: the other tree may stand on this element or deep
              // below it.
              AS.ModelDeleteSubtree(e);
              AS.MustDo([&] { AS.Tree(AK).DeleteElement(); });
            }),
      {"DeleteNeighbour",
       4,
       {2, 4},
       [](S& AS, A AArgs) {
         const int k = AArgs[0], e = AS.Cur[k].E;
         int gone = -1;
         if (e >= 0) {
           const TNode& n = AS.N(e);
           if (AArgs[1] == 0 && !n.Children.empty()) gone = n.Children.front();
           if (AArgs[1] == 1 && !n.Children.empty()) gone = n.Children.back();
           if (AArgs[1] >= 2 && n.Parent >= 0) {
             const std::vector<int>& s = AS.Siblings(e);
             const size_t p = AS.Place(e);
             if (AArgs[1] == 2 && p + 1 < s.size()) gone = s[p + 1];
             if (AArgs[1] == 3 && p > 0) gone = s[p - 1];
           }
         }
         // The tree's own cursor is outside the deleted part, being its parent or sibling, and
         // keeps its attribute. The other tree's cursor may be inside and is then moved to the
         // parent.
         if (gone >= 0) AS.ModelDeleteSubtree(gone);
         AS.Answer("the deletion", gone >= 0, [&] {
           data::TQvXMLTree& t = AS.Tree(k);
           switch (AArgs[1]) {
             case 0: return t.DeleteFirstChild();
             case 1: return t.DeleteLastChild();
             case 2: return t.DeleteNextSibling();
             default: return t.DeletePreviousSibling();
           }
         });
       },
       [](A AArgs) {
         static const char* const calls[] = {"DeleteFirstChild()", "DeleteLastChild()", "DeleteNextSibling()",
                                             "DeletePreviousSibling()"};
         return T(AArgs[0]) + calls[AArgs[1]] + ";";
       }},
      Named("DeleteChildElement", 2, "DeleteChildElement", Names,
            [](S& AS, int AK, const std::u16string& AName) {
              const int c = AS.FindChild(AS.Cur[AK].E, AName);
              if (c >= 0) AS.ModelDeleteSubtree(c);
              AS.Answer("DeleteChildElement", c >= 0, [&] { return AS.Tree(AK).DeleteChildElement(AName); });
            }),
      {"MoveElement",
       4,
       {2, 4},
       [](S& AS, A AArgs) {
         const int k = AArgs[0], e = AS.Cur[k].E;
         const std::optional<size_t> to = NewPlace(AS, e, AArgs[1]);
         // Cursors hold ids, not places, so they follow the element without a change here; only
         // the places shown by ModelCursor differ.
         if (to) AS.ModelPlace(e, *to);
         AS.Answer("the reordering", to.has_value(), [&] { return RealMove(AS.Tree(k), AArgs[1]); });
       },
       [](A AArgs) { return T(AArgs[0]) + "MoveElement" + kMoves[AArgs[1]] + "();"; }},
      {"MoveChildElement",
       3,
       {2, 4, names},
       [](S& AS, A AArgs) {
         const int k = AArgs[0];
         // With no matching child c is -1, NewPlace gives nothing, and the real call is expected
         // to answer false.
         const int c = AS.FindChild(AS.Cur[k].E, NameAt(AArgs[2]));
         const std::optional<size_t> to = NewPlace(AS, c, AArgs[1]);
         if (to) AS.ModelPlace(c, *to);
         AS.Answer("the reordering", to.has_value(),
                   [&] { return RealMoveChild(AS.Tree(k), AArgs[1], NameAt(AArgs[2])); });
       },
       [](A AArgs) {
         return T(AArgs[0]) + "MoveChildElement" + kMoves[AArgs[1]] + "(" + Lit(NameAt(AArgs[2])) + ");";
       }},
      {"GoToAttributes",
       4,
       {2, 4},
       [](S& AS, A AArgs) {
         const int k = AArgs[0];
         TCursor& c = AS.Cur[k];
         int to = -1;
         if (AArgs[1] < 2 && c.E >= 0 && !AS.N(c.E).Attrs.empty())
           to = AArgs[1] == 0 ? AS.N(c.E).Attrs.front() : AS.N(c.E).Attrs.back();
         // Next and previous start from the current attribute, so they fail without one, even when
         // the element has attributes. An At of 0 or more implies a valid E.
         if (AArgs[1] >= 2 && c.At >= 0) {
           const std::vector<int>& a = AS.N(c.E).Attrs;
           const size_t p = static_cast<size_t>(std::find(a.begin(), a.end(), c.At) - a.begin());
           if (AArgs[1] == 2 && p + 1 < a.size()) to = a[p + 1];
           if (AArgs[1] == 3 && p > 0) to = a[p - 1];
         }
         if (to >= 0) c.At = to;
         AS.Answer("the attribute move", to >= 0, [&] {
           data::TQvXMLTree& t = AS.Tree(k);
           switch (AArgs[1]) {
             case 0: return t.GoToFirstAttribute();
             case 1: return t.GoToLastAttribute();
             case 2: return t.GoToNextAttribute();
             default: return t.GoToPreviousAttribute();
           }
         });
       },
       [](A AArgs) {
         static const char* const calls[] = {"GoToFirstAttribute()", "GoToLastAttribute()",
                                             "GoToNextAttribute()", "GoToPreviousAttribute()"};
         return T(AArgs[0]) + calls[AArgs[1]] + ";";
       }},
      Named("GoToAttribute", 2, "GoToAttribute", AttrNames,
            [](S& AS, int AK, const std::u16string& AName) {
              const int a = AS.FindAttr(AS.Cur[AK].E, AName);
              if (a >= 0) AS.Cur[AK].At = a;
              AS.Answer("GoToAttribute", a >= 0, [&] { return AS.Tree(AK).GoToAttribute(AName); });
            }),
      {"AddAttribute",
       3,
       {2, attrs, texts},
       [](S& AS, A AArgs) {
         const int k = AArgs[0], e = AS.Cur[k].E;
         if (e < 0) return;
         const int id = AS.NextId++;
         AS.Attrs[id] = TAttr{AttrAt(AArgs[1]), TextAt(AArgs[2])};
         // Appended even when the name is already there, and made current, unlike in SetAttribute.
         AS.N(e).Attrs.push_back(id);
         AS.Cur[k].At = id;
         AS.MustDo([&] { AS.Tree(k).AddAttribute(AttrAt(AArgs[1]), TextAt(AArgs[2])); });
       },
       [](A AArgs) {
         return T(AArgs[0]) + "AddAttribute(" + Lit(AttrAt(AArgs[1])) + ", " + Lit(TextAt(AArgs[2])) + ");";
       }},
      {"SetAttribute",
       3,
       {2, attrs, texts},
       [](S& AS, A AArgs) {
         const int k = AArgs[0], e = AS.Cur[k].E;
         if (e >= 0) {
           const int a = AS.FindAttr(e, AttrAt(AArgs[1]));
           if (a >= 0) {
             // Only the value changes: setting "X" on an element with "x" keeps the name "x". With
             // several matches the first one is changed.
             AS.Attrs.at(a).Value = TextAt(AArgs[2]);
           } else {
             const int id = AS.NextId++;
             AS.Attrs[id] = TAttr{AttrAt(AArgs[1]), TextAt(AArgs[2])};
             // The cursor is left alone, so an element that had no attributes gets one while the
             // tree still has no current attribute.
             AS.N(e).Attrs.push_back(id);
           }
         }
         // Called even without a current element, where the document must stay as it was.
         AS.MustDo([&] { AS.Tree(k).SetAttribute(AttrAt(AArgs[1]), TextAt(AArgs[2])); });
       },
       [](A AArgs) {
         return T(AArgs[0]) + "SetAttribute(" + Lit(AttrAt(AArgs[1])) + ", " + Lit(TextAt(AArgs[2])) + ");";
       }},
      Plain("DeleteAttribute", 2, "DeleteAttribute()",
            [](S& AS, int AK) {
              TCursor& c = AS.Cur[AK];
              const int a = c.At;
              if (a >= 0) {
                const std::vector<int>& list = AS.N(c.E).Attrs;
                const auto it = std::find(list.begin(), list.end(), a);
                // The attribute before the deleted one becomes current. With x, y and the cursor
                // on y that is x; with the cursor on x it is none, although y remains. It is read
                // first because the deletion invalidates the iterator.
                const int prior = it == list.begin() ? -1 : *(it - 1);
                AS.ModelDeleteAttr(c.E, a);
                // ModelDeleteAttr has cleared both cursors that stood on the attribute; only the
                // tree that deleted it gets the prior one.
                c.At = prior;
              }
              AS.Answer("DeleteAttribute", a >= 0, [&] { return AS.Tree(AK).DeleteAttribute(); });
            }),
      Named("DeleteAttributeByName", 2, "DeleteAttribute", AttrNames,
            [](S& AS, int AK, const std::u16string& AName) {
              const int e = AS.Cur[AK].E, a = AS.FindAttr(e, AName);
              // Deleting the current attribute by name leaves no current one, where the step above
              // falls back to the prior attribute.
              if (a >= 0) AS.ModelDeleteAttr(e, a);
              AS.Answer("DeleteAttribute", a >= 0, [&] { return AS.Tree(AK).DeleteAttribute(AName); });
            }),
      Named("SetElementText", 3, "SetElementText", Texts,
            [](S& AS, int AK, const std::u16string& AText) {
              // With no element the model does nothing, and the real call must run without
              // changing the document.
              if (AS.Cur[AK].E >= 0) AS.N(AS.Cur[AK].E).Text = AText;
              AS.MustDo([&] { AS.Tree(AK).SetElementText(AText); });
            }),
      Named("SetAttributeValue", 2, "SetAttributeValue", Texts,
            [](S& AS, int AK, const std::u16string& AText) {
              if (AS.Cur[AK].At < 0) return;  // no current attribute: an internal check
              AS.Attrs.at(AS.Cur[AK].At).Value = AText;
              AS.MustDo([&] { AS.Tree(AK).SetAttributeValue(AText); });
            }),
      Plain("PushBookmark", 4, "PushBookmark()",
            [](S& AS, int AK) {
              // An empty cursor is pushed as well, giving a bookmark of -1 and -1 that PopBookmark
              // treats specially.
              AS.Stack[AK].push_back(AS.Cur[AK]);
              AS.MustDo([&] { AS.Tree(AK).PushBookmark(); });
            }),
      Plain("PopBookmark", 4, "PopBookmark()",
            [](S& AS, int AK) {
              std::vector<TCursor>& stack = AS.Stack[AK];
              if (stack.empty()) return;  // an internal check
              const TCursor b = stack.back();
              if (b.E < 0 && AS.Root >= 0) return;  // an empty bookmark in a document: an internal check
              // Taken off before the check for deleted targets, because a refused pop uses up the
              // bookmark too. The returns above come earlier and leave the stack as it is.
              stack.pop_back();
              // The attribute is checked on its own, since it can be deleted while its element
              // lives on.
              const bool gone =
                  (b.E >= 0 && !AS.Nodes.contains(b.E)) || (b.At >= 0 && !AS.Attrs.contains(b.At));
              if (gone) {
                // The cursor in the model is not touched, so a refused pop must leave the real one
                // where it stood.
                AS.MustRefuseAfterModel([&] { AS.Tree(AK).PopBookmark(); });
                return;
              }
              AS.ModelMoveTo(AK, b.E);
              // Replaces the first attribute chosen by ModelMoveTo with the saved one, even when
              // that is -1.
              AS.Cur[AK].At = b.At;
              AS.MustDo([&] { AS.Tree(AK).PopBookmark(); });
            }),
      Plain("Clear", 1, "Clear()",
            [](S& AS, int AK) {
              AS.Nodes.clear();
              AS.Attrs.clear();
              AS.Root = -1;
              // The document is shared, so clearing through one tree empties both cursors. The
              // bookmark stacks stay, and their element ids no longer exist in Nodes.
              AS.Cur[0] = AS.Cur[1] = TCursor{};
              AS.MustDo([&] { AS.Tree(AK).Clear(); });
            }),
      {"CloneAgain",
       1,
       {},
       [](S& AS, A) {
         // A new clone starts at First's cursor, attribute included, but without bookmarks, so the
         // second stack is emptied.
         AS.Cur[1] = AS.Cur[0];
         AS.Stack[1].clear();
         AS.MustDo([&] { AS.Clone = AS.First.Clone(); });
       },
       [](A) { return std::string("t1 = t0.Clone();"); }},
  };
  return ops;
}

// Declares the t0 and t1 that the printed steps use; it must agree with T() and with how
// TXmlSubject builds its trees.
const char* const kPreamble =
    "data::TQvXMLTree t0;\n"
    "std::unique_ptr<data::TQvXMLTree> t1 = t0.Clone();";

const TRegistration kXmlTree{MakeCheck<TXmlSubject>("xmltree", 300, 60, kPreamble, Operations())};

}  // namespace xmltree_model
