// The code-list combo edit over the reference host's banks roll, bound to the field Bank of a small
// table, its connected label showing the bank's name, and a read-only data grid below that moves
// between the records. Its drop-down of suggestions takes the clicks that land on it, and the popup
// roll form that its button opens is a real modal window, driven with input of its own (the list
// of banks: arrows, Page keys, Enter and double clicks choose, Escape and the close button cancel).
// Seeds that leave 2 when divided by 3 make the edit multi-choice.
//
// After every step: the drop-down shows only under the focused edit; while the record is not being
// edited, the edit holds the record's value (the identifier of its field) and shows that bank's
// code, and the label its name; after Enter on the edit (with no drop-down open) the field being
// edited holds the edit's value and the edit shows that value's code; a bank the edit shows as
// taken is the one the record being edited holds; a bank chosen in the roll form is the row the
// user chose there, and is what the edit and the field then hold.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Monkey.h"
#include "base/Utf.h"
#include "businessui/MenuMerger.h"
#include "businessui/QvCustRollComboEdit.h"
#include "businessui/QvShowRoll.h"
#include "businessui/RollForms.h"
#include "businessui/SiteRequests.h"
#include "controls/VclDBGrids.h"
#include "core/Params.h"
#include "memdata/RxMemDS.h"
#include "refhost/RefContext.h"
#include "refhost/RefRoll.h"
#include "refhost/RefRollSite.h"
#include "ui/ListView.h"
#include "ui/StdLabels.h"

namespace {

using monkey::Integer;
using monkey::Narrow;
using monkey::String;
using monkey::TSession;
using monkey::TStep;

/// The null identifier and the empty text are the same value: no bank.
String Normal(const String& AID) { return AID == u"0000000000" ? String() : AID; }

/// The units the edit, the roll form and the ShowRoll command use, for the scene's life.
struct TRollUnits : monkey::TAppContextUnit {
  TRollUnits() {
    core::InitializeParamsUnit();
    businessui::InitializeMenuMergerUnit();
    businessui::InitializeSiteRequestMessangerUnit();
    businessui::InitializeQvShowRollUnit();
  }
  ~TRollUnits() {
    vcl::Application()->ProcessMessages();
    businessui::FinalizeQvShowRollUnit();
    businessui::FinalizeSiteRequestMessangerUnit();
    businessui::FinalizeMenuMergerUnit();
  }
};

class TRollComboScene : private TRollUnits, public monkey::TScene {
 public:
  explicit TRollComboScene(bool AMulti) : FMulti(AMulti) {
    FCacheFile = "/tmp/monkey-rollcombo-" + std::to_string(getpid()) + ".dat";
    std::remove(FCacheFile.c_str());
    FContext = vcl::New<refhost::TRefContext>(vcl::IPtr<core::IQvCompanyCache>(
        static_cast<core::IQvCompanyCache*>(vcl::New<refhost::TRefCompanyCache>(vcl::Utf8ToString(FCacheFile)).get())));
    auto roll = FRoll;
    FContext->RegisterRoll(refhost::kBanksRollClassID, [roll](Integer) { return roll.As<dynsql::IQvRoll>(); });
    FContext->RegisterClass(refhost::kBanksRollClassID, [this](const vcl::IPtr<core::IQvContext>& AContext) {
      auto made = vcl::New<refhost::TRefRollSite>(AContext, refhost::BankRows());
      FSite = made.get();
      return vcl::IPtr<core::IQvContextualObject>(static_cast<core::IQvContextualObject*>(made.get()));
    });
    // The edit's ShowRoll command, watched: what the roll form answered.
    FPreviousShowRoll = businessui::SetRollComboEditShowRoll(
        [this](const vcl::IPtr<core::IQvContext>& AContext, vcl::TCustomForm* AParent, const vcl::TGUID& AClassID,
               core::TQvParameters* AParams, Integer AMask, const String& ACommand) {
          FChosenInForm.reset();
          const bool result = businessui::ShowRollByCLSID(AContext, AParent, AClassID, AParams, AMask, ACommand);
          FSite = nullptr;
          if (result && !AParams->ParamAsBoolean(u"_AsyncRequest", false) &&
              !AParams->ParamAsBoolean(u"_Detailed", false))
            FPicked = AParams->ParamAsString(u"_ID", u"");
          return result;
        });
    FTable.FieldDefs().Add(u"ID", vcl::ftInteger);
    FTable.FieldDefs().Add(u"Bank", vcl::ftString, 32);
    FTable.Open();
    const char16_t* const kBanks[] = {u"0000000008", u"0000000009", u"", u"0000000015", u"0000000008", u""};
    for (Integer i = 0; i < 6; ++i) {
      FTable.Append();
      FTable.FieldByName(u"ID").SetAsInteger(i + 1);
      FTable.FieldByName(u"Bank").SetAsString(kBanks[i]);
      FTable.Post();
    }
    FTable.First();
    FSource.SetDataSet(&FTable);
  }
  ~TRollComboScene() override {
    FreeForm();
    businessui::SetRollComboEditShowRoll(FPreviousShowRoll);
    FTable.Close();
    std::remove(FCacheFile.c_str());
  }

