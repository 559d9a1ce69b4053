// Action-list controllers: the controls made for each kind of action in list order, the menu items
// with the kept-apart ones after a separator, shared shortcuts withdrawn while disabled, which
// actions are shown, the box widened for a wide button, tool controls driven and released, a
// rebuild that starts from scratch, is not run again from inside itself and leaves the controller
// usable when it fails.
#include "components/QCLActionListController.h"

#include <limits>
#include <string>
#include <vector>

#include "FormCloser.h"
#include "QclTestSupport.h"
#include "components/ChoiceDialog.h"
#include "components/QCLCheckAction.h"
#include "components/QCLCheckBox.h"
#include "components/QCLComboButton.h"
#include "components/QCLMultiAction.h"
#include "components/QCLRadioGroup.h"
#include "components/QCLSeparatorAction.h"
#include "components/QCLSpeedButton.h"
#include "components/QCLToolBar.h"
#include "ui/ExtCtrls.h"
#include "base/Rtti.h"
#include "ui/ComCtrls.h"
#include "ui/Forms.h"
#include "ui/ImgList.h"

namespace {

using namespace qcltest;
using vcl::Integer;
using vcl::String;

class ActionListControllerTest : public QclFormFixture {
 protected:
  void SetUp() override {
    QclFormFixture::SetUp();
    Build();
  }
  /// The action list, the box, the menu and the controller on FForm.
  void Build() {
    FList = new vcl::TActionList(FForm);
    FBox = new qcl::TQvControlBox(FForm);
    FBox->SetParent(FForm);
    FBox->SetBounds(0, 0, 120, 300);
    FBox->SetLayoutType(qcl::TQCLCustControlBox::ltFront);
    FMenu = new vcl::TPopupMenu(FForm);
    FController = new qcl::TQvActionListController(FForm);
  }
  template <class T>
  T* Add(const char16_t* AName) {
    auto* a = new T(FForm);
    a->SetName(AName);
    a->SetCaption(AName);
    a->SetActionList(FList);
    return a;
  }
  /// The generated controls as "name:class" in the order of their place in the box.
  std::vector<std::string> Placed() {
    std::vector<vcl::TControl*> controls(FController->GeneratedControls());
    std::stable_sort(controls.begin(), controls.end(), [](vcl::TControl* AA, vcl::TControl* AB) {
      return AA->ClientToScreen({0, 0}).Y < AB->ClientToScreen({0, 0}).Y;
    });
    std::vector<std::string> out;
    for (vcl::TControl* c : controls) out.push_back(vcl::StringToUtf8(c->Name()) + ":" + vcl::StringToUtf8(c->ClassName()));
    return out;
  }
  std::vector<std::string> MenuCaptions() {
    std::vector<std::string> out;
    for (Integer i = 0; i < FMenu->Items()->Count(); ++i) out.push_back(vcl::StringToUtf8(FMenu->Items()->Items(i)->Caption()));
    return out;
  }
  /// ATool aligned to the top of AContainer above a panel that fills the rest (ABelow), and the
  /// hidden action "Nastroj" that names ATool its tool control.
  qcl::TQCLAction* HiddenToolAbove(vcl::TWinControl* AContainer, vcl::TControl* ATool, vcl::TPanel*& ABelow) {
    ATool->SetParent(AContainer);
    ATool->SetAlign(vcl::alTop);
    ABelow = new vcl::TPanel(FForm);
    ABelow->SetParent(AContainer);
    ABelow->SetAlign(vcl::alClient);
    auto* action = Add<qcl::TQCLAction>(u"Nastroj");
    action->SetShowControl(false);
    action->SetShowMenuItem(false);
    action->SetVisible(false);
    action->SetToolControl(ATool);
    return action;
  }
  void Bind() {
    FController->SetControlBox(FBox);
    FController->SetMenuItem(FMenu->Items());
    FController->SetActionList(FList);
  }

 public:
  mvtest::TFormCloser* FCloser = nullptr;
  void CloseOnItem(vcl::TObject*, Integer) { FCloser->Close(); }
  void Hide(vcl::TObject*, vcl::TContainedAction*, bool& Active) { Active = false; }
  void Popping(vcl::TObject*) { ++Popups; }
  int Popups = 0;

 protected:
  vcl::TActionList* FList = nullptr;
  qcl::TQvControlBox* FBox = nullptr;
  vcl::TPopupMenu* FMenu = nullptr;
  qcl::TQvActionListController* FController = nullptr;
};

TEST_F(ActionListControllerTest, EachKindOfActionGetsItsControlInListOrder) {
  Add<qcl::TQCLAction>(u"Ulozit");
  Add<qcl::TQCLCustSeparatorAction>(u"Cara");
  Add<qcl::TQCLCustCheckAction>(u"Filtr")->SetChecked(true);
  auto* multi = Add<qcl::TQvMultiAction>(u"Tisk");
  multi->Items()->Add(u"Sestava");
  multi->Items()->Add(u"Export");
  Add<vcl::TAction>(u"Obycejna");  // not the component library's: nothing
  Bind();
  EXPECT_EQ(Placed(), (std::vector<std::string>{"CUlozit:TQvButton", "CCara:TQvPanel", "CFiltr:TQvCheckBox", "CTisk:TQvComboButton"}));
  const auto& c = FController->GeneratedControls();
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0]->Width(), 75);
  EXPECT_EQ(c[0]->Height(), FController->ButtonHeight());
  EXPECT_EQ(c[1]->Width(), 10);
  EXPECT_EQ(c[1]->Height(), FController->SeparatorHeight());
  EXPECT_TRUE(static_cast<vcl::TCheckBox*>(c[2])->Checked());
  EXPECT_TRUE(c[0]->ShowHint());
  auto* combo = static_cast<qcl::TQvComboButton*>(c[3]);
  EXPECT_EQ(combo->Items()->Count(), 2);
  EXPECT_TRUE(combo->HasDropDown());
  // Buttons and combo buttons show their captions left-justified.
  EXPECT_EQ(static_cast<qcl::TQCLCustButton*>(c[0])->CaptionAlignment(), vcl::taLeftJustify);
  EXPECT_EQ(combo->CaptionAlignment(), vcl::taLeftJustify);
  // Menu items for all four (the separator action's is a separator line); the multi-action's with
  // its sub-menu.
  EXPECT_EQ(MenuCaptions(), (std::vector<std::string>{"Ulozit", "-", "Filtr", "Tisk"}));
  EXPECT_EQ(FMenu->Items()->Items(3)->Name(), u"MTisk");
  EXPECT_EQ(FMenu->Items()->Items(3)->Count(), 2);

  // A rebuild starts from scratch: the same controls again, nothing left over.
  FController->RefreshActions();
  EXPECT_EQ(FController->GeneratedControls().size(), 4u);
  EXPECT_EQ(FBox->ControlCount(), 4);
  EXPECT_EQ(FMenu->Items()->Count(), 4);
  // Without an action list nothing is left.
  FController->SetActionList(nullptr);
  EXPECT_EQ(FBox->ControlCount(), 0);
  EXPECT_EQ(FMenu->Items()->Count(), 0);
}

