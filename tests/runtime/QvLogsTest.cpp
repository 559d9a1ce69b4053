/*
 * Runs the logs unit from configuration text and checks what its logs write, filter and report. A
 * test first calls Start, which hands over the text and initializes the unit; only then do the
 * global log pointers, such as SysLog, lead to usable logs. Entries are then made on the logs
 * directly or through the CFxLog wrappers, and read back as the whole log text, as one log's lines
 * or from the memory monitor. Settings changed in mid-test take effect only after
 * ReadLogsConfiguration. FinalizeLogsUnit sets SysLog back to null and empties the registry, so
 * logs have to be examined before it.
 */
#include "runtime/QvLogs.h"

#include <stdexcept>

#include "LogFixture.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"

namespace {

using logtest::LogFixture;
using qrl::CFxLog;
using vcl::String;

// Stand-ins for the platform error: known by its class name, its code kept as help context.
class FakeQvError : public vcl::Exception {
 public:
  // Takes the code first, while the base constructor takes the message first and the code second.
  FakeQvError(int ACode, String AMessage) : vcl::Exception(std::move(AMessage), ACode) {}
  String ClassName() const override { return u"QvError"; }
};
// Is a FakeQvError to C++ but reports another class name. With code 1107 it must still be logged,
// which shows that the code exclusion goes by the reported name and not by the C++ type.
class FakeDerivedError : public FakeQvError {
 public:
  using FakeQvError::FakeQvError;
  String ClassName() const override { return u"QvDerivedError"; }
};
using vcl::Exception;
// One name is the beginning of the other, yet neither class derives from the other. Exclusion by
// part of a name would therefore drop EIdSocket together with EIdSocketError.
VCL_DECLARE_EXCEPTION(EIdSocket, Exception);
VCL_DECLARE_EXCEPTION(EIdSocketError, Exception);

class NamedLogs : public LogFixture {
 protected:
  // The text has to be set before the unit is initialized, because the tests rely on its settings
  // at once, without a separate ReadLogsConfiguration.
  void Start(const std::string& AConfig) {
    Config(AConfig);
    qrl::InitializeLogsUnit();
  }
};

TEST_F(NamedLogs, EightyFourLogsInTheirOrderWithTheirGroups) {
  Start("");
  const auto names = qrl::TQvLogSettings::RegisteredLogNames();
  ASSERT_EQ(names.size(), 84u);
  // A few positions, counted from 0 up to the last at 83, pin the order; a log inserted in between
  // shifts the later ones and fails here even if the total is adjusted.
  EXPECT_EQ(names[0], u"SysLog");
  EXPECT_EQ(names[9], u"SQL");
  EXPECT_EQ(names[22], u"LogsManager");
  EXPECT_EQ(names[57], u"UnusedNumbers/Cleaner");
  EXPECT_EQ(names[83], u"HeaderAndRowsAmounts");
  struct Row {
    qrl::TQvCustomLog* member;
    qrl::TQvCustomLog* group;
  };
  // Each row pairs a log with the group it must report; nullptr marks a log that belongs to no
  // group.
  const Row rows[] = {
      {qrl::PersistLoad, qrl::SQL},         {qrl::PersistActionWrite, qrl::SQL},
      {qrl::WindowsInfo, qrl::WindowsInfo_TaskGroup}, {qrl::ZOrderInfo, qrl::WindowsInfo_TaskGroup},
      {qrl::ZefaBI, qrl::ZefaBI_Group},     {qrl::UnusedNumbers_Client, qrl::UnusedNumbers},
      {qrl::NPS, qrl::NPS_Group},           {qrl::DataProtectionReportExport, qrl::DataProtection_Group},
      {qrl::RollOperation, qrl::Rolls_Group}, {qrl::WA_RESTApplication_Security, qrl::WA_Monitoring},
      {qrl::SysLog, nullptr},               {qrl::TCP, nullptr},
  };
  for (const Row& row : rows) EXPECT_EQ(row.member->SupperiorLog(), row.group) << vcl::StringToUtf8(row.member->Name());
  // Class defaults.
  EXPECT_EQ(qrl::SysLog->GetDefaultLevel(), qrl::logWarning);
  EXPECT_EQ(qrl::RestoreData->GetDefaultLevel(), qrl::logInfo);
  EXPECT_EQ(qrl::FailedQueries->GetDefaultLevel(), qrl::logError);
  EXPECT_EQ(qrl::Oracle->Targets().Bits, qrl::TQvLogTargets({qrl::ltMemory}).Bits);
  // SysLog is where other logs fall back to, so it has no fallback of its own.
  EXPECT_EQ(qrl::SysLog->GetFallbackLog(), nullptr);
  EXPECT_EQ(qrl::TCP->GetFallbackLog(), qrl::SysLog);

  qrl::FinalizeLogsUnit();
  EXPECT_EQ(qrl::SysLog, nullptr);
  EXPECT_TRUE(qrl::TQvLogSettings::RegisteredLogNames().empty());
}

TEST_F(NamedLogs, GroupMembersAreEnabledByDefault) {
  // The section spells the group with a tilde where the C++ variable has an underscore. Only the
  // group is switched on; WindowsInfo has no section and becomes active through it.
  Start("[Log.WindowsInfo~TaskGroup]\nEnabled=1\n");
  EXPECT_TRUE(qrl::WindowsInfo->Active());
  // GetEnabled reports the log's own switch, whereas Active also needs the group to be enabled.
  EXPECT_TRUE(qrl::PersistLoad->GetEnabled());
  EXPECT_FALSE(qrl::PersistLoad->Active());  // its group SQL is not enabled
}

TEST_F(NamedLogs, GroupLogNeverWrites) {
  Start("[Log.SQL]\nEnabled=1\nLevel=6\n");
  // The group is enabled at level 6, so neither its switch nor its level explains the empty
  // output: being a group does.
  qrl::SQL->WriteEvent(qrl::logSystem, u"x");
  EXPECT_EQ(LogText(), "");
}

TEST_F(NamedLogs, ErrorLogExclusionsCompareWholeItems) {
  // LineFormat=%3:s keeps only the format argument with index 3, the entry's text, so that lines
  // can be compared exactly. No exclusion lists are given, so the rows below meet the default
  // ones.
  Start("[Log.FailedQueries]\nEnabled=1\nLevel=6\nLineFormat=%3:s\n");
  struct Row {
    const char* name;
    std::unique_ptr<std::exception> e;
    bool logged;
  };
  // Exclusion needs a whole item: 1107 is dropped, but 15, which merely occurs inside an excluded
  // code, is logged, and so is code 0.
  Row rows[] = {
      {"excluded class", std::make_unique<vcl::EAbort>(u"x"), false},
      {"part of an excluded name", std::make_unique<EIdSocket>(u"x"), true},
      {"whole excluded name", std::make_unique<EIdSocketError>(u"x"), false},
      {"excluded code", std::make_unique<FakeQvError>(1107, u"x"), false},
      {"code inside an excluded code", std::make_unique<FakeQvError>(15, u"x"), true},
      {"converted error, code 0", std::make_unique<FakeQvError>(0, u"x"), true},
      {"derived class under another name", std::make_unique<FakeDerivedError>(1107, u"x"), true},
      {"foreign exception", std::make_unique<std::runtime_error>("x"), true},
  };
  for (const Row& row : rows) EXPECT_EQ(qrl::FailedQueries->IsLogged(*row.e), row.logged) << row.name;

  // A null exception is accepted and adds no lines: the expected list begins with the QvError
  // entry.
  qrl::FailedQueries->LogException(nullptr);
  const FakeQvError error(42, u"Nelze uložit");
  qrl::FailedQueries->LogException(&error);
  const vcl::EConvertError convert(u"bad");
  qrl::FailedQueries->LogException(&convert);
  // Only the QvError entry has a Code line. The message texts are missing from this list because
  // they stand on indented lines of their own, which the whole log text is searched for below.
  EXPECT_EQ(Texts("FailedQueries"),
            (std::vector<std::string>{"QvError exception", "-----", "Message:", "Code: 42", "-----", "",
                                      "EConvertError exception", "-----", "Message:", "-----", ""}));
  EXPECT_NE(LogText().find("Message:\r\n  Nelze uložit\r\n"), std::string::npos);
  EXPECT_NE(LogText().find("Message:\r\n  bad\r\n"), std::string::npos);
}

TEST_F(NamedLogs, ErrorLogListsComeFromTheConfiguration) {
  // Configured lists replace the defaults instead of extending them: EAbort and code 1107,
  // excluded in the previous test, are logged here.
  Start("[Log.FailedQueries]\nExcludedExceptionClasses=EConvertError\nExcludedQvErrorCodes=7;8\n");
  // Names are kept in upper case, and an exception reporting EConvertError still matches.
  EXPECT_EQ(qrl::FailedQueries->ExcludedExceptionClasses(), u"ECONVERTERROR");
  EXPECT_FALSE(qrl::FailedQueries->IsLogged(vcl::EConvertError(u"x")));
  EXPECT_TRUE(qrl::FailedQueries->IsLogged(vcl::EAbort(u"x")));
  EXPECT_FALSE(qrl::FailedQueries->IsLogged(FakeQvError(8, u"x")));
  EXPECT_TRUE(qrl::FailedQueries->IsLogged(FakeQvError(1107, u"x")));
}

TEST_F(NamedLogs, ProfileEvents) {
  Start("[Log.ProfilingSQL]\nEnabled=1\nLevel=6\nLineFormat=%3:s\nSQLOutputLength=12\n");
  const vcl::TGUID cls = vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}");
  // The cut to 12 characters takes SELECT (6), CR LF (2) and "* FR" (4). CR LF then becomes one
  // blank, leaving the 11 characters "SELECT * FR".
  qrl::ProfilingSQL->WriteProfileEvent(qrl::logInfo, u"SELECT\r\n* FROM T WHERE", 42, cls, -1, false);
  // The fifth argument is written after a letter, O for true and C for false, padded to two
  // places: 3 gives "O 3" and 12 gives "C12". With -1, as in the first call, the whole mark is
  // left out.
  qrl::ProfilingSQL->WriteProfileEvent(qrl::logInfo, u"UPDATE", 7, cls, 3, true);
  qrl::ProfilingSQL->WriteProfileEvent(qrl::logInfo, u"X", 7, cls, 12, false);
  EXPECT_EQ(Texts("ProfilingSQL"), (std::vector<std::string>{"0000000042 GX2MA0HFLBRWU0D3CPNSNEYHXW SELECT * FR",  // CR LF counted before it became a blank
                                                             "0000000007 GX2MA0HFLBRWU0D3CPNSNEYHXW O 3 UPDATE",
                                                             "0000000007 GX2MA0HFLBRWU0D3CPNSNEYHXW C12 X"}));
  // The default when the section sets no Threshold. The events above carry 42 and 7 and were
  // written all the same, so WriteProfileEvent does not itself hold back smaller values.
  EXPECT_EQ(qrl::ProfilingSQL->Threshold(), 60000u);
}

