// The frame controller: names, walks over frames and nested controllers, activation by page
// visibility and interactivity, contexts handed down, and disposal.
#include "components/FrameController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "FrameTestSupport.h"

namespace {

using frametest::FrameFixture;
using frametest::Log;
using frametest::TFakeDock;
using vcl::IPtr;

/// A stand-in frame that only logs and answers as told; no form behind it.
class TLogFrame : public frametest::TFakeFrameForm, public qcl::IQvFrameSetup, public qcl::IQvFrame2 {
  VCL_CLASS(TLogFrame, frametest::TFakeFrameForm)
  VCL_INTERFACES(frametest::TFakeFrameForm, qcl::IQvFrameSetup, qcl::IQvFrame2)
 public:
  // The tag serves twice, as the prefix of the log entries and as the frame's name, so
  // AddLogFrame(FRoot, "A") gives a frame that is found as "A" and logs "A.Refresh". AVisible goes
  // to the dock, because the controller judges visibility by the dock and not by the frame.
  TLogFrame(Log* ALog, std::string ATag, bool AVisible) : TFakeFrameForm(ALog, ATag), FDockObj(vcl::New<TFakeDock>(u"", AVisible)) {
    name = vcl::Utf8ToString(ATag);
  }
  // Set by Activate and cleared by nothing in this class, Deactivate included. A test may also set
  // it by hand to get an active frame without an Activate entry in the log.
  bool activated = false;
  bool GetActivated() override { return activated; }
  void Activate() override {
    activated = true;
    TFakeFrameForm::Activate();
  }
  // The controller reads page visibility through this dock, so a frame built with AVisible false
  // is passed over by Activate and FormShow.
  IPtr<qcl::IQvWinControl> GetDock() override { return IPtr<qcl::IQvWinControl>(FDockObj); }
  void SetDock(const IPtr<qcl::IQvWinControl>&) override {}
  vcl::TDataSource* GetDataSource() override { return nullptr; }
  void SetDataSource(vcl::TDataSource*) override {}
  vcl::TGUID GetCLSID() override { return {}; }
  void SetCLSID(const vcl::TGUID&) override {}
  IPtr<qcl::IQvFrameContextContainer> GetFrameContext() override { return nullptr; }
  vcl::TGUID GetDataConversionCLSID() override { return {}; }
  void SetDataConversionCLSID(const vcl::TGUID&) override {}
  IPtr<qcl::IQvFrameDataStamp> GetDataStamp() override { return nullptr; }
  void SetDataStamp(const IPtr<qcl::IQvFrameDataStamp>&) override {}
  void DatasetChangedOn(vcl::TDataSource*, const IPtr<qcl::IQvDatasetEvents>&) override {}

 private:
  IPtr<TFakeDock> FDockObj;
};

class FrameControllerTest : public FrameFixture {
 protected:
  IPtr<qcl::IQvFrameController> FRoot = qcl::TQvFrameController::NewController();

  // Returns the concrete type, so that a test can set flags such as canLeave or placesFocus after
  // the frame was added. A frame enters FMade only once Add has accepted it; a test that expects a
  // refusal has to build its frame itself.
  IPtr<TLogFrame> AddLogFrame(const IPtr<qcl::IQvFrameController>& AController, const std::string& ATag,
                              bool AVisible = true) {
    IPtr<TLogFrame> f = vcl::New<TLogFrame>(&FLog, ATag, AVisible);
    // The cast picks the IQvFrame base explicitly, since TLogFrame has several interface bases.
    AController->Add(IPtr<qcl::IQvFrame>(static_cast<qcl::IQvFrame*>(f.get())));
    FMade.push_back(f);
    return f;
  }
  // A controller is also a frame: walks such as Activate, CanLeave and Refresh are called through
  // IQvFrame, while Add, New and FormShow belong to IQvFrameController.
  IPtr<qcl::IQvFrame> AsFrame(const IPtr<qcl::IQvFrameController>& AC) { return AC.As<qcl::IQvFrame>(); }

