// The data-aware check box over the in-memory dataset: reading a field into the three states,
// writing on click, data protection and the value lists.
#include <gtest/gtest.h>

#include <utility>

#include "base/ScopeGuard.h"
#include "components/QCLControls.h"
#include "components/QclTestSupport.h"
#include "datasets/DBLinks.h"
#include "memdata/ProtectedMemoryData.h"
#include "memdata/RxMemDS.h"
#include "ui/Actions.h"

namespace {

using qcltest::U8;
using vcl::Variant;

class QCLCheckBoxTest : public qcltest::QclFixture {
 protected:
  void SetUp() override {
    QclFixture::SetUp();
    FData.FieldDefs().Add(u"Flag", vcl::ftBoolean);
    FData.FieldDefs().Add(u"Text", vcl::ftString, 10);
    FData.FieldDefs().Add(u"Count", vcl::ftInteger);
    FData.Open();
    FData.AppendRecord({vcl::Null(), Variant(u"ANO"), Variant(5)});
    FData.AppendRecord({Variant(true), Variant(u"0"), Variant(0)});
    FData.AppendRecord({Variant(false), Variant(u"x"), vcl::Null()});
    FData.First();
    FSource.SetDataSet(&FData);
    FOrm = new vcl::TForm(nullptr);
    FOrm->SetBounds(100, 100, 300, 200);
    FBox = new qcl::TQCLCheckBox(FOrm);
    FBox->SetParent(FOrm);
    FBox->SetValueChecked(u"A; ano ;1");
    FBox->SetValueUnchecked(u"N;ne;0");
  }
  void TearDown() override {
    if (FOrm) FOrm->Free();
    QclFixture::TearDown();
  }
  void Bind(const char16_t* AField) {
    FBox->SetDataSource(&FSource);
    FBox->SetDataField(AField);
  }

  memdatatest::TProtectedMemoryData FData;
  vcl::TDataSource FSource;
  vcl::TForm* FOrm = nullptr;
  qcl::TQCLCheckBox* FBox = nullptr;
};

struct TStateRow {
  const char16_t* Field;
  bool DefaultTexts;
  vcl::TCheckBoxState States[3];  // of the three records
};

class QCLCheckBoxStates : public QCLCheckBoxTest, public ::testing::WithParamInterface<TStateRow> {};

TEST_P(QCLCheckBoxStates, ShowTheFieldOfEveryRecord) {
  if (GetParam().DefaultTexts) {
    FBox->SetValueChecked(u"True");
    FBox->SetValueUnchecked(u"False");
  }
  Bind(GetParam().Field);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(FBox->State(), GetParam().States[r]) << "record " << r;
    FData.Next();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, QCLCheckBoxStates,
    ::testing::Values(TStateRow{u"Flag", false, {vcl::cbGrayed, vcl::cbChecked, vcl::cbUnchecked}},
                      // texts by the lists: ANO matches " ano " in any case, x matches nothing
                      TStateRow{u"Text", false, {vcl::cbChecked, vcl::cbUnchecked, vcl::cbGrayed}},
                      // an integer field with the default texts: zero and non-zero
                      TStateRow{u"Count", true, {vcl::cbChecked, vcl::cbUnchecked, vcl::cbGrayed}},
                      // an integer field with own texts: its text against the lists
                      TStateRow{u"Count", false, {vcl::cbGrayed, vcl::cbUnchecked, vcl::cbGrayed}}));

TEST_F(QCLCheckBoxTest, ClickingAGrayedTextBoxWritesTheFirstCheckedText) {
  Bind(u"Text");
  FData.Last();  // "x": grayed
  ASSERT_EQ(FBox->State(), vcl::cbGrayed);
  FBox->Click();
  EXPECT_EQ(FBox->State(), vcl::cbChecked);
  EXPECT_EQ(U8(FData.FieldByName(u"Text").AsString()), "A");
  EXPECT_EQ(FData.State(), vcl::dsEdit);
  FBox->Click();
  EXPECT_EQ(U8(FData.FieldByName(u"Text").AsString()), "N");
}

// The user's own path: a click of the mouse on the box, then Space, each written into the record
// at once; a box whose dataset cannot edit stays as it is under both.
TEST_F(QCLCheckBoxTest, TheMouseAndSpaceToggleABoundBoxAndWriteTheRecordAtOnce) {
  Bind(u"Text");
  FData.Last();  // "x": grayed
  FBox->SetBounds(10, 10, 120, 20);
  FOrm->Show();
  vcl::Application()->ProcessMessages();
  FWs.Click(FBox->Handle(), {6, 10});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FBox->State(), vcl::cbChecked);
  EXPECT_EQ(U8(FData.FieldByName(u"Text").AsString()), "A");
  EXPECT_TRUE(FBox->Focused()) << "the click focused the box";
  FWs.PressKey(vcl::VK_SPACE);
  while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
  EXPECT_EQ(FBox->State(), vcl::cbUnchecked);
  EXPECT_EQ(U8(FData.FieldByName(u"Text").AsString()), "N");
  FData.Post();
  FSource.SetAutoEdit(false);
  FWs.Click(FBox->Handle(), {6, 10});
  FWs.PressKey(vcl::VK_SPACE);
  while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
  EXPECT_EQ(FBox->State(), vcl::cbUnchecked);
  EXPECT_EQ(U8(FData.FieldByName(u"Text").AsString()), "N");
  EXPECT_EQ(FData.State(), vcl::dsBrowse);
}