TEST_F(ActionListControllerTest, TheMenuItsEntriesGoUnderDrawFromTheActionListsImages) {
  auto* images = new vcl::TImageList(FForm);
  FList->SetImages(images);
  Add<qcl::TQCLAction>(u"Ulozit");
  Bind();
  EXPECT_EQ(FMenu->Items()->SubMenuImages(), images);
  ASSERT_EQ(FMenu->Items()->Count(), 1);
  EXPECT_EQ(FMenu->Items()->Items(0)->GetImageList(), images);
}

TEST_F(ActionListControllerTest, KeptApartActionsComeLastInABoxAndAfterASeparator) {
  Add<qcl::TQCLAction>(u"Zavrit")->SetKeepApart(true);
  Add<qcl::TQCLAction>(u"Ulozit");
  Add<qcl::TQCLAction>(u"Smazat");
  Bind();
  qcl::TQCLCustControlBox* apart = FController->KeepApartBox();
  ASSERT_NE(apart, nullptr);
  EXPECT_EQ(apart->Parent(), FBox);
  EXPECT_EQ(apart->Align(), vcl::alBottom);
  EXPECT_EQ(Placed(), (std::vector<std::string>{"CUlozit:TQvButton", "CSmazat:TQvButton", "CZavrit:TQvButton"}));
  EXPECT_EQ(FController->GeneratedControls()[0]->Parent(), apart);
  // Made first, the keep-apart box still comes last in the tab order.
  for (Integer i = 0; i < FBox->ControlCount(); ++i)
    if (auto* c = dynamic_cast<vcl::TWinControl*>(FBox->Controls(i)); c && c != apart) {
      EXPECT_LT(c->TabOrder(), apart->TabOrder());
    }
  EXPECT_EQ(MenuCaptions(), (std::vector<std::string>{"Ulozit", "Smazat", "-", "Zavrit"}));
  // Freeing the box takes the kept-apart box with it; the controller forgets both.
  FBox->Free();
  FBox = nullptr;
  EXPECT_EQ(FController->ControlBox(), nullptr);
  EXPECT_EQ(FController->KeepApartBox(), nullptr);
  EXPECT_TRUE(FController->GeneratedControls().empty());
}

// Clearing the generated interface makes each multi-action forget the menu control that the freed
// menu item took with it: later changes (shortcut numbering, disabling with the shortcut withdrawn)
// reach no freed control.
TEST_F(ActionListControllerTest, ClearingLetsAMultiActionForgetItsFreedMenuControl) {
  auto* multi = Add<qcl::TQvMultiAction>(u"Tisk");
  multi->Items()->Add(u"Sestava");
  multi->Items()->Add(u"Stitky");
  multi->SetClearShortCutWhenDisable(true);
  Bind();
  ASSERT_NE(multi->Control(), nullptr);
  FController->SetActionList(nullptr);
  EXPECT_EQ(multi->Control(), nullptr);
  multi->SetShortCutCtrlNumber(!multi->ShortCutCtrlNumber());
  multi->SetEnabled(false);
  EXPECT_FALSE(multi->Enabled());
}

// The keep-apart box sizes itself to its controls (no distance after the last), and follows a
// control that changes its height later (as ControlAdded's scaling at other resolutions does).
TEST_F(ActionListControllerTest, TheKeepApartBoxTakesTheHeightOfItsControls) {
  Add<qcl::TQCLAction>(u"Ulozit");
  Add<qcl::TQCLAction>(u"Zavrit")->SetKeepApart(true);
  Add<qcl::TQCLAction>(u"Storno")->SetKeepApart(true);
  FBox->SetPanelColorScheme(qcl::pcWizardWhite);
  Bind();
  qcl::TQCLCustControlBox* apart = FController->KeepApartBox();
  ASSERT_NE(apart, nullptr);
  EXPECT_TRUE(apart->AutoSize());
  EXPECT_EQ(apart->PanelColorScheme(), qcl::pcWizardWhite);
  EXPECT_EQ(apart->Height(), 25 + FBox->LayoutDistance() + 25);
  EXPECT_EQ(apart->BoundsRect().Bottom, FBox->ClientHeight());
  apart->Controls(0)->SetHeight(40);
  EXPECT_EQ(apart->Height(), 40 + FBox->LayoutDistance() + 25);
}

// A multi-action's combo button takes the action's hint for controls, its OnPopup, ForcedMenu,
// Default and Cancel; another takes none of them.
TEST_F(ActionListControllerTest, AComboButtonTakesItsMultiActionsHintPopupAndRoles) {
  struct TRow {
    const char* Name;
    bool Forced, Default, Cancel;
  };
  for (const TRow& row : {TRow{"forced, default", true, true, false}, TRow{"cancel", false, false, true}}) {
    SCOPED_TRACE(row.Name);
    while (FList->ActionCount() > 0) FList->Actions(0)->Free();
    auto* multi = Add<qcl::TQvMultiAction>(u"Tisk");
    multi->SetHint(u"Vytiskne doklad\r\npodrobnosti");
    multi->Items()->Add(u"&Sestava");
    multi->SetForcedMenu(row.Forced);
    multi->SetDefault(row.Default);
    multi->SetCancel(row.Cancel);
    multi->OnPopup = qcl::TComboButtonOnPopupEvent(this, &ActionListControllerTest::Popping);
    Bind();
    FController->RefreshActions();
    ASSERT_EQ(FController->GeneratedControls().size(), 1u);
    auto* combo = static_cast<qcl::TQvComboButton*>(FController->GeneratedControls()[0]);
    EXPECT_EQ(combo->Hint(), multi->ControlHint());
    EXPECT_EQ(combo->ForcedMenu(), row.Forced);
    EXPECT_EQ(combo->Default(), row.Default);
    EXPECT_EQ(combo->Cancel(), row.Cancel);
    Popups = 0;
    combo->SetDoNotPopupMenu(true);
    combo->DropDown();
    EXPECT_EQ(Popups, 1);
  }
}

