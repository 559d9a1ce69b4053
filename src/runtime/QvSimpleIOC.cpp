// The named factory registry.
#include "runtime/QvSimpleIOC.h"

#include "base/Format.h"
#include "base/SysUtils.h"
#include "runtime/RuntimeTexts.h"

namespace qrl {

namespace {

// Both RegisterType and Exchange call this before touching the map, so a rejected name or factory
// leaves the registry unchanged.
void Validate(const vcl::String& AName, const TIOCFunc& AProc) {
  if (AName.empty()) throw ESimpleIOC_EmptyTypeName(SIOCEmptyTypeName);
  if (!AProc) throw ESimpleIOC_NilProc(vcl::Format(SIOCNilProc, {AName}));
}

}  // namespace

bool TQvDeprecatedIOC::TNameLess::operator()(const vcl::String& AA, const vcl::String& AB) const {
  // Names that compare equal here share one map entry: after registering "Abc", a lookup of "ABC"
  // finds the same item.
  return vcl::AnsiCompareText(AA, AB) < 0;
}

void TQvDeprecatedIOC::RegisterType(const vcl::String& AName, const TIOCFunc& AProc) {
  Validate(AName, AProc);
  // Without this test a duplicate would go unnoticed, because emplace keeps the present item and
  // raises nothing.
  if (FList.contains(AName)) throw ESimpleIOC_AlreadyRegistered(vcl::Format(SIOCAlreadyRegistered, {AName}));
  FList.emplace(AName, std::make_unique<TItem>(AProc));
}

vcl::IPtr<vcl::IInterface> TQvDeprecatedIOC::New(const vcl::String& AName) {
  auto it = FList.find(AName);
  if (it == FList.end()) throw ESimpleIOC_HaveNotBeenRegistered(vcl::Format(SIOCNotRegistered, {AName}));
  const TItem& item = *it->second;
  // A copy, so that a factory that exchanges its own name does not pull the function from under us.
  TIOCFunc proc = item.OverrideProc ? item.OverrideProc : item.Proc;
  return proc();
}

void TQvDeprecatedIOC::Exchange(const vcl::String& AName, const TIOCFunc& AProc) {
  Validate(AName, AProc);
  auto it = FList.find(AName);
  // An unknown name gets AProc as its Proc, not as an override, so New still calls it after
  // RestoreAll.
  if (it != FList.end())
    it->second->OverrideProc = AProc;
  else
    RegisterType(AName, AProc);
}

void TQvDeprecatedIOC::RestoreAll() {
  // An empty OverrideProc makes New fall back to Proc.
  for (auto& [name, item] : FList) item->OverrideProc = nullptr;
}

}  // namespace qrl
