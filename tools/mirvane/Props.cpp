// The properties file of mirvane: reading and writing the blob, listing and setting its entries,
// and the entries a run of the driver leaves in it.
#include "Props.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "base/Exceptions.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "core/Params.h"
#include "data/QvNodePool.h"
#include "driver/Consts.h"
#include "driver/HBDProgram.h"
#include "driver/VelloncourtBankFiles.h"
#include "os/Exec.h"
#include "os/FileSys.h"
#include "runtime/GenericsDefaults.h"

namespace mirvane {

namespace {

std::string Utf8(const vcl::String& AText) { return vcl::StringToUtf8(AText); }

/// A stream that reads a blob where it is (a large blob is not copied to be read).
class TBlobReader : public vcl::TCustomMemoryStream {
 public:
  explicit TBlobReader(const Blob& ABlob) {
    SetPointer(const_cast<uint8_t*>(ABlob.data()), static_cast<vcl::Int64>(ABlob.size()));
  }
};

/// A stream that only counts what is written to it.
class TCountingStream : public vcl::TStream {
 public:
  vcl::Integer Read(void*, vcl::Integer) override { return 0; }
  vcl::Integer Write(const void*, vcl::Integer ACount) override {
    if (ACount <= 0) return 0;
    fPosition += ACount;
    if (fPosition > fSize) fSize = fPosition;
    return ACount;
  }
  vcl::Int64 Seek(vcl::Int64 AOffset, vcl::TSeekOrigin AOrigin) override {
    fPosition = AOrigin == vcl::soBeginning ? AOffset : AOrigin == vcl::soCurrent ? fPosition + AOffset : fSize + AOffset;
    return fPosition;
  }
  vcl::Int64 Size() override { return fSize; }

 private:
  vcl::Int64 fPosition = 0;
  vcl::Int64 fSize = 0;
};

/// The fingerprint (FNV-1a, 64 bits) of ABytes following the one of the bytes before them, AStart.
uint64_t Fingerprint(std::string_view ABytes, uint64_t AStart = qrl::detail::Fnv1a({})) {
  return qrl::detail::Fnv1a(ABytes, AStart);
}

/// A stream that only takes the fingerprint of what is written to it.
class TFingerprintStream : public TCountingStream {
 public:
  vcl::Integer Write(const void* ABuffer, vcl::Integer ACount) override {
    if (ACount > 0) FPrint = Fingerprint(std::string_view(static_cast<const char*>(ABuffer), static_cast<size_t>(ACount)), FPrint);
    return TCountingStream::Write(ABuffer, ACount);
  }
  uint64_t Print() const { return FPrint; }

 private:
  uint64_t FPrint = Fingerprint({});
};

/// The fingerprint of the record of AParameter (its type, name, value and the entries below it).
uint64_t PrintOf(const core::TQvParameter& AParameter) {
  TFingerprintStream stream;
  AParameter.SaveToStream(stream);
  return stream.Print();
}

/// A stream that writes into a blob whose room was reserved beforehand.
class TBlobWriter : public vcl::TStream {
 public:
  explicit TBlobWriter(Blob& ABlob) : fBlob(ABlob) {}
  vcl::Integer Read(void*, vcl::Integer) override { return 0; }
  vcl::Integer Write(const void* ABuffer, vcl::Integer ACount) override {
    if (ACount <= 0) return 0;
    const auto* bytes = static_cast<const uint8_t*>(ABuffer);
    const size_t end = static_cast<size_t>(fPosition) + static_cast<size_t>(ACount);
    if (end > fBlob.size()) fBlob.resize(end);
    std::memcpy(fBlob.data() + fPosition, bytes, static_cast<size_t>(ACount));
    fPosition = static_cast<vcl::Int64>(end);
    return ACount;
  }
  vcl::Int64 Seek(vcl::Int64 AOffset, vcl::TSeekOrigin AOrigin) override {
    const auto size = static_cast<vcl::Int64>(fBlob.size());
    fPosition = AOrigin == vcl::soBeginning ? AOffset : AOrigin == vcl::soCurrent ? fPosition + AOffset : size + AOffset;
    return fPosition;
  }
  vcl::Int64 Size() override { return static_cast<vcl::Int64>(fBlob.size()); }