TEST_F(ActionListControllerTest, ASharedShortCutWorksForWhicheverActionIsEnabled) {
  auto* a = Add<qcl::TQCLAction>(u"Prvni");
  auto* b = Add<qcl::TQCLAction>(u"Druha");
  auto* c = Add<qcl::TQCLAction>(u"Treti");
  a->SetShortCut(vcl::TextToShortCut(u"F5"));
  b->SetShortCut(vcl::TextToShortCut(u"F5"));
  c->SetShortCut(vcl::TextToShortCut(u"F6"));
  Bind();
  EXPECT_TRUE(a->ClearShortCutWhenDisable());
  EXPECT_TRUE(b->ClearShortCutWhenDisable());
  EXPECT_FALSE(c->ClearShortCutWhenDisable());
  a->SetEnabled(false);
  EXPECT_EQ(a->ShortCut(), 0);
  EXPECT_EQ(b->ShortCut(), vcl::TextToShortCut(u"F5"));
  a->SetEnabled(true);
  EXPECT_EQ(a->ShortCut(), vcl::TextToShortCut(u"F5"));
}

TEST_F(ActionListControllerTest, PrepareHidesActionsButNotThoseOfCategoryStar) {
  auto* hidden = Add<qcl::TQCLAction>(u"Skryta");
  hidden->OnPrepare = qcl::TQCLPrepareActionEvent(this, &ActionListControllerTest::Hide);
  auto* star = Add<qcl::TQCLAction>(u"Vzdy");
  star->SetCategory(u"*");
  star->OnPrepare = qcl::TQCLPrepareActionEvent(this, &ActionListControllerTest::Hide);
  auto* noControl = Add<qcl::TQCLAction>(u"JenMenu");
  noControl->SetShowControl(false);
  Bind();
  EXPECT_EQ(Placed(), std::vector<std::string>{"CVzdy:TQvButton"});
  EXPECT_EQ(MenuCaptions(), (std::vector<std::string>{"Vzdy", "JenMenu"}));
}

TEST_F(ActionListControllerTest, ARebuildFromPrepareIsIgnoredAndAFailingOneLeavesTheControllerUsable) {
  auto* first = Add<qcl::TQCLAction>(u"Prvni");
  Add<qcl::TQCLAction>(u"Druha");
  Integer asked = 0;
  bool fail = false;
  struct TPrepare {
    qcl::TQvActionListController* Controller;
    Integer* Asked;
    bool* Fail;
    void Run(vcl::TObject*, vcl::TContainedAction*, bool&) {
      ++*Asked;
      Controller->RefreshActions();  // from inside a rebuild: ignored
      if (*Fail) throw vcl::Exception(u"Příprava selhala");
    }
  } prepare{FController, &asked, &fail};
  first->OnPrepare = qcl::TQCLPrepareActionEvent(&prepare, &TPrepare::Run);
  Bind();
  EXPECT_EQ(asked, 1);  // one rebuild, not one per nested call
  EXPECT_EQ(Placed(), (std::vector<std::string>{"CPrvni:TQvButton", "CDruha:TQvButton"}));
  fail = true;
  EXPECT_THROW(FController->RefreshActions(), vcl::Exception);
  // The running flag and the box's alignment were given back: the next rebuild lays the box out.
  fail = false;
  asked = 0;
  FController->RefreshActions();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Placed(), (std::vector<std::string>{"CPrvni:TQvButton", "CDruha:TQvButton"}));
  const auto* one = FController->GeneratedControls()[0];
  const auto* two = FController->GeneratedControls()[1];
  EXPECT_NE(one->Top(), two->Top());
}

// An action's OnPrepare may close the form for good, or free the action list or the action asked
// about: the rebuild ends there or goes on with what is left, and touches nothing freed.
TEST_F(ActionListControllerTest, APrepareThatFreesTheFormTheListOrItsActionTouchesNothingFreed) {
  enum TFrees { kForm, kList, kAction };
  struct TCase {
    const char* What;
    TFrees Frees;
    bool ControllersOwn;  // the controller's OnPrepare, asked before the action's own
    std::vector<std::string> Placed;  // what the box shows afterwards (not asked when the form went)
  };
  const TCase cases[] = {
      {"the form", kForm, false, {}},
      {"the form, by the controller's OnPrepare", kForm, true, {}},
      {"the action list", kList, false, {}},
      {"the action asked about", kAction, false, {"CPrvni:TQvButton", "CTreti:TQvButton"}},
      {"the action asked about, by the controller's OnPrepare", kAction, true, {"CPrvni:TQvButton", "CTreti:TQvButton"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FForm) {
      NewForm();
      Build();
    }
    mvtest::TFormCloser closer(&FForm);
    Add<qcl::TQCLAction>(u"Prvni");
    auto* second = Add<qcl::TQCLAction>(u"Druha");
    Add<qcl::TQCLAction>(u"Treti");
    Bind();
    struct TPrepare {
      TFrees Frees;
      mvtest::TFormCloser* Closer;
      vcl::TActionList* List;
      vcl::TContainedAction* Only = nullptr;  // the action whose asking frees
      void Run(vcl::TObject*, vcl::TContainedAction* AAction, bool&) {
        if (AAction != Only) return;
        switch (Frees) {
          case kForm: Closer->Close(); break;
          case kList: List->Free(); break;
          case kAction: AAction->Free(); break;
        }
      }
    } prepare{c.Frees, &closer, FList};
    prepare.Only = second;
    second->OnPrepare = {};
    (c.ControllersOwn ? FController->OnPrepare : second->OnPrepare) = qcl::TQCLPrepareActionEvent(&prepare, &TPrepare::Run);
    if (c.Frees == kList) FList = nullptr;
    auto* controller = FController;
    controller->RefreshActions();
    if (c.Frees == kForm) {
      EXPECT_EQ(FForm, nullptr);
      continue;
    }
    EXPECT_EQ(Placed(), c.Placed);
    controller->RefreshActions();  // still usable
    EXPECT_EQ(Placed(), c.Placed);
    FForm->Free();
    FForm = nullptr;
  }
  FForm = new vcl::TForm(nullptr);  // for the fixture's end
}

// The box widened for a wide button, as the controls are made or as a refresh keeps them, runs its
// OnResize, which may close the form for good, with the controller: the build ends there.
TEST_F(ActionListControllerTest, ABoxOnResizeThatClosesTheFormAsItWidensEndsTheBuild) {
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "a refresh keeping the controls" : "the controls made");
    if (!FForm) {
      NewForm();
      Build();
    }
    for (const char16_t* name : {u"Prvni", u"Druha"})
      Add<qcl::TQCLAction>(name)->SetCaption(u"Velmi dlouhý popis tlačítka, který se nevejde");
    FBox->SetWidth(60);
    mvtest::TFormCloser closer(&FForm);
    if (kept) {
      Bind();
      FBox->SetWidth(60);
    }
    FBox->OnResize = vcl::TNotifyEvent(&closer, &mvtest::TFormCloser::Close);
    if (kept)
      FController->RefreshActions();
    else
      Bind();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
  }
  NewForm();  // for the fixture's end
}

