// Free Pascal as the reference of tests: a whole program compiled and run in a temporary folder, so
// a test can compare what it prints with what our code gives. Without fpc the comparison is skipped.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "os/TempFolder.h"

namespace fpctest {

/// The whole content of the file at APath; empty when it cannot be read.
inline std::string ReadAll(const std::filesystem::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

/// Whether fpc is on the search path.
inline bool FpcInstalled() { return std::system("command -v fpc >/dev/null 2>&1") == 0; }

/// What became of a program given to Free Pascal.
struct TFpcRun {
  bool Compiled = false;     ///< fpc compiled it
  std::string CompilerLog;   ///< what fpc printed (with -v0: the errors)
  bool Succeeded = false;    ///< it was compiled, ran and ended with exit code 0
  std::string Output;        ///< what the program printed, standard output and error together
};

/// Compiles ASource, a whole program, with `fpc -v0 -O-` in a fresh temporary folder and, once
/// compiled, runs it there.
inline TFpcRun CompileAndRun(const std::string& ASource) {
  ostest::TempFolder tmp;
  const std::filesystem::path dir = tmp.Path();
  {
    std::ofstream src(dir / "t.pas");
    src << ASource;
  }
  TFpcRun r;
  const std::string compile = "cd '" + dir.string() + "' && fpc -v0 -O- t.pas > fpc.log 2>&1";
  r.Compiled = std::system(compile.c_str()) == 0;
  r.CompilerLog = ReadAll(dir / "fpc.log");
  if (!r.Compiled) return r;
  const std::string run = "cd '" + dir.string() + "' && ./t > out.txt 2>&1";
  r.Succeeded = std::system(run.c_str()) == 0;
  r.Output = ReadAll(dir / "out.txt");
  return r;
}

}  // namespace fpctest
