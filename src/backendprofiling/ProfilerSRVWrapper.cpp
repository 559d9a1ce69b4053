// The display of the application-server area.
#include "backendprofiling/ProfilerSRVWrapper.h"

#include "base/SysUtils.h"
#include "runtime/QRLGuid.h"

namespace profilerw {

TQvProfilerAreaAppServer::TQvProfilerAreaAppServer(backend::TQvCustomDescriptor::TAppContext AAppContext)
    : TQvProfilerAreaFrame(u"SRV", u"ApplicationServer"),
      fDesc(std::move(AAppContext)),
      fMethodDecoder(vcl::New<profiler::TQvSRVMethodDecoder>()) {}

bool TQvProfilerAreaAppServer::IsActionCall(vcl::StringView ABaseMethod) {
  return vcl::SameText(ABaseMethod, u"Execute") || vcl::SameText(ABaseMethod, u"BatchExecute") ||
         vcl::SameText(ABaseMethod, u"ReadNext");
}

bool TQvProfilerAreaAppServer::OpenClass(const vcl::String& AClass) {
  // A text that is no packed GUID unpacks to the null GUID, under which no class is stored.
  const vcl::TGUID id = qrl::QRLGuid::Unpack(AClass);
  return id != vcl::GUID_NULL && fDesc.Open(id, backend::TQvTypeOpen::toReadOnly);
}

vcl::String TQvProfilerAreaAppServer::ActionName() {
  const vcl::Integer action = fMethodDecoder->GetActionIndex();
  return fMethodDecoder->IsObjectAction() ? fDesc.GetCmdObjectActionName(action) : fDesc.GetCmdClassActionName(action);
}

vcl::String TQvProfilerAreaAppServer::GetClassName(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) {
  const vcl::String cls = ACallData->GetClass();
  std::lock_guard lock(fLock);
  if (!OpenClass(cls)) return cls;
  vcl::String answer = fDesc.Name();
  if (fMethodDecoder->Decode(ACallData->GetMethod()) && IsActionCall(fMethodDecoder->GetBaseMethod()))
    answer = u"PA." + answer;
  return answer;
}

vcl::String TQvProfilerAreaAppServer::GetMethodName(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) {
  const vcl::String method = ACallData->GetMethod();
  vcl::String answer;
  {
    std::lock_guard lock(fLock);
    if (fMethodDecoder->Decode(method)) {
      const vcl::String base = fMethodDecoder->GetBaseMethod();
      if (!IsActionCall(base))
        answer = base;
      else if (OpenClass(ACallData->GetClass()))
        answer = ActionName() + u"(" + base + u")";
    }
  }
  return answer.empty() ? method : answer;
}

vcl::String TQvProfilerAreaAppServer::GetDetailText(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) {
  std::lock_guard lock(fLock);
  if (!fMethodDecoder->Decode(ACallData->GetMethod()) || !OpenClass(ACallData->GetClass())) return {};
  const vcl::String base = fMethodDecoder->GetBaseMethod();
  if (vcl::SameText(base, u"Load") || vcl::SameText(base, u"Test")) return fDesc.CmdSelect();
  if (vcl::SameText(base, u"ObjectCount")) return fDesc.CmdAllIDs();
  if (vcl::SameText(base, u"Insert")) return fDesc.CmdInsert();
  if (vcl::SameText(base, u"Save")) return fDesc.CmdUpdate();
  if (vcl::SameText(base, u"Delete")) return fDesc.CmdDelete();
  if (vcl::SameText(base, u"Action")) {
    const vcl::Integer action = fMethodDecoder->GetActionIndex();
    return fMethodDecoder->IsObjectAction() ? fDesc.GetCmdObjectAction(action) : fDesc.GetCmdClassAction(action);
  }
  return {};
}

}  // namespace profilerw
