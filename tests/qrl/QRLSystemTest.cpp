/*
 * Checks the process, thread and environment queries of QRLSystem on Linux, including the fixed
 * answers to questions that only make sense on Windows. Several results depend on state outside
 * the test: environment variables belong to the whole process, the machine name is kept per
 * thread, and the callstack provider stays installed until it is replaced. The tests therefore set
 * variables through ScopedVar, use new threads where a kept name would disturb them, and remove
 * the provider at the end.
 */
#include "qrl/QRLSystem.h"

#include <pthread.h>

#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "os/Environment.h"
#include "os/Process.h"
#include "qrl/QRLThreadCleanup.h"
#include "vcl/Exceptions.h"

namespace {

using qrl::QRLSystem;
using vcl::String;

// Sets (or, with nullopt, removes) a variable for the life of the object.
class ScopedVar {
 public:
  ScopedVar(const String& name, std::optional<String> value) : FName(name) {
    String old;
    // The old value is read before the change. FOld stays empty if the variable didn't exist,
    // which is not the same as an empty value.
    if (os::Environment::Get(name, old)) FOld = old;
    if (value)
      os::Environment::Set(name, *value);
    else
      os::Environment::Unset(name);
  }
  // A variable that didn't exist is removed again, not set to an empty text; code under test can
  // tell the two apart, as the SESSIONNAME rows below show.
  ~ScopedVar() {
    if (FOld)
      os::Environment::Set(FName, *FOld);
    else
      os::Environment::Unset(FName);
  }

