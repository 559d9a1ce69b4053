// The frame: its context container, its states with the replay of recorded operations at the first
// activation, its stored properties, data-set scrolling and class-id changes.
#include "components/Frame.h"

#include <gtest/gtest.h>

#include "../datasets/VectorDataSet.h"
#include "FrameTestSupport.h"
#include "components/FrameBehavior.h"
#include "components/FrameContextContainer.h"
#include "datasets/DBLinks.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"

namespace {

using frametest::FrameFixture;
using frametest::Log;
using frametest::TFakeDock;
using vcl::IPtr;

// ---- the context container

/// A context object that implements the frame's controller keeper (a stand-in interface) and says
/// which object it is.
class TContext : public vcl::TInterfacedObject, public qcl::IQvFrameDataStamp {
  VCL_CLASS(TContext, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, qcl::IQvFrameDataStamp)
 public:
  explicit TContext(vcl::Cardinal AId) : id(AId) {}
  // Returns the id, so a query for IQvFrameDataStamp on the container shows which item answered.
  vcl::Cardinal Hash() override { return id; }
  vcl::Cardinal id;
};

/// An item that itself implements the container's interface.
class TInnerContainer : public qcl::TQvFrameContextContainer {
  VCL_CLASS(TInnerContainer, qcl::TQvFrameContextContainer)
};

TEST(FrameContextContainer, AnswersWithTheFirstItemThatHasTheInterfaceAndSkipsNulls) {
  IPtr<qcl::IQvFrameContextContainer> container = vcl::New<qcl::TQvFrameContextContainer>();
  IPtr<qcl::IQvFrameDataStamp> probe;
  EXPECT_FALSE(vcl::Supports<qcl::IQvFrameDataStamp>(container, probe)) << "empty container";

  IPtr<TContext> first = vcl::New<TContext>(1), second = vcl::New<TContext>(2);
  // The null stands first, so the answer 1 proves both that it was skipped and that the search
  // ends at the first match; a search that went on would answer 2.
  container->Add({nullptr, IPtr<vcl::IInterface>(first), IPtr<vcl::IInterface>(second)});
  ASSERT_TRUE(vcl::Supports<qcl::IQvFrameDataStamp>(container, probe));
  EXPECT_EQ(probe->Hash(), 1u);
  EXPECT_TRUE(vcl::SameObject(probe.get(), IPtr<vcl::IInterface>(first).get())) << "the item's own interface";
  EXPECT_FALSE(vcl::Supports<qcl::IQvFrame>(container)) << "no item has it";
}

// A frame form hands on the context it was given, and it reaches the same container: the container
// is not an item of itself, and a query it cannot answer fails instead of asking itself for ever.
TEST(FrameContextContainer, GivenToItselfItAnswersFromTheOtherItems) {
  IPtr<qcl::IQvFrameContextContainer> container = vcl::New<qcl::TQvFrameContextContainer>();
  IPtr<TContext> context = vcl::New<TContext>(7);
  // The container itself stands before the context, so a search that entered it would start over
  // and never reach the item with id 7.
  container->Add({IPtr<vcl::IInterface>(container), IPtr<vcl::IInterface>(context)});
  IPtr<qcl::IQvFrameDataStamp> stamp;
  ASSERT_TRUE(vcl::Supports<qcl::IQvFrameDataStamp>(container, stamp));
  EXPECT_EQ(stamp->Hash(), 7u);
  // The harder case: no other item can stop the search, so it ends only because the container
  // leaves itself out.
  EXPECT_FALSE(vcl::Supports<qcl::IQvFrame>(container));
}

TEST(FrameContextContainer, ItsOwnInterfaceWinsOverAnItemWithTheSameInterface) {
  IPtr<qcl::TQvFrameContextContainer> container = vcl::New<qcl::TQvFrameContextContainer>();
  IPtr<TInnerContainer> inner = vcl::New<TInnerContainer>();
  // The item can answer the same query, but the container's own interfaces are tried before its
  // items. Otherwise a caller asking for the container could end up with a nested one.
  container->Add({IPtr<vcl::IInterface>(inner)});
  IPtr<qcl::IQvFrameContextContainer> got;
  ASSERT_TRUE(vcl::Supports<qcl::IQvFrameContextContainer>(container, got));
  EXPECT_TRUE(vcl::SameObject(got.get(), IPtr<vcl::IInterface>(container).get()));
}

// ---- the null frame

TEST(FrameNull, AnswersNotActivatedMayBeLeftAndIgnoresFocus) {
  IPtr<qcl::IQvFrame> null = vcl::New<qcl::TQvNullFrame>();
  bool focused = false;
  // The flag comes back unchanged, so a walk looking for a place for the focus goes on to the next
  // frame.
  null->FocusControl(nullptr, u"Name", focused);
  EXPECT_FALSE(focused);
  EXPECT_FALSE(null->GetActivated());
  // True, because a false answer would stop a controller's CanLeave walk at a frame with nothing
  // to protect.
  EXPECT_TRUE(null->CanLeave());
  EXPECT_FALSE(null->GetReadOnly());
  EXPECT_EQ(null->GetName(), u"");
}

// ---- activation and replay

using FrameTest = FrameFixture;

TEST_F(FrameTest, FirstActivationMakesTheFormAndReplaysInTheFixedOrder) {
  IPtr<qcl::IQvFrame> frame = NewFrame(vcl::New<TFakeDock>());
  core::TQvParameters crate;
  // The parameters are empty, which the form logs as "-". Loading with null is logged as "nil", so
  // the two stay distinct through the recording.
  frame->LoadProperties(&crate);
  frame->SetName(u"Detail");
  frame->SetReadOnly(true);
  frame->SetName(u"Detail2");  // the last value counts
  frame->SetFirstFocus();
  EXPECT_TRUE(Take().empty()) << "nothing reaches a form before activation";
  EXPECT_EQ(frame->GetName(), u"Detail2");
  EXPECT_TRUE(frame->GetReadOnly());

  frame->Activate();
  // The form is connected and docked first, then gets its name, then its data source is activated,
  // and only then are the recorded operations replayed. The order of recording does not count:
  // LoadProperties was called before SetName and arrives after it. Refresh was not asked for; a
  // new form gets one anyway.
  EXPECT_EQ(Take(), (Log{"A.SetFrameController", "A.SetFrameContext", "A.ConnectToAppContext", "A.InitContext",
                         "A.Dock", "A.SetDataSource", "A.AfterDocked", "A.SetName Detail2", "A.ActivateDataSource",
                         "A.LoadProperties -", "A.SetReadOnly 1", "A.Refresh", "A.SetFirstFocus", "A.Activate"}));
  EXPECT_TRUE(frame->GetActivated());

  frame->Activate();  // again: little is pending
  // Each replayed operation is gone from the record. Only activating the data source and the form
  // itself is repeated at every activation.
  EXPECT_EQ(Take(), (Log{"A.ActivateDataSource", "A.Activate"}));
}

TEST_F(FrameTest, AFormThatRaisesInTheReplayKeepsTheStepsNotRunPendingForTheNextActivation) {
  IPtr<qcl::IQvFrame> frame = NewFrame(vcl::New<TFakeDock>());
  core::TQvParameters crate;
  frame->LoadProperties(&crate);
  frame->SetReadOnly(true);
  frame->SetFirstFocus();
  FFactory->raiseOnReadOnly = 1;  // the form refuses the read-only switch once
  EXPECT_THROW(frame->Activate(), vcl::Exception);
  Log first = Take();
  ASSERT_FALSE(first.empty());
  // The replay stops at the failing step, so Refresh, SetFirstFocus and the form's Activate have
  // not run although GetActivated already answers true.
  EXPECT_EQ(first.back(), "A.SetReadOnly raised");
  EXPECT_TRUE(frame->GetActivated()) << "the frame is visible once its form exists";
  // The next activation replays what did not run, and not the loading that did.
  frame->Activate();
  // A step leaves the record only when it has succeeded: LoadProperties is missing because it ran,
  // and SetReadOnly comes again because it raised.
  EXPECT_EQ(Take(), (Log{"A.ActivateDataSource", "A.SetReadOnly 1", "A.Refresh", "A.SetFirstFocus", "A.Activate"}));
}

TEST_F(FrameTest, LoadingWithNilBeforeCreationReachesTheFormAsNil) {
  IPtr<qcl::IQvFrame> frame = NewFrame(vcl::New<TFakeDock>());
  // A recorded null differs from no recording at all: without this call the form would get no
  // LoadProperties.
  frame->LoadProperties(nullptr);
  frame->Activate();
  Log got = Take();
  EXPECT_NE(std::find(got.begin(), got.end(), "A.LoadProperties nil"), got.end());
}

/// What is recorded while the frame is hidden and what its next activation replays.
struct HiddenReplayRow {
  const char* name;
  // Gets the frame and two sets of parameters whose Width is 10 in the first and 20 in the second,
  // so the log shows which of them was replayed.
  std::function<void(qcl::IQvFrame&, core::TQvParameters&, core::TQvParameters&)> record;
  Log replayed;  // between ActivateDataSource and Activate
};

class FrameHiddenReplay : public FrameFixture, public ::testing::WithParamInterface<HiddenReplayRow> {};

TEST_P(FrameHiddenReplay, ReplaysWhatWasRecordedWhileHidden) {
  // The dock's path P and the name F give the key P.F, under which the widths are stored below.
  IPtr<qcl::IQvFrame> frame = NewFrame(vcl::New<TFakeDock>(u"P"));
  frame->SetName(u"F");
  frame->Activate();
  // The first activation uses up the name and the new form's Refresh, so what is replayed later
  // comes from the row alone.
  frame->Deactivate();
  EXPECT_FALSE(frame->GetActivated());
  core::TQvParameters first, second;
  // Builds Frames, then P.F, then Width, the layout in which a frame looks for its stored
  // properties.
  first.GetOrCreateParam(core::dtList, u"Frames")
      ->AsList()
      ->GetOrCreateParam(core::dtList, u"P.F")
      ->AsList()
      ->GetOrCreateParam(core::dtString, u"Width")
      ->SetAsString(u"10");
  second.GetOrCreateParam(core::dtList, u"Frames")
      ->AsList()
      ->GetOrCreateParam(core::dtList, u"P.F")
      ->AsList()
      ->GetOrCreateParam(core::dtString, u"Width")
      ->SetAsString(u"20");
  Take();
  GetParam().record(*frame, first, second);
  EXPECT_EQ(Take(), Log{}) << "hidden: recorded, not called";
  frame->Activate();
  Log expected{"A.ActivateDataSource"};
  expected.insert(expected.end(), GetParam().replayed.begin(), GetParam().replayed.end());
  expected.push_back("A.Activate");
  EXPECT_EQ(Take(), expected);
}

// The rows show which records replace each other. A Refresh makes an earlier Resync needless, but
// a Resync after a Refresh is kept as well. A second load replaces the first, so only 20 arrives.
// A reset is recorded as a load with null and wipes out the load of 10 before it. The read-only
// switch and the first focus are independent.
INSTANTIATE_TEST_SUITE_P(
    Rows, FrameHiddenReplay,
    ::testing::Values(
        HiddenReplayRow{"RefreshThenResync",
                        [](qcl::IQvFrame& AF, auto&, auto&) { AF.Refresh(), AF.Resync(); },
                        {"A.Refresh", "A.Resync"}},
        HiddenReplayRow{"ResyncThenRefresh",
                        [](qcl::IQvFrame& AF, auto&, auto&) { AF.Resync(), AF.Refresh(); },
                        {"A.Refresh"}},
        HiddenReplayRow{"TwoLoadsKeepTheSecond",
                        [](qcl::IQvFrame& AF, auto& AA, auto& AB) { AF.LoadProperties(&AA), AF.LoadProperties(&AB); },
                        {"A.LoadProperties 20"}},
        HiddenReplayRow{"ResetAfterLoadLoadsNil",
                        [](qcl::IQvFrame& AF, auto& AA, auto&) { AF.LoadProperties(&AA), AF.ResetToDefault(); },
                        {"A.LoadProperties nil"}},
        HiddenReplayRow{"ReadOnlyAndFirstFocus",
                        [](qcl::IQvFrame& AF, auto&, auto&) { AF.SetReadOnly(true), AF.SetFirstFocus(); },
                        {"A.SetReadOnly 1", "A.SetFirstFocus"}}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

TEST_F(FrameTest, HiddenFrameAnswersReadOnlyFromTheRecordAndNameFromTheForm) {
  IPtr<qcl::IQvFrame> frame = NewFrame(vcl::New<TFakeDock>());
  EXPECT_FALSE(frame->GetReadOnly()) << "never set, before creation";
  frame->Activate();
  // Set on the form behind the frame's back, so that form and record disagree and the answers show
  // which one was asked.
  FFactory->made[0]->readOnly = true;
  EXPECT_TRUE(frame->GetReadOnly()) << "visible: the form answers";
  frame->Deactivate();
  EXPECT_FALSE(frame->GetReadOnly()) << "hidden: the last recorded value";
  Take();
  // Once a form exists the name is passed on even while hidden, unlike the read-only switch, which
  // is recorded until the next activation.
  frame->SetName(u"Direct");
  EXPECT_EQ(Take(), Log{"A.SetName Direct"}) << "hidden: a name goes straight to the form";
  FFactory->made[0]->name = u"FormSays";
  EXPECT_EQ(frame->GetName(), u"FormSays");
  EXPECT_TRUE(frame->CanLeave());
  // A hidden frame answers true by itself, so a form that is not shown cannot hold the user back.
  EXPECT_TRUE(Take().empty()) << "hidden: CanLeave does not ask the form";
}

TEST_F(FrameTest, ActivationWithoutClassIdFailsAndLosesNothing) {
  IPtr<qcl::IQvFrame> frame = NewFrame(vcl::New<TFakeDock>(), vcl::GUID_NULL);
  frame->SetName(u"Kept");
  // Fails before a form is made. The name stays recorded, so after SetCLSID the next activation
  // hands it over as if nothing had happened.
  EXPECT_THROW(frame->Activate(), qcl::ENewAndDock);
  EXPECT_FALSE(frame->GetActivated());
  frame.As<qcl::IQvFrameSetup>()->SetCLSID(kFormA);
  frame->Activate();
  Log got = Take();
  EXPECT_NE(std::find(got.begin(), got.end(), "A.SetName Kept"), got.end());
}

TEST_F(FrameTest, AFormWithoutClassIdFactoryEndsActivationWithTheCastError) {
  // Made directly and not through NewFrame, so it was never connected to an application context.
  // The class id is valid, which leaves the absent factory as the only cause of failure.
  IPtr<qcl::IQvFrame> frame = vcl::New<qcl::TQvFrame>();
  FFrames.push_back(frame);
  frame.As<qcl::IQvFrameSetup>()->SetCLSID(kFormA);
  EXPECT_THROW(frame->Activate(), vcl::EIntfCastError);
  EXPECT_FALSE(frame->GetActivated());
}

TEST_F(FrameTest, ChangingTheClassIdDropsTheFormAndTheNextDoesNotGetTheNameAgain) {
  IPtr<qcl::IQvFrame> frame = NewFrame(vcl::New<TFakeDock>());
  frame->SetName(u"N");
  frame->Activate();
  frame.As<qcl::IQvFrameSetup>()->SetCLSID(kFormA);
  EXPECT_TRUE(frame->GetActivated()) << "the same id keeps the form";
  Take();
  // The form is disposed at once, not at the next activation, and the frame counts as not
  // activated from here on.
  frame.As<qcl::IQvFrameSetup>()->SetCLSID(kFormB);
  EXPECT_EQ(Take(), Log{"A.Dispose"});
  EXPECT_FALSE(frame->GetActivated());
  frame->Activate();
  Log got = Take();
  // The name left the record when the first form received it, so the second form starts without
  // one. A caller that changes the class id has to set the name again if the new form needs it.
  EXPECT_EQ(std::count(got.begin(), got.end(), "B.SetName N"), 0);
  EXPECT_NE(std::find(got.begin(), got.end(), "B.Refresh"), got.end()) << "every new form is refreshed";
}

// ---- focus through activation

struct FocusRow {
  const char* name;
  bool placesFocus;
  bool raises;
};

class FrameFocus : public FrameFixture, public ::testing::WithParamInterface<FocusRow> {};

// FocusControl activates a hidden frame, asks its form and then compares the screen's active
// control with the one before. No real control takes the focus here, so all three rows end hidden,
// even the one whose form claims to have placed it.
TEST_P(FrameFocus, HiddenFrameIsActivatedAndHiddenAgainWhenTheFocusDidNotMove) {
  IPtr<qcl::IQvFrame> frame = NewFrame(vcl::New<TFakeDock>());
  frame->Activate();
  frame->Deactivate();
  FFactory->made[0]->placesFocus = GetParam().placesFocus;
  FFactory->made[0]->raiseOnFocus = GetParam().raises;
  Take();
  bool focused = false;
  if (GetParam().raises) {
    // The deactivation runs although the exception leaves FocusControl, so a failed attempt does
    // not leave the frame showing.
    EXPECT_THROW(frame->FocusControl(nullptr, u"Amount", focused), vcl::Exception);
  } else {
    frame->FocusControl(nullptr, u"Amount", focused);
  }
  EXPECT_EQ(focused, GetParam().placesFocus);
  EXPECT_EQ(Take(), (Log{"A.ActivateDataSource", "A.Activate", "A.FocusControl Amount", "A.Deactivate"}))
      << "the screen's active control did not change, so the frame is hidden again";
  EXPECT_FALSE(frame->GetActivated());

  focused = true;
  frame->FocusControl(nullptr, u"Amount", focused);
  EXPECT_TRUE(Take().empty()) << "an already placed focus does nothing";
}

INSTANTIATE_TEST_SUITE_P(Rows, FrameFocus,
                         ::testing::Values(FocusRow{"CannotPlace", false, false}, FocusRow{"Places", true, false},
                                           FocusRow{"Raises", false, true}),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });

/// A frame whose form moves the focus stays active.
class FrameFocusOnAForm : public FrameFixture {
 protected:
  // Has to stand before FSystem, which takes its address: members are built in this order and
  // destroyed in reverse, so the scope ends while the window system still exists.
  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FSystem{&FWs};
};

TEST_F(FrameFocusOnAForm, AFrameWhoseFormMovedTheFocusStaysActive) {
  vcl::TForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  // The form is the owner and frees both controls, so they are not deleted here.
  auto* first = new vcl::TCustomControl(&form);
  first->SetParent(&form);
  first->SetTabStop(true);
  auto* target = new vcl::TCustomControl(&form);
  target->SetParent(&form);
  target->SetTabStop(true);
  target->SetBounds(0, 50, 50, 20);
  form.Show();
  // Puts the focus on a known control first; the frame notices a move only by comparing the active
  // control before and after.
  first->SetFocus();
  ASSERT_EQ(vcl::Screen()->ActiveControl(), first);

  IPtr<qcl::IQvFrame> frame = NewFrame(vcl::New<TFakeDock>());
  frame->Activate();
  frame->Deactivate();
  FFactory->made[0]->focusTarget = target;
  FFactory->made[0]->placesFocus = true;
  Take();
  bool focused = false;
  frame->FocusControl(nullptr, u"Amount", focused);
  EXPECT_TRUE(focused);
  EXPECT_EQ(vcl::Screen()->ActiveControl(), target);
  EXPECT_TRUE(frame->GetActivated()) << "the focus moved: no deactivation";
  EXPECT_EQ(Take(), (Log{"A.ActivateDataSource", "A.Activate", "A.FocusControl Amount"}));
}

// ---- stored properties

TEST_F(FrameTest, MissingEntryIsMadeAndConvertedOnceKeysIgnoreAsciiCase) {
  IPtr<qcl::IQvFrame> frame = NewFrame(vcl::New<TFakeDock>(u"TSiteForm.Pages.Sheet"));
  frame->SetName(u"Detail");
  // Names the converter that fills an entry when the parameters do not have one for this frame
  // yet.
  frame.As<qcl::IQvFrameSetup>()->SetDataConversionCLSID(frametest::TFakeFactory::kConversion);
  core::TQvParameters crate;
  crate.GetOrCreateParam(core::dtString, u"Old")->SetAsString(u"legacy");
  frame->LoadProperties(&crate);
  // The conversion runs in LoadProperties itself, long before a form exists. What is recorded for
  // the form is therefore the converted entry.
  EXPECT_EQ(Take(), Log{"Convert legacy"});
  // The key is the dock's path, a dot and the frame's name: TSiteForm.Pages.Sheet and Detail.
  core::TQvParameter* entry = crate.ParamByName(u"Frames")->AsList()->ParamByName(u"TSiteForm.Pages.Sheet.Detail");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->AsList()->ParamByName(u"Width")->AsString(), u"converted");

  frame->LoadProperties(&crate);
  EXPECT_TRUE(Take().empty()) << "an existing entry is not converted again";

  // Another frame whose key differs only in case meets the same entry.
  IPtr<qcl::IQvFrame> other = NewFrame(vcl::New<TFakeDock>(u"tsiteform.pages.sheet"));
  other->SetName(u"DETAIL");
  other.As<qcl::IQvFrameSetup>()->SetDataConversionCLSID(frametest::TFakeFactory::kConversion);
  other->LoadProperties(&crate);
  other->Activate();
  Log got = Take();
  EXPECT_EQ(std::count(got.begin(), got.end(), "Convert legacy"), 0);
  EXPECT_NE(std::find(got.begin(), got.end(), "A.LoadProperties converted"), got.end());
  // A comparison that minded case would have made a second entry here and split one frame's
  // settings in two.
  EXPECT_EQ(crate.ParamByName(u"Frames")->AsList()->Count(), 1);
}

TEST_F(FrameTest, SavingBeforeCreationWritesBackTheRecordedEntryOrAnEmptyOne) {
  IPtr<qcl::IQvFrame> frame = NewFrame(vcl::New<TFakeDock>(u"P"));
  frame->SetName(u"F");
  core::TQvParameters empty;
  // Nothing was loaded and no form can be asked, so there is nothing to write, yet the lookup of
  // the entry creates it.
  frame->SaveProperties(&empty);
  core::TQvParameter* entry = empty.ParamByName(u"Frames")->AsList()->ParamByName(u"P.F");
  ASSERT_NE(entry, nullptr) << "the entry is made even when nothing is written";
  EXPECT_EQ(entry->AsList()->Count(), 0);

  core::TQvParameters loaded;
  loaded.GetOrCreateParam(core::dtList, u"Frames")
      ->AsList()
      ->GetOrCreateParam(core::dtList, u"P.F")
      ->AsList()
      ->GetOrCreateParam(core::dtString, u"Width")
      ->SetAsString(u"42");
  frame->LoadProperties(&loaded);
  core::TQvParameters saved;
  // Still no form, so the frame writes the recorded entry to the new parameters: the Width of 42
  // passes through. A frame the user never opened thus keeps its settings when everything is
  // saved.
  frame->SaveProperties(&saved);
  EXPECT_EQ(saved.ParamByName(u"Frames")->AsList()->ParamByName(u"P.F")->AsList()->ParamByName(u"Width")->AsString(),
            u"42");

  // From now on the form is asked, and its own value replaces the 42 loaded before.
  frame->Activate();
  core::TQvParameters fromForm;
  frame->SaveProperties(&fromForm);
  EXPECT_EQ(
      fromForm.ParamByName(u"Frames")->AsList()->ParamByName(u"P.F")->AsList()->ParamByName(u"Width")->AsString(),
      u"saved-A");
}

// ---- the data set's scrolling

TEST_F(FrameTest, AfterScrollRefreshesAVisibleFrameRecordsWhileHiddenAndIsIgnoredBeforeCreation) {
  dbtest::TVectorDataSet data({{1, u"a", 1.0}});
  vcl::TDataSource source, otherSource;
  IPtr<frametest::TFakeDatasetEvents> events = vcl::New<frametest::TFakeDatasetEvents>();
  IPtr<qcl::IQvFrame> frame = NewFrame(vcl::New<TFakeDock>());
  frame.As<qcl::IQvFrameSetup>()->SetDataSource(&source);
  auto changed = [&](vcl::TDataSource* ASource) {
    frame.As<qcl::IQvFrame2>()->DatasetChangedOn(ASource, IPtr<qcl::IQvDatasetEvents>(events));
  };

  // The other source has a data set and the frame's own has none, so the first call fails on the
  // source alone and the second on the missing data set alone.
  otherSource.SetDataSet(&data);
  changed(&otherSource);
  EXPECT_TRUE(events->handlers.empty()) << "another data source changes nothing";
  changed(&source);
  EXPECT_TRUE(events->handlers.empty()) << "no data set behind the source: nothing to subscribe";
  source.SetDataSet(&data);
  changed(&source);
  ASSERT_EQ(events->handlers.size(), 1u);

  // The scroll comes before the form exists and is dropped. The single Refresh counted below is
  // the one every new form gets.
  events->Scroll();
  frame->Activate();
  Log got = Take();
  EXPECT_EQ(std::count(got.begin(), got.end(), "A.Refresh"), 1) << "before creation the scroll is ignored";
  events->Scroll();
  EXPECT_EQ(Take(), Log{"A.Refresh"});
  frame->Deactivate();
  Take();
  // Hidden, the scroll is recorded like a call of Refresh, and the next activation replays it
  // between the data source and the form's Activate.
  events->Scroll();
  EXPECT_TRUE(Take().empty());
  frame->Activate();
  EXPECT_EQ(Take(), (Log{"A.ActivateDataSource", "A.Refresh", "A.Activate"}));

  source.SetDataSet(nullptr);
  // The same notification also withdraws: the frame sees that its source has no data set left and
  // removes its handler, so later scrolls cannot reach it.
  changed(&source);
  EXPECT_TRUE(events->handlers.empty()) << "withdrawn when the source lost its data set";
  otherSource.SetDataSet(nullptr);
}

// A form that closes its dialog in its own call - the controller disposes the frame and lets the
// form go - is kept until that call has ended, whichever way the call reached it.
TEST_F(FrameTest, AFormThatClosesTheDialogInItsOwnCallIsKeptUntilTheCallEnds) {
  const char* const calls[] = {"Refresh", "CanLeave", "Deactivate", "after scroll"};
  for (const std::string call : calls) {
    SCOPED_TRACE(call);
    // The factory must not hold the form, or the test itself would keep it alive and hide a
    // release that comes too early.
    FFactory->keep = false;
    IPtr<qcl::IQvFrameController> controller = qcl::TQvFrameController::NewController();
    controller.As<qrl::IQvAppContext2>()->ConnectToAppContext(IPtr<qrl::IQvApplicationContext>(FAppContext));
    dbtest::TVectorDataSet data({{1, u"a", 1.0}});
    vcl::TDataSource source;
    source.SetDataSet(&data);
    IPtr<frametest::TFakeDatasetEvents> events = vcl::New<frametest::TFakeDatasetEvents>();
    controller->Add(u"Detail", vcl::New<TFakeDock>(), kFormA, {}, &source, vcl::GUID_NULL, nullptr);
    // Sent to the controller, which passes it on to its frame; the frame subscribes because the
    // source is its own and has a data set.
    controller.As<qcl::IQvFrame2>()->DatasetChangedOn(&source, IPtr<qcl::IQvDatasetEvents>(events));
    controller->SetIsInteractive(true);
    controller->FormShow();
    ASSERT_NE(FFactory->last, nullptr);
    // Runs inside the form's next call and lets go of the form while that call is still on the
    // stack. The controller is captured by reference and outlives the call.
    FFactory->last->onCall = [&controller] { controller.As<qrl::IQvDisposable>()->Dispose(); };
    Take();
    IPtr<qcl::IQvFrame> frames = controller.As<qcl::IQvFrame>();
    if (call == "Refresh") frames->Refresh();
    else if (call == "CanLeave") frames->CanLeave();
    else if (call == "Deactivate") frames->Deactivate();
    else events->Scroll();
    // The disposal is logged first and the call's own entry after it: the form still writes to the
    // log once the hook returns, so something has to keep it alive until then. "after scroll"
    // arrives at the form as Refresh, hence the changed name.
    EXPECT_EQ(Take(), (Log{"A.Dispose", "A." + (call == "after scroll" ? std::string("Refresh") : call)}))
        << "the form went, and the call that closed the dialog ended in it";
  }
}

TEST_F(FrameTest, DisposeDisposesTheFormAndAFurtherUseRaises) {
  IPtr<qcl::IQvFrame> frame = NewFrame(vcl::New<TFakeDock>());
  frame->Activate();
  Take();
  frame.As<qrl::IQvDisposable>()->Dispose();
  EXPECT_EQ(Take(), Log{"A.Dispose"});
  // A disposed frame does not make a new form on activation; it raises, and the class id it still
  // has changes nothing.
  EXPECT_THROW(frame->Activate(), qcl::EFrame);
  // The contexts handed down by a controller still holding the frame meet the same answer.
  EXPECT_THROW(frame.As<core::IQvContextualObject2>()->InitContext(nullptr), qcl::EFrame);
  EXPECT_THROW(frame.As<qrl::IQvAppContext2>()->ConnectToAppContext(nullptr), qcl::EFrame);
}

}  // namespace
