// The platform's small DOM: nodes, parsing through the expat layer, the serializer.
#include "data/QRLXml.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/CodePages.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "core/QvError.h"
#include "data/QvExpat.h"
#include "data/XMLEscape.h"
#include "runtime/QRLEncoding.h"

namespace data {

namespace {

using xmlwrite::AppendEscape;
using xmlwrite::AppendEscaped;
using xmlwrite::CopyToStop;
using xmlwrite::TCharFilter;
using xmlwrite::TEscape;

bool SameNameCI(vcl::StringView a, vcl::StringView b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x == y) continue;
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

bool IsXmlSpace(char16_t c) noexcept { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool IsBlankText(vcl::StringView s) noexcept {
  for (char16_t c : s)
    if (!IsXmlSpace(c)) return false;
  return true;
}

// The serializer writes through `Out`: a vcl::String, or a TUnitSink that hands the units on in
// chunks. Either takes `out += c` for a unit, a text or a view, and out.append(count, unit).

// UTF-16 units gathered in a buffer of its own and handed to `Consumer` (called with the units and
// their count) whenever the buffer is full and at Flush.
template <class Consumer>
class TUnitSink {
 public:
  explicit TUnitSink(Consumer& AConsumer) : fConsumer(AConsumer), fBuffer(new char16_t[kSize]) {}
  TUnitSink(const TUnitSink&) = delete;
  TUnitSink& operator=(const TUnitSink&) = delete;

  void operator+=(char16_t c) {
    if (fUsed == kSize) Flush();
    fBuffer[fUsed++] = c;
  }
  void operator+=(vcl::StringView s) { Put(s.data(), s.size()); }
  void operator+=(const char16_t* s) { Put(s, std::char_traits<char16_t>::length(s)); }
  void append(size_t count, char16_t c) {
    for (size_t i = 0; i < count; ++i) *this += c;
  }
  void Put(const char16_t* p, size_t n) {
    while (n > 0) {
      if (fUsed == kSize) Flush();
      const size_t k = std::min(n, kSize - fUsed);
      std::memcpy(fBuffer.get() + fUsed, p, k * sizeof(char16_t));
      fUsed += k;
      p += k;
      n -= k;
    }
  }
  void Flush() {
    if (fUsed) fConsumer(fBuffer.get(), fUsed);
    fUsed = 0;
  }

 private:
  static constexpr size_t kSize = 32 * 1024;
  Consumer& fConsumer;
  std::unique_ptr<char16_t[]> fBuffer;
  size_t fUsed = 0;
};

// UTF-16 units written in place into a memory stream from its position on, in the byte order of
// the machine: the room is taken ahead (TMemoryStream::WriteRoom), for the whole document at once
// when the count given is right, so nothing is copied after it was written. Finish leaves the
// stream as WriteBuffer of the units would; a stream left unfinished (a failure) keeps the units
// written so far, followed by zero bytes up to the end of the room.
class TMemoryUnits {
 public:
  TMemoryUnits(vcl::TMemoryStream& AStream, size_t AUnits) : fStream(AStream), fOldSize(AStream.Size()) {
    Room(std::max<size_t>(AUnits, 1));
  }
  TMemoryUnits(const TMemoryUnits&) = delete;
  TMemoryUnits& operator=(const TMemoryUnits&) = delete;
  ~TMemoryUnits() {
    if (fOut != fEnd) std::memset(fOut, 0, static_cast<size_t>(fEnd - fOut) * sizeof(char16_t));
  }
  /// Whether the stream's position lets units be written in place (an even address).
  static bool Fits(vcl::TMemoryStream& AStream) {
    return AStream.Position() >= 0 && AStream.Position() % 2 == 0 && alignof(char16_t) <= 2;
  }

  void operator+=(char16_t c) {
    if (fOut == fEnd) Room(1);
    *fOut++ = c;
  }
  void operator+=(vcl::StringView s) { Put(s.data(), s.size()); }
  void operator+=(const char16_t* s) { Put(s, std::char_traits<char16_t>::length(s)); }
  void append(size_t count, char16_t c) {
    if (static_cast<size_t>(fEnd - fOut) < count) Room(count);
    std::fill_n(fOut, count, c);
    fOut += count;
  }
  void Put(const char16_t* p, size_t n) {
    if (static_cast<size_t>(fEnd - fOut) < n) Room(n);
    CopyUnits(fOut, p, n);
    fOut += n;
  }
  /// Room for at least AUnits units from the returned place on, for a writer that fills them
  /// itself; they count as written once Advance is given their end.
  char16_t* Reserve(size_t AUnits) {
    if (static_cast<size_t>(fEnd - fOut) < AUnits) Room(AUnits);
    return fOut;
  }
  /// The units up to AEnd (inside the room of the last Reserve) are written.
  void Advance(char16_t* AEnd) noexcept { fOut = AEnd; }
  /// The stream ends after the units written (or where it ended before, when that is further) and
  /// its position is after them.
  void Finish() {
    Commit();
    const vcl::Int64 written = fStream.Position();
    fBegin = fOut = fEnd = nullptr;
    fStream.SetSize(std::max(fOldSize, written));
    fStream.Seek(written, vcl::soBeginning);
  }

 private:
  // Moves the position past the units written and takes room for at least AUnits more.
  void Room(size_t AUnits) {
    Commit();
    const size_t more = fTaken == 0 ? AUnits : std::max(AUnits, fTaken / 4 + 4096);
    fBegin = fOut = reinterpret_cast<char16_t*>(fStream.WriteRoom(static_cast<vcl::Int64>(more * sizeof(char16_t))));
    fEnd = fBegin + more;
    fTaken += more;
  }
  void Commit() {
    if (fOut != fBegin) fStream.Seek(static_cast<vcl::Int64>(fOut - fBegin) * 2, vcl::soCurrent);
    fBegin = fOut;
  }

  vcl::TMemoryStream& fStream;
  const vcl::Int64 fOldSize;
  char16_t* fBegin = nullptr;  // the room: written up to fOut, the position at fBegin
  char16_t* fOut = nullptr;
  char16_t* fEnd = nullptr;
  size_t fTaken = 0;  // the units of room taken so far
};

void Put(TMemoryUnits& out, const char16_t* p, size_t n) { out.Put(p, n); }
template <class Consumer>
void Put(TUnitSink<Consumer>& out, const char16_t* p, size_t n) {
  out.Put(p, n);
}

[[noreturn]] void RaiseUnwritableName(const vcl::String& name);

// Plain text whose line feeds become CR LF (comments, CDATA sections, processing instructions); a
// character XML cannot carry is refused as in text.
template <class Out>
void AppendLines(Out& out, vcl::StringView s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (IsNonXmlUnit(s, i)) xmlwrite::RaiseNonXmlCharacter(s[i]);
    if (s[i] == u'\n' && (i == 0 || s[i - 1] != u'\r')) out += u'\r';
    out += s[i];
  }
}

// A quoted literal of the document type: in double quotes unless it holds one.
template <class Out>
void AppendLiteral(Out& out, vcl::StringView s) {
  const char16_t q = s.find(u'"') == vcl::StringView::npos ? u'"' : u'\'';
  out += q;
  out += s;
  out += q;
}

// A name goes out as it is; one the output encoding cannot hold would make the document unreadable.
void CheckWritableName(const vcl::String& name, TCharFilter& filter) {
  if (filter.Active())
    for (char16_t c : name)
      if (!filter.CanHold(c)) RaiseUnwritableName(name);
}

template <class Out>
void AppendName(Out& out, const vcl::String& name, TCharFilter& filter) {
  CheckWritableName(name, filter);
  out += vcl::StringView(name);
}

template <class Out>
void AppendStartTag(Out& out, const TQvDOMNode* e, TCharFilter& filter) {
  const TQvDOMName& name = e->Name();
  if (!e->FirstAttribute() && (e->FirstChild() || e->InlineText())) {
    // Most elements of a document: the start tag copied whole.
    CheckWritableName(name.Name, filter);
    out += name.StartTag();
    return;
  }
  out += u'<';
  AppendName(out, name.Name, filter);
  for (const TQvDOMNode* a = e->FirstAttribute(); a; a = a->NextSibling()) {
    out += u' ';
    AppendName(out, a->NodeName(), filter);
    out += u"=\"";
    AppendEscaped(out, a->NodeValue(), TEscape::Attribute, filter);
    out += u'"';
  }
  out += e->FirstChild() || e->InlineText() ? u">" : u"/>";
}

template <class Out>
void AppendEndTag(Out& out, const TQvDOMNode* e) {
  out += e->Name().EndTag();
}

// Everything of a node that comes before its children (the whole node when it has none).
template <class Out>
void AppendOpen(Out& out, const TQvDOMNode* n, TCharFilter& filter) {
  switch (n->NodeType()) {
    case ELEMENT_NODE:
      AppendStartTag(out, n, filter);
      break;
    case TEXT_NODE:
      AppendEscaped(out, n->NodeValue(), TEscape::Text, filter);
      break;
    case CDATA_SECTION_NODE: {
      out += u"<![CDATA[";
      // "]]>" cannot stand inside a section: split it across two.
      vcl::String v(n->NodeValue());
      size_t p = 0;
      while ((p = v.find(u"]]>", p)) != vcl::String::npos) {
        v.replace(p, 3, u"]]]]><![CDATA[>");
        p += 15;
      }
      AppendLines(out, v);
      out += u"]]>";
      break;
    }
    case COMMENT_NODE: {
      // "--" cannot stand inside a comment, nor "-" at its end: a blank keeps the text readable.
      vcl::String v(n->NodeValue());
      for (size_t p = v.find(u"--"); p != vcl::String::npos; p = v.find(u"--", p + 1)) v.insert(p + 1, 1, u' ');
      if (!v.empty() && v.back() == u'-') v += u' ';
      out += u"<!--";
      AppendLines(out, v);
      out += u"-->";
      break;
    }
    case PROCESSING_INSTRUCTION_NODE:
      out += u"<?";
      AppendName(out, n->NodeName(), filter);
      if (!n->NodeValue().empty()) {
        out += u' ';
        AppendLines(out, n->NodeValue());
      }
      out += u"?>";
      break;
    case ENTITY_REFERENCE_NODE:
      out += u'&';
      out += vcl::StringView(n->NodeName());
      out += u';';
      break;
    case DOCUMENT_TYPE_NODE:
      out += u"<!DOCTYPE ";
      out += vcl::StringView(n->NodeName());
      if (!n->NamespaceURI().empty()) {  // the public identifier
        out += u" PUBLIC ";
        AppendLiteral(out, n->NamespaceURI());
        out += u' ';
        AppendLiteral(out, n->NodeValue());
      } else if (!n->NodeValue().empty()) {
        out += u" SYSTEM ";
        AppendLiteral(out, n->NodeValue());
      }
      out += u'>';
      break;
    default:
      break;
  }
}

// Writes the subtree of `top` (its own node included) without recursion: a walk along the links.
template <class Out>
void AppendSubtree(Out& out, const TQvDOMNode* top, TCharFilter& filter) {
  const TQvDOMNode* n = top;
  for (;;) {
    AppendOpen(out, n, filter);
    if (n->NodeType() == ELEMENT_NODE) {
      if (n->FirstChild()) {
        n = n->FirstChild();
        continue;
      }
      if (n->InlineText()) {  // the text child it will have
        AppendEscaped(out, n->NodeValue(), TEscape::Text, filter);
        AppendEndTag(out, n);
      }
    }
    // Close the elements whose last child is done, then go on with the next sibling.
    for (;;) {
      if (n == top) return;
      if (n->NextSibling()) {
        n = n->NextSibling();
        break;
      }
      n = n->ParentNode();
      AppendEndTag(out, n);
    }
  }
}

// ---- writing in place (a memory stream, UTF-16, every character held) ----

// Copies a tag (or any text without stops) into the room.
inline void PutTag(TMemoryUnits& out, vcl::StringView tag) {
  char16_t* o = out.Reserve(tag.size());
  CopyUnits(o, tag.data(), tag.size());
  out.Advance(o + tag.size());
}

// The rest of a text from its stop at s[i] on, with room for the `after` units that follow it;
// o is where s[i] goes. Gives where the text ends in the room.
[[gnu::noinline]] char16_t* PutTextFromStop(TMemoryUnits& out, char16_t* o, vcl::StringView s, size_t i,
                                            size_t after) {
  TCharFilter none(nullptr);
  const size_t n = s.size();
  for (;;) {
    out.Advance(o);
    i += AppendEscape(out, s, i, TEscape::Text, none);
    o = out.Reserve(n - i + after);
    if (i == n) return o;
    const size_t k = CopyToStop<TEscape::Text>(o, s.data() + i, n - i);
    o += k;
    i += k;
    if (i == n) return o;
  }
}

// An element without attributes and children whose text is held: "<Name>text</Name>", the tags
// copied from the name's pair and the text copied while it is tested for stops, in one room.
inline void PutTextElement(TMemoryUnits& out, const TQvDOMName& name, vcl::StringView text) {
  const vcl::String& tags = name.Tags;
  const size_t all = tags.size();
  const size_t start = name.Name.size() + 2;
  char16_t* o = out.Reserve(all + text.size());
  if (text.empty()) {
    CopyUnits(o, tags.data(), all);
    out.Advance(o + all);
    return;
  }
  CopyUnits(o, tags.data(), start);
  o += start;
  const size_t k = CopyToStop<TEscape::Text>(o, text.data(), text.size());
  o = k == text.size() ? o + k : PutTextFromStop(out, o + k, text, k, all - start);
  CopyUnits(o, tags.data() + start, all - start);
  out.Advance(o + (all - start));
}

// A piece of a held shape: one of kPieceSlack units or fewer by a move of that size (the room and the
// shape's tags reach that far), a longer one as it is.
inline void PutPiece(char16_t* o, const char16_t* p, size_t n) noexcept {
  if (n <= TQvHeldShape::kPieceSlack) std::memcpy(o, p, TQvHeldShape::kPieceSlack * sizeof(char16_t));
  else CopyUnits(o, p, n);
}

// An element whose children are held, with them: the shape's pieces of tags and the texts copied
// in turn, each text tested for stops while it is copied, in one room.
inline void PutHeldElement(TMemoryUnits& out, const TQvHeldChildren& held) {
  const TQvHeldShape& shape = *held.Shape;
  constexpr size_t kSlack = TQvHeldShape::kPieceSlack;
  const char16_t* const tags = shape.Tags.data();
  const uint32_t* const pieces = shape.Pieces.data();
  const uint32_t* const lengths = held.Lengths();
  const size_t count = shape.Children.size();
  const size_t tagUnits = pieces[count + 1];
  const char16_t* s = held.Units();
  size_t textsLeft = held.TextUnits;
  char16_t* o = out.Reserve(tagUnits + textsLeft + kSlack);
  PutPiece(o, tags, pieces[1]);
  o += pieces[1];
  for (size_t i = 0; i < count; ++i) {
    const size_t n = lengths[i];
    textsLeft -= n;
    const size_t k = CopyToStop<TEscape::Text>(o, s, n);
    o = k == n ? o + n
               : PutTextFromStop(out, o + k, vcl::StringView(s, n), k, tagUnits - pieces[i + 1] + textsLeft + kSlack);
    s += n;
    const size_t piece = pieces[i + 2] - pieces[i + 1];
    PutPiece(o, tags + pieces[i + 1], piece);
    o += piece;
  }
  out.Advance(o);
}

// AppendSubtree for the room of a memory stream and no filter: the elements of a statement (with
// children and no attributes, or with their text held) by the tight sequences above, every other
// node as AppendSubtree writes it. `links` turns a node's links into nodes (FirstChild(n),
// NextSibling(n), ParentNode(n)) the way its document can: from the store it already holds.
template <class Links>
void PutSubtree(TMemoryUnits& out, const TQvDOMNode* top, const Links& links) {
  TCharFilter none(nullptr);
  const TQvDOMNode* n = top;
  for (;;) {
    const TQvDOMNode* child = links.FirstChild(n);
    if (n->NodeType() == ELEMENT_NODE && !links.HasAttributes(n)) {
      const TQvDOMName& name = links.Name(n);
      if (child) {
        PutTag(out, name.StartTag());
        n = child;
        continue;
      }
      if (n->InlineText()) PutTextElement(out, name, n->NodeValue());
      else if (const TQvHeldChildren* held = n->HeldChildren()) PutHeldElement(out, *held);
      else AppendOpen(out, n, none);
    } else {
      AppendOpen(out, n, none);
      if (child && n->NodeType() == ELEMENT_NODE) {
        n = child;
        continue;
      }
    }
    // Close the elements whose last child is done, then go on with the next sibling.
    for (;;) {
      if (n == top) return;
      if (const TQvDOMNode* next = links.NextSibling(n)) {
        n = next;
        break;
      }
      n = links.ParentNode(n);
      PutTag(out, links.Name(n).EndTag());
    }
  }
}

}  // namespace

void xmlwrite::RaiseNonXmlCharacter(char16_t AUnit) {
  const vcl::String msg =
      vcl::Format(u"Znak U+%s nelze zapsat do dokumentu XML.", {vcl::IntToHex(static_cast<vcl::Integer>(AUnit), 4)});
  throw core::QvError(kXMLWriteErrorCode, msg, core::esSerious);
}

namespace {

void RaiseUnwritableName(const vcl::String& name) {
  const vcl::String msg = vcl::Format(u"Název \"%s\" nelze zapsat v kódování dokumentu XML.", {name});
  throw core::QvError(kXMLWriteErrorCode, msg, core::esSerious);
}

[[noreturn]] void RaiseParseError(const TQvXMLParser& p) {
  throw core::QvError::CreateFmt(kXMLParseErrorCode, u"Chyba XML parseru: %s (řádek %d, sloupec %d)",
                                 core::esSerious,
                                 {p.ErrorText(), static_cast<vcl::Integer>(p.ErrorLine()),
                                  static_cast<vcl::Integer>(p.ErrorColumn() + 1)});
}

}  // namespace

namespace {

// A name as XML allows it: a letter, "_" or ":" first (or any character above U+007F), then also
// digits, "." and "-". Characters above U+007F are left to the reader's tables.
bool IsXmlName(vcl::StringView name) noexcept {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (c >= 0x80) continue;
    const bool start = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u':';
    const bool more = (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
    if (!start && !(i > 0 && more)) return false;
  }
  return true;
}

void CheckName(vcl::StringView name) {
  if (!IsXmlName(name))
    throw core::QvError::CreateFmt(kXMLNameErrorCode, u"Neplatný název v dokumentu XML: \"%s\"", core::esSerious,
                                   {vcl::String(name)});
}

}  // namespace

// ---- TQvDOMNode ----

// A statement document has millions of nodes: their size is most of the document's memory.
static_assert(sizeof(TQvDOMNode) == 32, "a DOM node grew");

vcl::Integer TQvDOMNode::ChildCount() const noexcept {
  vcl::Integer count = 0;
  for (const TQvDOMNode* c = FirstChild(); c; c = c->NextSibling()) ++count;
  return count;
}

TQvDOMNode* TQvDOMNode::ChildAt(vcl::Integer AIndex) const noexcept {
  if (AIndex < 0) return nullptr;
  TQvDOMNode* n = FirstChild();
  while (AIndex-- > 0 && n) n = n->NextSibling();
  return n;
}

vcl::Integer TQvDOMNode::AttributeCount() const noexcept {
  vcl::Integer count = 0;
  for (const TQvDOMNode* a = FirstAttribute(); a; a = a->NextSibling()) ++count;
  return count;
}

TQvDOMNode* TQvDOMNode::AttributeAt(vcl::Integer AIndex) const noexcept {
  if (AIndex < 0) return nullptr;
  TQvDOMNode* n = FirstAttribute();
  while (AIndex-- > 0 && n) n = n->NextSibling();
  return n;
}

TQvDOMNode* TQvDOMNode::FindAttribute(vcl::StringView AName) const noexcept {
  for (TQvDOMNode* a = FirstAttribute(); a; a = a->NextSibling())
    if (SameNameCI(a->NodeName(), AName)) return a;
  return nullptr;
}

TQvDOMNode* TQvDOMNode::FindChild(vcl::StringView AName) const noexcept {
  for (TQvDOMNode* c = FirstChild(); c; c = c->NextSibling())
    if (SameNameCI(c->NodeName(), AName)) return c;
  return nullptr;
}

// ---- TQvDOMNodeStore ----

void TQvDOMNodeStore::Clear() noexcept {
  fChunks.Clear();
  fPages.clear();
  fNames.clear();
  fNext = fEnd = nullptr;
}

void TQvDOMNodeStore::NewPage() {
  // Page numbers take the bits above the slot: 2^21 pages of 2047 nodes.
  if (fPages.size() >= (size_t(1) << (32 - kSlotBits))) throw std::bad_alloc();
  // The room for its number first, so that a page taken is always numbered.
  if (fPages.size() == fPages.capacity()) fPages.reserve(2 * fPages.size() + 16);
  char* page = fChunks.New(kPageBytes);
  ::new (static_cast<void*>(page)) THeader{this, static_cast<uint32_t>(fPages.size())};
  fPages.push_back(page);
  fNext = page + sizeof(TQvDOMNode);  // slot 0 is the header's
  fEnd = page + kPageBytes;
}

uint32_t TQvDOMNodeStore::AddName(const TQvDOMName* AName) {
  if (fNames.size() >= (size_t(1) << 25))
    throw core::QvError(kXMLNameErrorCode, u"Dokument XML má příliš mnoho různých názvů.", core::esSerious);
  fNames.push_back(AName);
  return static_cast<uint32_t>(fNames.size() - 1);
}

// ---- linking ----

void TQRLXmlDocument::LinkChild(TQvDOMNode* AParent, TQvDOMNode* AChild) noexcept {
  const uint32_t child = TQvDOMNodeStore::IndexOf(AChild);
  AChild->fParent = TQvDOMNodeStore::IndexOf(AParent);
  AChild->fPrevious = AParent->fLastChild;
  AChild->fNext = 0;
  if (TQvDOMNode* last = AParent->LastChild()) last->fNext = child;
  else AParent->fFirstChild = child;
  AParent->fLastChild = child;
}

void TQRLXmlDocument::LinkAttribute(TQvDOMNode* AElement, TQvDOMNode* AAttribute, TQvDOMNode* ALast) noexcept {
  const uint32_t attribute = TQvDOMNodeStore::IndexOf(AAttribute);
  AAttribute->fParent = TQvDOMNodeStore::IndexOf(AElement);
  AAttribute->fPrevious = TQvDOMNodeStore::IndexOf(ALast);
  AAttribute->fNext = 0;
  if (ALast) ALast->fNext = attribute;
  else AElement->fAttributes = attribute;
}

// ---- the loader: parse events into nodes ----

class TQRLXmlDocument::TLoader : public TQvXMLParseHandler {
 public:
  TLoader(TQRLXmlDocument& ADoc) : fDoc(ADoc), fCurrent(ADoc.fDocument) {}

