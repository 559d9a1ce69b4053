// TQvWaitWinObject: the wait-window object bound to one wait-window manager of the component
// library (core/QCLServices.h), to which it forwards every call; and its factory.
//
// The object does not own the manager and holds no count on it: the manager must outlive the
// object. A manager belongs to one thread, so the object must be used on that thread. Without a
// manager every call does nothing and StepIt answers False.
#pragma once

#include "core/QCLServices.h"
#include "core/WaitWin.h"
#include "runtime/QRLObjects.h"

namespace core {

class TQvWaitWinObject : public qrl::TQRLInterfacedObject, public IQvWaitWinObject {
  VCL_CLASS(TQvWaitWinObject, qrl::TQRLInterfacedObject)
  VCL_INTERFACES(qrl::TQRLInterfacedObject, IQvWaitWinObject)
 public:
  /// Bound to AWaitWinManager (null allowed).
  explicit TQvWaitWinObject(TQvWaitWinManager* AWaitWinManager) : FWaitWinManager(AWaitWinManager) {}

  void Start(const vcl::String& ACaption, const vcl::String& AText, vcl::Integer AMax,
             vcl::Integer ATimeOut) override;
  void Stop(vcl::Integer ATimeOut) override;
  void StopAll() override;
  void Break() override;
  void UnBreak() override;
  void SetText(const vcl::String& AText) override;
  void SetMax(vcl::Integer AMax) override;
  void Reset() override;
  bool StepIt() override;

 private:
  TQvWaitWinManager* FWaitWinManager;  // not owned
};

class CFxWaitWinObjectFactory {
 public:
  CFxWaitWinObjectFactory() = delete;
  /// A new wait-window object bound to AWaitWinManager (null allowed).
  static vcl::IPtr<IQvWaitWinObject> New(TQvWaitWinManager* AWaitWinManager);
};

}  // namespace core