TEST_F(ActionListControllerTest, AWideButtonWidensTheBoxUnlessItIsHidden) {
  auto* a = Add<qcl::TQCLAction>(u"Wide");
  a->SetCaption(u"Velmi dlouhý popis tlačítka, který se nevejde");
  FBox->SetWidth(80);
  Bind();
  const Integer optimal = static_cast<qcl::TQCLCustButton*>(FController->GeneratedControls()[0])->GetOptimalWidth();
  EXPECT_GT(optimal, 80);
  EXPECT_EQ(FBox->Width(), optimal + 2 * FBox->LayoutDistance());

  FController->SetHiddenControlBox(true);
  EXPECT_EQ(FBox->Width(), 0);
  FController->RefreshActions();
  EXPECT_EQ(FBox->Width(), 0);
  FController->SetHiddenControlBox(false);
  EXPECT_EQ(FBox->Width(), optimal + 2 * FBox->LayoutDistance());  // the width it had
}

// A box given to a controller whose box is hidden is hidden too; the box it replaces, and the box
// itself when the controller shows it again, come back at the width they had.
TEST_F(ActionListControllerTest, ABoxGivenWhileHiddenIsHiddenAndComesBackAtItsWidth) {
  Add<qcl::TQCLAction>(u"Ulozit");
  FController->SetHiddenControlBox(true);
  Bind();
  EXPECT_EQ(FBox->Width(), 0);
  auto* other = new qcl::TQvControlBox(FForm);
  other->SetParent(FForm);
  other->SetBounds(200, 0, 90, 300);
  FController->SetControlBox(other);
  EXPECT_EQ(FBox->Width(), 120) << "the box let go";
  EXPECT_EQ(other->Width(), 0);
  FController->SetHiddenControlBox(false);
  EXPECT_EQ(other->Width(), 90);
  EXPECT_EQ(FBox->Width(), 120);
}

// A form frees what it owns from the last made to the first, telling none of them: a controller
// made before its action list, box and menu finds them gone when its own turn comes.
TEST_F(ActionListControllerTest, AControllerMadeBeforeItsListBoxAndMenuGoesWithTheirForm) {
  auto* form = new vcl::TForm(nullptr);
  auto* controller = new qcl::TQvActionListController(form);
  auto* list = new vcl::TActionList(form);
  auto* action = new qcl::TQCLAction(form);
  action->SetName(u"Ulozit");
  action->SetActionList(list);
  auto* box = new qcl::TQvControlBox(form);
  box->SetParent(form);
  auto* menu = new vcl::TPopupMenu(form);
  controller->SetControlBox(box);
  controller->SetMenuItem(menu->Items());
  controller->SetActionList(list);
  ASSERT_EQ(controller->GeneratedControls().size(), 1u);
  form->Free();
}

// A generated button, check box or combo button clicked by the user runs its action, whose handler
// may close the form for good: the control, its action link and the action go with it, and none
// of them is touched afterwards (the check box runs its action at once, not deferred).
TEST_F(ActionListControllerTest, AGeneratedControlWhoseActionFreesTheFormLeavesNothingFreedTouched) {
  enum TKind { kButton, kCheckBox, kComboButton };
  for (const TKind kind : {kButton, kCheckBox, kComboButton}) {
    SCOPED_TRACE(kind);
    if (!FForm) {
      NewForm();
      Build();
    }
    mvtest::TFormCloser closer(&FForm);
    FCloser = &closer;
    qcl::TQCLAction* action = nullptr;
    switch (kind) {
      case kButton: action = Add<qcl::TQCLAction>(u"Ulozit"); break;
      case kCheckBox: action = Add<qcl::TQCLCustCheckAction>(u"Filtr"); break;
      case kComboButton: {
        auto* multi = Add<qcl::TQvMultiAction>(u"Tisk");
        multi->Items()->Add(u"Sestava");
        multi->OnExecuteItem = qcl::TComboButtonOnClickEvent(this, &ActionListControllerTest::CloseOnItem);
        action = multi;
        break;
      }
    }
    action->OnExecute = {&closer, &mvtest::TFormCloser::Close};
    Bind();
    auto* control = static_cast<vcl::TWinControl*>(FController->GeneratedControls()[0]);
    FWs.Click(control->Handle(), {5, 5});
    vcl::Application()->ProcessMessages();  // the deferred run of a button's click
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
  }
  FForm = new vcl::TForm(nullptr);  // for the fixture's end
}

