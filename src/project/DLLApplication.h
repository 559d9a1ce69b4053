// The application object of a module without a user interface of its own: Initialize and Run do
// nothing, every other operation raises ENotImplmented "Method not implemented in DLLApplication".
#pragma once

#include "project/Project.h"
#include "runtime/QRLObjects.h"

namespace project {

class EDLLApplication : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EDLLApplication"; }
};
/// (The name is spelled as the platform spells it.)
VCL_DECLARE_EXCEPTION(ENotImplmented, EDLLApplication);

class TQvDLLApplication : public qrl::TQRLInterfacedObject, public IQvApplication {
  VCL_CLASS(TQvDLLApplication, qrl::TQRLInterfacedObject)
  VCL_INTERFACES(qrl::TQRLInterfacedObject, IQvApplication)
 public:
  void Initialize() override {}
  void Run() override {}
  vcl::String GetTitle() override;
  void SetTitle(const vcl::String& AValue) override;
  vcl::NativeUInt GetHandle() override;
  bool GetMainFormOnTaskBar() override;
  void SetMainFormOnTaskBar(bool AValue) override;
  bool GetTerminated() override;
  void CreateForm() override;
  void ProcessMessages() override;
  void Terminate() override;
  bool GetShowMainForm() override;
  void SetShowMainForm(bool AValue) override;
  vcl::String GetExeName() override;
  void ShowException(const std::exception& E) override;
  vcl::TObject* GetMainForm() override;
  void CreateHandle() override;
  void* GetOnException() override;
  void SetOnException(void* AValue) override;
  void* GetOnMessage() override;
  void SetOnMessage(void* AValue) override;
};

}  // namespace project