TEST_F(NamedLogs, WholeSqlTextWithLengthZero) {
  Start("[Log.ProfilingSQL]\nEnabled=1\nLevel=6\nLineFormat=%3:s\nSQLOutputLength=0\nThreshold=5\n");
  // Length 0 means no cut, not an empty text: all 15 characters are expected.
  qrl::ProfilingSQL->WriteProfileEvent(qrl::logInfo, u"SELECT * FROM T", 1, vcl::TGUID{}, -1, false);
  EXPECT_EQ(Texts("ProfilingSQL"), (std::vector<std::string>{"0000000001 00000000000000000000000000 SELECT * FROM T"}));
  EXPECT_EQ(qrl::ProfilingSQL->Threshold(), 5u);
}

TEST_F(NamedLogs, WindowMessageFilters) {
  struct Row {
    std::string config;
    vcl::Cardinal msg;
    const char16_t* source;
    bool written;
  };
  // Both bounds are inclusive: 10 passes a minimum of 10, and 0x20 passes a maximum of 0x20 where
  // 0x21 does not. Bounds may be written in hexadecimal, and SourceContain respects case.
  const Row rows[] = {
      {"", 5, u"any", true},
      {"MinWinMsg=10\n", 5, u"any", false},
      {"MinWinMsg=10\n", 10, u"any", true},
      {"MaxWinMsg=0x20\n", 0x21, u"any", false},
      {"MaxWinMsg=0x20\n", 0x20, u"any", true},
      {"SourceContain=Grid\n", 5, u"TGrid.Paint", true},
      {"SourceContain=Grid\n", 5, u"tgrid.paint", false},
  };
  for (const Row& row : rows) {
    Start("[Log.WinMsg]\nEnabled=1\nLevel=6\nTarget=memory\nCanFormatText=0\nLineFormat=%3:s\n" + row.config);
    // Empties the monitor so that an entry from an earlier row cannot pass for this row's message.
    qrl::GetMonitorList()->Get()->Clear();
    qrl::WinMsg->WriteWndMessage(row.source, qrl::TMessage{row.msg, 0, 0, 0}, qrl::logInfo);
    EXPECT_EQ(!Memory().empty(), row.written) << row.config << row.msg;
    // Each row calls Start again, so the unit is closed here first.
    qrl::FinalizeLogsUnit();
  }
}

