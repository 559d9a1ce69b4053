// The build information add-in.
#include "project/BuildInfoACe.h"

#include <mutex>

#include "base/Format.h"
#include "os/Process.h"
#include "runtime/QRLEncoding.h"
#include "runtime/QRLPlatform.h"

namespace project {

namespace {
int gAnchor;  // an address inside this module
}  // namespace

vcl::String TQvBuildInfoACe::GetNationalLocalization() { return qrl::CFxLocalization::CountryCode(); }

vcl::Integer TQvBuildInfoACe::GetSystemID() { return qrl::QRLZefaSystem::SystemID(); }

vcl::String TQvBuildInfoACe::GetRawSystemCode() { return qrl::QRLZefaSystem::RawSystemCode(); }

vcl::String TQvBuildInfoACe::VersionString() {
  return vcl::Format(u"%d.%d.%d%s", {TQvBuildInfo::MajorVersion, TQvBuildInfo::MinorVersion,
                                     TQvBuildInfo::BuildVersion, vcl::String()});
}

vcl::String TQvBuildInfoACe::VersionStringWithHotFix() {
  // Both reads under one hold of the lock: a reload by another thread between them would give a
  // version of neither load (the hotfix seen, then its number 0).
  std::lock_guard<TQvConfigSectionACe> guard(*this);
  if (!HasHotfix()) return VersionString();
  return vcl::Format(u"%d.%d.%d.%d%s", {TQvBuildInfo::MajorVersion, TQvBuildInfo::MinorVersion,
                                        TQvBuildInfo::BuildVersion, GetHotfixVersion(), vcl::String()});
}

void TQvBuildInfoACe::ReadConfiguration(IQvSectionReader& AReader) {
  FVersion = AReader.ReadInteger(u"Version", FVersion);
}

void TQvBuildInfoACe::LogValues(IQvCfgSectionLog& ALog) { ALog.LogInteger(u"Version", FVersion); }

vcl::String TQvBuildInfoACe::GetDefaultFileName() {
  const vcl::String module = os::Process::GetModuleFileName(&gAnchor);
  const size_t slash = module.find_last_of(u'/');
  const vcl::String folder = slash == vcl::String::npos ? vcl::String() : module.substr(0, slash + 1);
  return folder + u"ServicePack.ver";
}

}  // namespace project
