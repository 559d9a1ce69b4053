// Test helper of the seam's lowest layer: the tests' temporary folder (plain std types only, like
// the layer it tests).
#pragma once

#include "TestTempFolder.h"

namespace systest {

class TestFolder : public mirvanetest::TempFolder {
 public:
  TestFolder() : mirvanetest::TempFolder("mv-sys-test-") {}
};

}  // namespace systest
