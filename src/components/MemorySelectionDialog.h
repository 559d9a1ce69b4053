// The selection dialog over an in-memory dataset of its own (dtMain), shown read-only. A caller
// defines the dataset's fields, fills it and shows the dialog; the chosen row is the dataset's
// current record afterwards.
//
//   qcl::TQvMemorySelectionDialog dialog(nullptr);
//   dialog.dtMain->FieldDefs().Add(u"Name", vcl::ftWideString, 50);
//   dialog.dtMain->Open();
//   dialog.dtMain->AppendRecord({u"Praha"});
//   if (qcl::QCLDialog::ShowModal(&dialog, parentForm) == vcl::mrOk) use(dialog.dtMain->FieldByName(u"Name"));
//
// Main thread only.
#pragma once

#include "components/CustomSelectionDialog.h"
#include "memdata/QvMemoryData.h"

namespace qcl {

class TQvMemorySelectionDialog : public TQvCustomSelectionDialog {
  VCL_CLASS(TQvMemorySelectionDialog, TQvCustomSelectionDialog)
 public:
  /// The list read-only over dtMain.
  explicit TQvMemorySelectionDialog(vcl::TComponent* AOwner = nullptr);
  ~TQvMemorySelectionDialog() override;

  cmpl::TQvMemoryDataset* dtMain = nullptr;
};

}  // namespace qcl