  void XmlDecl(const vcl::String* version, const vcl::String* encoding, int standalone) override {
    fDoc.fVersion = version ? *version : vcl::String();
    fDoc.fEncoding = encoding ? *encoding : vcl::String();
    fDoc.fStandalone = standalone == 1 ? u"yes" : standalone == 0 ? u"no" : u"";
  }

  void StartElement(const vcl::String& name, const TQvXMLParsedAttribute* attrs, size_t count) override {
    Flush();
    TQvDOMNode* e = fDoc.NewNode(ELEMENT_NODE, fDoc.Intern(name));
    TQvDOMNode* last = nullptr;
    for (size_t i = 0; i < count; ++i) {
      TQvDOMNode* a = fDoc.NewNode(ATTRIBUTE_NODE, fDoc.Intern(attrs[i].Name));
      fDoc.SetValue(a, attrs[i].Value);
      LinkAttribute(e, a, last);
      last = a;
    }
    LinkChild(fCurrent, e);
    fCurrent = e;
  }

  void EndElement() override {
    Flush();
    fCurrent = fCurrent->ParentNode();
  }

  // The text of a text node is built where it stays (the document's text store), so a huge text
  // is never held twice.
  void CharacterData(const vcl::Char* chars, size_t count) override {
    if (fInCData) fCData.append(chars, count);
    else fDoc.fTexts.Append(chars, count);
  }

