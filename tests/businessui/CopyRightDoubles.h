// A security layer for the copy rule of the grids: its definition manager fails (which must deny
// copying) until told otherwise, when the point it is asked for does not exist (it guards nothing).
#pragma once

#include "core/QorvaDoubles.h"

namespace gridcopytest {

/// A definition manager that cannot be reached while Fail is set.
class TUnreachableDefinitions : public vcl::TInterfacedObject, public core::IQvSecurityDefinitionManager {
  VCL_INTERFACES(vcl::TInterfacedObject, core::IQvSecurityDefinitionManager)
 public:
  void EnumClasses(core::TQvSecurityEnumFuncClass, const vcl::IPtr<vcl::IInterface>&) override {}
  void EnumPoints(core::TQvSecurityEnumFuncClass, const vcl::IPtr<vcl::IInterface>&) override {}
  void EnumPrivileges(core::TQvSecurityEnumFuncClass, const vcl::IPtr<vcl::IInterface>&) override {}
  vcl::IPtr<core::IQvSecurityClass> CreateClass(const vcl::String&) override { return {}; }
  vcl::IPtr<core::IQvSecurityClass> GetClass(const vcl::String&) override { return {}; }
  void GetMaskedOperations(const vcl::String&, vcl::Integer, vcl::TStrings*) override {}
  vcl::IPtr<core::IQvSecurityPoint> CreatePoint(const vcl::String&) override { return {}; }
  vcl::IPtr<core::IQvSecurityPoint> GetPoint(const vcl::String&) override {
    if (Fail) throw vcl::Exception(u"repository unreachable");
    return nullptr;  // the point does not exist: it guards nothing
  }
  void GetPointMaskedOperations(const vcl::String&, vcl::Integer, vcl::TStrings*) override {}
  vcl::IPtr<core::IQvSecurityPrivilege> CreatePrivilege(const vcl::String&) override { return {}; }
  vcl::IPtr<core::IQvSecurityPrivilege> GetPrivilege(const vcl::String&) override { return {}; }
  bool Fail = true;
};

class TCentral : public qorvatest::TCentralCacheDouble {
 public:
  vcl::IPtr<TUnreachableDefinitions> Defs = vcl::New<TUnreachableDefinitions>();
  vcl::IPtr<core::IQvSecurityDefinitionManager> GetSecurityDefinitionManager() override { return Defs; }
};

}  // namespace gridcopytest
