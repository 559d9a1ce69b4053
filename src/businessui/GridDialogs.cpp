// The grid dialog launchers: the dialog objects come from the application's object creation.
#include "businessui/GridDialogs.h"

#include "base/Format.h"
#include "businessui/BusinessUITexts.h"
#include "components/FrameIntf.h"
#include "runtime/QvApplicationContext.h"

namespace businessui {

namespace {

/// The object registered under ACLSID as I; EQvDialogNotAvailable when the application context has
/// no object creation, nothing is registered, or the object is not that dialog.
template <class I>
vcl::IPtr<I> DialogService(const vcl::TGUID& ACLSID, vcl::StringView AWhat) {
  // Builds the exception only when it is needed; both failing paths below throw it, so callers see
  // one error whatever the cause.
  const auto missing = [&] {
    return EQvDialogNotAvailable(vcl::Format(SDialogNotAvailable, {vcl::String(AWhat)}));
  };
  vcl::IPtr<I> service;
  // Only the lookup is inside the try: an EIntfCastError raised later by the running dialog
  // reaches the caller unchanged.
  try {
    vcl::IPtr<qcl::IQvClassIdFactory> factory = qrl::GetGlobalAppContext().As<qcl::IQvClassIdFactory>();
    // A null factory skips the creation and leaves service null, which the test after the try
    // reports.
    if (factory) service = factory->CreateInstance(ACLSID).template As<I>();
  } catch (const vcl::EIntfCastError&) {
    // Reached by a failed cast of the context or of the created object; other exceptions from
    // CreateInstance pass through.
    throw missing();
  }
  if (!service) throw missing();
  return service;
}

}  // namespace

void CFxGridFindDialog::ExecuteDBGridFindDialog(const vcl::IPtr<core::IQvContext>& AContext, vcl::TObject* AGrid,
                                                const vcl::String& AAddFields) {
  // The returned pointer is a temporary that lives to the end of the whole statement, so it holds
  // the service while the dialog call runs.
  DialogService<IQvGridFindDialogService>(CLSID_GridFindDialog, SFindDialogName)
      ->ExecuteDBGridFindDialog(AContext, AGrid, AAddFields);
}

void CFxGridFindDialog::ExecuteMultiGridFindDialog(vcl::TObject* AGrid) {
  DialogService<IQvGridFindDialogService>(CLSID_GridFindDialog, SFindDialogName)
      ->ExecuteMultiGridFindDialog(AGrid);
}

bool CFxOrderByDialog::Execute(const vcl::IPtr<dynsql::IQvDynamicSQL>& ADynSQL, vcl::TCustomForm* AParentForm,
                               vcl::TWinControl* AParentControl, vcl::TStrings* AReportOrderParams,
                               const vcl::String& ASortKeysSource) {
  return DialogService<IQvOrderByDialogService>(CLSID_OrderByDialog, SOrderByDialogName)
      ->Execute(ADynSQL, AParentForm, AParentControl, AReportOrderParams, ASortKeysSource);
}

// ASortedColumns and ADescending are handed on by reference, so the service writes straight into
// the caller's variables; if the lookup throws, they keep their values.
bool CFxOrderByDialog::ExecuteMemoryDialog(const vcl::IPtr<core::IQvContext>& AContext, vcl::String& ASortedColumns,
                                           bool& ADescending, vcl::TStringList* AllColumns, vcl::TWinControl* WParent) {
  return DialogService<IQvOrderByDialogService>(CLSID_OrderByDialog, SOrderByDialogName)
      ->ExecuteMemoryDialog(AContext, ASortedColumns, ADescending, AllColumns, WParent);
}

}  // namespace businessui