  std::vector<IPtr<TLogFrame>> FMade;
  // The controller goes first, while its frames still exist, and the fixture's own clean-up last.
  // Some tests have already disposed FRoot, which works because a second Dispose does nothing. The
  // controller reference is then cleared in each made frame, including one that was removed from
  // its controller before and so was not disposed with it.
  void TearDown() override {
    FRoot.As<qrl::IQvDisposable>()->Dispose();
    for (auto& f : FMade) f->controller = nullptr;
    FrameFixture::TearDown();
  }
};

TEST_F(FrameControllerTest, NamesAreUniqueAmongDirectFramesAndCompareExactly) {
  AddLogFrame(FRoot, "Detail");
  Take();
  // Built by hand, because AddLogFrame would put the frame in FMade only after a successful Add,
  // and this Add has to fail.
  IPtr<TLogFrame> dup = vcl::New<TLogFrame>(&FLog, "Detail", true);
  try {
    FRoot->Add(IPtr<qcl::IQvFrame>(static_cast<qcl::IQvFrame*>(dup.get())));
    FAIL() << "a second Detail was accepted";
  } catch (const qcl::EFrameController& e) {
    EXPECT_EQ(e.Message(), u"Parameter AFrame with name \"Detail\" already exists in Frames collection");
  }
  // The name is checked before any context is handed over, so a refused frame is left untouched.
  EXPECT_TRUE(Take().empty()) << "the refused frame got nothing";
  // "detail" differs from "Detail" in case only and is accepted beside it. Keys of stored
  // properties behave otherwise: they ignore ASCII case.
  AddLogFrame(FRoot, "detail");
  EXPECT_TRUE(FRoot->FindFrame(u"detail"));
  EXPECT_THROW(FRoot->Add(IPtr<qcl::IQvFrame>()), qcl::EFrameController);

  IPtr<qcl::IQvFrameController> child = FRoot->New(u"Child");
  AddLogFrame(child, "OnlyInChild");
  EXPECT_FALSE(FRoot->FindFrame(u"OnlyInChild")) << "nested controllers are not searched";
  try {
    // For the same missing name FindFrame answers null and FrameByName raises.
    FRoot->FrameByName(u"OnlyInChild");
    FAIL();
  } catch (const qcl::EFrameController& e) {
    EXPECT_EQ(e.Message(), u"Frame with name \"OnlyInChild\" not found");
  }
}

TEST_F(FrameControllerTest, AddedFrameGetsContextsAndTheController) {
  IPtr<TLogFrame> f = AddLogFrame(FRoot, "F");
  // The contexts come before the controller, and the comparison is exact: another order or an
  // extra call, such as SetName, would fail here.
  EXPECT_EQ(Take(), (Log{"F.ConnectToAppContext", "F.InitContext", "F.SetFrameController"}));
  EXPECT_TRUE(f->controller == FRoot);
}

TEST_F(FrameControllerTest, ActivateNeedsInteractiveAndVisiblePagesButNestedControllersDecideThemselves) {
  IPtr<TLogFrame> shown = AddLogFrame(FRoot, "Shown");
  AddLogFrame(FRoot, "Hidden", false);
  IPtr<qcl::IQvFrameController> child = FRoot->New();
  AddLogFrame(child, "Nested");
  Take();

  // The root's flag guards only the root's own frames. The walk still goes down to the nested
  // controller, whose flag is also off by default, so the log stays empty.
  AsFrame(FRoot)->Activate();
  EXPECT_TRUE(Take().empty()) << "not interactive: nothing activated, at no level";

  // Only the child's flag is switched on. Shown stays silent although its page is visible, while
  // Nested is reached through the non-interactive root.
  child->SetIsInteractive(true);
  AsFrame(FRoot)->Activate();
  EXPECT_EQ(Take(), Log{"Nested.Activate"}) << "the nested controller's own flag decides";

  FRoot->SetIsInteractive(true);
  AsFrame(FRoot)->Activate();
  EXPECT_EQ(Take(), (Log{"Shown.Activate", "Nested.Activate"})) << "frames on visible pages, again when active";

  // A new controller starts with the flag off and does not take it over from its parent, though
  // the parent is interactive at this moment.
  IPtr<qcl::IQvFrameController> late = FRoot->New();
  AddLogFrame(late, "Late");
  Take();
  AsFrame(FRoot)->Activate();
  EXPECT_EQ(Take(), (Log{"Shown.Activate", "Nested.Activate"}))
      << "a controller made after SetIsInteractive stays non-interactive";
  // The root is interactive already, yet setting the same value again has to reach the nested
  // controllers. A setter that returned early on an unchanged value would leave late switched off.
  FRoot->SetIsInteractive(true);
  EXPECT_TRUE(late->GetIsInteractive());
}

TEST_F(FrameControllerTest, FormShowActivatesVisibleInactiveFramesWhateverTheFlag) {
  IPtr<TLogFrame> active = AddLogFrame(FRoot, "Active");
  // Set directly, so that the frame counts as active without an Activate entry. FormShow must then
  // pass it by, whereas the controller's Activate calls active frames again.
  active->activated = true;
  AddLogFrame(FRoot, "Idle");
  AddLogFrame(FRoot, "Hidden", false);
  AddLogFrame(FRoot->New(), "Nested");
  Take();
  // Neither controller is interactive here, and still Idle and Nested are activated: FormShow
  // looks at page visibility and at GetActivated, and goes down to nested controllers.
  FRoot->FormShow();
  EXPECT_EQ(Take(), (Log{"Idle.Activate", "Nested.Activate"}));
}

TEST_F(FrameControllerTest, AControllerAddedAsAFrameMakesFormShowRaise) {
  IPtr<qcl::IQvFrameController> other = qcl::TQvFrameController::NewController();
  // Its dock comes from IQvFrameSetup, which a controller lacks: the walk fails there or at
  // GetActivated, either way with the cast or the frame error.
  FRoot->Add(AsFrame(other));
  EXPECT_ANY_THROW(FRoot->FormShow());
  other.As<qrl::IQvDisposable>()->Dispose();
}

// A controller given as a frame to itself or to what it holds is refused: every walk would run
// round for ever. The controller stays as it was and its walks still end.
TEST_F(FrameControllerTest, AControllerThatWouldHoldItselfIsRefused) {
  // The chain is now holder, FRoot, nested, each holding the next. Every case below would close it
  // into a ring; giving holder to FRoot, for example, would make a walk go from FRoot to holder
  // and back to FRoot.
  IPtr<qcl::IQvFrameController> nested = FRoot->New(u"Nested");
  IPtr<qcl::IQvFrameController> holder = qcl::TQvFrameController::NewController();
  holder->Add(AsFrame(FRoot));
  struct Case {
    const char* what;
    // The receiver of the Add call and the controller passed to it as a frame.
    IPtr<qcl::IQvFrameController> to, given;
  };
  const Case cases[] = {{"the controller itself", FRoot, FRoot},
                        {"its parent to a nested controller", nested, FRoot},
                        {"a controller that holds it as a frame", FRoot, holder}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.to->Add(AsFrame(c.given));
      // ADD_FAILURE records the failure and lets the loop go on to the remaining cases; FAIL would
      // leave the test at the first one.
      ADD_FAILURE() << "accepted";
    } catch (const qcl::EFrameController& e) {
      EXPECT_EQ(frametest::U8(e.Message()), "Parameter AFrame holds this controller!");
    }
    EXPECT_EQ(c.to->FindFrame(u""), nullptr);
    // The two walks start at different ends: SetReadOnly goes from FRoot to nested, Deactivate
    // from holder through FRoot. A ring left behind by a refused Add would keep one of them from
    // returning.
    AsFrame(FRoot)->SetReadOnly(true);
    AsFrame(holder)->Deactivate();
  }
  holder.As<qrl::IQvDisposable>()->Dispose();
}

