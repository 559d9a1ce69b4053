// The display of the persistence-action area.
#include "backendprofiling/ProfilerPSAWrapper.h"

#include "base/SysUtils.h"
#include "runtime/QRLGuid.h"

namespace profilerw {

// Shows recorded persistence actions: the class text as a registered name, the method text as an
// action name, and as detail the action's command followed by its parameters. The class descriptor
// and the method decoder are shared by all calls and keep the state of their last Open or Decode,
// so each display method holds FLock while it uses them. What cannot be resolved falls back to the
// recorded text, or to an empty detail.
TQvProfilerAreaPSA::TQvProfilerAreaPSA(backend::TQvCustomDescriptor::TAppContext AAppContext)
    : TQvProfilerAreaFrame(u"PA", u"PersistAction"),
      FDesc(std::move(AAppContext)),
      FMethodDecoder(vcl::New<profiler::TQvPSAMethodDecoder>()) {}

// Takes no lock itself. The caller must hold FLock from before this call until it has read what it
// needs from FDesc.
bool TQvProfilerAreaPSA::OpenClass(const vcl::String& AClass) {
  // A text that is no packed GUID unpacks to the null GUID, under which no class is stored.
  const vcl::TGUID id = qrl::QRLGuid::Unpack(AClass);
  return id != vcl::GUID_NULL && FDesc.Open(id, backend::TQvTypeOpen::toReadOnly);
}

vcl::String TQvProfilerAreaPSA::GetClassName(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) {
  const vcl::String cls = ACallData->GetClass();
  std::lock_guard lock(FLock);
  return OpenClass(cls) ? FDesc.Name() : cls;
}

vcl::String TQvProfilerAreaPSA::GetMethodName(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) {
  const vcl::String method = ACallData->GetMethod();
  vcl::String answer;
  {
    std::lock_guard lock(FLock);
    // The decoder's getters speak of the text decoded last, so they are read under the same lock.
    if (FMethodDecoder->Decode(method)) {
      const vcl::Integer action = FMethodDecoder->GetActionIndex();
      if (OpenClass(ACallData->GetClass()))
        answer = FMethodDecoder->IsObjectAction() ? FDesc.GetCmdObjectActionName(action)
                                                  : FDesc.GetCmdClassActionName(action);
      // With the action name "Approve" and the base method "Execute" this gives
      // "Approve(Execute)"; without an action name, just "Execute".
      answer = answer.empty() ? FMethodDecoder->GetBaseMethod() : answer + u"(" + FMethodDecoder->GetBaseMethod() + u")";
    }
  }
  return answer.empty() ? method : answer;
}

vcl::String TQvProfilerAreaPSA::GetDetailText(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) {
  vcl::String text;
  std::lock_guard lock(FLock);
  if (!FMethodDecoder->Decode(ACallData->GetMethod())) return text;
  if (OpenClass(ACallData->GetClass())) {
    const vcl::Integer action = FMethodDecoder->GetActionIndex();
    text = FMethodDecoder->IsObjectAction() ? FDesc.GetCmdObjectAction(action) : FDesc.GetCmdClassAction(action);
  }
  const vcl::String params = FMethodDecoder->GetParams();
  if (!params.empty()) {
    // A command that consists only of {SQL}, in any case and with blanks around it, is dropped in
    // favour of the parameters; without parameters it stays.
    if (vcl::SameText(vcl::Trim(text), u"{SQL}")) text.clear();
    if (!text.empty()) text += u"\r\n";
    text += FormatParams(params);
  }
  return text;
}

// Items are separated by character 30 and split at their first "=": "A=1" and "B=x=y" give "A:"
// above "1", a line of 80 dashes, then "B:" above "x=y".
vcl::String TQvProfilerAreaPSA::FormatParams(vcl::StringView AText) {
  vcl::String result;
  if (AText.empty()) return result;
  size_t start = 0;
  for (;;) {
    const size_t end = AText.find(vcl::Char(30), start);
    const vcl::StringView item = AText.substr(start, end == vcl::StringView::npos ? vcl::StringView::npos : end - start);
    const size_t eq = item.find(u'=');
    // Without "=" the count is npos, so the whole item becomes the name and no value follows.
    result += item.substr(0, eq);
    result += u":\r\n";
    if (eq != vcl::StringView::npos) result += item.substr(eq + 1);
    if (end == vcl::StringView::npos) break;
    result += u"\r\n" + vcl::String(80, u'-') + u"\r\n";
    // After a separator at the very end, start equals the length, which substr still allows; one
    // last empty item is written as a lone ":".
    start = end + 1;
  }
  return result;
}

}  // namespace profilerw