  void Comment(const vcl::String& text) override { Add(COMMENT_NODE, u"#comment", text); }

  void ProcessingInstruction(const vcl::String& target, const vcl::String& data) override {
    Add(PROCESSING_INSTRUCTION_NODE, target, data);
  }

  void StartCData() override {
    Flush();
    fInCData = true;
    fCData.clear();
  }

  void EndCData() override {
    fInCData = false;
    Add(CDATA_SECTION_NODE, u"#cdata-section", fCData);
    fCData.clear();
  }

  void StartDoctype(const vcl::String& name, const vcl::String* systemId, const vcl::String* publicId) override {
    Flush();
    // The public identifier is kept in the name table's namespace of the document type's name.
    TQvDOMNode* d = fDoc.NewNode(DOCUMENT_TYPE_NODE, fDoc.Intern(name, publicId ? vcl::StringView(*publicId) : vcl::StringView()));
    if (systemId) fDoc.SetValue(d, *systemId);
    LinkChild(fCurrent, d);
  }

 private:
  void Add(TQvDOMNodeType type, vcl::StringView name, vcl::StringView value) {
    Flush();
    TQvDOMNode* n = fDoc.NewNode(type, fDoc.Intern(name));
    fDoc.SetValue(n, value);
    LinkChild(fCurrent, n);
  }

