// Also holds the ClearARCVariables overrides of the script routine (ScriptItems.h) and of the
// native method (ScriptClasses.h), which are this unit's work done for their classes.
#include "script/ScriptARC.h"

#include <exception>

#include "base/Format.h"
#include "runtime/QvLog.h"
#include "runtime/QvLogs.h"
#include "runtime/VariantARC.h"
#include "script/Script.h"
#include "script/ScriptClasses.h"
#include "script/ScriptItems.h"

namespace script {

bool ARCLogActive() noexcept {
  try {
    return qrl::ARCScripting && qrl::ARCScripting->Active();
  } catch (const std::exception&) {
    return false;  // a failing log never disturbs the run it reports on
  }
}

void LogARC(const std::function<vcl::String()>& AMakeText) noexcept {
  try {
    if (ARCLogActive()) qrl::CFxLog::Log(qrl::ARCScripting, qrl::llDebug, AMakeText);
  } catch (const std::exception&) {
    // A failing log never disturbs the run it reports on.
  }
}

namespace {

// Clears a variable or (AParam) a value parameter; AARCType is qrl::VarARCType() (read once per
// clearing: this runs for every local at the end of every call).
void ClearARCItem(TfsCustomVariable* AItem, bool AParam, vcl::Word AARCType) noexcept {
  const char16_t* kind = AParam ? u"  par" : u"  var";
  try {
    if (AARCType != 0 && AItem->Value().VarType() == AARCType) {
      LogARC([&] {
        return vcl::String(kind) + u" " +
               vcl::Format(u"%0:s: %1:s, rc %2:d", {AItem->Name(), AItem->TypeName(), qrl::VarARCRefCount(AItem->Value())});
      });
      AItem->Value() = vcl::Unassigned();
    } else if (AItem->Typ() == fvtArray && !vcl::VarIsEmpty(AItem->InitValue()) && !vcl::VarIsNull(AItem->InitValue())) {
      LogARC([&] { return vcl::String(kind) + u"(array) " + vcl::Format(u"%0:s: %1:s", {AItem->Name(), AItem->TypeName()}); });
      AItem->Value() = AItem->InitValue();
    }
  } catch (const std::exception&) {
    // One item that cannot be cleared leaves the others to be cleared.
  }
}

}  // namespace

void ClearLocalARCVariables(TfsScript* AScript) noexcept {
  for (vcl::Integer i = 0; i < AScript->Count(); ++i) {
    TfsCustomVariable* item = AScript->Items(i);
    auto* param = dynamic_cast<TfsParamItem*>(item);
    if (param ? !param->IsVarParam() : dynamic_cast<TfsVariable*>(item) != nullptr)
      ClearARCItem(item, param != nullptr, qrl::VarARCType());
  }
}

void TfsProcVariable::ClearARCVariables(const vcl::String& ASourcePos) {
  // Every call ends here: the line's function is made only when the log writes.
  if (ARCLogActive())
    LogARC([&] {
      return vcl::Format(u"clear procedure %0:s.%1:s (%2:s, called from %3:s)", {FSourceUnit, FName, FSourcePos, ASourcePos});
    });
  const vcl::Word arc = qrl::VarARCType();
  for (const TLocal& local : Locals())
    if (!local.VarParam) ClearARCItem(local.Item, local.Param, arc);
}

void TfsMethodHelper::ClearARCVariables(const vcl::String& ASourcePos) {
  // A native routine's call is the interpreter's most frequent step: the lines are written only
  // when a parameter holds something to clear.
  const vcl::Word arc = qrl::VarARCType();
  if (arc == 0) return;
  bool any = false;
  for (TfsItemList* p : FItems) any = any || static_cast<TfsParamItem*>(p)->Value().VarType() == arc;
  if (!any) return;
  LogARC([&] {
    return vcl::Format(u"clear method helper %0:s.%1:s (called from %2:s)",
                       {FParentRef ? FParentRef->TypeName() : FTypeName, FName, ASourcePos});
  });
  for (vcl::Integer i = 0; i < Count(); ++i) {
    TfsParamItem* p = GetParam(i);
    try {
      if (!qrl::VarIsARC(p->Value())) continue;
      LogARC([&] {
        return vcl::Format(u"  par %0:s: %1:s, rc %2:d", {p->Name(), p->TypeName(), qrl::VarARCRefCount(p->Value()) - 1});
      });
      p->Value() = vcl::Unassigned();
    } catch (const std::exception&) {
      // One parameter that cannot be cleared leaves the others to be cleared.
    }
  }
}

}  // namespace script
