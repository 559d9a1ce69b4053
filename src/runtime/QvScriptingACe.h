// The host's scripting settings, an extension of the application context: which registered script
// members the script runtime leaves out of what it shows (deprecated, malfunctioning and
// experimental ones). The host implements it; the script runtime only asks.
//
//   vcl::IPtr<IQvQorvaScriptingACe> settings = context->GetExtension<IQvQorvaScriptingACe>();
//   if (settings && settings->GetHideDeprecated()) ...
#pragma once

#include "base/Guid.h"
#include "base/Interface.h"

namespace qrl {

struct IQvQorvaScriptingACe : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{661979DB-C38D-4348-A617-59DD28D3327B}");
  virtual bool GetHideDeprecated() = 0;
  virtual bool GetHideMalfunction() = 0;
  virtual bool GetHideExperimental() = 0;

 protected:
  ~IQvQorvaScriptingACe() = default;
};

}  // namespace qrl
