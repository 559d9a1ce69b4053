// Owner windows of the platform's file and folder dialogs: a dialog's record names the window that
// owns it, so that the dialog stays above that window and disables it while it is open.
#pragma once

#include "base/Types.h"
#include "ui/WindowHandles.h"

namespace qcl {

/// The part of a file or folder dialog's record that the owner rule touches: its size and the
/// owner window (0: none), in the order the system's dialog records keep them.
struct TQvDialogData {
  vcl::Cardinal StructSize = sizeof(TQvDialogData);
  vcl::HWND OwnerWnd = 0;
};

class QCLSystemDialogs {
 public:
  QCLSystemDialogs() = delete;
  /// AParentWnd, when not 0, becomes ADialogData's owner window; otherwise the record stays.
  static void SetDialogDataParentWnd(vcl::HWND AParentWnd, TQvDialogData& ADialogData) noexcept {
    if (AParentWnd != 0) ADialogData.OwnerWnd = AParentWnd;
  }
};

}  // namespace qcl
