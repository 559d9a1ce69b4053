// The masked edit: typed characters fit the placeholders, literals stay, the mask lays out text.
#include "ui/Mask.h"

#include <gtest/gtest.h>

#include "VisualTestSupport.h"
#include "base/FormatSettings.h"

namespace {

using namespace vcltest;

class MaskEditTest : public VisualTest {
 protected:
  void SetUp() override {
    VisualTest::SetUp();
    FEdit = new vcl::TMaskEdit(FOrm);
    FEdit->SetParent(FOrm);
    FOrm->Show();
    // TypeText and PressKey name no window, so the keys need a control with the focus.
    FEdit->SetFocus();
    Pump();
  }
  vcl::TMaskEdit* FEdit = nullptr;
};

TEST_F(MaskEditTest, TypedCharactersFitThePlaceholdersAndSkipLiterals) {
  FEdit->SetEditMask(u"00.00.0000;1;_");
  // Unfilled places read as spaces in Text, not as the mask's underscore; 8 digits and 2 dots make
  // the length of 10.
  EXPECT_EQ(FEdit->Text(), u"  .  .    ");
  EXPECT_EQ(FEdit->MaxLength(), 10);
  FEdit->SetSelStart(0);
  const auto beeps = vcl::MessageBeepCount();
  // The x takes no place, so the digits 12, 31 and 1999 fill theirs in turn and step over the
  // dots.
  FWs.TypeText(u"1x2311999");
  Pump();
  EXPECT_EQ(FEdit->Text(), u"12.31.1999");
  EXPECT_EQ(vcl::MessageBeepCount(), beeps + 1) << "the letter is refused";
  EXPECT_NO_THROW(FEdit->ValidateEdit());
  FWs.PressKey(vcl::VK_LEFT);
  // The caret has gone from 10 to 9, so Backspace blanks the digit at 8, and the one after it does
  // not move up. ValidateEdit then throws because a 0 place must be filled.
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
    // The old mask goes first, so the text is set as it stands and only the new mask lays it out.
    FEdit->SetEditMask(u"");
    FEdit->SetText(c.Text);
    FEdit->SetEditMask(c.Mask);
    EXPECT_EQ(FEdit->Text(), c.Laid) << U8(c.Mask);
  }
  EXPECT_FALSE(FEdit->IsMasked());
}

// "/" and ":" are the separators of the format settings, "!", ">" and "<" take no place (">" makes
// letters upper case); a separator typed moves on past the caret's section, and typing over a selection
// blanks it first.
TEST_F(MaskEditTest, SeparatorsCaseAndSelectionsFollowTheClassLibrarysMask) {
  vcl::TFormatSettings& fs = vcl::FormatSettings();
  const vcl::Char date = fs.DateSeparator, time = fs.TimeSeparator;
  fs.DateSeparator = u'.';
  fs.TimeSeparator = u':';
  // FormatSettings() hands out shared settings, so a destructor puts the separators back however
  // the test is left.
  struct TRestore {
    vcl::Char D, T;
    ~TRestore() {
      vcl::FormatSettings().DateSeparator = D;
      vcl::FormatSettings().TimeSeparator = T;
    }
  } restore{date, time};
  struct TCase {
    const char16_t* Mask;
    const char16_t* Typed;
    const char16_t* Text;
  };
  // In the first case the dot typed after 5 leaves the second place of the day blank and goes on
  // to the month.
  static const TCase cases[] = {
      {u"!99/99/9999;1; ", u"5.3.2021", u"5 .3 .2021"},
      {u"!99/99/9999 99:99;1; ", u"241220260805", u"24.12.2026 08:05"},
      {u">LL-99;1; ", u"ab12", u"AB-12"},
      {u"99/99;1; ", u"1x", u"1 .  "},  // the letter is refused, nothing else moves
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.Mask));
    FEdit->SetEditMask(u"");
    FEdit->SetText(u"");
    FEdit->SetEditMask(c.Mask);
    FEdit->SetSelStart(0);
    FWs.TypeText(c.Typed);
    Pump();
    EXPECT_EQ(U8(FEdit->Text()), U8(c.Text));
  }
  FEdit->SetEditMask(u"99/99/9999;1; ");
  FEdit->SetText(u"31.01.2025");
  FEdit->SelectAll();
  FWs.TypeText(u"7");
  Pump();
  EXPECT_EQ(U8(FEdit->Text()), "7 .  .    ") << "the selection is typed over";
  // The caret stands right after the 7, not at the end of the old selection.
  EXPECT_EQ(FEdit->SelStart(), 1);
}

}  // namespace