TEST_F(FrameControllerTest, CanLeaveStopsAtTheFirstRefusal) {
  IPtr<TLogFrame> a = AddLogFrame(FRoot, "A");
  IPtr<TLogFrame> b = AddLogFrame(FRoot, "B");
  AddLogFrame(FRoot, "C");
  AddLogFrame(FRoot->New(), "Nested");
  Take();
  EXPECT_TRUE(AsFrame(FRoot)->CanLeave());
  EXPECT_EQ(Take(), (Log{"A.CanLeave", "B.CanLeave", "C.CanLeave", "Nested.CanLeave"}));
  // With B refusing, neither C nor the nested controller is asked, so a later frame cannot put up
  // a question of its own once leaving is off.
  b->canLeave = false;
  EXPECT_FALSE(AsFrame(FRoot)->CanLeave());
  EXPECT_EQ(Take(), (Log{"A.CanLeave", "B.CanLeave"}));
  // With nothing to ask there is nothing to refuse, so the answer is true.
  EXPECT_TRUE(qcl::TQvFrameController::NewController().As<qcl::IQvFrame>()->CanLeave()) << "empty";
}

TEST_F(FrameControllerTest, FocusControlStopsWhenPlacedAndDoesNothingWhenAlreadyPlaced) {
  AddLogFrame(FRoot, "A");
  IPtr<TLogFrame> b = AddLogFrame(FRoot, "B");
  AddLogFrame(FRoot->New(), "Nested");
  b->placesFocus = true;
  Take();
  bool focused = false;
  // The flag goes in and out: each frame may set it, and the walk stops as soon as it is true. B
  // places the focus, so Nested is not asked.
  AsFrame(FRoot)->FocusControl(nullptr, u"X", focused);
  EXPECT_TRUE(focused);
  EXPECT_EQ(Take(), (Log{"A.FocusControl X", "B.FocusControl X"}));

  FRoot.As<qrl::IQvDisposable>()->Dispose();
  Take();
  // The flag is still true from the first call, so the method returns before the check for a
  // disposed controller, the one that makes Activate raise "Was disposed!".
  AsFrame(FRoot)->FocusControl(nullptr, u"X", focused);  // no guard runs
  EXPECT_TRUE(Take().empty());
}