// OnClick may close the form for good: a click or Space that toggled the box, bound or not,
// touches nothing of the freed box afterwards, and the value reached the record first.
TEST_F(QCLCheckBoxTest, AClickHandlerThatFreesTheFormLeavesTheFreedBoxUntouched) {
  struct TCloser : vcl::TObject {
    vcl::TForm** Form = nullptr;
    int Count = 0;
    void Run(vcl::TObject*) {
      ++Count;
      std::exchange(*Form, nullptr)->Free();
    }
  };
  struct TCase {
    const char* What;
    bool Bound;
    bool Space;
  };
  const TCase cases[] = {
      {"a click on a bound box", true, false},
      {"Space on a bound box", true, true},
      {"a click on an unbound box", false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) {
      FOrm = new vcl::TForm(nullptr);
      FOrm->SetBounds(100, 100, 300, 200);
      FBox = new qcl::TQCLCheckBox(FOrm);
      FBox->SetParent(FOrm);
    }
    if (c.Bound) Bind(u"Flag");
    FData.First();
    FBox->SetBounds(10, 10, 120, 20);
    FOrm->Show();
    FBox->SetFocus();
    vcl::Application()->ProcessMessages();
    TCloser closer;
    closer.Form = &FOrm;
    FBox->OnClick = {&closer, &TCloser::Run};
    if (c.Space)
      FWs.PressKey(vcl::VK_SPACE);
    else
      FWs.Click(FBox->Handle(), {6, 10});
    while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    if (c.Bound) {
      EXPECT_TRUE(FData.FieldByName(u"Flag").AsBoolean()) << "the click wrote the record before OnClick";
    }
    if (FData.State() != vcl::dsBrowse) FData.Cancel();
  }
}

