// Seven small configuration sections of QORVA.CFG, each an add-in of the application context:
// database client libraries ("Server"), the BI server ("ZefaBI"), the cleaner of unused document
// numbers ("UnusedNumbers"), data protection ("DataProtection"), the tasks service ("Tasks"), the
// script debugger ("ScriptDebugger") and the worker threads of asynchronous task processing
// ("AsynchronousTaskProcessing"). Each getter loads its section on first use under the add-in's lock.
#pragma once

#include "project/CfgReaderACe.h"

namespace project {

// Gives typed access to small configuration sections: a caller works with an interface, and one
// class per section keeps the values in private fields. The protected overrides are the section's
// side of the work: AddSections names the section, SetDefaultValues fills the fields,
// ReadConfiguration takes values from a section reader and LogValues hands them to a log. The
// inline getters pass Get a lambda that reads one field, so loading and locking stay in the shared
// base class. A value is therefore consistent in itself, while two getter calls in a row may see
// two different loads.
struct IQvQorvaServerACe : virtual qrl::IQvApplicationContextExtension {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{BD78380E-7786-44A2-A9B9-0DD4F7E31B7E}");
  // The getters are not const because a call may have to load the section first.
  virtual vcl::String GetOCIDLL() = 0;
  virtual vcl::String GetFBClientDLL() = 0;
  virtual vcl::String GetSQLNCLIGUID() = 0;

 protected:
  // Protected and not virtual: code that holds only the interface cannot delete the add-in through
  // it, so the lifetime stays with whoever owns the object.
  ~IQvQorvaServerACe() = default;
};

struct IQvQorvaBIACe : virtual qrl::IQvApplicationContextExtension {
  // The GUID is the identity of the interface, so a new section that starts as a copy of this
  // struct needs a GUID of its own.
  static constexpr vcl::TGUID IID = vcl::GuidOf("{26C35C31-06E4-4596-B202-358B237EB3D6}");
  virtual vcl::String GetJREPath() = 0;
  virtual bool GetEnabled() = 0;
  virtual vcl::Integer GetPort() = 0;
  /// The stored server name; when it is empty, the client section's ServerName, which is then kept
  /// until the next reload.
  virtual vcl::String GetServerName() = 0;
  /// "http" or "https".
  virtual vcl::String GetProtocol() = 0;
  /// Empty, or a path without a leading "/" that ends with "/".
  virtual vcl::String GetServerPath() = 0;
  /// "<protocol>://<server name>:<port>/<path>".
  virtual vcl::String GetServer() = 0;
  virtual vcl::String GetAdditionalJavaParam() = 0;
  virtual bool GetAutoStart() = 0;
  virtual bool GetAutoClean() = 0;

 protected:
  ~IQvQorvaBIACe() = default;
};

struct IQvQorvaUnusedNumbersACe : virtual qrl::IQvApplicationContextExtension {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{B16089A6-6C9C-4D85-9481-55FBB461CAFE}");
  // These four values are plain integers without a unit in their type, so nothing stops a caller
  // from mixing up an interval and a count.
  virtual vcl::Integer CleanInterval() = 0;
  virtual vcl::Integer CleanCorrectedTimeDelta() = 0;
  virtual vcl::Integer NewOrdNumberTryInterval() = 0;
  virtual vcl::Integer MaxProcessed() = 0;
  virtual bool CleanerDeactivate() = 0;

 protected:
  ~IQvQorvaUnusedNumbersACe() = default;
};

struct IQvQorvaDataProtectionACe : virtual qrl::IQvApplicationContextExtension {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{24CB4F1B-E53D-49F9-A218-30EFC150350A}");
  virtual vcl::Integer GetCacheLifeSpan() = 0;

 protected:
  ~IQvQorvaDataProtectionACe() = default;
};

struct IQvQorvaTasksACe : virtual qrl::IQvApplicationContextExtension {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{F37799AB-4D7E-490E-8370-02BF875FAF1F}");
  virtual vcl::String GetURL() = 0;

 protected:
  ~IQvQorvaTasksACe() = default;
};

struct IQvQorvaScriptDebuggerACe : virtual qrl::IQvApplicationContextExtension {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{D8570B49-8FBA-49A9-BA56-FCFB964E8E1B}");
  virtual vcl::String GetIP() = 0;
  virtual vcl::Integer GetPort() = 0;
  virtual bool GetEnabled() = 0;

 protected:
  ~IQvQorvaScriptDebuggerACe() = default;
};

struct IQvThreadPoolConfigACe : virtual qrl::IQvApplicationContextExtension {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{5DDB8771-0C7D-4830-BB74-7B37A6CA3919}");
  // Unsigned, unlike the two counts below: subtracting a larger value wraps round to a huge
  // number, and comparing it with a negative Integer converts that Integer to unsigned first.
  virtual vcl::Cardinal GetThreadMaxAge() = 0;
  virtual vcl::Integer GetThreadExecutingCount() = 0;
  virtual vcl::Integer GetThreadMainCount() = 0;

