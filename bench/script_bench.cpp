// The script interpreter against compiled code: a loop of 10 000 000 passes with integer work
// (multiplication, div, mod, comparisons) and string work (a function call on a text every pass,
// appending a character and cutting the text now and then), run by the interpreter, and the same
// program compiled by Free Pascal with -O2 (the first baseline; skipped when fpc is not installed)
// and the same program run by CPython (the second). All must print the same line. The ratio to the
// compiled program is the interpreter's cost per statement; the one to CPython, its place among
// interpreters.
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

/// Runs a baseline: writes ASource to AFile in a scratch folder, builds it there with ABuild (when
/// given) and times ARun, whose output must be the interpreter's. ATool must be on PATH.
void RunBaseline(benchmark::State& state, const char* ATool, const std::string& AFile, const std::string& ASource,
                 const std::string& ABuild, const std::string& ARun) {
  if (std::system(("command -v " + std::string(ATool) + " >/dev/null 2>&1").c_str()) != 0) {
    state.SkipWithError((std::string(ATool) + " is not installed").c_str());
    return;
  }
  char dirTemplate[] = "/tmp/mv-script-bench-XXXXXX";
  if (!mkdtemp(dirTemplate)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string dir = dirTemplate;
  std::ofstream(dir + "/" + AFile) << ASource;
  if (!ABuild.empty() && std::system(("cd " + dir + " && " + ABuild + " > build.log 2>&1").c_str()) != 0) {
    state.SkipWithError((ABuild + " failed").c_str());
    return;
  }
  for (auto _ : state) std::system(("cd " + dir + " && " + ARun + " > out.txt").c_str());
  std::stringstream out;
  out << std::ifstream(dir + "/out.txt").rdbuf();
  if (!InterpreterOutput().empty() && out.str() != InterpreterOutput())
    state.SkipWithError(("outputs differ: " + out.str() + " / " + InterpreterOutput()).c_str());
  std::system(("rm -rf " + dir).c_str());
}

void BM_FreePascalO2(benchmark::State& state) {
  RunBaseline(state, "fpc", "b.pas", std::string("{$mode delphi}\nprogram b;\nuses SysUtils;\n") + kProgram,
              "fpc -O2 -v0 b.pas", "./b");
}
BENCHMARK(BM_FreePascalO2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The same program in Python, run by the system's interpreter (never a version manager's shim).
const char kPythonProgram[] =
    "total = 0\n"
    "s = ''\n"
    "for i in range(1, 10000001):\n"
    "    n = (i * 7 + 3) % 1000\n"
    "    total = (total + n // 3) % 1000000\n"
    "    if n % 100 == 0:\n"
    "        s = s + chr(65 + n % 26)\n"
    "    if len(s) > 100:\n"
    "        s = s[49:59]\n"
    "print(total, len(s), s)\n";

void BM_CPython(benchmark::State& state) {
  const char* python = std::system("test -x /usr/bin/python3") == 0 ? "/usr/bin/python3" : "python3";
  RunBaseline(state, python, "b.py", kPythonProgram, "", std::string(python) + " b.py");
}
BENCHMARK(BM_CPython)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