// Each field type a box may be bound to, by the user's path: a click checks the box and writes the
// checked value, a second click the unchecked one, Tab leaves the box and the record posts. Integer
// fields with the default texts take 1 and 0 (they are read as zero and non-zero); a text field
// takes the first text of the list.
TEST_F(QCLCheckBoxTest, ClicksWriteEveryBoundFieldTypeAndTheRecordPosts) {
  struct TCase {
    const char* What;
    vcl::TFieldType Type;
    const char16_t* Checked;    // ValueChecked; null: the default texts
    const char16_t* Unchecked;  // ValueUnchecked
    const char16_t* Start;      // the field's text before the first click
    const char* AfterCheck;
    const char* AfterUncheck;
  };
  static const TCase cases[] = {
      {"boolean", vcl::ftBoolean, nullptr, nullptr, u"False", "True", "False"},
      {"integer", vcl::ftInteger, nullptr, nullptr, u"0", "1", "0"},
      {"smallint", vcl::ftSmallint, nullptr, nullptr, u"0", "1", "0"},
      {"word", vcl::ftWord, nullptr, nullptr, u"0", "1", "0"},
      {"largeint", vcl::ftLargeint, nullptr, nullptr, u"0", "1", "0"},
      {"integer with own texts", vcl::ftInteger, u"7", u"3", u"3", "7", "3"},
      {"text with the default texts", vcl::ftString, nullptr, nullptr, u"False", "True", "False"},
      {"text with own texts", vcl::ftString, u"A;ano", u"N;ne", u"ne", "A", "N"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    cmpl::TRxMemoryData data;
    data.FieldDefs().Add(u"V", c.Type, c.Type == vcl::ftString ? 10 : 0);
    data.Open();
    data.Append();
    data.FieldByName(u"V").SetAsString(c.Start);
    data.Post();
    vcl::TDataSource source;
    source.SetDataSet(&data);
    auto* form = new vcl::TForm(nullptr);
    vcl::TScopeExit freeForm([&] { form->Free(); });
    form->SetBounds(100, 100, 300, 200);
    auto* box = new qcl::TQCLCheckBox(form);
    box->SetParent(form);
    box->SetBounds(10, 10, 120, 20);
    auto* next = new qcl::TQCLCheckBox(form);
    next->SetParent(form);
    next->SetBounds(10, 40, 120, 20);
    if (c.Checked) {
      box->SetValueChecked(c.Checked);
      box->SetValueUnchecked(c.Unchecked);
    }
    box->SetDataSource(&source);
    box->SetDataField(u"V");
    form->Show();
    vcl::Application()->ProcessMessages();
    ASSERT_EQ(box->State(), vcl::cbUnchecked);
    auto click = [&] {
      FWs.Click(box->Handle(), {6, 10});
      vcl::Application()->ProcessMessages();
    };
    click();
    EXPECT_EQ(box->State(), vcl::cbChecked);
    EXPECT_EQ(U8(data.FieldByName(u"V").AsString()), c.AfterCheck);
    click();
    EXPECT_EQ(box->State(), vcl::cbUnchecked);
    EXPECT_EQ(U8(data.FieldByName(u"V").AsString()), c.AfterUncheck);
    click();
    FWs.PressKey(vcl::VK_TAB);
    while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
    EXPECT_TRUE(next->Focused()) << "the focus left the box";
    data.Post();
    EXPECT_EQ(data.State(), vcl::dsBrowse);
    EXPECT_EQ(U8(data.FieldByName(u"V").AsString()), c.AfterCheck) << "the record keeps the box's value";
    EXPECT_EQ(box->State(), vcl::cbChecked);
  }
}

TEST_F(QCLCheckBoxTest, ANullBooleanBecomesCheckedAndTrue) {
  Bind(u"Flag");
  ASSERT_EQ(FBox->State(), vcl::cbGrayed);
  FBox->Click();
  EXPECT_EQ(FBox->State(), vcl::cbChecked);
  EXPECT_TRUE(FData.FieldByName(u"Flag").AsBoolean());
  EXPECT_FALSE(FData.FieldByName(u"Flag").IsNull());
}

TEST_F(QCLCheckBoxTest, MovingToAnotherRecordNeverWritesThePreviousOne) {
  Bind(u"Flag");
  FData.Next();
  FData.Next();
  FData.First();
  EXPECT_TRUE(FData.FieldByName(u"Flag").IsNull());
  EXPECT_EQ(FData.State(), vcl::dsBrowse);
}

TEST_F(QCLCheckBoxTest, AReadOnlySourceLeavesTheBoxUnchanged) {
  Bind(u"Flag");
  FSource.SetAutoEdit(false);
  FData.Next();
  ASSERT_TRUE(FBox->Checked());
  FBox->Click();
  EXPECT_TRUE(FBox->Checked());
  EXPECT_TRUE(FData.FieldByName(u"Flag").AsBoolean());
}

// A box bound to a dataset that is closed takes no click or Space, as the bound edit takes no
// typing: the tick would reach no record.
TEST_F(QCLCheckBoxTest, ABoxBoundToAClosedDatasetTakesNoClickNorSpace) {
  FData.Close();
  Bind(u"Flag");
  FBox->SetBounds(10, 10, 120, 20);
  FOrm->Show();
  vcl::Application()->ProcessMessages();
  const vcl::TCheckBoxState before = FBox->State();
  FWs.Click(FBox->Handle(), {6, 10});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FBox->State(), before);
  FWs.PressKey(vcl::VK_SPACE);
  while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
  EXPECT_EQ(FBox->State(), before);
}

