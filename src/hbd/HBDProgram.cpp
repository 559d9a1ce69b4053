// The programs run before an import and after an export.
#include "hbd/HBDProgram.h"

#include "core/Placeholders.h"
#include "qrl/QRLString.h"
#include "qrl/QRLSystem.h"

namespace hbd {

std::vector<vcl::String> RunProgramArgs(vcl::StringView ACommand, vcl::StringView APath,
                                        vcl::StringView AFileName) {
  if (qrl::QRLString::IsBlank(ACommand)) return {};
  return core::FormatFileNameTemplateArgs(ACommand, APath, AFileName);
}

void RunProgram(vcl::StringView ACommand, vcl::StringView APath, vcl::StringView AFileName) {
  const std::vector<vcl::String> args = RunProgramArgs(ACommand, APath, AFileName);
  if (args.empty()) return;
  // Shown (not hidden) and waited for; the outcome is deliberately ignored.
  (void)qrl::QRLSystem::ExecFile(args, false, true);
}

}  // namespace hbd
