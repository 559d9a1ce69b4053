// The script interpreter against compiled code and against CPython, on five programs that each do
// one kind of work a script does: loops (integer and a little string work, 10 000 000 passes), calls
// and recursion, records and arrays, string building (1 000 000 one-character appends, then a walk
// over the characters) and set and case logic. Each program is written in the script language (run
// by the interpreter, and compiled by Free Pascal with -O2: the first baseline, skipped when fpc is
// not installed) and in Python (run by CPython: the second); all three must print the same line.
// The ratio to the compiled program is the interpreter's cost per statement; the one to CPython, its
// place among interpreters.
//
//   script_bench                      the benchmarks, each program in the three ways
//   script_bench --run NAME           runs program NAME in the interpreter, its output on stdout
//   script_bench --emit DIR           writes NAME.pas (ready for fpc) and NAME.py of every program
//                                     into DIR and prints the names, one a line
// bench/script_vs_python.sh runs the three as whole processes, in paired rounds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "base/Utf.h"
#include "runtime/QvScriptingContext.h"
#include "script/Script.h"
#include "script/ScriptStdLib.h"

namespace {

struct TBenchProgram {
  const char* Name;
  const char* Pascal;  // the script program; fpc gets it after a delphi-mode header
  const char* Python;
};

const TBenchProgram kPrograms[] = {
    {"loops",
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
     "end.\n",
     "def main():\n"
     "    total = 0\n"
     "    s = ''\n"
     "    for i in range(1, 10000001):\n"
     "        n = (i * 7 + 3) % 1000\n"
     "        total = (total + n // 3) % 1000000\n"
     "        if n % 100 == 0:\n"
     "            s = s + chr(65 + n % 26)\n"
     "        if len(s) > 100:\n"
     "            s = s[49:59]\n"
     "    print(total, len(s), s)\n"
     "main()\n"},
    {"calls",
     "function Fib(n: Integer): Integer;\n"
     "begin\n"
     "  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);\n"
     "end;\n"
     "function Gcd(a, b: Integer): Integer;\n"
     "var t: Integer;\n"
     "begin\n"
     "  while b <> 0 do begin t := a mod b; a := b; b := t; end;\n"
     "  Result := a;\n"
     "end;\n"
     "var i, total: Integer;\n"
     "begin\n"
     "  total := 0;\n"
     "  for i := 1 to 300000 do total := (total + Gcd(i, 360360)) mod 1000000;\n"
     "  WriteLn(Fib(25), ' ', total);\n"
     "end.\n",
     "def fib(n):\n"
     "    if n < 2:\n"
     "        return n\n"
     "    return fib(n - 1) + fib(n - 2)\n"
     "def gcd(a, b):\n"
     "    while b != 0:\n"
     "        t = a % b\n"
     "        a = b\n"
     "        b = t\n"
     "    return a\n"
     "def main():\n"
     "    total = 0\n"
     "    for i in range(1, 300001):\n"
     "        total = (total + gcd(i, 360360)) % 1000000\n"
     "    print(fib(25), total)\n"
     "main()\n"},
    {"records",
     "type TItem = record Key, Value: Integer; end;\n"
     "var a: array of TItem; b: array of Integer; i, j, n, total: Integer;\n"
     "begin\n"
     "  n := 200000;\n"
     "  SetLength(a, n); SetLength(b, n);\n"
     "  for i := 0 to n - 1 do\n"
     "  begin\n"
     "    a[i].Key := (i * 7919) mod n; a[i].Value := i mod 1000;\n"
     "  end;\n"
     "  for j := 1 to 5 do\n"
     "    for i := 0 to n - 1 do b[a[i].Key] := b[a[i].Key] + a[i].Value + j;\n"
     "  total := 0;\n"
     "  for i := 0 to n - 1 do total := (total + b[i] * (i mod 7)) mod 1000000007;\n"
     "  WriteLn(total);\n"
     "end.\n",
     "class Item:\n"
     "    __slots__ = ('key', 'value')\n"
     "    def __init__(self):\n"
     "        self.key = 0\n"
     "        self.value = 0\n"
     "def main():\n"
     "    n = 200000\n"
     "    a = [Item() for _ in range(n)]\n"
     "    b = [0] * n\n"
     "    for i in range(n):\n"
     "        a[i].key = (i * 7919) % n\n"
     "        a[i].value = i % 1000\n"
     "    for j in range(1, 6):\n"
     "        for i in range(n):\n"
     "            b[a[i].key] = b[a[i].key] + a[i].value + j\n"
     "    total = 0\n"
     "    for i in range(n):\n"
     "        total = (total + b[i] * (i % 7)) % 1000000007\n"
     "    print(total)\n"
     "main()\n"},
    {"strings",
     "var s: string; i, n: Integer;\n"
     "begin\n"
     "  s := '';\n"
     "  for i := 1 to 1000000 do s := s + Chr(65 + i mod 26);\n"
     "  n := 0;\n"
     "  for i := 1 to Length(s) do if s[i] = 'Z' then n := n + 1;\n"
     "  WriteLn(Length(s), ' ', n, ' ', Copy(s, 500000, 10));\n"
     "end.\n",
     "def main():\n"
     "    s = ''\n"
     "    for i in range(1, 1000001):\n"
     "        s = s + chr(65 + i % 26)\n"
     "    n = 0\n"
     "    for i in range(1, len(s) + 1):\n"
     "        if s[i - 1] == 'Z':\n"
     "            n = n + 1\n"
     "    print(len(s), n, s[499999:500009])\n"
     "main()\n"},
    {"sets",
     "var i, c, a, b, d, e: Integer;\n"
     "begin\n"
     "  a := 0; b := 0; d := 0; e := 0;\n"
     "  for i := 1 to 2000000 do\n"
     "  begin\n"
     "    c := i mod 32;\n"
     "    if c in [1, 3, 5..9, 20, 31] then a := a + 1;\n"
     "    case i mod 7 of\n"
     "      0: b := b + 1;\n"
     "      1, 2: d := d + 2;\n"
     "      3..5: e := e + c;\n"
     "    else\n"
     "      a := a + 2;\n"
     "    end;\n"
     "  end;\n"
     "  WriteLn(a, ' ', b, ' ', d, ' ', e);\n"
     "end.\n",
     "def main():\n"
     "    a = b = d = e = 0\n"
     "    for i in range(1, 2000001):\n"
     "        c = i % 32\n"
     "        if c in {1, 3, 5, 6, 7, 8, 9, 20, 31}:\n"
     "            a = a + 1\n"
     "        m = i % 7\n"
     "        if m == 0:\n"
     "            b = b + 1\n"
     "        elif m == 1 or m == 2:\n"
     "            d = d + 2\n"
     "        elif 3 <= m <= 5:\n"
     "            e = e + c\n"
     "        else:\n"
     "            a = a + 2\n"
     "    print(a, b, d, e)\n"
     "main()\n"},
};

std::string FreePascalSource(const TBenchProgram& AProgram) {
  return std::string("{$mode delphi}\nprogram b;\nuses SysUtils;\n") + AProgram.Pascal;
}

/// Compiles and runs AProgram in the interpreter; its output, or "" with AError set.
std::string RunInterpreter(const TBenchProgram& AProgram, std::string& AError) {
  qrl::TScriptingContext context(1000);
  script::TfsScript host;
  host.SetScriptingContext(&context);
  std::string out;
  script::TfsStdLib::Register(&host, [&](const vcl::String& s) { out += vcl::StringToUtf8(s); });
  script::TfsScript prog;
  prog.SetParent(&host);
  prog.Lines()->SetText(vcl::Utf8ToString(AProgram.Pascal));
  if (!prog.Compile()) {
    AError = vcl::StringToUtf8(prog.ErrorMsg()) + " at " + vcl::StringToUtf8(prog.ErrorPos());
    return {};
  }
  prog.Execute();
  return out;
}

/// The interpreter's output per program, for the baselines to compare theirs with.
std::string& InterpreterOutput(const TBenchProgram& AProgram) {
  static std::string outs[std::size(kPrograms)];
  return outs[&AProgram - kPrograms];
}

void BM_Interpreter(benchmark::State& state, const TBenchProgram* AProgram) {
  std::string out, error;
  for (auto _ : state) out = RunInterpreter(*AProgram, error);
  if (!error.empty()) state.SkipWithError(error.c_str());
  InterpreterOutput(*AProgram) = out;
}

/// Runs a baseline: writes ASource to AFile in a scratch folder, builds it there with ABuild (when
/// given) and times ARun, whose output must be the interpreter's. ATool must be on PATH.
void RunBaseline(benchmark::State& state, const TBenchProgram& AProgram, const char* ATool, const std::string& AFile,
                 const std::string& ASource, const std::string& ABuild, const std::string& ARun) {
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
  const std::string& mine = InterpreterOutput(AProgram);
  if (!mine.empty() && out.str() != mine) state.SkipWithError(("outputs differ: " + out.str() + " / " + mine).c_str());
  std::system(("rm -rf " + dir).c_str());
}

void BM_FreePascalO2(benchmark::State& state, const TBenchProgram* AProgram) {
  RunBaseline(state, *AProgram, "fpc", "b.pas", FreePascalSource(*AProgram), "fpc -O2 -v0 b.pas", "./b");
}

/// The system's CPython (never a version manager's shim).
const char* Python() { return std::system("test -x /usr/bin/python3") == 0 ? "/usr/bin/python3" : "python3"; }

void BM_CPython(benchmark::State& state, const TBenchProgram* AProgram) {
  RunBaseline(state, *AProgram, Python(), "b.py", AProgram->Python, "", std::string(Python()) + " b.py");
}

const TBenchProgram* FindProgram(const char* AName) {
  for (const TBenchProgram& p : kPrograms)
    if (std::strcmp(p.Name, AName) == 0) return &p;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--run") == 0) {
    const TBenchProgram* program = FindProgram(argv[2]);
    if (!program) {
      std::cerr << "no program " << argv[2] << "\n";
      return 2;
    }
    std::string error;
    const std::string out = RunInterpreter(*program, error);
    if (!error.empty()) {
      std::cerr << error << "\n";
      return 1;
    }
    std::cout << out;
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--emit") == 0) {
    for (const TBenchProgram& p : kPrograms) {
      const std::string stem = std::string(argv[2]) + "/" + p.Name;
      std::ofstream(stem + ".pas") << FreePascalSource(p);
      std::ofstream(stem + ".py") << p.Python;
      std::cout << p.Name << "\n";
    }
    return 0;
  }
  for (const TBenchProgram& p : kPrograms) {
    const std::string name = p.Name;
    benchmark::RegisterBenchmark(("BM_Interpreter/" + name).c_str(), BM_Interpreter, &p)
        ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("BM_FreePascalO2/" + name).c_str(), BM_FreePascalO2, &p)
        ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("BM_CPython/" + name).c_str(), BM_CPython, &p)
        ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
