// The parameter tree (core::TQvParameters and its value classes) against a model: nodes of a list,
// string, integer, 64-bit integer or Boolean class, each with a name, a kind, a value and its
// members in order. Steps name nodes by their place in a walk of the tree (the root first, then
// each member's subtree in order), taken modulo the number of nodes, so every step finds a node.
// A node's value converts as its class says, and a conversion the class does not give is refused;
// a raw copy (Assign) hands the source's value bytes to the target, which takes what fits. Members
// are looked up by name ignoring the case of ASCII letters, the first match winning; the deep search
// compares names exactly. A step that copies or loads from a node of the same tree reads the source
// as it was before the step. Steps whose misuse the tree checks internally (a node moved into its
// own subtree, a member moved from or to a place that does not exist) are drawn and left out there.
#include <cstring>
#include <optional>

#include "ModelCheck.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "core/Params.h"

namespace params_model {

using namespace modelcheck;
using namespace core;
using A = const TArgs&;

// The pairs a/A and x=Cap/X=cap differ in case alone, so a lookup ignoring case takes the first of
// them while the deep search tells them apart. The table is a local static, built on first use,
// because Operations() reads it while the global kParams is being initialised.
const std::vector<std::u16string>& Names() {
  static const std::vector<std::u16string> values{u"a", u"A", u"b", u"x=Cap", u"X=cap", u"c"};
  return values;
}
/// Names looked up in every node.
const std::vector<std::u16string>& Lookups() {
  // NameCap turns x=Cap into x, so the lookup x finds that member by the part before the sign and
  // not by its full name. The lookup x=CAP works the other way round: it matches the full name,
  // and no NameCap result holds an equals sign.
  static const std::vector<std::u16string> values{u"a", u"b", u"x", u"x=CAP", u"c"};
  return values;
}
// 2147483648 lies one above the 32-bit range: a dtInt64 node takes it, a dtInteger node refuses
// it, and a string node holding it reads as the integer 0. The text 1,5 is no whole number, and A
// is the text that means true.
const std::vector<std::u16string>& Texts() {
  static const std::vector<std::u16string> values{u"",  u"A",          u"n",   u"12",  u"-7",
                                                  u"x", u"2147483648", u"1,5", u"Účet"};
  return values;
}
// The entry y=z carries its own equals sign. As a caption it turns b into b=y=z; as the front part
// it turns a into y=z, whose part before the sign is then y. The split is made at the first sign
// in both cases.
const std::vector<std::u16string>& Captions() {
  static const std::vector<std::u16string> values{u"", u"Cap", u"y=z", u"a"};
  return values;
}
// The lowest value is written as a difference because the literal 2147483648 does not fit a 32-bit
// int.
const std::vector<int32_t>& Ints() {
  static const std::vector<int32_t> values{0, 1, -5, 2147483647, -2147483647 - 1};
  return values;
}
// The second and third values lie one step outside the 32-bit range on either side, so a dtInteger
// node must refuse them; the others fit both integer classes.
const std::vector<int64_t>& Int64s() {
  static const std::vector<int64_t> values{0, 2147483648LL, -2147483649LL, 7, -1};
  return values;
}
const std::vector<TQvDataType>& Types() {
  static const std::vector<TQvDataType> values{dtList, dtString, dtInteger, dtBoolean, dtInt64};
  return values;
}
// In a tree of 5 nodes argument 11 names node 1, as 11 % 5 is 1. In a tree of more than 12 nodes
// the places from 12 on are not drawn directly; they change through steps on the nodes above them.
constexpr int kNodes = 12;      // node arguments: a place in the walk, modulo the number of nodes
// Steps subtract 1 from the drawn argument, so 0 becomes -1 and 5 becomes 4. Indexes below the
// first member and past the last one are thus drawn too.
constexpr int kIndexes = 6;     // member indexes -1 .. 4
// Full() tests for more than this number, so a tree of exactly 30 nodes still takes a copying step
// and may end well above it: the root cloned into itself then gives 60 nodes. The printed steps
// spell the bound out as 30, so both must change together.
constexpr int kMostNodes = 30;  // steps that add nodes are left out beyond this

std::string Text(const std::u16string& AText) { return vcl::StringToUtf8(AText); }
std::string Lit(const std::u16string& AText) { return Literal(AText); }
std::string TypeText(TQvDataType AType) { return Text(QvDataTypeName(AType)); }

// Letters outside A to Z pass through unchanged, so names that differ in the case of an accented
// letter stay different names.
char16_t Lower(char16_t AC) { return AC >= u'A' && AC <= u'Z' ? static_cast<char16_t>(AC + 32) : AC; }
bool SameName(const std::u16string& AA, const std::u16string& AB) {
  if (AA.size() != AB.size()) return false;
  for (size_t i = 0; i < AA.size(); ++i)
    if (Lower(AA[i]) != Lower(AB[i])) return false;
  return true;
}
std::u16string NameCap(const std::u16string& AName) {
  // A name with no equals sign is returned whole, and one that starts with the sign, such as =Cap,
  // gives an empty part.
  const size_t p = AName.find(u'=');
  return p == std::u16string::npos ? AName : AName.substr(0, p);
}
std::u16string Decimal(int64_t AValue) { return vcl::Utf8ToString(std::to_string(AValue)); }
/// A whole decimal number in the text (an optional minus, digits only); nothing else is one.
std::optional<int64_t> Number(const std::u16string& AText, int64_t ALow, int64_t AHigh) {
  const std::string s = Text(AText);
  size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
  // An empty text and a lone minus leave i at the end of the text, so neither counts as a number.
  if (i == s.size() || s.size() > 19) return std::nullopt;
  for (size_t k = i; k < s.size(); ++k)
    if (s[k] < '0' || s[k] > '9') return std::nullopt;
  const long long v = std::stoll(s);
  // The caller's bounds decide the width: 2147483648 gives nothing under the 32-bit bounds and a
  // value under the 64-bit ones.
  if (v < ALow || v > AHigh) return std::nullopt;
  return v;
}

// ---- the model

struct TNode {
  TQvDataType Type = dtList;
  std::u16string Name;
  int Kind = 0;
  std::u16string Str;  // dtString
  // For a dtInteger node the value must stay within 32 bits, since Bytes() and AsInteger() cut it
  // down with a cast and would otherwise disagree with AsString(). The writers keep to this by
  // checking the range or by going through an int32_t.
  int64_t Int = 0;     // dtInteger (32 bits) and dtInt64
  bool Bool = false;   // dtBoolean
  // Members are held by value, so copying a node copies its whole subtree. Adding or erasing a
  // member can invalidate pointers to the members of that vector and to everything below them,
  // while a pointer to the owning node itself stays good.
  std::vector<TNode> Kids;
  bool Mark = false;  // finds a node again after the tree changed around it

