// The GUI services add-in and the dialog services shown through the headless user interface.
#include "project/GUIServicesACe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "core/HeadlessUI.h"
#include "ui/Forms.h"

namespace {

using project::IQvDialogServices;
using project::IQvGUIServicesACe;
using project::IQvParentForm;

class GUIServices : public ::testing::Test {
 protected:
  vcl::IPtr<qrl::IQvApplicationContext> FContext = vcl::New<qrl::TQvApplicationContext>();
  vcl::IPtr<IQvGUIServicesACe> Register() {
    FContext.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        IQvGUIServicesACe::IID, vcl::New<project::TQvGUIServicesACe>().As<vcl::IInterface>());
    return FContext->GetExtension<IQvGUIServicesACe>();
  }
  void TearDown() override { FContext.As<qrl::IQvDisposable>()->Dispose(); }
};

TEST_F(GUIServices, DialogServicesAreNilUntilSetThenTheLastSet) {
  vcl::IPtr<IQvGUIServicesACe> gui = Register();
  EXPECT_FALSE(gui->GetDialogServices());
  vcl::IPtr<IQvDialogServices> first = vcl::New<project::TQvDialogServices>().As<IQvDialogServices>();
  vcl::IPtr<IQvDialogServices> second = vcl::New<project::TQvDialogServices>().As<IQvDialogServices>();
  gui->SetDialogServices(first);
  EXPECT_EQ(gui->GetDialogServices().get(), first.get());
  gui->SetDialogServices(second);
  EXPECT_EQ(gui->GetDialogServices().get(), second.get());
  gui->SetDialogServices(nullptr);
  EXPECT_FALSE(gui->GetDialogServices());
}

TEST_F(GUIServices, ControlsAreAdjustedForEnglishAndGermanOnly) {
  const struct {
    const char16_t* language;
    bool adjust;
  } cases[] = {{u"en", true}, {u"de", true}, {u"cs", false}, {u"sk", false}, {u"", false}, {u"eng", false}};
  for (const auto& c : cases)
    EXPECT_EQ(project::TQvGUIServicesACe::AdjustControlsNeededFor(c.language), c.adjust)
        << vcl::String(c.language).size();
  // The user-interface language of this build is Czech.
  EXPECT_FALSE(Register()->AdjustControlsNeeded());
}

TEST(DialogServices, DialogsShowOverTheHeldParentForm) {
  // Real forms: the object watches its parent form.
  const std::unique_ptr<vcl::TCustomForm> parentForm(new vcl::TForm(nullptr)), dialogForm(new vcl::TForm(nullptr));
  vcl::TCustomForm* parent = parentForm.get();
  vcl::TCustomForm* dialog = dialogForm.get();
  vcl::IPtr<IQvDialogServices> services = vcl::New<project::TQvDialogServices>().As<IQvDialogServices>();
  vcl::IPtr<IQvParentForm> onParent = services->NewParentForm(parent);
  vcl::IPtr<IQvParentForm> onNothing = services->NewParentForm(nullptr);
  EXPECT_EQ(onParent->GetParentForm(), parent);
  EXPECT_EQ(onNothing->GetParentForm(), nullptr);
  EXPECT_NE(onParent.get(), services->NewParentForm(parent).get());  // a new object each time

  core::TQvHeadlessUIBackend ui;
  {
    core::TQvScopedUIBackend installed(&ui);
    ui.AnswerNext(core::mrOk);
    ui.AnswerNext(core::mrCancel);
    EXPECT_EQ(onParent->ShowModalOnMe(dialog), core::mrOk);
    EXPECT_EQ(onNothing->ShowModalOnMe(dialog), core::mrCancel);
    ASSERT_EQ(ui.ModalForms().size(), 2u);
    EXPECT_EQ(ui.ModalForms()[0], std::make_pair(dialog, parent));
    EXPECT_EQ(ui.ModalForms()[1], std::make_pair(dialog, static_cast<vcl::TCustomForm*>(nullptr)));
  }
  // What the modal-dialog service raises passes on.
  EXPECT_THROW(onParent->ShowModalOnMe(dialog), core::EQvNoUserInterface);
}

// The parent form is not the object's to keep: a parent freed while the object is still held (the
// caller closed the window it asked about) leaves it with no parent, and a dialog shown on it then
// has none instead of a freed one.
TEST(DialogServices, AParentFormFreedWhileHeldLeavesTheDialogWithoutAParent) {
  auto* parent = new vcl::TForm(nullptr);
  auto* dialog = new vcl::TForm(nullptr);
  vcl::IPtr<IQvParentForm> onParent =
      vcl::New<project::TQvDialogServices>().As<IQvDialogServices>()->NewParentForm(parent);
  ASSERT_EQ(onParent->GetParentForm(), parent);
  delete parent;
  EXPECT_EQ(onParent->GetParentForm(), nullptr);
  core::TQvHeadlessUIBackend ui;
  {
    core::TQvScopedUIBackend installed(&ui);
    ui.AnswerNext(core::mrOk);
    EXPECT_EQ(onParent->ShowModalOnMe(dialog), core::mrOk);
  }
  ASSERT_EQ(ui.ModalForms().size(), 1u);
  EXPECT_EQ(ui.ModalForms()[0], std::make_pair(static_cast<vcl::TCustomForm*>(dialog),
                                               static_cast<vcl::TCustomForm*>(nullptr)));
  // A reserved parent value of the dialog service (top-most) is no form: it is kept as it is.
  auto* topMost = reinterpret_cast<vcl::TCustomForm*>(std::uintptr_t{0xDFFFFFFF});
  EXPECT_EQ(vcl::New<project::TQvDialogServices>().As<IQvDialogServices>()->NewParentForm(topMost)->GetParentForm(),
            topMost);
  delete dialog;
}

}  // namespace
