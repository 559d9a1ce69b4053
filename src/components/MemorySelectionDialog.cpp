// The memory selection dialog.
#include "components/MemorySelectionDialog.h"

namespace qcl {

// Lists the records of an in-memory dataset read-only; the dialog owns the dataset and shows it
// through the inherited grid and data source.
TQvMemorySelectionDialog::TQvMemorySelectionDialog(vcl::TComponent* AOwner) : TQvCustomSelectionDialog(AOwner) {
  SetName(u"QvMemorySelectionDialog");
  dtMain = new cmpl::TQvMemoryDataset(this);
  dtMain->SetName(u"dtMain");
  grdList->SetReadOnly(true);
  dsMain->SetDataSet(dtMain);
}

TQvMemorySelectionDialog::~TQvMemorySelectionDialog() = default;

}  // namespace qcl
