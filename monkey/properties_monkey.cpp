// The bank driver's properties dialog over a small list of the driver's settings, closed the way its
// modal loop closes it (OK with its checks, Storno, Escape, the close button), then opened again
// over what was saved, as the driver does. After every step: the folder edit is writable exactly
// while the action moves the file, a move is never saved without a folder, the keys go to a control
// the user sees, and what OK saved is what the controls showed and what the dialog shows again.
#include <memory>
#include <optional>

#include "Monkey.h"
#include "base/Utf.h"
#include "core/Params.h"
#include "driver/HBDProgram.h"
#include "driverui/DriverUITexts.h"
#include "driverui/HBPropertiesDialog.h"
#include "project/InteractiveACe.h"
#include "runtime/QvApplicationContext.h"

namespace {

using monkey::Integer;
using monkey::Narrow;
using monkey::String;
using monkey::TSession;
using monkey::TStep;

/// The settings the dialog saves, by name.
const char16_t* const kSaved[] = {u"ExportPath",
                                  u"RunAfterExport",
                                  u"FileNaming",
                                  u"ImportPath",
                                  u"RunBeforeImport",
                                  u"TrimZeros",
                                  u"ImportEncoding",
                                  u"ExportEncoding",
                                  u"DefaultImportFileName",
                                  u"StatementFileAfterProcess",
                                  u"StatementFileMoveToDirectory",
                                  hbd::RunProgramTimeLimitName};

/// The dialog with its closing as the modal loop runs it.
class TDialog : public driverui::TQvVelloncourtBankPropertiesDialog {
 public:
  using TQvVelloncourtBankPropertiesDialog::TQvVelloncourtBankPropertiesDialog;
  /// CloseQuery, then the closing; false when the dialog stays open.
  bool CloseAsModal() {
    vcl::TCloseAction action = vcl::caNone;
    if (CloseQuery()) {
      action = vcl::caHide;
      DoClose(action);
    }
    return action != vcl::caNone;
  }
};

struct TContextUnits : monkey::TAppContextUnit {
  TContextUnits() {
    qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        project::IQvInteractiveACe::IID, vcl::New<project::TQvInteractiveACe>().As<vcl::IInterface>());
    core::InitializeParamsUnit();
  }
};

class TPropertiesScene : private TContextUnits, public monkey::TScene {
 public:
  TPropertiesScene() {
    Put(core::dtString, u"ExportPath", u" /srv/bank/out ");
    Put(core::dtString, u"FileNaming", u"AB12");
    Put(core::dtString, u"ImportPath", u"/srv/bank/in");
    Put(core::dtBoolean, u"TrimZeros", u"N");
    Put(core::dtInteger, u"StatementFileAfterProcess", u"1");
    Put(core::dtString, u"StatementFileMoveToDirectory", u"/srv/done");
    Put(core::dtInteger, hbd::RunProgramTimeLimitName, u"45");
  }
  ~TPropertiesScene() override { FreeForm(); }

  void Open() override {
    // As the driver: a list loaded from the stored settings, the dialog loads from it.
    core::TQvParameters params;
    params.Assign(&FStored);
    FDialog = new TDialog(nullptr);
    FDialog->LoadingProperties(params);
    SetForm(FDialog);
    FDialog->Show();
  }
  vcl::TControl* Target() override { return Form() ? FDialog->pgcMain : nullptr; }
  vcl::TWinControl* Other() override { return Form() ? FDialog->edRunBeforeImport : nullptr; }

