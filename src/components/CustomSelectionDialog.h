// The selection dialogs: modal dialogs in which the user picks one row of a list. The custom
// selection dialog shows a data source in a data grid (whole rows, titles, indicator, resizable
// columns) with a navigator below it (first, prior, next, last, find); a double click on a row
// confirms like OK. The memory and file-selection dialogs build on it.
//
//   qcl::TQvCustomSelectionDialog dialog(nullptr);
//   dialog.dsMain->SetDataSet(&orders);
//   if (qcl::QCLDialog::ShowModal(&dialog, parentForm) == vcl::mrOk) use(orders.FieldByName(u"Id"));
//
// Main thread only.
#pragma once

#include "components/ModalDialog.h"
#include "components/QCLDBGrid.h"
#include "components/QvDBNavigator.h"
#include "datasets/DBLinks.h"

namespace qcl {

/// Makes the list grid of the selection dialogs for AOwner (not yet parented). A layer above the
/// component library (the business user interface) registers its data grid here.
using TQvSelectionGridFactory = TQCLDBGrid* (*)(vcl::TComponent* AOwner);
/// Registers the factory of the selection dialogs' list grid; null: the component library's grid.
void SetSelectionGridFactory(TQvSelectionGridFactory AFactory) noexcept;

class TQvCustomSelectionDialog : public TModalDialog {
  VCL_CLASS(TQvCustomSelectionDialog, TModalDialog)
 public:
  /// Client area 440 x 255: the grid fills the client panel 5 pixels inside it above the
  /// 28-pixel navigator, which is linked to the grid.
  explicit TQvCustomSelectionDialog(vcl::TComponent* AOwner = nullptr);

  TQCLDBGrid* grdList = nullptr;
  vcl::TDataSource* dsMain = nullptr;
  TQvDBNavigator* dbNavigator = nullptr;

  /// The options of the list: titles, indicator, column resize, column and row lines, row select,
  /// selection always shown, confirm delete, cancel on exit.
  static constexpr qvcl::TDBGridOptions kListOptions =
      qvcl::dgTitles | qvcl::dgIndicator | qvcl::dgColumnResize | qvcl::dgColLines | qvcl::dgRowLines |
      qvcl::dgRowSelect | qvcl::dgAlwaysShowSelection | qvcl::dgConfirmDelete | qvcl::dgCancelOnExit;

 protected:
  /// A double click on the list: clicks OK while it is enabled.
  void grdListDblClick(vcl::TObject* Sender);
};

}  // namespace qcl