TEST_F(NamedLogs, DebuggerSections) {
  Start("[Log.Debugger]\nSections=*\n");
  EXPECT_TRUE(qrl::Debugger->IsDebuggerEnabled(u"anything"));
  // Config alone changes only the text; the log keeps its old sections until the next
  // ReadLogsConfiguration.
  Config("[Log.Debugger]\nSections=Beta; alpha\n");
  qrl::ReadLogsConfiguration(String());
  EXPECT_FALSE(qrl::Debugger->IsDebuggerEnabled(u"anything"));
  EXPECT_TRUE(qrl::Debugger->IsDebuggerEnabled(u"ALPHA"));
  // Blanks around items are trimmed and the list is sorted without regard to case: an ordinal sort
  // would put "Beta" before "alpha".
  EXPECT_EQ(qrl::Debugger->Sections(), (std::vector<String>{u"alpha", u"Beta"}));
  Config("");
  qrl::ReadLogsConfiguration(String());
  // Without a Sections entry no section stays enabled; the earlier list does not survive the
  // reading.
  EXPECT_FALSE(qrl::Debugger->IsDebuggerEnabled(u"alpha"));

  Config("[Log.Debugger]\nEnabled=1\nLevel=6\nLineFormat=%3:s\nDebuggerLineFormat=%s|%s|%s\n");
  qrl::ReadLogsConfiguration(String());
  const String data = u"payload";
  // The format receives type, id and text, although the call passes the id first. The data length
  // counts characters, 7 for "payload", and the data follows on a line of its own.
  qrl::Debugger->WriteDebuggerEvent(u"id", u"type", u"text", data.data(), static_cast<int>(data.size()));
  EXPECT_EQ(LogText(), "Debugger type|id|text\r\npayload\r\n");
}

