#include "runtime/QvLog.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <thread>

#include "LogFixture.h"
#include "StdRegex.h"
#include "base/DateUtils.h"
#include "base/Exceptions.h"
#include "base/IniFiles.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "runtime/QRLTimers.h"

namespace {

using logtest::LogFixture;
using qrl::NewLog;
using qrl::TQvCustomLog;
using qrl::TQvLogSettings;
using vcl::String;

// Frees the log at the end of the scope.
struct LogPtr {
  TQvCustomLog* log;
  ~LogPtr() { log->Free(); }
  TQvCustomLog* operator->() const { return log; }
};

LogPtr MakeLog(const String& AName) { return LogPtr{NewLog<TQvCustomLog>(AName, true)}; }

class Log : public LogFixture {};

TEST_F(Log, NameIsCheckedAndTheLogRegisters) {
  EXPECT_THROW(NewLog<TQvCustomLog>(String(), true), vcl::EAssertionFailed);
  EXPECT_THROW(NewLog<TQvCustomLog>(String(u"a.b"), true), vcl::EAssertionFailed);
  EXPECT_THROW(NewLog<TQvCustomLog>(String(u"a:b"), true), vcl::EAssertionFailed);
  {
    LogPtr log = MakeLog(u"Mine");
    EXPECT_EQ(TQvLogSettings::FindLog(u"Mine"), log.log);
    EXPECT_FALSE(log->Active());  // no configuration: disabled, no targets, logSystem
    EXPECT_EQ(log->Level(), qrl::logSystem);
    EXPECT_TRUE(log->Targets().Empty());
  }
  EXPECT_EQ(TQvLogSettings::FindLog(u"Mine"), nullptr);
}

TEST_F(Log, LineFormatAndStamp) {
  Config("Enabled=1\nLevel=6\n");
  LogPtr log = MakeLog(u"LogsManager");
  vcl::SetNowProvider([] { return vcl::EncodeDateTime(2024, 2, 9, 13, 5, 7, 42); });
  log->WriteEvent(qrl::logInfo, u"text");
  vcl::SetNowProvider(nullptr);
  const std::string thread = vcl::StringToUtf8(qrl::QRLSystem::ThreadIDToHex(qrl::QRLSystem::GetCurrentThreadId(), 4));
  EXPECT_EQ(LogText(), "09.02.2024 13:05:07.042 [5] " + thread + " (LogsManager) text\r\n");
}

TEST_F(Log, LevelThresholdAdmitsEqualAndMoreSevere) {
  Config("Enabled=1\nLevel=3\nTarget=memory\n");
  LogPtr log = MakeLog(u"L");
  log->SetLineFormat(u"%1:s");
  for (int level = qrl::logSystem; level <= qrl::logDebug; ++level)
    log->WriteEvent(static_cast<qrl::TQvLogLevel>(level), u"x");
  EXPECT_EQ(Memory(), u"0 x\r\n1 x\r\n2 x\r\n3 x\r\n");
  // The write operations ignore the enabled flag.
  log->SetEnabled(false);
  log->WriteEvent(qrl::logWarning, u"y");
  EXPECT_EQ(Memory().substr(Memory().size() - 5), u"3 y\r\n");
}

TEST_F(Log, TextIndentAlignsTheTexts) {
  struct Row {
    int indent;
    size_t nameLength;
    std::string expected;
  };
  const Row rows[] = {
      {40, 30, std::string(30, 'n') + " ......... t"},
      {40, 39, std::string(39, 'n') + "  t"},
      {40, 40, std::string(40, 'n') + "  t"},
      {-1, 30, std::string(30, 'n') + " t"},
  };
  for (const Row& row : rows) {
    Config("Enabled=1\nLineFormat=%3:s\nCanFormatText=0\nTarget=memory\nTextIndent=" + std::to_string(row.indent) + "\n");
    LogPtr log = MakeLog(String(row.nameLength, u'n'));
    qrl::GetMonitorList()->Get()->Clear();
    log->WriteEvent(qrl::logSystem, u"t");
    EXPECT_EQ(vcl::StringToUtf8(Memory()), row.expected) << row.indent << "/" << row.nameLength;
  }
}

TEST_F(Log, ContinuationLinesAreIndented) {
  Config("Enabled=1\nLineFormat=%3:s\n");
  LogPtr log = MakeLog(u"L");
  log->WriteEvent(qrl::logSystem, u"a\r\nb\r\nc");
  EXPECT_EQ(LogText(), "L a\r\n  b\r\n  c\r\n");
  log->SetCanFormatText(false);
  log->SetTargets({qrl::ltMemory});
  log->WriteEvent(qrl::logSystem, u"a\r\nb");
  EXPECT_EQ(Memory(), u"L a\r\nb");  // no line break added
}

TEST_F(Log, FormattedWritesAndTheirFailures) {
  Config("Enabled=1\nLineFormat=%3:s\nTarget=memory\nCanFormatText=0\n");
  LogPtr log = MakeLog(u"L");
  struct Row {
    String format;
    String expected;
  };
  const Row rows[] = {
      {u"%d rows of %s", u"L 3 rows of x"},
      {u"%d %d %d", u"L %d %d %d (FmtError!)"},
      {u"%s", u"L %s (FmtError!)"},
  };
  for (const Row& row : rows) {
    qrl::GetMonitorList()->Get()->Clear();
    log->WriteEventFmt(qrl::logSystem, row.format, {3, u"x"});
    EXPECT_EQ(Memory(), row.expected) << vcl::StringToUtf8(row.format);
  }
  // A filtered event is not formatted at all (a bad format would show otherwise).
  qrl::GetMonitorList()->Get()->Clear();
  log->WriteEventFmt(qrl::logDebug, u"%d", {u"not a number"});
  EXPECT_EQ(Memory(), u"");
}

TEST_F(Log, EventAndData) {
  Config("Enabled=1\nLineFormat=%3:s\n");
  LogPtr log = MakeLog(u"L");
  const String data = u"d1\r\nd2";
  log->WriteEventAndData(qrl::logSystem, u"none", data.data(), 0);
  log->WriteEventAndData(qrl::logSystem, u"raw", data.data(), static_cast<int>(data.size()));
  log->WriteEventAndData(qrl::logSystem, u"text", data);
  log->WriteEventAndDataFmt(qrl::logSystem, u"%s!", {u"fmt"}, String(u"x\r\n"));
  EXPECT_EQ(LogText(),
            "L none\r\n"
            "L raw\r\nd1\r\nd2\r\n"
            "L text\r\n  d1\r\n  d2\r\n"
            "L fmt!\r\n  x\r\n  \r\n");
}

TEST_F(Log, ExceptionsMessagesAndSections) {
  Config("Enabled=1\nLineFormat=%3:s\nCanFormatText=0\nTarget=memory\n");
  LogPtr log = MakeLog(u"L");
  auto take = [] {
    String s = Memory();
    qrl::GetMonitorList()->Get()->Clear();
    return s;
  };
  log->WriteException(u"Load", vcl::EConvertError(u"bad"), qrl::logSystem);
  EXPECT_EQ(take(), u"L Error in Load (EConvertError):\r\nbad");
  log->WriteWndMessage(u"Src", qrl::TMessage{0x10, 2, -3, 4}, qrl::logSystem);
  EXPECT_EQ(take(), u"L Src M-$10(16) LP--3 WP-2 Res-4");
  log->EnterSection(u"100%", qrl::logSystem);
  EXPECT_EQ(take(), u"L 100%L -->");
  log->LeaveSection(u"Load", qrl::logSystem);
  log->LeaveSection(u"", qrl::logSystem);
  log->LeaveSection(u"%d", {7}, qrl::logSystem);
  EXPECT_EQ(take(), u"L <-- (Load)L <--L <-- (7)");
}

TEST_F(Log, FineEventsFallBackToTheSystemLogForSevereLevels) {
  Config("[Log.SysLog]\nEnabled=1\nLevel=6\nLineFormat=%3:s\n[Log.Quiet]\nLevel=6\nLineFormat=%3:s\n");
  qrl::InitializeLogsUnit();
  LogPtr quiet = MakeLog(u"Quiet");
  quiet->ExceptionEvent(u"error");
  quiet->WarningEvent(u"warning");
  quiet->CriticalEvent(u"%s!", {u"critical"});
  EXPECT_EQ(Texts("SysLog"), (std::vector<std::string>{"error", "critical!"}));
  EXPECT_TRUE(Texts("Quiet").empty());
}

TEST_F(Log, FineEnterAndLeaveEntries) {
  Config("Enabled=1\nLevel=6\nLineFormat=%3:s\n");
  LogPtr log = MakeLog(u"L");
  log->EnterSectionEvent(u"Open");
  log->EnterSectionEvent(u"Open()");
  log->EnterSectionEvent(u"Go %d", {1});
  log->LeaveSectionEvent(u"Open");
  log->LeaveSectionEvent(u"");
  log->LeaveSectionEvent(u"Go %d", {1});
  EXPECT_EQ(Texts("L"), (std::vector<std::string>{"", "Open()", "-->", "", "Open()", "-->", "", "Go 1", "-->",
                                                   "<-- (Open)", "", "<--", "", "<--", ""}));
}

TEST_F(Log, GroupLogSwitchesAndLevelsItsMembers) {
  Config("[Log.Group]\nLevel=2\n[Log.Member]\nLevel=6\nTarget=memory\nLineFormat=%3:s\nCanFormatText=0\n");
  LogPtr group = MakeLog(u"Group");
  TQvCustomLog* raw = new TQvCustomLog(u"Member", true);
  raw->SetSupperiorLog(group.log);
  raw->AfterConstruction();
  LogPtr member{raw};
  EXPECT_TRUE(member->GetEnabled());  // a member is enabled by default
  EXPECT_FALSE(member->Active());     // but the group is not
  EXPECT_EQ(member->Level(), qrl::logDebug);
  group->SetEnabled(true);
  EXPECT_TRUE(member->Active());
  EXPECT_EQ(member->Level(), qrl::logError);
  member->TextEvent(u"info");
  member->ExceptionEvent(u"error");
  EXPECT_EQ(Memory(), u"Member error");
}

// A group log freed before its members leaves them on their own: each then goes by its own flag
// and level, and writes as a log without a group.
TEST_F(Log, AGroupFreedBeforeItsMembersLeavesThemOnTheirOwn) {
  Config("[Log.Group]\nEnabled=1\nLevel=2\n[Log.Member]\nLevel=6\nTarget=memory\nLineFormat=%3:s\n"
         "CanFormatText=0\n");
  auto* group = NewLog<TQvCustomLog>(String(u"Group"), true);
  TQvCustomLog* raw = new TQvCustomLog(u"Member", true);
  raw->SetSupperiorLog(group);
  raw->AfterConstruction();
  LogPtr member{raw};
  EXPECT_EQ(member->Level(), qrl::logError);
  group->Free();
  EXPECT_EQ(member->SupperiorLog(), nullptr);
  EXPECT_TRUE(member->Active());
  EXPECT_EQ(member->Level(), qrl::logDebug);
  member->TextEvent(u"info");
  EXPECT_EQ(Memory(), u"Member info");
}

// A log is never its own superior, however long the way round: such a superior is refused, the
// log keeps the one it had, and Active and Level still answer.
TEST_F(Log, ASuperiorThatLeadsBackToTheLogIsRefused) {
  Config("[Log.A]\nEnabled=1\nLevel=4\n[Log.B]\nEnabled=1\nLevel=5\n[Log.C]\nEnabled=1\nLevel=6\n");
  LogPtr a = MakeLog(u"A");
  LogPtr b = MakeLog(u"B");
  LogPtr c = MakeLog(u"C");
  b->SetSupperiorLog(a.log);
  c->SetSupperiorLog(b.log);
  struct Case {
    TQvCustomLog* log;
    TQvCustomLog* superior;
  };
  for (const Case& k : {Case{a.log, a.log}, Case{a.log, b.log}, Case{a.log, c.log}, Case{b.log, c.log}}) {
    SCOPED_TRACE(vcl::StringToUtf8(k.log->Name() + u" under " + k.superior->Name()));
    TQvCustomLog* before = k.log->SupperiorLog();
    EXPECT_THROW(k.log->SetSupperiorLog(k.superior), vcl::EArgumentException);
    EXPECT_EQ(k.log->SupperiorLog(), before);
  }
  EXPECT_TRUE(c->Active());
  EXPECT_EQ(c->Level(), qrl::logNotice);
  // Moving a member to another group, or out of any, stays allowed.
  c->SetSupperiorLog(a.log);
  EXPECT_EQ(c->SupperiorLog(), a.log);
  c->SetSupperiorLog(nullptr);
  EXPECT_EQ(c->Level(), qrl::logDebug);
}

TEST_F(Log, ConfigurationNeedsClientAndServer) {
  Config("Enabled=1\nLevel=6\n", /*withServer=*/false);
  LogPtr log = MakeLog(u"L");
  EXPECT_FALSE(log->GetEnabled());
  EXPECT_TRUE(log->Targets().Empty());
  EXPECT_EQ(TQvLogSettings::LogsDirectory(), u"");
}

TEST_F(Log, PerLogKeysAndTheirOverrides) {
  struct Row {
    const char* name;
    std::string config;
    bool enabled;
    int level;
    qrl::TQvLogTargets targets;
  };
  const std::string m = Machine();
  const Row rows[] = {
      {"defaults", "", false, 0, {qrl::ltFile}},
      {"log section", "[Log.L]\nEnabled=1\n", true, 0, {qrl::ltFile}},
      {"word is no number", "[Log.L]\nEnabled=True\n", false, 0, {qrl::ltFile}},
      {"other log", "[Log.Other]\nEnabled=1\n", false, 0, {qrl::ltFile}},
      {"level cut", "Level=9\n", false, 6, {qrl::ltFile}},
      {"level negative", "Level=-1\n", false, 255, {qrl::ltFile}},
      {"targets", "Target= memory ; debugstring\n", false, 0, {qrl::ltMemory, qrl::ltDebugString}},
      {"targets unknown", "Target=disk,screen\n", false, 0, {}},
      {"targets empty", "Target=  \n", false, 0, {qrl::ltFile}},
      {"machine logs", "Level=1\n[" + m + "Logs]\nLevel=2\n", false, 2, {qrl::ltFile}},
      {"order", "[" + m + "Log.L]\nLevel=4\n[Log.L]\nLevel=3\n[" + m + "L]\nLevel=5\n", false, 4, {qrl::ltFile}},
      {"allowed here", "Enabled=1\nAllowedApps=Other;" + vcl::StringToUtf8(vcl::UpperCase(qrl::HostProgramName())) + "\n",
       true, 0, {qrl::ltFile}},
      {"allowed elsewhere", "Enabled=1\nAllowedApps=Other;Host\n", false, 0, {qrl::ltFile}},
  };
  for (const Row& row : rows) {
    Config(row.config);
    LogPtr log = MakeLog(u"L");
    EXPECT_EQ(log->GetEnabled(), row.enabled) << row.name;
    EXPECT_EQ(static_cast<int>(log->Level()), row.level) << row.name;
    EXPECT_EQ(log->Targets().Bits, row.targets.Bits) << row.name;
  }
}

TEST_F(Log, GlobalKeysAndTheMachineSection) {
  Config("MaxLogSize=0x100\nMaxLogFileParts=3\nTextIndent=20\nRefreshConfigurationInterval=5\n"
         "FileNameFormat=%1:s-%2:s.txt\n[" + Machine() + "Logs]\nMaxLogSize=$200\n");
  LogPtr log = MakeLog(u"L");
  EXPECT_EQ(TQvLogSettings::MaxLogSize(), 0x200);
  EXPECT_EQ(TQvLogSettings::MaxLogFileParts(), 3);
  EXPECT_EQ(TQvLogSettings::TextIndent(), 20);
  EXPECT_EQ(TQvLogSettings::LogsDirectory(), FTmp / "logs/");
  EXPECT_EQ(TQvLogSettings::LogFileName(),
            qrl::HostProgramName() + u"-" + vcl::IntToStr(static_cast<int>(::getpid())) + u".txt");

  // Removed keys return to their defaults at the next read.
  Config("");
  LogPtr other = MakeLog(u"Other");
  EXPECT_EQ(TQvLogSettings::MaxLogSize(), 0x40000000);
  EXPECT_EQ(TQvLogSettings::MaxLogFileParts(), 5);
  EXPECT_EQ(TQvLogSettings::TextIndent(), -1);
  EXPECT_EQ(TQvLogSettings::LogFileName().substr(TQvLogSettings::LogFileName().size() - 4), u".log");
}

TEST_F(Log, DefaultFileNameCarriesStampProgramProcessMachineAndEdition) {
  Config("");
  LogPtr log = MakeLog(u"L");
  const std::string name = vcl::StringToUtf8(TQvLogSettings::LogFileName());
  const std::string expected = "^\\d\\d-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d-\\d{3} " +
                               vcl::StringToUtf8(qrl::HostProgramName()) + " " + std::to_string(::getpid()) + " .+ ZEFALux\\.log$";
  EXPECT_TRUE(std::regex_match(name, std::regex(expected))) << name;
  // A file-name format that does not fit its arguments falls back to the default.
  Config("FileNameFormat=%d.log\n");
  LogPtr other = MakeLog(u"Other");
  EXPECT_EQ(TQvLogSettings::LogFileName(), vcl::Utf8ToString(name));
}

TEST_F(Log, ChangedFileNameFormatSwitchesTheFile) {
  Config("Enabled=1\nFileNameFormat=a.log\n");
  LogPtr log = MakeLog(u"L");
  log->WriteEvent(qrl::logSystem, u"first");
  Config("Enabled=1\nFileNameFormat=b.log\n");
  LogPtr other = MakeLog(u"Other");
  log->WriteEvent(qrl::logSystem, u"second");
  EXPECT_NE(FileText(FTmp.Native("logs/a.log")).find("first"), std::string::npos);
  EXPECT_EQ(FileText(FTmp.Native("logs/a.log")).find("second"), std::string::npos);
  EXPECT_NE(FileText(FTmp.Native("logs/b.log")).find("second"), std::string::npos);
}

TEST_F(Log, RotationKeepsTheEntryThatCrossedTheLimit) {
  Config("Enabled=1\nLineFormat=%3:s\nFileNameFormat=r.log\nMaxLogSize=10\nMaxLogFileParts=2\n");
  LogPtr log = MakeLog(u"L");
  const std::string base = FTmp.Native("logs/r.log");
  log->WriteEvent(qrl::logSystem, u"e1 padding");  // 15 bytes: no rotation yet (size before was 0)
  log->WriteEvent(qrl::logSystem, u"e2");          // size before 15 > 10: written, then rotated
  EXPECT_EQ(FileText(base + ".1"), "L e1 padding\r\nL e2\r\n");
  EXPECT_FALSE(std::filesystem::exists(base));
  log->WriteEvent(qrl::logSystem, u"e3");  // a new file
  EXPECT_EQ(FileText(base), "L e3\r\n");
  for (int i = 4; i <= 9; ++i) log->WriteEvent(qrl::logSystem, vcl::String(u"e").append(vcl::IntToStr(i)));
  // Besides the current file at most two parts, the newest first.
  EXPECT_TRUE(std::filesystem::exists(base + ".1"));
  EXPECT_TRUE(std::filesystem::exists(base + ".2"));
  EXPECT_FALSE(std::filesystem::exists(base + ".3"));
  EXPECT_EQ(FileText(base + ".1"), "L e6\r\nL e7\r\nL e8\r\n");
  EXPECT_EQ(FileText(base + ".2"), "L e3\r\nL e4\r\nL e5\r\n");
  EXPECT_EQ(FileText(base), "L e9\r\n");
}

// Any number of parts to keep rotates by the parts present: up to the Integer's limit without a walk
// over every name below it, none for 0 or less (the rotated file goes). A part beyond the limit is
// left alone.
TEST_F(Log, RotationKeepsThePartsTheLimitAllows) {
  static const struct {
    const char* parts;
    std::vector<std::pair<const char*, const char*>> files;  // suffix, content ("" for none)
  } rows[] = {
      {"2147483647",
       {{"", ""},
        {".1", "L e3 padding\r\nL e4\r\n"},
        {".2", "L e1 padding\r\nL e2\r\n"},
        {".3", ""},
        {".4", ""},
        {".5", "old"}}},
      {"101",
       {{"", ""},
        {".1", "L e3 padding\r\nL e4\r\n"},
        {".2", "L e1 padding\r\nL e2\r\n"},
        {".3", ""},
        {".4", ""},
        {".5", "old"}}},
      {"5",
       {{"", ""},
        {".1", "L e3 padding\r\nL e4\r\n"},
        {".2", "L e1 padding\r\nL e2\r\n"},
        {".3", ""},
        {".4", ""},
        {".5", "old"}}},
      {"1", {{"", ""}, {".1", "L e3 padding\r\nL e4\r\n"}, {".2", ""}, {".3", "old"}}},
      {"0", {{"", ""}, {".1", ""}, {".3", "old"}}},
      {"-3", {{"", ""}, {".1", ""}, {".3", "old"}}},
      {"-2147483648", {{"", ""}, {".1", ""}, {".3", "old"}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("MaxLogFileParts=") + row.parts);
    const std::string base = FTmp.Native("logs/r.log");
    for (const char* suffix : {"", ".1", ".2", ".3", ".4", ".5"}) std::filesystem::remove(base + suffix);
    std::ofstream(base + ".3", std::ios::binary) << "old";
    Config(std::string("Enabled=1\nLineFormat=%3:s\nFileNameFormat=r.log\nMaxLogSize=10\nMaxLogFileParts=") +
           row.parts + "\n");
    LogPtr log = MakeLog(u"L");
    for (const char16_t* text : {u"e1 padding", u"e2", u"e3 padding", u"e4"}) log->WriteEvent(qrl::logSystem, text);
    for (const auto& [suffix, content] : row.files) {
      SCOPED_TRACE(base + suffix);
      EXPECT_EQ(std::filesystem::exists(base + suffix), *content != 0);
      if (*content) {
        EXPECT_EQ(FileText(base + suffix), content);
      }
    }
  }
}

// In a folder that can be written but not listed every part is still found and moved, so no part is
// overwritten, whether the parts are looked up by name or found by a listing (a larger limit).
TEST_F(Log, RotationInAFolderThatCannotBeListedKeepsEveryPart) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser lists any folder";
  const std::string folder = FTmp.Native("logs");
  const std::string base = folder + "/r.log";
  for (const char* parts : {"5", "200"}) {
    SCOPED_TRACE(std::string("MaxLogFileParts=") + parts);
    for (const char* suffix : {"", ".1", ".2", ".3", ".4"}) std::filesystem::remove(base + suffix);
    Config(std::string("Enabled=1\nLineFormat=%3:s\nFileNameFormat=r.log\nMaxLogSize=10\nMaxLogFileParts=") +
           parts + "\n");
    LogPtr log = MakeLog(u"L");
    ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);
    {
      const vcl::TScopeExit listable([&] { ::chmod(folder.c_str(), 0755); });
      for (const char16_t* text : {u"e1 padding", u"e2", u"e3 padding", u"e4", u"e5 padding", u"e6"})
        log->WriteEvent(qrl::logSystem, text);
    }
    EXPECT_EQ(FileText(base + ".1"), "L e5 padding\r\nL e6\r\n");
    EXPECT_EQ(FileText(base + ".2"), "L e3 padding\r\nL e4\r\n");
    EXPECT_EQ(FileText(base + ".3"), "L e1 padding\r\nL e2\r\n");
    EXPECT_FALSE(std::filesystem::exists(base + ".4"));
  }
}