  /// The raw value bytes (as a raw copy reads them).
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> b;
    auto put = [&b](const void* AP, size_t AN) {
      const auto* p = static_cast<const uint8_t*>(AP);
      b.assign(p, p + AN);
    };
    // This copy gives the dtInteger case four bytes to take the address of; a dtInt64 node hands
    // over all eight. That difference in length is what makes the two classes unequal when their
    // bytes are compared.
    const auto i32 = static_cast<int32_t>(Int);
    switch (Type) {
      // Two bytes for each UTF-16 unit and no terminator, so an empty text gives no bytes. A list
      // falls to the default and gives none either.
      case dtString: put(Str.data(), Str.size() * 2); break;
      case dtInteger: put(&i32, 4); break;
      case dtInt64: put(&Int, 8); break;
      case dtBoolean: b.push_back(Bool ? 1 : 0); break;
      default: break;
    }
    return b;
  }
  /// Takes raw value bytes: as many whole characters or bytes as fit; bytes not given are 0.
  void SetBytes(const std::vector<uint8_t>& AB) {
    switch (Type) {
      case dtString:
        // Halving the length drops an odd last byte: the single byte of a Boolean gives an empty
        // text, while the four bytes of an integer give two characters, either of which may be
        // NUL.
        Str.assign(AB.size() / 2, u'\0');
        if (!Str.empty()) std::memcpy(Str.data(), AB.data(), Str.size() * 2);
        break;
      case dtInteger: {
        // Starting from 0 supplies the bytes a short source does not give. On a little-endian
        // machine the text 12 arrives as 31 00 32 00 and reads as 3276849, and the 64-bit value
        // 2147483648 loses its upper half and reads as -2147483648.
        int32_t v = 0;
        if (!AB.empty()) std::memcpy(&v, AB.data(), std::min<size_t>(AB.size(), 4));
        Int = v;
        break;
      }
      case dtInt64:
        Int = 0;
        if (!AB.empty()) std::memcpy(&Int, AB.data(), std::min<size_t>(AB.size(), 8));
        break;
      // The first byte alone decides. On a little-endian machine -5 gives true, while 2147483648
      // gives false because its lowest byte is 0.
      case dtBoolean: Bool = !AB.empty() && AB[0] != 0; break;
      default: break;
    }
  }
  // All three value fields are reset whatever the class, which is harmless since a node uses one
  // of them at most. Name, kind and members stay.
  void ClearData() {
    Str.clear();
    Int = 0;
    Bool = false;
  }
  /// AsString; nothing where the class has no text.
  std::optional<std::u16string> AsString() const {
    switch (Type) {
      case dtString: return Str;
      case dtInteger:
      case dtInt64: return Decimal(Int);
      case dtBoolean: return std::u16string(Bool ? u"A" : u"N");
      default: return std::nullopt;
    }
  }
  std::optional<int32_t> AsInteger() const {
    switch (Type) {
      // A string node does not refuse here: a text that is no whole number, or one outside the
      // 32-bit range, reads as 0. Refusal (nothing) is left to lists, Booleans and 64-bit values
      // that do not fit.
      case dtString: return static_cast<int32_t>(Number(Str, INT32_MIN, INT32_MAX).value_or(0));
      case dtInteger: return static_cast<int32_t>(Int);
      case dtInt64:
        if (Int < INT32_MIN || Int > INT32_MAX) return std::nullopt;
        return static_cast<int32_t>(Int);
      default: return std::nullopt;
    }
  }
  std::optional<bool> AsBoolean() const {
    // Any text other than A or a reads as false instead of being refused; the integer classes, in
    // contrast, have no Boolean reading at all.
    if (Type == dtString) return Str == u"A" || Str == u"a";
    if (Type == dtBoolean) return Bool;
    return std::nullopt;
  }
  // The node counts itself, so the result is at least 1; Full() compares this figure for the whole
  // model with kMostNodes.
  int Size() const {
    int n = 1;
    for (const TNode& k : Kids) n += k.Size();
    return n;
  }
  const TNode* ByName(const std::u16string& AName) const {
    for (const TNode& k : Kids)
      if (SameName(k.Name, AName)) return &k;
    return nullptr;
  }
  int IndexOfName(const std::u16string& AName) const {
    for (size_t i = 0; i < Kids.size(); ++i)
      if (SameName(Kids[i].Name, AName)) return static_cast<int>(i);
    return -1;
  }
};

