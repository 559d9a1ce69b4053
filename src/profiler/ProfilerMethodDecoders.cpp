// The decoders of the "PA", "SRV" and TCP method texts.
#include "profiler/ProfilerMethodDecoders.h"

#include "base/SysUtils.h"

namespace profiler {

void TQvPSAMethodDecoder::InitRegEx(qrl::TQvRegEx& ARegEx) {
  ARegEx.SetRegEx(u"(?s)(.*)\\?(O|C)(\\d+)(.*)$");
}

bool TQvPSAMethodDecoder::IsObjectAction() { return Group(2) == u"O"; }

vcl::Integer TQvPSAMethodDecoder::GetActionIndex() { return vcl::StrToIntDef(Group(3), -1); }

void TQvSRVMethodDecoder::InitRegEx(qrl::TQvRegEx& ARegEx) {
  ARegEx.SetRegEx(u"(?s)(.*)\\?(O|C)(\\d+)(.*)|(.*)$");
}

vcl::String TQvSRVMethodDecoder::GetBaseMethod() {
  vcl::String base = Group(1);
  return base.empty() ? Group(5) : base;
}

bool TQvSRVMethodDecoder::IsObjectAction() { return Group(2) == u"O"; }

vcl::Integer TQvSRVMethodDecoder::GetActionIndex() { return vcl::StrToIntDef(Group(3), -1); }

void TQvTCPMethodDecoder::InitRegEx(qrl::TQvRegEx& ARegEx) { ARegEx.SetRegEx(u"(.*)\\?(.*)\\?(\\d+)\\?(.*)"); }

vcl::String TQvTCPMethodDecoder::GetObjectMethod() { return Group(1) + u"." + Group(2); }

vcl::Integer TQvTCPMethodDecoder::GetCommand() { return vcl::StrToIntDef(Group(3), -1); }

vcl::String TQvTCPMethodDecoder::CommandName(vcl::Integer ACommand) {
  switch (ACommand) {
    case 1: return u"CreateObject";
    case 2: return u"DropObject";
    case 3: return u"CallMethod";
    case 4: return u"CastObject";
    case 5: return u"Ping";
    case 6: return u"Result";
    case 7: return u"Check";
    default: return u"Unknown";
  }
}

}  // namespace profiler
