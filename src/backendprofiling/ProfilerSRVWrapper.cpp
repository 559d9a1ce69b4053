// The display of the application-server area.
#include "backendprofiling/ProfilerSRVWrapper.h"

#include "base/SysUtils.h"
#include "runtime/QRLGuid.h"

namespace profilerw {

// Turns a profiled server call into display texts. The class text is unpacked to a GUID under
// which FDesc opens, the method text goes through FMethodDecoder, and the answer is read from the
// two together. Both members hold the result of their latest Open or Decode, so a display method
// takes FLock before using them and keeps it until its answer is read. The private helpers take no
// lock themselves, and ActionName needs a successful Decode and OpenClass before it.
TQvProfilerAreaAppServer::TQvProfilerAreaAppServer(backend::TQvCustomDescriptor::TAppContext AAppContext)
    : TQvProfilerAreaFrame(u"SRV", u"ApplicationServer"),
      FDesc(std::move(AAppContext)),
      FMethodDecoder(vcl::New<profiler::TQvSRVMethodDecoder>()) {}

bool TQvProfilerAreaAppServer::IsActionCall(vcl::StringView ABaseMethod) {
  return vcl::SameText(ABaseMethod, u"Execute") || vcl::SameText(ABaseMethod, u"BatchExecute") ||
         vcl::SameText(ABaseMethod, u"ReadNext");
}

bool TQvProfilerAreaAppServer::OpenClass(const vcl::String& AClass) {
  // A text that is no packed GUID unpacks to the null GUID, under which no class is stored.
  const vcl::TGUID id = qrl::QRLGuid::Unpack(AClass);
  // The null GUID stops here without touching FDesc, which may still hold the class of an earlier
  // call; after False the callers must not read it.
  return id != vcl::GUID_NULL && FDesc.Open(id, backend::TQvTypeOpen::toReadOnly);
}

vcl::String TQvProfilerAreaAppServer::ActionName() {
  const vcl::Integer action = FMethodDecoder->GetActionIndex();
  // The decoded kind picks the lookup, since an object action and a class action are asked for by
  // separate functions with the same kind of number.
  return FMethodDecoder->IsObjectAction() ? FDesc.GetCmdObjectActionName(action) : FDesc.GetCmdClassActionName(action);
}

vcl::String TQvProfilerAreaAppServer::GetClassName(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) {
  const vcl::String cls = ACallData->GetClass();
  std::lock_guard lock(FLock);
  if (!OpenClass(cls)) return cls;
  vcl::String answer = FDesc.Name();
  // For a class named "Order", "Execute" gives "PA.Order" and "Load" gives "Order"; a method text
  // that does not decode also leaves the name bare.
  if (FMethodDecoder->Decode(ACallData->GetMethod()) && IsActionCall(FMethodDecoder->GetBaseMethod()))
    answer = u"PA." + answer;
  return answer;
}

vcl::String TQvProfilerAreaAppServer::GetMethodName(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) {
  const vcl::String method = ACallData->GetMethod();
  vcl::String answer;
  {
    std::lock_guard lock(FLock);
    if (FMethodDecoder->Decode(method)) {
      const vcl::String base = FMethodDecoder->GetBaseMethod();
      // A call such as "Load" is answered from the decoder alone; the class is opened just for an
      // action's name.
      if (!IsActionCall(base))
        answer = base;
      else if (OpenClass(ACallData->GetClass()))
        answer = ActionName() + u"(" + base + u")";
    }
  }
  // An empty answer covers a failed decode, a class that does not open and an empty call name
  // alike.
  return answer.empty() ? method : answer;
}

vcl::String TQvProfilerAreaAppServer::GetDetailText(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) {
  std::lock_guard lock(FLock);
  if (!FMethodDecoder->Decode(ACallData->GetMethod()) || !OpenClass(ACallData->GetClass())) return {};
  const vcl::String base = FMethodDecoder->GetBaseMethod();
  if (vcl::SameText(base, u"Load") || vcl::SameText(base, u"Test")) return FDesc.CmdSelect();
  if (vcl::SameText(base, u"ObjectCount")) return FDesc.CmdAllIDs();
  if (vcl::SameText(base, u"Insert")) return FDesc.CmdInsert();
  if (vcl::SameText(base, u"Save")) return FDesc.CmdUpdate();
  if (vcl::SameText(base, u"Delete")) return FDesc.CmdDelete();
  if (vcl::SameText(base, u"Action")) {
    const vcl::Integer action = FMethodDecoder->GetActionIndex();
    return FMethodDecoder->IsObjectAction() ? FDesc.GetCmdObjectAction(action) : FDesc.GetCmdClassAction(action);
  }
  return {};
}

}  // namespace profilerw