TEST_F(ActionListControllerTest, AToolControlIsDrivenAndReleased) {
  auto* tool = new qcl::TQvButton(FForm);
  tool->SetParent(FForm);
  tool->SetHint(u"první řádek\r\ndruhý");
  auto* a = Add<qcl::TQCLAction>(u"Nastroj");
  a->SetShowControl(false);
  a->SetShowMenuItem(false);
  a->SetHint(u"Spustí nástroj\r\npodrobnosti");
  a->SetToolControl(tool);
  Bind();
  EXPECT_EQ(tool->Action(), a);
  EXPECT_EQ(tool->Hint(), u"Spustí nástroj");
  EXPECT_TRUE(tool->Enabled());
  // A tool control that lost its action is driven again by the next refresh.
  tool->SetAction(nullptr);
  FController->RefreshActions();
  EXPECT_EQ(tool->Action(), a);
  FController->SetActionList(nullptr);
  EXPECT_EQ(tool->Action(), nullptr);
  EXPECT_FALSE(tool->OnClick);
  EXPECT_FALSE(tool->Enabled());
}

// A tool control takes its action's visibility when the controller hands it the action: shown or
// hidden, it realigns its neighbours in its container, and the OnResize of one may close the form
// for good, with the controller and the action. The build ends there, whatever the container and
// the kind of tool, touching nothing freed.
TEST_F(ActionListControllerTest, AToolControlHiddenByItsActionWhoseNeighbourFreesTheFormEndsTheBuild) {
  struct TResizeCloser : vcl::TObject {
    mvtest::TFormCloser* Closer = nullptr;
    void Resize(vcl::TObject*) { Closer->Close(); }
  };
  struct TRow {
    const char* Name;
    vcl::TWinControl* (*Container)(vcl::TComponent*);
    vcl::TControl* (*Tool)(vcl::TComponent*);
  };
  const TRow rows[] = {
      {"a button in a panel", [](vcl::TComponent* AO) -> vcl::TWinControl* { return new vcl::TPanel(AO); },
       [](vcl::TComponent* AO) -> vcl::TControl* { return new qcl::TQvButton(AO); }},
      {"a check box in a control box", [](vcl::TComponent* AO) -> vcl::TWinControl* { return new qcl::TQvControlBox(AO); },
       [](vcl::TComponent* AO) -> vcl::TControl* { return new qcl::TQvCheckBox(AO); }},
      {"a combo button in a radio group", [](vcl::TComponent* AO) -> vcl::TWinControl* { return new qcl::TQvRadioGroup(AO); },
       [](vcl::TComponent* AO) -> vcl::TControl* { return new qcl::TQvComboButton(AO); }},
      {"a speed button in a tool bar", [](vcl::TComponent* AO) -> vcl::TWinControl* { return new qcl::TQvToolBar(AO); },
       [](vcl::TComponent* AO) -> vcl::TControl* { return new qcl::TQvSpeedButton(AO); }},
      {"a tool button in a panel", [](vcl::TComponent* AO) -> vcl::TWinControl* { return new vcl::TPanel(AO); },
       [](vcl::TComponent* AO) -> vcl::TControl* { return new vcl::TToolButton(AO); }},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    if (!FForm) {
      NewForm();
      Build();
    }
    vcl::TWinControl* container = row.Container(FForm);
    container->SetParent(FForm);
    container->SetBounds(130, 0, 300, 300);
    vcl::TPanel* below = nullptr;
    HiddenToolAbove(container, row.Tool(FForm), below);
    mvtest::TFormCloser closer(&FForm);
    TResizeCloser resize;
    resize.Closer = &closer;
    below->OnResize = {&resize, &TResizeCloser::Resize};
    Bind();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
  }
  if (!FForm) NewForm();  // for the fixture's end
}

// The neighbour's OnResize may free the tool's action alone: the tool is left without an action
// and without the action's click, and a click on it runs nothing.
TEST_F(ActionListControllerTest, AToolControlWhoseActionGoesAsItTakesItKeepsNoLinkToIt) {
  struct TActionFreer : vcl::TObject {
    vcl::TComponent* Action = nullptr;
    void Resize(vcl::TObject*) {
      if (Action) std::exchange(Action, nullptr)->Free();
    }
  };
  auto* tool = new qcl::TQvButton(FForm);
  vcl::TPanel* below = nullptr;
  TActionFreer freer;
  freer.Action = HiddenToolAbove(FForm, tool, below);
  below->OnResize = {&freer, &TActionFreer::Resize};
  Bind();
  EXPECT_EQ(freer.Action, nullptr) << "the action went";
  EXPECT_EQ(tool->Action(), nullptr);
  EXPECT_FALSE(tool->OnClick);
  tool->SetVisible(true);
  FWs.Click(tool->Handle(), {5, 5});
  vcl::Application()->ProcessMessages();
}

// Sizes of the generated controls at the ends of the integer are kept to what a window can be: the
// controls are made and laid out in the box without the sums of their edges overflowing.
TEST_F(ActionListControllerTest, MetricsAtTheIntegersEndsAreKeptToAWindowsExtent) {
  Add<qcl::TQCLAction>(u"Ulozit");
  Add<qcl::TQCLCustSeparatorAction>(u"Cara");
  Add<qcl::TQCLAction>(u"Dalsi");
  struct TRow {
    const char* Name;
    void (qcl::TQCLCustActionListController::*Set)(Integer);
    Integer (qcl::TQCLCustActionListController::*Get)() const;
  };
  const TRow rows[] = {
      {"ButtonHeight", &qcl::TQCLCustActionListController::SetButtonHeight, &qcl::TQCLCustActionListController::ButtonHeight},
      {"SeparatorHeight", &qcl::TQCLCustActionListController::SetSeparatorHeight,
       &qcl::TQCLCustActionListController::SeparatorHeight},
      {"MarginWidth", &qcl::TQCLCustActionListController::SetMarginWidth, &qcl::TQCLCustActionListController::MarginWidth},
  };
  for (const TRow& row : rows)
    for (const Integer value : {std::numeric_limits<Integer>::max(), std::numeric_limits<Integer>::min()}) {
      SCOPED_TRACE(std::string(row.Name) + " " + std::to_string(value));
      auto* controller = new qcl::TQvActionListController(FForm);
      (controller->*row.Set)(value);
      constexpr Integer most = qcl::TQCLCustActionListController::kMaxMetric;
      const bool edge = row.Set == &qcl::TQCLCustActionListController::SetMarginWidth;
      EXPECT_EQ((controller->*row.Get)(), value > 0 ? most : edge ? -most : 0);
      controller->SetControlBox(FBox);
      controller->SetActionList(FList);
      ASSERT_EQ(controller->GeneratedControls().size(), 3u);
      const auto& c = controller->GeneratedControls();
      if (row.Set == &qcl::TQCLCustActionListController::SetButtonHeight) EXPECT_EQ(c[0]->Height(), (controller->*row.Get)());
      if (row.Set == &qcl::TQCLCustActionListController::SetSeparatorHeight) EXPECT_EQ(c[1]->Height(), (controller->*row.Get)());
      controller->Free();
    }
}

