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
    Edit = new vcl::TMaskEdit(Form);
    Edit->SetParent(Form);
    Form->Show();
    Edit->SetFocus();
    Pump();
  }
  vcl::TMaskEdit* Edit = nullptr;
};

TEST_F(MaskEditTest, TypedCharactersFitThePlaceholdersAndSkipLiterals) {
  Edit->SetEditMask(u"00.00.0000;1;_");
  EXPECT_EQ(Edit->Text(), u"  .  .    ");
  EXPECT_EQ(Edit->MaxLength(), 10);
  Edit->SetSelStart(0);
  const auto beeps = vcl::MessageBeepCount();
  WS.TypeText(u"1x2311999");
  Pump();
  EXPECT_EQ(Edit->Text(), u"12.31.1999");
  EXPECT_EQ(vcl::MessageBeepCount(), beeps + 1) << "the letter is refused";
  EXPECT_NO_THROW(Edit->ValidateEdit());
  WS.PressKey(vcl::VK_LEFT);
  WS.TypeText(u"\b");
  Pump();
  EXPECT_EQ(Edit->Text(), u"12.31.19 9");
  EXPECT_THROW(Edit->ValidateEdit(), vcl::EConvertError);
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
    Edit->SetEditMask(u"");
    Edit->SetText(c.Text);
    Edit->SetEditMask(c.Mask);
    EXPECT_EQ(Edit->Text(), c.Laid) << U8(c.Mask);
  }
  EXPECT_FALSE(Edit->IsMasked());
}

}  // namespace
