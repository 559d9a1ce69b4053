// The display of the areas that name registered business classes.
#include "backendprofiling/ProfilerClassAreas.h"

#include "base/SysUtils.h"
#include "runtime/QRLGuid.h"

namespace profilerw {

// Turns the recorded class text of a call into the registered name of the class. Each GetClassName
// unpacks the text to a GUID and passes it to ClassName, which opens the area's one descriptor
// under a lock; when no class opens, the recorded text is shown instead. The scripting area also
// splits its method text with a regular expression, which has a lock of its own. The derived
// constructors only fix the code, full name and colour.
TQvProfilerClassArea::TQvProfilerClassArea(vcl::String AArea, vcl::String AFullAreaName, uint32_t ABackgroundColor,
                                           backend::TQvCustomDescriptor::TAppContext AAppContext)
    : TQvProfilerAreaFrame(std::move(AArea), std::move(AFullAreaName)),
      FBackgroundColor(ABackgroundColor),
      FDesc(std::move(AAppContext)) {}

// AName is written only on success. Callers must go by the result and not by the text, because a
// registered name may be empty.
bool TQvProfilerClassArea::ClassName(const vcl::TGUID& AID, vcl::String& AName) {
  // A descriptor "opens" under the null GUID without reading anything; no class is stored there.
  if (AID == vcl::GUID_NULL) return false;
  // Held over both Open and Name: the descriptor stands on one class at a time, and another thread
  // opening a different one in between would change the name read here.
  std::lock_guard lock(FLock);
  if (!FDesc.Open(AID, backend::TQvTypeOpen::toReadOnly)) return false;
  AName = FDesc.Name();
  return true;
}

TQvProfilerAreaBO::TQvProfilerAreaBO(backend::TQvCustomDescriptor::TAppContext AAppContext)
    : TQvProfilerClassArea(u"BO", u"BusinessObject", 0x7EFF98u, std::move(AAppContext)) {}

vcl::String TQvProfilerAreaBO::GetClassName(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) {
  const vcl::String cls = ACallData->GetClass();
  vcl::String name;
  // Needs no check of the text beforehand, since a text that is no packed GUID unpacks to the null
  // GUID, which ClassName refuses.
  return ClassName(qrl::QRLGuid::Unpack(cls), name) ? name : cls;
}

vcl::String TQvProfilerAreaPackedClass::GetClassName(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) {
  const vcl::String cls = ACallData->GetClass();
  vcl::String name;
  // The validity test comes first, so only a well-formed text is unpacked and looked up.
  if (qrl::QRLGuid::IsValidPackedGUID(cls) && ClassName(qrl::QRLGuid::Unpack(cls), name)) return name;
  return cls;
}

TQvProfilerAreaRoll::TQvProfilerAreaRoll(backend::TQvCustomDescriptor::TAppContext AAppContext)
    : TQvProfilerAreaPackedClass(u"ROL", u"Rolls", 0x8CFFFFu, std::move(AAppContext)) {}

TQvProfilerAreaDataSet::TQvProfilerAreaDataSet(backend::TQvCustomDescriptor::TAppContext AAppContext)
    : TQvProfilerAreaPackedClass(u"DT", u"DataSet", 0x95BAD3u, std::move(AAppContext)) {}

namespace {
// Three groups: a name that is not empty, a method that may be, and a whole number with an
// optional minus. The pattern is not anchored, and the first group takes as much as it can:
// "a?b?c?1" gives "a?b", "c" and "1".
const vcl::Char kScriptPattern[] = u"(\\S+)\\?(\\S*)\\?(-?\\d+)";
}

TQvProfilerAreaSCR::TQvProfilerAreaSCR(backend::TQvCustomDescriptor::TAppContext AAppContext)
    : TQvProfilerClassArea(u"SCR", u"Skripting", 0xFFD8D8u, std::move(AAppContext)) {
  // Set once for the life of the area; each call changes only the subject.
  FRegEx.SetRegEx(kScriptPattern);
}

vcl::String TQvProfilerAreaSCR::GetClassName(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) {
  const vcl::String cls = ACallData->GetClass();
  vcl::String name;
  // A packed GUID is 26 characters long, so a text of another length is shown as it is.
  if (cls.size() == 26 && ClassName(qrl::QRLGuid::Unpack(cls), name)) return name;
  return cls;
}

vcl::String TQvProfilerAreaSCR::GetMethodName(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) {
  const vcl::String method = ACallData->GetMethod();
  vcl::String name, proc, kindText;
  {
    // The expression object keeps its subject and groups between calls, so the three parts must be
    // copied out before the lock is released.
    std::lock_guard lock(FRegExLock);
    FRegEx.SetSubject(method);
    VCL_ASSERT_MSG(FRegEx.Match(), vcl::Format(u"RegEx: %s doesnt match %s", {method, vcl::String(kScriptPattern)}));
    name = FRegEx.GetSubExpressions(1);
    proc = FRegEx.GetSubExpressions(2);
    kindText = FRegEx.GetSubExpressions(3);
  }
  const vcl::Integer kind = vcl::StrToInt(kindText);
  // Handled before KindName, where the low byte of -1 is 255 and would give "unknown".
  // "Foo?Run?-1" becomes "Foo.Run", and "Foo?Run?1" becomes "Foo.Run.businessObject".
  if (kind == -1) return name + u"." + proc;
  return name + u"." + proc + u"." + KindName(kind);
}

vcl::String TQvProfilerAreaSCR::KindName(vcl::Integer AKind) {
  // Higher bits are ignored: 258 is 0x102, its low byte is 2, and the answer is "site".
  switch (AKind & 0xFF) {
    case 0: return u"lib";
    case 1: return u"businessObject";
    case 2: return u"site";
    case 3: return u"roll";
    case 4: return u"documentImportManager";
    case 5: return u"service";
    default: return u"unknown";
  }
}

}  // namespace profilerw
