// The class library's string lists.
#include "base/Classes.h"

#include "base/QuickSort.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>
#include <utility>

#include "base/AnsiString.h"
#include "base/CodePages.h"
#include "base/Exceptions.h"
#include "base/ModuleInit.h"
#include "base/ScopeGuard.h"
#include "base/Streams.h"
#include "base/SysUtils.h"

namespace vcl {

namespace {

// Keeps an ordered list of lines with optional objects and converts it to and from plain text,
// delimited text, name=value pairs and encoded streams. TStrings builds these forms on a few
// virtual primitives such as Get, Insert and Delete, which TStringList supplies over a vector.
// Compound edits run between BeginUpdate and EndUpdate, so handlers are told once for the
// outermost pair. In TStringList a change calls Changing before it touches FList and Changed after
// it; Changing refuses edits made from an OnChanging handler or during a sort.
String IntText(Integer AV) { return IntToStr(AV); }

// Skips characters 1..32 (the class library treats them as blanks in delimited text).
inline bool IsBlankChar(Char AC) noexcept { return AC >= 1 && AC <= u' '; }

// The encoding a list keeps for AEncoding: a process-wide one, never the caller's object (which may
// be gone by the next save). That is the shared encoding of its code page when it is the same kind
// of encoding; an encoding the shared ones do not know (the platform's own table of a code page)
// is kept as one copy of its kind per code page for the life of the process.
const TEncoding& KeptEncoding(const TEncoding& AEncoding) {
  const auto codePage = static_cast<Integer>(AEncoding.CodePage());
  struct TCopies : TKeptValues<std::map<std::pair<std::type_index, Integer>, std::unique_ptr<TEncoding>>> {};
  TCopies& copies = ModuleLifetime<TCopies>();
  // The key holds the encoding's run-time type besides the page, so two kinds of encoding for one
  // code page do not stand in for each other.
  const std::pair<std::type_index, Integer> key(typeid(AEncoding), codePage);
  // Looking among the kept copies first spares later calls the exception that Shared raises for a
  // page it does not know.
  if (const TEncoding* copy = copies.Find(key)) return *copy;
  try {
    const TEncoding& shared = TEncoding::Shared(codePage);
    if (typeid(shared) == typeid(AEncoding)) return shared;
  } catch (const EEncodingError&) {
    // no shared encoding of this code page: a copy of the caller's serves
  }
  return copies.Keep(key, AEncoding.Clone());
}

bool StartsWithBytes(const TBytes& ABuffer, const TBytes& APreamble) {
  // An empty preamble never matches, so an encoding without a byte order mark is not taken as
  // detected.
  return !APreamble.empty() && ABuffer.size() >= APreamble.size() &&
         std::equal(APreamble.begin(), APreamble.end(), ABuffer.begin());
}

}  // namespace

// =================================================================================================
// TStrings
// =================================================================================================

TStrings::TStrings() = default;

TStrings::~TStrings() = default;

TObject* TStrings::GetObject(Integer) const { return nullptr; }

// Replaces a line by deleting it and inserting the new text in its place. The object is fetched
// first because Delete takes it away with the line.
void TStrings::Put(Integer Index, StringView S) {
  TObject* obj = GetObject(Index);
  const String copy(S);  // S may view the line being deleted
  BeginUpdate();
  vcl::TScopeExit endUpdate([&] { EndUpdate(); });
  Delete(Index);
  InsertObject(Index, copy, obj);
}

void TStrings::PutObject(Integer, TObject*) {}

Integer TStrings::GetCapacity() const { return GetCount(); }

void TStrings::SetCapacity(Integer) {}

void TStrings::SetUpdateState(bool) {}

// IndexOf and IndexOfName compare through this virtual method, so an override changes both
// searches.
Integer TStrings::CompareStrings(StringView S1, StringView S2) const { return AnsiCompareText(S1, S2); }

Integer TStrings::Add(StringView S) {
  const Integer r = GetCount();
  Insert(r, S);
  return r;
}

Integer TStrings::AddObject(StringView S, TObject* AObject) {
  // The index comes from Add rather than from the count, as an overriding Add may place the line
  // somewhere other than the end.
  const Integer r = Add(S);
  PutObject(r, AObject);
  return r;
}

TStrings& TStrings::AddPair(StringView Name, StringView Value, TObject* AObject) {
  String line(Name);
  line.push_back(FNameValueSeparator);
  line.append(Value);
  AddObject(line, AObject);
  return *this;
}

void TStrings::AddStrings(const TStrings& Strings) {
  BeginUpdate();
  vcl::TScopeExit endUpdate([&] { EndUpdate(); });
  const Integer n = Strings.GetCount();  // a list added to itself adds its original lines once
  for (Integer i = 0; i < n; ++i) AddObject(Strings.Get(i), Strings.GetObject(i));
}

void TStrings::AddStrings(const std::vector<String>& Strings) {
  BeginUpdate();
  vcl::TScopeExit endUpdate([&] { EndUpdate(); });
  for (const String& s : Strings) Add(s);
}

void TStrings::Assign(const TStrings& Source) {
  // Without this test, assigning a list to itself would clear the lines it is about to copy.
  if (&Source == this) return;
  BeginUpdate();
  vcl::TScopeExit endUpdate([&] { EndUpdate(); });
  Clear();
  FDefaultEncoding = Source.FDefaultEncoding;
  FLineBreak = Source.FLineBreak;
  FDelimiter = Source.FDelimiter;
  FQuoteChar = Source.FQuoteChar;
  FNameValueSeparator = Source.FNameValueSeparator;
  FStrictDelimiter = Source.FStrictDelimiter;
  FTrailingLineBreak = Source.FTrailingLineBreak;
  FWriteBOM = Source.FWriteBOM;
  AddStrings(Source);
}

void TStrings::Exchange(Integer Index1, Integer Index2) {
  BeginUpdate();
  vcl::TScopeExit endUpdate([&] { EndUpdate(); });
  TObject* obj = GetObject(Index1);
  // The text and object of the first line are saved before Put overwrites them with those of the
  // second.
  const String s = Get(Index1);
  Put(Index1, Get(Index2));
  PutObject(Index1, GetObject(Index2));
  Put(Index2, s);
  PutObject(Index2, obj);
}

void TStrings::InsertObject(Integer Index, StringView S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

void TStrings::Move(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  BeginUpdate();
  vcl::TScopeExit endUpdate([&] { EndUpdate(); });
  const String s = Get(CurIndex);
  TObject* obj = GetObject(CurIndex);
  PutObject(CurIndex, nullptr);  // an owning list must not free the object being moved
  Delete(CurIndex);
  // NewIndex is the line's final place, counted after the deletion: moving 0 to 2 in A, B, C
  // leaves B, C, and inserting at 2 gives B, C, A.
  InsertObject(NewIndex, s, obj);
}

bool TStrings::Equals(const TStrings& Strings) const {
  const Integer n = GetCount();
  if (n != Strings.GetCount()) return false;
  // Lines are compared exactly, so letter case counts here even where CompareStrings ignores it;
  // objects and settings play no part.
  for (Integer i = 0; i < n; ++i)
    if (Get(i) != Strings.Get(i)) return false;
  return true;
}

Integer TStrings::IndexOf(StringView S) const {
  const Integer n = GetCount();
  for (Integer i = 0; i < n; ++i)
    if (CompareStrings(Get(i), S) == 0) return i;
  return -1;
}

Integer TStrings::IndexOfName(StringView Name) const {
  const Integer n = GetCount();
  for (Integer i = 0; i < n; ++i) {
    const String s = Get(i);
    // The first separator divides the line, so "a=b=c" has the name "a". A line without a
    // separator has no name and is passed over, even when Name is empty.
    const size_t p = s.find(FNameValueSeparator);
    if (p != String::npos && CompareStrings(StringView(s).substr(0, p), Name) == 0) return i;
  }
  return -1;
}

Integer TStrings::IndexOfObject(const TObject* AObject) const {
  const Integer n = GetCount();
  for (Integer i = 0; i < n; ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

std::vector<String> TStrings::ToStringArray() const {
  std::vector<String> r;
  const Integer n = GetCount();
  r.reserve(static_cast<size_t>(n));
  for (Integer i = 0; i < n; ++i) r.push_back(Get(i));
  return r;
}

std::vector<TObject*> TStrings::ToObjectArray() const {
  std::vector<TObject*> r;
  const Integer n = GetCount();
  r.reserve(static_cast<size_t>(n));
  for (Integer i = 0; i < n; ++i) r.push_back(GetObject(i));
  return r;
}

// ---- name=value lines ----

String TStrings::Names(Integer Index) const {
  const String s = Get(Index);
  const size_t p = s.find(FNameValueSeparator);
  return p == String::npos ? String() : s.substr(0, p);
}

String TStrings::ValueFromIndex(Integer Index) const {
  // A negative index, as a failed search returns, reads as an empty value; an index past the end
  // still goes to Get, which raises in TStringList.
  if (Index < 0) return String();
  const String s = Get(Index);
  const size_t p = s.find(FNameValueSeparator);
  return p == String::npos ? String() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(Integer Index, StringView Value) {
  // An empty value removes the line instead of storing "name=". A non-empty value with a negative
  // index adds a line with an empty name, such as "=5".
  if (!Value.empty()) {
    String line = Index < 0 ? String() : Names(Index);
    line.push_back(FNameValueSeparator);
    line.append(Value);
    if (Index < 0)
      Add(line);
    else
      Put(Index, line);
  } else if (Index >= 0) {
    Delete(Index);
  }
}

String TStrings::Values(StringView Name) const {
  const Integer i = IndexOfName(Name);
  return i >= 0 ? ValueFromIndex(i) : String();
}

void TStrings::SetValues(StringView Name, StringView Value) {
  const Integer i = IndexOfName(Name);
  // With the line "a=1", setting "a" to "2" makes it "a=2" and setting it to an empty text deletes
  // the line; an unknown name with an empty value changes nothing.
  if (!Value.empty()) {
    String line(Name);
    line.push_back(FNameValueSeparator);
    line.append(Value);
    // A new line is added whole, so that a sorted list takes it at its place.
    if (i < 0)
      Add(line);
    else
      Put(i, line);
  } else if (i >= 0) {
    Delete(i);
  }
}

// ---- text forms ----

String TStrings::GetTextStr() const {
  const Integer n = GetCount();
  std::vector<String> lines;
  lines.reserve(static_cast<size_t>(n));
  size_t total = 0;
  for (Integer i = 0; i < n; ++i) {
    lines.push_back(Get(i));
    // The sum sizes the result, so that the second loop appends without growing it. It counts a
    // break after the last line too, which may go unused.
    total += lines.back().size() + FLineBreak.size();
  }
  String r;
  r.reserve(total);
  for (Integer i = 0; i < n; ++i) {
    r.append(lines[static_cast<size_t>(i)]);
    // Lines A and B give A, break, B, break; without the trailing break the last one is left out.
    if (FTrailingLineBreak || i + 1 < n) r.append(FLineBreak);
  }
  return r;
}

void TStrings::SetTextStr(StringView Value) {
  BeginUpdate();
  vcl::TScopeExit endUpdate([&] { EndUpdate(); });
  Clear();
  const size_t n = Value.size();
  size_t p = 0;
  // With the standard line break a CR, an LF or a CR LF pair ends a line, even when they are mixed
  // in one text.
  if (FLineBreak == sLineBreak) {
    while (p < n) {
      const size_t start = p;
      while (p < n && Value[p] != u'\r' && Value[p] != u'\n') ++p;
      Add(Value.substr(start, p - start));
      // CR and LF are stepped over separately so that a pair counts once: "a", CR, LF, LF, "b"
      // gives "a", an empty line and "b". A break at the very end adds no empty line, so the text
      // of GetTextStr reads back to the same count.
      if (p < n && Value[p] == u'\r') ++p;
      if (p < n && Value[p] == u'\n') ++p;
    }
  } else if (FLineBreak.empty()) {
    // With no line break set nothing can divide the text, so it becomes a single line.
    if (n > 0) Add(Value);
  } else {
    while (p < n) {
      const size_t q = Value.find(FLineBreak, p);
      if (q == StringView::npos) {
        Add(Value.substr(p));
        break;
      }
      Add(Value.substr(p, q - p));
      // With the break "|", "a|b|" gives "a" and "b": after the last break p equals n and the loop
      // ends without an empty line.
      p = q + FLineBreak.size();
    }
  }
}

String TStrings::CommaText() const {
  // Works on the settings directly instead of switching them on a const list.
  auto* self = const_cast<TStrings*>(this);
  const Char d = FDelimiter, q = FQuoteChar;
  const bool strict = FStrictDelimiter;
  self->FDelimiter = u',';
  self->FQuoteChar = u'"';
  self->FStrictDelimiter = false;
  // DelimitedText reads these settings from the members, so they are switched for the call and put
  // back even when it raises.
  vcl::TScopeExit restoreSettings([&] {
    self->FDelimiter = d, self->FQuoteChar = q, self->FStrictDelimiter = strict;
  });
  return DelimitedText();
}

void TStrings::SetCommaText(StringView Value) {
  const Char d = FDelimiter, q = FQuoteChar;
  const bool strict = FStrictDelimiter;
  FDelimiter = u',';
  FQuoteChar = u'"';
  FStrictDelimiter = false;
  // The list's own settings return on every way out, so reading comma text does not change how the
  // list is later written.
  vcl::TScopeExit restoreSettings([&] { FDelimiter = d, FQuoteChar = q, FStrictDelimiter = strict; });
  SetDelimitedText(Value);
}

String TStrings::DelimitedText() const {
  const Integer n = GetCount();
  // An empty text reads back as no lines, so a single empty line is written as a pair of quotes to
  // tell the two apart.
  if (n == 1 && Get(0).empty()) return String(2, FQuoteChar);
  String r;
  for (Integer i = 0; i < n; ++i) {
    String s = Get(i);
    bool quote = false;
    if (FQuoteChar != 0) {
      for (Char c : s) {
        // Outside strict mode a blank also divides fields on reading, so a line holding one must
        // be quoted: with comma settings the lines a b and c give "a b",c.
        if ((c <= u' ' && !FStrictDelimiter) || c == FQuoteChar || c == FDelimiter) {
          quote = true;
          break;
        }
      }
    }
    // The quote character inside the line is doubled here, which SetDelimitedText turns back into
    // one.
    if (quote) s = AnsiQuotedStr(s, FQuoteChar);
    if (i > 0) r.push_back(FDelimiter);
    r.append(s);
  }
  return r;
}

void TStrings::SetDelimitedText(StringView Value) {
  BeginUpdate();
  vcl::TScopeExit endUpdate([&] { EndUpdate(); });
  Clear();
  const size_t n = Value.size();
  size_t p = 0;
  // Blanks around fields are dropped outside strict mode. The zero character is tested separately
  // because IsBlankChar starts at 1.
  auto skipBlanks = [&] {
    if (!FStrictDelimiter)
      while (p < n && (IsBlankChar(Value[p]) || Value[p] == 0)) ++p;
  };
  skipBlanks();
  while (p < n) {
    String s;
    if (Value[p] == FQuoteChar && FQuoteChar != 0) {
      // A quoted field: up to the closing quote; a doubled quote stands for one; an unclosed
      // field runs to the end.
      ++p;
      while (p < n) {
        if (Value[p] == FQuoteChar) {
          // Two quotes in a row are content and a lone one closes the field, so "a""b" is read as
          // a"b.
          if (p + 1 < n && Value[p + 1] == FQuoteChar) {
            s.push_back(FQuoteChar);
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        s.push_back(Value[p++]);
      }
    } else {
      // An unquoted field ends at the delimiter or, outside strict mode, at a blank, so a b,c
      // gives three lines in comma form. In strict mode the blank stays and the lines are "a b"
      // and "c".
      const size_t start = p;
      while (p < n && Value[p] != FDelimiter && (FStrictDelimiter || (Value[p] > u' '))) ++p;
      s.assign(Value.substr(start, p - start));
    }
    Add(s);
    skipBlanks();
    if (p < n && Value[p] == FDelimiter) {
      // A delimiter as the last character has an empty field after it, which the outer loop would
      // not reach: "a," gives "a" and an empty line.
      if (p + 1 == n) Add(String());
      do {
        // One delimiter is consumed per field, so a second one directly after it yields an empty
        // line: "a,,b" gives "a", an empty line and "b".
        ++p;
      } while (!FStrictDelimiter && p < n && (IsBlankChar(Value[p]) || Value[p] == 0));
    }
  }
}

// ---- loading and saving ----

const TEncoding& TStrings::DefaultEncoding() const {
  // Without an encoding of its own the list asks for the process default at each call, so a later
  // change of that default takes effect here.
  return FDefaultEncoding ? *FDefaultEncoding : TEncoding::Shared(DefaultSystemCodePage());
}

void TStrings::SetDefaultEncoding(const TEncoding& Value) {
  FDefaultEncoding = &KeptEncoding(Value);
}

void TStrings::LoadFromStream(TStream& Stream, const TEncoding* AEncoding) {
  const TBytes buffer = ReadStreamRest(Stream);

  const TEncoding* enc = nullptr;
  size_t skip = 0;
  // A given encoding is used whatever the bytes look like, and just its own preamble is skipped.
  // Without one the preamble decides, and the default serves when none matches.
  if (AEncoding) {
    enc = &KeptEncoding(*AEncoding);
    const TBytes bom = enc->GetPreamble();
    if (StartsWithBytes(buffer, bom)) skip = bom.size();
  } else {
    for (const TEncoding* candidate : {&TEncoding::UTF8(), &TEncoding::Unicode(), &TEncoding::BigEndianUnicode()}) {
      const TBytes bom = candidate->GetPreamble();
      // The bytes EF BB BF 61 match UTF-8, so skip becomes 3 and the text is "a".
      if (StartsWithBytes(buffer, bom)) {
        enc = candidate;
        skip = bom.size();
        break;
      }
    }
    if (!enc) enc = &DefaultEncoding();
  }
  // Decoding comes before the list is touched, so an error here leaves the old lines in place.
  const String text = enc->GetString(buffer.data() + skip, buffer.size() - skip);
  BeginUpdate();
  vcl::TScopeExit endUpdate([&] { EndUpdate(); });
  SetTextStr(text);
  // The encoding and the presence of a preamble are remembered so that a later save writes the
  // same form. They are set before EndUpdate runs, so a change handler told there sees them
  // already.
  FWriteBOM = skip > 0;
  FEncoding = enc;
}

void TStrings::LoadFromFile(StringView FileName, const TEncoding* AEncoding) {
  // Others may read the file during the load but not write to it.
  TFileStream stream(String(FileName), fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream, AEncoding);
}

void TStrings::SaveToStream(TStream& Stream, const TEncoding* AEncoding) const {
  // The caller's encoding comes first, then that of the last load, then the default. The caller's
  // choice holds for this save and is not remembered.
  const TEncoding* enc = AEncoding ? AEncoding : (FEncoding ? FEncoding : &DefaultEncoding());
  std::string bytes;
  if (FWriteBOM) {
    const TBytes bom = enc->GetPreamble();
    bytes.assign(bom.begin(), bom.end());
  }
  enc->GetBytes(GetTextStr(), bytes);
  Stream.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

void TStrings::SaveToFile(StringView FileName, const TEncoding* AEncoding) const {
  TMemoryStream buffer;
  // The text is converted in memory first, so a failing conversion raises before the file is
  // touched.
  SaveToStream(buffer, AEncoding);
  buffer.SaveToFile(String(FileName));
}

// ---- change notification ----

void TStrings::BeginUpdate() {
  // The state is set while the count is still 0 because TStringList tells its handlers just at 0.
  // If a handler raises, the count has not moved, and the caller has not yet set up its matching
  // EndUpdate.
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  // A surplus call is ignored, so the count cannot go below 0.
  if (FUpdateCount <= 0) return;
  // The count drops first, since Changed stays silent while it is above 0.
  --FUpdateCount;
  if (FUpdateCount == 0) SetUpdateState(false);
}

// ---- errors ----

void TStrings::ErrorIndex(Integer Index) const {
  throw EStringListError(u"List index out of bounds (" + IntText(Index) + u").  " + ClassName() +
                         u" object range is 0.." + IntText(GetCount() - 1));
}

void TStrings::ErrorSorted() { throw EStringListError(u"Operation not allowed on sorted list"); }

void TStrings::ErrorDuplicate() { throw EStringListError(u"String list does not allow duplicates"); }

void TStrings::ErrorChanging() {
  throw EStringListError(u"String list cannot be changed while it tells of a change");
}

void TStrings::ErrorSorting() {
  throw EStringListError(u"String list cannot be changed while it is being sorted");
}

// =================================================================================================
// TStringList
// =================================================================================================

TStringList::~TStringList() {
  // The slot is emptied before its object is deleted, so a destructor that looks at the list does
  // not find the pointer of the object being freed.
  if (FOwnsObjects)
    for (TStringItem& item : FList) delete std::exchange(item.FObject, nullptr);
}

String TStringList::Get(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) ErrorIndex(Index);
  return FList[static_cast<size_t>(Index)].FString;
}

TObject* TStringList::GetObject(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) ErrorIndex(Index);
  return FList[static_cast<size_t>(Index)].FObject;
}

void TStringList::Put(Integer Index, StringView S) {
  if (FSorted) ErrorSorted();
  if (Index < 0 || Index >= GetCount()) ErrorIndex(Index);
  // S may view the line being replaced, so it is copied before handlers run and the line changes.
  // The object stays with the line, as the text is replaced in place.
  String copy(S);
  Changing();
  FList[static_cast<size_t>(Index)].FString = std::move(copy);
  Changed();
}

// The former object is not freed, even by an owning list. TStrings::Move depends on this to empty
// the slot before it deletes the line.
void TStringList::PutObject(Integer Index, TObject* AObject) {
  if (Index < 0 || Index >= GetCount()) ErrorIndex(Index);
  Changing();
  FList[static_cast<size_t>(Index)].FObject = AObject;
  Changed();
}

void TStringList::SetCapacity(Integer NewCapacity) {
  // Capacity is never reduced; a request at or below the count is ignored.
  if (NewCapacity > GetCount()) FList.reserve(static_cast<size_t>(NewCapacity));
}

void TStringList::SetUpdateState(bool Updating) {
  // BeginUpdate thus gives one OnChanging and the closing EndUpdate one OnChange for the whole
  // group of edits.
  if (Updating)
    Changing();
  else
    Changed();
}

Integer TStringList::CompareStrings(StringView S1, StringView S2) const {
  return FCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

Integer TStringList::Add(StringView S) { return AddObject(S, nullptr); }

Integer TStringList::AddObject(StringView S, TObject* AObject) {
  Integer r = GetCount();
  // On an unsorted list r stays the count and the line is appended without a look at duplicates.
  // On a sorted one Find sets r to the matching line or to the place for the new one.
  if (FSorted && Find(S, r)) {
    // The index of the existing line is returned and AObject is not stored, so the caller still
    // has to deal with it.
    if (FDuplicates == dupIgnore) return r;
    if (FDuplicates == dupError) ErrorDuplicate();
  }
  InsertItem(r, S, AObject);
  return r;
}

Integer TStringList::AddMoved(String&& S) {
  // A sorted list must search for the place first, which Add does with its own copy of the text.
  if (FSorted) return Add(S);
  const Integer r = GetCount();
  InsertString(r, std::move(S), nullptr);
  return r;
}

void TStringList::Assign(const TStrings& Source) {
  if (&Source == this) return;
  if (auto* src = dynamic_cast<const TStringList*>(&Source)) {
    // Take the order rules first, so that the lines arrive as the source holds them.
    BeginUpdate();
    vcl::TScopeExit endUpdate([&] { EndUpdate(); });
    Clear();
    // With sorting off, the lines are appended in the source's order, without a search or a
    // duplicate check.
    FSorted = false;
    TStrings::Assign(Source);
    // The order rules are copied as plain flags after the lines: the lines already stand in the
    // source's order, so no sort is needed.
    FCaseSensitive = src->FCaseSensitive;
    FDuplicates = src->FDuplicates;
    FSorted = src->FSorted;
    return;
  }
  TStrings::Assign(Source);
}

void TStringList::Clear() {
  // Clearing an empty list is no change, and no handler is told.
  if (FList.empty()) return;
  Changing();
  // The room stays for the next lines; owned objects are freed after the lines are gone.
  std::vector<TObject*> owned;
  if (FOwnsObjects)
    for (TStringItem& item : FList)
      if (item.FObject) owned.push_back(item.FObject);
  FList.clear();
  for (TObject* obj : owned) delete obj;
  Changed();
}

void TStringList::Delete(Integer Index) {
  if (Index < 0 || Index >= GetCount()) ErrorIndex(Index);
  Changing();
  // The pointer is taken out before the erase, so an owned object is destroyed after its line has
  // left the list.
  TObject* obj = FList[static_cast<size_t>(Index)].FObject;
  FList.erase(FList.begin() + Index);
  if (FOwnsObjects) delete obj;
  Changed();
}

void TStringList::Exchange(Integer Index1, Integer Index2) {
  if (Index1 < 0 || Index1 >= GetCount()) ErrorIndex(Index1);
  if (Index2 < 0 || Index2 >= GetCount()) ErrorIndex(Index2);
  Changing();
  ExchangeItems(Index1, Index2);
  Changed();
}

void TStringList::ExchangeItems(Integer Index1, Integer Index2) {
  // Swaps without checks or notices. The sort needs this bare form, because Changing would refuse
  // the swap while FSorting is above 0.
  std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
}

void TStringList::Insert(Integer Index, StringView S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(Integer Index, StringView S, TObject* AObject) {
  // In a sorted list the order decides the place, so a caller's index is refused; AddObject finds
  // the place and calls InsertItem directly.
  if (FSorted) ErrorSorted();
  // An index equal to the count is allowed here and appends, unlike in Get or Delete.
  if (Index < 0 || Index > GetCount()) ErrorIndex(Index);
  InsertItem(Index, S, AObject);
}

void TStringList::InsertItem(Integer Index, StringView S, TObject* AObject) {
  // The text is copied before FList changes, because S may view a line of this very list and an
  // insertion can move the strings.
  InsertString(Index, String(S), AObject);
}

void TStringList::InsertString(Integer Index, String&& S, TObject* AObject) {
  TStringItem item{std::move(S), AObject};
  Changing();
  FList.insert(FList.begin() + Index, std::move(item));
  Changed();
}

Integer TStringList::IndexOf(StringView S) const {
  // An unsorted list is searched line by line; the binary search needs the order.
  if (!FSorted) return TStrings::IndexOf(S);
  Integer r = -1;
  return Find(S, r) ? r : -1;
}

void TStringList::Move(Integer CurIndex, Integer NewIndex) {
  if (CurIndex == NewIndex) return;
  if (FSorted) ErrorSorted();
  if (CurIndex < 0 || CurIndex >= GetCount()) ErrorIndex(CurIndex);
  // The count itself is refused here, because one line is taken out before the insertion and the
  // last valid place is count - 1.
  if (NewIndex < 0 || NewIndex >= GetCount()) ErrorIndex(NewIndex);
  TStrings::Move(CurIndex, NewIndex);
}

// Binary search that is right just for lines in CompareStrings order. Index receives the match or
// the place that keeps the order: for "d" in a, c, e, the middle c moves lo to 2, then e moves hi
// to 1, and Index is 2.
bool TStringList::Find(StringView S, Integer& Index) const {
  bool found = false;
  Integer lo = 0, hi = GetCount() - 1;
  while (lo <= hi) {
    const Integer mid = lo + (hi - lo) / 2;
    const Integer c = CompareStrings(FList[static_cast<size_t>(mid)].FString, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Where duplicates are not accepted one match is enough, and lo = mid ends the loop with
        // hi at mid - 1. With dupAccept the search goes on to the left, so in b, b, b it ends at
        // 0, the first of the equals.
        if (FDuplicates != dupAccept) lo = mid;
      }
    }
  }
  Index = lo;
  return found;
}

void TStringList::Sort() {
  CustomSort([](TStringList& AList, Integer AI, Integer AJ) {
    return AList.CompareStrings(AList.FList[static_cast<size_t>(AI)].FString,
                               AList.FList[static_cast<size_t>(AJ)].FString);
  });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
  // A list marked sorted is left alone, since another order would break Find. Code that must sort
  // again, such as SetCaseSensitive, clears FSorted first.
  if (FSorted || GetCount() <= 1) return;
  Changing();
  QuickSort(0, GetCount() - 1, Compare);
  Changed();
}

void TStringList::QuickSort(Integer L, Integer R, const TStringListSortCompare& Compare) {
  SortItems(L, R, [&](Integer I, Integer J) { return Compare(*this, I, J); });
}

void TStringList::SortItems(Integer L, Integer R, const std::function<Integer(Integer, Integer)>& ACompare) {
  // While this count is above 0, Changing raises, so a comparison function cannot shift the lines
  // whose indexes the sort is using. The guard lowers it again when a comparison raises.
  ++FSorting;
  vcl::TScopeExit sorted([&] { --FSorting; });
  QuickSortRange(L, R, ACompare, [&](Integer I, Integer J) { ExchangeItems(I, J); });
}

void TStringList::CheckChangeAllowed() const {
  if (FTellingChanging > 0) ErrorChanging();
  if (FSorting > 0) ErrorSorting();
}

void TStringList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  // The change a handler is told of was placed by the order rules it began with.
  CheckChangeAllowed();
  // With fewer than two lines there is nothing to sort, so just the flag changes and no handler is
  // told; the same goes for switching sorting off.
  if (Value && GetCount() > 1) {
    // The list is told of the sort once it is sorted, so that a line its change handler adds
    // takes its sorted place.
    BeginUpdate();
    vcl::TScopeExit endUpdate([&] { EndUpdate(); });
    // The flag follows the sort, because CustomSort does nothing on a list already marked sorted.
    // If the sort raises, the list stays marked unsorted.
    Sort();
    FSorted = true;
    return;
  }
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (FCaseSensitive == Value) return;
  CheckChangeAllowed();
  if (!FSorted || GetCount() <= 1) {
    FCaseSensitive = Value;
    return;
  }
  // Re-sort under the new comparison, telling the change handlers once the list is sorted again; a
  // sort that is refused leaves the list sorted under the old one.
  BeginUpdate();
  vcl::TScopeExit endUpdate([&] { EndUpdate(); });
  const bool was = FCaseSensitive;
  FCaseSensitive = Value;
  FSorted = false;
  // Guards run in reverse order of declaration: the old case rule returns unless dismissed, then
  // FSorted is set again, and EndUpdate tells the handlers last.
  vcl::TScopeExit sorted([&] { FSorted = true; });
  vcl::TScopeExit undo([&] { FCaseSensitive = was; });
  Sort();
  undo.Dismiss();
}

void TStringList::Changed() {
  // Inside an update bracket this is silent; the closing EndUpdate calls it again at count 0.
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  // A change handler told before a change must not change the list itself: the change under way
  // holds places and counts taken before it was told.
  CheckChangeAllowed();
  // The check above applies inside an update bracket too; there just the telling is skipped.
  if (UpdateCount() == 0 && OnChanging) {
    ++FTellingChanging;
    // A handler may raise to stop the change: FList is still untouched at this point, and the
    // guard restores the count so that later edits are allowed.
    vcl::TScopeExit told([&] { --FTellingChanging; });
    OnChanging(this);
  }
}

}  // namespace vcl