TEST_F(NamedLogs, FineLevelEntryPoints) {
  Start("[Log.Scripting]\nEnabled=1\nLevel=6\nLineFormat=%3:s\n[Log.SysLog]\nEnabled=1\nLevel=6\nLineFormat=%3:s\n");
  CFxLog::Log(qrl::Scripting, qrl::llEnter, u"Open()");
  // Parentheses are added only if missing, so both calls write "Open()". Entering writes a blank
  // line, the name and an arrow; leaving writes the arrow back and a blank line.
  CFxLog::Log(qrl::Scripting, qrl::llEnter, u"Open");
  CFxLog::Log(qrl::Scripting, qrl::llLeave, u"Open");
  // A formatted leave entry drops its text and writes the bare arrow.
  CFxLog::LogFmt(qrl::Scripting, qrl::llLeave, u"dropped %d", {1});
  CFxLog::Log(qrl::Scripting, qrl::llText, u"%d items", {3});
  CFxLog::Log(qrl::Scripting, qrl::llText, [] { return String(u"lazy"); });
  // Log ignores a null log, while LogFmt asserts on it.
  CFxLog::Log(nullptr, qrl::llText, u"nothing");
  EXPECT_THROW(CFxLog::LogFmt(nullptr, qrl::llText, u"x", {}), vcl::EAssertionFailed);
  EXPECT_EQ(Texts("Scripting"), (std::vector<std::string>{"", "Open()", "-->", "", "Open()", "-->", "<-- (Open)", "",
                                                          "<--", "", "3 items", "lazy"}));

  // An inactive log: severe entries go to the system log; the formatted Log has no fallback.
  CFxLog::Log(qrl::TCP, qrl::llException, u"to syslog");
  CFxLog::LogFmt(qrl::TCP, qrl::llCritical, u"%s", {u"fmt to syslog"});
  CFxLog::Log(qrl::TCP, qrl::llCritical, u"%s", {u"not written"});
  CFxLog::Log(qrl::TCP, qrl::llWarning, u"not severe");
  EXPECT_EQ(Texts("SysLog"), (std::vector<std::string>{"to syslog", "fmt to syslog"}));
}

