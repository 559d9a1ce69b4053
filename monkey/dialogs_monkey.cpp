// Message boxes, the choice dialog, the input dialog and the driver's choice of the statement file
// (the file selection over the platform grid, keeping its layout), opened from four buttons of a
// form (the message boxes go round the button sets; every second input dialog is asked as the
// driver asks for the payment file's prefix), each a real modal window driven with input of its own:
// typed text, keys (Tab, arrows, Enter, Space, Escape, letters with and without Alt), clicks and
// double clicks on its buttons and choices, the wheel, its close button; a user giving up presses
// Escape, then the close button, then the program cancels it.
//
// After every input to a dialog, what the user relies on: a button pressed (clicked, Enter or Space
// on it, Enter on the default button, Escape or the close button on the cancel button) closes the
// dialog with that button's answer, and a key that presses nothing (arrows, Tab, the wheel) does
// not close it; the choice dialog answers the choice checked when OK was pressed (-1 for a cancel),
// the input dialog the text its edit showed when OK was pressed (the value unchanged otherwise), the
// file selection the file of the current row when OK was pressed (-1 for a cancel).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Monkey.h"
#include "base/Utf.h"
#include "components/ChoiceDialog.h"
#include "components/FileSelectionDialog.h"
#include "components/InputDialog.h"
#include "components/QCLMessageBoxForm.h"
#include "core/Params.h"
#include "core/QCLServices.h"
#include "driverui/DriverWindows.h"
#include "ui/Memo.h"
#include "ui/Menus.h"
#include "ui/StdButtons.h"
#include "ui/StdCtrls.h"

namespace {

using monkey::Integer;
using monkey::Narrow;
using monkey::String;
using monkey::TAction;
using monkey::TSession;
using monkey::TStep;

std::string ResultName(Integer AResult) {
  switch (AResult) {
    case vcl::mrNone: return "none";
    case vcl::mrOk: return "OK";
    case vcl::mrCancel: return "Cancel";
    case vcl::mrAbort: return "Abort";
    case vcl::mrRetry: return "Retry";
    case vcl::mrIgnore: return "Ignore";
    case vcl::mrYes: return "Yes";
    case vcl::mrNo: return "No";
    case core::mrYesToAll: return "Yes to all";
    default: return std::to_string(AResult);
  }
}

/// What an input to a dialog is expected to do: close it with an answer, leave it open, or either.
struct TExpectation {
  enum TKind { Unknown, Stays, Closes } Kind = Unknown;
  Integer Result = vcl::mrNone;
  std::string Input;
  /// The choice dialog's checked choice and the input dialog's text when the input came.
  Integer Choice = -1;
  String Text;
};

/// The context and the parameters the dialogs read, for the scene's life.
struct TDialogUnits : monkey::TAppContextUnit {
  TDialogUnits() { core::InitializeParamsUnit(); }
};

const core::TMsgDlgButtons kButtonSets[] = {core::mdbOk,          core::mdbOkCancel,         core::mdbYesNo,
                                            core::mdbYesNoCancel, core::mdbAbortRetryIgnore, core::mdbRetryCancel,
                                            core::mdbYesYesAllCancel};

class TDialogsScene : private TDialogUnits, public monkey::TScene {
 public:
  ~TDialogsScene() override { FreeForm(); }

  bool DrivesDialogs() const override { return true; }

  void Open() override {
    auto* form = NewForm();
    form->SetName(u"DialogsForm");
    FEdit = new vcl::TEdit(form);
    FEdit->SetParent(form);
    FEdit->SetBounds(0, 0, 520, 24);
    const auto button = [&](const char16_t* ACaption, Integer ALeft, void (TDialogsScene::*AClick)(vcl::TObject*)) {
      auto* b = new vcl::TButton(form);
      b->SetParent(form);
      b->SetCaption(ACaption);
      b->SetBounds(ALeft, 40, 120, 120);
      b->OnClick = vcl::TNotifyEvent(this, AClick);
      return b;
    };
    FMessage = button(u"Zpráva", 10, &TDialogsScene::MessageClick);
    button(u"Volba", 137, &TDialogsScene::ChoiceClick);
    button(u"Zadání", 264, &TDialogsScene::InputClick);
    button(u"Výpis", 391, &TDialogsScene::FileClick);
    SetForm(form);
    form->Show();
    FMessage->SetFocus();
  }
  vcl::TControl* Target() override { return Form() ? FMessage : nullptr; }
  vcl::TWinControl* Other() override { return Form() ? FEdit : nullptr; }
  void BeforeStep(const TStep&, TSession& ASession) override { FSession = &ASession; }
  /// The file selection's navigator offers the grids' find dialog, which the hosting application
  /// supplies; without one the user is told it is not available.
  bool IsRefusal(const vcl::Exception& E) const override {
    return TScene::IsRefusal(E) || E.ClassName() == u"EQvDialogNotAvailable";
  }
  void Check(const TStep&, TSession&) override {}

