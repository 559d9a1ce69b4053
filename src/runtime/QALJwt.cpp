// The verification record of a JWT check.
#include "runtime/QALJwt.h"

#include "base/Exceptions.h"
#include "base/Format.h"

namespace qrl {

// Builds verification records: a blank one, one from given values and one from an exception. Each
// starts from the struct's defaults, so a field left unset keeps its default.
TQALVerification TQALVerification::New() { return TQALVerification(); }

TQALVerification TQALVerification::New(bool AIsVerified, const vcl::String& AIssuer, const vcl::String& ALogin,
                                       TQALJWTAPIPurpose APurpose, vcl::TDateTime AIssuedAt,
                                       vcl::TDateTime AExpiration) {
  TQALVerification r;
  r.FIsVerified = AIsVerified;
  r.FIssuer = AIssuer;
  r.FLogin = ALogin;
  r.FPurpose = APurpose;
  r.FIssuedAt = AIssuedAt;
  r.FExpiration = AExpiration;
  return r;
}

TQALVerification TQALVerification::New(const vcl::Exception& AException) {
  TQALVerification r;
  // FIsVerified keeps its default false here, so a record made from an exception cannot read as
  // verified.
  r.FError = vcl::Format(u"%0:s %1:s", {AException.ClassName(), AException.Message()});
  return r;
}

}  // namespace qrl
