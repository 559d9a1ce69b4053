// The types with which a JWT verification reports its outcome: the signing algorithms, the purpose of
// a token with its code, and the verification record.
//
//   qrl::TQALVerification v = qrl::TQALVerification::New(true, u"issuer", u"login", qrl::prpAccess, iat, exp);
//   try { ... } catch (const vcl::Exception& e) { v = qrl::TQALVerification::New(e); }
#pragma once

#include <cstdint>

#include "base/Types.h"

namespace vcl {
class Exception;
}

namespace qrl {

/// The signing algorithms of a token.
enum TQALJWTAlgorithmId : uint8_t { HS256, HS384, HS512, RS256, RS384, RS512, ES256, ES256K, ES384, ES512 };

/// What a token is for.
enum TQALJWTAPIPurpose : uint8_t { prpUnknown, prpAccess, prpRefresh };

/// The purpose codes carried in a token, indexed by the purpose: "", "at", "rt".
inline constexpr const char16_t* kQALJWTAPIPurposeCodes[] = {u"", u"at", u"rt"};

/// The outcome of one verification.
struct TQALVerification {
  bool FIsVerified = false;
  vcl::String FIssuer;
  vcl::String FLogin;
  TQALJWTAPIPurpose FPurpose = prpUnknown;
  vcl::TDateTime FIssuedAt = 0;
  vcl::String FError;
  vcl::TDateTime FExpiration = 0;

  /// Not verified, empty texts, prpUnknown, dates 0.
  static TQALVerification New();
  /// The given values with an empty error.
  static TQALVerification New(bool AIsVerified, const vcl::String& AIssuer, const vcl::String& ALogin,
                              TQALJWTAPIPurpose APurpose, vcl::TDateTime AIssuedAt, vcl::TDateTime AExpiration);
  /// Not verified, everything empty, the error "<class name> <message>" of AException.
  static TQALVerification New(const vcl::Exception& AException);
};

}  // namespace qrl
