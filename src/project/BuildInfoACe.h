// The build information add-in: the platform's version (build constants) and the hotfix laid over
// it, read from the section "SERVICEPACK" of the file "ServicePack.ver" beside the module.
//
//   auto info = ctx->GetExtension<project::IQvBuildInfoACe>();
//   info->VersionStringWithHotFix();   // "24.0.11", or "24.0.11.3" with hotfix 3
#pragma once

#include "project/CfgReaderACe.h"

namespace project {

/// The version and kind of this build.
struct TQvBuildInfo {
  static constexpr vcl::Integer MajorVersion = 24;
  static constexpr vcl::Integer MinorVersion = 0;
  static constexpr vcl::Integer BuildVersion = 11;
  static constexpr const char16_t* BuildConfiguration = u"release";
  /// 0 a development build, 1 a production build.
  static constexpr vcl::Integer BuildKind = 0;
  /// The names of the build kinds.
  static constexpr const char16_t* BuildKindNames[2] = {u"development", u"production"};
};

struct IQvBuildInfoACe : virtual qrl::IQvApplicationContextExtension {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{82417FCA-43C4-41CC-A420-EE87E59B3648}");
  /// True when the hotfix number is not 0 (a negative number counts).
  virtual bool HasHotfix() = 0;
  /// The hotfix number, 0 when none.
  virtual vcl::Integer GetHotfixVersion() = 0;
  virtual vcl::Integer GetMajorVersion() = 0;
  virtual vcl::Integer GetMinorVersion() = 0;
  virtual vcl::Integer GetBuildVersion() = 0;
  /// The country code of the platform's national localization.
  virtual vcl::String GetNationalLocalization() = 0;
  virtual vcl::Integer GetSystemID() = 0;
  virtual vcl::String GetRawSystemCode() = 0;
  /// "24.0.11".
  virtual vcl::String VersionString() = 0;
  /// "24.0.11.<hotfix>" with a hotfix, else VersionString; both of one load.
  virtual vcl::String VersionStringWithHotFix() = 0;
  /// "release".
  virtual vcl::String BuildConfiguration() = 0;

 protected:
  ~IQvBuildInfoACe() = default;
};

class TQvBuildInfoACe : public TQvConfigSectionACe, public IQvBuildInfoACe {
  VCL_CLASS(TQvBuildInfoACe, TQvConfigSectionACe)
  VCL_INTERFACES(TQvConfigSectionACe, IQvBuildInfoACe)
 public:
  bool HasHotfix() override { return Get([&] { return FVersion != 0; }); }
  vcl::Integer GetHotfixVersion() override { return Get([&] { return FVersion; }); }
  vcl::Integer GetMajorVersion() override { return TQvBuildInfo::MajorVersion; }
  vcl::Integer GetMinorVersion() override { return TQvBuildInfo::MinorVersion; }
  vcl::Integer GetBuildVersion() override { return TQvBuildInfo::BuildVersion; }
  vcl::String GetNationalLocalization() override;
  vcl::Integer GetSystemID() override;
  vcl::String GetRawSystemCode() override;
  vcl::String VersionString() override;
  vcl::String VersionStringWithHotFix() override;
  vcl::String BuildConfiguration() override { return TQvBuildInfo::BuildConfiguration; }

 protected:
  void ReadConfiguration(IQvSectionReader& AReader) override;
  void SetDefaultValues() override { FVersion = 0; }
  void LogValues(IQvCfgSectionLog& ALog) override;
  /// The folder of the module's own file + "ServicePack.ver".
  vcl::String GetDefaultFileName() override;
  void AddSections(std::vector<vcl::String>& AList) override { AList.push_back(u"SERVICEPACK"); }

 private:
  vcl::Integer FVersion = 0;
};

}  // namespace project