TEST_F(Log, MissingFolderSwitchesFileOutputOffUntilFoundAgain) {
  Config("Enabled=1\nTarget=file;memory\nLineFormat=%3:s\nCanFormatText=0\nFileNameFormat=f.log\n");
  LogPtr log = MakeLog(u"L");
  EXPECT_TRUE(TQvLogSettings::FolderAccessible());
  std::filesystem::remove_all(FTmp.Native("logs"));
  log->WriteEvent(qrl::logSystem, u"lost");
  EXPECT_FALSE(TQvLogSettings::FolderAccessible());
  EXPECT_EQ(Memory(), u"L lost");  // memory goes on
  std::filesystem::create_directory(FTmp.Native("logs"));
  log->WriteEvent(qrl::logSystem, u"still off");
  EXPECT_FALSE(std::filesystem::exists(FTmp.Native("logs/f.log")));
  LogPtr other = MakeLog(u"Other");  // a configuration read finds the folder again
  EXPECT_TRUE(TQvLogSettings::FolderAccessible());
  log->WriteEvent(qrl::logSystem, u"back");
  EXPECT_EQ(FileText(FTmp.Native("logs/f.log")), "L back");
}

// The log folder is the shared temporary folder by default: a link or a pipe put in place of the
// log file is neither followed into another file nor waited on.
TEST_F(Log, ALinkOrAPipeInPlaceOfTheLogFileIsNotWrittenThrough) {
  Config("Enabled=1\nTarget=file;memory\nLineFormat=%3:s\nCanFormatText=0\nFileNameFormat=f.log\n");
  LogPtr log = MakeLog(u"L");
  const std::string path = FTmp.Native("logs/f.log");
  {
    std::ofstream(FTmp.Native("victim")) << "mine";
  }
  std::filesystem::create_symlink(FTmp.Native("victim"), path);
  log->WriteEvent(qrl::logSystem, u"through the link");
  EXPECT_EQ(FileText(FTmp.Native("victim")), "mine");
  EXPECT_EQ(Memory(), u"L through the link");  // memory goes on

  std::filesystem::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  LogPtr other = MakeLog(u"Other");  // a configuration read finds the folder again
  log->WriteEvent(qrl::logSystem, u"into the pipe");  // no reader: not waited for
  EXPECT_TRUE(std::filesystem::is_fifo(path));
}