 protected:
  ~IQvThreadPoolConfigACe() = default;
};

class TQvQorvaServerACe : public TQvQorvaConfigSectionACe, public IQvQorvaServerACe {
  // The class macro repeats the base class and the interface macro repeats base and interface, so
  // a change in the class head has to be made in both macros as well.
  VCL_CLASS(TQvQorvaServerACe, TQvQorvaConfigSectionACe)
  VCL_INTERFACES(TQvQorvaConfigSectionACe, IQvQorvaServerACe)
 public:
  // The lambda returns the string by value, so the copy is made inside Get. Returning a reference
  // would hand out a member that a later reload may rewrite while the caller reads it.
  vcl::String GetOCIDLL() override { return Get([&] { return FOCIDLL; }); }
  vcl::String GetFBClientDLL() override { return Get([&] { return FFBClientDLL; }); }
  vcl::String GetSQLNCLIGUID() override { return Get([&] { return FSQLNCLIGUID; }); }

 protected:
  void ReadConfiguration(IQvSectionReader& AReader) override;
  void SetDefaultValues() override;
  void LogValues(IQvCfgSectionLog& ALog) override;
  // Appends to the list instead of assigning it, so names that are already there stay. The text is
  // the section name in the configuration file; changing it would leave existing files with a
  // section nobody reads.
  void AddSections(std::vector<vcl::String>& AList) override { AList.push_back(u"Server"); }

 private:
  vcl::String FFBClientDLL, FOCIDLL, FSQLNCLIGUID;
};

// The class name ends in a capital "ACE", while its interface and the other classes end in "ACe";
// a search or lookup by name has to respect the difference.
class TQvQorvaBIACE : public TQvQorvaConfigSectionACe, public IQvQorvaBIACe {
  VCL_CLASS(TQvQorvaBIACE, TQvQorvaConfigSectionACe)
  VCL_INTERFACES(TQvQorvaConfigSectionACe, IQvQorvaBIACe)
 public:
  vcl::String GetJREPath() override { return Get([&] { return FJREPath; }); }
  bool GetEnabled() override { return Get([&] { return FEnabled; }); }
  vcl::Integer GetPort() override { return Get([&] { return FPort; }); }
  // Not a plain field read like its neighbours: an empty stored name is replaced by one from
  // another section, so the result can depend on more than "ZefaBI".
  vcl::String GetServerName() override;
  vcl::String GetProtocol() override { return Get([&] { return FProtocol; }); }
  vcl::String GetServerPath() override { return Get([&] { return FServerPath; }); }
  // Use this instead of joining the single getters. Each of those goes through Get separately, so
  // a reload between them could pair the protocol of one load with the port of the next.
  vcl::String GetServer() override;
  vcl::String GetAdditionalJavaParam() override { return Get([&] { return FAdditionJavaParam; }); }
  bool GetAutoStart() override { return Get([&] { return FAutoStart; }); }
  bool GetAutoClean() override { return Get([&] { return FAutoClean; }); }

  /// The protocol as stored: trimmed, lower case, "http" unless it is "http" or "https".
  static vcl::String NormalizeProtocol(const vcl::String& AValue);
  /// The path as stored: trimmed, one leading "/" removed, a trailing "/" added to what is left.
  static vcl::String NormalizePath(const vcl::String& AValue);

 protected:
  void ReadConfiguration(IQvSectionReader& AReader) override;
  void SetDefaultValues() override;
  void LogValues(IQvCfgSectionLog& ALog) override;
  // The section is called "ZefaBI" in the file, although the class and interface names say
  // QorvaBI.
  void AddSections(std::vector<vcl::String>& AList) override { AList.push_back(u"ZefaBI"); }

 private:
  vcl::String FJREPath;
  // The initializers here and below only give the members a definite value before the first load.
  // The defaults of the section belong in SetDefaultValues, which has to set every field again.
  bool FEnabled = true;
  vcl::Integer FPort = 0;
  // FServerName may be empty as stored, so code inside the class that needs a usable name should
  // call GetServerName and not read the field.
  vcl::String FServerName, FProtocol, FServerPath, FAdditionJavaParam;
  bool FAutoStart = true, FAutoClean = true;
};

class TQvQorvaUnusedNumbersACe : public TQvQorvaConfigSectionACe, public IQvQorvaUnusedNumbersACe {
  VCL_CLASS(TQvQorvaUnusedNumbersACe, TQvQorvaConfigSectionACe)
  VCL_INTERFACES(TQvQorvaConfigSectionACe, IQvQorvaUnusedNumbersACe)
 public:
  vcl::Integer CleanInterval() override { return Get([&] { return FCleanInterval; }); }
  vcl::Integer CleanCorrectedTimeDelta() override { return Get([&] { return FCleanCorrectedTimeDelta; }); }
  vcl::Integer NewOrdNumberTryInterval() override { return Get([&] { return FNewOrdNumberTryInterval; }); }
  vcl::Integer MaxProcessed() override { return Get([&] { return FMaxProcessed; }); }
  // The sense is the reverse of the GetEnabled flags in the other sections: false, which is also
  // the initial value of the field, leaves the cleaner on.
  bool CleanerDeactivate() override { return Get([&] { return FCleanerDeactivate; }); }

