// The expression label: the display result over the object dataset's current object, its field
// mode, when it evaluates again, what it shows over other datasets and for failed evaluations, and
// the report channel its evaluator works through.
#include "businessui/QvLabel.h"

#include <gtest/gtest.h>

#include <utility>

#include "base/Utf.h"
#include "business/BusinessDataDoubles.h"
#include "business/EvalDoubles.h"
#include "business/MonikerFactoryDoubles.h"
#include "core/HeadlessUI.h"
#include "dynsql/QvObjectDataSet.h"
#include "dynsql/RowsDataSet.h"
#include "memdata/QvMemoryData.h"
#include "runtime/QRLGuid.h"
#include "ui/Forms.h"

namespace {

using namespace vcl;
using business::test::TBusinessDataDouble;
using business::test::TBusinessMonikerDouble;
using business::test::TFieldPlan;
using dynsql_test::THandler;

// Each test hangs a label on one shared data source, whose object dataset holds two people, Ann
// and then Bob, and reads the caption after every step. A value travels from the person double
// through its moniker and the dataset to the evaluator, which asks the person's field methods for
// it. The object space comes in through an event, the dataset's or the label's own, and the report
// host double records the channel's space and its dropping. The fixture must fill and open the
// dataset before a label is attached, since giving the expression already evaluates.
const TGUID kPersonClass = GuidOf("{5E0A7C31-2B4D-4F6E-8A19-3C7D2E4B6F80}");

std::vector<TFieldPlan> PersonFields() {
  return {{u"ID", core::dtInteger, 0, {business::fkPersistent}, u""},
          {u"NAME", core::dtString, 20, {business::fkPersistent}, u"Jméno"}};
}

/// A person whose fields the evaluator can read one by one.
class TPerson : public TBusinessDataDouble {
 public:
  TPerson() : TBusinessDataDouble(PersonFields()) {}
  // An unknown name throws here, while CreateFieldParamRec answers null for it. The caption
  // expected for [NOPE] is not this exception's text, so the label's message comes from elsewhere.
  business::TQvBusinessFieldDescRecord GetFieldDescription(const String& AFldName) override {
    core::TQvParameter* p = Values.ParamByName(AFldName);
    if (!p) throw Exception(u"No field " + AFldName);
    business::TQvBusinessFieldDescRecord r;
    r.Name = AFldName;
    r.DataType = p->DataType();
    return r;
  }
  // Gives an empty parameter of the field's type and name; GetFieldValueRec later finds the value
  // by that name.
  core::TQvParameter* CreateFieldParamRec(const String& AFieldName) override {
    core::TQvParameter* p = Values.ParamByName(AFieldName);
    return p ? core::TQvParameter::CreateFromDataType(p->DataType(), AFieldName) : nullptr;
  }
  // The wanted type and the flag are ignored, and the name is not checked, so the parameter must
  // carry the name of an existing field.
  void GetFieldValueRec(core::TQvParameter* AParam, core::TQvDataTypes, bool) override {
    AParam->Assign(Values.ParamByName(AParam->Name()));
  }
};

/// Counts its evaluations.
class TCountingLabel : public businessui::TQvLabel {
 public:
  using businessui::TQvLabel::TQvLabel;
  Integer Evaluations = 0;
  // Counted on entry, so an evaluation that fails or ends early still counts.
  void Evaluate() override {
    ++Evaluations;
    businessui::TQvLabel::Evaluate();
  }
};

class QvLabelTest : public ::testing::Test {
 protected:
  business::test::TReportHostDouble FHost;  // a fresh application context with report channels
  IPtr<business::test::TObjectSpaceDouble> FSpace = vcl::New<business::test::TObjectSpaceDouble>();
  IPtr<business::test::TMonikerFactoryDouble> FFactory = vcl::New<business::test::TMonikerFactoryDouble>();
  core::TQvHeadlessUIBackend FUi;
  // Must stay declared after FUi, whose address it takes: members are destroyed in reverse order,
  // so this one goes while the backend still exists.
  core::TQvScopedUIBackend FInstalled{&FUi};
  dynsql::TQvObjectDataSet FPeople;
  std::vector<IPtr<TBusinessDataDouble>> FObjects;
  TDataSource FSource;
  THandler<IPtr<business::IQvObjectSpace>(TObject*)> FGetSpace{[this](TObject*) {
    return IPtr<business::IQvObjectSpace>(FSpace);
  }};
  // Reads FObjects anew at every opening, so a test changes the records by changing the vector and
  // reopening the dataset.
  THandler<void(TDataSet*)> FOnOpen{[this](TDataSet*) {
    for (auto& p : FObjects) FPeople.AddMoniker(TBusinessMonikerDouble::Of(p));
  }};

