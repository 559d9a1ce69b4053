// The client-configuration add-in with default settings.
#include "runtime/QvQorvaClientACe.h"

namespace qrl {

void RegisterQorvaClientDefaults(const vcl::IPtr<IQvApplicationContext>& AAppContext) {
  vcl::IPtr<IQvApplicationContextInternals> internals;
  // Checked before the add-in is created, so a context that lacks the internals interface raises
  // here with nothing built and nothing registered.
  if (!vcl::Supports(AAppContext, internals)) vcl::RaiseIntfCastError();
  vcl::IPtr<IQvQorvaClientACe> addin = vcl::New<TQvQorvaClientDefaultsACe>();
  internals->RegisterExtension(IQvQorvaClientACe::IID, addin.As<vcl::IInterface>());
}

}  // namespace qrl