 protected:
  void ReadConfiguration(IQvSectionReader& AReader) override;
  void SetDefaultValues() override;
  void LogValues(IQvCfgSectionLog& ALog) override;
  void AddSections(std::vector<vcl::String>& AList) override { AList.push_back(u"UnusedNumbers"); }

 private:
  // Zero is the state before loading and not a configured value; reading a field without Get could
  // take this 0 for a real interval or limit.
  vcl::Integer FCleanInterval = 0, FCleanCorrectedTimeDelta = 0, FNewOrdNumberTryInterval = 0, FMaxProcessed = 0;
  bool FCleanerDeactivate = false;
};

class TQvQorvaDataProtectionACe : public TQvQorvaConfigSectionACe, public IQvQorvaDataProtectionACe {
  VCL_CLASS(TQvQorvaDataProtectionACe, TQvQorvaConfigSectionACe)
  VCL_INTERFACES(TQvQorvaConfigSectionACe, IQvQorvaDataProtectionACe)
 public:
  vcl::Integer GetCacheLifeSpan() override { return Get([&] { return FCacheLifeSpan; }); }

 protected:
  void ReadConfiguration(IQvSectionReader& AReader) override;
  // The default is 36000, not the 0 the member starts with. A caller never sees that 0 as a
  // default, because GetCacheLifeSpan reads the field through Get.
  void SetDefaultValues() override { FCacheLifeSpan = 36000; }
  void LogValues(IQvCfgSectionLog& ALog) override;
  void AddSections(std::vector<vcl::String>& AList) override { AList.push_back(u"DataProtection"); }

 private:
  vcl::Integer FCacheLifeSpan = 0;
};

class TQvQorvaTasksACe : public TQvQorvaConfigSectionACe, public IQvQorvaTasksACe {
  VCL_CLASS(TQvQorvaTasksACe, TQvQorvaConfigSectionACe)
  VCL_INTERFACES(TQvQorvaConfigSectionACe, IQvQorvaTasksACe)
 public:
  vcl::String GetURL() override { return Get([&] { return FURL; }); }

 protected:
  void ReadConfiguration(IQvSectionReader& AReader) override;
  // An empty text is the default, so callers of GetURL must be ready for it. Clearing also matters
  // on an object that has loaded before, since the old URL would otherwise remain as the starting
  // value.
  void SetDefaultValues() override { FURL.clear(); }
  void LogValues(IQvCfgSectionLog& ALog) override;
  void AddSections(std::vector<vcl::String>& AList) override { AList.push_back(u"Tasks"); }

 private:
  vcl::String FURL;
};

class TQvQorvaScriptDebuggerACe : public TQvQorvaConfigSectionACe, public IQvQorvaScriptDebuggerACe {
  VCL_CLASS(TQvQorvaScriptDebuggerACe, TQvQorvaConfigSectionACe)
  VCL_INTERFACES(TQvQorvaConfigSectionACe, IQvQorvaScriptDebuggerACe)
 public:
  vcl::String GetIP() override { return Get([&] { return FIP; }); }
  // The field is spelled FPORT here and FPort in the BI section; the two ports are independent
  // settings.
  vcl::Integer GetPort() override { return Get([&] { return FPORT; }); }
  bool GetEnabled() override { return Get([&] { return FEnabled; }); }

 protected:
  void ReadConfiguration(IQvSectionReader& AReader) override;
  void SetDefaultValues() override;
  void LogValues(IQvCfgSectionLog& ALog) override;
  void AddSections(std::vector<vcl::String>& AList) override { AList.push_back(u"ScriptDebugger"); }

 private:
  vcl::String FIP;
  vcl::Integer FPORT = 0;
  bool FEnabled = true;
};

class TQvThreadPoolConfigACe : public TQvQorvaConfigSectionACe, public IQvThreadPoolConfigACe {
  VCL_CLASS(TQvThreadPoolConfigACe, TQvQorvaConfigSectionACe)
  VCL_INTERFACES(TQvQorvaConfigSectionACe, IQvThreadPoolConfigACe)
 public:
  vcl::Cardinal GetThreadMaxAge() override { return Get([&] { return FThreadMaxAge; }); }
  vcl::Integer GetThreadExecutingCount() override { return Get([&] { return FThreadExecutingCount; }); }
  vcl::Integer GetThreadMainCount() override { return Get([&] { return FThreadMainCount; }); }

 protected:
  void ReadConfiguration(IQvSectionReader& AReader) override;
  void SetDefaultValues() override;
  void LogValues(IQvCfgSectionLog& ALog) override;
  // The section name shares no word with the class name, so look for this text when tracing a
  // setting from the file to the code.
  void AddSections(std::vector<vcl::String>& AList) override { AList.push_back(u"AsynchronousTaskProcessing"); }

 private:
  vcl::Cardinal FThreadMaxAge = 0;
  // Both counts have the same type and the getters stand in the opposite order, so an exchanged
  // pair would compile without a warning.
  vcl::Integer FThreadMainCount = 0, FThreadExecutingCount = 0;
};

}  // namespace project
