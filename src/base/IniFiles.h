// The class library's INI files: sections of "key=value" lines, read by section and key.
//
//   vcl::TMemIniFile ini(u"/etc/app/app.cfg");
//   int size = ini.ReadInteger(u"Logs", u"MaxLogSize", 1024);    // "0x400" and "$400" read too
//   bool on = ini.ReadBool(u"Log.SysLog", u"Enabled", false);      // 0 false, other numbers true
//
// Reading rules (those of the class library's in-memory INI file):
// - Each line is trimmed. Empty lines and lines starting with ";" are skipped. "[name]" starts the
//   section "name" (trimmed). A line with "=" inside a section is a key: the name and the value are
//   the trimmed texts before and after the first "="; a line without "=" is kept as a value line with
//   no name. Lines before the first section belong to no section and are never read.
// - Section and key names compare without regard to case (the locale's simple case mapping).
// - A section written twice is one section; a key written twice keeps its first value.
// - The encoding comes from a byte-order mark (UTF-8, UTF-16LE, UTF-16BE). Without one, text that is
//   valid UTF-8 is read as UTF-8 and any other text in the system's 8-bit code page (1250), so both
//   kinds of files written by hand read correctly.
#pragma once

#include <memory>
#include <vector>

#include "base/Object.h"
#include "base/Types.h"

namespace vcl {

/// The reading interface shared by the INI-file classes.
class TCustomIniFile : public TObject {
  VCL_CLASS(TCustomIniFile, TObject)
 public:
  explicit TCustomIniFile(String AFileName) : FFileName(std::move(AFileName)) {}
  /// The file name given to the constructor.
  const String& FileName() const noexcept { return FFileName; }

  /// The value of the key, or `Default` when the section or the key is missing. An empty value
  /// (written "key=") is returned as it is.
  virtual String ReadString(const String& Section, const String& Ident, const String& Default) const = 0;
  /// The value as a decimal number or a hexadecimal one written with "0x" or "$"; `Default` when the
  /// key is missing or its value is not a 32-bit number.
  Integer ReadInteger(const String& Section, const String& Ident, Integer Default) const;
  /// ReadInteger(Section, Ident, Default ? 1 : 0) != 0: "True" and "False" are not numbers and give
  /// `Default`.
  bool ReadBool(const String& Section, const String& Ident, bool Default) const;
  /// True when the section exists (even empty).
  virtual bool SectionExists(const String& Section) const = 0;
  /// True when the section has the key.
  virtual bool ValueExists(const String& Section, const String& Ident) const = 0;
  /// The names of all sections in the order of the file.
  virtual std::vector<String> ReadSections() const = 0;
  /// The key names of the section in the order of the file; empty for a missing section.
  virtual std::vector<String> ReadSection(const String& Section) const = 0;
  /// The lines of the section as "name=value" (value lines without a name as they stand), in the
  /// order of the file; empty for a missing section.
  virtual std::vector<String> ReadSectionValues(const String& Section) const = 0;

 private:
  String FFileName;
};

/// An INI file read into memory once, when it is constructed.
class TMemIniFile : public TCustomIniFile {
  VCL_CLASS(TMemIniFile, TCustomIniFile)
 public:
  /// Reads `AFileName`; a file that does not exist, or a name that is no plain file (a folder, a
  /// pipe), gives an empty INI file. Raises EFOpenError when the file exists but cannot be read.
  explicit TMemIniFile(const String& AFileName);
  ~TMemIniFile() override;

  /// Replaces the content with the given lines (parsed by the rules of the unit comment).
  void SetStrings(const std::vector<String>& Lines);

  String ReadString(const String& Section, const String& Ident, const String& Default) const override;
  bool SectionExists(const String& Section) const override;
  bool ValueExists(const String& Section, const String& Ident) const override;
  std::vector<String> ReadSections() const override;
  std::vector<String> ReadSection(const String& Section) const override;
  std::vector<String> ReadSectionValues(const String& Section) const override;

  /// The text of the bytes of an INI file: by the byte-order mark, else UTF-8 when valid, else 1250.
  static String DecodeFileText(const std::string& Bytes);

 private:
  struct TSection;
  const TSection* FindSection(const String& Section) const;
  std::vector<std::unique_ptr<TSection>> FSections;
};

/// An INI file read from the disk at every query, so it always answers with the file's content of
/// the moment. Same reading rules and failures as TMemIniFile.
class TIniFile : public TCustomIniFile {
  VCL_CLASS(TIniFile, TCustomIniFile)
 public:
  explicit TIniFile(const String& AFileName) : TCustomIniFile(AFileName) {}

  String ReadString(const String& Section, const String& Ident, const String& Default) const override;
  bool SectionExists(const String& Section) const override;
  bool ValueExists(const String& Section, const String& Ident) const override;
  std::vector<String> ReadSections() const override;
  std::vector<String> ReadSection(const String& Section) const override;
  std::vector<String> ReadSectionValues(const String& Section) const override;
};

}  // namespace vcl
