// The configuration-section loader.
#include "project/CfgReaderACe.h"

#include <mutex>

#include "base/Classes.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "core/MixFunc.h"
#include "os/FileSys.h"
#include "project/ProjectTexts.h"
#include "runtime/QRLPlatform.h"
#include "runtime/QvLogs.h"

namespace project {

namespace {
std::mutex gTypesLock;
vcl::IPtr<qrl::IQvSimpleIOC> gTypes;
}  // namespace

// Returns a counted reference taken under the lock, so a caller can go on using the container even
// if finalization clears gTypes meanwhile.
vcl::IPtr<qrl::IQvSimpleIOC> SettingsReaderTypes() {
  std::lock_guard guard(gTypesLock);
  return gTypes;
}

void InitializeCfgReaderACeUnit() {
  std::lock_guard guard(gTypesLock);
  if (gTypes) return;
  vcl::IPtr<qrl::IQvSimpleIOC> types = vcl::New<qrl::TQvSimpleIOC>();
  // The factory builds a new reader whenever it is called; a reader keeps its open file and
  // section as state and so serves one load at a time.
  types->RegisterType(kSettingsReaderName, [] {
    return vcl::IPtr<vcl::IInterface>(vcl::New<TQvSettingsReader>().As<IQvSectionReaderInternals>());
  });
  gTypes = types;
}

void FinalizeCfgReaderACeUnit() {
  std::lock_guard guard(gTypesLock);
  gTypes = nullptr;
}

// ---- TQvSettingsReader ---------------------------------------------------------------------------

void TQvSettingsReader::Open(const vcl::String& AFileName, const vcl::String& ASection) {
  // A reader must be closed before it is opened again, even for another section of the same file.
  VCL_ASSERT(!FIniFile);
  FSection = ASection;
  FIniFile = std::make_unique<vcl::TMemIniFile>(AFileName);
}

bool TQvSettingsReader::Exists(const vcl::String& AFileName) { return os::FileSys::FileExists(AFileName); }

const vcl::TCustomIniFile& TQvSettingsReader::Ini() const {
  VCL_ASSERT(FIniFile != nullptr);
  return *FIniFile;
}

vcl::String TQvSettingsReader::ReadString(const vcl::String& AName, const vcl::String& ADefault) {
  return Ini().ReadString(FSection, AName, ADefault);
}

vcl::Integer TQvSettingsReader::ReadInteger(const vcl::String& AName, vcl::Integer ADefault) {
  return Ini().ReadInteger(FSection, AName, ADefault);
}

// The default is clamped like a value that was read: with the range 1 to 10, a stored 50 gives 10
// and a missing entry with default 0 gives 1.
vcl::Integer TQvSettingsReader::ReadInteger(const vcl::String& AName, vcl::Integer AMin, vcl::Integer AMax,
                                            vcl::Integer ADefault) {
  vcl::Integer value = ReadInteger(AName, ADefault);
  if (value < AMin) value = AMin;
  if (value > AMax) value = AMax;
  return value;
}

bool TQvSettingsReader::ReadBool(const vcl::String& AName, bool ADefault) {
  return Ini().ReadBool(FSection, AName, ADefault);
}

// Replaces the contents of AValues with the names of the section's entries, not their values.
void TQvSettingsReader::ReadSection(vcl::TStrings& AValues) {
  AValues.Clear();
  for (const vcl::String& name : Ini().ReadSection(FSection)) AValues.Add(name);
}

// ---- TQvConfigSectionACe -------------------------------------------------------------------------

void TQvConfigSectionACe::AfterConstruction() {
  TQvACeWithLogSupport::AfterConstruction();
  // Done here and not in a constructor, where a virtual call would not reach the derived class's
  // SetDefaultValues.
  GuardedSetDefaultValues();
}

void TQvConfigSectionACe::DoInit() {
  TQvACeWithLogSupport::DoInit();
  // Makes the next EnsureLoaded read the file, also when the object is initialized again.
  FLoaded = false;
  FConfigSections = std::make_unique<std::vector<vcl::String>>();
  AddSections(*FConfigSections);
}

void TQvConfigSectionACe::DoDispose() {
  {
    // The inner block releases the lock before the inherited disposal runs.
    std::lock_guard<TQvConfigSectionACe> guard(*this);
    FConfigSections.reset();
  }
  TQvACeWithLogSupport::DoDispose();
}

void TQvConfigSectionACe::GuardedSetDefaultValues() {
  try {
    SetDefaultValues();
  } catch (const vcl::Exception& E) {
    throw ECfgReaderACe(vcl::Format(SCfgDefaultsNotSet, {E.Message()}));
  }
}

vcl::String TQvConfigSectionACe::ConfigFileName() {
  return FConfigFileName.empty() ? GetDefaultFileName() : FConfigFileName;
}

// Returns a copy made under the lock; the list is empty before DoInit and after DoDispose.
std::vector<vcl::String> TQvConfigSectionACe::ConfigSections() {
  std::lock_guard<TQvConfigSectionACe> guard(*this);
  return FConfigSections ? *FConfigSections : std::vector<vcl::String>();
}

// Takes no lock itself; both Reload methods call it with the object's lock held. FLoaded is set
// last, so after a failure the next call tries again, while the fields may keep defaults or values
// already read.
void TQvConfigSectionACe::EnsureLoaded() {
  if (FLoaded) return;
  try {
    // Defaults come first because ReadConfiguration may pass a field's current value as the
    // default. With sections A and B, a Version of 3 in A survives when B has no such entry, and
    // is replaced when B has one.
    GuardedSetDefaultValues();
    vcl::IPtr<qrl::IQvSimpleIOC> types = SettingsReaderTypes();
    if (!types) throw ECfgReaderACe(SCfgReaderMissing);
    vcl::IPtr<IQvSectionReaderInternals> reader = types->New(kSettingsReaderName).As<IQvSectionReaderInternals>();
    const vcl::String fileName = ConfigFileName();
    // A missing file is no error: the defaults stand and count as loaded, so a file created later
    // is noticed only after a reload.
    if (reader->Exists(fileName) && FConfigSections) {
      vcl::IPtr<IQvSectionReader> sectionReader = reader.As<IQvSectionReader>();
      const std::vector<vcl::String> sections = *FConfigSections;
      for (const vcl::String& section : sections) {
        reader->Open(fileName, section);
        // Closes the reader at the end of each pass, also when ReadConfiguration throws; without
        // it, Open would fail its assertion on the second section.
        vcl::TScopeExit closeReader([&] { reader->Close(); });
        ReadConfiguration(*sectionReader);
      }
    }
    FLoaded = true;
  } catch (const vcl::Exception& E) {
    throw ECfgReaderACe(vcl::Format(SCfgNotLoaded, {E.Message()}));
  }
}

void TQvConfigSectionACe::Reload() {
  std::lock_guard<TQvConfigSectionACe> guard(*this);
  FLoaded = false;
  EnsureLoaded();
}

// The lock is taken again in the inner Reload, so it has to be re-entrant. The name is kept for
// later loads even if this one fails, and an empty name returns to the default file.
void TQvConfigSectionACe::Reload(const vcl::String& AConfigFileName) {
  std::lock_guard<TQvConfigSectionACe> guard(*this);
  FConfigFileName = AConfigFileName;
  Reload();
}

// Logs the fields as they stand and does not trigger a load itself. The lock is held throughout,
// so the file name, sections and values belong together.
void TQvConfigSectionACe::LogConfiguration() {
  std::lock_guard<TQvConfigSectionACe> guard(*this);
  Log(qrl::llEnter, u"LogConfiguration()");
  LogFmt(qrl::llSeriousText, u"FileName: %s", {ConfigFileName()});
  if (FConfigSections)
    for (const vcl::String& section : *FConfigSections) LogFmt(qrl::llSeriousText, u"Section: %s", {section});
  Log(qrl::llSeriousText, u"-----");
  // The object passes itself as the log, so LogValues of the derived class comes back through
  // LogString, LogInteger and LogBoolean.
  LogValues(*this);
  Log(qrl::llSeriousText, u"-----");
  Log(qrl::llLeave, u"");
}

void TQvConfigSectionACe::LogString(const vcl::String& AName, const vcl::String& AValue) {
  LogFmt(qrl::llSeriousText, u"%s: %s", {AName, AValue});
}

void TQvConfigSectionACe::LogInteger(const vcl::String& AName, vcl::Integer AValue) {
  LogFmt(qrl::llSeriousText, u"%s: %d", {AName, AValue});
}

void TQvConfigSectionACe::LogBoolean(const vcl::String& AName, bool AValue) {
  LogFmt(qrl::llSeriousText, u"%s: %s", {AName, core::BooleanToYesNo(AValue)});
}

// ---- TQvQorvaConfigSectionACe --------------------------------------------------------------------

vcl::String TQvQorvaConfigSectionACe::GetDefaultFileName() {
  // No separator is added here, so the package path has to end with one.
  return qrl::QRLQorvaEnv::QRLPackagePath() + u"QORVA.CFG";
}

}  // namespace project
