// The frame controller: names, walks over frames and nested controllers, activation by page
// visibility and interactivity, contexts handed down, and disposal.
#include "components/FrameController.h"

#include <gtest/gtest.h>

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
  TLogFrame(Log* ALog, std::string ATag, bool AVisible) : TFakeFrameForm(ALog, ATag), fDockObj(vcl::New<TFakeDock>(u"", AVisible)) {
    name = vcl::Utf8ToString(ATag);
  }
  bool activated = false;
  bool GetActivated() override { return activated; }
  void Activate() override {
    activated = true;
    TFakeFrameForm::Activate();
  }
  IPtr<qcl::IQvWinControl> GetDock() override { return IPtr<qcl::IQvWinControl>(fDockObj); }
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
  IPtr<TFakeDock> fDockObj;
};

class FrameControllerTest : public FrameFixture {
 protected:
  IPtr<qcl::IQvFrameController> root = qcl::TQvFrameController::NewController();

  IPtr<TLogFrame> AddLogFrame(const IPtr<qcl::IQvFrameController>& AController, const std::string& ATag,
                              bool AVisible = true) {
    IPtr<TLogFrame> f = vcl::New<TLogFrame>(&log, ATag, AVisible);
    AController->Add(IPtr<qcl::IQvFrame>(static_cast<qcl::IQvFrame*>(f.get())));
    made.push_back(f);
    return f;
  }
  IPtr<qcl::IQvFrame> AsFrame(const IPtr<qcl::IQvFrameController>& c) { return c.As<qcl::IQvFrame>(); }

  std::vector<IPtr<TLogFrame>> made;
  void TearDown() override {
    root.As<qrl::IQvDisposable>()->Dispose();
    for (auto& f : made) f->controller = nullptr;
    FrameFixture::TearDown();
  }
};

TEST_F(FrameControllerTest, NamesAreUniqueAmongDirectFramesAndCompareExactly) {
  AddLogFrame(root, "Detail");
  Take();
  IPtr<TLogFrame> dup = vcl::New<TLogFrame>(&log, "Detail", true);
  try {
    root->Add(IPtr<qcl::IQvFrame>(static_cast<qcl::IQvFrame*>(dup.get())));
    FAIL() << "a second Detail was accepted";
  } catch (const qcl::EFrameController& e) {
    EXPECT_EQ(e.Message(), u"Parameter AFrame with name \"Detail\" already exists in Frames collection");
  }
  EXPECT_TRUE(Take().empty()) << "the refused frame got nothing";
  AddLogFrame(root, "detail");
  EXPECT_TRUE(root->FindFrame(u"detail"));
  EXPECT_THROW(root->Add(IPtr<qcl::IQvFrame>()), qcl::EFrameController);

  IPtr<qcl::IQvFrameController> child = root->New(u"Child");
  AddLogFrame(child, "OnlyInChild");
  EXPECT_FALSE(root->FindFrame(u"OnlyInChild")) << "nested controllers are not searched";
  try {
    root->FrameByName(u"OnlyInChild");
    FAIL();
  } catch (const qcl::EFrameController& e) {
    EXPECT_EQ(e.Message(), u"Frame with name \"OnlyInChild\" not found");
  }
}

TEST_F(FrameControllerTest, AddedFrameGetsContextsAndTheController) {
  IPtr<TLogFrame> f = AddLogFrame(root, "F");
  EXPECT_EQ(Take(), (Log{"F.ConnectToAppContext", "F.InitContext", "F.SetFrameController"}));
  EXPECT_TRUE(f->controller == root);
}

