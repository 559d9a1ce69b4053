// Launchers of the grid dialogs that the hosting application supplies: the dialog that finds a value
// in a grid and the dialog that sets the order of a list. Each launcher asks the application
// context's object creation (qcl::IQvClassIdFactory) for the dialog service registered under its
// class identifier and calls it; the dialog does the rest (the find dialog moves the grid to what it
// finds, the order-by dialog hands back the chosen order).
//
//   String fields = u"NAME;AMOUNT";
//   bool descending = false;
//   if (businessui::CFxOrderByDialog::ExecuteMemoryDialog(ctx, fields, descending, &columns, grid))
//     ...;   // fields and descending hold the user's choice
//
// Without the object creation or a registered dialog, EQvDialogNotAvailable says so. Main thread only.
#pragma once

#include "base/Exceptions.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"

namespace vcl {
class TObject;
class TStringList;
class TStrings;
class TWinControl;
class TCustomForm;
}  // namespace vcl
namespace core {
struct IQvContext;
}
namespace dynsql {
struct IQvDynamicSQL;
}

namespace businessui {

using vcl::Exception;
/// The application supplies no such dialog.
VCL_DECLARE_EXCEPTION(EQvDialogNotAvailable, Exception);

/// The find dialog of the grids.
struct IQvGridFindDialogService : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{E574ED1F-A4A4-41B8-808A-EFC8D70B8997}");
  /// Finds in the platform data grid AGrid; AAddFields: further field names to offer.
  virtual void ExecuteDBGridFindDialog(const vcl::IPtr<core::IQvContext>& AContext, vcl::TObject* AGrid,
                                       const vcl::String& AAddFields) = 0;
  /// Finds in the multi-grid AGrid.
  virtual void ExecuteMultiGridFindDialog(vcl::TObject* AGrid) = 0;

 protected:
  ~IQvGridFindDialogService() = default;
};

/// The order-by dialog.
struct IQvOrderByDialogService : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{88F94AA4-B0DA-414D-AEF9-3F157322B860}");
  /// Edits the order of ADynSQL; True when confirmed (ADynSQL then holds the order).
  virtual bool Execute(const vcl::IPtr<dynsql::IQvDynamicSQL>& ADynSQL, vcl::TCustomForm* AParentForm,
                       vcl::TWinControl* AParentControl, vcl::TStrings* AReportOrderParams,
                       const vcl::String& ASortKeysSource) = 0;
  /// Edits the sort of an in-memory list: ASortedColumns the fields joined by ";", ADescending the
  /// one direction, AllColumns the sortable columns as "field=title"; True when confirmed.
  virtual bool ExecuteMemoryDialog(const vcl::IPtr<core::IQvContext>& AContext, vcl::String& ASortedColumns,
                                   bool& ADescending, vcl::TStringList* AllColumns, vcl::TWinControl* WParent) = 0;

 protected:
  ~IQvOrderByDialogService() = default;
};

/// The find dialog's class identifier in the application's object creation.
inline constexpr vcl::TGUID CLSID_GridFindDialog = vcl::GuidOf("{D551BB27-A2AB-44E0-BA8F-71C25A1C705A}");
/// The order-by dialog's class identifier.
inline constexpr vcl::TGUID CLSID_OrderByDialog = vcl::GuidOf("{F2DA4D70-9316-4B90-AA92-630D6043FD06}");

class CFxGridFindDialog {
 public:
  CFxGridFindDialog() = delete;
  /// Opens the find dialog over the platform data grid AGrid. Raises EQvDialogNotAvailable when the
  /// application supplies none; the dialog's own failures pass as they come.
  static void ExecuteDBGridFindDialog(const vcl::IPtr<core::IQvContext>& AContext, vcl::TObject* AGrid,
                                      const vcl::String& AAddFields);
  /// The same over a multi-grid.
  static void ExecuteMultiGridFindDialog(vcl::TObject* AGrid);
};

class CFxOrderByDialog {
 public:
  CFxOrderByDialog() = delete;
  /// The order of a dynamic SQL; True when the user confirmed. Raises EQvDialogNotAvailable when
  /// the application supplies no dialog.
  static bool Execute(const vcl::IPtr<dynsql::IQvDynamicSQL>& ADynSQL, vcl::TCustomForm* AParentForm,
                      vcl::TWinControl* AParentControl, vcl::TStrings* AReportOrderParams,
                      const vcl::String& ASortKeysSource);
  /// The sort of an in-memory list (see IQvOrderByDialogService); True when confirmed, the two
  /// variables then hold the choice. Raises EQvDialogNotAvailable without a dialog.
  static bool ExecuteMemoryDialog(const vcl::IPtr<core::IQvContext>& AContext, vcl::String& ASortedColumns,
                                  bool& ADescending, vcl::TStringList* AllColumns, vcl::TWinControl* WParent);
};

}  // namespace businessui
