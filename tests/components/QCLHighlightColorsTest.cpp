// The highlight colours: each comes from its named style colour, the validation colour from the
// style while the style services are on, and an unknown signal is white.
#include "components/QCLHighlightColors.h"

#include <gtest/gtest.h>

#include "QclTestSupport.h"
#include "project/ZefaStylesACe.h"
#include "runtime/QvApplicationContext.h"
#include "ui/Themes.h"

namespace {

/// Answers each named colour with a number of its own.
class TNumberedStyles : public project::TQvZefaStyleManagerACe {
 public:
  vcl::TColor GetZEFAColor(const vcl::String& AName) override {
    const vcl::String names[] = {u"acl_ActiveEditedComponentBackgroundColor", u"acl_ActiveRecordHavingFocusBack",
                                 u"acl_GridGroupingColor", u"acl_GridDynamicGroupingColor", u"acl_SignalColor_Green",
                                 u"acl_SignalColor_Yellow", u"acl_SignalColor_Red"};
    // A name's place in the list is its offset from 0x010100, so acl_SignalColor_Green at index 4
    // answers 0x010104. Reordering the list changes the numbers the tests expect.
    for (vcl::TColor i = 0; i < 7; ++i)
      if (AName == names[i]) return 0x010100 + i;
    // Lies outside 0x010100 to 0x010106, so a colour asked for under an unlisted name fails its
    // comparison.
    return 0x777777;
  }
};

class HighlightColorsTest : public qcltest::QclFixture {
 protected:
  void SetUp() override {
    QclFixture::SetUp();
    // Registers the double under the style manager's IID, so the colours under test are answered
    // by its numbers.
    Context()->RegisterExtension(project::IQvZefaStyleManagerACe::IID, vcl::New<TNumberedStyles>().As<vcl::IInterface>());
  }
  void TearDown() override {
    // The validation test leaves the style services off; turning them on again here keeps that
    // from reaching later tests, even when an expectation fails.
    vcl::StyleServices()->SetEnabled(true);
    Context()->UnregisterExtension(project::IQvZefaStyleManagerACe::IID, false);
    QclFixture::TearDown();
  }
  static vcl::IPtr<qrl::IQvApplicationContextInternals> Context() {
    return qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>();
  }
};

TEST_F(HighlightColorsTest, EachColourHasItsName) {
  using C = qcl::CFxHighlightColors;
  EXPECT_EQ(C::Highlight(), 0x010100);
  EXPECT_EQ(C::GroupingColor(), 0x010102);
  EXPECT_EQ(C::GridDynamicGroupingColor(), 0x010103);
  EXPECT_EQ(C::SCMSuppliersColors(0), 0x010104);
  EXPECT_EQ(C::SCMSuppliersColors(1), 0x010105);
  EXPECT_EQ(C::SCMSuppliersColors(2), 0x010106);
  // Only signals 0 to 2 have a named colour; values on either side of that range, 3 and -1, fall
  // back to white.
  EXPECT_EQ(C::SCMSuppliersColors(3), 0xFFFFFF);
  EXPECT_EQ(C::SCMSuppliersColors(-1), 0xFFFFFF);
}

TEST_F(HighlightColorsTest, ValidationIsTheStylesHighlightWhileStylesAreOn) {
  vcl::StyleServices()->SetEnabled(true);
  EXPECT_EQ(qcl::CFxHighlightColors::Validation(), vcl::StyleServices()->GetSystemColor(vcl::clHighlight));
  vcl::StyleServices()->SetEnabled(false);
  // With styles off the colour comes from the name at index 1, acl_ActiveRecordHavingFocusBack,
  // hence 0x010100 + 1.
  EXPECT_EQ(qcl::CFxHighlightColors::Validation(), 0x010101);
}

}  // namespace