TEST_F(ActionListControllerTest, AToolControlThatPublishesImagesGetsTheActionListsImages) {
  auto* images = new vcl::TImageList(FForm);
  FList->SetImages(images);
  auto* bar = new vcl::TToolBar(FForm);
  bar->SetParent(FForm);
  auto* button = new qcl::TQvButton(FForm);
  button->SetParent(FForm);
  auto* onBar = Add<qcl::TQCLAction>(u"NaListe");
  onBar->SetToolControl(bar);
  auto* onButton = Add<qcl::TQCLAction>(u"NaTlacitku");
  onButton->SetToolControl(button);
  Bind();
  EXPECT_EQ(bar->Images(), images) << "the tool bar's published Images";
  EXPECT_EQ(bar->Action(), onBar);
  EXPECT_EQ(vcl::GetPropInfo(button, u"Images"), nullptr);
  EXPECT_EQ(button->Action(), onButton) << "a control without Images is driven all the same";
}

TEST_F(ActionListControllerTest, ARefreshOfUnchangedActionsKeepsWhatItMadeAndAChangeBuildsAgain) {
  auto* save = Add<qcl::TQCLAction>(u"Ulozit");
  auto* print = Add<qcl::TQvMultiAction>(u"Tisk");
  print->Items()->Add(u"Sestava");
  print->Items()->Add(u"Export");
  Bind();
  const std::vector<vcl::TControl*> controls = FController->GeneratedControls();
  const std::vector<vcl::TMenuItem*> items = FController->GeneratedMenuItems();
  ASSERT_EQ(controls.size(), 2u);
  FController->RefreshActions();
  EXPECT_EQ(FController->GeneratedControls(), controls);
  EXPECT_EQ(FController->GeneratedMenuItems(), items);
  // What links carry (the caption) reaches the kept controls.
  save->SetCaption(u"Uložit vše");
  FController->RefreshActions();
  EXPECT_EQ(FController->GeneratedControls()[0], controls[0]);
  EXPECT_EQ(controls[0]->Caption(), u"Uložit vše");
  // A setting the controls are made from (the short caption) builds them again.
  save->SetShortCaption(u"Uložit");
  FController->RefreshActions();
  ASSERT_EQ(FController->GeneratedControls().size(), 2u);
  EXPECT_EQ(FController->GeneratedControls()[0]->Caption(), u"Uložit");
  EXPECT_EQ(Placed(), (std::vector<std::string>{"CUlozit:TQvButton", "CTisk:TQvComboButton"}));
  // An action hidden by its OnPrepare leaves; shown again it comes back in list order.
  save->OnPrepare = qcl::TQCLPrepareActionEvent(this, &ActionListControllerTest::Hide);
  FController->RefreshActions();
  EXPECT_EQ(Placed(), (std::vector<std::string>{"CTisk:TQvComboButton"}));
  EXPECT_EQ(MenuCaptions(), (std::vector<std::string>{"Tisk"}));
  save->OnPrepare = {};
  FController->RefreshActions();
  EXPECT_EQ(Placed(), (std::vector<std::string>{"CUlozit:TQvButton", "CTisk:TQvComboButton"}));
  EXPECT_EQ(MenuCaptions(), (std::vector<std::string>{"Uložit vše", "Tisk"}));
  // A generated control freed elsewhere is made again by the next refresh.
  FController->GeneratedControls()[1]->Free();
  FController->RefreshActions();
  EXPECT_EQ(Placed(), (std::vector<std::string>{"CUlozit:TQvButton", "CTisk:TQvComboButton"}));
}

TEST_F(ActionListControllerTest, TheMultiActionsChoiceDialogBelongsToTheBoxsForm) {
  // The form stands on a second monitor: a dialog over it is centred there, one without a parent
  // would open on the first.
  FWs.SetMonitors({{vcl::TRect{0, 0, 1920, 1080}, vcl::TRect{0, 0, 1920, 1040}},
                   {vcl::TRect{1920, 0, 3840, 1080}, vcl::TRect{1920, 0, 3840, 1040}}});
  FForm->SetBounds(2200, 100, 500, 400);
  auto* print = Add<qcl::TQvMultiAction>(u"Tisk");
  print->Items()->Add(u"Sestava");
  print->Items()->Add(u"Export");
  print->SetShortCut(vcl::TextToShortCut(u"F5"));
  Bind();
  ASSERT_NE(print->Control(), nullptr);
  EXPECT_EQ(vcl::GetParentForm(print->Control()), FForm);
  vcl::TMenuItem* item = FMenu->Items()->Items(0);
  vcl::TMenuItem* choice = item->Items(item->Count() - 1);
  ASSERT_EQ(choice->Caption(), u"Tisk...");
  Integer left = -1;
  Later([&] {
    auto* dialog = dynamic_cast<qcl::TChoiceDialogForm*>(vcl::Screen()->ActiveForm());
    ASSERT_NE(dialog, nullptr);
    left = dialog->Left();
    dialog->btnCancel->Click();
  });
  choice->Click();
  EXPECT_GE(left, 1920);
}

