// The verification record of a JWT check.
#include "runtime/QALJwt.h"

#include "base/Exceptions.h"
#include "base/Format.h"

namespace qrl {

TQALVerification TQALVerification::New() { return TQALVerification(); }

TQALVerification TQALVerification::New(bool AIsVerified, const vcl::String& AIssuer, const vcl::String& ALogin,
                                       TQALJWTAPIPurpose APurpose, vcl::TDateTime AIssuedAt,
                                       vcl::TDateTime AExpiration) {
  TQALVerification r;
  r.fIsVerified = AIsVerified;
  r.fIssuer = AIssuer;
  r.fLogin = ALogin;
  r.fPurpose = APurpose;
  r.fIssuedAt = AIssuedAt;
  r.fExpiration = AExpiration;
  return r;
}

TQALVerification TQALVerification::New(const vcl::Exception& AException) {
  TQALVerification r;
  r.fError = vcl::Format(u"%0:s %1:s", {AException.ClassName(), AException.Message()});
  return r;
}

}  // namespace qrl
