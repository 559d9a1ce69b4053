// The masked edit: typed characters fit the placeholders, literals stay, the mask lays out text.
#include "ui/Mask.h"

#include <gtest/gtest.h>

#include "VisualTestSupport.h"

namespace {

using namespace vcltest;

class MaskEditTest : public VisualTest {
 protected:
  void SetUp() override {
    VisualTest::SetUp();
    FEdit = new vcl::TMaskEdit(FOrm);
    FEdit->SetParent(FOrm);
    FOrm->Show();
    FEdit->SetFocus();
    Pump();
  }
  vcl::TMaskEdit* FEdit = nullptr;
};

TEST_F(MaskEditTest, TypedCharactersFitThePlaceholdersAndSkipLiterals) {
  FEdit->SetEditMask(u"00.00.0000;1;_");
  EXPECT_EQ(FEdit->Text(), u"  .  .    ");
  EXPECT_EQ(FEdit->MaxLength(), 10);
  FEdit->SetSelStart(0);
  const auto beeps = vcl::MessageBeepCount();
  FWs.TypeText(u"1x2311999");
  Pump();
  EXPECT_EQ(FEdit->Text(), u"12.31.1999");
  EXPECT_EQ(vcl::MessageBeepCount(), beeps + 1) << "the letter is refused";
  EXPECT_NO_THROW(FEdit->ValidateEdit());
  FWs.PressKey(vcl::VK_LEFT);
  FWs.TypeText(u"\b");
  Pump();
  EXPECT_EQ(FEdit->Text(), u"12.31.19 9");
  EXPECT_THROW(FEdit->ValidateEdit(), vcl::EConvertError);
}

TEST_F(MaskEditTest, SettingAMaskLaysTheTextIntoIt) {
  struct TCase {
    const char16_t* Mask;
    const char16_t* Text;
    const char16_t* Laid;
  };
  static const TCase cases[] = {{u"000-000", u"123456", u"123-456"},
                                {u"LL\\-99", u"ab7", u"ab-7 "},
                                {u"", u"free text", u"free text"}};
  for (const auto& c : cases) {
    FEdit->SetEditMask(u"");
    FEdit->SetText(c.Text);
    FEdit->SetEditMask(c.Mask);
    EXPECT_EQ(FEdit->Text(), c.Laid) << U8(c.Mask);
  }
  EXPECT_FALSE(FEdit->IsMasked());
}

}  // namespace