  void Check(const TStep& AStep, TSession& ASession) override {
    if (!Form()) return;
    TDialog& d = *FDialog;
    const bool move = d.cbStatementFileAfterProcess->SelectedText() == driverui::SMoveToFolderAction;
    if (d.edStatementFileMoveToDirectory->ReadOnly() == move)
      ASession.Fail("the folder edit's state is not the action's",
                    "the action is \"" + Narrow(d.cbStatementFileAfterProcess->SelectedText()) +
                        "\" and the folder edit is " +
                        (d.edStatementFileMoveToDirectory->ReadOnly() ? "read-only" : "writable"));
    if (d.Visible() && d.Active())
      if (vcl::TWinControl* c = d.ActiveControl(); c && !c->Showing())
        ASession.Fail("the focus is on a control out of sight",
                      "the active control " + Narrow(c->Name()) + " is not showing");
    if (d.ModalResult() == vcl::mrNone) return;
    // The modal loop: the dialog closes when its checks agree, else it stays open as it was.
    const Integer result = d.ModalResult();
    std::optional<core::TQvParameters> shown;
    if (result == vcl::mrOk) shown.emplace(), Snapshot(*shown);
    bool closed = false;
    try {
      closed = d.CloseAsModal();
    } catch (const vcl::Exception& E) {
      if (!IsRefusal(E))
        ASession.Fail("escaped " + Narrow(E.ClassName()), "closing the dialog: " + Narrow(E.Message()));
    }
    if (!closed) {
      d.SetModalResult(vcl::mrNone);
      return;
    }
    if (result == vcl::mrOk) {
      core::TQvParameters saved;
      d.SavingProperties(saved);
      for (const char16_t* name : kSaved) {
        const String want = Value(*shown, name), got = Value(saved, name);
        if (want != got)
          ASession.Fail("OK saved what the dialog did not show",
                        Narrow(name) + " was saved as \"" + Narrow(got) + "\", the dialog showed \"" +
                            Narrow(want) + "\"");
      }
      if (Value(saved, u"StatementFileAfterProcess") == u"1" &&
          Value(saved, u"StatementFileMoveToDirectory").empty())
        ASession.Fail("a move was saved without a folder",
                      "OK closed the dialog with the action \"move\" and no folder");
      FStored.Clear();
      FStored.Assign(&saved);
    }
    FreeForm();
    Open();
    if (result != vcl::mrOk) return;
    // Opened again, the dialog shows what was saved: saved at once, it gives the same list.
    core::TQvParameters again;
    FDialog->SavingProperties(again);
    for (const char16_t* name : kSaved)
      if (Value(again, name) != Value(FStored, name))
        ASession.Fail("the dialog opened again does not show what was saved",
                      Narrow(name) + " was saved as \"" + Narrow(Value(FStored, name)) +
                          "\", the dialog shows \"" + Narrow(Value(again, name)) + "\"");
  }

 private:
  void Put(core::TQvDataType AType, const char16_t* AName, const char16_t* AValue) {
    FStored.GetOrCreateParam(AType, AName)->SetAsString(AValue);
  }
  static String Value(const core::TQvParameters& AParams, const char16_t* AName) {
    const core::TQvParameter* p = AParams.ParamByName(AName);
    return p ? p->AsString() : String(u"<missing>");
  }
  /// What the controls show, as the list OK is to save (the texts as typed, the default file name
  /// and the folder trimmed, the indexes of the lists, the time limit as loaded).
  void Snapshot(core::TQvParameters& AOut) {
    TDialog& d = *FDialog;
    auto put = [&](core::TQvDataType AType, const char16_t* AName, const String& AValue) {
      AOut.GetOrCreateParam(AType, AName)->SetAsString(AValue);
    };
    put(core::dtString, u"ExportPath", d.edExportPath->Text());
    put(core::dtString, u"RunAfterExport", d.edRunAfterExport->Text());
    put(core::dtString, u"FileNaming", d.edFileNaming->Text());
    put(core::dtString, u"ImportPath", d.edImportPath->Text());
    put(core::dtString, u"RunBeforeImport", d.edRunBeforeImport->Text());
    put(core::dtBoolean, u"TrimZeros", d.chkTrimZeros->Checked() ? u"A" : u"N");
    put(core::dtInteger, u"ImportEncoding", vcl::IntToStr(d.cbImportEncoding->ItemIndex()));
    put(core::dtInteger, u"ExportEncoding", vcl::IntToStr(d.cbExportEncoding->ItemIndex()));
    put(core::dtString, u"DefaultImportFileName", vcl::Trim(d.edDefaultImportFileName->Text()));
    put(core::dtInteger, u"StatementFileAfterProcess",
        vcl::IntToStr(d.cbStatementFileAfterProcess->ItemIndex()));
    put(core::dtString, u"StatementFileMoveToDirectory", vcl::Trim(d.edStatementFileMoveToDirectory->Text()));
    if (const core::TQvParameter* limit = FStored.ParamByName(hbd::RunProgramTimeLimitName))
      put(limit->DataType(), hbd::RunProgramTimeLimitName, limit->AsString());
  }

  core::TQvParameters FStored;
  TDialog* FDialog = nullptr;
};

}  // namespace

const monkey::TKind& MonkeyKind_properties() {
  static const monkey::TKind kind{"properties",
                                  "the bank driver's properties dialog, closed and opened again",
                                  [](uint64_t) { return std::make_unique<TPropertiesScene>(); }};
  return kind;
}
