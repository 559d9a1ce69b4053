// The INI-file classes: parsing, encoding detection and look-up.
#include "base/IniFiles.h"

#include <unordered_map>
#include <unordered_set>

#include "base/CodePages.h"
#include "base/Exceptions.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "os/system/SysFile.h"

namespace vcl {

// ---- TCustomIniFile ------------------------------------------------------------------------------

Integer TCustomIniFile::ReadInteger(const String& Section, const String& Ident, Integer Default) const {
  // The empty default makes a missing key and an empty value look the same, and both then give
  // Default.
  const String text = ReadString(Section, Ident, String());
  if (text.empty()) return Default;
  return StrToIntDef(text, Default);
}

bool TCustomIniFile::ReadBool(const String& Section, const String& Ident, bool Default) const {
  // The default travels as 1 or 0, so it comes back unchanged when the value is no number; "2" and
  // "-1" both count as true.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

// ---- TMemIniFile ---------------------------------------------------------------------------------

struct TMemIniFile::TSection {
  // The spelling of the first header that named the section; later headers differing only in case
  // do not change it.
  String Name;
  String Key;  // Name folded for comparison
  struct Line {
    // False for a line without "="; then both names are empty and Value holds the whole trimmed
    // line.
    bool HasName;
    String Name;
    String Key;
    String Value;
  };
  std::vector<Line> Lines;
};

namespace {

// Folds ASCII by itself and gives up at the first other character: the partial result is dropped
// and the whole text goes through AnsiUpperCase. Stored keys and looked-up names must both be
// folded by this same rule, or they would not meet.
String Fold(StringView AS) {
  String folded(AS);
  for (Char& c : folded) {
    if (c >= 0x80) return AnsiUpperCase(AS);
    if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - 32);
  }
  return folded;
}

// A name looked up among the folded keys: an ASCII name is compared with them in place, any other
// is folded once.
class TFoldedName {
 public:
  explicit TFoldedName(StringView AName) : FName(AName) {
    for (Char c : AName)
      if (c >= 0x80) {
        FFolded = Fold(AName);
        // The view now points into this object's own member, so the folded copy lives as long as
        // the view does.
        FName = FFolded;
        FAscii = false;
        break;
      }
  }
  TFoldedName(const TFoldedName&) = delete;  // the name may view its own folded copy
  TFoldedName& operator=(const TFoldedName&) = delete;
  /// Whether the name folds to AKey (a result of Fold).
  bool Matches(const String& AKey) const noexcept {
    if (FName.size() != AKey.size()) return false;
    // A name with other characters was already folded by the constructor, so a plain comparison is
    // enough.
    if (!FAscii) return FName == AKey;
    for (size_t i = 0; i < FName.size(); ++i) {
      // Only the name's side is raised to upper case here, since AKey is folded already; this
      // saves a copy for each look-up.
      const Char c = FName[i] >= u'a' && FName[i] <= u'z' ? static_cast<Char>(FName[i] - 32) : FName[i];
      if (c != AKey[i]) return false;
    }
    return true;
  }

 private:
  StringView FName;
  String FFolded;
  bool FAscii = true;
};

// Ends a line at CR, LF or the pair CR LF. In "a\r\nb" the CR at index 1 ends "a", the LF is
// stepped over and the next line starts at 3, so the pair does not produce an empty line.
std::vector<String> SplitLines(const String& AText) {
  std::vector<String> lines;
  size_t start = 0;
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] == u'\r' || AText[i] == u'\n') {
      lines.emplace_back(AText, start, i - start);
      if (AText[i] == u'\r' && i + 1 < AText.size() && AText[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  // Text after the last line end is still a line; a file that ends with a line end gets no extra
  // empty one.
  if (start < AText.size()) lines.emplace_back(AText, start, String::npos);
  return lines;
}

}  // namespace

String TMemIniFile::DecodeFileText(const std::string& Bytes) {
  // compare cuts the range to the bytes present, so a file shorter than the mark simply does not
  // match.
  auto starts = [&](std::string_view AMark) { return Bytes.compare(0, AMark.size(), AMark) == 0; };
  if (starts("\xEF\xBB\xBF")) return TEncoding::UTF8().GetString(std::string_view(Bytes).substr(3));
  if (starts("\xFF\xFE")) return TEncoding::Unicode().GetString(std::string_view(Bytes).substr(2));
  if (starts("\xFE\xFF")) return TEncoding::BigEndianUnicode().GetString(std::string_view(Bytes).substr(2));
  // Invalid equal to the size means that no bad sequence was met up to the end, which also holds
  // for plain ASCII and for an empty file. The marks are tested earlier so that they are cut off
  // before decoding.
  if (CheckUtf8(Bytes).Invalid == Bytes.size()) return TEncoding::UTF8().GetString(std::string_view(Bytes));
  return TEncoding::Shared(kSystemAnsiCodePage).GetString(std::string_view(Bytes));
}

TMemIniFile::TMemIniFile(const String& AFileName) : TCustomIniFile(AFileName) {
  // A zero character would end the name early in c_str(), and the check below would look at
  // another path than the one given.
  if (AFileName.empty() || AFileName.find(u'\0') != String::npos) return;
  os::sys::FileStat st;
  // Only a plain file is read: a pipe in its place would keep the reader waiting for a writer.
  if (os::sys::StatPath(StringToUtf8(AFileName).c_str(), st) != 0 || !st.IsRegular) return;
  std::string bytes;
  {
    // The inner block closes the file before its text is decoded and parsed.
    TFileStream stream(AFileName, fmOpenRead | fmShareDenyNone);
    const Int64 size = stream.Size();
    bytes.resize(static_cast<size_t>(size > 0 ? size : 0));
    // Read up to where the file ends now: a file another program rewrites meanwhile (an editor
    // cuts it before writing it again) may hold less than its size said.
    size_t got = 0;
    // One read may deliver fewer bytes than asked for, so reading goes on until the buffer is full
    // or a read of 0 bytes marks the end.
    while (got < bytes.size()) {
      size_t n = 0;
      if (os::sys::ReadFile(stream.Handle(), bytes.data() + got, bytes.size() - got, n) != 0)
        throw EReadError(u"Stream read error");
      if (n == 0) break;
      got += n;
    }
    // Drops the unread tail, which would otherwise be decoded as zero characters.
    bytes.resize(got);
  }
  SetStrings(SplitLines(DecodeFileText(bytes)));
}

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::SetStrings(const std::vector<String>& Lines) {
  // Destroys the old sections, so pointers from an earlier FindSection must not be used after this
  // call.
  FSections.clear();
  // The sections and each section's names met so far, by their folded form: a file of many keys
  // or sections is read in time proportional to its size.
  std::unordered_map<String, TSection*> sections;
  // Both maps refer to sections by address. That holds while FSections grows, because the vector
  // moves only the unique_ptrs and not the sections they own.
  std::unordered_map<const TSection*, std::unordered_set<String>> names;
  TSection* current = nullptr;
  for (const String& raw : Lines) {
    const String s = Trim(raw);
    if (s.empty() || s[0] == u';') continue;
    // Tested before the search for "=", so "[a=b]" is a section named "a=b", while "[a]=b" does
    // not end in "]" and is treated as a key.
    if (s.front() == u'[' && s.back() == u']' && s.size() >= 2) {
      const String name = Trim(StringView(s).substr(1, s.size() - 2));
      String key = Fold(name);
      // A new key gets a null pointer here, which tells a first header from a repeated one; the
      // reference lets the block below fill the map entry directly.
      TSection*& found = sections[key];
      if (!found) {
        FSections.push_back(std::make_unique<TSection>());
        found = FSections.back().get();
        found->Name = name;
        // The map has stored its own copy of the key, so this one can be moved away.
        found->Key = std::move(key);
      }
      // A repeated header makes the earlier section current again, so its further lines are added
      // to that one.
      current = found;
      continue;
    }
    if (!current) continue;
    // Only the first "=" divides the line: "a=b=c" gives the name "a" and the value "b=c".
    const size_t eq = s.find(u'=');
    if (eq == String::npos) {
      current->Lines.push_back({false, String(), String(), s});
      continue;
    }
    String name = Trim(StringView(s).substr(0, eq));
    String key = Fold(name);
    // The set keeps a copy of the key, which leaves the original free to be moved into the line
    // below.
    if (!names[current].insert(key).second) continue;  // the first of a repeated name counts
    current->Lines.push_back({true, std::move(name), std::move(key), Trim(StringView(s).substr(eq + 1))});
  }
}

const TMemIniFile::TSection* TMemIniFile::FindSection(const String& Section) const {
  // The folded name may only view Section, which outlives it here. The search runs through the
  // sections in file order, and null means that none matched.
  const TFoldedName name(Section);
  for (const auto& section : FSections)
    if (name.Matches(section->Key)) return section.get();
  return nullptr;
}

String TMemIniFile::ReadString(const String& Section, const String& Ident, const String& Default) const {
  const TSection* section = FindSection(Section);
  if (!section) return Default;
  const TFoldedName ident(Ident);
  // HasName is checked first because a value line has an empty key, which an empty Ident would
  // otherwise match.
  for (const auto& line : section->Lines)
    if (line.HasName && ident.Matches(line.Key)) return line.Value;
  return Default;
}

bool TMemIniFile::SectionExists(const String& Section) const { return FindSection(Section) != nullptr; }

bool TMemIniFile::ValueExists(const String& Section, const String& Ident) const {
  const TSection* section = FindSection(Section);
  if (!section) return false;
  const TFoldedName ident(Ident);
  for (const auto& line : section->Lines)
    if (line.HasName && ident.Matches(line.Key)) return true;
  return false;
}

std::vector<String> TMemIniFile::ReadSections() const {
  std::vector<String> result;
  for (const auto& section : FSections) result.push_back(section->Name);
  return result;
}

std::vector<String> TMemIniFile::ReadSection(const String& Section) const {
  std::vector<String> result;
  if (const TSection* section = FindSection(Section))
    for (const auto& line : section->Lines)
      if (line.HasName) result.push_back(line.Name);
  return result;
}

std::vector<String> TMemIniFile::ReadSectionValues(const String& Section) const {
  std::vector<String> result;
  // Named lines are put together again from their trimmed parts, so "a = b" in the file comes back
  // as "a=b".
  if (const TSection* section = FindSection(Section))
    for (const auto& line : section->Lines)
      result.push_back(line.HasName ? line.Name + u"=" + line.Value : line.Value);
  return result;
}

// ---- TIniFile ------------------------------------------------------------------------------------

String TIniFile::ReadString(const String& Section, const String& Ident, const String& Default) const {
  // A temporary TMemIniFile reads and parses the whole file for this one query, and the result is
  // returned by value, so it outlives the temporary. Two queries in a row may see different
  // contents; code that needs several values from the same state should hold one TMemIniFile.
  return TMemIniFile(FileName()).ReadString(Section, Ident, Default);
}

bool TIniFile::SectionExists(const String& Section) const {
  return TMemIniFile(FileName()).SectionExists(Section);
}

bool TIniFile::ValueExists(const String& Section, const String& Ident) const {
  return TMemIniFile(FileName()).ValueExists(Section, Ident);
}

std::vector<String> TIniFile::ReadSections() const { return TMemIniFile(FileName()).ReadSections(); }

std::vector<String> TIniFile::ReadSection(const String& Section) const {
  return TMemIniFile(FileName()).ReadSection(Section);
}

std::vector<String> TIniFile::ReadSectionValues(const String& Section) const {
  return TMemIniFile(FileName()).ReadSectionValues(Section);
}

}  // namespace vcl
