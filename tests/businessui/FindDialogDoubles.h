// The host's find dialog of both grids, handed out by the application's object creation: it notes
// every call (the data grid's context and added field names, the multi-grid and the state its data
// set was in). TRegisteredFindDialog offers it through the global application context while it
// lives.
#pragma once

#include <string>
#include <vector>

#include "base/Utf.h"
#include "businessui/GridDialogs.h"
#include "businessui/QvMultiGrid.h"
#include "components/FrameIntf.h"
#include "runtime/QvApplicationContext.h"

namespace griddialogtest {

class TFindDialogDouble : public vcl::TInterfacedObject,
                          public businessui::IQvGridFindDialogService,
                          public qcl::IQvClassIdFactory {
  VCL_CLASS(TFindDialogDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, businessui::IQvGridFindDialogService, qcl::IQvClassIdFactory)
 public:
  /// One line per call: "context"/"no context" and the field names, or "multi-grid".
  std::vector<std::string> Calls;
  /// The data grid of the last call.
  vcl::TObject* Grid = nullptr;
  /// The multi-grids opened over and the state of their data sets then.
  std::vector<businessui::TQvMultiGrid*> Opened;
  std::vector<vcl::TDataSetState> States;

  void ExecuteDBGridFindDialog(const vcl::IPtr<core::IQvContext>& AContext, vcl::TObject* AGrid,
                               const vcl::String& AAddFields) override {
    Grid = AGrid;
    Calls.push_back(std::string(AContext ? "context" : "no context") + ", fields \"" + vcl::StringToUtf8(AAddFields) +
                    "\"");
  }
  void ExecuteMultiGridFindDialog(vcl::TObject* AGrid) override {
    Calls.push_back("multi-grid");
    auto* grid = dynamic_cast<businessui::TQvMultiGrid*>(AGrid);
    Opened.push_back(grid);
    vcl::TDataSet* ds = grid ? grid->DataLink()->DataSet() : nullptr;
    States.push_back(ds ? ds->State() : vcl::dsInactive);
  }
  vcl::IPtr<vcl::IInterface> CreateInstance(const vcl::TGUID& AClsid) override {
    return AClsid == businessui::CLSID_GridFindDialog
               ? vcl::IPtr<vcl::IInterface>(static_cast<businessui::IQvGridFindDialogService*>(this))
               : nullptr;
  }
};

/// A find dialog offered by the global application context's object creation while this lives.
class TRegisteredFindDialog {
 public:
  TRegisteredFindDialog() {
    Internals()->RegisterExtension(qcl::IQvClassIdFactory::IID, Dialog.As<vcl::IInterface>());
  }
  ~TRegisteredFindDialog() { Internals()->UnregisterExtension(qcl::IQvClassIdFactory::IID, false); }
  TRegisteredFindDialog(const TRegisteredFindDialog&) = delete;
  TRegisteredFindDialog& operator=(const TRegisteredFindDialog&) = delete;

  vcl::IPtr<TFindDialogDouble> Dialog = vcl::New<TFindDialogDouble>();

 private:
  static vcl::IPtr<qrl::IQvApplicationContextInternals> Internals() {
    return qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>();
  }
};

}  // namespace griddialogtest
