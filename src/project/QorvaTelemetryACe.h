// The telemetry configuration section: the section "Telemetry" of QORVA.CFG, telling the platform's
// telemetry what to measure, how often and where to send it. Twelve measurements each have an
// interval ("<key name>.Interval") and a text ("<key name>.RaiseException"); the default intervals,
// the timer and the collection address depend on the build kind (development or production).
#pragma once

#include <array>

#include "project/CfgReaderACe.h"

namespace project {

enum TQvTelemetryMeasurements : vcl::Byte {
  tmOSVersion, tmQorvaCfg, tmBasicPerformance, tmConnectionInfo, tmAppServerStart, tmApplicationsUsage,
  tmUsedSites, tmRoleApps, tmFirmParameters, tmUsedSitesActions, tmCrashInfo, tmClientConnections
};
inline constexpr int kTelemetryMeasurementCount = 12;

enum TQvTelemetryMeasurementIntervals : vcl::Byte { tmiWhenPossible, tmiShort, tmiNormal, tmiLong, tmiVeryLong };

struct TQvTelemetryMeasurementDataR {
  const char16_t* KeyName;
  TQvTelemetryMeasurementIntervals Interval;
};

/// Key name and interval class of each measurement.
inline constexpr TQvTelemetryMeasurementDataR aTelemetryMeasurementData[kTelemetryMeasurementCount] = {
    {u"osversion", tmiNormal},         {u"qorvacfg", tmiNormal},          {u"basicperformance", tmiShort},
    {u"connectioninfo", tmiNormal},    {u"appserverstart", tmiNormal},    {u"applicationsusage", tmiNormal},
    {u"usedsites", tmiNormal},         {u"roleapps", tmiNormal},          {u"firmparameters", tmiLong},
    {u"usedsiteactions", tmiVeryLong}, {u"crashinfo", tmiWhenPossible},   {u"clientconnections", tmiLong},
};

/// The defaults that depend on the build kind (0 development, 1 production).
struct TQvTelemetryDefaults {
  static vcl::Integer Timer(vcl::Integer ABuildKind);
  static vcl::Integer Interval(vcl::Integer ABuildKind, TQvTelemetryMeasurementIntervals AClass);
  static vcl::String MainURL(vcl::Integer ABuildKind);
  static vcl::String RoleURL();
  static vcl::Integer AppServerConnectionsLogMaxTimeToSave(vcl::Integer ABuildKind);
};

struct IQvQorvaTelemetryACe : virtual qrl::IQvApplicationContextExtension {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{D55FA85A-81EF-4A81-A231-00DB8A628F32}");
  virtual bool GetEnabled() = 0;
  virtual vcl::Integer GetTimer() = 0;
  virtual vcl::Integer GetInterval(TQvTelemetryMeasurements AMeasurement) = 0;
  virtual vcl::Integer GetMaximumRecordsForOneSend() = 0;
  virtual vcl::String GetMainURL() = 0;
  virtual vcl::String GetRoleURL() = 0;
  virtual vcl::String GetLabels() = 0;
  virtual vcl::Integer GetTelemetryTrySendDays() = 0;
  virtual vcl::Integer GetTelemetryDataPreservationDays() = 0;
  virtual vcl::String GetRaiseException(TQvTelemetryMeasurements AMeasurement) = 0;
  /// True when every compared value of one load equals its default of the build kind (the labels
  /// and the twelve texts are not compared).
  virtual bool IsSetDefaultValues() = 0;
  virtual vcl::Integer GetAppServerConnectionsLogMaxTimeToSave() = 0;

 protected:
  ~IQvQorvaTelemetryACe() = default;
};

class TQvQorvaTelemetryACe : public TQvQorvaConfigSectionACe, public IQvQorvaTelemetryACe {
  VCL_CLASS(TQvQorvaTelemetryACe, TQvQorvaConfigSectionACe)
  VCL_INTERFACES(TQvQorvaConfigSectionACe, IQvQorvaTelemetryACe)
 public:
  /// ABuildKind selects the defaults; the module's own build kind unless a test says otherwise.
  explicit TQvQorvaTelemetryACe(vcl::Integer ABuildKind = -1);

  bool GetEnabled() override { return Get([&] { return FEnabled; }); }
  vcl::Integer GetTimer() override { return Get([&] { return FTimer; }); }
  /// Raises EArgumentOutOfRangeException for a value outside the enumeration.
  vcl::Integer GetInterval(TQvTelemetryMeasurements AMeasurement) override;
  vcl::Integer GetMaximumRecordsForOneSend() override { return Get([&] { return FMaximumRecordsForOneSend; }); }
  vcl::String GetMainURL() override { return Get([&] { return FMainURL; }); }
  vcl::String GetRoleURL() override { return Get([&] { return FRoleURL; }); }
  vcl::String GetLabels() override { return Get([&] { return FLabels; }); }
  vcl::Integer GetTelemetryTrySendDays() override { return Get([&] { return FTelemetryTrySendDays; }); }
  vcl::Integer GetTelemetryDataPreservationDays() override { return Get([&] { return FTelemetryDataPreservationDays; }); }
  /// Raises EArgumentOutOfRangeException for a value outside the enumeration.
  vcl::String GetRaiseException(TQvTelemetryMeasurements AMeasurement) override;
  bool IsSetDefaultValues() override;
  vcl::Integer GetAppServerConnectionsLogMaxTimeToSave() override {
    return Get([&] { return FAppServerConnectionsLogMaxTimeToSave; });
  }

 protected:
  void ReadConfiguration(IQvSectionReader& AReader) override;
  void SetDefaultValues() override;
  void LogValues(IQvCfgSectionLog& ALog) override;
  void AddSections(std::vector<vcl::String>& AList) override { AList.push_back(u"Telemetry"); }

 private:
  vcl::Integer FBuildKind;
  bool FEnabled = true;
  vcl::Integer FTimer = 0;
  std::array<vcl::Integer, kTelemetryMeasurementCount> FInterval{};
  vcl::Integer FMaximumRecordsForOneSend = 0;
  vcl::String FMainURL, FRoleURL;
  vcl::Integer FTelemetryTrySendDays = 0, FTelemetryDataPreservationDays = 0;
  std::array<vcl::String, kTelemetryMeasurementCount> FRaiseException;
  vcl::String FLabels;
  vcl::Integer FAppServerConnectionsLogMaxTimeToSave = 0;
};

}  // namespace project