// The keep-apart box lies at the far end of the stacking direction: below for the two vertical
// directions, at the right for the two horizontal ones.
TEST_F(ActionListControllerTest, TheKeepApartBoxIsAlignedAcrossTheEndOfEachDirection) {
  using Box = qcl::TQCLCustControlBox;
  const std::pair<Box::TLayoutDirection, vcl::TAlign> rows[] = {
      {Box::ldVertical, vcl::alBottom},
      {Box::ldVerticalBottom, vcl::alBottom},
      {Box::ldHorizontal, vcl::alRight},
      {Box::ldHorizontalRight, vcl::alRight},
  };
  Add<qcl::TQCLAction>(u"Ulozit");
  Add<qcl::TQCLAction>(u"Zavrit")->SetKeepApart(true);
  Bind();
  for (const auto& [direction, align] : rows) {
    SCOPED_TRACE(static_cast<int>(direction));
    FBox->SetLayoutDirection(direction);
    FController->RefreshActions();
    ASSERT_NE(FController->KeepApartBox(), nullptr);
    EXPECT_EQ(FController->KeepApartBox()->Align(), align);
    EXPECT_EQ(FController->KeepApartBox()->LayoutDirection(), direction);
  }
}

// A generated button runs its action through the action's deferred click: nothing during the click
// itself, once when the posted event arrives, also for two clicks before it arrives.
TEST_F(ActionListControllerTest, AGeneratedButtonRunsItsActionOnceThroughTheDeferredClick) {
  auto* save = Add<qcl::TQCLAction>(u"Ulozit");
  struct TRuns {
    int Count = 0;
    void Run(vcl::TObject*) { ++Count; }
  } counter;
  const int& runs = counter.Count;
  save->OnExecute = vcl::TNotifyEvent(&counter, &TRuns::Run);
  Bind();
  auto* button = static_cast<qcl::TQCLCustButton*>(FController->GeneratedControls()[0]);
  button->Click();
  button->Click();
  EXPECT_EQ(runs, 0) << "deferred";
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(runs, 1);
  button->Click();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(runs, 2);
}

// Widening the box for a wide control counts the box's border on both sides as well as the layout
// distance; on a screen of other than 96 pixels per inch the distance and the generated button's
// height are scaled to it (at 144: the height 25, made 16 by the font's scale, becomes 24; the
// distance 8 becomes 12).
TEST_F(ActionListControllerTest, TheBoxWidensByItsBorderAndTheScaledDistance) {
  struct TRow {
    const char* Name;
    Integer Ppi, Distance, ButtonHeight;
  };
  const TRow rows[] = {{"96 ppi", 96, 8, 25}, {"144 ppi", 144, 12, 24}};
  auto* a = Add<qcl::TQCLAction>(u"Wide");
  a->SetCaption(u"Velmi dlouhý popis tlačítka, který se nevejde");
  FBox->SetBorderWidth(3);
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    FWs.SetPixelsPerInch(row.Ppi);
    FController->SetActionList(nullptr);
    FBox->SetWidth(80);
    Bind();
    ASSERT_EQ(FController->GeneratedControls().size(), 1u);
    auto* button = static_cast<qcl::TQCLCustButton*>(FController->GeneratedControls()[0]);
    EXPECT_EQ(button->Height(), row.ButtonHeight);
    const Integer optimal = button->GetOptimalWidth();
    ASSERT_GT(optimal, 80);
    EXPECT_EQ(FBox->Width(), optimal + 2 * 3 + 2 * row.Distance);
  }
  FWs.SetPixelsPerInch(96);
}

// A separator shows the box's background in every colour scheme and look.
TEST_F(ActionListControllerTest, ASeparatorShowsTheBoxsBackgroundInEveryScheme) {
  Add<qcl::TQCLAction>(u"Ulozit");
  Add<qcl::TQCLCustSeparatorAction>(u"Cara");
  Bind();
  auto* line = dynamic_cast<qcl::TQCLCustPanel*>(FController->GeneratedControls()[1]);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->PanelColorScheme(), qcl::pcTransparent);
  FForm->Show();
  for (const bool styled : {false, true}) {
    std::unique_ptr<TScopedPlatformStyle> style;
    if (styled) style = std::make_unique<TScopedPlatformStyle>();
    for (const qcl::TQCLPanelColorScheme scheme : {qcl::pcDefault, qcl::pcWizardWhite, qcl::pcTabSheetGray}) {
      SCOPED_TRACE(std::to_string(styled) + "/" + std::to_string(scheme));
      FBox->SetPanelColorScheme(scheme);
      FBox->Invalidate();
      line->Invalidate();
      vcl::Application()->ProcessMessages();
      EXPECT_EQ(FWs.PixelAt(line->Handle(), {5, 1}), FWs.PixelAt(FBox->Handle(), {FBox->Width() - 3, FBox->Height() - 3}));
    }
  }
}

// A refresh that keeps the controls of the last one still widens the box for a caption that grew
// meanwhile, as a rebuild would; a hidden box stays collapsed.
TEST_F(ActionListControllerTest, ARefreshThatKeepsTheControlsWidensTheBoxForAGrownCaption) {
  auto* a = Add<qcl::TQCLAction>(u"Ulozit");
  Add<qcl::TQCLCustCheckAction>(u"Filtr");
  FBox->SetWidth(80);
  Bind();
  ASSERT_EQ(FBox->Width(), 80);
  const std::vector<vcl::TControl*> before = FController->GeneratedControls();
  a->SetCaption(u"Velmi dlouhý popis tlačítka, který se nevejde");
  FController->RefreshActions();
  ASSERT_EQ(FController->GeneratedControls(), before) << "kept";
  const Integer optimal = static_cast<qcl::TQCLCustButton*>(before[0])->GetOptimalWidth();
  ASSERT_GT(optimal, 80);
  EXPECT_EQ(FBox->Width(), optimal + 2 * FBox->LayoutDistance());
  // The check box's caption as well.
  auto* check = static_cast<qcl::TQCLCustCheckAction*>(FList->Actions(1));
  check->SetCaption(u"Zobrazit pouze doklady, které ještě nikdo neschválil ani nezamítl");
  FController->RefreshActions();
  const Integer checkOptimal = static_cast<qcl::TQCLCustCheckBox*>(before[1])->GetOptimalWidth();
  ASSERT_GT(checkOptimal, optimal);
  EXPECT_EQ(FBox->Width(), checkOptimal + 2 * FBox->LayoutDistance());
  FController->SetHiddenControlBox(true);
  FController->RefreshActions();
  EXPECT_EQ(FBox->Width(), 0);
}

