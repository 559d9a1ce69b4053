// The project of a module: what happens between the module's load notification and the moment it is
// ready for the host's calls, and between the unload notification and its last instruction.
//
// The module's entry hands its notification hook to RunApp with the concrete project class:
//
//   project::TDLLProc gDllProc = nullptr;            // the module's notification hook
//   project::TQvMirvaneProject::RunApp(gDllProc);    // installs the handler, runs the attach
//   ...
//   if (gDllProc) gDllProc(project::DLL_PROCESS_DETACH);   // at unload, before the finalizations
//
// The attach creates the project, its log ("PROCESS_ATTACH"), its application and its own context
// (a child of the process-wide one), its extensions and their add-ins; the detach logs
// "PROCESS_DETACH" and disposes of everything. A failed attach leaves no live project. Attach and
// detach run on the thread that loads and unloads the module and start no thread.
#pragma once

#include <cstdint>

#include "project/Project.h"
#include "project/ProjectExtensions.h"
#include "runtime/QRLObjects.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvDisposable.h"
#include "runtime/QvSimpleIOC.h"

namespace project {

/// The reasons of a module notification.
enum : int32_t { DLL_PROCESS_DETACH = 0, DLL_PROCESS_ATTACH = 1, DLL_THREAD_ATTACH = 2, DLL_THREAD_DETACH = 3 };
/// A module-notification handler; takes the reason.
using TDLLProc = void (*)(int32_t AReason);

class EDLLProject : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EDLLProject"; }
};
VCL_DECLARE_EXCEPTION(ENotImplemented, EDLLProject);

struct IQvDLLProject : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{7D0E5C2A-93B1-4F6E-8A0D-2E4F61C7B958}");
  /// The attach sequence: log, application, context, extensions and their add-ins, preparation,
  /// code-page checks, initialization, configuration update, style, run.
  virtual void ProcessAttach() = 0;

 protected:
  ~IQvDLLProject() = default;
};

class TQvDLLProject;
/// A project class: makes a new project of that class.
using TQvDLLProjectClass = vcl::IPtr<TQvDLLProject> (*)();

class TQvDLLProject : public qrl::TQRLInterfacedObject,
                      public qrl::IQvAppContext2,
                      public qrl::IQvAppContext,
                      public qrl::IQvDisposable,
                      public IQvDLLProject,
                      public IQvProject {
  VCL_CLASS(TQvDLLProject, qrl::TQRLInterfacedObject)
  VCL_INTERFACES(qrl::TQRLInterfacedObject, qrl::IQvAppContext2, qrl::IQvAppContext, qrl::IQvDisposable,
                 IQvDLLProject, IQvProject)
 public:
  TQvDLLProject() = default;
  ~TQvDLLProject() override;

  /// Remembers the value of ADllProc as the previous handler and AClass as the project class,
  /// stores the project's own handler in ADllProc and calls it with DLL_PROCESS_ATTACH. The
  /// attach's exception passes to the caller (no project is live then).
  static void RunApp(TQvDLLProjectClass AClass, TDLLProc& ADllProc);
  /// The project that the attach made live; null before and after.
  static vcl::IPtr<TQvDLLProject> LiveProject();

  void ProcessAttach() override;
  /// BeforeDispose, then the extensions, the own context and the log go, and the application is
  /// dropped. Not guarded: a step that raises stops the sequence.
  void Dispose() override;

  void Log(qrl::TQvFineLogLevel ALevel, vcl::StringView AText) override;
  void LogFmt(qrl::TQvFineLogLevel ALevel, vcl::StringView AText, qrl::TVarRecs AParams) override;
  vcl::IPtr<IQvApplication> GetApplication() override { return FApplication; }
  void SetErrorExitCode() override;
  vcl::String ApplicationTitle() override;
  vcl::Integer GetExitCode() override;

  /// The project's own context; raises EAppContextIsNil "Aplikační kontext není dostupný!" when
  /// there is none.
  vcl::IPtr<qrl::IQvApplicationContext> GetAppContext() override;
  void ConnectToAppContext(const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext) override {
    FAppContext = AAppContext;
  }

  /// The project's log (null before the attach made it and after the dispose).
  qrl::TQvCustomLog* ProjectLog() const { return FLog; }
  /// The composite of extensions (null before the attach made it and after the dispose).
  vcl::IPtr<IQvProjectExtensions> Extensions() const { return FExtensions; }

  /// "DllTool".
  virtual vcl::String GetName();

 protected:
  /// Frees a log that no Dispose freed.
  void BeforeDestruction() override;

  virtual void BeforeLoadStyle() {}
  /// Sets the style kept in the user's store through the style-manager add-in of the project's
  /// context, when there is one and it has not looked for it yet (ApplyStoredStyleOnce); a
  /// failure of that call is dropped.
  virtual void LoadStyle();
  /// A new log named GetName that reads the log configuration.
  virtual qrl::TQvCustomLog* CreateLog();
  virtual void BeforeRun() {}
  virtual void BeforeDispose() {}
  /// A new child of the process-wide context.
  virtual vcl::IPtr<qrl::IQvApplicationContext> CreateAppContext();
  virtual void RegisterProjectExtensions(const vcl::IPtr<IQvProjectExtensionsInternals>& AExtensions) {}
  virtual vcl::IPtr<IQvApplication> CreateApplication() = 0;

  bool FIsInternalOLE = false;

 private:
  /// The composite and the application for the next step of the attach. The project's own context
  /// is asked first, so that a project disposed meanwhile (by one of its extensions, say) stops the
  /// attach with EAppContextIsNil instead of going on with what the dispose let go.
  vcl::IPtr<IQvProjectExtensions> AttachExtensions();
  vcl::IPtr<IQvApplication> AttachApplication();

  qrl::TQvCustomLog* FLog = nullptr;
  vcl::IPtr<qrl::IQvApplicationContext> FAppContext;
  vcl::IPtr<IQvProjectExtensions> FExtensions;
  vcl::IPtr<IQvApplication> FApplication;
};

/// Load-time work: the unit's type registry with the factory "ProjectExtensions2".
void InitializeDLLProjectUnit();
/// Unload-time work: drops the registry.
void FinalizeDLLProjectUnit();
/// The unit's type registry (null outside the unit's life); tests exchange factories in it.
vcl::IPtr<qrl::IQvSimpleIOC> DLLProjectTypes();

}  // namespace project