// A disk that fills up in the middle of an entry (here: the process's file-size limit) must not
// leave half of that entry in the file, where the next entry would run on in the same line.
TEST_F(Log, AnEntryCutShortByAFullDiskLeavesNoHalfLineInTheFile) {
  Config("Enabled=1\nLineFormat=%3:s\nFileNameFormat=f.log\n");
  LogPtr log = MakeLog(u"L");
  log->WriteEvent(qrl::logSystem, u"first");
  const std::string path = FTmp.Native("logs/f.log");
  ASSERT_EQ(FileText(path), "L first\r\n");
  {
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    auto* const oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit full = before;
    full.rlim_cur = 14;  // room for five more bytes only
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    log->WriteEvent(qrl::logSystem, u"second, longer than the room left");
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
  }
  EXPECT_FALSE(TQvLogSettings::FolderAccessible());
  LogPtr other = MakeLog(u"Other");  // a configuration read finds the folder again
  log->WriteEvent(qrl::logSystem, u"third");
  EXPECT_EQ(FileText(path), "L first\r\nL third\r\n");
}

// Making a log reads QORVA.CFG. A file that cannot be read just now must not make the making
// fail: an editor rewriting it meanwhile (the reader then finds less than the size it was told),
// or a process that has no file handle left.
TEST_F(Log, ALogIsMadeWhileItsConfigurationCannotBeReadWhole) {
  Config("Enabled=1\nLineFormat=%3:s\nFileNameFormat=f.log\n");
  {
    std::atomic<bool> stop{false};
    std::thread editor([&] {
      std::string text = "[Client]\n[Server]\n[Logs]\nLogsDirectory=" + FTmp.Native("logs") +
                         "\nEnabled=1\nLineFormat=%3:s\nFileNameFormat=f.log\n";
      for (int i = 0; i < 2000; ++i) text += "Key" + std::to_string(i) + "=value\n";
      while (!stop) std::ofstream(FTmp.Native("QORVA.CFG"), std::ios::binary | std::ios::trunc) << text;
    });
    vcl::TScopeExit stopEditor([&] {
      stop = true;
      editor.join();
    });
    for (int i = 0; i < 300; ++i) {
      SCOPED_TRACE(i);
      EXPECT_NO_THROW(MakeLog(u"Edited"));
    }
  }
  Config("Enabled=1\nLineFormat=%3:s\nFileNameFormat=f.log\n");
  LogPtr before = MakeLog(u"Before");
  {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    rlimit none = limit;
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    vcl::TScopeExit restore([&] { ::setrlimit(RLIMIT_NOFILE, &limit); });
    EXPECT_NO_THROW(MakeLog(u"NoHandles"));
  }
  before->WriteEvent(qrl::logSystem, u"still configured");
  EXPECT_EQ(Texts("Before"), std::vector<std::string>{"still configured"});
}