  void BeforeDialogInput(vcl::TCustomForm* AForm, const TStep& AInput, TSession& ASession) override {
    // The input before did not close the dialog: it was not expected to.
    if (FLast.Kind == TExpectation::Closes && AForm == FLastForm)
      ASession.Fail("a pressed button did not close the dialog",
                    FLast.Input + " in " + Narrow(AForm->ClassName()) + " should have answered " +
                        ResultName(FLast.Result) + "; the dialog stayed open");
    FLast = Expect(AForm, AInput);
    FLastForm = AForm;
  }

  void DialogClosed(vcl::TCustomForm* AForm, Integer AResult, TSession& ASession) override {
    // Message boxes come here through the user-interface backend.
    Closed(AResult, ASession);
  }

 private:
  /// Checks the answer of a dialog that closed with AResult after the input FLast.
  void Closed(Integer AResult, TSession& ASession) {
    const TExpectation last = FLast;
    FLast = {};
    FLastForm = nullptr;
    if (last.Kind == TExpectation::Stays)
      ASession.Fail("an input that presses nothing closed the dialog",
                    last.Input + " closed the dialog with the answer " + ResultName(AResult));
    if (last.Kind == TExpectation::Closes && last.Result != AResult)
      ASession.Fail("the dialog answered another button than the one pressed",
                    last.Input + " should have answered " + ResultName(last.Result) + ", the dialog answered " +
                        ResultName(AResult));
  }

  static std::string Describe(const TStep& AInput) {
    if (AInput.Action == TAction::Release) return "the program's cancel";
    if (AInput.Action == TAction::Close) return "the close button";
    return monkey::Describe(AInput);
  }

  static vcl::TButton* ButtonOf(vcl::TControl* AControl) {
    auto* b = dynamic_cast<vcl::TButton*>(AControl);
    return b && b->Enabled() && b->Visible() ? b : nullptr;
  }
  /// The first enabled button of AParent and below it that answers APred.
  template <class F>
  static vcl::TButton* FindButton(vcl::TWinControl* AParent, F APred) {
    for (Integer i = 0; i < AParent->ControlCount(); ++i) {
      vcl::TControl* c = AParent->Controls(i);
      if (vcl::TButton* b = ButtonOf(c); b && b->Showing() && APred(b)) return b;
      if (auto* w = dynamic_cast<vcl::TWinControl*>(c))
        if (vcl::TButton* b = FindButton(w, APred)) return b;
    }
    return nullptr;
  }
  /// The deepest control of AParent at APoint (AParent's client coordinates).
  static vcl::TControl* ControlAt(vcl::TWinControl* AParent, vcl::TPoint APoint) {
    vcl::TControl* c = AParent->ControlAtPos(APoint, false, true);
    if (auto* w = dynamic_cast<vcl::TWinControl*>(c)) {
      if (vcl::TControl* inner = ControlAt(w, {APoint.X - w->Left(), APoint.Y - w->Top()})) return inner;
    }
    return c;
  }

  /// Whether a menu of AOwner or of a component it owns is open (its loop takes the keys).
  static bool MenuOpen(vcl::TComponent* AOwner) {
    for (Integer i = 0; i < AOwner->ComponentCount(); ++i) {
      vcl::TComponent* c = AOwner->Components(i);
      if (auto* menu = dynamic_cast<vcl::TPopupMenu*>(c); menu && menu->MenuActive()) return true;
      if (MenuOpen(c)) return true;
    }
    return false;
  }

