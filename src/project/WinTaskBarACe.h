// The taskbar add-in: the progress of long operations on the taskbar buttons of the application's
// windows, and tab windows registered with the taskbar, through the shell's taskbar object that the
// user-interface backend provides.
//
//   auto taskbar = ctx->GetExtension<project::IQvWinTaskBarACe>();
//   taskbar->SetProgressValueAll(3, 10);
//   taskbar->SetProgressStateAll(project::tbpsNone);
//
// Nothing here raises: when the system has no taskbar the add-in has no shell object, every
// operation then does nothing and answers False. Used from the user-interface thread; no lock.
#pragma once

#include <memory>
#include <vector>

#include "core/QCLServices.h"
#include "runtime/QvApplicationContext.h"

namespace project {

/// The progress shown on a taskbar button.
enum TQvTaskBarProgressState : vcl::Byte { tbpsNone, tbpsIndeterminate, tbpsNormal, tbpsError, tbpsPaused };

/// The shell's progress flags of a state: 0, 1, 2, 4 and 8.
vcl::Integer TaskBarProgressFlags(TQvTaskBarProgressState AValue);

struct IQvWinTaskBarACe : virtual qrl::IQvApplicationContextExtension {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{DD1DA14A-2BBC-4FCD-AAEA-73530431AD23}");
  /// Each Boolean answer is True when the shell reported success, False on a failure or without
  /// a shell object.
  virtual bool SetProgressState(core::TQvWindowHandle AHandle, TQvTaskBarProgressState AValue) = 0;
  /// SetProgressState for the application's taskbar window, then for every created and visible
  /// form of the screen, in list order.
  virtual void SetProgressStateAll(TQvTaskBarProgressState AValue) = 0;
  virtual bool SetProgressValue(core::TQvWindowHandle AHandle, vcl::UInt64 ACurrent, vcl::UInt64 AMax) = 0;
  /// SetProgressValue for the same windows as SetProgressStateAll.
  virtual void SetProgressValueAll(vcl::UInt64 ACurrent, vcl::UInt64 AMax) = 0;
  virtual bool AddTab(core::TQvWindowHandle AHandle) = 0;
  virtual bool DeleteTab(core::TQvWindowHandle AHandle) = 0;
  /// Registers ATab as a tab window of the main window AHandle.
  virtual bool RegisterTab(core::TQvWindowHandle ATab, core::TQvWindowHandle AHandle) = 0;
  virtual bool UnregisterTab(core::TQvWindowHandle ATab) = 0;

 protected:
  ~IQvWinTaskBarACe() = default;
};

class TQvWinTaskBarACe : public qrl::TQvApplicationContextExtension,
                         public IQvWinTaskBarACe,
                         public core::IQvWaitWinTaskBar {
  VCL_CLASS(TQvWinTaskBarACe, qrl::TQvApplicationContextExtension)
  VCL_INTERFACES(qrl::TQvApplicationContextExtension, IQvWinTaskBarACe, core::IQvWaitWinTaskBar)
 public:
  bool SetProgressState(core::TQvWindowHandle AHandle, TQvTaskBarProgressState AValue) override;
  void SetProgressStateAll(TQvTaskBarProgressState AValue) override;
  bool SetProgressValue(core::TQvWindowHandle AHandle, vcl::UInt64 ACurrent, vcl::UInt64 AMax) override;
  void SetProgressValueAll(vcl::UInt64 ACurrent, vcl::UInt64 AMax) override;
  bool AddTab(core::TQvWindowHandle AHandle) override;
  bool DeleteTab(core::TQvWindowHandle AHandle) override;
  bool RegisterTab(core::TQvWindowHandle ATab, core::TQvWindowHandle AHandle) override;
  bool UnregisterTab(core::TQvWindowHandle ATab) override;

  /// The wait window's progress: SetProgressStateAll indeterminate for AMax 0 or less, else
  /// SetProgressValueAll with APosition and AMax.
  void ShowWaitProgress(vcl::Integer APosition, vcl::Integer AMax) override;
  /// SetProgressStateAll none.
  void HideWaitProgress() override;

  /// True while the add-in holds a shell object.
  bool HasTaskBarList() const { return FTaskBarList3 != nullptr; }

 protected:
  /// Inherited, then the shell object is made (CreateTaskBarList).
  void DoInit() override;
  /// Releases the shell object, then inherited.
  void DoDispose() override;
  /// NewTaskBarList, initialised; null when initialisation fails or anything raises.
  virtual std::unique_ptr<core::IQvShellTaskBarList> CreateTaskBarList();
  /// The bare shell object from the user-interface backend; null without a backend, raises when the
  /// backend has none.
  virtual std::unique_ptr<core::IQvShellTaskBarList> NewTaskBarList();

 private:
  /// True when there is a shell object and ACall answers success; a call that raises counts as a
  /// failure.
  template <class F>
  bool Succeeded(F ACall) {
    if (!FTaskBarList3) return false;
    try {
      return ACall() == core::QV_S_OK;
    } catch (...) {
      return false;
    }
  }
  /// The windows the ...All operations address, in order.
  static std::vector<core::TQvWindowHandle> TaskBarWindows();

  std::unique_ptr<core::IQvShellTaskBarList> FTaskBarList3;
};

}  // namespace project