TEST_F(Log, LogsManagerRefreshInterval) {
  struct Row {
    int seconds;
    vcl::Cardinal interval;
  };
  const Row rows[] = {{5, 10000}, {10, 10000}, {120, 120000}};
  qrl::TQvLogsManager* manager = qrl::GetLogsManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->Timer(), nullptr);  // not started in this module
  manager->StartRefreshThread();
  EXPECT_EQ(manager->Timer()->Interval(), 10000u);
  for (const Row& row : rows) {
    Config("RefreshConfigurationInterval=" + std::to_string(row.seconds) + "\n");
    qrl::ReadLogsConfiguration(String());
    EXPECT_EQ(manager->Timer()->Interval(), row.interval) << row.seconds;
  }
}

TEST_F(Log, RefreshReportsAFolderThatBecameAccessible) {
  Config("[Log.LogsManager]\nEnabled=1\nLevel=6\nTarget=memory\nLineFormat=%3:s\nCanFormatText=0\n", true, "later");
  qrl::InitializeLogsUnit();
  EXPECT_FALSE(TQvLogSettings::FolderAccessible());
  std::filesystem::create_directory(FTmp.Native("later"));
  qrl::GetMonitorList()->Get()->Clear();
  qrl::GetLogsManager()->RefreshConfiguration(nullptr);
  EXPECT_EQ(Memory(), u"LogsManager Reading configuration...LogsManager Configuration was read.LogsManager LogsPath " +
                          (FTmp / "later/") + u" was not accessible up till now, part of log could be missing");
}