  void SetUp() override {
    FSpace->AppContext = business::test::ContextWithFactory(FFactory);
    // Registered under the same class id that the dataset is given below.
    FSpace->Dummies[kPersonClass] = vcl::New<TBusinessDataDouble>(PersonFields());
    for (auto [id, name] : {std::pair{1, u"Ann"}, std::pair{2, u"Bob"}}) {
      IPtr<TBusinessDataDouble> p = vcl::New<TPerson>();
      // Nine zeros and a one-digit id make ten characters: 1 gives 0000000001. An id of two digits
      // would make the OID longer.
      p->OID = u"000000000" + IntToStr(id);
      p->Values.ParamByName(u"ID")->SetAsInteger(id);
      p->Values.ParamByName(u"NAME")->SetAsString(name);
      FObjects.push_back(p);
    }
    // The class, both handlers and the options have to be in place before Open(), because FOnOpen
    // supplies the records during it.
    FPeople.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kPersonClass));
    FPeople.OnGetObjectSpace = FGetSpace.Method();
    FPeople.OnOpen = FOnOpen.Method();
    FPeople.SetOptions(dynsql::DataSetOption(dynsql::doNoValidate));
    FPeople.Open();
    FSource.SetDataSet(&FPeople);
  }
  // Runs before the members are destroyed, so the dataset closes while its handlers and objects
  // still exist.
  void TearDown() override { FPeople.Close(); }
  static std::string U8(const String& S) { return StringToUtf8(S); }
};

TEST_F(QvLabelTest, ExpressionShowsTheCurrentObjectsResultAndFollowsTheDataset) {
  businessui::TQvLabel label;
  label.SetDataSource(&FSource);
  label.SetExpression(u"[NAME]");
  EXPECT_EQ(U8(label.Caption()), "Ann");
  FPeople.Next();
  EXPECT_EQ(U8(label.Caption()), "Bob") << "a scroll evaluates again";
  EXPECT_EQ(FHost.Channels->Channel->Context->Space.get(), static_cast<business::IQvObjectSpace*>(FSpace.get()))
      << "the evaluator's report channel is opened for the dataset's object space";

  // Edge cases, each from the state the previous one left.
  const struct {
    const char* Name;
    std::function<void()> Step;
    const char* Caption;
  } steps[] = {
      {"an expression of blanks evaluates nothing", [&] { label.SetExpression(u"   "); }, "Bob"},
      {"a failed evaluation shows its error text", [&] { label.SetExpression(u"[NOPE]"); }, "Neznámá proměnná: NOPE"},
      {"the data field clears the expression and shows the field", [&] { label.SetDataField(u"ID"); }, "2"},
      {"the field follows the dataset", [&] { FPeople.First(); }, "1"},
      {"an expression again", [&] { label.SetExpression(u"[NAME]"); }, "Ann"},
      {"taken off its data source it shows no object's value", [&] { label.SetDataSource(nullptr); }, ""},
      {"given the source again, the current object's", [&] { label.SetDataSource(&FSource); }, "Ann"},
      {"an empty dataset has no object", [&] { FPeople.Close(); FObjects.clear(); FPeople.Open(); }, ""},
  };
  // The order counts. Next() above left the dataset on Bob, so the blank expression keeps his name
  // and the ID field shows 2; First() then makes it 1, and [NAME] gives Ann. The last step empties
  // FObjects before reopening, so FOnOpen adds no record.
  for (const auto& s : steps) {
    s.Step();
    EXPECT_EQ(U8(label.Caption()), s.Caption) << s.Name;
  }
}

TEST_F(QvLabelTest, TheReportChannelIsOpenedAtTheFirstEvaluationAndDroppedWithTheLabel) {
  {
    // The inner block destroys the label before the list of dropped channels is checked.
    businessui::TQvLabel fieldOnly;
    fieldOnly.SetDataSource(&FSource);
    fieldOnly.SetDataField(u"NAME");
    fieldOnly.SetDataSource(nullptr);
  }
  EXPECT_TRUE(FHost.Channels->Dropped.empty()) << "a label that never evaluated has no channel to drop";
  {
    businessui::TQvLabel label;
    label.SetDataSource(&FSource);
    label.SetExpression(u"[NAME]");
    FPeople.Next();
    EXPECT_TRUE(FHost.Channels->Dropped.empty());
    label.SetDataSource(nullptr);
  }
  // Two evaluations, the expression and the scroll, end in a single dropped channel.
  EXPECT_EQ(FHost.Channels->Dropped, (std::vector<String>{u"R"}));
}

