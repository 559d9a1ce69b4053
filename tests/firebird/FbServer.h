// A Firebird server of the tests' own: a configuration folder under the system's temporary folder
// (its own firebird.conf, security database, lock folder and port on the loopback interface, the
// installed engine's plugins and messages linked in), the server process started from it and
// stopped again. A server the system runs (port 3050, its own configuration) is neither used nor
// disturbed.
#pragma once

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestTempFolder.h"
#include "base/Exceptions.h"
#include "base/Utf.h"
#include "firebird/FbConnection.h"
#include "os/Exec.h"
#include "os/Process.h"

namespace fbdb::test {

class TFbServer {
 public:
  /// The installed engine's folder and programs (Debian's layout).
  static constexpr const char* kEngineRoot = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
  static constexpr const char* kServer = "/usr/sbin/firebird";
  static constexpr const char* kIsql = "/usr/bin/isql-fb";
  static constexpr const char* kPassword = "zkouska1";

  /// Prepares the folder, creates the security database with SYSDBA, starts the server and waits
  /// until it answers (at most 20 seconds). Raises vcl::Exception with the reason when it cannot.
  TFbServer() {
    std::filesystem::create_directory(FDir / "lock");
    for (const char* name : {"plugins", "intl", "firebird.msg", "plugins.conf", "lib", "UDF"})
      std::filesystem::create_symlink(std::filesystem::path(kEngineRoot) / name, FDir / name);
    // A port of this process and this server: several test programs and servers run at once.
    static int instances = 0;
    FPort = 20000 + static_cast<int>((os::Process::GetCurrentProcessId() * 4 + instances++) % 40000);
    std::ofstream(FDir / "firebird.conf") << "RemoteServicePort = " << FPort << "\n"
                                          << "RemoteBindAddress = 127.0.0.1\n"
                                          << "SecurityDatabase = " << (FDir / "security.fdb").string() << "\n"
                                          << "AuthServer = Srp\nAuthClient = Srp\nUserManager = Srp\n";
    std::ofstream(FDir / "databases.conf");
    std::ofstream(FDir / "init.sql") << "CREATE DATABASE '" << (FDir / "security.fdb").string() << "';\n"
                                     << "CREATE USER SYSDBA PASSWORD '" << kPassword << "';\nCOMMIT;\n";
    // The security database is made by the engine embedded in isql, reading this folder's
    // configuration; the tests' own process keeps the installed one.
    std::string output;
    const int32_t code = os::Exec::RunCaptured(
        Env({kIsql, "-user", "SYSDBA", "-q", "-i", (FDir / "init.sql").string()}), output);
    if (code != 0 || !std::filesystem::exists(FDir / "security.fdb"))
      throw vcl::Exception(u"security database not created: " + vcl::Utf8ToString(output));
    os::Exec::TStartOptions options;
    options.EndWithCaller = true;
    FPid = os::Exec::StartWith(Env({kServer}), options);
    try {
      WaitUntilAnswering();
    } catch (const vcl::Exception&) {
      Stop();  // no server is left behind by a start that failed
      throw;
    }
  }
  /// Stops the server and removes the folder.
  ~TFbServer() { Stop(); }
  TFbServer(const TFbServer&) = delete;
  TFbServer& operator=(const TFbServer&) = delete;

  /// Connection parameters of the database file AFile of the server.
  TFbConnectParams Database(const std::filesystem::path& AFile) const {
    TFbConnectParams params;
    params.Database = vcl::Utf8ToString("127.0.0.1/" + std::to_string(FPort) + ":" + AFile.string());
    params.Password = vcl::Utf8ToString(kPassword);
    return params;
  }

 private:
  /// Whether the process APid has ended (it is gone or waits to be collected).
  static bool Ended(int32_t APid) {
    std::ifstream stat("/proc/" + std::to_string(APid) + "/stat");
    std::string pid, name, state;
    return !(stat >> pid >> name >> state) || state == "Z";
  }
  /// SIGTERM, at most three seconds for the server to end, SIGKILL when it has not (a server
  /// that lost a client mid-transaction may linger); then collects it.
  void Stop() noexcept {
    if (FPid > 0) {
      ::kill(FPid, SIGTERM);
      for (int i = 0; i < 30 && !Ended(FPid); ++i) os::Process::Sleep(100);
      if (!Ended(FPid)) ::kill(FPid, SIGKILL);
      try {
        os::Exec::Wait(FPid);
      } catch (const vcl::Exception&) {
        // already collected
      }
      FPid = 0;
    }
  }
  std::vector<vcl::String> Env(std::initializer_list<std::string> AArgs) const {
    std::vector<vcl::String> argv = {u"/usr/bin/env", vcl::Utf8ToString("FIREBIRD=" + FDir.string()),
                                     vcl::Utf8ToString("FIREBIRD_LOCK=" + (FDir / "lock").string())};
    for (const std::string& a : AArgs) argv.push_back(vcl::Utf8ToString(a));
    return argv;
  }
  void WaitUntilAnswering() {
    // The server's security database is always there: attaching to it proves the server listens.
    const TFbConnectParams probe = Database(FDir / "none.fdb");
    vcl::String last;
    for (int i = 0; i < 200; ++i) {
      try {
        TFbConnection::Open(probe);
      } catch (const vcl::Exception& E) {
        last = E.Message();
        // An answer about the missing file comes from the server: it is up.
        if (last.find(u"none.fdb") != vcl::String::npos) return;
      }
      os::Process::Sleep(100);
    }
    throw vcl::Exception(u"the server did not answer: " + last);
  }

  mirvanetest::TempFolder FFolder{"fbserver."};  // removed after the destructor's Stop
  std::filesystem::path FDir{FFolder.Path()};
  int FPort = 0;
  int32_t FPid = 0;
};

}  // namespace fbdb::test
