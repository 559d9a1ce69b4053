// The registry store.
#include "os/RegistryStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "base/Exceptions.h"
#include "base/IcuLibrary.h"
#include "base/ScopeGuard.h"
#include "base/Utf.h"
#include "os/Environment.h"
#include "os/FileSys.h"
#include "os/OsError.h"
#include "os/Paths.h"

namespace os {
namespace {

struct Entry {
  std::string Raw;  // the line as read, for lines that are not values
  bool IsValue = false;
  vcl::String Name;
  TRegDataType Type = TRegDataType::rdUnknown;
  vcl::String Text;
  uint32_t Number = 0;
  vcl::TBytes Bytes;
};

struct Section {
  vcl::String Key;  // normalized, case as first written
  std::vector<Entry> Entries;
};

struct Document {
  std::vector<Entry> Preamble;
  std::vector<Section> Sections;
};

vcl::String Folded(const vcl::String& text) {
  vcl::String out(text);
  const vcl::TIcuFunctions* icu = nullptr;  // loaded at the first character beyond ASCII
  for (char16_t& c : out) {
    if (c < 0x80) {
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    } else if (c < 0xD800 || c > 0xDFFF) {
      if (!icu) icu = &vcl::Icu();
      const UChar32 f = icu->u_foldCase(c, U_FOLD_CASE_DEFAULT);
      if (f <= 0xFFFF) c = static_cast<char16_t>(f);
    }
  }
  return out;
}

bool SameName(const vcl::String& a, const vcl::String& b) { return a.size() == b.size() && Folded(a) == Folded(b); }

// The key without empty parts: "\A\\B\" -> "A\B".
vcl::String NormalizeKey(const vcl::String& key) {
  vcl::String out;
  size_t i = 0;
  while (i < key.size()) {
    const size_t next = key.find(u'\\', i);
    const size_t end = next == vcl::String::npos ? key.size() : next;
    if (end > i) {
      if (!out.empty()) out += u'\\';
      out.append(key, i, end - i);
    }
    i = end + 1;
  }
  return out;
}

// True when `sectionKey` is `key` itself (both folded) or below it.
bool AtOrBelow(const vcl::String& foldedSection, const vcl::String& foldedKey) {
  if (foldedKey.empty()) return true;
  if (foldedSection.size() == foldedKey.size()) return foldedSection == foldedKey;
  return foldedSection.size() > foldedKey.size() && foldedSection.compare(0, foldedKey.size(), foldedKey) == 0 &&
         foldedSection[foldedKey.size()] == u'\\';
}

// ---- text form -------------------------------------------------------------------------------

std::string Quote(const vcl::String& text) {
  const std::string bytes = vcl::StringToUtf8(text);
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

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text starting at line[pos] == '"'; advances pos past the closing quote.
bool Unquote(const std::string& line, size_t& pos, vcl::String& text) {
  if (pos >= line.size() || line[pos] != '"') return false;
  std::string bytes;
  size_t i = pos + 1;
  while (i < line.size()) {
    const char c = line[i];
    if (c == '"') {
      pos = i + 1;
      text = vcl::Utf8ToString(bytes);
      return true;
    }
    if (c != '\\') {
      bytes += c;
      ++i;
      continue;
    }
    if (i + 1 >= line.size()) return false;
    const char e = line[i + 1];
    i += 2;
    switch (e) {
      case '\\': bytes += '\\'; break;
      case '"': bytes += '"'; break;
      case 'n': bytes += '\n'; break;
      case 'r': bytes += '\r'; break;
      case 't': bytes += '\t'; break;
      case 'x': {
        if (i + 1 >= line.size()) return false;
        const int hi = HexValue(line[i]), lo = HexValue(line[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return false;
}

bool StartsWithNoCase(const std::string& text, size_t pos, const char* prefix) {
  for (size_t k = 0; prefix[k] != '\0'; ++k) {
    if (pos + k >= text.size()) return false;
    char c = text[pos + k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[k]) return false;
  }
  return true;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// A value line: name=data. False for anything else.
bool ParseValue(const std::string& line, Entry& entry) {
  size_t pos = 0;
  if (line.empty()) return false;
  if (line[0] == '@') {
    entry.Name.clear();
    pos = 1;
  } else if (!Unquote(line, pos, entry.Name)) {
    return false;
  }
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  if (pos >= line.size() || line[pos] != '=') return false;
  ++pos;
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  if (pos < line.size() && line[pos] == '"') {
    if (!Unquote(line, pos, entry.Text) || !Trim(line.substr(pos)).empty()) return false;
    entry.Type = TRegDataType::rdString;
  } else if (StartsWithNoCase(line, pos, "dword:")) {
    const std::string digits = Trim(line.substr(pos + 6));
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t value = 0;
    for (char c : digits) {
      const int h = HexValue(c);
      if (h < 0) return false;
      value = value * 16 + static_cast<uint32_t>(h);
    }
    entry.Number = value;
    entry.Type = TRegDataType::rdInteger;
  } else if (StartsWithNoCase(line, pos, "hex:")) {
    const std::string list = line.substr(pos + 4);
    size_t i = 0;
    entry.Bytes.clear();
    while (i < list.size()) {
      while (i < list.size() && (list[i] == ' ' || list[i] == '\t')) ++i;
      if (i >= list.size()) break;
      if (i + 1 >= list.size()) return false;
      const int hi = HexValue(list[i]), lo = HexValue(list[i + 1]);
      if (hi < 0 || lo < 0) return false;
      entry.Bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
      i += 2;
      while (i < list.size() && (list[i] == ' ' || list[i] == '\t')) ++i;
      if (i < list.size()) {
        if (list[i] != ',') return false;
        ++i;
      }
    }
    entry.Type = TRegDataType::rdBinary;
  } else {
    return false;
  }
  entry.IsValue = true;
  return true;
}

// Adds a value to a section; an earlier value of the same name goes.
void PutValue(Section& section, Entry entry) {
  for (auto it = section.Entries.begin(); it != section.Entries.end(); ++it) {
    if (it->IsValue && SameName(it->Name, entry.Name)) {
      entry.Name = it->Name;  // the first spelling stays
      *it = std::move(entry);
      // Drop any later duplicates a hand-edited file may hold.
      for (auto later = it + 1; later != section.Entries.end();) {
        if (later->IsValue && SameName(later->Name, it->Name))
          later = section.Entries.erase(later);
        else
          ++later;
      }
      return;
    }
  }
  section.Entries.push_back(std::move(entry));
}

Section* FindSection(Document& doc, const vcl::String& normalizedKey) {
  const vcl::String folded = Folded(normalizedKey);
  for (Section& s : doc.Sections)
    if (Folded(s.Key) == folded) return &s;
  return nullptr;
}

Document Parse(const std::string& bytes) {
  Document doc;
  size_t start = 0;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  Section* current = nullptr;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = Trim(line);
    Entry entry;
    if (!trimmed.empty() && trimmed[0] == '[' && trimmed.back() == ']') {
      const vcl::String key = NormalizeKey(vcl::Utf8ToString(trimmed.substr(1, trimmed.size() - 2)));
      current = FindSection(doc, key);
      if (current == nullptr) {
        doc.Sections.push_back(Section{key, {}});
        current = &doc.Sections.back();
      }
      continue;
    }
    if (current != nullptr && !trimmed.empty() && trimmed[0] != ';' && trimmed[0] != '#' &&
        ParseValue(trimmed, entry)) {
      PutValue(*current, std::move(entry));
      continue;
    }
    entry.Raw = line;
    (current != nullptr ? current->Entries : doc.Preamble).push_back(std::move(entry));
  }
  return doc;
}

std::string Serialize(const Document& doc) {
  std::string out;
  for (const Entry& e : doc.Preamble) out += e.Raw + "\n";
  for (const Section& s : doc.Sections) {
    const bool blankBefore = out.empty() || out == "\n" || (out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0);
    if (!blankBefore) out += "\n";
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

Document Load(const vcl::String& fileName) {
  if (fileName.empty() || FileSys::GetAttributes(fileName) == FileSys::faInvalid) return Document();
  try {
    return Parse(FileSys::ReadFile(fileName));
  } catch (const vcl::EOSError& e) {
    if (e.ErrorCode == ENOENT) return Document();  // removed meanwhile
    throw;
  }
}

const Entry* FindValue(const Document& doc, const vcl::String& key, const vcl::String& name) {
  const vcl::String folded = Folded(NormalizeKey(key));
  for (const Section& s : doc.Sections) {
    if (Folded(s.Key) != folded) continue;
    for (const Entry& e : s.Entries)
      if (e.IsValue && SameName(e.Name, name)) return &e;
  }
  return nullptr;
}

void CheckName(const vcl::String& text, const char16_t* what) {
  if (text.find_first_of(vcl::String(u"\r\n\0", 3)) != vcl::String::npos)
    throw vcl::EArgumentException(vcl::String(u"Invalid registry ") + what + u" name");
}

vcl::String CheckedKey(const vcl::String& key) {
  CheckName(key, u"key");
  vcl::String normalized = NormalizeKey(key);
  if (normalized.empty()) throw vcl::EArgumentException(u"The registry root key cannot hold values");
  return normalized;
}

// Reads, changes and writes the file under the writers' lock. `change` returns whether anything
// changed; only then is the file written.
bool Modify(const vcl::String& fileName, const std::function<bool(Document&)>& change) {
  if (fileName.empty()) RaiseOsError(ENOENT);
  const size_t slash = fileName.rfind(u'/');
  if (slash != vcl::String::npos && slash > 0) FileSys::ForceDirectories(fileName.substr(0, slash));
  const std::string lockName = vcl::StringToUtf8(fileName) + ".lock";
  const int lock = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lock < 0) RaiseLastOsError();
  while (::flock(lock, LOCK_EX) != 0) {
    if (errno != EINTR) {
      const int err = errno;
      ::close(lock);
      RaiseOsError(err);
    }
  }
  vcl::TScopeExit unlock([lock] { ::close(lock); });  // closing releases the lock
  Document doc = Load(fileName);
  const bool changed = change(doc);
  if (changed) FileSys::WriteFileAtomic(fileName, Serialize(doc));
  return changed;
}

void Store(const vcl::String& fileName, const vcl::String& key, Entry entry) {
  const vcl::String normalized = CheckedKey(key);
  CheckName(entry.Name, u"value");
  entry.IsValue = true;
  Modify(fileName, [&](Document& doc) {
    Section* s = FindSection(doc, normalized);
    if (s == nullptr) {
      doc.Sections.push_back(Section{normalized, {}});
      s = &doc.Sections.back();
    }
    PutValue(*s, std::move(entry));
    return true;
  });
}

}  // namespace

RegistryStore::RegistryStore(vcl::String fileName) : FFileName(std::move(fileName)) {}

vcl::String RegistryStore::DefaultPath() {
  const vcl::String overridden = Environment::Get(u"QORVA_REGISTRY");
  if (!overridden.empty()) return overridden;
  const vcl::String config = Paths::ConfigHome();
  if (config.empty()) return vcl::String();
  return config + u"/qorva/registry.ini";
}

bool RegistryStore::KeyExists(const vcl::String& key) const {
  const vcl::String folded = Folded(NormalizeKey(key));
  if (folded.empty()) return true;
  const Document doc = Load(FFileName);
  for (const Section& s : doc.Sections)
    if (AtOrBelow(Folded(s.Key), folded)) return true;
  return false;
}

bool RegistryStore::ValueExists(const vcl::String& key, const vcl::String& name) const {
  return GetDataType(key, name) != TRegDataType::rdUnknown;
}

TRegDataType RegistryStore::GetDataType(const vcl::String& key, const vcl::String& name) const {
  const Document doc = Load(FFileName);
  const Entry* e = FindValue(doc, key, name);
  return e != nullptr ? e->Type : TRegDataType::rdUnknown;
}

bool RegistryStore::ReadString(const vcl::String& key, const vcl::String& name, vcl::String& value) const {
  value.clear();
  const Document doc = Load(FFileName);
  const Entry* e = FindValue(doc, key, name);
  if (e == nullptr || e->Type != TRegDataType::rdString) return false;
  value = e->Text;
  return true;
}

bool RegistryStore::ReadInteger(const vcl::String& key, const vcl::String& name, uint32_t& value) const {
  value = 0;
  const Document doc = Load(FFileName);
  const Entry* e = FindValue(doc, key, name);
  if (e == nullptr || e->Type != TRegDataType::rdInteger) return false;
  value = e->Number;
  return true;
}

bool RegistryStore::ReadBinary(const vcl::String& key, const vcl::String& name, vcl::TBytes& value) const {
  value.clear();
  const Document doc = Load(FFileName);
  const Entry* e = FindValue(doc, key, name);
  if (e == nullptr || e->Type != TRegDataType::rdBinary) return false;
  value = e->Bytes;
  return true;
}

std::vector<vcl::String> RegistryStore::GetKeyNames(const vcl::String& key) const {
  const vcl::String folded = Folded(NormalizeKey(key));
  const Document doc = Load(FFileName);
  std::vector<vcl::String> names;
  for (const Section& s : doc.Sections) {
    const vcl::String fs = Folded(s.Key);
    if (!AtOrBelow(fs, folded) || fs.size() == folded.size()) continue;
    const size_t begin = folded.empty() ? 0 : folded.size() + 1;
    const size_t end = s.Key.find(u'\\', begin);
    const vcl::String child = s.Key.substr(begin, end == vcl::String::npos ? vcl::String::npos : end - begin);
    bool seen = false;
    for (const vcl::String& n : names) seen = seen || SameName(n, child);
    if (!seen) names.push_back(child);
  }
  return names;
}

std::vector<vcl::String> RegistryStore::GetValueNames(const vcl::String& key) const {
  const vcl::String folded = Folded(NormalizeKey(key));
  const Document doc = Load(FFileName);
  std::vector<vcl::String> names;
  for (const Section& s : doc.Sections) {
    if (Folded(s.Key) != folded) continue;
    for (const Entry& e : s.Entries)
      if (e.IsValue) names.push_back(e.Name);
  }
  return names;
}

void RegistryStore::CreateKey(const vcl::String& key) {
  const vcl::String normalized = CheckedKey(key);
  const vcl::String folded = Folded(normalized);
  Modify(FFileName, [&](Document& doc) {
    for (const Section& s : doc.Sections)
      if (AtOrBelow(Folded(s.Key), folded)) return false;
    doc.Sections.push_back(Section{normalized, {}});
    return true;
  });
}

void RegistryStore::WriteString(const vcl::String& key, const vcl::String& name, const vcl::String& value) {
  Entry e;
  e.Name = name;
  e.Type = TRegDataType::rdString;
  e.Text = value;
  Store(FFileName, key, std::move(e));
}

void RegistryStore::WriteInteger(const vcl::String& key, const vcl::String& name, uint32_t value) {
  Entry e;
  e.Name = name;
  e.Type = TRegDataType::rdInteger;
  e.Number = value;
  Store(FFileName, key, std::move(e));
}

void RegistryStore::WriteBinary(const vcl::String& key, const vcl::String& name, const vcl::TBytes& value) {
  Entry e;
  e.Name = name;
  e.Type = TRegDataType::rdBinary;
  e.Bytes = value;
  Store(FFileName, key, std::move(e));
}

bool RegistryStore::DeleteValue(const vcl::String& key, const vcl::String& name) {
  const vcl::String folded = Folded(NormalizeKey(key));
  if (folded.empty() || !ValueExists(key, name)) return false;
  return Modify(FFileName, [&](Document& doc) {
    bool removed = false;
    for (Section& s : doc.Sections) {
      if (Folded(s.Key) != folded) continue;
      for (auto it = s.Entries.begin(); it != s.Entries.end();) {
        if (it->IsValue && SameName(it->Name, name)) {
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

bool RegistryStore::DeleteKey(const vcl::String& key) {
  const vcl::String normalized = CheckedKey(key);
  const vcl::String folded = Folded(normalized);
  if (!KeyExists(normalized)) return false;
  return Modify(FFileName, [&](Document& doc) {
    const size_t before = doc.Sections.size();
    std::erase_if(doc.Sections, [&](const Section& s) { return AtOrBelow(Folded(s.Key), folded); });
    return doc.Sections.size() != before;
  });
}

}  // namespace os