 private:
  Blob& fBlob;
  vcl::Int64 fPosition = 0;
};

std::unique_ptr<core::TQvParameters> LoadParams(const Blob& ABlob) {
  auto params = std::make_unique<core::TQvParameters>();
  if (ABlob.empty()) return params;
  TBlobReader stream(ABlob);
  try {
    params->LoadFromStream(stream);
  } catch (const vcl::Exception& e) {
    throw std::runtime_error("the properties are not a parameter list (" + Utf8(e.Message()) + ")");
  }
  return params;
}

Blob SaveParams(core::TQvParameters& AParams) {
  // Counted first, then written into a blob of that size: a large blob is held once, not also in
  // a stream beside it.
  TCountingStream counter;
  AParams.SaveToStream(counter);
  Blob blob;
  blob.reserve(static_cast<size_t>(counter.Size()));
  TBlobWriter writer(blob);
  AParams.SaveToStream(writer);
  return blob;
}

/// The ordinals of the six encodings a bank file may be in.
constexpr vcl::Integer kLastEncoding = hbd::HBDEncodingHigh;

/// Raises std::invalid_argument, listing the encodings by number, unless AValue is the number of
/// one of them.
void CheckEncoding(const std::string& AName, const std::string& AValue) {
  if (vcl::Integer number = 0;
      !vcl::TryStrToInt(vcl::Utf8ToString(AValue), number) || number < 0 || number > kLastEncoding)
    throw std::invalid_argument("the property " + AName + " takes the number of an encoding, " +
                                EncodingNumbers() + ", not " + AValue);
}

/// Raises std::invalid_argument unless AValue is "A": SEPACheckEncoding counts by its presence
/// alone, whatever its value, so no other value may read as if it switched something off.
void CheckPresence(const std::string& AName, const std::string& AValue) {
  if (AValue != "A")
    throw std::invalid_argument(
        "the property " + AName +
        " counts by its presence alone, whatever its value: present, it has the payment "
        "files written in SEPAOrderEncoding when that is set (whatever ExportEncoding says), "
        "else in ExportEncoding when that is set with SupportEncoding=A, else in UTF_8 "
        "instead of code page 1250. " +
        AName + "=A sets it, mirvane props unset " + AName + " removes it; not \"" + AValue + "\"");
}

/// Raises std::invalid_argument unless AValue, a program's command line, can be split into words
/// as the driver splits it (os::Exec::SplitShellWords): with a quote left open the driver would
/// start nothing at every run.
void CheckCommandLine(const std::string& AName, const std::string& AValue) {
  try {
    os::Exec::SplitShellWords(vcl::Utf8ToString(AValue));
  } catch (const vcl::EArgumentException&) {
    throw std::invalid_argument(
        "the property " + AName + " leaves a quote open: " + AValue +
        "\n(the command line is split into words as a shell quotes them, so each ' and \" "
        "must be closed; a plain quote is written \\' or \\\" outside quotes, "
        "or \"'\" and '\"' inside them)");
  }
}

/// The settings the driver and its properties dialog read and write, with their types, the values
/// used while they are absent (nullptr: none, the entry's presence alone counts) and the values
/// they may take: an integer from Min to Max (or one Check takes, when given), a text of at most
/// MaxLength characters (0: any) that Check (when given) takes.
struct Setting {
  const char16_t* Name;
  core::TQvDataType Type;
  const char16_t* Default;
  vcl::Integer Min = 0;
  vcl::Integer Max = 0;
  size_t MaxLength = 0;
  void (*Check)(const std::string& AName, const std::string& AValue) = nullptr;
};
/// The default of the programs' time limit, as the driver uses it, in the text of a setting.
const std::u16string kDefaultTimeLimitText = vcl::Utf8ToString(std::to_string(hbd::DefaultProgramTimeLimit));
const Setting kSettings[] = {
    {u"ExportPath", core::dtString, u""},
    // The prefix of the payment file's name: four characters, as the properties dialog takes it.
    {u"FileNaming", core::dtString, u"0000", 0, 0, 4, CheckFileNaming},
    {u"RunAfterExport", core::dtString, u"", 0, 0, 0, CheckCommandLine},
    {u"ImportPath", core::dtString, u""},
    {u"RunBeforeImport", core::dtString, u"", 0, 0, 0, CheckCommandLine},
    {hbd::RunProgramTimeLimitName, core::dtInteger, kDefaultTimeLimitText.c_str(), 1, 24 * 60 * 60},
    {u"SupportEncoding", core::dtBoolean, u"N"},
    {u"ImportEncoding", core::dtInteger, u"0", 0, kLastEncoding, 0, CheckEncoding},
    {u"ExportEncoding", core::dtInteger, u"0", 0, kLastEncoding, 0, CheckEncoding},
    {u"SupportDefaultImportFileName", core::dtBoolean, u"N"},
    {u"DefaultImportFileName", core::dtString, u""},
    {u"SupportExportSignature", core::dtBoolean, u"N"},
    {u"StatementFileAfterProcess", core::dtInteger, u"0", 0, 2},
    {u"StatementFileMoveToDirectory", core::dtString, u""},
    {u"TrimZeros", core::dtBoolean, u"A"},
    {u"SEPACheckEncoding", core::dtString, nullptr, 0, 0, 0, CheckPresence},
    {u"SEPAOrderEncoding", core::dtInteger, nullptr, 0, kLastEncoding, 0, CheckEncoding},
};

/// The entries a run leaves for the host.
constexpr const char16_t* kRunEntries[] = {u"ErrorMessage_NV",       u"Result_State",          u"StatementRowCount",
                                           u"StatementSkippedCount", u"StatementSkippedLines", u"DriverLogFile"};

vcl::String LowerAscii(vcl::StringView s) {
  vcl::String out(s);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

const Setting* FindSetting(vcl::StringView AName) {
  const vcl::String name = LowerAscii(AName);
  for (const Setting& s : kSettings)
    if (LowerAscii(s.Name) == name) return &s;
  return nullptr;
}

/// True when AName names an entry a run leaves (kRunEntries, ASCII case ignored).
bool IsRunEntry(vcl::StringView AName) {
  return std::any_of(std::begin(kRunEntries), std::end(kRunEntries),
                     [AName](const char16_t* AEntry) { return vcl::SameText(AEntry, AName); });
}

/// Deletes every entry of AParams named AName; tells whether there was one.
bool DeleteAllNamed(core::TQvParameters& AParams, vcl::StringView AName) {
  bool any = false;
  while (AParams.DeleteByName(AName)) any = true;
  return any;
}

/// The type of the driver's setting AName; every other name is text.
core::TQvDataType TypeOfSetting(vcl::StringView AName) {
  if (AName == u"SupportNonVisualExecution") return core::dtInteger;
  const Setting* s = FindSetting(AName);
  return s != nullptr ? s->Type : core::dtString;
}

/// The Boolean the user's text AValue names: "A"/"N" (the platform's form), 1/0 or true/false;
/// raises std::invalid_argument for any other text.
bool BooleanFromText(const std::string& AName, const std::string& AValue) {
  if (AValue == "A" || AValue == "a" || AValue == "1" || AValue == "true" || AValue == "True") return true;
  if (AValue == "N" || AValue == "n" || AValue == "0" || AValue == "false" || AValue == "False") return false;
  throw std::invalid_argument("the property " + AName + " takes A or N, not " + AValue);
}

/// Raises std::invalid_argument unless AValue is a value the setting ASetting may take, whatever
/// the type of an entry of its name already in the blob.
void CheckSettingValue(const Setting& ASetting, const std::string& AName, const std::string& AValue) {
  switch (ASetting.Type) {
    case core::dtBoolean:
      BooleanFromText(AName, AValue);
      break;
    case core::dtInteger:
      if (ASetting.Check != nullptr) {
        ASetting.Check(AName, AValue);
      } else if (vcl::Integer number = 0; !vcl::TryStrToInt(vcl::Utf8ToString(AValue), number) ||
                                          number < ASetting.Min || number > ASetting.Max)
        throw std::invalid_argument("the property " + AName + " takes a whole number from " +
                                    std::to_string(ASetting.Min) + " to " + std::to_string(ASetting.Max) + ", not " +
                                    AValue);
      break;
    default:
      if (ASetting.MaxLength > 0 && vcl::Utf8ToString(AValue).size() > ASetting.MaxLength)
        throw std::invalid_argument("the property " + AName + " takes at most " + std::to_string(ASetting.MaxLength) +
                                    " characters, not " + AValue);
      if (ASetting.Check != nullptr) ASetting.Check(AName, AValue);
      break;
  }
}

/// Sets AParameter from the user's text: Booleans in any form BooleanFromText reads; every other
/// type as the parameter converts text. A driver's setting takes only the values it may take.
void SetFromText(core::TQvParameter& AParameter, const std::string& AName, const std::string& AValue) {
  const Setting* setting = FindSetting(AParameter.Name());
  if (setting != nullptr) CheckSettingValue(*setting, AName, AValue);
  try {
    if (AParameter.DataType() == core::dtBoolean || (setting != nullptr && setting->Type == core::dtBoolean))
      AParameter.SetAsBoolean(BooleanFromText(AName, AValue));
    else
      AParameter.SetAsString(vcl::Utf8ToString(AValue));
  } catch (const vcl::Exception& e) {
    throw std::invalid_argument("the property " + AName + " cannot take the value " + AValue + " (" +
                                Utf8(e.Message()) + ")");
  }
}

std::vector<PropertyText> ListParams(const core::TQvParameters& AParams) {
  std::vector<PropertyText> list;
  for (vcl::Integer i = 0; i < AParams.Count(); ++i) {
    const core::TQvParameter* p = AParams.GetParam(i);
    std::string value;
    try {
      value = Utf8(p->AsString());
    } catch (const vcl::Exception&) {
      value = "(" + std::to_string(p->Count()) + " entries)";
    }
    list.push_back({Utf8(p->Name()), Utf8(core::QvDataTypeName(p->DataType())), value});
  }
  return list;
}

/// The reason the file APath could not be read, as the user can act on it.
std::string WhyNotReadable(const std::string& APath, const vcl::EOSError& AError) {
  if (os::FileSys::DirectoryExists(vcl::Utf8ToString(APath))) return "it is a folder";
  if (AError.ErrorCode == EINVAL && os::FileSys::FileExists(vcl::Utf8ToString(APath)))
    return "it is not a regular file (a device, a FIFO or a socket)";
  return Utf8(AError.Message());
}

}  // namespace

namespace {

/// The start of every message about the input file APath.
std::string CannotRead(const std::string& APath, const std::string& AWhat) {
  return "cannot read the " + AWhat + " " + APath + ": ";
}

std::runtime_error TooLarge(const std::string& ACannot, const std::string& AHolds) {
  return std::runtime_error(ACannot + "it holds " + AHolds + " bytes, more than the " +
                            std::to_string(kMaxInputFileSize) + " the driver takes");
}

/// The size of APath when it is known; refused when it is over kMaxInputFileSize, before any room
/// is taken or any byte read (a sparse file may claim terabytes).
int64_t CheckedInputSize(const std::string& APath, const std::string& ACannot) {
  int64_t size = -1;
  try {
    size = os::FileSys::FileSize(vcl::Utf8ToString(APath));
  } catch (const vcl::Exception&) {
  }
  if (size > static_cast<int64_t>(kMaxInputFileSize)) throw TooLarge(ACannot, std::to_string(size));
  return size;
}

}  // namespace

Blob ReadInputFile(const std::string& APath, const std::string& AWhat, bool AMissingIsEmpty) {
  const std::string cannot = CannotRead(APath, AWhat);
  Blob bytes;
  const int64_t size = CheckedInputSize(APath, cannot);
  // The size only reserves room; whatever the file holds when it is read is what counts.
  if (size > 0) {
    bytes.reserve(static_cast<size_t>(size));
    // Filled whole: a large file goes into a few huge pages instead of a fresh page per 4 KiB.
    data::TQvLargeBlocks::AdviseHugePages(bytes.data(), bytes.capacity());
  }
  try {
    os::FileSys::ReadRegularFilePieces(vcl::Utf8ToString(APath), [&](std::string_view APiece) {
      if (APiece.size() > kMaxInputFileSize - bytes.size())
        throw TooLarge(cannot, "over " + std::to_string(kMaxInputFileSize));
      // As bytes, so that the piece is copied in one move, not character by character.
      const auto* piece = reinterpret_cast<const uint8_t*>(APiece.data());
      bytes.insert(bytes.end(), piece, piece + APiece.size());
    });
  } catch (const vcl::EOSError& e) {
    if (AMissingIsEmpty && e.ErrorCode == ENOENT) return {};
    throw std::runtime_error(cannot + WhyNotReadable(APath, e));
  }
  return bytes;
}

std::unique_ptr<os::TMappedFile> MapInputFile(const std::string& APath, const std::string& AWhat) {
  const std::string cannot = CannotRead(APath, AWhat);
  CheckedInputSize(APath, cannot);
  std::unique_ptr<os::TMappedFile> file;
  try {
    file = std::make_unique<os::TMappedFile>(vcl::Utf8ToString(APath));
  } catch (const vcl::EOSError& e) {
    throw std::runtime_error(cannot + WhyNotReadable(APath, e));
  }
  // The file may have grown since its size was looked at.
  if (file->Size() > kMaxInputFileSize) throw TooLarge(cannot, std::to_string(file->Size()));
  return file;
}

void CheckInputFile(const std::string& APath, const std::string& AWhat) {
  try {
    os::FileSys::CheckRegularFile(vcl::Utf8ToString(APath));
  } catch (const vcl::EOSError& e) {
    throw std::runtime_error("cannot read the " + AWhat + " " + APath + ": " + WhyNotReadable(APath, e));
  }
}

Blob ReadBlobFile(const std::string& APath) { return ReadInputFile(APath, "properties file", true); }

void WriteBlobFile(const std::string& APath, const Blob& ABlob) { WriteBlobFile(APath, ABlob.data(), ABlob.size()); }

void WriteBlobFile(const std::string& APath, const uint8_t* AData, size_t ASize) {
  try {
    os::FileSys::WriteFileAtomic(vcl::Utf8ToString(APath), std::string_view(reinterpret_cast<const char*>(AData), ASize));
  } catch (const vcl::Exception& e) {
    throw std::runtime_error("cannot write " + APath + ": " + Utf8(e.Message()));
  }
}

BlobPrints PrintsOf(const Blob& ABlob) {
  BlobPrints prints;
  prints.Whole = Fingerprint(std::string_view(reinterpret_cast<const char*>(ABlob.data()), ABlob.size()));
  const auto params = LoadParams(ABlob);
  for (vcl::Integer i = 0; i < params->Count(); ++i) {
    const core::TQvParameter& p = *params->GetParam(i);
    if (!IsRunEntry(p.Name())) prints.Entries.emplace_back(p.Name(), PrintOf(p));
  }
  return prints;
}

void WithPropsLocked(const std::string& APath, const std::function<void()>& AChange) {
  std::optional<os::TExclusiveFileLock> lock;
  try {
    lock.emplace(vcl::Utf8ToString(APath + ".lock"), true);
  } catch (const vcl::Exception& e) {
    throw std::runtime_error("cannot lock " + APath + " (with " + APath + ".lock): " + Utf8(e.Message()));
  }
  AChange();
}

namespace {

/// The fingerprint of the bytes of the properties file APath, read in pieces (a large file is not
/// held for it); the one of no bytes when it is missing.
uint64_t FileFingerprint(const std::string& APath) {
  uint64_t print = Fingerprint({});
  try {
    os::FileSys::ReadRegularFilePieces(vcl::Utf8ToString(APath), [&](std::string_view APiece) {
      print = Fingerprint(APiece, print);
    });
  } catch (const vcl::EOSError& e) {
    if (e.ErrorCode != ENOENT) throw std::runtime_error(CannotRead(APath, "properties file") + WhyNotReadable(APath, e));
  }
  return print;
}

/// Whether the properties file APath holds the bytes ABytes, read in pieces (a large file is not
/// held for it); false when it is missing.
bool FileHolds(const std::string& APath, const Blob& ABytes) {
  size_t at = 0;
  bool same = true;
  try {
    os::FileSys::ReadRegularFilePieces(vcl::Utf8ToString(APath), [&](std::string_view APiece) {
      same = same && APiece.size() <= ABytes.size() - at && std::memcmp(APiece.data(), ABytes.data() + at, APiece.size()) == 0;
      at += APiece.size();
    });
  } catch (const vcl::EOSError&) {
    return false;
  }
  return same && at == ABytes.size();
}

/// AAfter's entries that differ from ABefore's (added or changed) put into ANow in the place of
/// those of their names (or after the others), and the entries of ABefore that AAfter lacks taken
/// out of ANow. A run's messages in ANow are another run's: they go first.
void ApplyRunChanges(core::TQvParameters& ANow, const BlobPrints& ABefore, core::TQvParameters& AAfter) {
  for (const char16_t* name : kRunEntries) DeleteAllNamed(ANow, name);
  for (const auto& [name, print] : ABefore.Entries)
    if (AAfter.IndexOfName(name) < 0) DeleteAllNamed(ANow, name);
  for (vcl::Integer i = 0; i < AAfter.Count();) {
    core::TQvParameter* entry = AAfter.GetParam(i);
    const auto was = std::find_if(ABefore.Entries.begin(), ABefore.Entries.end(),
                                  [&](const auto& AEntry) { return vcl::SameText(AEntry.first, entry->Name()); });
    if (was != ABefore.Entries.end() && was->second == PrintOf(*entry)) {
      ++i;  // as the run found it: the file's value stays
      continue;
    }
    const vcl::Integer at = ANow.IndexOfName(entry->Name());
    ANow.AddMember(entry);  // moved out of AAfter: the next entry is at i now
    if (at >= 0) {
      ANow.Delete(at);
      ANow.MoveMember(ANow.Count() - 1, at);
    }
  }
}

}  // namespace

void SaveRunBlob(const std::string& APath, const BlobPrints& ABefore, const Blob& AAfter) {
  WithPropsLocked(APath, [&] {
    if (FileFingerprint(APath) == ABefore.Whole) {
      // A run that changed nothing leaves the file as it is: nothing is written, nothing flushed.
      const std::string_view after(reinterpret_cast<const char*>(AAfter.data()), AAfter.size());
      if (Fingerprint(after) != ABefore.Whole || !FileHolds(APath, AAfter)) WriteBlobFile(APath, AAfter);
      return;
    }
    // Changed by another run since this one read it.
    const Blob now = ReadBlobFile(APath);
    if (now.empty()) {
      WriteBlobFile(APath, AAfter);  // removed meanwhile: the run's properties as they are
      return;
    }
    CheckBlob(now, APath);
    const auto merged = LoadParams(now);
    const auto after = LoadParams(AAfter);
    ApplyRunChanges(*merged, ABefore, *after);
    WriteBlobFile(APath, SaveParams(*merged));
  });
}

void CheckBlob(const Blob& ABlob, const std::string& APath) {
  try {
    LoadParams(ABlob);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error("the properties file " + APath + " is damaged: " + e.what());
  }
}

std::vector<PropertyText> ListProperties(const Blob& ABlob) { return ListParams(*LoadParams(ABlob)); }

std::string StoredText(const Blob& ABlob, const std::string& AName) {
  const auto params = LoadParams(ABlob);
  try {
    return Utf8(params->ParamAsString(vcl::Utf8ToString(AName), u""));
  } catch (const vcl::Exception&) {
    return {};
  }
}

std::vector<PropertyText> DefaultProperties() {
  core::TQvParameters params;
  for (const Setting& s : kSettings)
    if (s.Default != nullptr) SetFromText(*params.NewFromDataType(s.Type, s.Name), Utf8(s.Name), Utf8(s.Default));
  return ListParams(params);
}

void CheckFileNaming(const std::string& AName, const std::string& AValue) {
  if (hbd::CFxVelloncourtBankFiles::CheckFilePrefix(vcl::Trim(vcl::Utf8ToString(AValue))) !=
      hbd::CFxVelloncourtBankFiles::TPrefixFault::None)
    throw std::invalid_argument(
        "the property " + AName +
        " (the start of the payment file's name) takes only ASCII letters, digits, \"-\" and "
        "\"_\", beginning with a letter or a digit, not " +
        AValue);
}

bool IsKnownSetting(const std::string& AName) { return FindSetting(vcl::Utf8ToString(AName)) != nullptr; }

std::string KnownSettingNames() {
  std::string names;
  for (const Setting& s : kSettings) names += (names.empty() ? "" : ", ") + Utf8(s.Name);
  return names;
}

Blob SetProperty(const Blob& ABlob, const std::string& AName, const std::string& AValue) {
  const auto params = LoadParams(ABlob);
  const vcl::String name = vcl::Utf8ToString(AName);
  core::TQvParameter* p = params->ParamByName(name);
  if (p == nullptr) {
    // A new entry of a setting is spelt as the driver's settings spell it, in whatever case it was
    // given: the properties file then reads as the driver's dialog writes it.
    const Setting* setting = FindSetting(name);
    p = params->NewFromDataType(TypeOfSetting(name), setting != nullptr ? vcl::String(setting->Name) : name);
  }
  SetFromText(*p, AName, AValue);
  return SaveParams(*params);
}

Blob UnsetProperty(const Blob& ABlob, const std::string& AName, bool& ARemoved) {
  const auto params = LoadParams(ABlob);
  ARemoved = DeleteAllNamed(*params, vcl::Utf8ToString(AName));
  return ARemoved ? SaveParams(*params) : ABlob;
}

std::string EncodingNumbers() {
  std::string list;
  for (vcl::Integer i = 0; i <= kLastEncoding; ++i) {
    list += (i == 0 ? "" : ", ") + std::to_string(i) + " " + EncodingName(i);
    if (i == hbd::hbdWINDOWS_1250) list += " (code page 1250, the default)";
    if (i == hbd::hbdUTF_16) list += " (UTF-16LE)";
  }
  return list;
}

std::string EncodingName(vcl::Integer ANumber) {
  if (ANumber < 0 || ANumber > kLastEncoding) return {};
  return Utf8(vcl::String(hbd::HBDEncodingNames[static_cast<size_t>(ANumber)]).substr(3));
}

bool IsEncodingSetting(const std::string& AName) {
  const Setting* s = FindSetting(vcl::Utf8ToString(AName));
  return s != nullptr && s->Check == CheckEncoding;
}

void CheckSettingsTogether(const Blob& ABlob, const std::vector<std::string>& AChanged) {
  const Setting* action = FindSetting(u"StatementFileAfterProcess");
  const Setting* folder = FindSetting(u"StatementFileMoveToDirectory");
  bool changed = false;
  for (const std::string& name : AChanged) {
    const Setting* s = FindSetting(vcl::Utf8ToString(name));
    changed = changed || s == action || s == folder;
  }
  if (!changed) return;
  const auto params = LoadParams(ABlob);
  vcl::Integer move = 0;
  try {
    move = params->ParamAsInteger(action->Name, 0);
  } catch (const vcl::Exception&) {
    return;  // not a number: the driver's dialog shows no action
  }
  if (move == 1 && vcl::Trim(params->ParamAsString(folder->Name, u"")).empty())
    throw std::invalid_argument(
        "StatementFileAfterProcess=1 moves the statement file into the folder StatementFileMoveToDirectory, "
        "which is empty: set both, e.g. props set StatementFileAfterProcess=1 StatementFileMoveToDirectory=FOLDER");
}

RunMessages ReadRunMessages(const Blob& ABlob) {
  try {
    const auto params = LoadParams(ABlob);
    RunMessages run;
    run.Messages = Utf8(params->ParamAsString(u"ErrorMessage_NV", u""));
    run.ResultState = Utf8(params->ParamAsString(u"Result_State", u""));
    run.RowCount = params->ParamAsInteger(u"StatementRowCount", -1);
    run.SkippedCount = params->ParamAsInteger(u"StatementSkippedCount", -1);
    run.SkippedLines = Utf8(params->ParamAsString(u"StatementSkippedLines", u""));
    run.LogFile = Utf8(params->ParamAsString(u"DriverLogFile", u""));
    run.StatementFileAfterProcess = params->ParamAsInteger(u"StatementFileAfterProcess", 0);
    run.StatementFileMoveToDirectory = Utf8(vcl::Trim(params->ParamAsString(u"StatementFileMoveToDirectory", u"")));
    return run;
  } catch (const std::exception&) {
    return {};
  }
}

namespace {

/// ABlob without its entries named by ANames; as it is (taken, not copied) when it has none or is
/// no parameter list.
template <class Names>
Blob WithoutNamed(Blob ABlob, const Names& ANames) {
  if (ABlob.empty()) return ABlob;
  try {
    const auto params = LoadParams(ABlob);
    bool changed = false;
    for (const auto& name : ANames) changed |= DeleteAllNamed(*params, name);
    return changed ? SaveParams(*params) : std::move(ABlob);
  } catch (const std::exception&) {
    return ABlob;
  }
}

}  // namespace

Blob WithoutRunMessages(Blob ABlob) { return WithoutNamed(std::move(ABlob), kRunEntries); }

Blob WithoutEntries(Blob ABlob, const std::string& AName) {
  return WithoutNamed(std::move(ABlob), std::vector<vcl::String>{vcl::Utf8ToString(AName)});
}

bool HasEntry(const Blob& ABlob, const std::string& AName) {
  try {
    return !ABlob.empty() && LoadParams(ABlob)->ParamExist(vcl::Utf8ToString(AName));
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace mirvane
