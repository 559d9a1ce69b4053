// Project extensions: what a project does not know by itself. A project sends every event of its
// life to its extensions, in the order they were registered; an extension reacts by overriding the
// protected hooks (Do...) of TQvProjectExtension.
//
//   class TQvMyProject : public project::TQvProjectExtension {
//     void DoRunPreparation(const vcl::IPtr<project::IQvProject>& AProject) override { ... }
//   };
#pragma once

#include <exception>

#include "project/InteractiveACe.h"
#include "project/Project.h"
#include "runtime/QRLObjects.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvDisposable.h"

namespace project {

using TProjectPtr = vcl::IPtr<IQvProject>;
using TContextPtr = vcl::IPtr<qrl::IQvApplicationContext>;

/// Failures of project extensions.
class EProjectException : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EProjectException"; }
};
VCL_DECLARE_EXCEPTION(EProjectExceptionNilTopAppContext, EProjectException);

/// The events of a project's life, as one extension receives them.
struct IQvProjectExtension : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{60E70518-4000-4C95-940D-CBF59CB331D3}");
  virtual void OnError(const TProjectPtr& AProject, const std::exception* E, const vcl::String& AMessage) = 0;
  virtual void OnAbort(const TProjectPtr& AProject) = 0;
  virtual void OnUnhandledException(const TProjectPtr& AProject, const std::exception* E,
                                    const vcl::String& AMessage) = 0;
  /// Registers the extension's add-ins; ATopAppContext is the process-wide context.
  virtual void RegisterAplicationContextExtensions(const TProjectPtr& AProject, const TContextPtr& ATopAppContext) = 0;
  virtual void InitializeAplicationContextExtensions(const TProjectPtr& AProject,
                                                     const TContextPtr& ATopAppContext) = 0;
  virtual void DisconnectedFromServer(const TProjectPtr& AProject, bool& ADisconnected) = 0;
  virtual void InitializeLifeNotification() = 0;
  virtual void FinalizeLifeNotification() = 0;
  virtual void RunPreparation(const TProjectPtr& AProject) = 0;
  virtual void AfterLogin(const TProjectPtr& AProject, bool AIsLogged) = 0;
  virtual void CheckActiveCodePage(const TProjectPtr& AProject) = 0;
  virtual void CheckLCIDCodePage(const TProjectPtr& AProject) = 0;
  virtual void CheckSingleVersion(const TProjectPtr& AProject) = 0;
  virtual void UpdateConfiguration(const TProjectPtr& AProject) = 0;
  virtual void SetNonInteractiveMode(const TProjectPtr& AProject, const vcl::IPtr<IQvInteractiveACe>& AInteractiveACe) = 0;
  virtual void AboutConsoleApplication(const TProjectPtr& AProject) = 0;
  virtual void AboutFinishConsoleApplication(const TProjectPtr& AProject) = 0;
  virtual void Stop(const TProjectPtr& AProject) = 0;

 protected:
  ~IQvProjectExtension() = default;
};

