// The client-configuration add-in as the platform's lower layers see it: three settings of the
// section "Client", found in the process-wide application context under IQvQorvaClientACe.
//
// TQvQorvaClientDefaultsACe answers them with their defaults (the configuration file is not read);
// it serves until the configuration add-in proper is registered in its place.
//
//   qrl::RegisterQorvaClientDefaults(qrl::GetGlobalAppContext());
//   int depth = ctx->GetExtension<qrl::IQvQorvaClientACe>()->ScriptingStackCount();   // 1000
#pragma once

#include "qrl/QvApplicationContext.h"
#include "vcl/Types.h"

namespace qrl {

struct IQvQorvaClientACe : virtual IQvApplicationContextExtension {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{23884961-80F8-4130-B60C-A5CF540A67C1}");
  /// The depth limit of the scripting call stack ("ScriptingStackCount"; 1000 by default).
  virtual vcl::Integer ScriptingStackCount() = 0;
  /// Whether wrapped script objects log the call stack when created
  /// ("ScriptingARCELogCallstackWhenCreated"; false by default).
  virtual bool GetScriptingARCELogCallstackWhenCreated() = 0;
  /// Whether texts are compared with the Czech collation ("UseCzechCollate"; false by default).
  virtual bool GetUseCzechCollate() = 0;

 protected:
  ~IQvQorvaClientACe() = default;
};

/// The client-configuration add-in with the default of every setting. Never fails.
class TQvQorvaClientDefaultsACe : public TQvApplicationContextExtension, public IQvQorvaClientACe {
  VCL_CLASS(TQvQorvaClientDefaultsACe, TQvApplicationContextExtension)
  VCL_INTERFACES(TQvApplicationContextExtension, IQvQorvaClientACe)
 public:
  /// 1000.
  vcl::Integer ScriptingStackCount() override { return 1000; }
  /// False.
  bool GetScriptingARCELogCallstackWhenCreated() override { return false; }
  /// False.
  bool GetUseCzechCollate() override { return false; }
};

/// Registers a new TQvQorvaClientDefaultsACe in AAppContext under IQvQorvaClientACe. Raises as
/// RegisterExtension does (EApplicationContext when that GUID is taken there or in an ancestor,
/// EIntfCastError when AAppContext is null or no registry).
void RegisterQorvaClientDefaults(const vcl::IPtr<IQvApplicationContext>& AAppContext);

}  // namespace qrl
