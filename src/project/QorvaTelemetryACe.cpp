// The telemetry configuration section.
#include "project/QorvaTelemetryACe.h"

#include <mutex>

#include "base/Format.h"
#include "project/BuildInfoACe.h"

namespace project {

namespace {

// Computes the telemetry defaults for a build kind, loads the section over them, and reports
// whether the loaded values still equal them. Kind 1 selects the production values and every other
// number the development ones. SetDefaultValues must run before ReadConfiguration, which passes
// each field's present value as the fallback. The measurement number is the common index of the
// key table, the intervals and the texts, so their order must stay the same. IsSetDefaultValues
// asks the same default functions again instead of keeping a second copy of their results.
bool IsProduction(vcl::Integer ABuildKind) { return ABuildKind == 1; }

// The enumeration is stored in an unsigned byte, so only the upper end needs a test: 11 passes and
// 12 raises. The array access in the getters has no check of its own, and calling this before Get
// rejects a bad value without loading the section.
void CheckMeasurement(TQvTelemetryMeasurements AMeasurement) {
  if (static_cast<int>(AMeasurement) >= kTelemetryMeasurementCount)
    throw vcl::EArgumentOutOfRangeException(u"Argument out of range");
}

// Reading and logging both build their keys here, so the names cannot drift apart. The text comes
// from the table and not from the enumerator: index 9, tmUsedSitesActions, gives
// "usedsiteactions.Interval".
vcl::String IntervalKey(int AIndex) { return vcl::Format(u"%s.Interval", {aTelemetryMeasurementData[AIndex].KeyName}); }
vcl::String RaiseExceptionKey(int AIndex) {
  return vcl::Format(u"%s.RaiseException", {aTelemetryMeasurementData[AIndex].KeyName});
}

}  // namespace

// ---- defaults ------------------------------------------------------------------------------------

vcl::Integer TQvTelemetryDefaults::Timer(vcl::Integer ABuildKind) { return IsProduction(ABuildKind) ? 600 : 60; }

vcl::Integer TQvTelemetryDefaults::Interval(vcl::Integer ABuildKind, TQvTelemetryMeasurementIntervals AClass) {
  // The columns follow the order of TQvTelemetryMeasurementIntervals, and a new class needs a
  // column in both rows. For example, tmFirmParameters has class tmiLong, index 3, which gives 600
  // in development and 604800 in production.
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

// Takes no build kind, so development and production builds share this default.
vcl::String TQvTelemetryDefaults::RoleURL() { return u"https://telemetry.qorva.invalid/api/role"; }

// The numbers equal those of the tmiNormal interval, but they are separate constants: changing one
// does not move the other.
vcl::Integer TQvTelemetryDefaults::AppServerConnectionsLogMaxTimeToSave(vcl::Integer ABuildKind) {
  return IsProduction(ABuildKind) ? 86400 : 600;
}

// ---- TQvQorvaTelemetryACe ------------------------------------------------------------------------

TQvQorvaTelemetryACe::TQvQorvaTelemetryACe(vcl::Integer ABuildKind)
    : FBuildKind(ABuildKind < 0 ? TQvBuildInfo::BuildKind : ABuildKind) {}

void TQvQorvaTelemetryACe::SetDefaultValues() {
  FEnabled = true;
  FTimer = TQvTelemetryDefaults::Timer(FBuildKind);
  for (int i = 0; i < kTelemetryMeasurementCount; ++i) {
    FInterval[i] = TQvTelemetryDefaults::Interval(FBuildKind, aTelemetryMeasurementData[i].Interval);
    // Emptied because ReadConfiguration uses the present text as its fallback; a text from an
    // earlier load would otherwise survive the removal of its key.
    FRaiseException[i].clear();
  }
  // This 50, like the 14 and 37 below, is written out again in IsSetDefaultValues, so both places
  // must change together.
  FMaximumRecordsForOneSend = 50;
  FMainURL = TQvTelemetryDefaults::MainURL(FBuildKind);
  FRoleURL = TQvTelemetryDefaults::RoleURL();
  FTelemetryTrySendDays = 14;
  FTelemetryDataPreservationDays = 37;
  FLabels.clear();
  FAppServerConnectionsLogMaxTimeToSave = TQvTelemetryDefaults::AppServerConnectionsLogMaxTimeToSave(FBuildKind);
}

void TQvQorvaTelemetryACe::ReadConfiguration(IQvSectionReader& AReader) {
  FEnabled = AReader.ReadBool(u"Enabled", FEnabled);
  FTimer = AReader.ReadInteger(u"Timer", FTimer);
  for (int i = 0; i < kTelemetryMeasurementCount; ++i) {
    FInterval[i] = AReader.ReadInteger(IntervalKey(i), FInterval[i]);
    FRaiseException[i] = AReader.ReadString(RaiseExceptionKey(i), FRaiseException[i]);
  }
  FMaximumRecordsForOneSend = AReader.ReadInteger(u"MaximumRecordsForOneSend", FMaximumRecordsForOneSend);
  FMainURL = AReader.ReadString(u"MainURL", FMainURL);
  FRoleURL = AReader.ReadString(u"RoleURL", FRoleURL);
  // The key is shorter than the member name, here and on the next line; LogValues has to use the
  // same short forms.
  FTelemetryTrySendDays = AReader.ReadInteger(u"TrySendDays", FTelemetryTrySendDays);
  FTelemetryDataPreservationDays = AReader.ReadInteger(u"DataPreservationDays", FTelemetryDataPreservationDays);
  FLabels = AReader.ReadString(u"Labels", FLabels);
  FAppServerConnectionsLogMaxTimeToSave =
      AReader.ReadInteger(u"AppServerConnectionsLogMaxTimeToSave", FAppServerConnectionsLogMaxTimeToSave);
}

void TQvQorvaTelemetryACe::LogValues(IQvCfgSectionLog& ALog) {
  ALog.LogBoolean(u"Enabled", GetEnabled());
  ALog.LogInteger(u"Timer", GetTimer());
  for (int i = 0; i < kTelemetryMeasurementCount; ++i) {
    // The cast is within range because the loop ends at the measurement count, so the getters'
    // check cannot raise here.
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
  return Get([&] { return FInterval[AMeasurement]; });
}

vcl::String TQvQorvaTelemetryACe::GetRaiseException(TQvTelemetryMeasurements AMeasurement) {
  CheckMeasurement(AMeasurement);
  return Get([&] { return FRaiseException[AMeasurement]; });
}

// Compares values, not the presence of keys: a development file that states Timer as 60 still
// counts as default.
bool TQvQorvaTelemetryACe::IsSetDefaultValues() {
  // Every value of one load: a reload by another thread between two getters would compare a mix of
  // two loads, which may equal the defaults when neither load does.
  std::lock_guard<TQvConfigSectionACe> guard(*this);
  // The getters take the same lock again while the guard holds it, so this relies on a lock its
  // own thread may re-enter.
  bool result = GetEnabled() && GetTimer() == TQvTelemetryDefaults::Timer(FBuildKind) &&
                GetMaximumRecordsForOneSend() == 50 && GetMainURL() == TQvTelemetryDefaults::MainURL(FBuildKind) &&
                GetRoleURL() == TQvTelemetryDefaults::RoleURL() && GetTelemetryTrySendDays() == 14 &&
                GetTelemetryDataPreservationDays() == 37 &&
                GetAppServerConnectionsLogMaxTimeToSave() ==
                    TQvTelemetryDefaults::AppServerConnectionsLogMaxTimeToSave(FBuildKind);
  // Testing result first stops at the first difference; without it a later matching interval would
  // overwrite the false.
  for (int i = 0; result && i < kTelemetryMeasurementCount; ++i)
    result = GetInterval(static_cast<TQvTelemetryMeasurements>(i)) ==
             TQvTelemetryDefaults::Interval(FBuildKind, aTelemetryMeasurementData[i].Interval);
  return result;
}

}  // namespace project
