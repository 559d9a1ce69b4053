// Action-list controllers: the controls made for each kind of action in list order, the menu items
// with the kept-apart ones after a separator, shared shortcuts withdrawn while disabled, which
// actions are shown, the box widened for a wide button, tool controls driven and released, and a
// rebuild that starts from scratch.
#include "components/QCLActionListController.h"

#include <string>
#include <vector>

#include "QclTestSupport.h"
#include "components/QCLCheckAction.h"
#include "components/QCLCheckBox.h"
#include "components/QCLComboButton.h"
#include "components/QCLMultiAction.h"
#include "components/QCLSeparatorAction.h"
#include "ui/Forms.h"

namespace {

using namespace qcltest;
using vcl::Integer;
using vcl::String;

class ActionListControllerTest : public QclFormFixture {
 protected:
  void SetUp() override {
    QclFormFixture::SetUp();
    list = new vcl::TActionList(form);
    box = new qcl::TQvControlBox(form);
    box->SetParent(form);
    box->SetBounds(0, 0, 120, 300);
    box->SetLayoutType(qcl::TQCLCustControlBox::ltFront);
    menu = new vcl::TPopupMenu(form);
    controller = new qcl::TQvActionListController(form);
  }
  template <class T>
  T* Add(const char16_t* AName) {
    auto* a = new T(form);
    a->SetName(AName);
    a->SetCaption(AName);
    a->SetActionList(list);
    return a;
  }
  /// The generated controls as "name:class" in the order of their place in the box.
  std::vector<std::string> Placed() {
    std::vector<vcl::TControl*> controls(controller->GeneratedControls());
    std::stable_sort(controls.begin(), controls.end(), [](vcl::TControl* a, vcl::TControl* b) {
      return a->ClientToScreen({0, 0}).Y < b->ClientToScreen({0, 0}).Y;
    });
    std::vector<std::string> out;
    for (vcl::TControl* c : controls) out.push_back(vcl::StringToUtf8(c->Name()) + ":" + vcl::StringToUtf8(c->ClassName()));
    return out;
  }
  std::vector<std::string> MenuCaptions() {
    std::vector<std::string> out;
    for (Integer i = 0; i < menu->Items()->Count(); ++i) out.push_back(vcl::StringToUtf8(menu->Items()->Items(i)->Caption()));
    return out;
  }
  void Bind() {
    controller->SetControlBox(box);
    controller->SetMenuItem(menu->Items());
    controller->SetActionList(list);
  }

 public:
  void Hide(vcl::TObject*, vcl::TContainedAction*, bool& Active) { Active = false; }

 protected:
  vcl::TActionList* list = nullptr;
  qcl::TQvControlBox* box = nullptr;
  vcl::TPopupMenu* menu = nullptr;
  qcl::TQvActionListController* controller = nullptr;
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
  const auto& c = controller->GeneratedControls();
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0]->Width(), 75);
  EXPECT_EQ(c[0]->Height(), controller->ButtonHeight());
  EXPECT_EQ(c[1]->Width(), 10);
  EXPECT_EQ(c[1]->Height(), controller->SeparatorHeight());
  EXPECT_TRUE(static_cast<vcl::TCheckBox*>(c[2])->Checked());
  EXPECT_TRUE(c[0]->ShowHint());
  auto* combo = static_cast<qcl::TQvComboButton*>(c[3]);
  EXPECT_EQ(combo->Items()->Count(), 2);
  EXPECT_TRUE(combo->HasDropDown());
  // Menu items for all four (the separator action's is a separator line); the multi-action's with
  // its sub-menu.
  EXPECT_EQ(MenuCaptions(), (std::vector<std::string>{"Ulozit", "-", "Filtr", "Tisk"}));
  EXPECT_EQ(menu->Items()->Items(3)->Name(), u"MTisk");
  EXPECT_EQ(menu->Items()->Items(3)->Count(), 2);

  // A rebuild starts from scratch: the same controls again, nothing left over.
  controller->RefreshActions();
  EXPECT_EQ(controller->GeneratedControls().size(), 4u);
  EXPECT_EQ(box->ControlCount(), 4);
  EXPECT_EQ(menu->Items()->Count(), 4);
  // Without an action list nothing is left.
  controller->SetActionList(nullptr);
  EXPECT_EQ(box->ControlCount(), 0);
  EXPECT_EQ(menu->Items()->Count(), 0);
}

TEST_F(ActionListControllerTest, KeptApartActionsComeLastInABoxAndAfterASeparator) {
  Add<qcl::TQCLAction>(u"Zavrit")->SetKeepApart(true);
  Add<qcl::TQCLAction>(u"Ulozit");
  Add<qcl::TQCLAction>(u"Smazat");
  Bind();
  qcl::TQCLCustControlBox* apart = controller->KeepApartBox();
  ASSERT_NE(apart, nullptr);
  EXPECT_EQ(apart->Parent(), box);
  EXPECT_EQ(apart->Align(), vcl::alBottom);
  EXPECT_EQ(Placed(), (std::vector<std::string>{"CUlozit:TQvButton", "CSmazat:TQvButton", "CZavrit:TQvButton"}));
  EXPECT_EQ(controller->GeneratedControls()[0]->Parent(), apart);
  EXPECT_EQ(MenuCaptions(), (std::vector<std::string>{"Ulozit", "Smazat", "-", "Zavrit"}));
  // Freeing the box takes the kept-apart box with it; the controller forgets both.
  box->Free();
  box = nullptr;
  EXPECT_EQ(controller->ControlBox(), nullptr);
  EXPECT_EQ(controller->KeepApartBox(), nullptr);
  EXPECT_TRUE(controller->GeneratedControls().empty());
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

TEST_F(ActionListControllerTest, AWideButtonWidensTheBoxUnlessItIsHidden) {
  auto* a = Add<qcl::TQCLAction>(u"Wide");
  a->SetCaption(u"Velmi dlouhý popis tlačítka, který se nevejde");
  box->SetWidth(80);
  Bind();
  const Integer optimal = static_cast<qcl::TQCLCustButton*>(controller->GeneratedControls()[0])->OptimalWidth();
  EXPECT_GT(optimal, 80);
  EXPECT_EQ(box->Width(), optimal + 2 * box->LayoutDistance());

  controller->SetHiddenControlBox(true);
  EXPECT_EQ(box->Width(), 0);
  controller->RefreshActions();
  EXPECT_EQ(box->Width(), 0);
  controller->SetHiddenControlBox(false);
  EXPECT_EQ(box->Width(), optimal + 2 * box->LayoutDistance());  // the width it had
}

TEST_F(ActionListControllerTest, AToolControlIsDrivenAndReleased) {
  auto* tool = new qcl::TQvButton(form);
  tool->SetParent(form);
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
  controller->SetActionList(nullptr);
  EXPECT_EQ(tool->Action(), nullptr);
  EXPECT_FALSE(tool->OnClick);
  EXPECT_FALSE(tool->Enabled());
}

}  // namespace