// The order here must be the same as in the overload for the real tree, because a step pairs the
// two sides by nothing but their place in these walks. The pointers gathered hold until a member
// vector on their path changes.
void Walk(TNode& ANode, std::vector<TNode*>& AOut) {
  AOut.push_back(&ANode);
  for (TNode& k : ANode.Kids) Walk(k, AOut);
}
void Walk(TQvParameter* ANode, std::vector<TQvParameter*>& AOut) {
  AOut.push_back(ANode);
  for (vcl::Integer i = 0; i < ANode->Count(); ++i) Walk(ANode->GetParam(i), AOut);
}
/// The node's parent and its place there; nothing for the root.
std::pair<TNode*, size_t> ParentOf(TNode& ARoot, const TNode* ANode) {
  // Nodes are compared by address, so ANode must point into this very tree; a copy of a node would
  // not be found. The pair names the owning node and the index in its Kids, which is what an erase
  // needs.
  for (size_t i = 0; i < ARoot.Kids.size(); ++i) {
    if (&ARoot.Kids[i] == ANode) return {&ARoot, i};
    auto found = ParentOf(ARoot.Kids[i], ANode);
    if (found.first) return found;
  }
  return {nullptr, 0};
}
// A node counts as inside itself, so MoveTo also leaves out the step that would add a node to
// itself.
bool Inside(const TNode& ATop, const TNode* ANode) {
  if (&ATop == ANode) return true;
  for (const TNode& k : ATop.Kids)
    if (Inside(k, ANode)) return true;
  return false;
}
// This finds the node by its flag instead of its address, which still works after an erase has
// shifted the members of a vector. It expects one marked node at a time, as it stops at the first
// in walk order.
TNode* Marked(TNode& ANode) {
  if (ANode.Mark) return &ANode;
  for (TNode& k : ANode.Kids)
    if (TNode* m = Marked(k)) return m;
  return nullptr;
}

bool SameValue(const TNode& AA, const TNode& AB, TQvCompareKind AKind) {
  // A list has no value, and its name is not compared here under any kind, so two lists of
  // different names can be the same. With ckNormalized the other node may even be of another class
  // and still passes this test.
  if (AA.Type == dtList) return true;
  if (AKind == ckStructure) return AA.Name == AB.Name;
  if (AA.Type == dtString && AKind == ckAnsi) {
    // Texts of one length, equal character by character ignoring case: every character counts,
    // a NUL as much as a letter (the locale's collation would pass over some of them).
    const std::optional<std::u16string> b = AB.AsString();
    // Same() has already demanded equal classes for ckAnsi, so the other node is a string too and
    // has a text.
    return b && AA.Str.size() == b->size() && vcl::AnsiLowerCase(AA.Str) == vcl::AnsiLowerCase(*b);
  }
  // Bytes are compared, not meanings: under ckNormalized the integer 7 and the 64-bit 7 differ,
  // being 4 and 8 bytes long, whereas an empty string equals a list, as both give no bytes.
  return AA.Bytes() == AB.Bytes();
}
bool Same(const TNode& AA, const TNode& AB, TQvCompareKind AKind) {
  if ((AA.Type != AB.Type && AKind != ckNormalized) || !SameValue(AA, AB, AKind)) return false;
  if (AA.Kids.size() != AB.Kids.size()) return false;
  for (size_t i = 0; i < AA.Kids.size(); ++i) {
    // Structure pairs members by position, the other kinds by the first member of that name. Since
    // the match runs one way, members a and A on the left can both pair with a single a on the
    // right; so swapping the two nodes can change the answer.
    const TNode* other = AKind == ckStructure ? &AB.Kids[i] : AB.ByName(AA.Kids[i].Name);
    if (!other || !Same(AA.Kids[i], *other, AKind)) return false;
  }
  return true;
}
/// The deep search: exact names; a match counts down AOrder, and its own members are not searched.
const TNode* FindRecursive(const TNode& ANode, const std::u16string& AName, int& AOrder) {
  for (const TNode& k : ANode.Kids) {
    if (k.Name != AName) {
      // Each subtree counts on a copy, so matches met in a branch that did not yield the result
      // are forgotten. With b holding an a, followed by a sibling a, order 1 finds nothing: the
      // inner a uses up the copy, and the outer one then only brings AOrder from 1 to 0.
      int order = AOrder;
      if (const TNode* r = FindRecursive(k, AName, order)) return r;
    } else if (AOrder == 0) {
      return &k;
    } else {
      --AOrder;
    }
  }
  return nullptr;
}
std::optional<std::u16string> ModelText(const TNode& ANode) {
  std::u16string r;
  for (const TNode& k : ANode.Kids) {
    // A list member is written with its contents in brackets: list L with integer a of 12 gives
    // L=(a=12;). Any other class writes its value alone and leaves out its own members. Those
    // classes all have a text, so reading the optional without a test holds.
    if (k.Type == dtList) {
      r += k.Name + u"=(" + *ModelText(k) + u")";
    } else {
      r += k.Name + u"=" + *k.AsString() + u";";
    }
  }
  return r;
}
std::optional<std::u16string> ModelTotalText(const TNode& ANode) {
  std::u16string r;
  for (const TNode& k : ANode.Kids) {
    const std::optional<std::u16string> s = k.AsString();
    // One list met on the way makes the whole text a refusal, unlike ModelText, which nests it.
    // Without lists, a of 12 with a member b of x gives a=12; and a line break, then b=x; and a
    // line break inside brackets.
    if (!s) return std::nullopt;
    r += k.Name + u"=" + *s + u";\r\n";
    if (!k.Kids.empty()) {
      const std::optional<std::u16string> sub = ModelTotalText(k);
      if (!sub) return std::nullopt;
      r += u" (" + *sub + u")";
    }
  }
  return r;
}

// A refused conversion on the real side becomes an exclamation mark, the same sign Opt() writes
// for a missing value, so refusals compare equal line by line. Exceptions of other types are not
// caught and pass through.
template <class F>
std::string Shown(F AF) {
  try {
    return AF();
  } catch (const vcl::Exception&) {
    return "!";
  }
}
template <class T>
std::string Opt(const std::optional<T>& AV, std::string (*AShow)(const T&)) {
  return AV ? AShow(*AV) : "!";
}
std::string ShowText(const std::u16string& AS) { return "\"" + Text(AS) + "\""; }
std::string ShowInt(const int32_t& AV) { return std::to_string(AV); }
std::string ShowBool(const bool& AV) { return AV ? "1" : "0"; }

// Holds the real tree and its model side by side. A step changes both, and Observe() and
// Expected() then describe them in lines that must match word for word, so a change to the format
// of one needs the same change in the other.
class TParamsSubject : public TSubject {
 public:
  TParamsSubject() : Root(std::make_unique<TQvParameters>()) {
    InitializeParamsUnit();
    Model.Type = dtList;
  }

  std::unique_ptr<TQvParameters> Root;
  TNode Model;

