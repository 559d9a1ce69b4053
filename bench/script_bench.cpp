// The script interpreter against compiled code: a loop of 10 000 000 passes with integer work
// (multiplication, div, mod, comparisons) and string work (a function call on a text every pass,
// appending a character and cutting the text now and then), run by the interpreter, and the same
// program compiled by Free Pascal with -O2 (the baseline; skipped when fpc is not installed). Both
// must print the same line. The ratio of the two times is the interpreter's cost per statement.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "base/Utf.h"
#include "runtime/QvScriptingContext.h"
#include "script/Script.h"
#include "script/ScriptStdLib.h"

namespace {

const char kProgram[] =
    "var i, n, total: Integer; s: string;\n"
    "begin\n"
    "  total := 0; s := '';\n"
    "  for i := 1 to 10000000 do\n"
    "  begin\n"
    "    n := (i * 7 + 3) mod 1000;\n"
    "    total := (total + n div 3) mod 1000000;\n"
    "    if n mod 100 = 0 then s := s + Chr(65 + n mod 26);\n"
    "    if Length(s) > 100 then s := Copy(s, 50, 10);\n"
    "  end;\n"
    "  WriteLn(total, ' ', Length(s), ' ', s);\n"
    "end.\n";

std::string& InterpreterOutput() {
  static std::string out;
  return out;
}

void BM_Interpreter(benchmark::State& state) {
  qrl::TScriptingContext context(1000);
  script::TfsScript host;
  host.SetScriptingContext(&context);
  std::string out;
  script::TfsStdLib::Register(&host, [&](const vcl::String& s) { out += vcl::StringToUtf8(s); });
  script::TfsScript prog;
  prog.SetParent(&host);
  prog.Lines()->SetText(vcl::Utf8ToString(kProgram));
  if (!prog.Compile()) {
    state.SkipWithError(vcl::StringToUtf8(prog.ErrorMsg()).c_str());
    return;
  }
  for (auto _ : state) {
    out.clear();
    prog.Execute();
  }
  InterpreterOutput() = out;
}
BENCHMARK(BM_Interpreter)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FreePascalO2(benchmark::State& state) {
  if (std::system("command -v fpc >/dev/null 2>&1") != 0) {
    state.SkipWithError("fpc is not installed");
    return;
  }
  char dirTemplate[] = "/tmp/mv-script-bench-XXXXXX";
  if (!mkdtemp(dirTemplate)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::string dir = dirTemplate;
  std::ofstream(dir + "/b.pas") << "{$mode delphi}\nprogram b;\nuses SysUtils;\n" << kProgram;
  if (std::system(("cd " + dir + " && fpc -O2 -v0 b.pas > fpc.log 2>&1").c_str()) != 0) {
    state.SkipWithError("fpc failed");
    return;
  }
  for (auto _ : state) std::system((dir + "/b > " + dir + "/out.txt").c_str());
  std::stringstream out;
  out << std::ifstream(dir + "/out.txt").rdbuf();
  if (!InterpreterOutput().empty() && out.str() != InterpreterOutput())
    state.SkipWithError(("outputs differ: " + out.str() + " / " + InterpreterOutput()).c_str());
  std::system(("rm -rf " + dir).c_str());
}
BENCHMARK(BM_FreePascalO2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
