// The certificate fixtures of the driver's tests (tests/driver/certs), found through the source folder
// the build names, so that the tests find them whatever folder they are run from.
#pragma once

#include <filesystem>

#include "TestPaths.h"

namespace hbdtest {

/// The folder of the certificate fixtures: PEM and DER certificates, a private key, the issuer.
inline std::filesystem::path CertFixtures() {
  return std::filesystem::path(mirvanetest::SourceDir()) / "tests" / "driver" / "certs";
}

}  // namespace hbdtest