  std::vector<TQvParameter*> RealNodes() {
    std::vector<TQvParameter*> r;
    Walk(Root.get(), r);
    return r;
  }
  std::vector<TNode*> ModelNodes() {
    std::vector<TNode*> r;
    Walk(Model, r);
    return r;
  }
  /// The node of a step's argument, real and model (the two walks must agree in length: Compare
  /// has checked the trees after the step before).
  TQvParameter* Real(int AArg) {
    // The root is part of the walk, so the divisor is at least 1.
    std::vector<TQvParameter*> r = RealNodes();
    return r[static_cast<size_t>(AArg) % r.size()];
  }
  // The divisor depends on the present size of the tree, so the same argument can name another
  // node once members were added or erased. Steps therefore fetch the nodes they need before they
  // change the model.
  TNode* Mod(int AArg) {
    std::vector<TNode*> r = ModelNodes();
    return r[static_cast<size_t>(AArg) % r.size()];
  }
  // A null pointer matches no node and gives -1, which is how a deep search without a result is
  // printed.
  int Place(const TNode* ANode) {
    std::vector<TNode*> r = ModelNodes();
    for (size_t i = 0; i < r.size(); ++i)
      if (r[i] == ANode) return static_cast<int>(i);
    return -1;
  }
  int Place(const TQvParameter* ANode) {
    std::vector<TQvParameter*> r = RealNodes();
    for (size_t i = 0; i < r.size(); ++i)
      if (r[i] == ANode) return static_cast<int>(i);
    return -1;
  }
  // The size is taken from the model, so the decision to leave a step out does not depend on the
  // tree under test.
  bool Full() { return Model.Size() > kMostNodes; }

  static std::string NodeLine(int ADepth, const std::u16string& AName, TQvDataType AType, int AKind,
                              const std::string& AValue) {
    return std::to_string(ADepth) + " " + TypeText(AType) + " \"" + Text(AName) +
           "\" kind=" + std::to_string(AKind) + " value=" + AValue;
  }
  // Lists have no text, so their value shows as the refusal sign on both sides. Depth goes into
  // the line because the walk alone would not tell a child from a following sibling.
  static void RealLines(TQvParameter* ANode, int ADepth, std::vector<std::string>& AOut) {
    AOut.push_back(NodeLine(ADepth, ANode->Name(), ANode->DataType(), ANode->Kind(),
                            Shown([&] { return ShowText(ANode->AsString()); })));
    for (vcl::Integer i = 0; i < ANode->Count(); ++i) RealLines(ANode->GetParam(i), ADepth + 1, AOut);
  }
  static void ModelLines(const TNode& ANode, int ADepth, std::vector<std::string>& AOut) {
    AOut.push_back(NodeLine(ADepth, ANode.Name, ANode.Type, ANode.Kind, Opt(ANode.AsString(), ShowText)));
    for (const TNode& k : ANode.Kids) ModelLines(k, ADepth + 1, AOut);
  }

  std::vector<std::string> Observe() override {
    std::vector<std::string> lines;
    std::vector<std::string> tree;
    RealLines(Root.get(), 0, tree);
    for (size_t i = 0; i < tree.size(); ++i) lines.push_back("Node " + std::to_string(i) + ": " + tree[i]);
    const std::vector<TQvParameter*> nodes = RealNodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
      // Lookups run on nodes of all classes, not just on lists, since any node can own members.
      TQvParameters* n = nodes[i]->AsList();
      std::string s = "Look " + std::to_string(i) + ":";
      for (const std::u16string& name : Lookups()) {
        // Seven answers per name, split by slashes: index, index of the member found by name,
        // index by the part before the equals sign, existence, then the integer, Boolean and text
        // readings. The defaults 5, true and d must agree with those written in Expected().
        s += " " + std::to_string(n->IndexOfName(name)) + "/" +
             std::to_string(n->IndexOf(n->ParamByName(name))) + "/" +
             std::to_string(n->IndexOf(n->ParamByNameCap(name))) + "/" + (n->ParamExist(name) ? "1" : "0") +
             "/" + Shown([&] { return ShowInt(n->ParamAsInteger(name, 5)); }) + "/" +
             Shown([&] { return ShowBool(n->ParamAsBoolean(name, true)); }) + "/" +
             Shown([&] { return ShowText(n->ParamAsString(name, u"d")); });
      }
      lines.push_back(s);
    }
    lines.push_back("Text: " + Shown([&] { return ShowText(Root->Text()); }));
    lines.push_back("TotalText: " + Shown([&] { return ShowText(Root->TotalText()); }));
    std::string deep = "FindParamRecursive:";
    for (const std::u16string& name : Names())
      for (int order = 0; order < 3; ++order)
        deep += " " + std::to_string(Place(Root->FindParamRecursive(name, order)));
    lines.push_back(deep);
    return lines;
  }
  std::vector<std::string> Expected() override {
    std::vector<std::string> lines;
    std::vector<std::string> tree;
    ModelLines(Model, 0, tree);
    for (size_t i = 0; i < tree.size(); ++i) lines.push_back("Node " + std::to_string(i) + ": " + tree[i]);
    const std::vector<TNode*> nodes = ModelNodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
      const TNode& n = *nodes[i];
      std::string s = "Look " + std::to_string(i) + ":";
      for (const std::u16string& name : Lookups()) {
        const int at = n.IndexOfName(name);
        int cap = -1;
        // The loop ends at the first match, since cap then is no longer negative.
        for (size_t k = 0; k < n.Kids.size() && cap < 0; ++k)
          if (SameName(NameCap(n.Kids[k].Name), name)) cap = static_cast<int>(k);
        const TNode* found = n.ByName(name);
        // A default stands in for a missing member and not for a failed conversion: a list found
        // under the name gives the refusal sign three times, while an absent name gives 5, 1 and
        // d.
        s += " " + std::to_string(at) + "/" + std::to_string(at) + "/" + std::to_string(cap) + "/" +
             (found ? "1" : "0") + "/" + (found ? Opt(found->AsInteger(), ShowInt) : "5") + "/" +
             (found ? Opt(found->AsBoolean(), ShowBool) : "1") + "/" +
             (found ? Opt(found->AsString(), ShowText) : ShowText(u"d"));
      }
      lines.push_back(s);
    }
    lines.push_back("Text: " + Opt(ModelText(Model), ShowText));
    lines.push_back("TotalText: " + Opt(ModelTotalText(Model), ShowText));
    std::string deep = "FindParamRecursive:";
    for (const std::u16string& name : Names())
      for (int order = 0; order < 3; ++order) {
        // FindRecursive counts its argument down, so it gets a copy and the loop variable stays
        // intact.
        int left = order;
        deep += " " + std::to_string(Place(FindRecursive(Model, name, left)));
      }
    lines.push_back(deep);
    return lines;
  }
};

