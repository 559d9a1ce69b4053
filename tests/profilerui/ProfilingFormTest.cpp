// The profiler window and its results views on the headless window system, over a real profiler
// service with a data store: Start, recorded calls, Stop and the three groupings; the filter, the
// sorting and the exported text's bytes; saving and loading profile files, and the files that are
// no profile; the splitters of the views; the threads dialog; the window made once by the service.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/ScopeGuard.h"
#include "base/Utf.h"
#include "core/HeadlessUI.h"
#include "os/Clock.h"
#include "profiler/ProfilerACe.h"
#include "profiler/ProfilerArea.h"
#include "profiler/ProfilerDataStore.h"
#include "profilerui/ProfilerAreaForm.h"
#include "profilerui/ProfilingForm.h"
#include "runtime/QvApplicationContext.h"
#include "ui/Clipbrd.h"
#include "ui/HeadlessWindows.h"

namespace profilerforms::profilingwindowtest {
namespace {

using profiler::IQvMethodsList;
using vcl::String;

// Turns a string into UTF-8, so that texts compare with plain literals and print readably when a
// check fails.
std::string U8(const String& AS) { return vcl::StringToUtf8(AS); }

/// The messages of the errors the application reports (its OnException) while it lives.
struct TReportedErrors {
  TReportedErrors() { vcl::Application()->OnException = vcl::TExceptionEvent(this, &TReportedErrors::Handle); }
  // The handler is cleared, not set back to an earlier one, so a second object of this type alive
  // at the same time would leave the first without its messages.
  ~TReportedErrors() { vcl::Application()->OnException = {}; }
  // The installed event holds this object's address, so a copy would have no handler of its own
  // and would clear the original's when destroyed.
  TReportedErrors(const TReportedErrors&) = delete;
  TReportedErrors& operator=(const TReportedErrors&) = delete;
  void Handle(vcl::TObject*, const vcl::Exception& E) { Messages.push_back(U8(E.Message())); }
  std::vector<std::string> Messages;
};

class ProfilingWindow : public ::testing::Test {
 protected:
  // Builds the service from the inside out. The context gets the profiler service, the service its
  // areas and an initialised data store, and the window is connected to the context before
  // Initialize. A member added to this set-up needs its counterpart in the destructor.
  ProfilingWindow() {
    qrl::InitializeAppContextUnit();
    InitializeProfilerFormsUnit();
    FCtx = vcl::New<qrl::TQvApplicationContext>();
    FCtx.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(profiler::IQvProfilerACe::IID,
                                                                      vcl::New<profiler::TQvProfilerACe>());
    FAce = FCtx->GetExtension<profiler::IQvProfilerACe>();
    auto controller = FAce.As<profiler::IQvProfilerACeController>();
    // Only "BO" and "DT" are registered. Tests that record calls of other areas either add the
    // area themselves or check what happens without one.
    for (const auto& [code, name] : {std::pair{u"BO", u"Business objects"}, std::pair{u"DT", u"Data sets"}})
      controller->RegisterArea(vcl::New<profiler::TQvProfilerAreaFrame>(code, name));
    FStore = vcl::New<profiler::TQvProfilerDataStore>();
    FStore->Init();
    controller->SetDataStore(FStore);
    FHandler = FAce.As<profiler::IQvProfilingHandler>();
    FWindow = new TQvProfilingForm(nullptr);
    FWindow->ConnectToAppContext(FCtx);
    FWindow->Initialize();
    FWindow->Show();
    vcl::Application()->ProcessMessages();
    std::filesystem::create_directories(FFolder);
  }
  // Takes everything down from the outside in: first the window, which uses the service, then the
  // store, then the references to the service, and the context after them. The unit finalisers run
  // once nothing made by their units is in use here.
  ~ProfilingWindow() override {
    FWindow->Free();
    FStore->Dispose();
    FAce = nullptr;
    FHandler = nullptr;
    FCtx.As<qrl::IQvDisposable>()->Dispose();
    FinalizeProfilerFormsUnit();
    qrl::FinalizeAppContextUnit();
    std::filesystem::remove_all(FFolder);
  }