  bool DrivesDialogs() const override { return true; }

  void Open() override {
    auto* form = NewForm();
    form->SetName(u"RollComboForm");
    FLabel = new vcl::TLabel(form);
    FLabel->SetParent(form);
    FLabel->SetBounds(220, 40, 290, 20);
    FEdit = new businessui::TQvCustRollComboEdit(form);
    FEdit->SetName(u"edBank");
    FEdit->SetParent(form);
    FEdit->SetBounds(8, 36, 200, 24);
    FEdit->SetClassID(refhost::kBanksRollClassID);
    auto context = FContext.As<core::IQvContext>();
    FEdit->OnGetContext = [context](vcl::TObject*) { return context; };
    FEdit->SetConnectedControl(FLabel);
    FEdit->SetConnectedControlField(u"Name");
    FEdit->SetDataSource(&FSource);
    FEdit->SetDataField(u"Bank");
    if (FMulti) FEdit->SetMultiChoice(true);  // after binding: a plain table's field makes it single-choice
    FGrid = new qvcl::TQVclDBGrid(form);
    FGrid->SetParent(form);
    FGrid->SetBounds(0, 100, 520, 240);
    FGrid->SetAnchors(vcl::akLeft | vcl::akTop | vcl::akRight | vcl::akBottom);
    FGrid->SetReadOnly(true);
    FGrid->SetDataSource(&FSource);
    SetForm(form);
    form->Show();
    FEdit->SetFocus();
  }
  vcl::TControl* Target() override { return Form() ? FEdit : nullptr; }
  vcl::TWinControl* Other() override { return Form() ? FGrid : nullptr; }

  vcl::HWND WindowOver(vcl::TPoint& APoint) override {
    if (!Form() || !FEdit->IsPopupVisible()) return 0;
    vcl::TWinControl* popup = FEdit->GetPopup();
    if (!popup || !popup->HandleAllocated()) return 0;
    const vcl::TPoint screen = Form()->ClientToScreen(APoint);
    const vcl::TPoint origin = popup->ClientToScreen({0, 0});
    const vcl::TPoint local{screen.X - origin.X, screen.Y - origin.Y};
    if (local.X < 0 || local.Y < 0 || local.X >= popup->ClientWidth() || local.Y >= popup->ClientHeight()) return 0;
    APoint = local;
    return popup->Handle();
  }

  void BeforeStep(const TStep& AStep, TSession& ASession) override {
    FPicked.reset();
    FChosenInForm.reset();
    FQueued = FQueued || AStep.Queued;
    const bool stretch = std::exchange(FInStretch, AStep.Queued);
    if (stretch) return;
    FEnterOnEdit = Form() && AStep.Action == monkey::TAction::Key && AStep.Key == vcl::VK_RETURN &&
                   AStep.Shift == 0 && !AStep.Queued && FEdit->Focused() && !FEdit->IsPopupVisible();
  }

