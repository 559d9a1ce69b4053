// The one copy rule of both grids: nothing to ask without a context, the base security check with
// one, and the refusal shown over the grid's form.
#include "businessui/GridCopyRights.h"

#include <gtest/gtest.h>

#include "CopyRightDoubles.h"
#include "business/Operations.h"
#include "core/HeadlessUI.h"
#include "core/QorvaDoubles.h"

namespace {

using gridcopytest::TCentral;

// Each test gets a fresh context wired to its own central double and a headless user interface
// that records message boxes, so a test sets the security outcome and then reads what was shown.
class GridCopyRights : public ::testing::Test {
 protected:
  void SetUp() override {
    business::InitializeOperationsUnit();
    // The context and the test share one central, so flipping Defs->Fail through FCentral changes
    // what the next check meets.
    FContext->FCentral = FCentral;
  }
  void TearDown() override { business::FinalizeOperationsUnit(); }
  core::TQvHeadlessUIBackend FUi;
  // Declared after FUi because it holds its address: members are destroyed in reverse order, so
  // this goes first.
  core::TQvScopedUIBackend FInstalled{&FUi};
  vcl::IPtr<TCentral> FCentral = vcl::New<TCentral>();
  vcl::IPtr<qorvatest::TContextDouble> FContext = vcl::New<qorvatest::TContextDouble>();
};

TEST_F(GridCopyRights, WithoutAContextThereIsNobodyToAsk) {
  EXPECT_TRUE(businessui::CheckGridCopyRight(nullptr, nullptr));
  EXPECT_TRUE(FUi.MessageBoxes().empty());
}

TEST_F(GridCopyRights, AnUnguardedPointAllowsAndAFailingSecurityLayerDeniesWithAMessage) {
  FCentral->Defs->Fail = false;
  EXPECT_TRUE(businessui::CheckGridCopyRight(FContext, nullptr));
  EXPECT_TRUE(FUi.MessageBoxes().empty());

  FCentral->Defs->Fail = true;
  // A made-up address, good only for comparing: the check may pass it on to the box but must not
  // dereference it.
  auto* parent = reinterpret_cast<vcl::TCustomForm*>(0x10);
  EXPECT_FALSE(businessui::CheckGridCopyRight(FContext, parent));
  // The allowed call above left the list empty, so the one box comes from the refusal; the
  // assertion also guards the index below.
  ASSERT_EQ(FUi.MessageBoxes().size(), 1u);
  const core::TQvMessageBoxRequest& box = FUi.MessageBoxes()[0];
  EXPECT_EQ(box.Caption, u"Neoprávněný přístup");
  EXPECT_EQ(box.Type, core::mdExclamation);
  EXPECT_EQ(box.ParentForm, parent);
  EXPECT_NE(box.Text.find(u"Kopírovat seznam do schránky / exportovat seznam"), vcl::String::npos);
}

}  // namespace
