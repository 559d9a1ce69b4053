// The contract between the platform and the scripting engine that the hosting application supplies:
// the kinds of script, the record naming a script function, the engine's interface, the captions the
// host's settings show, and the process-wide switch that says whether scripts may run at all.
//
//   if (core::CFxScripting::IsEnabled() && engine->IsAvailableScript(core::skService, id))
//     engine->Run1(core::skService, id, u"_SomeHook", params);
//
// The switch starts off. Nothing in the module turns it on: SetOn and Stop are the entry points for
// the start-up and shut-down code of a host that links the platform.
#pragma once

#include <array>
#include <atomic>
#include <functional>

#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Object.h"
#include "base/Types.h"
#include "base/Variant.h"
#include "runtime/GenericsCollections.h"

namespace core {

/// The kinds of stored script.
enum TQvScriptKind : vcl::Byte { skLibrary = 0, skBusinessObject, skSite, skRoll, skImportManager, skService, skShell };
/// A set of TQvScriptKind: bit n stands for the kind of ordinal n.
using TQvScriptKinds = vcl::Byte;
constexpr TQvScriptKinds ScriptKinds(std::initializer_list<TQvScriptKind> AKinds) {
  TQvScriptKinds r = 0;
  for (TQvScriptKind k : AKinds) r = static_cast<TQvScriptKinds>(r | (1u << k));
  return r;
}

/// Names one script function: its package, library and function.
struct TScriptFunction {
  vcl::String Pkg;
  vcl::String Lib;
  vcl::String Fun;
  static TScriptFunction Create(const vcl::String& APkg, const vcl::String& ALib, const vcl::String& AFun) {
    return TScriptFunction{APkg, ALib, AFun};
  }
  friend bool operator==(const TScriptFunction&, const TScriptFunction&) = default;
};

/// The scripting engine of the hosting application.
struct IQvScriptingEngine : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{14609267-8219-4868-85C1-2F7A83C27656}");
  /// Whether a script of that kind and identifier exists and may run.
  virtual bool IsAvailableScript(TQvScriptKind AScriptKind, const vcl::String& AScriptID) = 0;
  /// Runs the hook of the script with the parameters; the hook's result.
  virtual vcl::Variant Run(TQvScriptKind AScriptKind, const vcl::String& AScriptID, const vcl::String& AHookName,
                           const vcl::Variant& AParams) = 0;
  /// Runs the hook with the parameters by reference: the hook may change the array's elements.
  virtual vcl::Variant Run1(TQvScriptKind AScriptKind, const vcl::String& AScriptID, const vcl::String& AHookName,
                            vcl::Variant& AParams) = 0;
  virtual bool HasScript(TQvScriptKind AScriptKind, const vcl::String& AScriptID, const vcl::String& AHookName) = 0;
  /// The values packed as the engine's argument array.
  virtual vcl::Variant CreateScriptingArgs(std::span<const vcl::Variant> AArgs) = 0;
  virtual void ClearCache(TQvScriptKind AScriptKind) = 0;
  virtual vcl::String ScriptSignature(TQvScriptKind AScriptKind, const vcl::String& AScriptID,
                                      const vcl::String& AHookName) = 0;
  /// The script functions of the kinds that pass the filter.
  virtual vcl::IPtr<qrl::IQvList<TScriptFunction>> GetScriptFuncs(
      TQvScriptKinds AKinds, const std::function<bool(const TScriptFunction&)>& AFilter) = 0;

 protected:
  ~IQvScriptingEngine() = default;
};

/// The part of a scripting engine that hears when a dataset takes over another dataset's fields,
/// settings and handlers, so that scripts bound to the source can follow.
struct IQvScriptDataSetAssign : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{822CD4CD-9DF9-40B2-89E9-4C9ADDEC16F7}");
  /// ATarget took over ASource, whose class name is AClassName.
  virtual void DataSetAssigned(const vcl::String& AClassName, vcl::TObject* ASource, vcl::TObject* ATarget) = 0;

 protected:
  ~IQvScriptDataSetAssign() = default;
};

/// The process-wide switch that lets scripts run. A single flag, read and written without a lock.
class CFxScripting {
 public:
  CFxScripting() = delete;
  /// Whether scripts may run.
  static bool IsEnabled() { return FEnabled.load(std::memory_order_relaxed); }
  /// Lets scripts run.
  static void SetOn() { FEnabled.store(true, std::memory_order_relaxed); }
  /// Stops scripts from running.
  static void Stop() { FEnabled.store(false, std::memory_order_relaxed); }

 private:
  static inline std::atomic<bool> FEnabled{false};
};

/// The caption of each script kind, indexed by TQvScriptKind.
const std::array<vcl::String, 7>& ScriptKindCaptions();
/// The captions of the three scripting modes: off, debug, on.
const std::array<vcl::String, 3>& ScriptingModeCaptions();
/// The captions of the four scripting modes of a test installation: as in production, off, debug, on.
const std::array<vcl::String, 4>& ScriptingModeCaptions4();
/// The stored values of the four modes, in the order of ScriptingModeCaptions4.
const std::array<vcl::String, 4>& ScriptingModeValues4();
/// The captions of the fifteen run states of a debugged script (some are empty).
const std::array<vcl::String, 15>& ScriptRunStateCaptions();

/// The unit's start-up: fills the caption tables. Its end releases them.
void InitializeScriptEngineUnit();
void FinalizeScriptEngineUnit();

}  // namespace core