  void BeforeDialogInput(vcl::TCustomForm* AForm, const TStep& AInput, TSession& ASession) override {
    // The row the user chooses in the roll form: the selected one, by Enter or a double click on it.
    if (!FSite || !dynamic_cast<businessui::TRollForm*>(AForm)) return;
    vcl::TListView* list = FSite->List();
    if (!list || !list->Showing() || FChosenInForm) return;
    const bool enter = AInput.Action == monkey::TAction::Key && AInput.Key == vcl::VK_RETURN && list->Focused();
    if (enter && list->ItemIndex() >= 0) FChosenInForm = refhost::BankRows()->Row(list->ItemIndex()).ID;
    if (AInput.Action == monkey::TAction::DoubleClick) {
      const vcl::TPoint at = list->ScreenToClient(AForm->ClientToScreen(
          {AForm->ClientWidth() * AInput.From.X / 1000, AForm->ClientHeight() * AInput.From.Y / 1000}));
      const Integer row =
          at.X >= 0 && at.X < list->ClientWidth() && at.Y >= 0 && at.Y < list->ClientHeight() ? list->RowAtPos(at) : -1;
      if (row >= 0) FChosenInForm = refhost::BankRows()->Row(row).ID;
    }
  }

  void Check(const TStep& AStep, TSession& ASession) override {
    const bool afterQueued = std::exchange(FQueued, false);
    if (!Form() || !FTable.Active()) return;
    // The drop-down belongs to the edit the user types in: it never shows without it.
    if (FEdit->IsPopupVisible() && (!Form()->Visible() || !FEdit->Showing()))
      ASession.Fail("the drop-down shows without its edit", "the suggestions are shown, the edit's form is hidden");
    if (FEdit->IsPopupVisible() && !FEdit->Focused())
      ASession.Fail("the drop-down shows after its edit lost the focus",
                    "the suggestions are shown, the focus is on " +
                        (Form()->ActiveControl() ? Narrow(Form()->ActiveControl()->ClassName()) : std::string("nothing")));
    const String field = Normal(FTable.FieldByName(u"Bank").AsString());
    const String value = Normal(FEdit->DataText());
    // A bank chosen in the roll form is the row chosen there, and the edit's value.
    if (FPicked) {
      if (FChosenInForm && *FChosenInForm != *FPicked)
        ASession.Fail("the roll form answered another bank than the one chosen",
                      "the user chose " + Bank(*FChosenInForm) + ", the roll form answered " + Bank(*FPicked));
      if (!FMulti && value != Normal(*FPicked))
        ASession.Fail("the chosen bank is not the edit's value",
                      "the roll form answered " + Bank(*FPicked) + ", the edit holds " + Bank(value));
      if (!FMulti && Editing() && field != Normal(*FPicked))
        ASession.Fail("the chosen bank is not in the field",
                      "the roll form answered " + Bank(*FPicked) + ", the record being edited holds " + Bank(field));
    }
    if (afterQueued || FMulti) {
      if (FMulti && FTable.State() == vcl::dsBrowse && !afterQueued && value != field)
        ASession.Fail("the edit does not hold the record's value",
                      "the record's field holds \"" + Narrow(field) + "\", the edit \"" + Narrow(value) + "\"");
      return;
    }
    if (FEnterOnEdit && Editing() && !ASession.RefusedThisStep()) {
      // Enter validated what was typed: the field holds the edit's value, which the edit shows.
      if (field != value)
        ASession.Fail("Enter left another value in the field than the edit's",
                      "the edit holds " + Bank(value) + " and shows \"" + Narrow(FEdit->Text()) +
                          "\", the record being edited holds " + Bank(field));
      if (FEdit->Text() != Code(value))
        ASession.Fail("after Enter the edit does not show its value's code",
                      "the edit holds " + Bank(value) + " and shows \"" + Narrow(FEdit->Text()) + "\"");
    }
    if (Editing() && !value.empty() && FEdit->Text() == Code(value) && field != value)
      // A bank taken (from the drop-down, by Enter, by leaving the edit) is written into the record.
      ASession.Fail("the edit shows a bank the record does not hold",
                    "the edit holds and shows " + Bank(value) + ", the record being edited holds " + Bank(field));
    if (FTable.State() != vcl::dsBrowse) return;
    // The record is not being edited: the edit shows it.
    if (value != field)
      ASession.Fail("the edit does not hold the record's value",
                    "record " + Narrow(FTable.FieldByName(u"ID").AsString()) + " holds " + Bank(field) +
                        ", the edit " + Bank(value));
    if (FEdit->Text() != Code(field))
      ASession.Fail("the edit does not show the record's bank",
                    "record " + Narrow(FTable.FieldByName(u"ID").AsString()) + " holds " + Bank(field) +
                        ", the edit shows \"" + Narrow(FEdit->Text()) + "\"");
    if (FLabel->Caption() != Name(field))
      ASession.Fail("the label does not name the record's bank",
                    "record " + Narrow(FTable.FieldByName(u"ID").AsString()) + " holds " + Bank(field) +
                        ", the label shows \"" + Narrow(FLabel->Caption()) + "\"");
  }

