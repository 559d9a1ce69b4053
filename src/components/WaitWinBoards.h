// Boards of the wait window: where a thread's wait-window manager (core/QCLServices.h) shows its
// top item instead of the wait form. The null board shows nothing (a window that reports its
// progress itself silences the wait window with it); the embedded board writes the item's text
// into a label and its progress into a progress bar of an existing form. Every board drops the
// controls it writes to when disposed of (qrl::IQvDisposable).
//
//   auto manager = qcl::NewEmbeddedWaitWinManager(core::WaitWinManager(), lblState, pbProgress);
//   manager->Start(u"", u"Načítám výpisy...", 120, 0);   // shown in lblState and pbProgress
//   core::WaitWinManager().SetBoard(qcl::WaitWinNullBoard());   // this thread's wait window is silent
//
// Main thread only (the boards write to controls).
#pragma once

#include <memory>

#include "base/ComponentWatch.h"
#include "core/QCLServices.h"
#include "runtime/QRLObjects.h"
#include "ui/ComCtrls.h"
#include "ui/StdLabels.h"

namespace qcl {

/// A form that lets the wait-window manager repaint it while its thread is busy.
struct IQvWaitWinProcessMessages : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{B2CE539B-DA5F-4ED6-A978-0E950199E66A}");
  /// Paints what is invalid in the form's windows now; input for them waiting in the queue is
  /// dropped (the user cannot act on a busy window); other messages stay queued.
  virtual void ProcessPaintMessages() = 0;

 protected:
  ~IQvWaitWinProcessMessages() = default;
};

/// The base of every board: shows and hides nothing.
class TQvWaitWinBoard : public qrl::TQRLInterfacedObject2, public core::IQvWaitWinBoard {
  VCL_CLASS(TQvWaitWinBoard, qrl::TQRLInterfacedObject2)
  VCL_INTERFACES(qrl::TQRLInterfacedObject2, core::IQvWaitWinBoard)
 public:
  TQvWaitWinBoard() = default;
  void Show(const core::TQvWaitItem& AItem) override {}
  void Hide() override {}
};

/// The board that shows nothing.
class TQvNullWaitWinBoard : public TQvWaitWinBoard {
  VCL_CLASS(TQvNullWaitWinBoard, TQvWaitWinBoard)
 public:
  TQvNullWaitWinBoard() = default;
};

/// The board of a label and a progress bar inside a form (either may be null; neither is owned:
/// a control freed while the board lives, with its form or alone, is forgotten, as by Dispose, so
/// a manager that shows or hides the board later writes nowhere).
class TQvEmbeddedWaitWinBoard : public TQvWaitWinBoard {
  VCL_CLASS(TQvEmbeddedWaitWinBoard, TQvWaitWinBoard)
 public:
  TQvEmbeddedWaitWinBoard(vcl::TCustomLabel* ALabel, vcl::TProgressBar* AProgress)
      : FLabel(ALabel), FProgress(AProgress) {}
  /// The label takes the item's text, shown as it is (its ampersands doubled when the label takes
  /// "&" for an accelerator mark; repainted at once, only when it changed); the progress bar
  /// the item's maximum and position when the maximum is 0 or more (repainted at once). The
  /// item's caption is not shown.
  void Show(const core::TQvWaitItem& AItem) override;
  /// The label's caption empty and the bar at 0, both repainted at once.
  void Hide() override;
  vcl::TCustomLabel* Label() const noexcept { return FLabel.Get(); }
  vcl::TProgressBar* Progress() const noexcept { return FProgress.Get(); }

 protected:
  /// Forgets the label and the progress bar.
  void DoDispose() override;

 private:
  vcl::TComponentWatch<vcl::TCustomLabel> FLabel;
  vcl::TComponentWatch<vcl::TProgressBar> FProgress;
};

/// The calling thread's null board, made on first use.
vcl::IPtr<core::IQvWaitWinBoard> WaitWinNullBoard();

/// A manager of its own for one form: its items show on ALabel and AProgress (the embedded board,
/// disposed of with the manager), ADefaultBoard serves when the embedded board is replaced; paint
/// pumping and the taskbar service are taken from AFrom. The caller owns the manager.
std::unique_ptr<core::TQvWaitWinManager> NewEmbeddedWaitWinManager(
    const core::TQvWaitWinManager& AFrom, vcl::TCustomLabel* ALabel, vcl::TProgressBar* AProgress,
    const vcl::IPtr<core::IQvWaitWinBoard>& ADefaultBoard = nullptr);

}  // namespace qcl