TEST_F(FrameControllerTest, ActivateNeedsInteractiveAndVisiblePagesButNestedControllersDecideThemselves) {
  IPtr<TLogFrame> shown = AddLogFrame(root, "Shown");
  AddLogFrame(root, "Hidden", false);
  IPtr<qcl::IQvFrameController> child = root->New();
  AddLogFrame(child, "Nested");
  Take();

  AsFrame(root)->Activate();
  EXPECT_TRUE(Take().empty()) << "not interactive: nothing activated, at no level";

  child->SetIsInteractive(true);
  AsFrame(root)->Activate();
  EXPECT_EQ(Take(), Log{"Nested.Activate"}) << "the nested controller's own flag decides";

  root->SetIsInteractive(true);
  AsFrame(root)->Activate();
  EXPECT_EQ(Take(), (Log{"Shown.Activate", "Nested.Activate"})) << "frames on visible pages, again when active";

  IPtr<qcl::IQvFrameController> late = root->New();
  AddLogFrame(late, "Late");
  Take();
  AsFrame(root)->Activate();
  EXPECT_EQ(Take(), (Log{"Shown.Activate", "Nested.Activate"}))
      << "a controller made after SetIsInteractive stays non-interactive";
  root->SetIsInteractive(true);
  EXPECT_TRUE(late->GetIsInteractive());
}

TEST_F(FrameControllerTest, FormShowActivatesVisibleInactiveFramesWhateverTheFlag) {
  IPtr<TLogFrame> active = AddLogFrame(root, "Active");
  active->activated = true;
  AddLogFrame(root, "Idle");
  AddLogFrame(root, "Hidden", false);
  AddLogFrame(root->New(), "Nested");
  Take();
  root->FormShow();
  EXPECT_EQ(Take(), (Log{"Idle.Activate", "Nested.Activate"}));
}

TEST_F(FrameControllerTest, AControllerAddedAsAFrameMakesFormShowRaise) {
  IPtr<qcl::IQvFrameController> other = qcl::TQvFrameController::NewController();
  // Its dock comes from IQvFrameSetup, which a controller lacks: the walk fails there or at
  // GetActivated, either way with the cast or the frame error.
  root->Add(AsFrame(other));
  EXPECT_ANY_THROW(root->FormShow());
  other.As<qrl::IQvDisposable>()->Dispose();
}

TEST_F(FrameControllerTest, CanLeaveStopsAtTheFirstRefusal) {
  IPtr<TLogFrame> a = AddLogFrame(root, "A");
  IPtr<TLogFrame> b = AddLogFrame(root, "B");
  AddLogFrame(root, "C");
  AddLogFrame(root->New(), "Nested");
  Take();
  EXPECT_TRUE(AsFrame(root)->CanLeave());
  EXPECT_EQ(Take(), (Log{"A.CanLeave", "B.CanLeave", "C.CanLeave", "Nested.CanLeave"}));
  b->canLeave = false;
  EXPECT_FALSE(AsFrame(root)->CanLeave());
  EXPECT_EQ(Take(), (Log{"A.CanLeave", "B.CanLeave"}));
  EXPECT_TRUE(qcl::TQvFrameController::NewController().As<qcl::IQvFrame>()->CanLeave()) << "empty";
}

TEST_F(FrameControllerTest, FocusControlStopsWhenPlacedAndDoesNothingWhenAlreadyPlaced) {
  AddLogFrame(root, "A");
  IPtr<TLogFrame> b = AddLogFrame(root, "B");
  AddLogFrame(root->New(), "Nested");
  b->placesFocus = true;
  Take();
  bool focused = false;
  AsFrame(root)->FocusControl(nullptr, u"X", focused);
  EXPECT_TRUE(focused);
  EXPECT_EQ(Take(), (Log{"A.FocusControl X", "B.FocusControl X"}));

  root.As<qrl::IQvDisposable>()->Dispose();
  Take();
  AsFrame(root)->FocusControl(nullptr, u"X", focused);  // no guard runs
  EXPECT_TRUE(Take().empty());
}

/// An operation walked over frames and nested controllers, and what each frame logs.
struct WalkRow {
  const char* name;
  std::function<void(qcl::IQvFrame&)> run;
  const char* logged;
};

class FrameControllerWalk : public FrameControllerTest, public ::testing::WithParamInterface<WalkRow> {};