  /// One call of AArea's AClass.AMethod from AStart to AEnd ticks, on this thread.
  void Call(const String& AArea, const String& AClass, const String& AMethod, int64_t AStart, int64_t AEnd) {
    auto controller = FAce.As<profiler::IQvProfilerACeController>();
    // The start and end ticks are passed in, so the measured times are fixed numbers and do not
    // depend on the speed of the machine.
    controller->EnterProc(AArea, AClass, AMethod, nullptr, AStart);
    controller->ExitProc(AArea, AClass, AMethod, nullptr, AEnd);
  }
  /// Start, a run of five methods, Stop.
  void Run() {
    // The five calls last 300, 100, 1000, 50 and 200 ticks. None lies inside another, so the order
    // by time is LOAD, Load, Validate, Save, Loader. Load, LOAD and Loader differ by case or
    // ending, which the filter tests rely on.
    FWindow->actStart->Execute();
    Call(u"BO", u"TOrder", u"Load", 100, 400);
    Call(u"BO", u"TOrder", u"Save", 500, 600);
    Call(u"DT", u"TItems", u"LOAD", 700, 1700);
    Call(u"DT", u"TItems", u"Loader", 1800, 1850);
    Call(u"BO", u"TStatement", u"Validate", 1900, 2100);
    FWindow->actStop->Execute();
  }
  /// Ctrl+F2 pressed on the window: Stop.
  void StopWithItsKey() {
    FWindow->SetFocus();
    // The key goes through the window system and the message loop, as a user's key does. An error
    // raised on the way is reported to the application's OnException, where TReportedErrors can
    // collect it, instead of passing through the test.
    FWs.PressKey(vcl::VK_F2, vcl::ssCtrl);
    vcl::Application()->ProcessMessages();
  }
  TQvProfilingHandlerFrame* First() { return FWindow->FrameAreaClassMethod(); }
  /// The method texts of the rows of the first view, in view order.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (vcl::Integer i = 0; i < First()->lvMethodStatistics->ItemCount(); ++i)
      rows.push_back(U8(First()->GetVisibleStatistics(i)->GetDisplayMethod()));
    return rows;
  }
  std::string SelectedRow() {
    // An empty text means that there is no statistic at the selected index.
    auto s = First()->GetVisibleStatistics(First()->lvMethodStatistics->ItemIndex());
    return s ? U8(s->GetDisplayMethod()) : "";
  }
  void Filter(const String& AText) {
    First()->edMethodStatisticsFilter->SetText(AText);
    // The filter is refreshed explicitly, so it has been applied when this helper returns, without
    // processing messages.
    First()->RefreshFilter();
  }
  void Select(const std::string& AMethod) {
    // Goes through the rows as currently filtered and sorted. A method that is not among them
    // leaves the selection as it was.
    for (vcl::Integer i = 0; i < First()->lvMethodStatistics->ItemCount(); ++i)
      if (U8(First()->GetVisibleStatistics(i)->GetDisplayMethod()) == AMethod) First()->lvMethodStatistics->SetItemIndex(i);
  }
  String File(const char* AName) { return vcl::Utf8ToString((FFolder / AName).string()); }
  static std::string ReadFile(const String& AName) {
    // Read in binary mode so that line breaks and the byte order mark arrive unchanged. A file
    // that cannot be opened gives an empty string.
    std::ifstream in(U8(AName), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The two headless systems are declared first and each installer after the system it points to.
  // They are therefore destroyed last, after the interface references below them.
  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FInstalled{&FWs};
  core::TQvHeadlessUIBackend FUi;
  core::TQvScopedUIBackend FInstalledUi{&FUi};
  vcl::IPtr<qrl::IQvApplicationContext> FCtx;
  vcl::IPtr<profiler::IQvProfilerACe> FAce;
  vcl::IPtr<profiler::IQvProfilingHandler> FHandler;
  vcl::IPtr<profiler::TQvProfilerDataStore> FStore;
  TQvProfilingForm* FWindow = nullptr;
  // The process id keeps test processes running at the same time out of each other's folder. The
  // folder is created and removed again around each test.
  std::filesystem::path FFolder = std::filesystem::temp_directory_path() / ("profiling_form_" + std::to_string(::getpid()));
};

TEST_F(ProfilingWindow, StartRunStopShowsTheThreeGroupingsAndTheThreadTree) {
  EXPECT_TRUE(FWindow->actStart->Enabled());
  EXPECT_FALSE(FWindow->actShowStatistics->Enabled()) << "nothing was stopped yet";
  Run();
  EXPECT_FALSE(FHandler->GetEnabled());
  EXPECT_TRUE(FWindow->actShowStatistics->Enabled());
  EXPECT_TRUE(FWindow->actSave->Enabled());
  EXPECT_EQ(First()->lvMethodStatistics->ItemCount(), 5);
  EXPECT_EQ(FWindow->FrameAreaMethod()->lvMethodStatistics->ItemCount(), 5);
  // The view by area folds the three calls of "BO" into one row and the two of "DT" into another.
  EXPECT_EQ(FWindow->FrameArea()->lvMethodStatistics->ItemCount(), 2) << "BO and DT";
  EXPECT_EQ(First()->tvThreads->RootNodeCount(), 2u) << "all threads, then this thread";
  EXPECT_EQ(U8(First()->tvThreads->Text(First()->tvThreads->GetFirst())), "All thread");
  // LOAD ran from tick 700 to 1700, the longest time of the run.
  EXPECT_EQ(Rows().front(), "DT.TItems.LOAD") << "sorted by the time with children, longest first";
  EXPECT_EQ(First()->lvMethodStatistics->ItemIndex(), 0) << "the first row is selected";
  // Without a filter, the first visible row and the first item of the underlying list must be the
  // same method.
  EXPECT_EQ(SelectedRow(), U8(First()->MethodsList()->GetItem(0)->GetDisplayMethod()));
  EXPECT_NE(First()->SelectedFrameForm(), nullptr) << "the area's detail form shows under it";
  EXPECT_FALSE(FWindow->FrameAreaMethod()->pnMethodDetail->Visible());
}

TEST_F(ProfilingWindow, ACaseInsensitiveFilterKeepsTheSelectedMethod) {
  Run();
  Select(U8(First()->MethodsList()->GetItem(0)->GetDisplayMethod()));
  const std::string selected = SelectedRow();
  // The pattern is searched for in the whole text, such as "BO.TOrder.Load". The dot in brackets
  // is a plain dot, and the dollar sign keeps out Loader.
  Filter(u"[.]load$");
  ASSERT_EQ(Rows().size(), 2u) << "Load and LOAD, not Loader";
  for (const std::string& r : Rows()) EXPECT_TRUE(r.ends_with(".Load") || r.ends_with(".LOAD")) << r;
  // The second row is chosen because a selection that fell back to the first row would then be
  // noticed.
  Select(Rows()[1]);
  const std::string kept = SelectedRow();
  Filter(u"");
  EXPECT_EQ(Rows().size(), 5u);
  EXPECT_EQ(SelectedRow(), kept) << "clearing the filter keeps the selected method";
  EXPECT_FALSE(selected.empty());
}

TEST_F(ProfilingWindow, AnInvalidPatternKeepsThePreviousFilterAndMarksTheBox) {
  Run();
  const vcl::TColor normal = First()->edMethodStatisticsFilter->Color();
  Filter(u"[.]Save$");
  ASSERT_EQ(Rows().size(), 1u);
  // The parenthesis is not closed, so the pattern does not compile. The row count must stay at 1,
  // the result of the pattern before it, and not return to 5.
  Filter(u"[.]Save$(");
  EXPECT_TRUE(First()->FilterRefused());
  EXPECT_EQ(Rows().size(), 1u) << "the previous filter still applies";
  EXPECT_NE(First()->edMethodStatisticsFilter->Color(), normal);
  EXPECT_FALSE(First()->edMethodStatisticsFilter->Hint().empty()) << "the box says why";
  // A valid pattern has to undo the refusal completely: it applies at once, here to the two
  // methods of TOrder, and the box gets its normal colour back.
  Filter(u"TOrder");
  EXPECT_FALSE(First()->FilterRefused());
  EXPECT_EQ(Rows().size(), 2u);
  EXPECT_EQ(First()->edMethodStatisticsFilter->Color(), normal);
}

// A pattern that compiles but that the engine gives up on while matching (too much backtracking
// over a long method name) is refused like one that does not compile, as the user types it.
TEST_F(ProfilingWindow, APatternTheEngineGivesUpOnIsRefusedLikeAnInvalidOne) {
  FWindow->actStart->Execute();
  Call(u"BO", u"TOrder", u"Load", 100, 400);
  // Forty times the letter a. The pattern can match each of them in two ways, so an attempt that
  // fails at the end may try about 2 to the power of 40 combinations.
  Call(u"BO", u"TOrder", String(40, u'a'), 500, 600);
  FWindow->actStop->Execute();
  vcl::Application()->ProcessMessages();
  auto* box = First()->edMethodStatisticsFilter;
  const vcl::TColor normal = box->Color();
  FWs.Click(box->Handle(), {5, 5});
  // Typed key by key, the pattern passes through unfinished states such as a lone parenthesis.
  // Once complete it can match even the empty text, so it is accepted and both rows remain.
  FWs.TypeText(u"(a|a)*");
  vcl::Application()->ProcessMessages();
  ASSERT_FALSE(First()->FilterRefused());
  ASSERT_EQ(Rows().size(), 2u);
  // Now a digit must follow the letters, and there is none in the name. The pattern compiles, but
  // matching it backtracks until the engine gives up. The last filter that worked, the one without
  // the digit, stays in force.
  FWs.TypeText(u"[0-9]");
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(U8(box->Text()), "(a|a)*[0-9]");
  EXPECT_TRUE(First()->FilterRefused());
  EXPECT_NE(box->Color(), normal);
  EXPECT_FALSE(box->Hint().empty()) << "the box says why";
  EXPECT_EQ(Rows().size(), 2u) << "the previous filter still applies";
}

TEST_F(ProfilingWindow, SortingByAColumnTwiceReversesTheOrderAndKeepsTheSelection) {
  Run();
  vcl::TListView* view = First()->lvMethodStatistics;
  // The selection is remembered by its method text, as the index of a row may change with the
  // sorting.
  Select(Rows()[2]);
  const std::string selected = SelectedRow();
  // Column 0 is the method column. The same call made again on the same column is what turns the
  // order round.
  First()->SortByColumn(First()->MethodsList().get(), view, view->Column(0));
  const std::vector<std::string> once = Rows();
  EXPECT_EQ(SelectedRow(), selected);
  First()->SortByColumn(First()->MethodsList().get(), view, view->Column(0));
  std::vector<std::string> twice = Rows();
  std::reverse(twice.begin(), twice.end());
  EXPECT_EQ(twice, once);
  EXPECT_EQ(SelectedRow(), selected);
  // Which direction comes first is left open; the rows must just be in order one way or the other.
  EXPECT_TRUE(std::is_sorted(once.begin(), once.end()) || std::is_sorted(once.rbegin(), once.rend()));
}

// A click on the header of a number column sorts the rows by the column's values, a second click the
// other way round: also the average, whose texts (9 and 10 seconds, 11 seconds) differ in length.
TEST_F(ProfilingWindow, AClickOnANumberColumnsHeaderSortsTheRowsByItsValues) {
  using TValue = double (*)(profiler::IQvMethodStatistics&);
  // Ties a column's caption to the number behind its text, so that the order can be checked by
  // value.
  struct TCase {
    const char* Column;
    TValue Value;
  };
  static const TCase cases[] = {
      {"w/children", [](profiler::IQvMethodStatistics& S) { return double(S.GetWithChildren()); }},
      {"wo/children", [](profiler::IQvMethodStatistics& S) { return double(S.GetWithoutChildren()); }},
      {"calls", [](profiler::IQvMethodStatistics& S) { return double(S.GetNumberOfCalls()); }},
      {"min", [](profiler::IQvMethodStatistics& S) { return double(S.GetMinCall()); }},
      {"max", [](profiler::IQvMethodStatistics& S) { return double(S.GetMaxCall()); }},
      {"avg",
       [](profiler::IQvMethodStatistics& S) {
         // The average is offered as text only, so it is worked out here from the total time and
         // the number of calls.
         return double(S.GetWithChildren()) / double(S.GetNumberOfCalls());
       }},
  };
  // The window is made wide so that the headers of all the tested columns can be reached by a
  // click; the assertion on x below checks this for each of them.
  FWindow->SetBounds(0, 0, 1600, 700);
  vcl::Application()->ProcessMessages();
  // The number of ticks in a second depends on the machine. Building the calls from it gives whole
  // seconds everywhere, and texts such as 9 and 10 seconds, which would sort the wrong way round
  // as text.
  const int64_t second = os::Clock::QueryPerformanceFrequency();
  FWindow->actStart->Execute();
  Call(u"BO", u"TOrder", u"Load", 0, 9 * second);
  Call(u"BO", u"TOrder", u"Save", 0, 10 * second);
  Call(u"DT", u"TItems", u"Load", 0, 2 * second);
  // The second call of the same method joins the row of the first, so five calls make four rows
  // and one row has a call count of 2.
  Call(u"DT", u"TItems", u"Load", 0, 31 * second);
  Call(u"DT", u"TItems", u"Post", 0, second / 2);
  FWindow->actStop->Execute();
  vcl::TListView* view = First()->lvMethodStatistics;
  ASSERT_EQ(view->ItemCount(), 4);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Column);
    vcl::Integer column = -1;
    for (vcl::Integer i = 0; i < view->ColumnCount(); ++i)
      if (U8(view->Column(i)->Caption()) == c.Column) column = i;
    ASSERT_GE(column, 0);
    // Walks along the header pixel by pixel to the first one belonging to the column. If the
    // column is out of view, x runs to the client width and the assertion stops the test. The
    // click lands 10 pixels further in, off the edge of the section.
    vcl::Integer x = 0;
    while (x < view->ClientWidth() && view->ColumnAtX(x) != column) ++x;
    ASSERT_LT(x + 10, view->ClientWidth()) << "the header section shows";
    std::vector<std::vector<double>> orders;
    for (int click = 0; click < 2; ++click) {
      FWs.Click(view->Handle(), {x + 10, view->HeaderHeight() / 2});
      vcl::Application()->ProcessMessages();
      std::vector<double> values;
      for (vcl::Integer r = 0; r < view->ItemCount(); ++r)
        values.push_back(c.Value(*First()->GetVisibleStatistics(r)));
      orders.push_back(values);
    }
    // Either direction is accepted for a single click; the comparison below requires the two
    // clicks to give opposite ones.
    for (const auto& values : orders)
      EXPECT_TRUE(std::is_sorted(values.begin(), values.end()) ||
                  std::is_sorted(values.rbegin(), values.rend()));
    std::vector<double> back = orders[1];
    std::reverse(back.begin(), back.end());
    // Values are compared, not rows, so rows with equal values, like the three with one call, may
    // swap places without failing the test.
    EXPECT_EQ(back, orders[0]) << "the second click turns the order round";
  }
}

TEST_F(ProfilingWindow, TheExportIsTabSeparatedUtf16WithAByteOrderMarkInTheFile) {
  FWindow->actStart->Execute();
  // The quote in the method name has to be doubled in the export, while the view shows it once.
  Call(u"BO", u"TOrder", u"Lo\"ad", 100, 400);
  FWindow->actStop->Execute();
  vcl::TListView* view = First()->lvMethodStatistics;
  ASSERT_EQ(view->ItemCount(), 1);
  auto s = First()->GetVisibleStatistics(0);
  // Every field is followed by a tab, the last one included, and every line by a line break. The
  // captions and the method are in quotes, the other fields are not. The times are taken from the
  // statistic, as their texts depend on the machine's tick frequency.
  const String expected =
      String(u"\"method\"\t\"w/children\"\t\"wo/children\"\t\"calls\"\t\"min\"\t\"max\"\t\"avg\"\t\"ThreadId\"\t\r\n") +
      u"\"BO.TOrder.Lo\"\"ad\"\t" + s->GetWithChildrenText() + u"\t" + s->GetWithoutChildrenText() + u"\t1\t" +
      s->GetMinCallText() + u"\t" + s->GetMaxCallText() + u"\t" + s->GetAvgCallText() + u"\t" +
      vcl::IntToStr(static_cast<vcl::Int64>(s->GetHashedData()->GetThreadID())) + u"\t\r\n";
  ASSERT_EQ(U8(s->GetDisplayMethod()), "BO.TOrder.Lo\"ad");
  // The exported string carries no byte order mark; SaveToFile puts it in front when writing the
  // file.
  EXPECT_EQ(First()->ExportListView(view), expected);
  const String name = File("rows.txt");
  First()->SaveToFile(view, name);
  const std::string bytes = ReadFile(name);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  ASSERT_EQ(bytes.size(), 2 + expected.size() * 2);
  for (size_t i = 0; i < expected.size(); ++i) {
    // The low byte of each character comes first: a quote, 0x0022, is stored as 22 00. The cast to
    // unsigned char keeps bytes from 80 upwards from turning negative in the comparison.
    ASSERT_EQ(static_cast<unsigned char>(bytes[2 + 2 * i]), expected[i] & 0xFF) << i;
    ASSERT_EQ(static_cast<unsigned char>(bytes[3 + 2 * i]), expected[i] >> 8) << i;
  }
  // Ctrl+C on the list copies the same text; Ctrl+Shift+C does not.
  vcl::Clipboard()->SetAsText(u"before");
  view->SetFocus();
  // The marker text put on the clipboard before would be overwritten if this key combination
  // copied anything.
  FWs.PressKey(u'C', vcl::ssCtrl | vcl::ssShift);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(vcl::Clipboard()->AsText(), u"before");
  FWs.PressKey(u'C', vcl::ssCtrl);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(vcl::Clipboard()->AsText(), expected);
  // The save dialog offers the text as what it is.
  EXPECT_NE(First()->QCLSaveDialog1->Filter.find(u"*.txt"), String::npos);
  EXPECT_EQ(First()->QCLSaveDialog1->DefaultExt, u"txt");
}

// Calls of an area that nobody registered (no detail form of its own) show the base detail form:
// Stop and the keys that move onto their rows report no failure.
TEST_F(ProfilingWindow, RowsOfAnAreaWithoutItsOwnDetailFormShowTheBaseDetail) {
  TReportedErrors reported;
  FWindow->actStart->Execute();
  // The area "ZZ" is not registered. With 5000 ticks against 300 its call is the longest, so it
  // becomes the first row and Stop selects it.
  Call(u"ZZ", u"TX", u"Go", 0, 5000);
  Call(u"BO", u"TOrder", u"Load", 100, 400);
  StopWithItsKey();
  ASSERT_FALSE(FHandler->GetEnabled()) << "Ctrl+F2 stops";
  ASSERT_EQ(First()->lvMethodStatistics->ItemCount(), 2);
  EXPECT_EQ(SelectedRow(), "ZZ.TX.Go");
  // The panel's parent is checked as well, because a detail form is shown by moving its panel into
  // the view and not by showing the form itself.
  const auto detailShown = [&] {
    auto* form = First()->SelectedFrameForm();
    return form && form->pnFrame->Visible() && form->pnFrame->Parent() == First()->pnMethodDetail;
  };
  EXPECT_TRUE(detailShown());
  First()->lvMethodStatistics->SetFocus();
  // With two rows, Down selects the row of "BO" and Up returns to "ZZ", so the detail changes in
  // both directions.
  for (vcl::Word key : {vcl::VK_DOWN, vcl::VK_UP}) {
    FWs.PressKey(key, 0);
    vcl::Application()->ProcessMessages();
    EXPECT_TRUE(detailShown()) << SelectedRow();
  }
  EXPECT_EQ(SelectedRow(), "ZZ.TX.Go");
  EXPECT_EQ(U8(First()->SelectedFrameForm()->lblDescription->Caption()), "No detail avaliable.");
  // Compared with an empty list instead of testing for emptiness, so that a failure prints the
  // messages.
  EXPECT_EQ(reported.Messages, std::vector<std::string>{});
}

// A detail form that cannot show any call, and an area whose detail it is.
class TFailingDetailForm : public TQvProfilerAreaForm {
 public:
  using TQvProfilerAreaForm::TQvProfilerAreaForm;