// A generated combo button runs its multi-action: the main part item 0, an entry its own item, both
// through the action's deferred click; a tool control runs its action the same way.
TEST_F(ActionListControllerTest, AGeneratedComboButtonAndAToolControlRunTheirActions) {
  struct TLog {
    std::vector<std::string> Ran;
    void Item(vcl::TObject*, Integer Index) { Ran.push_back("item " + std::to_string(Index)); }
    void Plain(vcl::TObject*) { Ran.push_back("tool"); }
  } log;
  auto* print = Add<qcl::TQvMultiAction>(u"Tisk");
  print->Items()->Add(u"Sestava");
  print->Items()->Add(u"Export");
  print->OnExecuteItem = qcl::TComboButtonOnClickEvent(&log, &TLog::Item);
  auto* tool = new qcl::TQvButton(FForm);
  tool->SetParent(FForm);
  auto* run = Add<qcl::TQCLAction>(u"Spustit");
  run->SetShowControl(false);
  run->SetToolControl(tool);
  run->OnExecute = vcl::TNotifyEvent(&log, &TLog::Plain);
  Bind();
  auto* combo = dynamic_cast<qcl::TQvComboButton*>(FController->GeneratedControls()[0]);
  ASSERT_NE(combo, nullptr);
  combo->Click();
  combo->DropDownMenu()->Items()->Items(1)->Click();
  tool->Click();
  EXPECT_TRUE(log.Ran.empty()) << "all deferred";
  vcl::Application()->ProcessMessages();
  combo->DropDownMenu()->Items()->Items(1)->Click();
  vcl::Application()->ProcessMessages();
  tool->Click();
  vcl::Application()->ProcessMessages();
  // The first two clicks of the combo button share one deferred run, like two clicks of a button
  // before its run: the run of the click that queued it, the main part's item 0.
  EXPECT_EQ(log.Ran, (std::vector<std::string>{"item 0", "tool", "item 1", "tool"}));
}

// A new box takes ControlsDistance as its layout distance; a check box too wide for the box widens
// it by its optimal width and the distance on both sides.
TEST_F(ActionListControllerTest, TheBoxTakesTheControlsDistanceAndWidensForACheckBox) {
  FBox->SetLayoutDistance(3);
  FBox->SetWidth(80);
  FController->SetControlsDistance(6);
  Add<qcl::TQCLCustCheckAction>(u"Filtr")->SetCaption(u"Zobrazit pouze doklady, které ještě nikdo neschválil");
  Bind();
  EXPECT_EQ(FBox->LayoutDistance(), 6);
  auto* check = dynamic_cast<qcl::TQCLCustCheckBox*>(FController->GeneratedControls()[0]);
  ASSERT_NE(check, nullptr);
  ASSERT_GT(check->GetOptimalWidth(), 80);
  EXPECT_EQ(FBox->Width(), check->GetOptimalWidth() + 2 * 6);
}

}  // namespace

namespace {

// An action whose run shows or hides another action and asks the controller again (a "more"
// switch of a tool column): the rebuild frees the control the user clicked while it still works.
// The clicked control is left untouched, the run happens once, and the new column works.
struct TColumnSwitcher : vcl::TObject {
  qcl::TQvActionListController* Controller = nullptr;
  vcl::TCustomAction* Other = nullptr;
  int Runs = 0;
  void Run(vcl::TObject* = nullptr) {
    ++Runs;
    Other->SetVisible(!Other->Visible());
    Controller->RefreshActions();
  }
  void RunItem(vcl::TObject*, Integer) { Run(); }
};

TEST_F(ActionListControllerTest, AnActionThatRebuildsTheColumnFromItsOwnControlLeavesTheFreedControlUntouched) {
  enum TKind { kButton, kCheckBox, kComboMain, kComboEntry, kButtonSpace, kCheckBoxSpace };
  for (const TKind kind : {kButton, kCheckBox, kComboMain, kComboEntry, kButtonSpace, kCheckBoxSpace}) {
    SCOPED_TRACE(kind);
    FForm->Free();
    NewForm();
    Build();
    TColumnSwitcher switcher;
    switcher.Controller = FController;
    qcl::TQCLAction* action = nullptr;
    switch (kind) {
      case kButton:
      case kButtonSpace: action = Add<qcl::TQCLAction>(u"Vice"); break;
      case kCheckBox:
      case kCheckBoxSpace: action = Add<qcl::TQCLCustCheckAction>(u"Vice"); break;
      case kComboMain:
      case kComboEntry: {
        auto* multi = Add<qcl::TQvMultiAction>(u"Vice");
        multi->Items()->Add(u"Jedna");
        multi->Items()->Add(u"Dve");
        multi->OnExecuteItem = qcl::TComboButtonOnClickEvent(&switcher, &TColumnSwitcher::RunItem);
        action = multi;
        break;
      }
    }
    action->OnExecute = vcl::TNotifyEvent(&switcher, &TColumnSwitcher::Run);
    auto* other = Add<qcl::TQCLAction>(u"Dalsi");
    other->SetVisible(false);
    switcher.Other = other;
    Bind();
    FForm->Show();
    vcl::Application()->ProcessMessages();
    auto* control = static_cast<vcl::TWinControl*>(FController->GeneratedControls()[0]);
    switch (kind) {
      case kButton:
      case kCheckBox:
      case kComboMain: FWs.Click(control->Handle(), {5, 5}); break;
      case kButtonSpace:
      case kCheckBoxSpace:
        control->SetFocus();
        vcl::Application()->ProcessMessages();
        FWs.PressKey(vcl::VK_SPACE);
        break;
      case kComboEntry:
        Later([&] {
          FWs.PressKey(vcl::VK_DOWN);
          FWs.PressKey(vcl::VK_RETURN);
        });
        FWs.Click(control->Handle(), {control->Width() - 5, 5});
        break;
    }
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(switcher.Runs, 1);
    EXPECT_TRUE(other->Visible());
    EXPECT_EQ(FController->GeneratedControls().size(), 2u);
    // The new column works: its first control runs the action again.
    auto* again = static_cast<vcl::TWinControl*>(FController->GeneratedControls()[0]);
    FWs.Click(again->Handle(), {5, 5});
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(switcher.Runs, 2);
  }
}

}  // namespace
