// The driver module as a host sees it: loaded with dlopen and driven only through its exports.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "hbd/module/Exports.h"

namespace {

std::string ModulePath() {
  // An environment variable set to an empty text counts as unset. The order is environment, then
  // build definition, then a bare file name, which dlopen looks up in the loader's search path.
  if (const char* env = std::getenv("MIRVANE_DRIVER_MODULE"); env != nullptr && *env != '\0') return env;
#ifdef MIRVANE_DRIVER_MODULE
  return MIRVANE_DRIVER_MODULE;
#else
  return "libVelloncourtBank.so";
#endif
}

// The comparison works in both directions: a new export must be added here, and a helper symbol
// that becomes visible fails the test as well.
const std::set<std::string>& ExportNames() {
  static const std::set<std::string> names = {
      "GetDriverName",       "GetDriverID",        "GetBankInfo",       "GetSupportedStructureID",
      "InitDriverProperties", "EditProperties",    "GetPropertiesSize", "GetPropertiesData",
      "SendPaymentOrder",    "ReceiveBankStatement", "GetReceivedData", "GetWhoIsWho",
      "SetExtraProperty"};
  return names;
}

/// The dynamic symbols the module defines, as nm lists them.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
#ifdef MIRVANE_NM
  const std::string nm = MIRVANE_NM;
#else
  const std::string nm = "nm";
#endif
  const std::string command = "'" + nm + "' -D --defined-only '" + path + "'";
  std::set<std::string> symbols;
  FILE* pipe = popen(command.c_str(), "r");
  // An empty set makes the caller's comparison fail, so a tool that could not be started does not
  // pass unnoticed.
  if (pipe == nullptr) return symbols;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream fields(line);
    std::string address, kind, name;
    // A line with fewer than three fields is skipped.
    if (fields >> address >> kind >> name) symbols.insert(name);
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  return symbols;
}

TEST(DriverModule, DefinesExactlyTheThirteenExportsAndNoOtherSymbol) {
  const std::set<std::string> symbols = DefinedDynamicSymbols(ModulePath());
  EXPECT_EQ(symbols, ExportNames());
}

TEST(DriverModule, LoadsAndResolvesEveryExport) {
  // RTLD_NOW binds the functions at load time, so an unresolved one fails here and not at its
  // first call.
  void* module = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  for (const std::string& name : ExportNames()) EXPECT_NE(dlsym(module, name.c_str()), nullptr) << name;
  EXPECT_EQ(dlclose(module), 0);
}

}  // namespace
