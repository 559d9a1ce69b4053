// The profiler's window: the user starts, pauses and stops profiling, restricts it to chosen
// threads, turns the recorded events into statistics, looks at them grouped three ways (area,
// class and method; area and method; area) in three results views (ProfilingHandlerFrame.h), and
// saves them to or loads them from a profile file ("*.ap"). The profiler service makes the window
// once and shows it on request (profiler::IQvProfilingHandler::ShowControlForm); the key chord
// Ctrl+Shift+Alt+F12 leads there. InitializeProfilingFormUnit gives the service the window.
//
//   auto* window = new TQvProfilingForm(nullptr);
//   window->ConnectToAppContext(context);      // the context holding the profiler service
//   window->Initialize();
//   window->Show();
//
// User-interface thread only.
#pragma once

#include "components/QvPageControl.h"
#include "components/ShowWindows.h"
#include "profiler/Profiler.h"
#include "profilerui/ProfilingHandlerFrame.h"
#include "profilerui/ThreadsEditor.h"
#include "runtime/QvApplicationContext.h"
#include "ui/Actions.h"

namespace profilerforms {

class TQvProfilingForm : public vcl::TForm, public qcl::IQvToolForm {
  VCL_CLASS(TQvProfilingForm, vcl::TForm)
 public:
  /// The window "Profiler" (client 877 x 515) with its toolbar, actions and three pages; no
  /// statistics, never paused, and a threads dialog of its own.
  explicit TQvProfilingForm(vcl::TComponent* AOwner = nullptr);
  /// The three views go with the window; the outputs are disposed and the threads dialog freed.
  ~TQvProfilingForm() override;

  void ConnectToAppContext(const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext) { FAppContext = AAppContext; }
  /// Finds the profiling handler of the context's profiler service and makes the three results
  /// views (the second and third without method detail); the first page becomes active. Raises the
  /// context's error when it has no profiler service.
  void Initialize();
  /// The caption is brought up to date before the window shows.
  void BeforeShow();

  /// Replaces the shown statistics with the three of the profile file AFileName. A file that is no
  /// profile file raises EProfiler "Zdá se, že soubor %s neobsahuje profilovací údaje." (naming
  /// it), other read errors pass on too; either way the statistics, the file name and the caption
  /// shown before stay as they were.
  void LoadFile(const vcl::String& AFileName);
  /// Writes the shown statistics into the profile file AFileName (whole or not at all); the
  /// caption then names the file. Raises EInvalidOperation when no statistics are shown.
  void SaveToFile(const vcl::String& AFileName);

  /// Brings the actions' enabled states up to date with the profiling state.
  void UpdateActions();
  /// The window's shortcut for AKey with AShift runs its action; True when one ran.
  bool ExecuteShortCut(vcl::Word AKey, vcl::TShiftState AShift);

  const vcl::String& FileName() const noexcept { return FFileName; }
  bool FirstStop() const noexcept { return FFirstStop; }
  /// The results views of the three pages.
  TQvProfilingHandlerFrame* FrameAreaClassMethod() const noexcept { return FFrameAreaClassMethod; }
  TQvProfilingHandlerFrame* FrameAreaMethod() const noexcept { return FFrameAreaMethod; }
  TQvProfilingHandlerFrame* FrameArea() const noexcept { return FFrameArea; }
  TfrmThreadsEditor* ThreadsEdit() const noexcept { return FThreadsEdit; }
  /// Asks for the file to open and to save to; the open and save dialogs by default. Tests and
  /// callers that know the file set them (False: cancelled).
  std::function<bool(vcl::String& AFileName)> AskOpenFileName;
  std::function<bool(vcl::String& AFileName)> AskSaveFileName;

  qcl::TQCLPanel* tbFuntions;
  qvcl::TVCLSpeedButton* tbStart;
  qvcl::TVCLSpeedButton* tbStop;
  qvcl::TVCLSpeedButton* tbPause;
  qvcl::TVCLSpeedButton* tbProfileThreads;
  qvcl::TVCLSpeedButton* tbLoad;
  qvcl::TVCLSpeedButton* tbSave;
  qvcl::TVCLSpeedButton* tbProcessRAW;
  qcl::TQvPageControl* pgcGroupBy;
  qcl::TQvTabSheet* tabAreaClassMethod;
  qcl::TQvTabSheet* tabAreaMethod;
  qcl::TQvTabSheet* tabArea;
  vcl::TActionList* aclProfiler;
  vcl::TAction* actStart;
  vcl::TAction* actStop;
  vcl::TAction* actPause;
  vcl::TAction* actLoad;
  vcl::TAction* actSave;
  vcl::TAction* actShowStatistics;
  vcl::TAction* actProfileThreads;

  void actStartExecute(vcl::TObject* Sender);
  void actStopExecute(vcl::TObject* Sender);
  void actPauseExecute(vcl::TObject* Sender);
  void actShowStatisticsExecute(vcl::TObject* Sender);
  void actProfileThreadsExecute(vcl::TObject* Sender);
  void actLoadExecute(vcl::TObject* Sender);
  void actSaveExecute(vcl::TObject* Sender);

 protected:
  void CreateParams(vcl::TCreateParams& Params) override;
  void DoClose(vcl::TCloseAction& Action) override;
  void Activate() override;

 private:
  void ClearOutputs();
  void UpdateCaption();
  void FormKeyDown(vcl::TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
  void pgcGroupByChanging(vcl::TObject* Sender, bool& AllowChange);
  void pgcGroupByChange(vcl::TObject* Sender);
  TQvProfilingHandlerFrame* ActiveFrame() const;
  /// The file to save to or to open: AskSaveFileName or AskOpenFileName when set, else the dialog.
  bool AskFileName(bool ASave, vcl::String& AFileName);
  void ShowOutputs();

  vcl::IPtr<qrl::IQvApplicationContext> FAppContext;
  vcl::IPtr<profiler::IQvProfilingHandler> FProfilerHandler;
  vcl::IPtr<profiler::IQvProfilerOutput> FOutputAreaClassMethod;
  vcl::IPtr<profiler::IQvProfilerOutput> FOutputAreaMethod;
  vcl::IPtr<profiler::IQvProfilerOutput> FOutputArea;
  TQvProfilingHandlerFrame* FFrameAreaClassMethod = nullptr;
  TQvProfilingHandlerFrame* FFrameAreaMethod = nullptr;
  TQvProfilingHandlerFrame* FFrameArea = nullptr;
  bool FFirstStop = false;
  vcl::String FFileName;
  TQvProfilingHandlerFrame* FLastActivateFrame = nullptr;
  TfrmThreadsEditor* FThreadsEdit = nullptr;
};

/// Gives the profiler service the window (made once, shown on request); the finalization takes it
/// away again.
void InitializeProfilingFormUnit();
void FinalizeProfilingFormUnit();

}  // namespace profilerforms