using S = TParamsSubject;

std::string NodeText(int AArg) { return "Node(root, " + std::to_string(AArg) + ")"; }
std::string TypeLit(int AI) { return "core::" + TypeText(Types()[static_cast<size_t>(AI)]); }
const std::u16string& NameAt(int AI) { return Names()[static_cast<size_t>(AI)]; }
const std::u16string& TextAt(int AI) { return Texts()[static_cast<size_t>(AI)]; }
const std::u16string& CaptionAt(int AI) { return Captions()[static_cast<size_t>(AI)]; }

/// Runs a conversion write: the model's new node when it must be taken, nothing when refused.
void Write(S& AS, int ANode, const std::optional<TNode>& ANew,
           const std::function<void(TQvParameter*)>& ARun) {
  // An empty ANew means refusal: the model is then left alone, so the next comparison also shows
  // whether the refused write changed the real node.
  TQvParameter* real = AS.Real(ANode);
  if (!ANew) {
    AS.MustRefuse([&] { ARun(real); });
    return;
  }
  *AS.Mod(ANode) = *ANew;
  AS.MustDo([&] { ARun(real); });
}

std::vector<TOperation<S>> Operations() {
  const int types = static_cast<int>(Types().size());
  const int names = static_cast<int>(Names().size());
  const int texts = static_cast<int>(Texts().size());
  const int captions = static_cast<int>(Captions().size());
  return {
      {"NewFromDataType",
       6,
       {kNodes, types, names},
       [](S& AS, A AArgs) {
         if (AS.Full()) return;
         TNode fresh;
         fresh.Type = Types()[static_cast<size_t>(AArgs[1])];
         fresh.Name = NameAt(AArgs[2]);
         TQvParameter* real = AS.Real(AArgs[0]);
         TNode* node = AS.Mod(AArgs[0]);
         TQvParameter* made = nullptr;
         // The new member's address is kept so that its index can be checked: it must have been
         // appended behind the existing members, even when one of the same name is already there.
         AS.MustDo([&] { made = real->NewFromDataType(fresh.Type, fresh.Name); });
         node->Kids.push_back(fresh);
         Check<long>("the index of the new member", static_cast<long>(node->Kids.size()) - 1,
                     real->IndexOf(made));
       },
       [](A AArgs) {
         return "if (CountNodes(root) <= 30) " + NodeText(AArgs[0]) + "->NewFromDataType(" +
                TypeLit(AArgs[1]) + ", " + Lit(NameAt(AArgs[2])) + ");";
       }},
      {"GetOrCreateParam",
       4,
       {kNodes, types, names},
       [](S& AS, A AArgs) {
         if (AS.Full()) return;
         const TQvDataType type = Types()[static_cast<size_t>(AArgs[1])];
         const std::u16string& name = NameAt(AArgs[2]);
         TQvParameter* real = AS.Real(AArgs[0]);
         TNode* node = AS.Mod(AArgs[0]);
         // Name and class must both match. With a string member a present, asking for an integer A
         // passes it over and appends a second member, while asking for a string A returns the
         // existing one with its name unchanged.
         int at = -1;
         for (size_t i = 0; i < node->Kids.size() && at < 0; ++i)
           if (SameName(node->Kids[i].Name, name) && node->Kids[i].Type == type) at = static_cast<int>(i);
         if (at < 0) {
           TNode fresh;
           fresh.Type = type;
           fresh.Name = name;
           node->Kids.push_back(fresh);
           at = static_cast<int>(node->Kids.size()) - 1;
         }
         TQvParameter* got = nullptr;
         AS.MustDo([&] { got = real->GetOrCreateParam(type, name); });
         Check<long>("the member GetOrCreateParam gave", at, real->IndexOf(got));
       },
       [](A AArgs) {
         return "if (CountNodes(root) <= 30) " + NodeText(AArgs[0]) + "->GetOrCreateParam(" +
                TypeLit(AArgs[1]) + ", " + Lit(NameAt(AArgs[2])) + ");";
       }},
      {"DeleteByName",
       3,
       {kNodes, names},
       [](S& AS, A AArgs) {
         TQvParameter* real = AS.Real(AArgs[0]);
         TNode* node = AS.Mod(AArgs[0]);
         // When several members share the name, the first one goes and the rest stay. A name not
         // found leaves the tree as it is, and the call must answer false instead of raising.
         const int at = node->IndexOfName(NameAt(AArgs[1]));
         if (at >= 0) node->Kids.erase(node->Kids.begin() + at);
         bool r = false;
         AS.MustDo([&] { r = real->AsList()->DeleteByName(NameAt(AArgs[1])); });
         Check<bool>("what DeleteByName answered", at >= 0, r);
       },
       [](A AArgs) {
         return NodeText(AArgs[0]) + "->AsList()->DeleteByName(" + Lit(NameAt(AArgs[1])) + ");";
       }},
      {"Delete",
       2,
       {kNodes, kIndexes},
       [](S& AS, A AArgs) {
         const int at = AArgs[1] - 1;
         TQvParameter* real = AS.Real(AArgs[0]);
         TNode* node = AS.Mod(AArgs[0]);
         // An index outside the members changes nothing in the model, and the real call must still
         // succeed; it is run here, unlike the misuse in MoveMember.
         if (at >= 0 && at < static_cast<int>(node->Kids.size())) node->Kids.erase(node->Kids.begin() + at);
         AS.MustDo([&] { real->Delete(at); });
       },
       [](A AArgs) { return NodeText(AArgs[0]) + "->Delete(" + std::to_string(AArgs[1] - 1) + ");"; }},
      {"MoveMember",
       2,
       {kNodes, kIndexes, kIndexes},
       [](S& AS, A AArgs) {
         const int from = AArgs[1] - 1, to = AArgs[2] - 1;
         TQvParameter* real = AS.Real(AArgs[0]);
         TNode* node = AS.Mod(AArgs[0]);
         const int n = static_cast<int>(node->Kids.size());
         if (from < 0 || from >= n || to < 0 || to >= n) return;  // asserted: the caller's misuse
         TNode moved = node->Kids[static_cast<size_t>(from)];
         node->Kids.erase(node->Kids.begin() + from);
         // The target index counts after the removal: moving 0 to 2 in a, b, c first leaves b, c
         // and then gives b, c, a. The member thus ends at exactly the index asked for.
         node->Kids.insert(node->Kids.begin() + to, moved);
         AS.MustDo([&] { real->MoveMember(from, to); });
       },
       [](A AArgs) {
         return "if (" + std::to_string(AArgs[1] - 1) + " < " + NodeText(AArgs[0]) + "->Count() && " +
                std::to_string(AArgs[2] - 1) + " < " + NodeText(AArgs[0]) + "->Count()) " +
                NodeText(AArgs[0]) + "->MoveMember(" + std::to_string(AArgs[1] - 1) + ", " +
                std::to_string(AArgs[2] - 1) + ");";
       }},
      {"SetAsString",
       5,
       {kNodes, texts},
       [](S& AS, A AArgs) {
         const std::u16string& text = TextAt(AArgs[1]);
         std::optional<TNode> n = *AS.Mod(AArgs[0]);
         switch (n->Type) {
           case dtString: n->Str = text; break;
           case dtInteger:
           case dtInt64: {
             const bool wide = n->Type == dtInt64;
             // An empty text sets 0, although Number() knows no number in it. For the rest the
             // class picks the bounds, and a text that is no number within them makes the write a
             // refusal.
             const std::optional<int64_t> v =
                 text.empty() ? std::optional<int64_t>(0)
                              : Number(text, wide ? INT64_MIN : INT32_MIN, wide ? INT64_MAX : INT32_MAX);
             if (v)
               n->Int = *v;
             else
               n.reset();
             break;
           }
           // A Boolean node takes any text: one other than A or a means false and is not refused.
           case dtBoolean: n->Bool = text == u"A" || text == u"a"; break;
           default: n.reset();
         }
         Write(AS, AArgs[0], n, [&](TQvParameter* AP) { AP->SetAsString(text); });
       },
       [](A AArgs) { return NodeText(AArgs[0]) + "->SetAsString(" + Lit(TextAt(AArgs[1])) + ");"; }},
      {"SetAsInteger",
       3,
       {kNodes, static_cast<int>(Ints().size())},
       [](S& AS, A AArgs) {
         const int32_t v = Ints()[static_cast<size_t>(AArgs[1])];
         std::optional<TNode> n = *AS.Mod(AArgs[0]);
         // Both integer classes and strings take the value, a string as its decimal text; lists
         // and Booleans refuse it.
         if (n->Type == dtString)
           n->Str = Decimal(v);
         else if (n->Type == dtInteger || n->Type == dtInt64)
           n->Int = v;
         else
           n.reset();
         Write(AS, AArgs[0], n, [&](TQvParameter* AP) { AP->SetAsInteger(v); });
       },
       [](A AArgs) {
         return NodeText(AArgs[0]) + "->SetAsInteger(" +
                std::to_string(Ints()[static_cast<size_t>(AArgs[1])]) + ");";
       }},
      {"SetAsInt64",
       2,
       {kNodes, static_cast<int>(Int64s().size())},
       [](S& AS, A AArgs) {
         const int64_t v = Int64s()[static_cast<size_t>(AArgs[1])];
         std::optional<TNode> n = *AS.Mod(AArgs[0]);
         // Strings refuse a 64-bit write although they take a 32-bit one, and a dtInteger node
         // takes the value if it fits: 7 is stored, 2147483648 is refused.
         if (n->Type == dtInt64 || (n->Type == dtInteger && v >= INT32_MIN && v <= INT32_MAX))
           n->Int = v;
         else
           n.reset();
         Write(AS, AArgs[0], n, [&](TQvParameter* AP) { AP->SetAsInt64(v); });
       },
       [](A AArgs) {
         return NodeText(AArgs[0]) + "->SetAsInt64(" +
                std::to_string(Int64s()[static_cast<size_t>(AArgs[1])]) + "LL);";
       }},
      {"SetAsBoolean",
       2,
       {kNodes, 2},
       [](S& AS, A AArgs) {
         const bool v = AArgs[1] == 1;
         std::optional<TNode> n = *AS.Mod(AArgs[0]);
         // The texts written here are the ones AsBoolean() reads back as true and false. The
         // integer classes refuse, matching their missing Boolean reading.
         if (n->Type == dtString)
           n->Str = v ? u"A" : u"N";
         else if (n->Type == dtBoolean)
           n->Bool = v;
         else
           n.reset();
         Write(AS, AArgs[0], n, [&](TQvParameter* AP) { AP->SetAsBoolean(v); });
       },
       [](A AArgs) { return NodeText(AArgs[0]) + "->SetAsBoolean(" + (AArgs[1] ? "true" : "false") + ");"; }},
      {"SetName",
       2,
       {kNodes, names},
       [](S& AS, A AArgs) {
         TQvParameter* real = AS.Real(AArgs[0]);
         AS.Mod(AArgs[0])->Name = NameAt(AArgs[1]);
         AS.MustDo([&] { real->SetName(NameAt(AArgs[1])); });
       },
       [](A AArgs) { return NodeText(AArgs[0]) + "->SetName(" + Lit(NameAt(AArgs[1])) + ");"; }},
      {"SetCaption",
       1,
       {kNodes, captions},
       [](S& AS, A AArgs) {
         TQvParameter* real = AS.Real(AArgs[0]);
         std::u16string& name = AS.Mod(AArgs[0])->Name;
         const size_t p = name.find(u'=');
         // Everything up to and including the first equals sign is kept: b with Cap gives b=Cap,
         // and x=Cap with an empty caption gives x= and not x.
         name = (p == std::u16string::npos ? name + u"=" : name.substr(0, p + 1)) + CaptionAt(AArgs[1]);
         AS.MustDo([&] { real->SetCaption(CaptionAt(AArgs[1])); });
       },
       [](A AArgs) { return NodeText(AArgs[0]) + "->SetCaption(" + Lit(CaptionAt(AArgs[1])) + ");"; }},
      {"SetParamNameCap",
       1,
       {kNodes, captions},
       [](S& AS, A AArgs) {
         TQvParameter* real = AS.Real(AArgs[0]);
         std::u16string& name = AS.Mod(AArgs[0])->Name;
         const size_t p = name.find(u'=');
         // The counterpart of SetCaption: the first equals sign and what follows stay, so x=Cap
         // with a gives a=Cap. A name without the sign is replaced whole and may become empty.
         name = p == std::u16string::npos ? CaptionAt(AArgs[1]) : CaptionAt(AArgs[1]) + name.substr(p);
         AS.MustDo([&] { real->SetParamNameCap(CaptionAt(AArgs[1])); });
       },
       [](A AArgs) { return NodeText(AArgs[0]) + "->SetParamNameCap(" + Lit(CaptionAt(AArgs[1])) + ");"; }},
      {"SetKind",
       1,
       {kNodes, 5},
       [](S& AS, A AArgs) {
         TQvParameter* real = AS.Real(AArgs[0]);
         AS.Mod(AArgs[0])->Kind = AArgs[1];
         AS.MustDo([&] { real->SetKind(static_cast<TQvParamKind>(AArgs[1])); });
       },
       [](A AArgs) {
         return NodeText(AArgs[0]) + "->SetKind(static_cast<core::TQvParamKind>(" + std::to_string(AArgs[1]) +
                "));";
       }},
      {"Clear",
       2,
       {kNodes, 3},
       [](S& AS, A AArgs) {
         TQvParameter* real = AS.Real(AArgs[0]);
         TNode* node = AS.Mod(AArgs[0]);
         // Argument 0 clears the value, 1 the members and 2 both, so each half is skipped for the
         // one argument that excludes it.
         if (AArgs[1] != 1) node->ClearData();
         if (AArgs[1] != 0) node->Kids.clear();
         AS.MustDo([&] {
           if (AArgs[1] == 0)
             real->ClearData();
           else if (AArgs[1] == 1)
             real->ClearMembers();
           else
             real->Clear();
         });
       },
       [](A AArgs) {
         return NodeText(AArgs[0]) + (AArgs[1] == 0   ? "->ClearData();"
                                      : AArgs[1] == 1 ? "->ClearMembers();"
                                                      : "->Clear();");
       }},
      {"Assign",
       4,
       {kNodes, kNodes + 1},
       [](S& AS, A AArgs) {
         if (AS.Full()) return;
         TQvParameter* target = AS.Real(AArgs[0]);
         // The extra argument value kNodes stands for a null source, which clears the target's
         // value and keeps its name, kind and members.
         TQvParameter* source = AArgs[1] == kNodes ? nullptr : AS.Real(AArgs[1]);
         TNode* node = AS.Mod(AArgs[0]);
         if (!source) {
           node->ClearData();
         } else {
           // The copy is needed because the source may be the target itself or lie below it, where
           // replacing Kids would destroy it halfway. The target keeps its own class and takes the
           // bytes its class can hold, whereas the copied members keep theirs.
           const TNode from = *AS.Mod(AArgs[1]);
           node->SetBytes(from.Bytes());
           node->Kids = from.Kids;
           node->Kind = from.Kind;
           node->Name = from.Name;
         }
         AS.MustDo([&] { target->Assign(source); });
       },
       [](A AArgs) {
         return "if (CountNodes(root) <= 30) " + NodeText(AArgs[0]) + "->Assign(" +
                (AArgs[1] == kNodes ? std::string("nullptr") : NodeText(AArgs[1])) + ");";
       }},
      {"AddClone",
       2,
       {kNodes, kNodes},
       [](S& AS, A AArgs) {
         if (AS.Full()) return;
         TQvParameter* target = AS.Real(AArgs[0]);
         TQvParameter* source = AS.Real(AArgs[1]);
         // Copied before the push, as the source may be the target or one of its members. A node
         // cloned into itself gains one member that holds the node as it was, without the new
         // member.
         const TNode copy = *AS.Mod(AArgs[1]);
         AS.Mod(AArgs[0])->Kids.push_back(copy);
         AS.MustDo([&] { target->Add(source->Clone()); });
       },
       [](A AArgs) {
         return "if (CountNodes(root) <= 30) " + NodeText(AArgs[0]) + "->Add(" + NodeText(AArgs[1]) +
                "->Clone());";
       }},
      {"MoveTo",
       3,
       {kNodes, kNodes},
       [](S& AS, A AArgs) {
         // Full() is not asked here because a move leaves the number of nodes unchanged.
         TQvParameter* target = AS.Real(AArgs[0]);
         TQvParameter* moved = AS.Real(AArgs[1]);
         TNode* node = AS.Mod(AArgs[0]);
         TNode* from = AS.Mod(AArgs[1]);
         // The root has no owner to take it from; a node put into its own subtree is the caller's
         // misuse (asserted).
         if (from == &AS.Model || Inside(*from, node)) return;
         // Erasing the moved node shifts its later siblings, so the target's address may go stale:
         // when a moves into its sibling b, b slides into the place of a. The mark travels with
         // the target, and the copy of the moved node cannot carry it because the target lies
         // outside that subtree.
         node->Mark = true;
         const TNode copy = *from;
         auto place = ParentOf(AS.Model, from);
         place.first->Kids.erase(place.first->Kids.begin() + static_cast<std::ptrdiff_t>(place.second));
         TNode* marked = Marked(AS.Model);
         // The mark is taken off again at once, so that the next move finds its own target and not
         // this one.
         marked->Mark = false;
         marked->Kids.push_back(copy);
         vcl::Integer at = -1;
         AS.MustDo([&] { at = target->Add(moved); });
         // The index counts after the node has left its old place: the first of three members
         // added again to the same parent ends at 2, not 3.
         Check<long>("the index Add gave", static_cast<long>(marked->Kids.size()) - 1, at);
       },
       [](A AArgs) {
         return "if (MayMove(root, " + std::to_string(AArgs[0]) + ", " + std::to_string(AArgs[1]) + ")) " +
                NodeText(AArgs[0]) + "->Add(" + NodeText(AArgs[1]) + ");";
       }},
      {"ChangeValues",
       2,
       {kNodes, kNodes},
       [](S& AS, A AArgs) {
         if (AS.Full()) return;
         TQvParameter* target = AS.Real(AArgs[0]);
         TQvParameter* values = AS.Real(AArgs[1]);
         // A copy again, since the values may come from the target or from below it and the loop
         // overwrites members as it goes.
         const TNode from = *AS.Mod(AArgs[1]);
         TNode* node = AS.Mod(AArgs[0]);
         for (const TNode& v : from.Kids) {
           const int at = node->IndexOfName(v.Name);
           // The first member of that name decides: if its class differs the value is skipped,
           // even when a later member of the same name would fit. Values that share a name
           // overwrite each other in turn, so integers a of 1 and A of 2 leave the target's first
           // a named A with 2.
           if (at < 0 || node->Kids[static_cast<size_t>(at)].Type != v.Type) continue;
           TNode& m = node->Kids[static_cast<size_t>(at)];
           m.SetBytes(v.Bytes());
           m.Kids = v.Kids;
           m.Kind = v.Kind;
           m.Name = v.Name;
         }
         AS.MustDo([&] { target->AsList()->ChangeValues(values->AsList()); });
       },
       [](A AArgs) {
         return "if (CountNodes(root) <= 30) " + NodeText(AArgs[0]) + "->AsList()->ChangeValues(" +
                NodeText(AArgs[1]) + "->AsList());";
       }},
      {"LoadFrom",
       2,
       {kNodes, kNodes},
       [](S& AS, A AArgs) {
         // A node loaded from the record of a node of its own class becomes a copy of it.
         if (AS.Full()) return;
         TQvParameter* target = AS.Real(AArgs[0]);
         TQvParameter* source = AS.Real(AArgs[1]);
         // Taken before the model node is overwritten, because the source may lie in the subtree
         // that is replaced. Nodes of different classes are left out.
         const TNode from = *AS.Mod(AArgs[1]);
         TNode* node = AS.Mod(AArgs[0]);
         if (node->Type != from.Type) return;
         *node = from;
         AS.MustDo([&] { target->LoadFromBytes(source->SaveToBytes()); });
       },
       [](A AArgs) {
         return "if (CountNodes(root) <= 30 && " + NodeText(AArgs[0]) +
                "->DataType() == " + NodeText(AArgs[1]) + "->DataType()) " + NodeText(AArgs[0]) +
                "->LoadFromBytes(" + NodeText(AArgs[1]) + "->SaveToBytes());";
       }},
      {"IsSame",
       3,
       {kNodes, kNodes, 4},
       [](S& AS, A AArgs) {
         const auto kind = static_cast<TQvCompareKind>(AArgs[2]);
         TQvParameter* a = AS.Real(AArgs[0]);
         TQvParameter* b = AS.Real(AArgs[1]);
         // The two nodes are passed in the order of the real call, which matters because Same() is
         // not symmetric. Nothing is changed on either side.
         const bool expected = Same(*AS.Mod(AArgs[0]), *AS.Mod(AArgs[1]), kind);
         bool r = false;
         AS.MustDo([&] { r = a->IsSame(b, kind); });
         Check<bool>("IsSame", expected, r);
       },
       [](A AArgs) {
         return NodeText(AArgs[0]) + "->IsSame(" + NodeText(AArgs[1]) +
                ", static_cast<core::TQvCompareKind>(" + std::to_string(AArgs[2]) +
                "));  // compared with the model";
       }},
      {"RoundTrip",
       2,
       {kNodes},
       [](S& AS, A AArgs) {
         // The node's record read into a fresh node of its class gives the same subtree.
         TQvParameter* real = AS.Real(AArgs[0]);
         const TNode& node = *AS.Mod(AArgs[0]);
         // The fresh node starts with an empty name, so the name and kind in the comparison below
         // must have come out of the record.
         std::unique_ptr<TQvParameter> fresh(TQvParameter::CreateFromDataType(node.Type, u""));
         AS.MustDo([&] { fresh->LoadFromBytes(real->SaveToBytes()); });
         std::vector<std::string> got, want;
         S::RealLines(fresh.get(), 0, got);
         S::ModelLines(node, 0, want);
         // Running to the longer of the two lists makes a lost or surplus node show up as a
         // difference. Both sides start at depth 0, so the lines agree wherever in the tree the
         // node lies.
         for (size_t i = 0; i < std::max(got.size(), want.size()); ++i)
           Check<std::string>("the node read back", i < want.size() ? want[i] : "(nothing)",
                              i < got.size() ? got[i] : "(nothing)");
       },
       [](A AArgs) {
         return "RoundTrip(" + NodeText(AArgs[0]) + ");  // read back into a fresh node of its class";
       }},
  };
}

const char* const kPreamble =
    "core::InitializeParamsUnit();\n"
    "core::TQvParameters root;\n"
    "// Node(root, k): the k-th node of a walk (root first, each member's subtree in order), k modulo\n"
    "// the number of nodes; CountNodes(root): the number of nodes; MayMove(root, t, m): node m is not\n"
    "// the root and node t does not lie in its subtree";

const TRegistration kParams{MakeCheck<TParamsSubject>("params", 60, 40, kPreamble, Operations())};

}  // namespace params_model
