// The wait form: the ordinary wait window of the platform, a small tool window in the middle of
// the screen's work area with an icon, a line of text and a progress bar. Its board
// (TQvFormWaitWinBoard) is the default board of the wait-window manager of the thread that loads
// the module: the board makes the form when the manager first shows a request, refreshes it on
// every update and frees it when the manager hides. While the thread is busy the manager lets the
// form repaint itself (IQvWaitWinProcessMessages) without running a message loop.
//
//   qcl::InitializeWaitWinFormUnit();               // at load: the form board becomes the default
//   core::WaitWinManager().Start(u"Import", u"Načítám výpis...", 100, 0);   // the form shows
//
// Main thread only.
#pragma once

#include "components/QCLControls.h"
#include "components/QCLMemo.h"
#include "components/QCLMessageBoxForm.h"
#include "components/WaitWinBoards.h"
#include "ui/Forms.h"

namespace qcl {

class TWaitWinForm;

/// The board of the wait form, told by its form when the form goes away.
struct IQvFormWaitWinBoard : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{3280750E-93D2-4D0E-9369-D099A99E9F6C}");
  virtual void SetForm(TWaitWinForm* AForm) = 0;

 protected:
  ~IQvFormWaitWinBoard() = default;
};

/// WM_USER + 1: the wait form closes.
constexpr vcl::Cardinal WM_WAITWIN_CLOSE = vcl::WM_USER + 1;

class TWaitWinForm : public vcl::TForm, public IQvWaitWinProcessMessages {
  VCL_CLASS(TWaitWinForm, vcl::TForm)
  VCL_MESSAGE_HANDLERS(TWaitWinForm, vcl::TForm, {WM_WAITWIN_CLOSE, &TWaitWinForm::WMWaitWinClose})
 public:
  /// A tool window of 337 x 97 client pixels with the icon, the label and the progress bar,
  /// centred in the screen's work area.
  explicit TWaitWinForm(vcl::TComponent* AOwner = nullptr);
  /// Tells the board (when it still has one) that the form is gone.
  ~TWaitWinForm() override;

  TQCLLabel* lblText() const noexcept { return FLabel; }
  TQCLProgressBar* barProgress() const noexcept { return FProgress; }
  TQCLMessageIcon* img() const noexcept { return FImage; }
  /// The board that owns the form; null when it forgot the form.
  vcl::IPtr<IQvFormWaitWinBoard> Board() const { return FBoard; }
  void SetBoard(const vcl::IPtr<IQvFormWaitWinBoard>& ABoard) { FBoard = ABoard; }

  void ProcessPaintMessages() override;

  // IInterface: the form's lifetime is its own, the interfaces count nothing.
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override;
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }

 protected:
  /// Closing frees the form (and the board forgets it at once).
  void DoClose(vcl::TCloseAction& Action) override;

 private:
  void WMWaitWinClose(vcl::TMessage& M);
  TQCLLabel* FLabel = nullptr;
  TQCLProgressBar* FProgress = nullptr;
  TQCLMessageIcon* FImage = nullptr;
  vcl::IPtr<IQvFormWaitWinBoard> FBoard;
};

/// The board that shows the manager's top item on a wait form of its own.
class TQvFormWaitWinBoard : public TQvWaitWinBoard, public IQvFormWaitWinBoard {
  VCL_CLASS(TQvFormWaitWinBoard, TQvWaitWinBoard)
  VCL_INTERFACES(TQvWaitWinBoard, IQvFormWaitWinBoard)
 public:
  TQvFormWaitWinBoard() = default;
  void SetForm(TWaitWinForm* AForm) override { FForm = AForm; }
  /// The form (made on the first show): the item's caption, its text (the label repainted at
  /// once when it changed), the progress bar shown only for a maximum of 0 or more (the form 24
  /// pixels higher with it) at the item's position; then the form shows and the changed parts
  /// repaint, pumping the form's paint messages.
  void Show(const core::TQvWaitItem& AItem) override;
  /// Frees the form. A hide that comes while the form is being shown is carried out as soon as
  /// the show is over, so the window never stays up after the manager hid it.
  void Hide() override;
  /// The form shown now; null when there is none.
  TWaitWinForm* Form() const noexcept { return FForm; }

 protected:
  /// Frees the form.
  void DoDispose() override;

 private:
  void FreeForm();
  TWaitWinForm* FForm = nullptr;
  bool FShowing = false;
  bool FHidePending = false;
};

/// The loading thread's board: made at load and set as the default board of that thread's
/// manager; the unload hides it, removes it and disposes of it.
void InitializeWaitWinFormUnit();
void FinalizeWaitWinFormUnit();

}  // namespace qcl
