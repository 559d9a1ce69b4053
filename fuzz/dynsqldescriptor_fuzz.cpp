// Reads the stored form of a dynamic-SQL descriptor (or of a template, program point, report group,
// relation or field information, picked by the first byte) from untrusted bytes, as the repository
// hands them back. A form that reads is written again, and a second round must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "backend/Descriptor.h"
#include "core/Params.h"
#include "dynsql/DynamicSQLDescriptors.h"
#include "dynsql/DynamicSQLProgPoints.h"
#include "runtime/QvApplicationContext.h"

namespace {

using TCtx = backend::TQvCustomDescriptor::TAppContext;

const TCtx& Context() {
  static const TCtx ctx = [] {
    core::InitializeParamsUnit();
    backend::InitializeBackendDescriptorUnit();
    dynsql::InitializeDynamicSQLDescriptorsUnit();
    dynsql::InitializeDynamicSQLProgPointsUnit();
    return TCtx(vcl::New<qrl::TQvApplicationContext>());
  }();
  return ctx;
}

std::unique_ptr<backend::TQvVersionStreamedDescriptor> Make(uint8_t AKind) {
  switch (AKind % 6) {
    case 0: return std::make_unique<dynsql::TQvDynamicSQLDescriptor>(Context());
    case 1: return std::make_unique<dynsql::TQvTemplateDescriptor>(Context());
    case 2: return std::make_unique<dynsql::TQvProgPointDescriptor>(Context());
    case 3: return std::make_unique<dynsql::TQvRepGroupDescriptor>(Context());
    case 4: return std::make_unique<dynsql::TQvProgPointRelationDescriptor>(Context());
    default: return std::make_unique<dynsql::TQvBOFieldInfoDescriptor>(Context());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const vcl::TBytes bytes(data + 1, data + size);
  auto d = Make(data[0]);
  try {
    d->LoadFromBytes(bytes);
  } catch (const std::exception&) {
    return 0;  // refused input
  }
  const vcl::TBytes once = d->SaveToBytes();
  auto again = Make(data[0]);
  again->LoadFromBytes(once);
  if (again->SaveToBytes() != once) __builtin_trap();
  return 0;
}
