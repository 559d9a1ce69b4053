// The dialog board of the wait window: a modal dialog that runs a long operation shows the wait
// window's item in its own caption ("<caption> - <item caption> - <item text>") and gets its own
// caption back when the item goes.
//
//   core::WaitWinManager().SetBoard(vcl::New<qcl::TQvDialogWaitWinBoard>(dialog).As<core::IQvWaitWinBoard>());
#pragma once

#include "base/ComponentWatch.h"
#include "components/WaitWinBoards.h"
#include "ui/Forms.h"

namespace qcl {

class TQvDialogWaitWinBoard : public TQvWaitWinBoard {
  VCL_CLASS(TQvDialogWaitWinBoard, TQvWaitWinBoard)
 public:
  /// A board writing to AForm's caption (not owned: a form freed while the board lives is
  /// forgotten, as by Dispose, so a manager that shows or hides the board later touches nothing).
  explicit TQvDialogWaitWinBoard(vcl::TCustomForm* AForm);
  ~TQvDialogWaitWinBoard() override;
  /// The first show after a hide (or at all) keeps the form's caption; every show sets the kept
  /// caption, followed by " - <item caption>" when that is not empty and " - <item text>" when
  /// that is not empty. Progress is not shown.
  void Show(const core::TQvWaitItem& AItem) override;
  /// The kept caption comes back (nothing when none is kept).
  void Hide() override;
  vcl::TCustomForm* Form() const noexcept { return FForm.Get(); }

 protected:
  /// Forgets the form.
  void DoDispose() override;

 private:
  vcl::TComponentWatch<vcl::TCustomForm> FForm;
  vcl::String FCaption;
  bool FCaptionStored = false;
};

}  // namespace qcl
