// The configuration-section loader: the common base of the add-ins that hold one group of settings
// of an INI file (usually QORVA.CFG). Such an add-in sets its defaults, reads its sections the first
// time a value is asked for (under the add-in's lock), wraps every failure into one configuration
// error, and writes its current values into the log "AppContextExtension" on request.
//
// A section add-in overrides four operations and follows one pattern in every getter:
//
//   class TQvMyACe : public project::TQvQorvaConfigSectionACe, public IQvMyACe {
//     void SetDefaultValues() override { fPort = 8081; }
//     void ReadConfiguration(project::IQvSectionReader& R) override { fPort = R.ReadInteger(u"Port", fPort); }
//     void LogValues(project::IQvCfgSectionLog& L) override { L.LogInteger(u"Port", GetPort()); }
//     void AddSections(std::vector<vcl::String>& AList) override { AList.push_back(u"My"); }
//     vcl::Integer GetPort() override { return Get([&] { return fPort; }); }
//   };
//
// Every load starts again from SetDefaultValues, so a key removed from the file falls back to its
// default on Reload. A missing file is no error: the defaults stay.
#pragma once

#include <memory>
#include <vector>

#include "base/Classes.h"
#include "base/IniFiles.h"
#include "project/AppContextExt.h"
#include "runtime/QvSimpleIOC.h"

namespace project {

/// Failures of loading a configuration section.
class ECfgReaderACe : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"ECfgReaderACe"; }
};

/// A reader positioned on one section of a configuration file.
struct IQvSectionReader : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{662A3101-E875-4BEC-B36E-1033ED7BA077}");
  /// The key's text; ADefault when the key is missing.
  virtual vcl::String ReadString(const vcl::String& AName, const vcl::String& ADefault) = 0;
  /// The key's integer; ADefault when the key is missing or not an integer.
  virtual vcl::Integer ReadInteger(const vcl::String& AName, vcl::Integer ADefault) = 0;
  /// ReadInteger, then a value below AMin becomes AMin and then one above AMax becomes AMax.
  virtual vcl::Integer ReadInteger(const vcl::String& AName, vcl::Integer AMin, vcl::Integer AMax,
                                   vcl::Integer ADefault) = 0;
  /// The key as a number: 0 is False, any other number True; ADefault when missing or no number.
  virtual bool ReadBool(const vcl::String& AName, bool ADefault) = 0;
  /// Fills AValues with the names of the section's keys.
  virtual void ReadSection(vcl::TStrings& AValues) = 0;
  /// The section's name.
  virtual vcl::String GetSection() = 0;

 protected:
  ~IQvSectionReader() = default;
};

struct IQvSectionReaderInternals : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{5D750985-192C-4E1E-95BA-32C021EF97F6}");
  /// Loads the whole file into memory and positions the reader on ASection. Raises
  /// EAssertionFailed when a file is still open.
  virtual void Open(const vcl::String& AFileName, const vcl::String& ASection) = 0;
  /// Frees the loaded file.
  virtual void Close() = 0;
  /// Whether the file exists.
  virtual bool Exists(const vcl::String& AFileName) = 0;

 protected:
  ~IQvSectionReaderInternals() = default;
};

/// Where a section add-in writes its values.
struct IQvCfgSectionLog : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{BCCBC6C9-0753-4DC3-8617-F68F8B4E771E}");
  /// "<name>: <value>".
  virtual void LogString(const vcl::String& AName, const vcl::String& AValue) = 0;
  /// "<name>: <decimal value>".
  virtual void LogInteger(const vcl::String& AName, vcl::Integer AValue) = 0;
  /// "<name>: Ano" or "<name>: Ne".
  virtual void LogBoolean(const vcl::String& AName, bool AValue) = 0;

 protected:
  ~IQvCfgSectionLog() = default;
};

struct IQvCfgSectionACe : virtual qrl::IQvApplicationContextExtension {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{C00999F2-5CEA-4AAB-8649-DE643E9346A4}");
  /// Under the lock: forgets the loaded values and loads again (defaults, then the file).
  virtual void Reload() = 0;
  /// Uses AConfigFileName from now on, then Reload.
  virtual void Reload(const vcl::String& AConfigFileName) = 0;
  /// Under the lock, into the log "AppContextExtension": an enter line "LogConfiguration()", the
  /// file name, one "Section: %s" line per section, "-----", the values as they stand (the file is
  /// not loaded for it), "-----" and an empty leave line.
  virtual void LogConfiguration() = 0;

 protected:
  ~IQvCfgSectionACe() = default;
};