/// An operation walked over frames and nested controllers, and what each frame logs.
struct WalkRow {
  // Also used as the test's name by the generator below, so it may hold only letters, digits and
  // underscores.
  const char* name;
  std::function<void(qcl::IQvFrame&)> run;
  // The entry without the frame's tag but with the argument, as in "SetReadOnly 1"; the test puts
  // "A.", "B." and "Nested." before it.
  const char* logged;
};

class FrameControllerWalk : public FrameControllerTest, public ::testing::WithParamInterface<WalkRow> {};

TEST_P(FrameControllerWalk, GoesToFramesThenNestedControllersInOrder) {
  AddLogFrame(FRoot, "A");
  IPtr<qcl::IQvFrameController> child = FRoot->New();
  AddLogFrame(child, "Nested");
  // B is added after the nested controller and is still expected before it: a walk finishes the
  // controller's own frames first, whatever the order of adding.
  AddLogFrame(FRoot, "B");
  Take();
  GetParam().run(*AsFrame(FRoot));
  const std::string op = GetParam().logged;
  EXPECT_EQ(Take(), (Log{"A." + op, "B." + op, "Nested." + op}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FrameControllerWalk,
    ::testing::Values(WalkRow{"Deactivate", [](qcl::IQvFrame& AF) { AF.Deactivate(); }, "Deactivate"},
                      WalkRow{"Refresh", [](qcl::IQvFrame& AF) { AF.Refresh(); }, "Refresh"},
                      WalkRow{"Resync", [](qcl::IQvFrame& AF) { AF.Resync(); }, "Resync"},
                      WalkRow{"ResetToDefault", [](qcl::IQvFrame& AF) { AF.ResetToDefault(); }, "ResetToDefault"},
                      WalkRow{"SetFirstFocus", [](qcl::IQvFrame& AF) { AF.SetFirstFocus(); }, "SetFirstFocus"},
                      WalkRow{"SetReadOnly", [](qcl::IQvFrame& AF) { AF.SetReadOnly(true); }, "SetReadOnly 1"},
                      WalkRow{"LoadProperties", [](qcl::IQvFrame& AF) { AF.LoadProperties(nullptr); },
                              "LoadProperties nil"}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

TEST_F(FrameControllerTest, GettersOfAFrameStateAreNotMeantForAController) {
  // One controller may hold active and inactive frames together, so there is no single answer. The
  // error is EFrame, not the EFrameController used for refused names and disposal.
  EXPECT_THROW(AsFrame(FRoot)->GetActivated(), qcl::EFrame);
  EXPECT_THROW(AsFrame(FRoot)->GetReadOnly(), qcl::EFrame);
}

TEST_F(FrameControllerTest, LongAddMakesANotCreatedFrameThatFormShowCreates) {
  // Without an application context a frame cannot make its form; activation would end in a cast
  // error.
  FRoot.As<qrl::IQvAppContext2>()->ConnectToAppContext(IPtr<qrl::IQvApplicationContext>(FAppContext));
  IPtr<TFakeDock> dock = vcl::New<TFakeDock>(u"TSiteForm.P.S");
  IPtr<frametest::TFakeDatasetEvents> context = vcl::New<frametest::TFakeDatasetEvents>();
  IPtr<qcl::IQvFrame> frame =
      FRoot->Add(u"Detail", IPtr<qcl::IQvWinControl>(dock), kFormA, {IPtr<vcl::IInterface>(context)}, nullptr,
                vcl::GUID_NULL, nullptr);
  EXPECT_TRUE(FFactory->made.empty()) << "no form before the frame is shown";
  EXPECT_EQ(frame->GetName(), u"Detail");
  // The long form of Add applies the same name rule as the short one, even while the first frame
  // has no form yet.
  EXPECT_THROW(FRoot->Add(u"Detail", IPtr<qcl::IQvWinControl>(dock), kFormA, {}, nullptr, vcl::GUID_NULL, nullptr),
               qcl::EFrameController);

  FRoot->SetIsInteractive(true);
  FRoot->FormShow();
  ASSERT_EQ(FFactory->made.size(), 1u);
  IPtr<frametest::TFakeFrameForm> form = FFactory->made[0];
  EXPECT_EQ(form->name, u"Detail");
  EXPECT_TRUE(form->controller == FRoot) << "the form gets the controller that keeps its frame";
  EXPECT_TRUE(vcl::Supports<qcl::IQvDatasetEvents>(form->frameContext)) << "the creator's contexts";
  EXPECT_TRUE(form->dock == IPtr<qcl::IQvWinControl>(dock));
}

// A form that fails while it is being connected and docked is dropped: the failure reaches the
// caller, and the next show of the frame makes a new form and activates it.
class FrameControllerDockFailure : public FrameControllerTest,
                                   public ::testing::WithParamInterface<const char*> {};

TEST_P(FrameControllerDockFailure, TheHalfMadeFormIsDroppedAndTheNextShowStartsAgain) {
  FRoot.As<qrl::IQvAppContext2>()->ConnectToAppContext(IPtr<qrl::IQvApplicationContext>(FAppContext));
  IPtr<qcl::IQvFrame> frame = FRoot->Add(u"Detail", IPtr<qcl::IQvWinControl>(vcl::New<TFakeDock>()), kFormA,
                                         {}, nullptr, vcl::GUID_NULL, nullptr);
  FRoot->SetIsInteractive(true);
  // The step is named on the factory, because the form that will raise in it is made only during
  // FormShow.
  FFactory->raiseIn = GetParam();
  EXPECT_THROW(FRoot->FormShow(), vcl::Exception);
  ASSERT_EQ(FFactory->made.size(), 1u);
  EXPECT_TRUE(FFactory->made[0]->disposed) << "the half-made form is disposed of";
  EXPECT_FALSE(frame->GetActivated());
  Take();
  FRoot->FormShow();
  ASSERT_EQ(FFactory->made.size(), 2u);
  EXPECT_TRUE(frame->GetActivated());
  // Single steps are looked up instead of comparing the whole log, whose order the frame's own
  // tests fix. "A.SetName Detail" matters most: the name recorded before the failure was not lost
  // with the first form.
  const Log got = Take();
  for (const char* step : {"A.Dock", "A.AfterDocked", "A.SetName Detail", "A.Activate"})
    EXPECT_NE(std::find(got.begin(), got.end(), step), got.end()) << step;
}

INSTANTIATE_TEST_SUITE_P(Steps, FrameControllerDockFailure, ::testing::Values("Dock", "AfterDocked"),
                         [](const auto& AInfo) { return std::string(AInfo.param); });

TEST_F(FrameControllerTest, DisposeTakesItselfFromTheParentAndDisposesWhatItHolds) {
  IPtr<qcl::IQvFrameController> child = FRoot->New(u"Child");
  IPtr<TLogFrame> nested = AddLogFrame(child, "Nested");
  IPtr<TLogFrame> removed = AddLogFrame(FRoot, "Removed");
  // Remove ends the controller's hold on the frame without disposing it; the last check of the
  // test depends on that.
  FRoot->Remove(IPtr<qcl::IQvFrame>(static_cast<qcl::IQvFrame*>(removed.get())));
  Take();

  child.As<qrl::IQvDisposable>()->Dispose();
  EXPECT_EQ(Take(), Log{"Nested.Dispose"});
  // The flag has to be false, or the walk would end before reaching anything and the empty log
  // would prove nothing about the child.
  bool focused = false;
  AsFrame(FRoot)->FocusControl(nullptr, u"X", focused);
  EXPECT_TRUE(Take().empty()) << "the child left its parent";
  EXPECT_EQ(AsFrame(child)->GetName(), u"Child") << "GetName still answers";
  child->Remove(IPtr<qcl::IQvFrame>());  // does nothing
  try {
    AsFrame(child)->Activate();
    FAIL();
  } catch (const qcl::EFrameController& e) {
    EXPECT_EQ(e.Message(), u"Was disposed!");
  }
  child.As<qrl::IQvDisposable>()->Dispose();  // a second time does nothing

  FRoot.As<qrl::IQvDisposable>()->Dispose();
  // TearDown disposes nothing but FRoot, so the removed frame remains undisposed here unless FRoot
  // still held it.
  EXPECT_FALSE(removed->disposed) << "a removed frame is not the controller's any more";
}

// A frame added to another controller moves there: the controller that held it lets it go, so
// disposing that one leaves the frame working under its new controller.
TEST_F(FrameControllerTest, AFrameAddedToAnotherControllerMovesThere) {
  FRoot.As<qrl::IQvAppContext2>()->ConnectToAppContext(IPtr<qrl::IQvApplicationContext>(FAppContext));
  IPtr<qcl::IQvFrame> frame = FRoot->Add(u"Detail", IPtr<qcl::IQvWinControl>(vcl::New<TFakeDock>()), kFormA,
                                         {}, nullptr, vcl::GUID_NULL, nullptr);
  IPtr<qcl::IQvFrameController> other = qcl::TQvFrameController::NewController();
  // The new controller needs its own application context, since it has to hand one to the frame it
  // takes over.
  other.As<qrl::IQvAppContext2>()->ConnectToAppContext(IPtr<qrl::IQvApplicationContext>(FAppContext));
  other->Add(frame);
  EXPECT_EQ(FRoot->FindFrame(u"Detail"), nullptr);
  EXPECT_TRUE(other->FindFrame(u"Detail") == frame);
  EXPECT_TRUE(frame.As<qcl::IQvFrameControllerKeeper>()->GetFrameController() == other);

  // The old controller is disposed before the frame has any form. Had it kept the frame, the
  // FormShow below would meet a disposed frame and raise.
  FRoot.As<qrl::IQvDisposable>()->Dispose();
  other->SetIsInteractive(true);
  other->FormShow();
  EXPECT_TRUE(frame->GetActivated());
  ASSERT_EQ(FFactory->made.size(), 1u);
  EXPECT_TRUE(FFactory->made[0]->controller == other);
  // TearDown covers only FRoot, so this controller has to be disposed here.
  other.As<qrl::IQvDisposable>()->Dispose();
}

// The dialog closes while a frame's form is being docked or brought up - a step of the form ends in
// the controller disposing its frames -: the activation ends there, and the form goes.
class FrameControllerClosedInStep : public FrameControllerTest,
                                    public ::testing::WithParamInterface<const char*> {};

TEST_P(FrameControllerClosedInStep, TheActivationEndsAndTheFormGoes) {
  FRoot.As<qrl::IQvAppContext2>()->ConnectToAppContext(IPtr<qrl::IQvApplicationContext>(FAppContext));
  IPtr<qcl::IQvFrame> frame = FRoot->Add(u"Detail", IPtr<qcl::IQvWinControl>(vcl::New<TFakeDock>()), kFormA,
                                         {}, nullptr, vcl::GUID_NULL, nullptr);
  FRoot->SetIsInteractive(true);
  const std::string step = GetParam();
  // Disposes the controller from inside one of the form's own calls, while FormShow is still
  // running further up the stack.
  const auto close = [this] { FRoot.As<qrl::IQvDisposable>()->Dispose(); };
  // The two hooks hit different stages: AfterDocked belongs to making and docking the form,
  // SetName to the replay of recorded values that follows.
  if (step == "AfterDocked")
    FFactory->afterDocked = close;
  else
    FFactory->onSetName = close;
  // Has to return normally: closing in the middle of a step ends the activation quietly and is no
  // error, unlike a step that raises.
  FRoot->FormShow();
  ASSERT_EQ(FFactory->made.size(), 1u);
  EXPECT_TRUE(FFactory->made[0]->disposed);
  // Reads the log without taking it. An A.Activate, or any other call after the disposal, would
  // stand last instead.
  EXPECT_EQ(FLog.back(), "A.Dispose") << "nothing reaches the form after it was disposed";
}

INSTANTIATE_TEST_SUITE_P(Steps, FrameControllerClosedInStep, ::testing::Values("AfterDocked", "SetName"),
                         [](const auto& AInfo) { return std::string(AInfo.param); });

}  // namespace
