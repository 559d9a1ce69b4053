// Test fixture of the script runtime: a host script with the standard routines (their output
// collected in Out) and a scripting context of its own, and a program script hung under it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/Utf.h"
#include "runtime/QvScriptingContext.h"
#include "script/Script.h"
#include "script/ScriptStdLib.h"

namespace scripttest {

class ScriptFixture : public ::testing::Test {
 protected:
  explicit ScriptFixture(int AFrameLimit = 200) : FContext(AFrameLimit) {
    FHost.SetScriptingContext(&FContext);
    script::TfsStdLib::Register(&FHost, [this](const vcl::String& AS) { FOut += vcl::StringToUtf8(AS); });
    FProg.SetParent(&FHost);
    FProg.SetScriptID(u"Main");
  }

  /// Compiles ASource into Prog; a failed compile fails the test with the error.
  bool CompileOk(const std::string& ASource) {
    FProg.Clear();
    FProg.Lines()->SetText(vcl::Utf8ToString(ASource));
    bool ok = FProg.Compile();
    EXPECT_TRUE(ok) << vcl::StringToUtf8(FProg.ErrorPos()) << ": " << vcl::StringToUtf8(FProg.ErrorMsg());
    return ok;
  }

  /// Compiles and runs ASource; the output, or "ERROR <pos>: <message>" for a compile error, or the
  /// output followed by "RAISED: <first line of the message>" for a run-time error.
  std::string RunText(const std::string& ASource) {
    FOut.clear();
    FProg.Clear();
    FProg.Lines()->SetText(vcl::Utf8ToString(ASource));
    if (!FProg.Compile()) return "ERROR " + vcl::StringToUtf8(FProg.ErrorPos()) + ": " + vcl::StringToUtf8(FProg.ErrorMsg());
    try {
      FProg.Execute();
    } catch (const vcl::Exception& e) {
      std::string m = vcl::StringToUtf8(e.Message());
      return FOut + "RAISED: " + m.substr(0, m.find('\r'));
    }
    return FOut;
  }

  qrl::TScriptingContext FContext;
  script::TfsScript FHost;
  script::TfsScript FProg;
  std::string FOut;
};

}  // namespace scripttest