  TExpectation Expect(vcl::TCustomForm* AForm, const TStep& AInput) {
    TExpectation e;
    e.Input = Describe(AInput);
    // An open menu (a grid's title menu) takes the keys and the clicks first.
    if (MenuOpen(AForm)) return e;
    if (auto* choice = dynamic_cast<qcl::TChoiceDialogForm*>(AForm)) e.Choice = choice->rgChoices->ItemIndex();
    if (auto* input = dynamic_cast<qcl::TQvInputDialog*>(AForm)) e.Text = input->edInput->Text();
    if (auto* files = dynamic_cast<qcl::TQvFileSelectionDialog*>(AForm))
      if (files->dtMain->Active() && !files->dtMain->IsEmpty()) e.Text = files->dtMainFileName->AsString();
    auto closes = [&](Integer AResult) {
      e.Kind = AResult == vcl::mrNone ? TExpectation::Unknown : TExpectation::Closes;
      e.Result = AResult;
    };
    const bool box = dynamic_cast<qcl::TQCLMessageBoxForm*>(AForm) != nullptr;
    vcl::TButton* cancel = FindButton(AForm, [](vcl::TButton* b) { return b->Cancel(); });
    // Escape and the close button of a box: Cancel when it has it, else OK, else they do nothing.
    auto escape = [&] {
      if (box) {
        if (FindButton(AForm, [](vcl::TButton* b) { return b->ModalResult() == vcl::mrCancel; }))
          closes(vcl::mrCancel);
        else if (FindButton(AForm, [](vcl::TButton* b) { return b->ModalResult() == vcl::mrOk; }))
          closes(vcl::mrOk);
        else
          e.Kind = TExpectation::Stays;
      } else if (cancel) {
        closes(cancel->ModalResult());
      } else {
        closes(vcl::mrCancel);
      }
    };
    vcl::TButton* focused = ButtonOf(AForm->ActiveControl());
    switch (AInput.Action) {
      case TAction::Release: closes(vcl::mrCancel); break;
      case TAction::Close:
        // The close button of a box with OK or Cancel ends the modal loop as every window's does
        // (Cancel); a box with neither cannot be closed so.
        if (box && !FindButton(AForm, [](vcl::TButton* b) {
              return b->ModalResult() == vcl::mrCancel || b->ModalResult() == vcl::mrOk;
            }))
          e.Kind = TExpectation::Stays;
        else if (box)
          closes(vcl::mrCancel);
        else
          escape();
        break;
      case TAction::Key: {
        // Enter, Escape and Space press a button only without Shift, Ctrl and Alt; the keys that
        // move never close a dialog without Ctrl and Alt.
        const bool plain = (AInput.Shift & (vcl::ssAlt | vcl::ssCtrl)) == 0;
        if (!plain) break;
        if (AInput.Shift != 0 &&
            (AInput.Key == vcl::VK_RETURN || AInput.Key == vcl::VK_ESCAPE || AInput.Key == vcl::VK_SPACE))
          break;
        switch (AInput.Key) {
          case vcl::VK_RETURN:
            if (focused) {
              closes(focused->ModalResult());
            } else if (!dynamic_cast<vcl::TCustomMemo*>(AForm->ActiveControl())) {
              if (vcl::TButton* def = FindButton(AForm, [](vcl::TButton* b) { return b->Default(); }))
                closes(def->ModalResult());
            }
            break;
          case vcl::VK_SPACE:
            if (focused) closes(focused->ModalResult());
            break;
          case vcl::VK_ESCAPE: escape(); break;
          case vcl::VK_LEFT:
          case vcl::VK_RIGHT:
          case vcl::VK_UP:
          case vcl::VK_DOWN:
          case vcl::VK_TAB:
          case vcl::VK_HOME:
          case vcl::VK_END:
          case vcl::VK_PRIOR:
          case vcl::VK_NEXT: e.Kind = TExpectation::Stays; break;
          default: break;
        }
        break;
      }
      case TAction::Click:
        if (AInput.Button == vcl::mbLeft) {
          const vcl::TPoint at{AForm->ClientWidth() * AInput.From.X / 1000,
                               AForm->ClientHeight() * AInput.From.Y / 1000};
          if (vcl::TButton* b = ButtonOf(ControlAt(AForm, at)))
            closes(b->ModalResult());
        }
        break;
      case TAction::Wheel: e.Kind = TExpectation::Stays; break;
      default: break;
    }
    return e;
  }

  void MessageClick(vcl::TObject*) {
    FLast = {};
    const core::TMsgDlgButtons buttons = kButtonSets[FBoxes++ % std::size(kButtonSets)];
    core::QCLMessageBox::Show(u"Dotaz", u"Má se pokračovat v práci se záznamy?", core::mdConfirm, buttons, 0, 0,
                              false, Form(), 0);
  }