TEST_F(Log, ConcurrentWritersKeepTheirLinesWhole) {
  Config("Enabled=1\nLineFormat=%3:s\nFileNameFormat=c.log\n");
  LogPtr log = MakeLog(u"L");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) log->WriteEventFmt(qrl::logSystem, u"thread %d entry %d", {t, i});
    });
  // Reconfiguration meanwhile must not tear the formats.
  for (int i = 0; i < 20; ++i) qrl::ReadLogsConfiguration(u"L");
  for (auto& th : threads) th.join();
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1600u);
  for (const std::string& line : lines) ASSERT_TRUE(std::regex_match(line, std::regex("L thread \\d entry \\d+")));
}

// The configuration read made in the constructor already reaches the derived class's reader.
TEST_F(Log, ABatchOfNewLogsLooksForAMissingConfigurationOnce) {
  {
    // Missing as the batch begins: its logs stay unconfigured, even by a file written meanwhile.
    const qrl::TQvLogsConfigurationBatch batch;
    Config("Enabled=1\n");
    LogPtr log = MakeLog(u"L");
    EXPECT_FALSE(log->GetEnabled());
  }
  LogPtr after = MakeLog(u"After");  // the batch is over: reads look again
  EXPECT_TRUE(after->GetEnabled());
  {
    // Present as the batch begins: the reads inside read it.
    const qrl::TQvLogsConfigurationBatch batch;
    LogPtr inside = MakeLog(u"Inside");
    EXPECT_TRUE(inside->GetEnabled());
  }
}

