// What a project is to the pieces that serve it: the project (its log, its application, its
// context) and the application object, and the host program's name as the project knows it.
//
// A project is the object that owns a module's start-up and shut-down. Its extensions and their
// users reach it only through IQvProject:
//
//   AProject->Log(qrl::llText, u"ready");
//   vcl::IPtr<project::IQvApplication> app = AProject->GetApplication();
#pragma once

#include "base/Exceptions.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "runtime/QvLog.h"

namespace project {

/// The application object of a project. A module without a user interface of its own implements
/// only Initialize and Run; the other operations belong to programs with windows.
struct IQvApplication : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{4C1B2F0E-7E52-4E0B-9C55-0A9F8E2B6D31}");
  virtual void Initialize() = 0;
  virtual void Run() = 0;
  virtual vcl::String GetTitle() = 0;
  virtual void SetTitle(const vcl::String& AValue) = 0;
  virtual vcl::NativeUInt GetHandle() = 0;
  virtual bool GetMainFormOnTaskBar() = 0;
  virtual void SetMainFormOnTaskBar(bool AValue) = 0;
  virtual bool GetTerminated() = 0;
  virtual void CreateForm() = 0;
  virtual void ProcessMessages() = 0;
  virtual void Terminate() = 0;
  virtual bool GetShowMainForm() = 0;
  virtual void SetShowMainForm(bool AValue) = 0;
  virtual vcl::String GetExeName() = 0;
  virtual void ShowException(const std::exception& E) = 0;
  virtual vcl::TObject* GetMainForm() = 0;
  virtual void CreateHandle() = 0;
  virtual void* GetOnException() = 0;
  virtual void SetOnException(void* AValue) = 0;
  virtual void* GetOnMessage() = 0;
  virtual void SetOnMessage(void* AValue) = 0;

 protected:
  ~IQvApplication() = default;
};

/// A project as its extensions see it.
struct IQvProject : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{0F3D7A61-2B8C-4E9A-8D42-6C1E5B7A9F03}");
  /// Writes AText at ALevel into the project's log. Raises ELogInstanceIsNil
  /// "Logování není dostupné! Text zprávy:\r\n%s" (with AText) when the project has no log.
  virtual void Log(qrl::TQvFineLogLevel ALevel, vcl::StringView AText) = 0;
  /// Log with AText formatted with AParams; without a log the error names the formatted text.
  virtual void LogFmt(qrl::TQvFineLogLevel ALevel, vcl::StringView AText, qrl::TVarRecs AParams) = 0;
  /// The project's application object (null before the attach made it).
  virtual vcl::IPtr<IQvApplication> GetApplication() = 0;
  /// Not available in a module: raise ENotImplemented "Method not implmented!".
  virtual void SetErrorExitCode() = 0;
  virtual vcl::String ApplicationTitle() = 0;
  virtual vcl::Integer GetExitCode() = 0;

 protected:
  ~IQvProject() = default;
};

/// Failures of the tool-application layer of a project.
class EToolApp : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EToolApp"; }
};
VCL_DECLARE_EXCEPTION(ELogInstanceIsNil, EToolApp);
VCL_DECLARE_EXCEPTION(EAppContextIsNil, EToolApp);

/// The host program's file name without folder, taken by InitializeProjectUnit (empty before).
vcl::String ProjectExeName();
/// The same name in upper case; the attach appends " (<project name>)" to it.
vcl::String ProjectExeNameUpper();
/// Appends ASuffix to the upper-case name.
void AppendProjectExeNameUpper(vcl::StringView ASuffix);

/// Load-time work: takes the host program's file name (from the first command-line item) and
/// its upper-case form.
void InitializeProjectUnit();
/// Unload-time work: clears both texts.
void FinalizeProjectUnit();

}  // namespace project