TEST_F(QCLCheckBoxTest, BackspaceAsksTheDataSetToEditWithoutAChange) {
  Bind(u"Flag");
  FData.Next();
  FOrm->Show();
  FBox->SetFocus();
  vcl::Application()->ProcessMessages();
  FWs.TypeText(u"\b");
  while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
  EXPECT_EQ(FData.State(), vcl::dsEdit);
  EXPECT_TRUE(FBox->Checked());
  EXPECT_TRUE(FData.FieldByName(u"Flag").AsBoolean());
}

TEST_F(QCLCheckBoxTest, ARefusedFieldIsGrayedAndStaysDisabled) {
  FData.Hidden = u"Flag";
  Bind(u"Flag");
  FData.Next();  // a value the user may not see
  EXPECT_EQ(FBox->State(), vcl::cbGrayed);
  FBox->SetReadOnly(false);
  EXPECT_TRUE(FBox->ReadOnly());
  EXPECT_FALSE(FBox->Enabled());
  FBox->SetEnabled(true);
  EXPECT_FALSE(FBox->Enabled());

  FData.Hidden.clear();
  FBox->CorrectDataProtectionAccessible();
  EXPECT_TRUE(FBox->Enabled());
}

TEST_F(QCLCheckBoxTest, AnUnboundBoxTogglesAndFollowsItsAction) {
  FBox->SetAllowGrayed(true);
  FBox->Click();
  EXPECT_EQ(FBox->State(), vcl::cbGrayed);
  FBox->Click();
  EXPECT_EQ(FBox->State(), vcl::cbChecked);
  vcl::TAction action(nullptr);
  action.SetEnabled(false);
  FBox->SetAction(&action);
  EXPECT_FALSE(FBox->Enabled());
  FBox->SetAction(nullptr);
}

TEST_F(QCLCheckBoxTest, StoredValuesWidthAndBackground) {
  EXPECT_TRUE(FBox->IsValueCheckedStored());
  FBox->SetValueChecked(u"TRUE");
  FBox->SetValueUnchecked(u"false");
  EXPECT_FALSE(FBox->IsValueCheckedStored());
  EXPECT_FALSE(FBox->IsValueUncheckedStored());
  EXPECT_TRUE(FBox->IsCheckedStored());
  Bind(u"Flag");
  EXPECT_FALSE(FBox->IsCheckedStored());

  FBox->SetCaption(u"");
  EXPECT_EQ(FBox->GetOptimalWidth(), 18);

  // Transparent: the parent's colour shows; opaque: the box's own colour.
  FOrm->SetColor(vcl::clWhite);
  FBox->SetColor(vcl::clYellow);
  FOrm->Show();
  vcl::Application()->ProcessMessages();
  auto pixel = [&] { return FWs.PixelAt(FBox->Handle(), {FBox->Width() - 2, 1}); };
  EXPECT_EQ(pixel(), vcl::ColorToRGB(vcl::clWhite));
  FBox->SetTransparent(false);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(pixel(), vcl::ColorToRGB(vcl::clYellow));
}

}  // namespace
