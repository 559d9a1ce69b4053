// The composite of a project's extensions: every event the project sends is passed on, with the
// same arguments, to each registered extension in the order of registration. Nothing is guarded:
// the first extension that raises stops the event and the exception reaches the sender.
//
//   vcl::IPtr<project::IQvProjectExtensions> all = vcl::New<project::TQvProjectExtensions>();
//   all.As<qrl::IQvAppContext2>()->ConnectToAppContext(projectContext);
//   all.As<project::IQvProjectExtensionsInternals>()->RegisterExtension(vcl::New<TQvMyProject>());
//   all->RunPreparation(project);
#pragma once

#include <vector>

#include "project/ProjectExtension.h"

namespace project {

class EProjectExtensions : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EProjectExtensions"; }
};
VCL_DECLARE_EXCEPTION(ECannotRegisterNil, EProjectExtensions);

/// The events of IQvProjectExtension, sent to all extensions of a project.
struct IQvProjectExtensions : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{290AD589-18AA-45A6-AE9A-B0E68A743B57}");
  virtual void OnError(const TProjectPtr& AProject, const std::exception* E, const vcl::String& AMessage) = 0;
  virtual void OnAbort(const TProjectPtr& AProject) = 0;
  virtual void OnUnhandledException(const TProjectPtr& AProject, const std::exception* E,
                                    const vcl::String& AMessage) = 0;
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
  ~IQvProjectExtensions() = default;
};

struct IQvProjectExtensionsInternals : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{A9519B8D-6C20-464B-A8F4-810C4D4F241F}");
  /// Connects AExtension to the composite's context and appends it. Raises ECannotRegisterNil
  /// "Cannot register nil extension!" for null, EIntfCastError when it cannot be connected to a
  /// context, EProjectException "Aplikační kontext není k dispozici!" when the composite has no
  /// context; the extension is not added then.
  virtual void RegisterExtension(const vcl::IPtr<IQvProjectExtension>& AExtension) = 0;
  /// RegisterExtension for each element, first to last.
  virtual void RegisterExtensions(const std::vector<vcl::IPtr<IQvProjectExtension>>& AExtensions) = 0;

 protected:
  ~IQvProjectExtensionsInternals() = default;
};

class TQvProjectExtensions : public qrl::TQRLInterfacedObject,
                             public qrl::IQvAppContext2,
                             public IQvProjectExtensionsInternals,
                             public qrl::IQvAppContext,
                             public qrl::IQvDisposable,
                             public IQvProjectExtensions {
  VCL_CLASS(TQvProjectExtensions, qrl::TQRLInterfacedObject)
  VCL_INTERFACES(qrl::TQRLInterfacedObject, qrl::IQvAppContext2, IQvProjectExtensionsInternals, qrl::IQvAppContext,
                 qrl::IQvDisposable, IQvProjectExtensions)
 public:
  TQvProjectExtensions();
  ~TQvProjectExtensions() override = default;

  void RegisterExtension(const vcl::IPtr<IQvProjectExtension>& AExtension) override;
  void RegisterExtensions(const std::vector<vcl::IPtr<IQvProjectExtension>>& AExtensions) override;

  void ConnectToAppContext(const TContextPtr& AAppContext) override { FAppContext = AAppContext; }
  /// Raises EProjectException "Aplikační kontext není k dispozici!" when there is none.
  TContextPtr GetAppContext() override;
  /// Disposes each extension in registration order, then lets the list go. When one raises, the
  /// later ones are not disposed and the list is kept. An extension registered while the others are
  /// disposed is disposed in its turn; a Dispose from within an extension's own does nothing more.
  void Dispose() override;
  /// Dispose, when the list is still held.
  void BeforeDestruction() override;

  void OnError(const TProjectPtr& AProject, const std::exception* E, const vcl::String& AMessage) override;
  void OnAbort(const TProjectPtr& AProject) override;
  void OnUnhandledException(const TProjectPtr& AProject, const std::exception* E, const vcl::String& AMessage) override;
  /// Framed by the enter line "RegisterAplicationContextExtensions" and an empty leave line in
  /// AProject's log (the leave line only when every extension succeeded).
  void RegisterAplicationContextExtensions(const TProjectPtr& AProject, const TContextPtr& ATopAppContext) override;
  /// Framed as above with "InitializeAplicationContextExtensions".
  void InitializeAplicationContextExtensions(const TProjectPtr& AProject, const TContextPtr& ATopAppContext) override;
  /// The value the last extension leaves in ADisconnected is what the sender sees.
  void DisconnectedFromServer(const TProjectPtr& AProject, bool& ADisconnected) override;
  void InitializeLifeNotification() override;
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

  /// The registered extensions, in order (empty after Dispose).
  size_t Count() const { return FExtensions ? FExtensions->size() : 0; }

 private:
  template <class F>
  void ForEach(F&& AProc);

  std::unique_ptr<std::vector<vcl::IPtr<IQvProjectExtension>>> FExtensions;
  TContextPtr FAppContext;
  bool FDisposing = false;
};

}  // namespace project