TEST_F(Log, ConstructionReadsTheConfigurationOfTheMostDerivedClass) {
  struct TMine : TQvCustomLog {
    using TQvCustomLog::TQvCustomLog;
    int reads = 0;
    void ReadConfiguration(const vcl::TCustomIniFile& AIni) override {
      TQvCustomLog::ReadConfiguration(AIni);
      ++reads;
    }
  };
  Config("");
  auto* mine = NewLog<TMine>(String(u"Mine"), true);
  EXPECT_EQ(mine->reads, 1);
  LogPtr other = MakeLog(u"Other");
  EXPECT_EQ(mine->reads, 2);  // every later log reconfigures the earlier ones
  auto* silent = NewLog<TMine>(String(u"Silent"), false);
  EXPECT_EQ(silent->reads, 0);
  mine->Free();
  silent->Free();
}

// A log's own configuration read may make and free logs while every log is being configured.
TEST_F(Log, AConfigurationReadMayMakeAndFreeLogs) {
  struct TMaker : TQvCustomLog {
    using TQvCustomLog::TQvCustomLog;
    bool armed = false;
    TQvCustomLog* victim = nullptr;
    std::vector<TQvCustomLog*> made;
    void ReadConfiguration(const vcl::TCustomIniFile& AIni) override {
      TQvCustomLog::ReadConfiguration(AIni);
      if (!armed) return;
      armed = false;
      victim->Free();
      for (int i = 0; i < 20; ++i) made.push_back(NewLog<TQvCustomLog>(u"Made" + vcl::IntToStr(i), true));
    }
  };
  Config("Enabled=1\n");
  auto* maker = NewLog<TMaker>(String(u"Maker"), true);
  maker->victim = NewLog<TQvCustomLog>(String(u"Victim"), true);  // after the maker in the walk
  maker->armed = true;
  qrl::ReadLogsConfiguration(String());
  ASSERT_EQ(maker->made.size(), 20u);
  EXPECT_EQ(TQvLogSettings::FindLog(u"Victim"), nullptr);
  for (TQvCustomLog* made : maker->made) {
    EXPECT_TRUE(made->Active());
    made->Free();
  }
  maker->Free();
}

}  // namespace
