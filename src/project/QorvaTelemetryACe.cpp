// The telemetry configuration section.
#include "project/QorvaTelemetryACe.h"

#include "base/Format.h"
#include "project/BuildInfoACe.h"

namespace project {

namespace {

bool IsProduction(vcl::Integer ABuildKind) { return ABuildKind == 1; }

void CheckMeasurement(TQvTelemetryMeasurements AMeasurement) {
  if (static_cast<int>(AMeasurement) >= kTelemetryMeasurementCount)
    throw vcl::EArgumentOutOfRangeException(u"Argument out of range");
}

vcl::String IntervalKey(int AIndex) { return vcl::Format(u"%s.Interval", {aTelemetryMeasurementData[AIndex].KeyName}); }
vcl::String RaiseExceptionKey(int AIndex) {
  return vcl::Format(u"%s.RaiseException", {aTelemetryMeasurementData[AIndex].KeyName});
}

}  // namespace

// ---- defaults ------------------------------------------------------------------------------------

vcl::Integer TQvTelemetryDefaults::Timer(vcl::Integer ABuildKind) { return IsProduction(ABuildKind) ? 600 : 60; }

vcl::Integer TQvTelemetryDefaults::Interval(vcl::Integer ABuildKind, TQvTelemetryMeasurementIntervals AClass) {
  static constexpr vcl::Integer kDevelopment[] = {60, 600, 600, 600, 600};
  static constexpr vcl::Integer kProduction[] = {600, 3600, 86400, 604800, 2592000};
  return IsProduction(ABuildKind) ? kProduction[AClass] : kDevelopment[AClass];
}

// The collection service of development builds is a different host from the production one; the
// addresses lie in a reserved domain, so that nothing is ever sent from a build configured by default.
vcl::String TQvTelemetryDefaults::MainURL(vcl::Integer ABuildKind) {
  return IsProduction(ABuildKind) ? u"https://telemetry.qorva.invalid/api/collect"
                                  : u"https://telemetry-dev.qorva.invalid/api/collect";
}

vcl::String TQvTelemetryDefaults::RoleURL() { return u"https://telemetry.qorva.invalid/api/role"; }

vcl::Integer TQvTelemetryDefaults::AppServerConnectionsLogMaxTimeToSave(vcl::Integer ABuildKind) {
  return IsProduction(ABuildKind) ? 86400 : 600;
}

// ---- TQvQorvaTelemetryACe ------------------------------------------------------------------------

TQvQorvaTelemetryACe::TQvQorvaTelemetryACe(vcl::Integer ABuildKind)
    : fBuildKind(ABuildKind < 0 ? TQvBuildInfo::BuildKind : ABuildKind) {}

void TQvQorvaTelemetryACe::SetDefaultValues() {
  fEnabled = true;
  fTimer = TQvTelemetryDefaults::Timer(fBuildKind);
  for (int i = 0; i < kTelemetryMeasurementCount; ++i) {
    fInterval[i] = TQvTelemetryDefaults::Interval(fBuildKind, aTelemetryMeasurementData[i].Interval);
    fRaiseException[i].clear();
  }
  fMaximumRecordsForOneSend = 50;
  fMainURL = TQvTelemetryDefaults::MainURL(fBuildKind);
  fRoleURL = TQvTelemetryDefaults::RoleURL();
  fTelemetryTrySendDays = 14;
  fTelemetryDataPreservationDays = 37;
  fLabels.clear();
  fAppServerConnectionsLogMaxTimeToSave = TQvTelemetryDefaults::AppServerConnectionsLogMaxTimeToSave(fBuildKind);
}

void TQvQorvaTelemetryACe::ReadConfiguration(IQvSectionReader& AReader) {
  fEnabled = AReader.ReadBool(u"Enabled", fEnabled);
  fTimer = AReader.ReadInteger(u"Timer", fTimer);
  for (int i = 0; i < kTelemetryMeasurementCount; ++i) {
    fInterval[i] = AReader.ReadInteger(IntervalKey(i), fInterval[i]);
    fRaiseException[i] = AReader.ReadString(RaiseExceptionKey(i), fRaiseException[i]);
  }
  fMaximumRecordsForOneSend = AReader.ReadInteger(u"MaximumRecordsForOneSend", fMaximumRecordsForOneSend);
  fMainURL = AReader.ReadString(u"MainURL", fMainURL);
  fRoleURL = AReader.ReadString(u"RoleURL", fRoleURL);
  fTelemetryTrySendDays = AReader.ReadInteger(u"TrySendDays", fTelemetryTrySendDays);
  fTelemetryDataPreservationDays = AReader.ReadInteger(u"DataPreservationDays", fTelemetryDataPreservationDays);
  fLabels = AReader.ReadString(u"Labels", fLabels);
  fAppServerConnectionsLogMaxTimeToSave =
      AReader.ReadInteger(u"AppServerConnectionsLogMaxTimeToSave", fAppServerConnectionsLogMaxTimeToSave);
}

void TQvQorvaTelemetryACe::LogValues(IQvCfgSectionLog& ALog) {
  ALog.LogBoolean(u"Enabled", GetEnabled());
  ALog.LogInteger(u"Timer", GetTimer());
  for (int i = 0; i < kTelemetryMeasurementCount; ++i) {
    const auto m = static_cast<TQvTelemetryMeasurements>(i);
    ALog.LogInteger(IntervalKey(i), GetInterval(m));
    ALog.LogString(RaiseExceptionKey(i), GetRaiseException(m));
  }
  ALog.LogInteger(u"MaximumRecordsForOneSend", GetMaximumRecordsForOneSend());
  ALog.LogString(u"MainURL", GetMainURL());
  ALog.LogString(u"RoleURL", GetRoleURL());
  ALog.LogInteger(u"TrySendDays", GetTelemetryTrySendDays());
  ALog.LogInteger(u"DataPreservationDays", GetTelemetryDataPreservationDays());
  ALog.LogString(u"Labels", GetLabels());
}

vcl::Integer TQvQorvaTelemetryACe::GetInterval(TQvTelemetryMeasurements AMeasurement) {
  CheckMeasurement(AMeasurement);
  return Get([&] { return fInterval[AMeasurement]; });
}

vcl::String TQvQorvaTelemetryACe::GetRaiseException(TQvTelemetryMeasurements AMeasurement) {
  CheckMeasurement(AMeasurement);
  return Get([&] { return fRaiseException[AMeasurement]; });
}

bool TQvQorvaTelemetryACe::IsSetDefaultValues() {
  bool result = GetEnabled() && GetTimer() == TQvTelemetryDefaults::Timer(fBuildKind) &&
                GetMaximumRecordsForOneSend() == 50 && GetMainURL() == TQvTelemetryDefaults::MainURL(fBuildKind) &&
                GetRoleURL() == TQvTelemetryDefaults::RoleURL() && GetTelemetryTrySendDays() == 14 &&
                GetTelemetryDataPreservationDays() == 37 &&
                GetAppServerConnectionsLogMaxTimeToSave() ==
                    TQvTelemetryDefaults::AppServerConnectionsLogMaxTimeToSave(fBuildKind);
  for (int i = 0; result && i < kTelemetryMeasurementCount; ++i)
    result = GetInterval(static_cast<TQvTelemetryMeasurements>(i)) ==
             TQvTelemetryDefaults::Interval(fBuildKind, aTelemetryMeasurementData[i].Interval);
  return result;
}

}  // namespace project