 private:
  String FName;
  std::optional<String> FOld;
};

TEST(QRLSystem, AppIdleTimeIsZeroUntilReset) {
  EXPECT_EQ(QRLSystem::GetAppIdleTime(), 0u);
  QRLSystem::ResetAppIdleTime();
  EXPECT_EQ(QRLSystem::GetAppIdleTime(), 0u);
}

// The size is in bytes and gives two digits for each: 4 pads to 8 digits and 8 to 16. Any other
// size tried here raises an exception.
TEST(QRLSystem, ThreadIDToHex) {
  EXPECT_EQ(QRLSystem::ThreadIDToHex(255, 4), u"000000FF");
  EXPECT_EQ(QRLSystem::ThreadIDToHex(255, 8), u"00000000000000FF");
  EXPECT_EQ(QRLSystem::ThreadIDToHex(0xDEADBEEF12345678ull, 8), u"DEADBEEF12345678");
  for (int size : {2, 0, 16}) {
    try {
      QRLSystem::ThreadIDToHex(255, size);
      FAIL() << size;
    } catch (const vcl::EArgumentOutOfRangeException& e) {
      EXPECT_EQ(e.Message(), u"ASize must be 4 or 8");
    }
  }
}

// The unit changes exactly at 1024, 1048576 and 1073741824. One byte less than a gigabyte is still
// shown in MB and rounds to 1024,00; the largest 32-bit value rounds up to 4,00 GB.
TEST(QRLSystem, WorkingSetSizeHuman) {
  const std::pair<vcl::Cardinal, String> rows[] = {
      {0, u"0 bytes"},          {1023, u"1023 bytes"},   {1024, u"1,00 KB"},
      {1536, u"1,50 KB"},       {1048576, u"1,00 MB"},   {1073741823, u"1024,00 MB"},
      {1073741824, u"1,00 GB"}, {4294967295u, u"4,00 GB"},
  };
  for (const auto& [n, text] : rows) EXPECT_EQ(QRLSystem::WorkingSetSizeHuman(n), text) << n;
  EXPECT_GT(QRLSystem::WorkingSetSize(), 0u);
}

// The first three fields are the variables to set, with nullopt for one that is removed. A
// ZEFA_NET that isn't empty decides both names; otherwise the session and client variables do.
struct SessionRow {
  std::optional<String> net, session, client;
  bool remoteName;      // machine name is host + "." + client
  String machineOverride;
  String clientName;
};

// Each row runs on a new thread, because the machine name is kept per thread.
TEST(QRLSystem, MachineAndClientNames) {
  const String host = os::Process::GetHostName();
  const SessionRow rows[] = {
      {u"PC7", u"RDP-Tcp#3", u"HOME", false, u"PC7", u"PC7"},
      {std::nullopt, u"RDP-Tcp#3", u"HOME", true, u"", u"HOME"},
      {u"", u"RDP-Tcp#3", u"HOME", true, u"", u"HOME"},
      {std::nullopt, u"console", u"HOME", false, u"", u""},
      {std::nullopt, std::nullopt, u"HOME", false, u"", u""},
      {std::nullopt, u"RDP-Tcp#3", std::nullopt, false, u"", u""},
      {std::nullopt, u"", u"HOME", false, u"", u"HOME"},  // empty session: no remote name, yet a client
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    const SessionRow& row = rows[i];
    // The guards last until the end of the row, so the thread below sees these variables for its
    // whole run.
    ScopedVar a(u"ZEFA_NET", row.net), b(u"SESSIONNAME", row.session), c(u"CLIENTNAME", row.client);
    String machine, client;
    // The join comes before the results are compared, so the two strings are no longer being
    // written when they are read.
    std::thread([&] {
      machine = QRLSystem::GetMachineName();
      client = QRLSystem::GetSessionClientName();
    }).join();
    // The override wins, then the remote name, then the bare host. The client is dereferenced only
    // in rows marked remoteName, and those have one.
    const String expected = !row.machineOverride.empty() ? row.machineOverride
                            : row.remoteName              ? host + u"." + *row.client
                                                          : host;
    EXPECT_EQ(machine, expected);
    EXPECT_EQ(client, row.clientName);
  }
}

// The first call keeps FIRST for the thread, and a later change of the variable doesn't alter it.
// Only the clean-up makes the next call read the environment again and find SECOND.
TEST(QRLSystem, NamesAreKeptPerThreadUntilItsCleanUp) {
  qrl::InitializeSystemUnit();
  std::thread([] {
    {
      ScopedVar net(u"ZEFA_NET", String(u"FIRST"));
      EXPECT_EQ(QRLSystem::GetMachineName(), u"FIRST");
    }
    ScopedVar net(u"ZEFA_NET", String(u"SECOND"));
    EXPECT_EQ(QRLSystem::GetMachineName(), u"FIRST");
    EXPECT_EQ(QRLSystem::GetSessionClientName(), u"SECOND");  // not cached
    // Must run on this same thread, since the name to be dropped is its own.
    qrl::RunFinalizeProcs();
    EXPECT_EQ(QRLSystem::GetMachineName(), u"SECOND");
  }).join();
  qrl::FinalizeSystemUnit();
}

TEST(QRLSystem, WindowsFactsHaveFixedAnswers) {
  EXPECT_EQ(QRLSystem::GetWindowsVersion(), qrl::wvUnknown);
  EXPECT_EQ(QRLSystem::GetWindowsVersionStr(), u"");
  EXPECT_FALSE(QRLSystem::WindowsVersionHigherThanVista());
  EXPECT_FALSE(QRLSystem::RunningOnNT());
  EXPECT_TRUE(QRLSystem::IsWindows64bit());
  EXPECT_EQ(QRLSystem::PlatformName(), u"Linux");
  // Filled beforehand to show that the failing call empties all three.
  String user = u"x", domain = u"x", id = u"x";
  EXPECT_FALSE(QRLSystem::GetDomainAndUser(user, domain, id));
  EXPECT_TRUE(user.empty() && domain.empty() && id.empty());
  EXPECT_FALSE(QRLSystem::IsLoggedInDomain());
  EXPECT_EQ(QRLSystem::GetAccessToken(), 0u);
  EXPECT_EQ(QRLSystem::GetIdleTime(), 0u);
  EXPECT_FALSE(QRLSystem::ForceForegroundWindow(1));
  // A search from the end limited to position 0 finds the text only as a prefix.
  EXPECT_EQ(QRLSystem::OperationSystemVersionName().rfind(u"Linux ", 0), 0u);
  EXPECT_NE(QRLSystem::OperationSystemVersion().find(u" Build: "), String::npos);
  EXPECT_TRUE(QRLSystem::ODS(u"ignored"));
  EXPECT_TRUE(QRLSystem::ODSD(1));
  EXPECT_TRUE(QRLSystem::ODS(u"%d files", {3}));
  EXPECT_TRUE(QRLSystem::ODSD(u"%s", {u"x"}));
  // The exception shows that the arguments really are formatted, although the output itself isn't
  // checked.
  EXPECT_THROW(QRLSystem::ODSD(u"%d", {u"not a number"}), vcl::EConvertError);
}

// The stack is available only with a provider installed and only for the calling thread's own id.
TEST(QRLSystem, CallstackOnlyOfTheCallingThread) {
  const auto self = static_cast<vcl::NativeUInt>(pthread_self());
  EXPECT_EQ(QRLSystem::GetCallstack(self), u"");  // no provider
  QRLSystem::SetRetrieveCallstack([](vcl::NativeUInt) { return String(u"frames"); });
  EXPECT_EQ(QRLSystem::GetCallstack(self), u"frames");
  vcl::NativeUInt other = 0;
  std::thread t([&] { other = static_cast<vcl::NativeUInt>(pthread_self()); });
  t.join();
  // The provider would answer "frames" for any id, so the empty result shows that the id is
  // compared with the caller's first.
  EXPECT_EQ(QRLSystem::GetCallstack(other), u"");
  // The provider outlives the test unless it is removed here.
  QRLSystem::SetRetrieveCallstack(nullptr);
  EXPECT_EQ(QRLSystem::GetCallstack(self), u"");
}

TEST(QRLSystem, EnvironmentAndFolders) {
  // References to other variables are replaced on reading, and a name that isn't set, such as
  // QRL_NONE, stays in the text with its percent signs.
  ScopedVar a(u"QRL_TEST_A", String(u"x")), b(u"QRL_TEST_B", String(u"%QRL_TEST_A%y%QRL_NONE%"));
  EXPECT_EQ(QRLSystem::GetEnvironmentVariable(u"QRL_TEST_B"), u"xy%QRL_NONE%");
  EXPECT_EQ(QRLSystem::GetEnvironmentVariable(u"QRL_TEST_MISSING"), u"");
  EXPECT_TRUE(QRLSystem::SetEnvironmentVar(u"QRL_TEST_A", u"z"));
  // The same variable now reads differently because only the one it refers to has changed.
  EXPECT_EQ(QRLSystem::GetEnvironmentVariable(u"QRL_TEST_B"), u"zy%QRL_NONE%");
  // A name can't contain the equals sign that separates it from the value.
  EXPECT_FALSE(QRLSystem::SetEnvironmentVar(u"BAD=NAME", u"z"));

  ScopedVar data(u"XDG_DATA_HOME", String(u"/data/home"));
  EXPECT_EQ(QRLSystem::GetUserZefaAppDataPath(), u"/data/home/Zefa Software");
  EXPECT_EQ(QRLSystem::GetTempDir().back(), u'/');

  EXPECT_EQ(QRLSystem::GetDefaultBrowser(), u"");
}

// A lone decimal comma, with or without a minus, reads as 0. A point, a second minus, a trailing
// space or an empty text is refused.
TEST(QRLSystem, TextToFloatReadsABareSeparatorAsZero) {
  const vcl::TFormatSettings fs = vcl::TFormatSettings::Czech();
  struct Row {
    const char16_t* text;
    bool ok;
    double value;
  };
  const Row rows[] = {
      {u",", true, 0}, {u"-,", true, 0}, {u"1,5", true, 1.5}, {u"-2,25", true, -2.25},
      {u"x", false, 7}, {u".", false, 7}, {u"--,", false, 7}, {u", ", false, 7}, {u"", false, 7},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text)));
    // 7 is in no valid row, so a refused text must be seen to leave the number untouched.
    double v = 7;
    EXPECT_EQ(QRLSystem::TextToFloat(row.text, v, fs), row.ok);
    EXPECT_EQ(v, row.value);
    // Currency keeps four decimal places, so 70000 scaled is 7.
    vcl::Currency c = vcl::Currency::FromScaled(70000);
    EXPECT_EQ(QRLSystem::TextToFloat(row.text, c, fs), row.ok);
    if (row.ok) {
      EXPECT_EQ(c.ToDouble(), row.value);
    }
  }
  double v = 7;
  EXPECT_FALSE(QRLSystem::TextToFloat(nullptr, v, fs));
}

TEST(QRLSystem, IdentityAndNotImplemented) {
  EXPECT_EQ(QRLSystem::GetCurrentProcessId(), static_cast<vcl::NativeUInt>(getpid()));
  EXPECT_TRUE(QRLSystem::IsMainThread());
  // Starts as true, so the check passes only if the other thread has really stored false.
  bool inOther = true;
  std::thread([&] { inOther = QRLSystem::IsMainThread(); }).join();
  EXPECT_FALSE(inOther);
  // The address of any function will do; the answer names the module that contains it.
  EXPECT_NE(QRLSystem::GetDLLName(reinterpret_cast<const void*>(&QRLSystem::NotImplemented)), u"");
  try {
    QRLSystem::NotImplemented();
  } catch (const vcl::ENotImplemented& e) {
    EXPECT_EQ(e.Message(), u"not implemented");
  }
}

}  // namespace
