// The base of the data-aware pick edits on the headless window system: type-ahead completion over a
// small word list (minimum length, Backspace, the completed tail selected), Enter and leaving the
// edit validating only a changed text, the Tab character swallowed, and the bound data set's own
// character check.
#include "businessui/QvCustComboEdit.h"

#include <string>
#include <vector>

#include "components/CheckingDataSet.h"
#include "components/QclTestSupport.h"
#include "datasets/DBLinks.h"
#include "dynsql/DataRows.h"

namespace {

using qcltest::QclFixture;
using vcl::String;

/// A pick edit over a few words: the first word starting with the typed text (letter case ignored)
/// completes it; validations are counted.
class TWordEdit : public businessui::TQvCustComboEdit {
 public:
  using businessui::TQvCustComboEdit::TQvCustComboEdit;
  std::vector<String> Words{u"alpha", u"beta", u"betamax", u"gamma"};
  int Validations = 0;

 protected:
  void ValidateText() override { ++Validations; }
  bool FindFirst(const String& AText) override {
    for (size_t i = 0; i < Words.size(); ++i)
      if (vcl::UpperCase(Words[i]).rfind(vcl::UpperCase(AText), 0) == 0) {
        FTextFirst = Words[i];
        FIDFirst = vcl::IntToStr(static_cast<vcl::Integer>(i));
        return true;
      }
    FTextFirst.clear();
    return false;
  }
};

class CustComboEditTest : public QclFixture {
 protected:
  vcl::TForm* FForm = nullptr;
  TWordEdit* FEdit = nullptr;
  TWordEdit* FOther = nullptr;

  void SetUp() override {
    QclFixture::SetUp();
    FForm = new vcl::TForm(nullptr);
    FForm->SetBounds(0, 0, 300, 120);
    FEdit = new TWordEdit(FForm);
    FEdit->SetParent(FForm);
    FEdit->SetBounds(8, 8, 150, 21);
    FOther = new TWordEdit(FForm);
    FOther->SetParent(FForm);
    FOther->SetBounds(8, 40, 150, 21);
    FForm->Show();
    FEdit->SetFocus();
    Run();
  }
  void TearDown() override {
    FForm->Free();
    QclFixture::TearDown();
  }
  void Run() { vcl::Application()->ProcessMessages(); }
  /// Each character as the keyboard gives it: its key goes down, the character, the key goes up.
  void Type(const String& AText) {
    for (vcl::Char c : AText) {
      const auto key = static_cast<vcl::Word>(c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c);
      FWs.KeyDown(key);
      FWs.TypeText(String(1, c));
      FWs.KeyUp(key);
    }
    Run();
  }
  void Backspace() {
    FWs.KeyDown(vcl::VK_BACK);
    FWs.TypeText(u"\b");
    FWs.KeyUp(vcl::VK_BACK);
    Run();
  }
  std::string Shown() const { return vcl::StringToUtf8(FEdit->Text()); }
  std::string Selected() const {
    return vcl::StringToUtf8(FEdit->Text().substr(static_cast<size_t>(FEdit->SelStart()),
                                                 static_cast<size_t>(FEdit->SelLength())));
  }
};

TEST_F(CustComboEditTest, TypingCompletesFromTheMinimumLengthAndErasingNever) {
  struct Case {
    const char* what;
    vcl::Word minLength;
    const char16_t* typed;
    int backspaces;
    const char* text;
    const char* selected;
    const char16_t* before = u"";  // the text already there, the caret put before it with Home
  };
  const Case cases[] = {
      {"the first match completes, its tail selected", 0, u"b", 0, "beta", "eta"},
      {"typing over the tail completes again", 0, u"bet", 0, "beta", "a"},
      {"letter case of the typed text does not matter", 0, u"G", 0, "gamma", "amma"},
      {"no match leaves the text", 0, u"bx", 0, "bx", ""},
      {"below the minimum length nothing completes", 3, u"be", 0, "be", ""},
      {"the character reaching it completes", 3, u"bet", 0, "beta", "a"},
      {"Backspace removes the tail and does not complete", 0, u"b", 1, "b", ""},
      {"a shorter text does not complete", 0, u"bet", 2, "be", ""},
      {"the item behind the last comma completes", 0, u"alpha,b", 0, "alpha,beta", "eta"},
      {"an item typed before others completes in its place", 0, u"b", 0, "beta,gamma", "eta", u"alpha,gamma"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FEdit->SetText(c.before);
    FEdit->SetMinLengthComplete(c.minLength);
    Run();
    if (*c.before) {
      FWs.PressKey(vcl::VK_HOME);
      Run();
    }
    Type(c.typed);
    for (int i = 0; i < c.backspaces; ++i) Backspace();
    EXPECT_EQ(Shown(), c.text);
    EXPECT_EQ(Selected(), c.selected);
  }
}

TEST_F(CustComboEditTest, EnterAndLeavingValidateOnlyAChangedText) {
  FOther->SetFocus();
  Run();
  FEdit->SetFocus();
  Run();
  FOther->SetFocus();
  Run();
  EXPECT_EQ(FEdit->Validations, 0) << "leaving without typing";
  FEdit->SetFocus();
  Run();
  Type(u"x");
  EXPECT_TRUE(FEdit->ChangedByUser());
  FOther->SetFocus();
  Run();
  EXPECT_EQ(FEdit->Validations, 1) << "leaving after typing, once";
  EXPECT_FALSE(FEdit->ChangedByUser());
  FEdit->SetFocus();
  Run();
  FOther->SetFocus();
  Run();
  EXPECT_EQ(FEdit->Validations, 1) << "and not again";
  FEdit->SetFocus();
  Run();
  FWs.PressKey(vcl::VK_RETURN);
  Run();
  EXPECT_EQ(FEdit->Validations, 2) << "Enter with the drop-down closed validates";
}

TEST_F(CustComboEditTest, ATabCharacterInsertsNothing) {
  FEdit->SetText(u"ab");
  FEdit->SetSelStart(2);
  FEdit->Perform(vcl::WM_CHAR, vcl::VK_TAB, 0);
  Run();
  EXPECT_EQ(Shown(), "ab");
}

TEST_F(CustComboEditTest, ABoundEditTakesOnlyTheCharactersTheDataSetAccepts) {
  qcltest::TCheckingData checking(u"Code");
  // A data dataset takes the valid characters of a field from the field's description: here a
  // text field that takes digits only.
  dynsql_test::TDataRows rows;
  rows.Describe = [](business::TQvBusinessFieldDescRecord& ADesc) {
    if (ADesc.Name == u"NAME") ADesc.ValidChars = u"[0-9]";
  };
  rows.AddRow(u"0000000001", 10, u"Ann");
  rows.Open();
  rows.Append();
  struct TCase {
    const char* What;
    vcl::TDataSet* Data;
    const char16_t* Field;
    const char* Shown;
  } cases[] = {{"an in-memory data set refusing digits", &checking, u"Code", "xy"},
               {"a data dataset whose text field takes digits only", &rows, u"NAME", "1"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    vcl::TDataSource source;
    source.SetDataSet(c.Data);
    FEdit->SetDataField(c.Field);
    FEdit->SetDataSource(&source);
    FEdit->SetText(u"");
    FOther->SetFocus();
    FEdit->SetFocus();
    Run();
    Type(u"x1y");
    EXPECT_EQ(Shown(), c.Shown);
    FEdit->SetDataSource(nullptr);
  }
  EXPECT_EQ(checking.Asked, (std::vector<std::string>{"Code", "Code", "Code"}));
  rows.Cancel();
}

}  // namespace