 protected:
  // Fails for every statistic handed to it, so each attempt to show a row of this area becomes
  // visible as a reported error.
  void DoUpdateData(const vcl::IPtr<profiler::IQvMethodStatistics>&) override {
    throw vcl::Exception(u"no such action");
  }
};

class TFailingArea : public profiler::TQvProfilerAreaFrame {
 public:
  using profiler::TQvProfilerAreaFrame::TQvProfilerAreaFrame;
  // Makes the form directly, without looking up a registered class by name. The owner passed in
  // frees it, and the form gets the area it belongs to, as a form made by the other areas does.
  vcl::TComponent* CreateForm(vcl::TComponent* AOwner) override {
    auto* form = new TFailingDetailForm(AOwner);
    form->SetProfilerArea(vcl::IPtr<profiler::IQvProfilerAreaFrame>(this));
    return form;
  }
};

// A detail form that cannot show its call (the persistence area's, when the class has no such
// action any more) is reported once, when its row is selected: Stop still fills every page, and
// typing a filter or moving the selection back and forth reports nothing more for the same row.
TEST_F(ProfilingWindow, ADetailThatFailsIsReportedOnceAndStopStillFillsEveryPage) {
  TReportedErrors reported;
  FAce.As<profiler::IQvProfilerACeController>()->RegisterArea(vcl::New<TFailingArea>(u"PA", u"Persistence"));
  FWindow->actStart->Execute();
  Call(u"PA", u"TX", u"Go", 0, 5000);
  Call(u"BO", u"TOrder", u"Load", 100, 400);
  Call(u"BO", u"TOrder", u"Save", 100, 300);
  StopWithItsKey();
  ASSERT_FALSE(FHandler->GetEnabled()) << "Ctrl+F2 stops";
  EXPECT_EQ(First()->lvMethodStatistics->ItemCount(), 3);
  // The error arises while the first view selects its row. The pages filled after it must be
  // complete all the same.
  EXPECT_EQ(FWindow->FrameAreaMethod()->lvMethodStatistics->ItemCount(), 3);
  EXPECT_EQ(FWindow->FrameArea()->lvMethodStatistics->ItemCount(), 2) << "PA and BO";
  EXPECT_TRUE(FWindow->actSave->Enabled());
  EXPECT_EQ(SelectedRow(), "PA.TX.Go");
  auto* failing = dynamic_cast<TFailingDetailForm*>(First()->SelectedFrameForm());
  ASSERT_NE(failing, nullptr) << "the failing form stays selected";
  EXPECT_EQ(reported.Messages, std::vector<std::string>{"no such action"});

  First()->lvMethodStatistics->SetFocus();
  // Down leaves the failing row and Up selects it again, which is a new selection and so adds the
  // second message.
  for (vcl::Word key : {vcl::VK_DOWN, vcl::VK_UP}) {
    FWs.PressKey(key, 0);
    vcl::Application()->ProcessMessages();
  }
  EXPECT_EQ(SelectedRow(), "PA.TX.Go");
  EXPECT_EQ(reported.Messages.size(), 2u) << "selected anew after another row: reported anew";

  First()->edMethodStatisticsFilter->SetFocus();
  // Each typed letter filters the rows anew, yet the failing row stays selected throughout. The
  // count of messages must therefore stay at 2.
  FWs.TypeText(u"Go");
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(U8(First()->edMethodStatisticsFilter->Text()), "Go");
  EXPECT_EQ(Rows(), std::vector<std::string>{"PA.TX.Go"});
  EXPECT_EQ(SelectedRow(), "PA.TX.Go") << "the filter keeps the selected method";
  EXPECT_EQ(reported.Messages.size(), 2u) << "the same row's failure is not reported again";
}

TEST_F(ProfilingWindow, ASavedProfileLoadsBackAndTheCaptionNamesIt) {
  Run();
  const String name = File("run.ap");
  FWindow->SaveToFile(name);
  EXPECT_TRUE(U8(FWindow->Caption()).ends_with("[" + U8(name) + "]"));
  // Loading the file just written must give the same row counts as the run itself: five methods in
  // the first two views and two areas in the third.
  FWindow->LoadFile(name);
  EXPECT_EQ(First()->lvMethodStatistics->ItemCount(), 5);
  EXPECT_EQ(FWindow->FrameAreaMethod()->lvMethodStatistics->ItemCount(), 5);
  EXPECT_EQ(FWindow->FrameArea()->lvMethodStatistics->ItemCount(), 2);
  EXPECT_EQ(FWindow->FileName(), name);
}

// A pipe, or links that lead round in a loop, where the profile or the rows are saved: refused,
// and left as they were, with nothing written beside them; the window still names no file.
TEST_F(ProfilingWindow, SavingOverAPipeOrALinkLoopIsRefusedAndLeavesThemAlone) {
  Run();
  const std::filesystem::path pipe = FFolder / "pipe.ap", loop = FFolder / "loop.ap", other = FFolder / "other.ap";
  // Opening a pipe for writing waits until somebody reads from it, and nobody does here. Saving
  // must therefore recognise the pipe beforehand, or the window would hang.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The two links point at each other. The first can be made before its target exists, as creating
  // a link does not check it.
  std::filesystem::create_symlink(other, loop);
  std::filesystem::create_symlink(loop, other);
  const String caption = FWindow->Caption();
  for (const auto& target : {pipe, loop}) {
    const String name = vcl::Utf8ToString(target.string());
    // The profile and the exported rows are saved by different methods, so both are tried on each
    // target.
    EXPECT_THROW(FWindow->SaveToFile(name), vcl::EOSError) << target;
    EXPECT_THROW(First()->SaveToFile(First()->lvMethodStatistics, name), vcl::EOSError) << target;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_TRUE(std::filesystem::is_symlink(loop));
  EXPECT_TRUE(std::filesystem::is_symlink(other));
  // The pipe and the two links are all that may be in the folder; a fourth entry would be a
  // temporary file left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FFolder), {}), 3);
  EXPECT_EQ(FWindow->Caption(), caption);
  EXPECT_TRUE(FWindow->FileName().empty());
}

TEST_F(ProfilingWindow, AFileThatIsNoProfileIsNamedAndWhatWasShownStays) {
  Run();
  const String name = File("not-a-profile.ap");
  {
    std::ofstream out(U8(name), std::ios::binary);
    // The length 7 is given because the literal contains zero bytes, at the first of which the
    // string would otherwise end. The literal is split because E is a hex digit and would be read
    // as part of the escape before it.
    const std::string bytes("\x03\x00\x00\x00" "EOF", 7);  // the string "EOF" where the header belongs
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  auto shown = First()->MethodsList();
  const String caption = FWindow->Caption();
  try {
    FWindow->LoadFile(name);
    FAIL() << "no error";
  } catch (const profiler::EProfiler& E) {
    EXPECT_EQ(E.Message(), u"Zdá se, že soubor " + name + u" neobsahuje profilovací údaje.");
  }
  // Compares the list objects themselves, so even a reload with equal contents would be noticed.
  EXPECT_EQ(First()->MethodsList(), shown) << "the shown statistics stay";
  EXPECT_EQ(First()->lvMethodStatistics->ItemCount(), 5);
  EXPECT_EQ(FWindow->Caption(), caption);
  EXPECT_TRUE(FWindow->FileName().empty());
}

TEST_F(ProfilingWindow, ASecondShowStatisticsWithoutNewCallsKeepsTheShownOnes) {
  Run();
  // Holding on to the list allows the check below that it is the same object and was not built
  // again.
  auto shown = First()->MethodsList();
  FWindow->actShowStatistics->Execute();
  EXPECT_EQ(First()->MethodsList(), shown);
  EXPECT_EQ(First()->lvMethodStatistics->ItemCount(), 5);
  // New calls do replace them.
  FWindow->actStart->Execute();
  Call(u"BO", u"TOrder", u"Load", 100, 200);
  FWindow->actStop->Execute();
  // One row shows that Start dropped the calls of the first run. Had they been kept, the view
  // would still show five methods.
  EXPECT_EQ(First()->lvMethodStatistics->ItemCount(), 1);
}

TEST_F(ProfilingWindow, EachPanelOfAViewKeepsItsSplitterBesideItThroughResizesAndShowingAgain) {
  TQvProfilingHandlerFrame* view = First();
  EXPECT_FALSE(view->splCallers->Visible()) << "callers and children show only with their buttons down";
  EXPECT_FALSE(view->splChildrenCalls->Visible());
  // The handlers are called directly with no sender, so the state to show must already be set on
  // the buttons.
  const auto show = [&](bool ACallers, bool AChildren) {
    view->tbShowCallers->SetDown(ACallers);
    view->actShowCallersExecute(nullptr);
    view->tbShowChildrenCalls->SetDown(AChildren);
    view->actShowChildrenCallsExecute(nullptr);
    vcl::Application()->ProcessMessages();
  };
  // The right side from the top down, every control touching the next, splitters 3 pixels thick,
  // the methods list never squeezed out; the threads' splitter right of the threads.
  const auto expectLayout = [&](const char* AWhen, vcl::Integer AMethods = 101) {
    SCOPED_TRACE(AWhen);
    const std::vector<std::pair<const char*, vcl::TControl*>> column = {
        {"callers", view->pnCallers},           {"callers' splitter", view->splCallers},
        {"methods", view->pnMethods},           {"children's splitter", view->splChildrenCalls},
        {"children", view->pnChildrenCalls},    {"detail's splitter", view->splMethodDetail},
        {"detail", view->pnMethodDetail}};
    vcl::Integer top = 0;
    for (const auto& [what, control] : column) {
      EXPECT_TRUE(control->Visible()) << what;
      EXPECT_EQ(control->Top(), top) << what;
      top = control->Top() + control->Height();
    }
    EXPECT_EQ(top, view->pnRight->ClientHeight());
    for (vcl::TSplitter* s : {view->splCallers, view->splChildrenCalls, view->splMethodDetail})
      EXPECT_EQ(s->Height(), 3) << U8(s->Name());
    EXPECT_GE(view->pnMethods->Height(), AMethods) << "the methods list keeps the room the panels leave";
    EXPECT_GE(view->lvMethodStatistics->Height(), AMethods - view->pnFilter->Height());
    EXPECT_EQ(view->splThreads->Width(), 3);
    EXPECT_EQ(view->splThreads->Left(), view->pnThreads->Left() + view->pnThreads->Width());
    // Dragging a splitter must resize its own panel, not another control that happens to lie next
    // to it.
    const std::pair<vcl::TSplitter*, vcl::TControl*> resizes[] = {{view->splThreads, view->pnThreads},
                                                                  {view->splCallers, view->pnCallers},
                                                                  {view->splChildrenCalls, view->pnChildrenCalls},
                                                                  {view->splMethodDetail, view->pnMethodDetail}};
    for (const auto& [splitter, panel] : resizes) EXPECT_EQ(splitter->ResizeControl(), panel) << U8(splitter->Name());
  };
  show(true, true);
  expectLayout("shown");
  FWindow->SetBounds(FWindow->Left(), FWindow->Top(), FWindow->Width() + 300, FWindow->Height() + 250);
  vcl::Application()->ProcessMessages();
  expectLayout("enlarged");
  // More is taken away than was added before, so the window ends up 100 pixels narrower and lower
  // than at the start.
  FWindow->SetBounds(FWindow->Left(), FWindow->Top(), FWindow->Width() - 400, FWindow->Height() - 350);
  vcl::Application()->ProcessMessages();
  expectLayout("made smaller");
  // A window too low for all the panels at their height: the callers and the children give way, so
  // that the methods list with its filter still shows a few rows instead of vanishing under them.
  FWindow->SetWindowState(vcl::wsNormal);
  FWindow->SetBounds(0, 0, 760, 480);
  vcl::Application()->ProcessMessages();
  expectLayout("a low window", 96);
  // Hides and shows the children alone while the space is short, so the panel has to find its
  // place among controls that have already given way.
  view->tbShowChildrenCalls->SetDown(false);
  view->actShowChildrenCallsExecute(nullptr);
  view->tbShowChildrenCalls->SetDown(true);
  view->actShowChildrenCallsExecute(nullptr);
  vcl::Application()->ProcessMessages();
  expectLayout("the children shown again in a low window", 96);
  FWindow->SetWindowState(vcl::wsMaximized);
  vcl::Application()->ProcessMessages();
  // Hidden, the window resized meanwhile, and shown again: each panel comes back where it stood.
  show(false, false);
  EXPECT_FALSE(view->splCallers->Visible());
  EXPECT_FALSE(view->splChildrenCalls->Visible());
  // The size changes while both panels are hidden, so the positions they had when last shown no
  // longer fit.
  FWindow->SetBounds(FWindow->Left(), FWindow->Top(), FWindow->Width() + 200, FWindow->Height() + 300);
  vcl::Application()->ProcessMessages();
  show(true, true);
  expectLayout("shown again after a resize");
  // A view without a detail panel shows no splitter for it.
  TQvProfilingHandlerFrame* other = FWindow->FrameAreaMethod();
  EXPECT_FALSE(other->pnMethodDetail->Visible());
  EXPECT_FALSE(other->splMethodDetail->Visible());
}

TEST_F(ProfilingWindow, TheNextPageTakesOverTheThreadTheSortingAndTheColumnWidths) {
  Run();
  TQvProfilingHandlerFrame* from = First();
  TQvProfilingHandlerFrame* to = FWindow->FrameAreaMethod();
  // This thread's node, a sort by the method column, a wider method column in every list.
  vcl::TListView* view = from->lvMethodStatistics;
  // The root has two nodes, the one for all threads and after it this thread's, so the last child
  // is this thread.
  qvcl::PVirtualNode thread = from->tvThreads->GetLastChild(from->tvThreads->RootNode());
  from->tvThreads->SetSelected(thread, true);
  from->tvThreads->SetFocusedNode(thread);
  from->SortByColumn(from->MethodsList().get(), view, view->Column(0));
  for (vcl::TListView* v : {from->lvCallers, from->lvMethodStatistics, from->lvChildrenCalls}) v->Column(0)->SetWidth(345);
  // The two views must sort differently beforehand, or the equality checked after the change of
  // page would prove nothing.
  ASSERT_NE(to->MethodsList()->GetSort(), from->MethodsList()->GetSort());
  // The move to the next page is what hands the settings over; the second view is not touched by
  // the test before it.
  FWindow->pgcGroupBy->SelectNextPage(true);
  EXPECT_EQ(FWindow->pgcGroupBy->ActivePageIndex(), 1);
  EXPECT_EQ(to->MethodsList()->GetSelectKeys(), from->MethodsList()->GetSelectKeys()) << "the same thread";
  EXPECT_EQ(to->MethodsList()->GetSort(), from->MethodsList()->GetSort());
  for (vcl::TListView* v : {to->lvCallers, to->lvMethodStatistics, to->lvChildrenCalls}) EXPECT_EQ(v->Column(0)->Width(), 345);
}

TEST_F(ProfilingWindow, OnlyNumberLinesOfTheThreadsDialogRestrictProfiling) {
  // Of the three lines only 1234 may remain: abc is no number, and 0 is left out as well. The list
  // is taken over when profiling starts.
  FWindow->ThreadsEdit()->memThreads->Lines()->SetText(u"1234\nabc\n0\n");
  FWindow->actStart->Execute();
  EXPECT_EQ(static_cast<profiler::TQvProfilerACe*>(FAce.get())->EnabledThreads(), std::vector<uint32_t>{1234});
  FWindow->actPause->Execute();
  // A pause already counts as the first stop, so the statistics can be shown without a full Stop.
  EXPECT_TRUE(FWindow->FirstStop());
  EXPECT_TRUE(FWindow->actShowStatistics->Enabled());
}

TEST_F(ProfilingWindow, CancellingTheThreadsDialogKeepsThePreviousThreads) {
  FWindow->ThreadsEdit()->memThreads->Lines()->SetText(u"42");
  // The answer is set up before the dialog opens, as the headless backend has no user to close it.
  FUi.AnswerNext(vcl::mrCancel);
  FWindow->actProfileThreads->Execute();
  // Trimmed because the text of the memo may end with a line break that was not put in.
  EXPECT_EQ(U8(vcl::Trim(FWindow->ThreadsEdit()->memThreads->Lines()->Text())), "42");
}

TEST_F(ProfilingWindow, TheShortcutsRunTheirActionsWhenEnabled) {
  // The result tells whether an enabled action was found and run. Stop is refused first, then
  // accepted once Start has enabled it, so the order of these calls matters.
  EXPECT_FALSE(FWindow->ExecuteShortCut(vcl::VK_F2, vcl::ssCtrl)) << "Stop while nothing runs";
  EXPECT_TRUE(FWindow->ExecuteShortCut(vcl::VK_F1, vcl::ssCtrl));
  EXPECT_TRUE(FHandler->GetEnabled());
  EXPECT_TRUE(FWindow->ExecuteShortCut(vcl::VK_F2, vcl::ssCtrl));
  EXPECT_FALSE(FHandler->GetEnabled());
}

TEST_F(ProfilingWindow, TheServiceMakesTheWindowOnceAndShowsItAgain) {
  InitializeProfilingFormUnit();
  FHandler->ShowControlForm();
  // This window is made by the service and is a different one from the fixture's FWindow, which
  // was created directly.
  auto* made = dynamic_cast<TQvProfilingForm*>(static_cast<profiler::TQvProfilerACe*>(FAce.get())->ControlForm());
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->Visible());
  EXPECT_EQ(made->WindowState(), vcl::wsMaximized) << "it opens maximised";
  made->Close();
  EXPECT_FALSE(made->Visible()) << "closing only hides it";
  FHandler->ShowControlForm();
  // The same pointer proves that the hidden window is shown again and no second one is made.
  EXPECT_EQ(static_cast<profiler::TQvProfilerACe*>(FAce.get())->ControlForm(), made);
  EXPECT_TRUE(made->Visible());
  FinalizeProfilingFormUnit();
}

}  // namespace
}  // namespace profilerforms::profilingwindowtest
