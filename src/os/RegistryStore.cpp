// The registry store.
#include "os/RegistryStore.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "base/Exceptions.h"
#include "base/IcuLibrary.h"
#include "base/Utf.h"
#include "os/Environment.h"
#include "os/FileSys.h"
#include "os/OsError.h"
#include "os/Paths.h"

namespace os {
namespace {

// Keeps a tree of keys with text, 32-bit and binary values in one text file of bracketed sections
// and name=data lines. Parse turns the file into a Document, and Serialize writes it back,
// including the lines that were not understood as values. The class itself holds only the file
// name: queries load the file afresh and take no lock. Changes go through Modify, which locks,
// loads, lets a callback alter the Document and writes it only when the callback reports a change.
// Keys and names are compared through Folded, so case does not matter.
struct Entry {
  std::string Raw;  // the line as read, for lines that are not values
  // When false, only Raw counts, and the other fields may hold leftovers of a failed parse. When
  // true, Raw is not used, and Type tells which of Text, Number and Bytes holds the data.
  bool IsValue = false;
  vcl::String Name;
  TRegDataType Type = TRegDataType::rdUnknown;
  vcl::String Text;
  uint32_t Number = 0;
  vcl::TBytes Bytes;
};

struct Section {
  vcl::String Key;  // normalized, case as first written
  // Values and raw lines share one list, so comments and blank lines keep their place among the
  // values.
  std::vector<Entry> Entries;
};

struct Document {
  // Lines before the first section header. They are kept raw even if they look like values, since
  // there is no key for them to belong to.
  std::vector<Entry> Preamble;
  std::vector<Section> Sections;
};

// Folds case one UTF-16 unit at a time and never changes the length. SameName relies on this to
// reject unequal sizes early, and GetKeyNames to use a folded length as a position in the unfolded
// key.
vcl::String Folded(const vcl::String& AText) {
  vcl::String out(AText);
  const vcl::TIcuFunctions* icu = nullptr;  // loaded at the first character beyond ASCII
  for (char16_t& c : out) {
    if (c < 0x80) {
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    } else if (c < 0xD800 || c > 0xDFFF) {
      if (!icu) icu = &vcl::Icu();
      const UChar32 f = icu->u_foldCase(c, U_FOLD_CASE_DEFAULT);
      // A folding that does not fit one unit is skipped, which keeps the length unchanged.
      if (f <= 0xFFFF) c = static_cast<char16_t>(f);
    }
  }
  return out;
}

bool SameName(const vcl::String& AA, const vcl::String& AB) { return AA.size() == AB.size() && Folded(AA) == Folded(AB); }

// The key without empty parts: "\A\\B\" -> "A\B".
vcl::String NormalizeKey(const vcl::String& AKey) {
  vcl::String out;
  size_t i = 0;
  while (i < AKey.size()) {
    const size_t next = AKey.find(u'\\', i);
    const size_t end = next == vcl::String::npos ? AKey.size() : next;
    if (end > i) {
      if (!out.empty()) out += u'\\';
      out.append(AKey, i, end - i);
    }
    i = end + 1;
  }
  return out;
}

// True when `sectionKey` is `key` itself (both folded) or below it.
bool AtOrBelow(const vcl::String& AFoldedSection, const vcl::String& AFoldedKey) {
  // An empty key is the root, and every section lies below it.
  if (AFoldedKey.empty()) return true;
  if (AFoldedSection.size() == AFoldedKey.size()) return AFoldedSection == AFoldedKey;
  // The delimiter check keeps siblings apart: "soft\app" is below "soft", but "software" is not,
  // as its fifth character is "w".
  return AFoldedSection.size() > AFoldedKey.size() && AFoldedSection.compare(0, AFoldedKey.size(), AFoldedKey) == 0 &&
         AFoldedSection[AFoldedKey.size()] == u'\\';
}

// ---- text form -------------------------------------------------------------------------------

std::string Quote(const vcl::String& AText) {
  // Works on UTF-8 bytes. Line breaks have to be escaped because Parse splits the file at them
  // before it looks at quotes. Bytes from 0x80 up pass through, so text beyond ASCII stays
  // readable in the file.
  const std::string bytes = vcl::StringToUtf8(AText);
  std::string out = "\"";
  for (const char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char hex[8];
          // Other control characters become four characters, for example byte 1 becomes \x01,
          // which Unquote turns back.
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          out += hex;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

int HexValue(char AC) {
  if (AC >= '0' && AC <= '9') return AC - '0';
  if (AC >= 'a' && AC <= 'f') return AC - 'a' + 10;
  if (AC >= 'A' && AC <= 'F') return AC - 'A' + 10;
  return -1;
}

// Reads a quoted text starting at line[pos] == '"'; advances pos past the closing quote.
bool Unquote(const std::string& ALine, size_t& APos, vcl::String& AText) {
  if (APos >= ALine.size() || ALine[APos] != '"') return false;
  // The bytes are collected first and converted together, so a UTF-8 sequence written as several
  // \x escapes still decodes as one character. The position and the text are set only on success.
  std::string bytes;
  size_t i = APos + 1;
  while (i < ALine.size()) {
    const char c = ALine[i];
    if (c == '"') {
      APos = i + 1;
      AText = vcl::Utf8ToString(bytes);
      return true;
    }
    if (c != '\\') {
      bytes += c;
      ++i;
      continue;
    }
    if (i + 1 >= ALine.size()) return false;
    const char e = ALine[i + 1];
    i += 2;
    switch (e) {
      case '\\': bytes += '\\'; break;
      case '"': bytes += '"'; break;
      case 'n': bytes += '\n'; break;
      case 'r': bytes += '\r'; break;
      case 't': bytes += '\t'; break;
      case 'x': {
        if (i + 1 >= ALine.size()) return false;
        const int hi = HexValue(ALine[i]), lo = HexValue(ALine[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      // An unknown escape fails the whole text. Parse then keeps the line raw instead of storing
      // an altered value.
      default: return false;
    }
  }
  return false;
}

// The prefix must be given in lower case, since only the letters of the text are lowered.
bool StartsWithNoCase(const std::string& AText, size_t APos, const char* APrefix) {
  for (size_t k = 0; APrefix[k] != '\0'; ++k) {
    if (APos + k >= AText.size()) return false;
    char c = AText[APos + k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != APrefix[k]) return false;
  }
  return true;
}

std::string Trim(const std::string& AS) {
  size_t b = 0, e = AS.size();
  while (b < e && (AS[b] == ' ' || AS[b] == '\t')) ++b;
  while (e > b && (AS[e - 1] == ' ' || AS[e - 1] == '\t')) --e;
  return AS.substr(b, e - b);
}

// A value line: name=data. False for anything else.
bool ParseValue(const std::string& ALine, Entry& AEntry) {
  size_t pos = 0;
  if (ALine.empty()) return false;
  // A bare @ names the key's default value, which is held under the empty name.
  if (ALine[0] == '@') {
    AEntry.Name.clear();
    pos = 1;
  } else if (!Unquote(ALine, pos, AEntry.Name)) {
    return false;
  }
  while (pos < ALine.size() && (ALine[pos] == ' ' || ALine[pos] == '\t')) ++pos;
  if (pos >= ALine.size() || ALine[pos] != '=') return false;
  ++pos;
  while (pos < ALine.size() && (ALine[pos] == ' ' || ALine[pos] == '\t')) ++pos;
  if (pos < ALine.size() && ALine[pos] == '"') {
    // Nothing but blanks may follow the closing quote; otherwise the line is not a value.
    if (!Unquote(ALine, pos, AEntry.Text) || !Trim(ALine.substr(pos)).empty()) return false;
    AEntry.Type = TRegDataType::rdString;
  } else if (StartsWithNoCase(ALine, pos, "dword:")) {
    const std::string digits = Trim(ALine.substr(pos + 6));
    // One to eight hex digits always fit 32 bits: "dword:1f" gives 1 * 16 + 15 = 31.
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t value = 0;
    for (char c : digits) {
      const int h = HexValue(c);
      if (h < 0) return false;
      value = value * 16 + static_cast<uint32_t>(h);
    }
    AEntry.Number = value;
    AEntry.Type = TRegDataType::rdInteger;
  } else if (StartsWithNoCase(ALine, pos, "hex:")) {
    const std::string list = ALine.substr(pos + 4);
    size_t i = 0;
    AEntry.Bytes.clear();
    // Takes pairs of hex digits separated by commas, with blanks allowed around each pair:
    // "hex:01, ff" gives the bytes 1 and 255. "hex:" alone is a valid empty value, and a comma at
    // the end is accepted.
    while (i < list.size()) {
      while (i < list.size() && (list[i] == ' ' || list[i] == '\t')) ++i;
      if (i >= list.size()) break;
      if (i + 1 >= list.size()) return false;
      const int hi = HexValue(list[i]), lo = HexValue(list[i + 1]);
      if (hi < 0 || lo < 0) return false;
      AEntry.Bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
      i += 2;
      while (i < list.size() && (list[i] == ' ' || list[i] == '\t')) ++i;
      if (i < list.size()) {
        if (list[i] != ',') return false;
        ++i;
      }
    }
    AEntry.Type = TRegDataType::rdBinary;
  } else {
    return false;
  }
  AEntry.IsValue = true;
  return true;
}

// Adds a value to a section; an earlier value of the same name goes.
void PutValue(Section& ASection, Entry AEntry) {
  // Replacing in place keeps the value's position among the comments around it. Raw lines are
  // passed over, as their names mean nothing.
  for (auto it = ASection.Entries.begin(); it != ASection.Entries.end(); ++it) {
    if (it->IsValue && SameName(it->Name, AEntry.Name)) {
      AEntry.Name = it->Name;  // the first spelling stays
      *it = std::move(AEntry);
      // Drop any later duplicates a hand-edited file may hold.
      for (auto later = it + 1; later != ASection.Entries.end();) {
        if (later->IsValue && SameName(later->Name, it->Name))
          later = ASection.Entries.erase(later);
        else
          ++later;
      }
      return;
    }
  }
  ASection.Entries.push_back(std::move(AEntry));
}

// The pointer leads into the document's vector and is void once a section is added or removed.
Section* FindSection(Document& ADoc, const vcl::String& ANormalizedKey) {
  const vcl::String folded = Folded(ANormalizedKey);
  for (Section& s : ADoc.Sections)
    if (Folded(s.Key) == folded) return &s;
  return nullptr;
}

Document Parse(const std::string& ABytes) {
  Document doc;
  size_t start = 0;
  // A UTF-8 byte order mark is skipped, and Serialize does not write one.
  if (ABytes.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  Section* current = nullptr;
  while (start < ABytes.size()) {
    size_t end = ABytes.find('\n', start);
    if (end == std::string::npos) end = ABytes.size();
    std::string line = ABytes.substr(start, end - start);
    start = end + 1;
    // Files with CR LF line ends are accepted; they come back with LF alone once the file is
    // written.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = Trim(line);
    Entry entry;
    // Only the first and last characters decide, so a key may itself contain "]": "[a]b]" is the
    // key "a]b".
    if (!trimmed.empty() && trimmed[0] == '[' && trimmed.back() == ']') {
      const vcl::String key = NormalizeKey(vcl::Utf8ToString(trimmed.substr(1, trimmed.size() - 2)));
      // A header that repeats an earlier key, in whatever case, continues that section, so a
      // parsed document holds each key once.
      current = FindSection(doc, key);
      if (current == nullptr) {
        doc.Sections.push_back(Section{key, {}});
        // Taken anew after push_back, which may have moved the sections.
        current = &doc.Sections.back();
      }
      continue;
    }
    if (current != nullptr && !trimmed.empty() && trimmed[0] != ';' && trimmed[0] != '#' &&
        ParseValue(trimmed, entry)) {
      PutValue(*current, std::move(entry));
      continue;
    }
    // Comments, blank lines and lines that do not parse are kept with their own blanks, so a
    // rewrite does not lose what a user typed.
    entry.Raw = line;
    (current != nullptr ? current->Entries : doc.Preamble).push_back(std::move(entry));
  }
  return doc;
}

std::string Serialize(const Document& ADoc) {
  std::string out;
  for (const Entry& e : ADoc.Preamble) out += e.Raw + "\n";
  for (const Section& s : ADoc.Sections) {
    // Puts one blank line before a header unless the text is empty or already ends in one.
    // Repeated rewrites therefore do not pile up blank lines.
    const bool blankBefore = out.empty() || out == "\n" || (out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0);
    if (!blankBefore) out += "\n";
    // The key is written without quoting or escapes. CheckName must have refused line breaks, or a
    // key could spill into further lines.
    out.append("[").append(vcl::StringToUtf8(s.Key)).append("]\n");
    for (const Entry& e : s.Entries) {
      if (!e.IsValue) {
        out += e.Raw + "\n";
        continue;
      }
      out += e.Name.empty() ? std::string("@") : Quote(e.Name);
      out += "=";
      switch (e.Type) {
        case TRegDataType::rdString: out += Quote(e.Text); break;
        case TRegDataType::rdInteger: {
          char hex[16];
          // Padded to eight digits, so 31 is written as dword:0000001f.
          std::snprintf(hex, sizeof hex, "dword:%08x", e.Number);
          out += hex;
          break;
        }
        case TRegDataType::rdBinary: {
          out += "hex:";
          for (size_t i = 0; i < e.Bytes.size(); ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02x", e.Bytes[i]);
            if (i > 0) out += ',';
            out += hex;
          }
          break;
        }
        case TRegDataType::rdUnknown: break;
      }
      out += "\n";
    }
  }
  return out;
}

Document Load(const vcl::String& AFileName) {
  // No file name and no file both count as an empty registry, so queries need no file to exist.
  if (AFileName.empty() || FileSys::GetAttributes(AFileName) == FileSys::faInvalid) return Document();
  try {
    // Only a plain file is read: a pipe in its place would keep the reader waiting for a writer.
    return Parse(FileSys::ReadRegularFile(AFileName));
  } catch (const vcl::EOSError& e) {
    if (e.ErrorCode == ENOENT) return Document();  // removed meanwhile
    // Other errors must reach the caller. If they gave an empty document, Modify would replace a
    // file it merely could not read.
    throw;
  }
}

// The result points into the document passed in, so callers keep that document in a local variable
// while they use it.
const Entry* FindValue(const Document& ADoc, const vcl::String& AKey, const vcl::String& AName) {
  const vcl::String folded = Folded(NormalizeKey(AKey));
  for (const Section& s : ADoc.Sections) {
    if (Folded(s.Key) != folded) continue;
    for (const Entry& e : s.Entries)
      if (e.IsValue && SameName(e.Name, AName)) return &e;
  }
  return nullptr;
}

void CheckName(const vcl::String& AText, const char16_t* AWhat) {
  // The length is given because the set contains a zero character, which would otherwise end the
  // literal early.
  if (AText.find_first_of(vcl::String(u"\r\n\0", 3)) != vcl::String::npos)
    throw vcl::EArgumentException(vcl::String(u"Invalid registry ") + AWhat + u" name");
}

// Guards the changing calls: it throws for a key that is empty once normalized, such as "\",
// because the root has no section to hold anything.
vcl::String CheckedKey(const vcl::String& AKey) {
  CheckName(AKey, u"key");
  vcl::String normalized = NormalizeKey(AKey);
  if (normalized.empty()) throw vcl::EArgumentException(u"The registry root key cannot hold values");
  return normalized;
}

// Reads, changes and writes the file under the writers' lock. `change` returns whether anything
// changed; only then is the file written.
bool Modify(const vcl::String& AFileName, const std::function<bool(Document&)>& AChange) {
  // An empty name, as DefaultPath gives when no folder is known, reads as an empty registry but
  // cannot be written.
  if (AFileName.empty()) RaiseOsError(ENOENT);
  const size_t slash = AFileName.rfind(u'/');
  // The folder must exist before the lock is taken, as the lock file lies beside the data file. A
  // bare file name or one directly in "/" has no folder to create.
  if (slash != vcl::String::npos && slash > 0) FileSys::ForceDirectories(AFileName.substr(0, slash));
  const TExclusiveFileLock lock(AFileName + u".lock", false);
  // Loading only after the lock is held makes the read, the change and the write one step among
  // writers. Loaded earlier, the document could miss another writer's change and the write would
  // undo it.
  Document doc = Load(AFileName);
  const bool changed = AChange(doc);
  if (changed) FileSys::WriteFileAtomic(AFileName, Serialize(doc));
  return changed;
}

void Store(const vcl::String& AFileName, const vcl::String& AKey, Entry AEntry) {
  const vcl::String normalized = CheckedKey(AKey);
  CheckName(AEntry.Name, u"value");
  AEntry.IsValue = true;
  Modify(AFileName, [&](Document& ADoc) {
    Section* s = FindSection(ADoc, normalized);
    if (s == nullptr) {
      ADoc.Sections.push_back(Section{normalized, {}});
      s = &ADoc.Sections.back();
    }
    // The entry is moved out of the captured parameter, which works because Modify calls the
    // function only once. The result is always true, so storing an equal value still writes the
    // file.
    PutValue(*s, std::move(AEntry));
    return true;
  });
}

}  // namespace

RegistryStore::RegistryStore(vcl::String AFileName) : FFileName(std::move(AFileName)) {}

vcl::String RegistryStore::DefaultPath() {
  // A non-empty override is taken as the complete file name, with nothing appended.
  const vcl::String overridden = Environment::Get(u"QORVA_REGISTRY");
  if (!overridden.empty()) return overridden;
  const vcl::String config = Paths::ConfigHome();
  if (config.empty()) return vcl::String();
  return config + u"/qorva/registry.ini";
}

bool RegistryStore::KeyExists(const vcl::String& AKey) const {
  const vcl::String folded = Folded(NormalizeKey(AKey));
  if (folded.empty()) return true;
  const Document doc = Load(FFileName);
  // A key also exists through what lies below it: with only [A\B] in the file, "A" exists too.
  for (const Section& s : doc.Sections)
    if (AtOrBelow(Folded(s.Key), folded)) return true;
  return false;
}

bool RegistryStore::ValueExists(const vcl::String& AKey, const vcl::String& AName) const {
  return GetDataType(AKey, AName) != TRegDataType::rdUnknown;
}

TRegDataType RegistryStore::GetDataType(const vcl::String& AKey, const vcl::String& AName) const {
  const Document doc = Load(FFileName);
  const Entry* e = FindValue(doc, AKey, AName);
  // Parsed and stored values always have a known type, so rdUnknown means that the value is
  // missing. ValueExists relies on this.
  return e != nullptr ? e->Type : TRegDataType::rdUnknown;
}

bool RegistryStore::ReadString(const vcl::String& AKey, const vcl::String& AName, vcl::String& AValue) const {
  AValue.clear();
  const Document doc = Load(FFileName);
  const Entry* e = FindValue(doc, AKey, AName);
  // A value of another type counts as not found; nothing is converted. The result was cleared
  // first, so false always comes with an empty text.
  if (e == nullptr || e->Type != TRegDataType::rdString) return false;
  AValue = e->Text;
  return true;
}

bool RegistryStore::ReadInteger(const vcl::String& AKey, const vcl::String& AName, uint32_t& AValue) const {
  AValue = 0;
  const Document doc = Load(FFileName);
  const Entry* e = FindValue(doc, AKey, AName);
  if (e == nullptr || e->Type != TRegDataType::rdInteger) return false;
  AValue = e->Number;
  return true;
}

bool RegistryStore::ReadBinary(const vcl::String& AKey, const vcl::String& AName, vcl::TBytes& AValue) const {
  AValue.clear();
  const Document doc = Load(FFileName);
  const Entry* e = FindValue(doc, AKey, AName);
  // False with an empty array means missing or of another type, while true with an empty array is
  // a stored value of no bytes.
  if (e == nullptr || e->Type != TRegDataType::rdBinary) return false;
  AValue = e->Bytes;
  return true;
}

std::vector<vcl::String> RegistryStore::GetKeyNames(const vcl::String& AKey) const {
  const vcl::String folded = Folded(NormalizeKey(AKey));
  const Document doc = Load(FFileName);
  std::vector<vcl::String> names;
  for (const Section& s : doc.Sections) {
    const vcl::String fs = Folded(s.Key);
    // Skips the key itself, leaving only sections below it.
    if (!AtOrBelow(fs, folded) || fs.size() == folded.size()) continue;
    // Steps over the key and its delimiter. For key "A" and section "A\B\C", begin is 2 and the
    // next delimiter is at 3, which gives the child "B"; for the root, begin is 0.
    const size_t begin = folded.empty() ? 0 : folded.size() + 1;
    const size_t end = s.Key.find(u'\\', begin);
    const vcl::String child = s.Key.substr(begin, end == vcl::String::npos ? vcl::String::npos : end - begin);
    bool seen = false;
    // Several sections can share a child, as "A\B\C" and "A\B\D" do. It is listed once, in the
    // spelling met first.
    for (const vcl::String& n : names) seen = seen || SameName(n, child);
    if (!seen) names.push_back(child);
  }
  return names;
}

std::vector<vcl::String> RegistryStore::GetValueNames(const vcl::String& AKey) const {
  const vcl::String folded = Folded(NormalizeKey(AKey));
  const Document doc = Load(FFileName);
  std::vector<vcl::String> names;
  for (const Section& s : doc.Sections) {
    if (Folded(s.Key) != folded) continue;
    for (const Entry& e : s.Entries)
      if (e.IsValue) names.push_back(e.Name);
  }
  return names;
}

void RegistryStore::CreateKey(const vcl::String& AKey) {
  const vcl::String normalized = CheckedKey(AKey);
  const vcl::String folded = Folded(normalized);
  Modify(FFileName, [&](Document& ADoc) {
    // Tested under the lock, so two writers cannot both add the key. A key that exists only
    // through a section below it gets no section of its own, and the file stays unwritten.
    for (const Section& s : ADoc.Sections)
      if (AtOrBelow(Folded(s.Key), folded)) return false;
    ADoc.Sections.push_back(Section{normalized, {}});
    return true;
  });
}

void RegistryStore::WriteString(const vcl::String& AKey, const vcl::String& AName, const vcl::String& AValue) {
  Entry e;
  e.Name = AName;
  e.Type = TRegDataType::rdString;
  e.Text = AValue;
  Store(FFileName, AKey, std::move(e));
}

void RegistryStore::WriteInteger(const vcl::String& AKey, const vcl::String& AName, uint32_t AValue) {
  Entry e;
  e.Name = AName;
  e.Type = TRegDataType::rdInteger;
  e.Number = AValue;
  Store(FFileName, AKey, std::move(e));
}

void RegistryStore::WriteBinary(const vcl::String& AKey, const vcl::String& AName, const vcl::TBytes& AValue) {
  Entry e;
  e.Name = AName;
  e.Type = TRegDataType::rdBinary;
  e.Bytes = AValue;
  Store(FFileName, AKey, std::move(e));
}

bool RegistryStore::DeleteValue(const vcl::String& AKey, const vcl::String& AName) {
  const vcl::String folded = Folded(NormalizeKey(AKey));
  // Looking first without the lock spares creating the folder and the lock file when there is
  // nothing to delete. The root holds no values, so it gives false instead of throwing.
  if (folded.empty() || !ValueExists(AKey, AName)) return false;
  return Modify(FFileName, [&](Document& ADoc) {
    // Decided again under the lock, since another writer may have removed the value after the
    // first look; in that case nothing is written.
    bool removed = false;
    for (Section& s : ADoc.Sections) {
      if (Folded(s.Key) != folded) continue;
      for (auto it = s.Entries.begin(); it != s.Entries.end();) {
        if (it->IsValue && SameName(it->Name, AName)) {
          it = s.Entries.erase(it);
          removed = true;
        } else {
          ++it;
        }
      }
    }
    return removed;
  });
}

bool RegistryStore::DeleteKey(const vcl::String& AKey) {
  const vcl::String normalized = CheckedKey(AKey);
  const vcl::String folded = Folded(normalized);
  if (!KeyExists(normalized)) return false;
  return Modify(FFileName, [&](Document& ADoc) {
    const size_t before = ADoc.Sections.size();
    // Removes the key with all sections below it, including the comments kept in them. The root
    // never gets here, because CheckedKey throws for it.
    std::erase_if(ADoc.Sections, [&](const Section& AS) { return AtOrBelow(Folded(AS.Key), folded); });
    return ADoc.Sections.size() != before;
  });
}

}  // namespace os
