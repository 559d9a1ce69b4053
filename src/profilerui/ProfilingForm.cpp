/*
 * Drives a profiling run and shows its statistics in three tabs, each with its own grouping. The
 * action handlers start and stop the profiler handler, export what it collected into three outputs
 * and give these to one frame per tab; loading a file replaces the same three outputs and saving
 * writes them. The window holds the outputs while the frames only show them, so frames let go
 * before outputs are disposed. ConnectToAppContext must come before Initialize, and Initialize
 * before anything is shown or loaded. UpdateActions derives the enabled state of the actions from
 * the handler and the outputs.
 */
#include "profilerui/ProfilingForm.h"

#include <utility>

#include "base/ScopeGuard.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "components/QCLDialog.h"
#include "components/QCLFileDialogs.h"
#include "components/ShowWindows.h"
#include "os/FileSys.h"
#include "profiler/ProfilerACe.h"
#include "profiler/ProfilerOutputStatistics.h"
#include "profilerui/ProfilerUITexts.h"
#include "ui/Menus.h"

namespace profilerforms {

using profiler::CFxProfilerOutputStatistic;
using vcl::IPtr;
using vcl::String;

namespace {

// The Windows virtual-key code of F3, for the shortcut of actPause.
constexpr vcl::Word kVkF3 = 0x72;

/// The window as the profiler service makes and shows it.
vcl::TComponent* CreateProfilingForm(const IPtr<qrl::IQvApplicationContext>& AAppContext) {
  auto* form = new TQvProfilingForm(nullptr);
  // The form has no owner, so an exception from connecting or initialising would leak it without
  // this guard. Dismiss ends the guard once the caller takes the form over.
  vcl::TScopeExit freeOnFailure([&] { form->Free(); });
  // Has to precede Initialize, which fetches the profiler handler from this context.
  form->ConnectToAppContext(AAppContext);
  form->Initialize();
  freeOnFailure.Dismiss();
  return form;
}

void ShowProfilingForm(vcl::TComponent* AForm) {
  // The cast is unchecked: AForm must be a form made by CreateProfilingForm, with which this
  // function is registered as a pair.
  auto* form = static_cast<TQvProfilingForm*>(AForm);
  form->BeforeShow();
  form->Show();
}

}  // namespace

TQvProfilingForm::TQvProfilingForm(vcl::TComponent* AOwner) : vcl::TForm(AOwner) {
  SetName(u"ProfilingForm");
  SetCaption(u"Profiler");
  Font()->SetName(u"MS Shell Dlg 2");
  Font()->SetHeight(-11);
  SetClientSize(877, 515);
  // It opens maximised; restored, it has the designed size.
  SetWindowState(vcl::wsMaximized);
  // Lets the window see keys before the focused control does; FormKeyDown depends on it.
  SetKeyPreview(true);
  OnKeyDown = vcl::TKeyEvent(this, &TQvProfilingForm::FormKeyDown);

  aclProfiler = new vcl::TActionList(this);
  // Makes an action owned by the window and listed in aclProfiler, where ExecuteShortCut looks for
  // it. A shortcut of 0 means none.
  const auto action = [&](const vcl::Char* AName, const vcl::Char* ACaption, const vcl::Char* AHint,
                          vcl::TShortCut AShortCut, void (TQvProfilingForm::*AExecute)(vcl::TObject*)) {
    auto* a = new vcl::TAction(this);
    a->SetName(AName);
    a->SetCaption(ACaption);
    a->SetHint(AHint);
    a->SetShortCut(AShortCut);
    a->SetActionList(aclProfiler);
    a->OnExecute = vcl::TNotifyEvent(this, AExecute);
    return a;
  };
  actStart = action(u"actStart", u"Start", u"Start", vcl::ShortCut(vcl::VK_F1, vcl::ssCtrl), &TQvProfilingForm::actStartExecute);
  actStop = action(u"actStop", u"Stop", u"Stop", vcl::ShortCut(vcl::VK_F2, vcl::ssCtrl), &TQvProfilingForm::actStopExecute);
  actPause = action(u"actPause", u"Pause", u"", vcl::ShortCut(kVkF3, vcl::ssShift), &TQvProfilingForm::actPauseExecute);
  actLoad = action(u"actLoad", u"Open", u"Open file", vcl::ShortCut(u'O', vcl::ssCtrl), &TQvProfilingForm::actLoadExecute);
  actSave = action(u"actSave", u"Save", u"Save to file", vcl::ShortCut(u'S', vcl::ssCtrl), &TQvProfilingForm::actSaveExecute);
  actShowStatistics = action(u"actShowStatistics", u"Show statistics", u"Show", vcl::ShortCut(vcl::VK_F4, vcl::ssCtrl),
                             &TQvProfilingForm::actShowStatisticsExecute);
  actProfileThreads = action(u"actProfileThreads", u"Profiling threads", u"Edit  a threads by ID for profiling", 0,
                             &TQvProfilingForm::actProfileThreadsExecute);

  tbFuntions = new qcl::TQCLPanel(this);
  tbFuntions->SetName(u"tbFuntions");
  tbFuntions->SetParent(this);
  tbFuntions->SetBevelOuter(vcl::bvNone);
  tbFuntions->SetCaption(u"");
  tbFuntions->SetHeight(30);
  tbFuntions->SetAlign(vcl::alTop);
  vcl::Integer left = 2;
  // Places buttons from left to right, so the order of the calls is the order on screen. Starting
  // at 2, widths of 60 with a gap of 2 put Stop at 64 and Pause at 126; the wider gap of 10 after
  // Pause puts the threads button at 196.
  const auto button = [&](const vcl::Char* AName, vcl::TAction* AAction, vcl::Integer AWidth, bool ASeparatorAfter) {
    auto* b = new qvcl::TVCLSpeedButton(this);
    b->SetName(AName);
    b->SetParent(tbFuntions);
    b->SetBounds(left, 2, AWidth, 26);
    b->SetAction(AAction);
    b->SetShowHint(true);
    left += AWidth + (ASeparatorAfter ? 10 : 2);
    return b;
  };
  tbStart = button(u"tbStart", actStart, 60, false);
  tbStop = button(u"tbStop", actStop, 60, false);
  tbPause = button(u"tbPause", actPause, 60, true);
  tbProfileThreads = button(u"tbProfileThreads", actProfileThreads, 120, true);
  tbLoad = button(u"tbLoad", actLoad, 60, false);
  tbSave = button(u"tbSave", actSave, 60, true);
  tbProcessRAW = button(u"tbProcessRAW", actShowStatistics, 120, false);

  pgcGroupBy = new qcl::TQvPageControl(this);
  pgcGroupBy->SetName(u"pgcGroupBy");
  pgcGroupBy->SetParent(this);
  pgcGroupBy->SetAlign(vcl::alClient);
  const auto page = [&](const vcl::Char* AName, const vcl::Char* ACaption) {
    auto* sheet = new qcl::TQvTabSheet(this);
    sheet->SetName(AName);
    sheet->SetPageControl(pgcGroupBy);
    sheet->SetCaption(ACaption);
    return sheet;
  };
  // The order of these three calls fixes the page indices 0, 1 and 2, which ActiveFrame translates
  // back to frames.
  tabAreaClassMethod = page(u"tabAreaClassMethod", u"Group By Area, Class, Method");
  tabAreaMethod = page(u"tabAreaMethod", u"Group By Area, Method");
  tabArea = page(u"tabArea", u"Group By Area");
  pgcGroupBy->OnChanging = qvcl::TTabChangingEvent(this, &TQvProfilingForm::pgcGroupByChanging);
  pgcGroupBy->OnChange = vcl::TNotifyEvent(this, &TQvProfilingForm::pgcGroupByChange);

  // Made once and kept, so its list of threads survives from one opening to the next. It has no
  // owner and is freed in the destructor.
  FThreadsEdit = new TfrmThreadsEditor(nullptr);
  // There is no handler and no output yet, so this leaves only actLoad enabled.
  UpdateActions();
}

// The views are components of the window and go with it (before this body runs when the window
// is freed); the outputs they showed are disposed here.
TQvProfilingForm::~TQvProfilingForm() {
  CFxProfilerOutputStatistic::Dispose(FOutputAreaClassMethod);
  CFxProfilerOutputStatistic::Dispose(FOutputAreaMethod);
  CFxProfilerOutputStatistic::Dispose(FOutputArea);
  if (FThreadsEdit) FThreadsEdit->Free();
}

void TQvProfilingForm::CreateParams(vcl::TCreateParams& Params) {
  // The base fills Params first; the popup settings then go on top of its values.
  vcl::TForm::CreateParams(Params);
  qcl::CFxShowWindows::CreatePopupFormParams(this, Params);
}

void TQvProfilingForm::Initialize() {
  FProfilerHandler = FAppContext->GetExtension<profiler::IQvProfilerACe>().As<profiler::IQvProfilingHandler>();
  // Docks a frame into its tab and hides the method detail where it is not wanted, both before the
  // frame's own Initialize runs. Only the grouping by area, class and method keeps the detail.
  const auto frame = [&](qcl::TQvTabSheet* ASheet, bool ADetail) {
    auto* f = new TQvProfilingHandlerFrame(this);
    f->SetDockTo(ASheet);
    if (!ADetail) f->HideMethodDetail();
    f->Initialize();
    return f;
  };
  FFrameAreaClassMethod = frame(tabAreaClassMethod, true);
  FFrameAreaMethod = frame(tabAreaMethod, false);
  FFrameArea = frame(tabArea, false);
  pgcGroupBy->SetActivePageIndex(0);
  UpdateActions();
}

void TQvProfilingForm::BeforeShow() { UpdateCaption(); }

void TQvProfilingForm::DoClose(vcl::TCloseAction& Action) {
  vcl::TForm::DoClose(Action);
  // Set after the base call so that it overrides any action chosen there. Closing only hides the
  // window: the outputs, the file name and the thread list remain for the next showing, and a
  // running profile is not stopped.
  Action = vcl::caHide;
}

void TQvProfilingForm::Activate() {
  vcl::TForm::Activate();
  // There is no frame to tell before Initialize has made them.
  if (TQvProfilingHandlerFrame* frame = ActiveFrame()) frame->FormActivate(this);
}

TQvProfilingHandlerFrame* TQvProfilingForm::ActiveFrame() const {
  // The cases follow the order in which the constructor creates the pages. The default covers a
  // page control without an active page.
  switch (pgcGroupBy->ActivePageIndex()) {
    case 0: return FFrameAreaClassMethod;
    case 1: return FFrameAreaMethod;
    case 2: return FFrameArea;
    default: return nullptr;
  }
}

// Without a handler only files can be opened and saved. With one, Start and the thread list are
// open while it is idle, Stop and Pause while it runs.
void TQvProfilingForm::UpdateActions() {
  const bool profiling = FProfilerHandler && FProfilerHandler->GetEnabled();
  actStart->SetEnabled(FProfilerHandler && !profiling);
  actProfileThreads->SetEnabled(FProfilerHandler && !profiling);
  actStop->SetEnabled(profiling);
  actPause->SetEnabled(profiling);
  // FFirstStop keeps this off until profiling has been stopped once in this window.
  actShowStatistics->SetEnabled(FProfilerHandler && !profiling && FFirstStop);
  // One output stands for all three, because they are replaced and cleared together.
  actSave->SetEnabled(FOutputAreaClassMethod != nullptr);
  actLoad->SetEnabled(true);
}

bool TQvProfilingForm::ExecuteShortCut(vcl::Word AKey, vcl::TShiftState AShift) {
  // AShift can also carry mouse button states; the mask leaves the three modifier keys so that the
  // comparison is exact.
  const vcl::TShortCut pressed = vcl::ShortCut(AKey, static_cast<vcl::Word>(AShift & (vcl::ssShift | vcl::ssCtrl | vcl::ssAlt)));
  for (vcl::Integer i = 0; i < aclProfiler->ActionCount(); ++i) {
    auto* a = static_cast<vcl::TCustomAction*>(aclProfiler->Actions(i));
    // Skips actions without a shortcut, here actProfileThreads.
    if (a->ShortCut() == 0 || a->ShortCut() != pressed) continue;
    // The handler may have been started or stopped since the last refresh, so the state is renewed
    // before it decides.
    UpdateActions();
    // The key counts as unhandled then and goes on to the focused control, for example Ctrl+F1
    // while profiling already runs.
    if (!a->Enabled()) return false;
    a->Execute();
    UpdateActions();
    return true;
  }
  return false;
}

void TQvProfilingForm::FormKeyDown(vcl::TObject*, vcl::Word& Key, vcl::TShiftState Shift) {
  // A zero key tells the VCL that the key is used up, so the focused control does not act on it
  // too.
  if (ExecuteShortCut(Key, Shift)) Key = 0;
}

// ---- Actions

void TQvProfilingForm::actStartExecute(vcl::TObject*) {
  for (vcl::Integer i = 0; i < FThreadsEdit->memThreads->Lines()->Count(); ++i) {
    // A line that is no number counts as 0; the low 32 bits of a number are the thread.
    const vcl::Int64 value = vcl::StrToInt64Def(vcl::Trim(FThreadsEdit->memThreads->Lines()->Strings(i)), 0);
    // 4294967301 is 2^32 + 5 and gives thread 5; -1 gives 4294967295.
    const auto thread = static_cast<uint32_t>(static_cast<uint64_t>(value) & 0xFFFFFFFFu);
    // Skips blank and non-numeric lines, which have become 0. The threads are handed over before
    // Start.
    if (thread != 0) FProfilerHandler->AddEnabledThread(thread);
  }
  FProfilerHandler->Start();
  UpdateActions();
}

void TQvProfilingForm::actPauseExecute(vcl::TObject*) {
  // Stops without exporting, so the collected data stays with the handler until the statistics are
  // shown.
  FProfilerHandler->Stop();
  FFirstStop = true;
  UpdateActions();
}

void TQvProfilingForm::actStopExecute(vcl::TObject* Sender) {
  // Stopping comes first, so the export reads a store that is no longer being filled.
  actPauseExecute(Sender);
  actShowStatisticsExecute(Sender);
}

void TQvProfilingForm::actShowStatisticsExecute(vcl::TObject*) {
  // The export empties the data store: the new outputs are made beside the shown ones, and a
  // second look without new profiling keeps what is shown instead of showing nothing.
  IPtr<profiler::IQvProfilerOutput> byAreaClassMethod = CFxProfilerOutputStatistic::New(FProfilerHandler);
  IPtr<profiler::IQvProfilerOutput> byAreaMethod, byArea;
  // Covers the early return and any exception on the way. After the handover below the three
  // locals are null, so the guard cannot reach the outputs on show.
  vcl::TScopeExit disposeUnused([&] {
    for (auto* o : {&byAreaClassMethod, &byAreaMethod, &byArea}) CFxProfilerOutputStatistic::Dispose(*o);
  });
  FProfilerHandler.As<profiler::IQvExportStatistics>()->Export(byAreaClassMethod, profiler::ogbAreaClassMethod);
  // Applies only when something is already shown; the first time, even an empty result is
  // displayed.
  if (FOutputAreaClassMethod && byAreaClassMethod.As<profiler::IQvMethodsList>()->GetCount() == 0) {
    UpdateActions();
    return;
  }
  byAreaMethod = CFxProfilerOutputStatistic::New(FProfilerHandler);
  // The coarser groupings are exported from the first output and not from the handler, whose store
  // the first export has emptied.
  byAreaClassMethod.As<profiler::IQvExportStatistics>()->Export(byAreaMethod, profiler::ogbAreaMethod);
  byArea = CFxProfilerOutputStatistic::New(FProfilerHandler);
  byAreaClassMethod.As<profiler::IQvExportStatistics>()->Export(byArea, profiler::ogbArea);
  // Only now, with all three outputs complete, are the old ones given up; a failed export leaves
  // the display as it was.
  ClearOutputs();
  FOutputAreaClassMethod = std::exchange(byAreaClassMethod, nullptr);
  FOutputAreaMethod = std::exchange(byAreaMethod, nullptr);
  FOutputArea = std::exchange(byArea, nullptr);
  ShowOutputs();
  // The new results come from no file, so the caption must not name the last one.
  FFileName.clear();
  UpdateCaption();
  UpdateActions();
}

// Needs the frames from Initialize and all three outputs. Each frame gets a list interface of an
// output that the window goes on holding, which is why ClearOutputs must run before the outputs
// are replaced.
void TQvProfilingForm::ShowOutputs() {
  FFrameAreaClassMethod->SetMethodsList(FOutputAreaClassMethod.As<profiler::IQvMethodsList>());
  FFrameAreaMethod->SetMethodsList(FOutputAreaMethod.As<profiler::IQvMethodsList>());
  FFrameArea->SetMethodsList(FOutputArea.As<profiler::IQvMethodsList>());
}

void TQvProfilingForm::actProfileThreadsExecute(vcl::TObject*) {
  // The dialog edits the kept memo directly, so any answer but OK has to put the old text back.
  const String saved = FThreadsEdit->memThreads->Lines()->Text();
  if (qcl::QCLDialog::ShowModal(FThreadsEdit, this) != vcl::mrOk) FThreadsEdit->memThreads->Lines()->SetText(saved);
}

bool TQvProfilingForm::AskFileName(bool ASave, String& AFileName) {
  // A function set in AskSaveFileName or AskOpenFileName takes the place of the dialog, and its
  // answer is final.
  if (const auto& ask = ASave ? AskSaveFileName : AskOpenFileName) return ask(AFileName);
  // Filter indices count from 1, so the dialog starts on the profile files.
  vcl::Integer filterIndex = 1;
  const qcl::TOpenOptions options = qcl::ofPathMustExist | qcl::ofHideReadOnly | qcl::ofEnableSizing |
                                    (ASave ? qcl::ofOverwritePrompt : qcl::ofFileMustExist);
  return ASave ? qcl::TQCLSaveDialog::ExecuteDialog(SProfileFileFilter, u"ap", u"", u"", options, filterIndex,
                                                    AFileName, this)
               : qcl::TQCLOpenDialog::ExecuteDialog(SProfileFileFilter, u"ap", u"", u"", options, filterIndex,
                                                    AFileName, this);
}

void TQvProfilingForm::actLoadExecute(vcl::TObject*) {
  if (String name; AskFileName(false, name)) LoadFile(name);
}

void TQvProfilingForm::actSaveExecute(vcl::TObject*) {
  if (String name; AskFileName(true, name)) SaveToFile(name);
}

// ---- Files

void TQvProfilingForm::LoadFile(const String& AFileName) {
  // Read whole before anything shown is touched: a file that fails replaces nothing.
  profiler::TQvProfileResults results = CFxProfilerOutputStatistic::LoadFromFile(AFileName, FProfilerHandler);
  // Detaches the frames and disposes the old outputs before the members are overwritten, as they
  // are the window's only hold on them.
  ClearOutputs();
  FOutputAreaClassMethod = std::exchange(results.ByAreaClassMethod, nullptr);
  FOutputAreaMethod = std::exchange(results.ByAreaMethod, nullptr);
  FOutputArea = std::exchange(results.ByArea, nullptr);
  ShowOutputs();
  FFileName = AFileName;
  UpdateCaption();
  UpdateActions();
}

void TQvProfilingForm::SaveToFile(const String& AFileName) {
  // Checked before the stream is made, so a call without results never touches the file.
  if (!FOutputAreaClassMethod || !FOutputAreaMethod || !FOutputArea)
    throw vcl::EInvalidOperation(u"No statistics to save");
  // The results are written to memory first; an error while producing them leaves an existing file
  // alone.
  vcl::TMemoryStream stream;
  CFxProfilerOutputStatistic::WriteResults(stream, *FOutputAreaClassMethod, *FOutputAreaMethod, *FOutputArea);
  os::FileSys::WriteFileAtomic(AFileName, std::string_view(static_cast<const char*>(stream.Memory()),
                                                           static_cast<size_t>(stream.Size())));
  // Reached only after a successful write, so the caption never names a file that was not saved.
  FFileName = AFileName;
  UpdateCaption();
}

void TQvProfilingForm::ClearOutputs() {
  // The frames let go of their data first, since they show lists that belong to the outputs
  // disposed below. Before Initialize the frames are null and are passed over.
  for (TQvProfilingHandlerFrame* frame : {FFrameAreaClassMethod, FFrameAreaMethod, FFrameArea})
    if (frame) frame->DisposeData();
  CFxProfilerOutputStatistic::Dispose(FOutputAreaClassMethod);
  CFxProfilerOutputStatistic::Dispose(FOutputAreaMethod);
  CFxProfilerOutputStatistic::Dispose(FOutputArea);
}

void TQvProfilingForm::UpdateCaption() {
  // Reads the application title afresh each time. With the title "App" and the file a.ap the
  // caption is "App Profiler [a.ap]".
  String caption = vcl::Application()->Title() + u" Profiler";
  if (!FFileName.empty()) caption += u" [" + FFileName + u"]";
  SetCaption(caption);
}

// Fires while the old page is still active, so ActiveFrame gives the frame being left. The flag
// stays as it came, so the change is not refused here.
void TQvProfilingForm::pgcGroupByChanging(vcl::TObject*, bool&) { FLastActivateFrame = ActiveFrame(); }

void TQvProfilingForm::pgcGroupByChange(vcl::TObject*) {
  // Carries the settings of the frame just left over to the new one. Nothing is copied when either
  // is missing or both are the same.
  if (TQvProfilingHandlerFrame* frame = ActiveFrame(); frame && FLastActivateFrame && frame != FLastActivateFrame)
    frame->UpdateSettings(FLastActivateFrame);
}

void InitializeProfilingFormUnit() {
  // Hands the service the create and show functions as a pair, so it can open the window without
  // depending on this class.
  profiler::SetProfilerControlFormHooks({&CreateProfilingForm, &ShowProfilingForm});
}

// Empty hooks take both functions back, so the service no longer points into this unit.
void FinalizeProfilingFormUnit() { profiler::SetProfilerControlFormHooks({}); }

}  // namespace profilerforms
