// A control's OnResize that closes the form for good, run as the user resizes the window: every
// control that lays itself out again after its own resize ends there, touching nothing freed.
#include <functional>
#include <string>

#include "FormCloser.h"
#include "QclTestSupport.h"
#include "components/QCLComboBox.h"
#include "components/QCLControls.h"
#include "components/QCLEdit.h"
#include "components/QCLScrollBox.h"
#include "components/QvDBNavigator.h"
#include "controls/VclDBGrids.h"
#include "controls/VclPageControl.h"
#include "controls/VirtualTrees.h"
#include "ui/ComCtrls.h"
#include "ui/ListView.h"
#include "ui/Memo.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"

namespace {

using namespace qcltest;

// One control class to run the test on. Make passes the form to the control as its owner, so
// freeing the form frees the control too. Name ends the test's name, so it must be unique and made
// of letters and digits.
struct TResizedKind {
  const char* Name;
  std::function<vcl::TWinControl*(vcl::TForm*)> Make;
};

// WithParamInterface adds the parameter alone, because QclFixture already brings the test base
// class.
class ResizeHandlers : public QclFixture, public ::testing::WithParamInterface<TResizedKind> {};

TEST_P(ResizeHandlers, AnOnResizeThatClosesTheFormEndsTheResize) {
  // Made on the heap because the handler frees it during the test; a form on the stack would be
  // destroyed a second time.
  vcl::TForm* form = new vcl::TForm(nullptr);
  form->SetBounds(50, 50, 400, 300);
  vcl::TWinControl* control = GetParam().Make(form);
  control->SetParent(form);
  // Filling the client area ties the control's size to the form's, so the window's resize reaches
  // the control's OnResize.
  control->SetAlign(vcl::alClient);
  form->Show();
  // Lets the messages of showing run before the handler is attached, so that Count covers the
  // user's resize alone.
  vcl::Application()->ProcessMessages();
  // The closer gets the address of the pointer, which is how the test sees it null afterwards.
  // From then on control points at freed memory and must not be used.
  mvtest::TFormCloser closer(&form);
  control->OnResize = {&closer, &mvtest::TFormCloser::Close};
  // From 400 x 300 to 300 x 200: both sides change, so a control that follows just one of them is
  // resized too.
  FWs.ResizeByUser(form->Handle(), {300, 200});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(form, nullptr);
  // Reached with a form only when the handler did not close it; frees it so that it does not stay
  // for the next test.
  if (form) form->Free();
}

// The form's menu bar is resized with the form's width, the menu given before or after the form
// shows.
TEST_F(QclFixture, AMenuBarsOnResizeThatClosesTheFormEndsTheResize) {
  // Each round makes its own form and closer, as the round before ended with the form freed and
  // Count at 1.
  for (const bool menuFirst : {true, false}) {
    SCOPED_TRACE(menuFirst ? "menu before showing" : "menu after showing");
    vcl::TForm* form = new vcl::TForm(nullptr);
    form->SetBounds(50, 50, 400, 300);
    auto* menu = new vcl::TMainMenu(form);
    auto* item = new vcl::TMenuItem(menu);
    item->SetCaption(u"&Soubor");
    menu->Items()->Add(item);
    if (menuFirst) form->SetMenu(menu);
    form->Show();
    if (!menuFirst) form->SetMenu(menu);
    vcl::Application()->ProcessMessages();
    ASSERT_NE(form->MenuBar(), nullptr);
    mvtest::TFormCloser closer(&form);
    form->MenuBar()->OnResize = {&closer, &mvtest::TFormCloser::Close};
    // The width has to change here, 400 to 300, since the bar follows the form's width.
    FWs.ResizeByUser(form->Handle(), {300, 200});
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(form, nullptr);
    if (form) form->Free();
  }
}

// Name gives the last part of the test's name, as in
// Controls/ResizeHandlers.AnOnResizeThatClosesTheFormEndsTheResize/Panel. A new control needs just
// one more row.
INSTANTIATE_TEST_SUITE_P(
    Controls, ResizeHandlers,
    ::testing::Values(TResizedKind{"Panel", [](vcl::TForm* AF) -> vcl::TWinControl* { return new qcl::TQCLPanel(AF); }},
                      TResizedKind{"ButtonedEdit", [](vcl::TForm* AF) -> vcl::TWinControl* { return new qcl::TQCLEdit(AF); }},
                      TResizedKind{"ComboBox", [](vcl::TForm* AF) -> vcl::TWinControl* { return new qcl::TQCLComboBox(AF); }},
                      TResizedKind{"ScrollBox", [](vcl::TForm* AF) -> vcl::TWinControl* { return new qcl::TQCLScrollBox(AF); }},
                      TResizedKind{"DataNavigator", [](vcl::TForm* AF) -> vcl::TWinControl* { return new qcl::TQvDBNavigator(AF); }},
                      TResizedKind{"DataGrid", [](vcl::TForm* AF) -> vcl::TWinControl* { return new qvcl::TQVclDBGrid(AF); }},
                      TResizedKind{"PageControl", [](vcl::TForm* AF) -> vcl::TWinControl* { return new qvcl::TQVclPageControl(AF); }},
                      TResizedKind{"VirtualTree", [](vcl::TForm* AF) -> vcl::TWinControl* { return new qvcl::TVirtualStringTree(AF); }},
                      TResizedKind{"ListView", [](vcl::TForm* AF) -> vcl::TWinControl* { return new vcl::TListView(AF); }},
                      TResizedKind{"Memo", [](vcl::TForm* AF) -> vcl::TWinControl* { return new vcl::TMemo(AF); }},
                      TResizedKind{"Edit", [](vcl::TForm* AF) -> vcl::TWinControl* { return new vcl::TEdit(AF); }},
                      TResizedKind{"ToolBar", [](vcl::TForm* AF) -> vcl::TWinControl* { return new vcl::TToolBar(AF); }}),
    [](const ::testing::TestParamInfo<TResizedKind>& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