  void Flush() {
    const vcl::StringView text = fDoc.fTexts.Pending();
    if (text.empty()) return;
    if (!fDoc.fPreserveWhiteSpace && IsBlankText(text)) {
      fDoc.fTexts.DropPending();
      return;
    }
    TQvDOMNode* n = fDoc.NewNode(TEXT_NODE, fDoc.fTextName);
    fDoc.fUnitsEstimate += text.size();
    HoldValue(n, fDoc.fTexts.TakePending());
    LinkChild(fCurrent, n);
  }

  TQRLXmlDocument& fDoc;
  TQvDOMNode* fCurrent;
  vcl::String fCData;
  bool fInCData = false;
};

// ---- TQRLXmlDocument ----

TQRLXmlDocument::TQRLXmlDocument() { Reset(); }

TQRLXmlDocument::~TQRLXmlDocument() = default;

void TQRLXmlDocument::Reset() {
  fNodes.Clear();
  fTexts.Clear();
  fNameIndex.clear();
  fNames.clear();
  std::fill(std::begin(fNameCache), std::end(fNameCache), nullptr);
  fLastAttribute = nullptr;
  fInlineParents.clear();
  fHeld.Clear();
  fShapes.clear();
  fLastShape = nullptr;
  fHeldElements.clear();
  fUnitsEstimate = 0;
  fNamespaceDeclarations = false;
  fTextName = Intern(u"#text");
  fDocument = NewNode(DOCUMENT_NODE, Intern(u"#document"));
}

size_t TQRLXmlDocument::TNameHash::operator()(const TNameKey& AKey) const noexcept {
  const size_t h = std::hash<vcl::StringView>()(AKey.Name);
  return AKey.NamespaceURI.empty() ? h : h ^ (std::hash<vcl::StringView>()(AKey.NamespaceURI) * 31);
}

const TQvDOMName* TQRLXmlDocument::Intern(vcl::StringView AName, vcl::StringView ANamespaceURI) {
  // A document uses few names many times: most are found in the small cache without hashing.
  const size_t n = AName.size();
  const size_t slot =
      (n ? n * 7 + AName[0] * 3 + AName[n / 2] * 5 + AName[n - 1] + ANamespaceURI.size() : ANamespaceURI.size()) %
      std::size(fNameCache);
  // Two ways: names that meet in a slot (such as two names used in turn) both stay.
  const auto same = [&](const TQvDOMName* c) {
    return c && c->Name.size() == n && c->NamespaceURI == ANamespaceURI &&
           std::memcmp(c->Name.data(), AName.data(), n * sizeof(char16_t)) == 0;
  };
  if (same(fNameCache[slot])) return fNameCache[slot];
  if (same(fNameCache[slot ^ 1])) {
    std::swap(fNameCache[slot], fNameCache[slot ^ 1]);
    return fNameCache[slot];
  }
  const TQvDOMName* result;
  const auto found = fNameIndex.find(TNameKey{AName, ANamespaceURI});
  if (found != fNameIndex.end()) {
    result = found->second;
  } else {
    vcl::String tags;
    tags.reserve(2 * n + 5);
    tags.append(1, u'<').append(AName).append(u"></").append(AName).append(1, u'>');
    TQvDOMName& entry =
        fNames.emplace_back(TQvDOMName{vcl::String(AName), vcl::String(ANamespaceURI), false, 0, std::move(tags),
                                       AName.find(u':') != vcl::StringView::npos});
    vcl::TScopeExit dropName([&] { fNames.pop_back(); });
    entry.Number = fNodes.AddName(&entry);
    fNameIndex.emplace(TNameKey{entry.Name, entry.NamespaceURI}, &entry);
    dropName.Dismiss();
    result = &entry;
  }
  fNameCache[slot ^ 1] = fNameCache[slot];
  fNameCache[slot] = result;
  return result;
}

const TQvDOMName* TQRLXmlDocument::InternChecked(vcl::StringView AName, vcl::StringView ANamespaceURI) {
  const TQvDOMName* entry = Intern(AName, ANamespaceURI);
  if (!entry->Allowed) {
    // A name refused stays in the table unused; a node never gets it.
    CheckName(AName);
    const_cast<TQvDOMName*>(entry)->Allowed = true;  // the entries are the document's own
  }
  return entry;
}

TQvDOMNode* TQRLXmlDocument::NewNode(TQvDOMNodeType AType, const TQvDOMName* AName) {
  if (AType == ELEMENT_NODE) return NewElementNode(AName);
  TQvDOMNode* n = fNodes.New();
  n->fType = AType;
  n->fName = AName->Number;
  // What the writer gives for the node besides its value: exact for elements (NewElementNode) and
  // attributes, generous for the rarer types.
  switch (AType) {
    case ATTRIBUTE_NODE:
      fUnitsEstimate += AName->Name.size() + 4;
      if (vcl::StringView(AName->Name).substr(0, 5) == u"xmlns" &&
          (AName->Name.size() == 5 || AName->Name[5] == u':'))
        fNamespaceDeclarations = true;
      break;
    case TEXT_NODE: break;
    default: fUnitsEstimate += AName->Name.size() + AName->NamespaceURI.size() + 24; break;
  }
  return n;
}

void TQRLXmlDocument::SetValue(TQvDOMNode* ANode, vcl::StringView AValue) {
  // The new text first: AValue may view the old one.
  const char16_t* value = fTexts.Add(AValue);
  fUnitsEstimate += AValue.size();
  fUnitsEstimate -= std::min(fUnitsEstimate, TQvTextStore::Length(ANode->fValue));
  fTexts.Release(ANode->fValue);
  ANode->fValue = value;
}

TQvDOMNode* TQRLXmlDocument::DocumentElement() {
  CompleteTextNodes();
  for (TQvDOMNode* c = fDocument->FirstChild(); c; c = c->NextSibling())
    if (c->NodeType() == ELEMENT_NODE) return c;
  return nullptr;
}

void TQRLXmlDocument::SetDocumentElement(TQvDOMNode* ANode) {
  VCL_ASSERT(ANode != nullptr && ANode->NodeType() == ELEMENT_NODE);
  TQvDOMNode* old = DocumentElement();
  if (old == ANode) return;
  Detach(ANode);
  DeclareNamespace(fDocument, ANode);
  if (!old) {
    LinkChild(fDocument, ANode);
    return;
  }
  // Put ANode where the old element stood.
  const uint32_t node = TQvDOMNodeStore::IndexOf(ANode);
  ANode->fParent = old->fParent;
  ANode->fPrevious = old->fPrevious;
  ANode->fNext = old->fNext;
  if (TQvDOMNode* p = old->PreviousSibling()) p->fNext = node;
  else fDocument->fFirstChild = node;
  if (TQvDOMNode* n = old->NextSibling()) n->fPrevious = node;
  else fDocument->fLastChild = node;
  old->fParent = old->fPrevious = old->fNext = 0;
}

void TQRLXmlDocument::Detach(TQvDOMNode* ANode) {
  TQvDOMNode* p = ANode->ParentNode();
  if (!p) return;
  TQvDOMNode* previous = ANode->PreviousSibling();
  TQvDOMNode* next = ANode->NextSibling();
  if (previous) previous->fNext = ANode->fNext;
  else if (ANode->NodeType() == ATTRIBUTE_NODE) p->fAttributes = ANode->fNext;
  else p->fFirstChild = ANode->fNext;
  if (next) next->fPrevious = ANode->fPrevious;
  else if (ANode->NodeType() != ATTRIBUTE_NODE) p->fLastChild = ANode->fPrevious;
  ANode->fParent = ANode->fPrevious = ANode->fNext = 0;
}

TQvDOMNode* TQRLXmlDocument::CreateNode(TQvDOMNodeType AType, vcl::StringView AName, vcl::StringView AValue) {
  const TQvDOMName* name;
  switch (AType) {
    case TEXT_NODE: name = fTextName; break;
    case CDATA_SECTION_NODE: name = Intern(u"#cdata-section"); break;
    case COMMENT_NODE: name = Intern(u"#comment"); break;
    case DOCUMENT_NODE: name = Intern(u"#document"); break;
    case ELEMENT_NODE:
    case ATTRIBUTE_NODE:
    case PROCESSING_INSTRUCTION_NODE:
    case ENTITY_REFERENCE_NODE:
      name = InternChecked(AName);
      break;
    default: name = Intern(AName); break;
  }
  // An element has no value of its own (its room holds its attributes).
  if (AType == ELEMENT_NODE) return NewNode(AType, name);
  const char16_t* value = fTexts.Add(AValue);
  TQvDOMNode* n = NewNode(AType, name);
  n->fValue = value;
  fUnitsEstimate += AValue.size();
  return n;
}

TQvDOMNode* TQRLXmlDocument::CreateElement(vcl::StringView AName, vcl::StringView ANamespaceURI) {
  TQvDOMNode* n = NewNode(ELEMENT_NODE, InternChecked(AName, ANamespaceURI));
  n->fPendingNamespace = 1;
  return n;
}

void TQRLXmlDocument::DeclareNamespace(TQvDOMNode* AParent, TQvDOMNode* AChild) {
  if (!AChild->fPendingNamespace) return;
  AChild->fPendingNamespace = 0;
  // Declare the element's namespace where the one in scope for its prefix differs.
  const vcl::String prefix = QRLCustomXmlFunc::ExtractPrefix(AChild->NodeName());
  if (!prefix.empty() && AChild->NamespaceURI().empty()) return;
  vcl::String inScope;
  LookupNamespaceURI(AParent, prefix, inScope);
  if (inScope == AChild->NamespaceURI()) return;
  const vcl::String attrName = prefix.empty() ? vcl::String(u"xmlns") : u"xmlns:" + prefix;
  if (!AChild->FindAttribute(attrName))
    AddAttributeNode(AChild, CreateNode(ATTRIBUTE_NODE, attrName, AChild->NamespaceURI()));
}

TQvDOMNode* TQRLXmlDocument::AppendChild(TQvDOMNode* AParent, TQvDOMNode* AChild) {
  VCL_ASSERT(AParent != nullptr && AChild != nullptr);
  VCL_ASSERT(AChild->NodeType() != ATTRIBUTE_NODE && AChild->NodeType() != DOCUMENT_NODE);
  VCL_ASSERT(AParent != AChild);
  if (AChild->FirstChild())  // only a node with children can be an ancestor of AParent
    for (const TQvDOMNode* p = AParent; p; p = p->ParentNode()) VCL_ASSERT(p != AChild);
  if (AParent->fHeldChildren) CompleteHeldElement(AParent);
  if (AParent->InlineText()) CompleteTextNode(AParent);  // its text comes before the new child
  if (AChild->InlineText()) fInlineParents.push_back(AParent);
  Detach(AChild);
  LinkChild(AParent, AChild);
  DeclareNamespace(AParent, AChild);
  return AChild;
}

void TQRLXmlDocument::RemoveChild(TQvDOMNode* AParent, TQvDOMNode* AChild) {
  if (!AParent || !AChild || AChild->ParentNode() != AParent || AChild->NodeType() == ATTRIBUTE_NODE) return;
  Detach(AChild);
}

void TQRLXmlDocument::AddAttributeNode(TQvDOMNode* AElement, TQvDOMNode* AAttribute) {
  VCL_ASSERT(AElement && AElement->NodeType() == ELEMENT_NODE && AAttribute &&
             AAttribute->NodeType() == ATTRIBUTE_NODE);
  if (AElement->fHeldChildren) CompleteHeldElement(AElement);  // frees the room of the attributes
  if (AElement->InlineText()) CompleteTextNode(AElement);
  Detach(AAttribute);
  // The attribute added last, when it still ends AElement's chain, saves the walk: attributes added
  // one after the other to an element (a copy of one with many) cost no more than their number.
  TQvDOMNode* last = fLastAttribute;
  if (!last || last->ParentNode() != AElement || last->NextSibling()) {
    last = AElement->FirstAttribute();
    while (last && last->NextSibling()) last = last->NextSibling();
  }
  LinkAttribute(AElement, AAttribute, last);
  fLastAttribute = AAttribute;
}

bool TQRLXmlDocument::LookupNamespaceURI(const TQvDOMNode* ANode, vcl::StringView APrefix, vcl::String& AURI) {
  if (APrefix == u"xml") {
    AURI = u"http://www.w3.org/XML/1998/namespace";
    return true;
  }
  const vcl::String attr = APrefix.empty() ? vcl::String(u"xmlns") : u"xmlns:" + vcl::String(APrefix);
  for (const TQvDOMNode* n = ANode; n; n = n->ParentNode()) {
    if (n->NodeType() != ELEMENT_NODE) continue;
    for (const TQvDOMNode* a = n->FirstAttribute(); a; a = a->NextSibling())
      if (a->NodeName() == attr) {
        AURI = a->NodeValue();
        return true;
      }
  }
  AURI.clear();
  return false;
}

vcl::String TQRLXmlDocument::GetText(const TQvDOMNode* ANode) {
  if (!ANode) return {};
  switch (ANode->NodeType()) {
    case TEXT_NODE:
    case CDATA_SECTION_NODE:
    case COMMENT_NODE:
    case ATTRIBUTE_NODE:
    case PROCESSING_INSTRUCTION_NODE:
      return vcl::String(ANode->NodeValue());
    default:
      if (ANode->InlineText()) return vcl::String(ANode->NodeValue());
      break;
  }
  vcl::String s;
  for (const TQvDOMNode* c = ANode->FirstChild(); c; c = c->NextSibling())
    if (c->NodeType() == TEXT_NODE || c->NodeType() == CDATA_SECTION_NODE) s += c->NodeValue();
  return s;
}

void TQRLXmlDocument::SetText(TQvDOMNode* ANode, vcl::StringView AText) {
  if (!ANode) return;
  if (ANode->NodeType() != ELEMENT_NODE && ANode->NodeType() != DOCUMENT_NODE) {
    SetValue(ANode, AText);
    return;
  }
  if (ANode->InlineText()) {
    SetValue(ANode, AText);
    return;
  }
  if (ANode->fHeldChildren) CompleteHeldElement(ANode);
  while (ANode->FirstChild()) Detach(ANode->FirstChild());
  LinkChild(ANode, CreateNode(TEXT_NODE, {}, AText));
}

void TQRLXmlDocument::AppendElementWithText(TQvDOMNode* AParent, vcl::StringView AName, vcl::StringView AText) {
  VCL_ASSERT(AParent != nullptr && AParent->NodeType() != ATTRIBUTE_NODE);
  const TQvDOMName* name = InternChecked(AName);
  AppendElementsWithText(AParent, &name, &AText, 1);
}

TQvDOMNode* TQRLXmlDocument::AppendElement(TQvDOMNode* AParent, const TQvDOMName* AName) {
  VCL_ASSERT(AParent != nullptr && Owns(AName) && AName->Allowed);
  TQvDOMNode* e = NewNode(ELEMENT_NODE, AName);
  e->fPendingNamespace = 1;
  if (fNamespaceDeclarations) return AppendChild(AParent, e);
  // No namespace is in scope anywhere: AppendChild would declare none.
  if (AParent->fHeldChildren) CompleteHeldElement(AParent);
  if (AParent->InlineText()) CompleteTextNode(AParent);
  e->fPendingNamespace = 0;
  LinkChild(AParent, e);
  return e;
}

void TQRLXmlDocument::AppendElementsWithText(TQvDOMNode* AParent, const TQvDOMName* const* ANames,
                                             const vcl::StringView* ATexts, size_t ACount) {
  VCL_ASSERT(AParent != nullptr && AParent->NodeType() != ATTRIBUTE_NODE);
  if (ACount == 0) return;
  for (size_t i = 0; i < ACount; ++i) VCL_ASSERT(Owns(ANames[i]) && ANames[i]->Allowed);
  if (AParent->fHeldChildren) CompleteHeldElement(AParent);
  if (AParent->InlineText()) CompleteTextNode(AParent);
  if (fInlineParents.empty() || fInlineParents.back() != AParent) fInlineParents.push_back(AParent);
  // The elements are chained here rather than by LinkChild: they follow each other.
  const uint32_t parent = TQvDOMNodeStore::IndexOf(AParent);
  TQvDOMNode* last = AParent->LastChild();
  uint32_t previous = AParent->fLastChild;
  for (size_t i = 0; i < ACount; ++i) {
    const char16_t* text = fTexts.Add(ATexts[i]);
    TQvDOMNode* e = NewElementNode(ANames[i]);
    e->fValue = text;
    e->fInlineText = 1;
    fUnitsEstimate += ATexts[i].size();
    const uint32_t index = TQvDOMNodeStore::IndexOf(e);
    e->fParent = parent;
    e->fPrevious = previous;
    if (last) last->fNext = index;
    else AParent->fFirstChild = index;
    AParent->fLastChild = index;
    last = e;
    previous = index;
  }
}

void TQRLXmlDocument::AppendElementWithTexts(TQvDOMNode* AParent, const TQvDOMName* AName,
                                             const TQvDOMName* const* ANames, const vcl::StringView* ATexts,
                                             size_t ACount) {
  VCL_ASSERT(AParent != nullptr && AParent->NodeType() != ATTRIBUTE_NODE);
  size_t units = 0;
  for (size_t i = 0; i < ACount; ++i) units += ATexts[i].size();
  // Long texts are held as AppendElementsWithText holds them: a block of held children stays small.
  constexpr size_t kMaxHeldUnits = 32768;
  if (fNamespaceDeclarations || ACount == 0 || units > kMaxHeldUnits) {
    AppendElementsWithText(AppendElement(AParent, AName), ANames, ATexts, ACount);
    return;
  }
  const TQvHeldShape& shape =
      fLastShape && fLastShape->Matches(AName, ANames, ACount) ? *fLastShape : HeldShape(AName, ANames, ACount);
  auto* held = ::new (static_cast<void*>(fHeld.New(TQvHeldChildren::BlockSize(ACount, units))))
      TQvHeldChildren{&shape, static_cast<uint32_t>(units)};
  auto* lengths = const_cast<uint32_t*>(held->Lengths());
  char16_t* out = const_cast<char16_t*>(held->Units());
  for (size_t i = 0; i < ACount; ++i) {
    const size_t n = ATexts[i].size();
    lengths[i] = static_cast<uint32_t>(n);
    CopyUnits(out, ATexts[i].data(), n);
    out += n;
  }
  // AppendElement where no namespace is in scope; the shape's names were checked when it was made.
  if (AParent->fHeldChildren) CompleteHeldElement(AParent);
  if (AParent->InlineText()) CompleteTextNode(AParent);
  fHeldElements.push_back(nullptr);  // its place, taken before the element is made
  TQvDOMNode* e = NewElementNode(AName);
  LinkChild(AParent, e);
  e->fHeld = held;
  e->fHeldChildren = 1;
  fHeldElements.back() = e;
  fUnitsEstimate += units + shape.ChildTagUnits;
}

const TQvHeldShape& TQRLXmlDocument::HeldShape(const TQvDOMName* AName, const TQvDOMName* const* ANames,
                                               size_t ACount) {
  if (fLastShape && fLastShape->Matches(AName, ANames, ACount)) return *fLastShape;
  for (const TQvHeldShape& shape : fShapes)
    if (shape.Matches(AName, ANames, ACount)) return *(fLastShape = &shape);
  VCL_ASSERT(Owns(AName) && AName->Allowed);
  for (size_t i = 0; i < ACount; ++i) VCL_ASSERT(Owns(ANames[i]) && ANames[i]->Allowed);
  TQvHeldShape shape;
  shape.Name = AName;
  shape.Children.assign(ANames, ANames + ACount);
  const auto piece = [&shape](vcl::StringView AEnd, vcl::StringView AStart) {
    shape.Pieces.push_back(static_cast<uint32_t>(shape.Tags.size()));
    shape.Tags += AEnd;
    shape.Tags += AStart;
  };
  piece(AName->StartTag(), ANames[0]->StartTag());
  for (size_t i = 1; i < ACount; ++i) piece(ANames[i - 1]->EndTag(), ANames[i]->StartTag());
  piece(ANames[ACount - 1]->EndTag(), AName->EndTag());
  shape.Pieces.push_back(static_cast<uint32_t>(shape.Tags.size()));
  shape.ChildTagUnits = shape.Tags.size() - AName->Tags.size();
  shape.Tags.append(TQvHeldShape::kPieceSlack, u'\0');
  fShapes.push_back(std::move(shape));
  return *(fLastShape = &fShapes.back());
}

void TQRLXmlDocument::CompleteHeldElement(TQvDOMNode* AElement) {
  const TQvHeldChildren& held = *AElement->fHeld;
  const TQvHeldShape& shape = *held.Shape;
  const size_t count = shape.Children.size();
  vcl::StringView few[16];
  std::vector<vcl::StringView> many(count > std::size(few) ? count : 0);
  vcl::StringView* const texts = many.empty() ? few : many.data();
  const char16_t* units = held.Units();
  for (size_t i = 0; i < count; ++i) {
    texts[i] = vcl::StringView(units, held.Lengths()[i]);
    units += texts[i].size();
  }
  // The element holds its block until its children are all made: a failure leaves it as it was.
  AElement->fHeldChildren = 0;
  AElement->fValue = nullptr;
  try {
    AppendElementsWithText(AElement, shape.Children.data(), texts, count);
  } catch (...) {
    AElement->fFirstChild = AElement->fLastChild = 0;  // the children made so far stay unlinked
    AElement->fHeld = &held;
    AElement->fHeldChildren = 1;
    throw;
  }
  // AppendElementsWithText counted the children again.
  fUnitsEstimate -= held.TextUnits + shape.ChildTagUnits;
}

void TQRLXmlDocument::CompleteHeldElements() {
  // An element completed already (by a change to it) is passed over; after a failure the list
  // stays, and the elements completed before it are passed over the next time.
  for (TQvDOMNode* e : fHeldElements)
    if (e && e->fHeldChildren) CompleteHeldElement(e);
  fHeldElements.clear();
}

void TQRLXmlDocument::CompleteTextNode(TQvDOMNode* AElement) {
  TQvDOMNode* t = NewNode(TEXT_NODE, fTextName);
  t->fValue = AElement->fValue;
  AElement->fValue = nullptr;
  AElement->fInlineText = 0;
  LinkChild(AElement, t);
}

void TQRLXmlDocument::CompleteAllTextNodes() {
  // A parent listed twice costs a second walk of its children, which are complete by then.
  for (TQvDOMNode* p : fInlineParents)
    for (TQvDOMNode* c = p->FirstChild(); c; c = c->NextSibling())
      if (c->InlineText()) CompleteTextNode(c);
  fInlineParents.clear();
}

template <class Feed>
void TQRLXmlDocument::Load(Feed&& feed, const vcl::String& AEncoding) {
  Reset();
  fVersion.clear();
  fEncoding.clear();
  fStandalone.clear();
  const TQvExpatEntries& api = SharedExpatEntries();
  TLoader loader(*this);
  TQvXMLParser parser(api, loader, AEncoding, TQvXMLParser::kAllEvents);
  // A document that fails to load is left empty.
  vcl::TScopeExit reset([&] { Reset(); });
  if (!feed(parser)) RaiseParseError(parser);
  reset.Dismiss();
}

void TQRLXmlDocument::LoadFromStream(vcl::TStream& AStream) {
  Load([&](TQvXMLParser& p) { return p.ParseStream(AStream, 524288); });
}

void TQRLXmlDocument::LoadFromBytes(const uint8_t* AData, size_t ASize) {
  Load([&](TQvXMLParser& p) { return p.ParseBytes(AData, ASize); });
}

vcl::String TQRLXmlDocument::GetDocTypeSystemId() {
  for (TQvDOMNode* c = fDocument->FirstChild(); c; c = c->NextSibling())
    if (c->NodeType() == DOCUMENT_TYPE_NODE) return vcl::String(c->NodeValue());
  return {};
}

size_t TQRLXmlDocument::EstimateUnits() const noexcept {
  // The running count covers every node made, detached ones too, so it errs on the large side;
  // the top-level nodes' line breaks are in the constant.
  return 80 + fVersion.size() + fEncoding.size() + fStandalone.size() + fUnitsEstimate;
}

template <class Out>
void TQRLXmlDocument::Write(Out& out, const vcl::TEncoding* AOutput) {
  // Held children are written from their blocks only by the writer into a memory stream.
  if (!fHeldElements.empty() && (!std::is_same_v<Out, TMemoryUnits> || AOutput != nullptr)) CompleteHeldElements();
  TCharFilter filter(AOutput);
  out += u"<?xml version=\"";
  out += fVersion.empty() ? vcl::StringView(u"1.0") : vcl::StringView(fVersion);
  out += u'"';
  if (!fEncoding.empty()) {
    out += u" encoding=\"";
    out += vcl::StringView(fEncoding);
    out += u'"';
  }
  if (!fStandalone.empty()) {
    out += u" standalone=\"";
    out += vcl::StringView(fStandalone);
    out += u'"';
  }
  out += u"?>";
  for (const TQvDOMNode* c = fDocument->FirstChild(); c; c = c->NextSibling()) {
    if constexpr (std::is_same_v<Out, TMemoryUnits>) {
      // The links read straight from the document's store, not through each node's page header.
      struct TLinks {
        const TQvDOMNodeStore& Nodes;
        const TQvDOMNode* FirstChild(const TQvDOMNode* n) const noexcept { return Nodes.At(n->fFirstChild); }
        const TQvDOMNode* NextSibling(const TQvDOMNode* n) const noexcept { return Nodes.At(n->fNext); }
        const TQvDOMNode* ParentNode(const TQvDOMNode* n) const noexcept { return Nodes.At(n->fParent); }
        bool HasAttributes(const TQvDOMNode* n) const noexcept { return n->HoldsAttributes() && n->fAttributes != 0; }
        const TQvDOMName& Name(const TQvDOMNode* n) const noexcept { return Nodes.Name(n->fName); }
      };
      if (!filter.Active()) PutSubtree(out, c, TLinks{fNodes});
      else AppendSubtree(out, c, filter);
    } else {
      AppendSubtree(out, c, filter);
    }
    if (c->NodeType() == ELEMENT_NODE) out += u"\r\n";
  }
}

vcl::String TQRLXmlDocument::Serialize(const vcl::TEncoding* AOutput) {
  vcl::String out;
  const size_t estimate = EstimateUnits();
  out.reserve(estimate + estimate / 16);
  Write(out, AOutput);
  return out;
}

namespace {

// The units as UTF-16 bytes in the byte order asked for, handed to `Emit` (bytes, count) in pieces.
template <class Emit>
void EmitUtf16(const char16_t* AUnits, size_t ACount, bool ALittle, Emit&& emit) {
  if (ALittle == (std::endian::native == std::endian::little)) {
    emit(reinterpret_cast<const uint8_t*>(AUnits), ACount * sizeof(char16_t));
    return;
  }
  uint8_t swapped[4096];
  while (ACount > 0) {
    const size_t k = std::min(ACount, sizeof swapped / 2);
    for (size_t i = 0; i < k; ++i) {
      swapped[2 * i] = static_cast<uint8_t>(AUnits[i] >> 8);
      swapped[2 * i + 1] = static_cast<uint8_t>(AUnits[i] & 0xFF);
    }
    emit(swapped, k * 2);
    AUnits += k;
    ACount -= k;
  }
}

}  // namespace

vcl::TBytes TQRLXmlDocument::SaveToBytes() {
  const vcl::String name = fEncoding.empty() ? vcl::String(u"UTF-8") : fEncoding;
  const vcl::Integer cp = vcl::TEncoding::CodePageOfName(name);
  if (cp == 1200 || cp == 1201) {
    // The text is UTF-16 already: byte-order mark, then the units written straight into a buffer
    // reserved for the whole document.
    const bool little = cp == 1200;
    const size_t estimate = EstimateUnits();
    vcl::TBytes out;
    out.reserve(2 + 2 * (estimate + estimate / 64));
    out.push_back(little ? 0xFF : 0xFE);
    out.push_back(little ? 0xFE : 0xFF);
    auto consume = [&](const char16_t* p, size_t n) {
      EmitUtf16(p, n, little, [&](const uint8_t* b, size_t k) { out.insert(out.end(), b, b + k); });
    };
    TUnitSink sink(consume);
    Write(sink, nullptr);
    sink.Flush();
    // The count errs on the large side for a document that was edited much: the bytes handed out
    // do not keep room they will never use.
    if (out.capacity() - out.size() > out.size() / 8 + 65536) out.shrink_to_fit();
    return out;
  }
  if (cp == 65001) return vcl::TEncoding::UTF8().GetBytes(Serialize(nullptr));
  std::unique_ptr<vcl::TEncoding> enc = qrl::QRLEncoding::NewEncoding(vcl::StringView(name));
  return enc->GetBytes(Serialize(enc.get()));
}

void TQRLXmlDocument::SaveToStream(vcl::TStream& AStream) {
  const vcl::String name = fEncoding.empty() ? vcl::String(u"UTF-8") : fEncoding;
  const vcl::Integer cp = vcl::TEncoding::CodePageOfName(name);
  if (cp != 1200 && cp != 1201) {
    const vcl::TBytes b = SaveToBytes();
    AStream.WriteBuffer(b.data(), static_cast<vcl::Int64>(b.size()));
    return;
  }
  const bool little = cp == 1200;
  auto* memory = dynamic_cast<vcl::TMemoryStream*>(&AStream);
  if (memory && little == (std::endian::native == std::endian::little) && TMemoryUnits::Fits(*memory)) {
    // Straight into the stream's memory, in room for the whole document taken at once.
    const size_t estimate = EstimateUnits();
    TMemoryUnits out(*memory, 1 + estimate + estimate / 256);
    TQvLargeBlocks::AdviseHugePages(memory->Memory(), static_cast<size_t>(memory->Size()));
    out += char16_t(0xFEFF);
    Write(out, nullptr);
    out.Finish();
    return;
  }
  // UTF-16 goes to the stream in pieces, without the whole text or its bytes in between; a memory
  // stream is given the room for the whole document first, and what is left over afterwards.
  bool reserved = false;
  if (memory) {
    const size_t estimate = EstimateUnits();
    const vcl::Int64 room = memory->Position() + 2 + 2 * static_cast<vcl::Int64>(estimate + estimate / 256);
    if (room > memory->Capacity() && room <= vcl::TMemoryStream::MaxSize) {
      memory->SetCapacity(room);
      reserved = true;
      TQvLargeBlocks::AdviseHugePages(memory->Memory(), static_cast<size_t>(memory->Capacity()));
    }
  }
  const uint8_t bom[2] = {static_cast<uint8_t>(little ? 0xFF : 0xFE), static_cast<uint8_t>(little ? 0xFE : 0xFF)};
  AStream.WriteBuffer(bom, 2);
  auto consume = [&](const char16_t* p, size_t n) {
    EmitUtf16(p, n, little, [&](const uint8_t* b, size_t k) { AStream.WriteBuffer(b, static_cast<vcl::Int64>(k)); });
  };
  TUnitSink sink(consume);
  Write(sink, nullptr);
  sink.Flush();
  if (reserved && memory->Capacity() - memory->Size() > 65536) memory->SetCapacity(memory->Size());
}

vcl::String TQRLXmlDocument::GetXMLText() { return vcl::Trim(Serialize(nullptr)); }

vcl::String TQRLXmlDocument::GetNodeXML(const TQvDOMNode* ANode) {
  if (!ANode) return {};
  if (!fHeldElements.empty()) CompleteHeldElements();
  TCharFilter filter(nullptr);
  vcl::String out;
  if (ANode->NodeType() == DOCUMENT_NODE) {
    for (const TQvDOMNode* c = ANode->FirstChild(); c; c = c->NextSibling()) AppendSubtree(out, c, filter);
  } else if (ANode->NodeType() == ATTRIBUTE_NODE) {
    out += ANode->NodeName();
    out += u"=\"";
    AppendEscaped(out, ANode->NodeValue(), TEscape::Attribute, filter);
    out += u'"';
  } else {
    AppendSubtree(out, ANode, filter);
  }
  return out;
}

// ---- helpers ----

vcl::String QRLCustomXmlFunc::FormatXMLData(vcl::StringView XMLData) {
  // The text is parsed as the UTF-16 it is, whatever its declaration names.
  TQRLXmlDocument doc;
  doc.Load([&](TQvXMLParser& p) {
    return p.ParseBytes(reinterpret_cast<const uint8_t*>(XMLData.data()), XMLData.size() * sizeof(char16_t));
  }, u"UTF-16LE");
  TCharFilter filter(nullptr);
  vcl::String out;
  if (!doc.fVersion.empty()) {
    out += u"<?xml version=\"";
    out += doc.fVersion;
    out += u'"';
    if (!doc.fEncoding.empty()) {
      out += u" encoding=\"";
      out += doc.fEncoding;
      out += u'"';
    }
    if (!doc.fStandalone.empty()) {
      out += u" standalone=\"";
      out += doc.fStandalone;
      out += u'"';
    }
    out += u"?>\r\n";
  }
  const auto onlyText = [](const TQvDOMNode* e) {
    for (const TQvDOMNode* c = e->FirstChild(); c; c = c->NextSibling())
      if (c->NodeType() != TEXT_NODE && c->NodeType() != CDATA_SECTION_NODE && c->NodeType() != ENTITY_REFERENCE_NODE)
        return false;
    return true;
  };
  const auto blankText = [](const TQvDOMNode* n) {
    if (n->NodeType() != TEXT_NODE) return false;
    for (char16_t ch : n->NodeValue())
      if (ch != u' ' && ch != u'\t' && ch != u'\r' && ch != u'\n') return false;
    return true;
  };
  // Iterative walk: a node opens on its own line; an element with element children closes on a line
  // of its own after them. White-space text between elements is layout and goes.
  const TQvDOMNode* top = doc.fDocument;
  const TQvDOMNode* n = top->FirstChild();
  size_t depth = 0;
  while (n) {
    if (!blankText(n)) {
      out.append(depth * 2, u' ');
      if (n->NodeType() == ELEMENT_NODE && n->FirstChild() && onlyText(n)) {
        AppendSubtree(out, n, filter);
      } else {
        AppendOpen(out, n, filter);
        if (n->NodeType() == ELEMENT_NODE && n->FirstChild()) {
          out += u"\r\n";
          n = n->FirstChild();
          ++depth;
          continue;
        }
      }
      out += u"\r\n";
    }
    while (n && !n->NextSibling()) {
      n = n->ParentNode();
      if (n == top || !n) {
        n = nullptr;
        break;
      }
      --depth;
      out.append(depth * 2, u' ');
      AppendEndTag(out, n);
      out += u"\r\n";
    }
    if (n) n = n->NextSibling();
  }
  return out;
}

vcl::String QRLCustomXmlFunc::ExtractLocalName(vcl::StringView AName) {
  const size_t p = AName.find(u':');
  return vcl::String(p == vcl::StringView::npos ? AName : AName.substr(p + 1));
}

vcl::String QRLCustomXmlFunc::ExtractPrefix(vcl::StringView AName) {
  const size_t p = AName.find(u':');
  return p == vcl::StringView::npos ? vcl::String() : vcl::String(AName.substr(0, p));
}

bool QRLCustomXmlFunc::IsPrefixed(vcl::StringView AName) { return AName.find(u':') != vcl::StringView::npos; }

vcl::IPtr<IQRLXMLDocument> QRLXmlFunc::NewXmlDocument(vcl::StringView AVersion) {
  vcl::IPtr<IQRLXMLDocument> doc = vcl::New<TQRLXmlDocument>();
  if (!AVersion.empty()) doc->SetVersion(AVersion);
  return doc;
}

}  // namespace data