  void ChoiceClick(vcl::TObject*) {
    const std::vector<String> items{u"Seznam", u"", u"Detail", u"Souhrn"};
    FLast = {};
    Integer answer = -2;
    TSession& session = *FSession;
    session.DriveDialog([&] {
      answer = qcl::ExecuteChoiceDialog(Form(), u"Tisk", items, 2, 0, u"Tiskne seznam\nTiskne detail\nTiskne souhrn");
      return answer;
    });
    const TExpectation last = FLast;
    Closed(answer >= 0 ? vcl::mrOk : vcl::mrCancel, session);
    if (answer >= 0 && last.Kind == TExpectation::Closes && last.Result == vcl::mrOk) {
      // the radio group's index counts the shown (non-empty) items
      Integer shown = -1, index = -1;
      for (size_t i = 0; i < items.size(); ++i)
        if (!items[i].empty() && ++shown == last.Choice) index = static_cast<Integer>(i);
      if (answer != index)
        session.Fail("the choice dialog answered another choice than the one checked",
                     "OK was pressed with choice " + std::to_string(last.Choice) + " checked (item " +
                         std::to_string(index) + "), the dialog answered item " + std::to_string(answer));
    }
  }

  void InputClick(vcl::TObject*) {
    FLast = {};
    TSession& session = *FSession;
    String value = FValue;
    bool ok = false;
    // Every second time as the driver asks for the payment file's prefix: without a parent.
    const bool driver = FInputs++ % 2 == 1;
    session.DriveDialog([&] {
      ok = driver ? driverui::TQvWindowedDriverDialogs().InputQuery(u"Parametry výstupu", u"Označení souboru:", value)
                  : qcl::QvInputDialog(Form(), u"Parametry výstupu", u"Označení souboru:", value);
      return ok ? vcl::mrOk : vcl::mrCancel;
    });
    const TExpectation last = FLast;
    Closed(ok ? vcl::mrOk : vcl::mrCancel, session);
    if (!ok && value != FValue)
      session.Fail("a cancelled input dialog changed the value",
                   "the value was \"" + Narrow(FValue) + "\", after the cancel \"" + Narrow(value) + "\"");
    if (ok && last.Kind == TExpectation::Closes && value != last.Text)
      session.Fail("the input dialog answered another text than its edit showed",
                   "OK was pressed with \"" + Narrow(last.Text) + "\" in the edit, the dialog answered \"" +
                       Narrow(value) + "\"");
    if (ok) FValue = value;
    if (Form()) FEdit->SetText(FValue);
  }

  /// The driver's choice of the statement file, keeping the dialog's layout between the openings.
  void FileClick(vcl::TObject*) {
    FLast = {};
    TSession& session = *FSession;
    std::vector<hbd::TQvFileSelectionItem> items;
    for (Integer i = 1; i <= 9; ++i)
      items.push_back({u"VYPIS_2026120" + vcl::IntToStr(i) + (i % 3 == 0 ? u".txt" : u".TXT"),
                       u"Ze dne: 0" + vcl::IntToStr(i) + u".12.2026"});
    Integer answer = -2;
    session.DriveDialog([&] {
      answer = driverui::TQvWindowedDriverDialogs().SelectFileKeepingLayout(u"Vyberte prosím soubor výpisu", u"/srv/bank/in",
                                                                           items, true, u"VYPIS_20261204.TXT", &FLayout);
      return answer >= 0 ? vcl::mrOk : vcl::mrCancel;
    });
    const TExpectation last = FLast;
    Closed(answer >= 0 ? vcl::mrOk : vcl::mrCancel, session);
    if (answer >= static_cast<Integer>(items.size()) || answer < -1)
      session.Fail("the file selection answered no listed file", "it answered " + std::to_string(answer));
    if (answer >= 0 && last.Kind == TExpectation::Closes && items[static_cast<size_t>(answer)].Name != last.Text)
      session.Fail("the file selection answered another file than the current one",
                   "OK was pressed on \"" + Narrow(last.Text) + "\", the dialog answered \"" +
                       Narrow(items[static_cast<size_t>(answer)].Name) + "\"");
  }

  vcl::TEdit* FEdit = nullptr;
  vcl::TButton* FMessage = nullptr;
  size_t FBoxes = 0;
  String FValue = u"0000";
  Integer FInputs = 0;
  core::TQvParameters FLayout;
  TExpectation FLast;
  vcl::TCustomForm* FLastForm = nullptr;
  TSession* FSession = nullptr;
};

}  // namespace

const monkey::TKind& MonkeyKind_dialogs() {
  static const monkey::TKind kind = [] {
    monkey::TKind k{"dialogs", "message boxes of every button set, the choice dialog and the input dialog, driven",
                    [](uint64_t) { return std::make_unique<TDialogsScene>(); }};
    k.DialogSteps = 10;
    return k;
  }();
  return kind;
}