// The label's own OnGetObjectSpace comes before the dataset's object space: the evaluator works in
// the space it answers.
TEST_F(QvLabelTest, TheLabelsOwnObjectSpaceHandlerIsAskedFirst) {
  IPtr<business::test::TObjectSpaceDouble> own = vcl::New<business::test::TObjectSpaceDouble>();
  // Both spaces share one application context, so only their addresses tell which one the
  // evaluator used.
  own->AppContext = FSpace->AppContext;
  int asked = 0;
  THandler<IPtr<business::IQvObjectSpace>(TObject*)> getOwn{[&](TObject*) {
    ++asked;
    return IPtr<business::IQvObjectSpace>(own);
  }};
  businessui::TQvLabel label;
  label.OnGetObjectSpace = getOwn.Method();
  label.SetDataSource(&FSource);
  label.SetExpression(u"[NAME]");
  EXPECT_EQ(U8(label.Caption()), "Ann");
  // Only a lower bound: how often the handler is asked is not fixed here.
  EXPECT_GE(asked, 1);
  EXPECT_EQ(FHost.Channels->Channel->Context->Space.get(), static_cast<business::IQvObjectSpace*>(own.get()));
  label.SetDataSource(nullptr);
}

TEST_F(QvLabelTest, ADatasetThatIsNoObjectDatasetGivesAnEmptyCaption) {
  cmpl::TQvMemoryDataset memory;
  memory.FieldDefs().Add(u"NAME", ftWideString, 10);
  memory.Open();
  memory.AppendRecord({Variant(u"Ann")});
  TDataSource other;
  other.SetDataSet(&memory);
  businessui::TQvLabel label;
  // A caption set beforehand shows that the evaluation emptied it, not that it was empty from the
  // start.
  label.SetCaption(u"before");
  label.SetDataSource(&other);
  label.SetExpression(u"[NAME]");
  EXPECT_EQ(U8(label.Caption()), "");
  label.SetDataField(u"NAME");
  EXPECT_EQ(U8(label.Caption()), "Ann") << "field mode reads any dataset";
  label.SetDataSource(nullptr);
}

TEST_F(QvLabelTest, FieldChangesOfTheCurrentRecordEvaluateOnlyWhenAskedFor) {
  // The switch is given before the expression, or after it (the expression's link is made again).
  for (const auto& [onRecordChange, afterExpression] : {std::pair{false, false}, {true, false}, {true, true}}) {
    TCountingLabel label;
    if (!afterExpression) label.SetEvaluateOnRecordChange(onRecordChange);
    label.SetDataSource(&FSource);
    label.SetExpression(u"[NAME]");
    if (afterExpression) label.SetEvaluateOnRecordChange(onRecordChange);
    FPeople.Edit();
    // Taken after Edit(), so evaluations caused by entering edit mode are not put down to the
    // field change.
    const Integer before = label.Evaluations;
    FPeople.FieldByName(u"NAME").SetAsString(u"Cyd");
    EXPECT_EQ(label.Evaluations > before, onRecordChange)
        << "EvaluateOnRecordChange " << onRecordChange << (afterExpression ? " set after the expression" : "");
    EXPECT_EQ(label.DataSource(), &FSource) << "the source stays";
    FPeople.Cancel();
    // Taken again after Cancel(), so that only the scroll can raise the count.
    const Integer beforeScroll = label.Evaluations;
    FPeople.Next();
    EXPECT_GT(label.Evaluations, beforeScroll) << "a scroll always evaluates";
    // Back to Ann, so the next round's Next() again has a record to move to.
    FPeople.First();
    label.SetDataSource(nullptr);
  }
}

// The label's OnGetObjectSpace may close the form it stands on for good. The evaluation that asked
// ends there, whether the handler still answered a space or none, and nothing of the freed label is
// touched afterwards: the expression given by the program, or the dataset opened under it.
TEST_F(QvLabelTest, AnObjectSpaceHandlerThatFreesTheFormEndsTheEvaluation) {
  for (const bool answers : {true, false}) {
    for (const bool byOpen : {false, true}) {
      SCOPED_TRACE(std::string(answers ? "a space answered" : "no space answered") +
                   (byOpen ? ", the dataset opened" : ", the expression given"));
      // The form owns the label, so freeing the form destroys the label too.
      auto* form = new TForm(nullptr);
      auto* label = new businessui::TQvLabel(form);
      label->SetParent(form);
      int asked = 0;
      THandler<IPtr<business::IQvObjectSpace>(TObject*)> getSpace{[&](TObject*) {
        ++asked;
        // The pointer is cleared before Free(), so a second call of the handler could not free the
        // form twice.
        if (form) std::exchange(form, nullptr)->Free();
        return answers ? IPtr<business::IQvObjectSpace>(FSpace) : IPtr<business::IQvObjectSpace>();
      }};
      label->OnGetObjectSpace = getSpace.Method();
      // With the dataset closed, the expression given below does not ask for a space; the question
      // comes from Open(), and asked is 1 in both variants.
      if (byOpen) FPeople.Close();
      label->SetDataSource(&FSource);
      label->SetExpression(u"[NAME]");
      if (byOpen) FPeople.Open();
      // The label pointer dangles from here on, so the checks use only locals and the fixture.
      EXPECT_EQ(asked, 1);
      EXPECT_EQ(form, nullptr);
      // Reached with a form only if the handler never ran; it keeps a failed round from leaking
      // it.
      if (form) form->Free();
      if (!FPeople.Active()) FPeople.Open();
    }
  }
}

}  // namespace