TEST_P(FrameControllerWalk, GoesToFramesThenNestedControllersInOrder) {
  AddLogFrame(root, "A");
  IPtr<qcl::IQvFrameController> child = root->New();
  AddLogFrame(child, "Nested");
  AddLogFrame(root, "B");
  Take();
  GetParam().run(*AsFrame(root));
  const std::string op = GetParam().logged;
  EXPECT_EQ(Take(), (Log{"A." + op, "B." + op, "Nested." + op}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FrameControllerWalk,
    ::testing::Values(WalkRow{"Deactivate", [](qcl::IQvFrame& f) { f.Deactivate(); }, "Deactivate"},
                      WalkRow{"Refresh", [](qcl::IQvFrame& f) { f.Refresh(); }, "Refresh"},
                      WalkRow{"Resync", [](qcl::IQvFrame& f) { f.Resync(); }, "Resync"},
                      WalkRow{"ResetToDefault", [](qcl::IQvFrame& f) { f.ResetToDefault(); }, "ResetToDefault"},
                      WalkRow{"SetFirstFocus", [](qcl::IQvFrame& f) { f.SetFirstFocus(); }, "SetFirstFocus"},
                      WalkRow{"SetReadOnly", [](qcl::IQvFrame& f) { f.SetReadOnly(true); }, "SetReadOnly 1"},
                      WalkRow{"LoadProperties", [](qcl::IQvFrame& f) { f.LoadProperties(nullptr); },
                              "LoadProperties nil"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameControllerTest, GettersOfAFrameStateAreNotMeantForAController) {
  EXPECT_THROW(AsFrame(root)->GetActivated(), qcl::EFrame);
  EXPECT_THROW(AsFrame(root)->GetReadOnly(), qcl::EFrame);
}

TEST_F(FrameControllerTest, LongAddMakesANotCreatedFrameThatFormShowCreates) {
  root.As<qrl::IQvAppContext2>()->ConnectToAppContext(IPtr<qrl::IQvApplicationContext>(appContext));
  IPtr<TFakeDock> dock = vcl::New<TFakeDock>(u"TSiteForm.P.S");
  IPtr<frametest::TFakeDatasetEvents> context = vcl::New<frametest::TFakeDatasetEvents>();
  IPtr<qcl::IQvFrame> frame =
      root->Add(u"Detail", IPtr<qcl::IQvWinControl>(dock), kFormA, {IPtr<vcl::IInterface>(context)}, nullptr,
                vcl::GUID_NULL, nullptr);
  EXPECT_TRUE(factory->made.empty()) << "no form before the frame is shown";
  EXPECT_EQ(frame->GetName(), u"Detail");
  EXPECT_THROW(root->Add(u"Detail", IPtr<qcl::IQvWinControl>(dock), kFormA, {}, nullptr, vcl::GUID_NULL, nullptr),
               qcl::EFrameController);

  root->SetIsInteractive(true);
  root->FormShow();
  ASSERT_EQ(factory->made.size(), 1u);
  IPtr<frametest::TFakeFrameForm> form = factory->made[0];
  EXPECT_EQ(form->name, u"Detail");
  EXPECT_TRUE(form->controller == root) << "the form gets the controller that keeps its frame";
  EXPECT_TRUE(vcl::Supports<qcl::IQvDatasetEvents>(form->frameContext)) << "the creator's contexts";
  EXPECT_TRUE(form->dock == IPtr<qcl::IQvWinControl>(dock));
}

TEST_F(FrameControllerTest, DisposeTakesItselfFromTheParentAndDisposesWhatItHolds) {
  IPtr<qcl::IQvFrameController> child = root->New(u"Child");
  IPtr<TLogFrame> nested = AddLogFrame(child, "Nested");
  IPtr<TLogFrame> removed = AddLogFrame(root, "Removed");
  root->Remove(IPtr<qcl::IQvFrame>(static_cast<qcl::IQvFrame*>(removed.get())));
  Take();

  child.As<qrl::IQvDisposable>()->Dispose();
  EXPECT_EQ(Take(), Log{"Nested.Dispose"});
  bool focused = false;
  AsFrame(root)->FocusControl(nullptr, u"X", focused);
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

  root.As<qrl::IQvDisposable>()->Dispose();
  EXPECT_FALSE(removed->disposed) << "a removed frame is not the controller's any more";
}

}  // namespace