/// The reader over an in-memory INI file.
class TQvSettingsReader : public vcl::TInterfacedObject, public IQvSectionReaderInternals, public IQvSectionReader {
  VCL_CLASS(TQvSettingsReader, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvSectionReaderInternals, IQvSectionReader)
 public:
  void Open(const vcl::String& AFileName, const vcl::String& ASection) override;
  void Close() override { FIniFile.reset(); }
  bool Exists(const vcl::String& AFileName) override;

  vcl::String ReadString(const vcl::String& AName, const vcl::String& ADefault) override;
  vcl::Integer ReadInteger(const vcl::String& AName, vcl::Integer ADefault) override;
  vcl::Integer ReadInteger(const vcl::String& AName, vcl::Integer AMin, vcl::Integer AMax,
                           vcl::Integer ADefault) override;
  bool ReadBool(const vcl::String& AName, bool ADefault) override;
  void ReadSection(vcl::TStrings& AValues) override;
  vcl::String GetSection() override { return FSection; }

 private:
  const vcl::TCustomIniFile& Ini() const;
  vcl::String FSection;
  std::unique_ptr<vcl::TMemIniFile> FIniFile;
};

/// The base of every configuration section.
class TQvConfigSectionACe : public TQvACeWithLogSupport, public IQvCfgSectionLog, public IQvCfgSectionACe {
  VCL_CLASS(TQvConfigSectionACe, TQvACeWithLogSupport)
  VCL_INTERFACES(TQvACeWithLogSupport, IQvCfgSectionLog, IQvCfgSectionACe)
 public:
  /// Sets the defaults (through the guard of the load) once the object is complete.
  void AfterConstruction() override;

  void Reload() override;
  void Reload(const vcl::String& AConfigFileName) override;
  void LogConfiguration() override;

  void LogString(const vcl::String& AName, const vcl::String& AValue) override;
  void LogInteger(const vcl::String& AName, vcl::Integer AValue) override;
  void LogBoolean(const vcl::String& AName, bool AValue) override;

  /// The file read: the one given to Reload, else GetDefaultFileName.
  vcl::String ConfigFileName();
  /// The section names, in reading order (empty before the add-in's initialisation).
  std::vector<vcl::String> ConfigSections();

 protected:
  /// Inherited, then not loaded and a new section list filled by AddSections.
  void DoInit() override;
  /// Frees the section list, then inherited.
  void DoDispose() override;

  /// Reads the add-in's keys; called once per section with the reader positioned on it.
  virtual void ReadConfiguration(IQvSectionReader& AReader) {}
  /// Sets every field to its default.
  virtual void SetDefaultValues() {}
  /// Writes each value through ALog.
  virtual void LogValues(IQvCfgSectionLog& ALog) {}
  virtual vcl::String GetDefaultFileName() = 0;
  virtual void AddSections(std::vector<vcl::String>& AList) = 0;

  /// With the lock held: when not loaded, sets the defaults and reads the sections of the file.
  /// Raises ECfgReaderACe "Nelze načíst konfiguraci.\r\n%s" (a failed default setting inside it
  /// as "Nelze nastavit výchozí hodnoty.\r\n%s"); the add-in stays unloaded then.
  void EnsureLoaded();

  /// The getter pattern: lock, EnsureLoaded, AProc, unlock (also when loading raises).
  template <class F>
  auto Get(F&& AProc) {
    std::lock_guard<TQvConfigSectionACe> guard(*this);
    EnsureLoaded();
    return AProc();
  }

 public:
  // Lockable, for the getter pattern.
  void lock() { Lock(); }
  void unlock() { Unlock(); }

 private:
  /// SetDefaultValues; an exception of the class library's family becomes ECfgReaderACe
  /// "Nelze nastavit výchozí hodnoty.\r\n%s".
  void GuardedSetDefaultValues();

  bool FLoaded = false;
  std::unique_ptr<std::vector<vcl::String>> FConfigSections;
  vcl::String FConfigFileName;
};

/// The sections of QORVA.CFG in the platform's package folder.
class TQvQorvaConfigSectionACe : public TQvConfigSectionACe {
  VCL_CLASS(TQvQorvaConfigSectionACe, TQvConfigSectionACe)
 protected:
  /// QRLQorvaEnv::QRLPackagePath() + "QORVA.CFG".
  vcl::String GetDefaultFileName() override;
};

/// The name under which the reader factory is registered.
inline constexpr const char16_t* kSettingsReaderName = u"{E90047BC-1560-4962-8850-955DDFD97353}";
/// The unit's reader registry (null outside the unit's life); tests exchange the factory in it.
vcl::IPtr<qrl::IQvSimpleIOC> SettingsReaderTypes();
/// Load-time work: the reader registry with the factory of TQvSettingsReader.
void InitializeCfgReaderACeUnit();
/// Unload-time work: drops the registry.
void FinalizeCfgReaderACeUnit();

}  // namespace project