 private:
  bool Editing() { return FTable.State() == vcl::dsEdit || FTable.State() == vcl::dsInsert; }
  String Code(const String& AID) {
    const Integer i = AID.empty() ? -1 : FRoll->IndexOfID(AID);
    return i < 0 ? String() : FRoll->Row(i).Code;
  }
  String Name(const String& AID) {
    const Integer i = AID.empty() ? -1 : FRoll->IndexOfID(AID);
    return i < 0 ? String() : FRoll->Row(i).Name;
  }
  std::string Bank(const String& AID) {
    if (AID.empty()) return "no bank";
    const Integer i = FRoll->IndexOfID(AID);
    return i < 0 ? "\"" + Narrow(AID) + "\" (no bank of the roll)"
                 : "the bank " + Narrow(FRoll->Row(i).Code) + " (" + Narrow(AID) + ")";
  }

  const bool FMulti;
  std::string FCacheFile;
  vcl::IPtr<refhost::TRefRoll> FRoll = refhost::NewBanksRoll();
  vcl::IPtr<refhost::TRefContext> FContext;
  businessui::TQvShowRollByCLSID FPreviousShowRoll;
  /// The site of the roll form open now (null when none).
  refhost::TRefRollSite* FSite = nullptr;
  cmpl::TRxMemoryData FTable{nullptr};
  vcl::TDataSource FSource;
  businessui::TQvCustRollComboEdit* FEdit = nullptr;
  vcl::TLabel* FLabel = nullptr;
  qvcl::TQVclDBGrid* FGrid = nullptr;
  /// What the roll form answered during the step, and the row the user chose there.
  std::optional<String> FPicked;
  std::optional<String> FChosenInForm;
  bool FEnterOnEdit = false;
  bool FQueued = false;
  bool FInStretch = false;
};

}  // namespace

const monkey::TKind& MonkeyKind_rollcombo() {
  static const monkey::TKind kind = [] {
    monkey::TKind k{"rollcombo",
                    "the code-list combo edit with its suggestions and popup roll form (multi-choice: seed % 3 == 2)",
                    [](uint64_t ASeed) { return std::make_unique<TRollComboScene>(ASeed % 3 == 2); }};
    // The edit's button and its text draw a share of the clicks.
    k.HotSpots = {{196, 46}, {196, 46}, {60, 48}};
    k.HotSpotShare = 45;
    return k;
  }();
  return kind;
}