TEST_F(NamedLogs, LazyTextIsBuiltOnlyWhenWritten) {
  Start("[Log.Scripting]\nEnabled=1\nLevel=3\n");
  // Captured by reference, so the count is right even if the function is copied on its way.
  int calls = 0;
  auto text = [&] {
    ++calls;
    return String(u"t");
  };
  // Level 3 lets llWarning through but not llDebug, and the text function must not run for an
  // entry that is filtered out.
  CFxLog::Log(qrl::Scripting, qrl::llDebug, text);
  CFxLog::Log(qrl::TCP, qrl::llSystem, text);  // inactive
  EXPECT_EQ(calls, 0);
  CFxLog::Log(qrl::Scripting, qrl::llWarning, text);
  EXPECT_EQ(calls, 1);
}

TEST_F(NamedLogs, ThreadAndMethodWrappers) {
  Start("[Log.Scripting]\nEnabled=1\nLevel=6\nLineFormat=%3:s\n");
  // ThreadProc keeps the exception from leaving, whereas WithLogProc passes it on. Both still
  // write the leaving entry.
  CFxLog::ThreadProc(qrl::Scripting, u"Worker", [] { throw std::runtime_error("boom"); });
  EXPECT_THROW(CFxLog::WithLogProc(qrl::Scripting, u"Run", [] { throw vcl::EAbort(u"stop"); }), vcl::EAbort);
  int runs = 0;
  // An inactive or null log silences the entries only; the procedure itself must still run.
  CFxLog::WithLogProc(qrl::TCP, u"Quiet", [&] { ++runs; });
  CFxLog::ThreadProc(nullptr, u"Quiet", [&] { ++runs; });
  EXPECT_EQ(runs, 2);
  // Of the two blank lines in the middle, one closes Worker and the other opens Run.
  EXPECT_EQ(Texts("Scripting"), (std::vector<std::string>{"", "Worker()", "-->", "Thread Worker has ended!",
                                                          "<-- (Worker)", "", "", "Run()", "-->", "<-- (Run)", ""}));
}

// A wrapped procedure that frees the log it runs under (its owner shutting down) ends the
// wrapper's entries there: nothing more is written to the freed log.
TEST_F(NamedLogs, AWrappedProcedureThatFreesItsLogEndsItsEntries) {
  // Each row gets a log name of its own, so the lines of one case cannot mix with those of
  // another.
  std::string config;
  for (const char* name : {"Own0", "Own1", "Own2", "Own3"})
    config += std::string("[Log.") + name + "]\nEnabled=1\nLevel=6\nLineFormat=%3:s\n";
  Start(config);
  using TProc = std::function<void()>;
  struct TRow {
    const char* Name;
    void (*wrap)(qrl::TQvCustomLog*, const TProc&);
    bool Raise;
  };
  const TRow rows[] = {
      {"thread", [](qrl::TQvCustomLog* AL, const TProc& AP) { CFxLog::ThreadProc(AL, u"Work", AP); }, false},
      {"thread, raising", [](qrl::TQvCustomLog* AL, const TProc& AP) { CFxLog::ThreadProc(AL, u"Work", AP); },
       true},
      {"method", [](qrl::TQvCustomLog* AL, const TProc& AP) { CFxLog::WithLogProc(AL, u"Work", AP); }, false},
      {"method, raising",
       [](qrl::TQvCustomLog* AL, const TProc& AP) {
         // The exception is caught inside the row's function because WithLogProc passes it on; the
         // thread rows need no such check.
         EXPECT_THROW(CFxLog::WithLogProc(AL, u"Work", AP), vcl::EAbort);
       },
       true},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const TRow& row = rows[i];
    SCOPED_TRACE(row.Name);
    const std::string name = "Own" + std::to_string(i);
    qrl::TQvCustomLog* own = qrl::NewLog<qrl::TQvCustomLog>(vcl::Utf8ToString(name), true);
    ASSERT_TRUE(own->Active());
    const bool raise = row.Raise;
    // The log is freed while the wrapper is still running, so the wrapper must not touch the
    // pointer after the call, whether it returns or throws.
    row.wrap(own, [own, raise] {
      own->Free();
      if (raise) throw vcl::EAbort(u"stop");
    });
    // Only the entering lines are there; a leaving arrow would mean a write after the log was
    // freed.
    EXPECT_EQ(Texts(name), (std::vector<std::string>{"", "Work()", "-->"}));
  }
  // The same for a text function that frees its log: the text goes nowhere.
  qrl::TQvCustomLog* own = qrl::NewLog<qrl::TQvCustomLog>(String(u"Own0"), true);
  CFxLog::Log(own, qrl::llText, [own] {
    own->Free();
    return String(u"late");
  });
  // Own0 was already used by the first row, so its three lines remain, and "late" must not join
  // them.
  EXPECT_EQ(Texts("Own0"), (std::vector<std::string>{"", "Work()", "-->"}));
}

