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
  explicit ScriptFixture(int AFrameLimit = 200) : Context(AFrameLimit) {
    Host.SetScriptingContext(&Context);
    script::TfsStdLib::Register(&Host, [this](const vcl::String& s) { Out += vcl::StringToUtf8(s); });
    Prog.SetParent(&Host);
    Prog.SetScriptID(u"Main");
  }

  /// Compiles ASource into Prog; a failed compile fails the test with the error.
  bool CompileOk(const std::string& ASource) {
    Prog.Clear();
    Prog.Lines()->SetText(vcl::Utf8ToString(ASource));
    bool ok = Prog.Compile();
    EXPECT_TRUE(ok) << vcl::StringToUtf8(Prog.ErrorPos()) << ": " << vcl::StringToUtf8(Prog.ErrorMsg());
    return ok;
  }

  /// Compiles and runs ASource; the output, or "ERROR <pos>: <message>" for a compile error, or the
  /// output followed by "RAISED: <first line of the message>" for a run-time error.
  std::string RunText(const std::string& ASource) {
    Out.clear();
    Prog.Clear();
    Prog.Lines()->SetText(vcl::Utf8ToString(ASource));
    if (!Prog.Compile()) return "ERROR " + vcl::StringToUtf8(Prog.ErrorPos()) + ": " + vcl::StringToUtf8(Prog.ErrorMsg());
    try {
      Prog.Execute();
    } catch (const vcl::Exception& e) {
      std::string m = vcl::StringToUtf8(e.Message());
      return Out + "RAISED: " + m.substr(0, m.find('\r'));
    }
    return Out;
  }

  qrl::TScriptingContext Context;
  script::TfsScript Host;
  script::TfsScript Prog;
  std::string Out;
};

}  // namespace scripttest