/// The base of every extension. Each public operation with a project argument raises
/// EProjectException "Project cannot be nil!" for a null project before its hook runs; the hooks are
/// empty here.
class TQvProjectExtension : public qrl::TQRLInterfacedObject,
                            public qrl::IQvAppContext2,
                            public qrl::IQvAppContext,
                            public qrl::IQvDisposable,
                            public IQvProjectExtension {
  VCL_CLASS(TQvProjectExtension, qrl::TQRLInterfacedObject)
  VCL_INTERFACES(qrl::TQRLInterfacedObject, qrl::IQvAppContext2, qrl::IQvAppContext, qrl::IQvDisposable,
                 IQvProjectExtension)
 public:
  TQvProjectExtension() = default;
  ~TQvProjectExtension() override = default;

  void OnError(const TProjectPtr& AProject, const std::exception* E, const vcl::String& AMessage) override;
  void OnAbort(const TProjectPtr& AProject) override;
  void OnUnhandledException(const TProjectPtr& AProject, const std::exception* E, const vcl::String& AMessage) override;
  /// Also raises EProjectExceptionNilTopAppContext "TopAppContext cannot be nil!" for a null context.
  void RegisterAplicationContextExtensions(const TProjectPtr& AProject, const TContextPtr& ATopAppContext) override;
  /// Frames the hook with the enter line "<class>.InitializeAplicationContextExtensions" and an
  /// empty leave line in the project's log. The context is not checked.
  void InitializeAplicationContextExtensions(const TProjectPtr& AProject, const TContextPtr& ATopAppContext) override;
  void DisconnectedFromServer(const TProjectPtr& AProject, bool& ADisconnected) override;
  /// Calls its hook without any check.
  void InitializeLifeNotification() override;
  /// Calls its hook without any check.
  void FinalizeLifeNotification() override;
  void RunPreparation(const TProjectPtr& AProject) override;
  void AfterLogin(const TProjectPtr& AProject, bool AIsLogged) override;
  void CheckActiveCodePage(const TProjectPtr& AProject) override;
  void CheckLCIDCodePage(const TProjectPtr& AProject) override;
  void CheckSingleVersion(const TProjectPtr& AProject) override;
  void UpdateConfiguration(const TProjectPtr& AProject) override;
  void SetNonInteractiveMode(const TProjectPtr& AProject, const vcl::IPtr<IQvInteractiveACe>& AInteractiveACe) override;
  void AboutConsoleApplication(const TProjectPtr& AProject) override;
  void AboutFinishConsoleApplication(const TProjectPtr& AProject) override;
  void Stop(const TProjectPtr& AProject) override;

  /// Stores AAppContext, then calls DoConnectToAppContext with it.
  void ConnectToAppContext(const TContextPtr& AAppContext) override;
  /// The stored context; raises EProjectException "Aplikační kontext není k dispozici!" when there
  /// is none.
  TContextPtr GetAppContext() override;
  /// Calls DoDispose (also run when the last reference goes).
  void Dispose() override;
  void BeforeDestruction() override;

 protected:
  virtual void DoDispose() {}
  virtual void DoOnError(const TProjectPtr& AProject, const std::exception* E, const vcl::String& AMessage) {}
  virtual void DoOnAbort(const TProjectPtr& AProject) {}
  virtual void DoOnUnhandledException(const TProjectPtr& AProject, const std::exception* E,
                                      const vcl::String& AMessage) {}
  virtual void DoRegisterAplicationContextExtensions(const TProjectPtr& AProject, const TContextPtr& ATopAppContext) {}
  virtual void DoInitializeAplicationContextExtensions(const TProjectPtr& AProject,
                                                       const TContextPtr& ATopAppContext) {}
  virtual void DoDisconnectedFromServer(const TProjectPtr& AProject, bool& ADisconnected) {}
  virtual void DoRunPreparation(const TProjectPtr& AProject) {}
  virtual void DoAfterLogin(const TProjectPtr& AProject, bool AIsLogged) {}
  virtual void DoInitializeLifeNotification() {}
  virtual void DoFinalizeLifeNotification() {}
  virtual void DoConnectToAppContext(const TContextPtr& AAppContext) {}
  virtual void DoCheckActiveCodePage(const TProjectPtr& AProject) {}
  virtual void DoCheckLCIDCodePage(const TProjectPtr& AProject) {}
  virtual void DoCheckSingleVersion(const TProjectPtr& AProject) {}
  virtual void DoUpdateConfiguration(const TProjectPtr& AProject) {}
  virtual void DoSetNonInteractiveMode(const TProjectPtr& AProject, const vcl::IPtr<IQvInteractiveACe>& AInteractiveACe) {}
  virtual void DoAboutConsoleApplication(const TProjectPtr& AProject) {}
  virtual void DoAboutFinishConsoleApplication(const TProjectPtr& AProject) {}
  virtual void DoStop(const TProjectPtr& AProject) {}

  /// Raises EProjectException "Project cannot be nil!" for a null project.
  static void CheckProject(const TProjectPtr& AProject);

 private:
  TContextPtr FAppContext;
};

}  // namespace project