TEST_F(NamedLogs, WatchesTrackingPrinterAndGdiTexts) {
  Start("[Log.SCM]\nEnabled=1\nLevel=6\nLineFormat=%3:s\n[Log.ObjectTracking]\nEnabled=1\nLevel=6\nLineFormat=%3:s\n"
        "[Log.GDIHandles]\nEnabled=1\nLevel=6\n");
  EXPECT_EQ(qrl::TQvSCMLog::Elapsed(0), u"   0:00:00.000");
  // 3723004 ms is 1 h (3600000), 2 min (120000), 3 s (3000) and 4 ms; the hours are padded to four
  // places.
  EXPECT_EQ(qrl::TQvSCMLog::Elapsed(3723004), u"   1:02:03.004");
  // The product wraps in 32-bit unsigned arithmetic to 2059968512 ms, about 572 hours. Only the
  // least length is checked here.
  EXPECT_EQ(qrl::TQvSCMLog::Elapsed(123456u * 3600000u % 4000000000u).size() >= 13, true);
  qrl::TQvLogWatchRec watch;
  qrl::SCM->StartWatch(watch);
  EXPECT_EQ(watch.Start, watch.LastStop);

  vcl::TObject object;
  qrl::ObjectTracking->WriteCreate(qrl::logInfo, &object, nullptr);
  qrl::ObjectTracking->WriteDestroy(qrl::logInfo, &object, &object);
  // A null object writes nothing, even with an owner given, so three calls leave two lines.
  qrl::ObjectTracking->WriteCreate(qrl::logInfo, nullptr, &object);
  const auto texts = Texts("ObjectTracking");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].substr(0, 16), "create TObject @");
  // "create TObject @" has 16 characters and the object's mark after it another 16.
  EXPECT_EQ(texts[0].size(), 16u + 16u);
  EXPECT_EQ(texts[1].substr(0, 24), "destroy TObject.TObject ");

  EXPECT_EQ(qrl::TQvPrintLog::FormatPrinterIndexIn(2, u"dialog"), u"nastavuji printer index 2 (dialog)");
  EXPECT_EQ(qrl::TQvPrintLog::FormatPrinterIndexOut(-1), u"nastaven printer index -1");
  EXPECT_EQ(qrl::TQvPrintLog::FormatSetPrinterInfo(u"D", u"R", u"P", 77, u""),
            u"SetPrinter parameters: Device: \"D\" Driver: \"R\" Port: \"P\" DeviceMode: \"77\"");
  // Expects a run with no printers, where even index 0 is out of range and is reported in the text
  // instead of raising.
  EXPECT_EQ(qrl::TQvPrintLog::GetPrinterInfo(0),
            u"PrinterIndex = 0\r\nPrinterIndex je mimo rozsah, Printers.Count = 0\r\n");

  int runs = 0;
  qrl::GDIHandles->LogDifference([&] { ++runs; }, u"info");
  // The exception of the measured procedure reaches the caller, and neither call leaves an entry.
  EXPECT_THROW(qrl::GDIHandles->LogDifference([] { throw vcl::EAbort(u"x"); }, u""), vcl::EAbort);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(Texts("GDIHandles").empty());
}

TEST_F(NamedLogs, SecurityFilterText) {
  // The group's section does the enabling; the member's own section sets just its line format.
  Start("[Log.WA~Monitoring]\nEnabled=1\nLevel=6\n[Log.WA/RESTApplication/Security]\nLineFormat=%3:s\n");
  const std::vector<String> ids{u"A", u"B"};
  const std::vector<String> none;
  qrl::WA_RESTApplication_Security->FilterSecurityObjects(qrl::logInfo, u"F", u"Field", &ids);
  // An empty list is spelled out as a warning, since a blank after "Allowed IDs:" would be easy to
  // miss.
  qrl::WA_RESTApplication_Security->FilterSecurityObjects(qrl::logInfo, u"F", u"Field", &none);
  EXPECT_EQ(Texts("WA/RESTApplication/Security"),
            (std::vector<std::string>{"Security condition: Field F(Field), Allowed IDs: A,B",
                                      "Security condition: Field F(Field), Allowed IDs: !!! empty can cause to show no records !!!"}));
}

}  // namespace
