// The modal dialog bases: stored properties through the company cache, the closing protocol, Help.
#include "components/ModalDialog.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DataLinkControlDoubles.h"
#include "FormCloser.h"
#include "FrameTestSupport.h"
#include "QclTestSupport.h"
#include "backend/TCPComm.h"
#include "base/Utf.h"
#include "components/FormHooks.h"
#include "components/QCLComboBox.h"
#include "components/QCLMessageBoxForm.h"
#include "components/QvEdit.h"
#include "core/QorvaDoubles.h"
#include "core/QvError.h"

namespace {

using namespace qcltest;
using vcl::Integer;
using vcl::String;

/// A company cache that keeps the lists it is given, by key, and counts the writes.
class TStoringCompanyCache : public qorvatest::TCompanyCacheDouble {
 public:
  std::map<String, std::unique_ptr<core::TQvParameters>> Stored;
  int Saves = 0;
  void SaveProperties(const String& ASubKey, core::TQvParameters* AParams) override {
    ++Saves;
    auto& slot = Stored[ASubKey];
    slot = std::make_unique<core::TQvParameters>();
    slot->Assign(AParams);
  }
  void LoadProperties(const String& ASubKey, core::TQvParameters* AParams) override {
    if (auto it = Stored.find(ASubKey); it != Stored.end()) AParams->Assign(it->second.get());
  }
};

/// A context whose clones share its company cache and its application context.
class TCacheContext : public qorvatest::TContextDouble {
 public:
  vcl::IPtr<qrl::IQvApplicationContext> FApp;
  vcl::IPtr<core::IQvContext> Clone(core::TQvContextLevel) override {
    auto clone = vcl::New<TCacheContext>();
    clone->FCompany = FCompany;
    clone->FApp = FApp;
    return clone;
  }
  vcl::IPtr<qrl::IQvApplicationContext> GetAppContext() override { return FApp; }
};

/// A dialog whose validation, closing veto and size can be set by the test.
class TTestDialog : public qcl::TModalDialog {
  VCL_CLASS(TTestDialog, qcl::TModalDialog)
 public:
  explicit TTestDialog(bool ASizeable = false, vcl::TComponent* AOwner = nullptr) : qcl::TModalDialog(AOwner) {
    SetName(u"TestDialog");
    if (ASizeable) SetBorderStyle(vcl::bsSizeable);
  }
  int Validations = 0;
  bool Valid = true;
  bool KeepOpenOnOK = false;
  std::function<void()> OnLoading;  // runs inside LoadingProperties

  void LoadingProperties(core::TQvParameters& AParams) override {
    qcl::TModalDialog::LoadingProperties(AParams);
    if (OnLoading) OnLoading();
  }

 protected:
  bool Validate() override {
    ++Validations;
    return Valid;
  }
  void OKClosing(bool& AKeepOpen) override { AKeepOpen = KeepOpenOnOK; }
};

class ModalDialogTest : public QclFixture {
 protected:
  vcl::IPtr<TStoringCompanyCache> FCache = vcl::New<TStoringCompanyCache>();
  vcl::IPtr<TCacheContext> FContext = vcl::New<TCacheContext>();
  void SetUp() override {
    QclFixture::SetUp();
    FContext->FCompany = FCache.As<core::IQvCompanyCache>();
  }
  Integer Show(TTestDialog& ADialog) { return qcl::QCLDialog::ShowModal(&ADialog, static_cast<vcl::TCustomForm*>(nullptr)); }
};

TEST_F(ModalDialogTest, OkClosesOnlyWhenValidAndNotKeptOpen) {
  struct Case {
    const char* what;
    bool valid, keepOpen;
    Integer result;
    int validations;
  };
  const Case cases[] = {
      {"valid: OK closes", true, false, vcl::mrOk, 1},
      // Invalid (or kept open): Enter again does not close either; Escape ends it without validating.
      {"invalid: stays open until Escape", false, false, vcl::mrCancel, 2},
      {"OKClosing keeps it open", true, true, vcl::mrCancel, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTestDialog dialog;
    dialog.Valid = c.valid;
    dialog.KeepOpenOnOK = c.keepOpen;
    FWs.PressKey(vcl::VK_RETURN);
    FWs.PressKey(vcl::VK_RETURN);
    FWs.PressKey(vcl::VK_ESCAPE);
    EXPECT_EQ(Show(dialog), c.result);
    EXPECT_EQ(dialog.Validations, c.validations);
    while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
  }
}

TEST_F(ModalDialogTest, HelpShowsForANonNegativeContextAndTheButtonsCloseUp) {
  TTestDialog dialog;
  // In the bottom bar's coordinates (the buttons stand on a panel of their own at its right).
  const auto rightEdge = [&](qcl::TQvButton* AB) { return AB->Parent()->Left() + AB->Left() + AB->Width(); };
  const auto left = [&](qcl::TQvButton* AB) { return AB->Parent()->Left() + AB->Left(); };
  const Integer edge = dialog.pnBottom->Width() - 6;
  EXPECT_FALSE(dialog.btnHelp->Visible());
  EXPECT_EQ(rightEdge(dialog.btnCancel), edge);
  dialog.SetHelpContext(0);
  EXPECT_TRUE(dialog.btnHelp->Visible());
  EXPECT_EQ(rightEdge(dialog.btnHelp), edge);
  EXPECT_LT(rightEdge(dialog.btnOK), left(dialog.btnCancel));
  EXPECT_LT(rightEdge(dialog.btnCancel), left(dialog.btnHelp));
  EXPECT_EQ(dialog.pnBottom->Height(), 33);
  dialog.SetHelpContext(-1);
  EXPECT_EQ(rightEdge(dialog.btnCancel), edge);
  dialog.HideCancel();
  EXPECT_EQ(rightEdge(dialog.btnOK), edge);
}

TEST_F(ModalDialogTest, ASizeableDialogKeepsItsSizeInTheCompanyCacheAndSavesOnlyChanges) {
  {
    TTestDialog dialog(true);
    dialog.InitContext(FContext.As<core::IQvContext>());
    FWs.PressKey(vcl::VK_RETURN);
    ASSERT_EQ(Show(dialog), vcl::mrOk);
    ASSERT_EQ(FCache->Saves, 1);
    const core::TQvParameters& stored = *FCache->Stored.at(u"CustModalDlg\\TestDialog\\");
    EXPECT_EQ(stored.ParamAsInteger(u"FH", 0), dialog.Height());
    EXPECT_EQ(stored.ParamAsInteger(u"FW", 0), dialog.Width());
    EXPECT_TRUE(stored.ParamExist(u"RollComboEdits"));
  }
  // The stored size comes back; a size as large as the screen is ignored.
  FCache->Stored.at(u"CustModalDlg\\TestDialog\\")->ParamByName(u"FW")->SetAsInteger(500);
  FCache->Stored.at(u"CustModalDlg\\TestDialog\\")->ParamByName(u"FH")->SetAsInteger(FWs.ScreenRect().Height());
  TTestDialog again(true);
  const Integer designedHeight = again.Height();
  again.InitContext(FContext.As<core::IQvContext>());
  FWs.PressKey(vcl::VK_RETURN);
  FWs.PressKey(vcl::VK_ESCAPE);
  ASSERT_EQ(Show(again), vcl::mrOk);
  EXPECT_EQ(again.Width(), 500);
  EXPECT_EQ(again.Height(), designedHeight);
  EXPECT_EQ(FCache->Saves, 2) << "the height changed from what was loaded";
  while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
  FWs.PressKey(vcl::VK_RETURN);
  ASSERT_EQ(Show(again), vcl::mrOk);
  EXPECT_EQ(FCache->Saves, 2) << "nothing changed: nothing is written";
}

// A stored size of no pixels or fewer (a damaged entry) leaves the designed size, as one as large
// as the screen does: the dialog never opens as a bare caption with nothing under it.
TEST_F(ModalDialogTest, AStoredSizeOfNoPixelsLeavesTheDesignedSize) {
  for (const Integer stored : {0, -100}) {
    SCOPED_TRACE(stored);
    auto params = std::make_unique<core::TQvParameters>();
    params->GetOrCreateParam(core::dtInteger, u"FH")->SetAsInteger(stored);
    params->GetOrCreateParam(core::dtInteger, u"FW")->SetAsInteger(stored);
    FCache->Stored[u"CustModalDlg\\TestDialog\\"] = std::move(params);
    TTestDialog dialog(true);
    const Integer designedWidth = dialog.Width(), designedHeight = dialog.Height();
    dialog.InitContext(FContext.As<core::IQvContext>());
    Integer shownWidth = 0, shownHeight = 0;
    qcltest::Later([&] {
      shownWidth = dialog.Width();
      shownHeight = dialog.Height();
      FWs.PressKey(vcl::VK_ESCAPE);
    });
    Show(dialog);
    EXPECT_EQ(shownWidth, designedWidth);
    EXPECT_EQ(shownHeight, designedHeight);
  }
}

TEST_F(ModalDialogTest, AFixedDialogStoresNoSizeAndOneWithoutContextNothing) {
  TTestDialog fixed;
  fixed.InitContext(FContext.As<core::IQvContext>());
  FWs.PressKey(vcl::VK_RETURN);
  ASSERT_EQ(Show(fixed), vcl::mrOk);
  const core::TQvParameters& stored = *FCache->Stored.at(u"CustModalDlg\\TestDialog\\");
  EXPECT_FALSE(stored.ParamExist(u"FH"));
  EXPECT_FALSE(stored.ParamExist(u"FW"));
  EXPECT_TRUE(stored.ParamExist(u"RollComboEdits"));

  FCache->Saves = 0;
  TTestDialog alone;
  while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
  FWs.PressKey(vcl::VK_RETURN);
  ASSERT_EQ(Show(alone), vcl::mrOk);
  EXPECT_EQ(FCache->Saves, 0);
}

// The code-list combo edits' settings go through the hooks the business controls install; a
// maximised dialog stores the size it comes back to.
struct TRollRecorder {
  static inline std::vector<std::string> Calls;
  static void Load(core::TQvParameters& AList, vcl::TWinControl& AControl, vcl::StringView APrefix) {
    Calls.push_back("load " + vcl::StringToUtf8(AControl.Name()) + " [" + vcl::StringToUtf8(String(APrefix)) + "] " +
                    std::to_string(AList.Count()));
  }
  static void Save(core::TQvParameters& AList, vcl::TWinControl& AControl, vcl::StringView APrefix) {
    Calls.push_back("save " + vcl::StringToUtf8(AControl.Name()) + " [" + vcl::StringToUtf8(String(APrefix)) + "]");
    AList.GetOrCreateParam(core::dtString, u"Edit1")->SetAsString(u"kód");
  }
};

TEST_F(ModalDialogTest, RollComboEditsGoThroughTheHooksAndAMaximisedDialogStoresItsNormalSize) {
  qcl::TQvFormHooks hooks;
  hooks.LoadRollComboEdits = &TRollRecorder::Load;
  hooks.SaveRollComboEdits = &TRollRecorder::Save;
  const qcl::TQvFormHooks old = qcl::SetFormHooks(hooks);
  TRollRecorder::Calls.clear();
  {
    TTestDialog dialog(true);
    dialog.InitContext(FContext.As<core::IQvContext>());
    dialog.SetBounds(50, 50, 400, 300);
    dialog.SetWindowState(vcl::wsMaximized);
    FWs.PressKey(vcl::VK_RETURN);
    ASSERT_EQ(Show(dialog), vcl::mrOk);
    ASSERT_EQ(dialog.WindowState(), vcl::wsMaximized);
    ASSERT_NE(dialog.Width(), 400);  // it covers the work area
    const core::TQvParameters& stored = *FCache->Stored.at(u"CustModalDlg\\TestDialog\\");
    EXPECT_EQ(stored.ParamAsInteger(u"FW", 0), 400);
    EXPECT_EQ(stored.ParamAsInteger(u"FH", 0), 300);
    const core::TQvParameter* edits = stored.ParamByName(u"RollComboEdits");
    ASSERT_NE(edits, nullptr);
    EXPECT_EQ(edits->AsList()->ParamAsString(u"Edit1", u""), u"kód");
  }
  TTestDialog again(true);
  again.InitContext(FContext.As<core::IQvContext>());
  while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
  FWs.PressKey(vcl::VK_ESCAPE);
  Show(again);
  qcl::SetFormHooks(old);
  ASSERT_GE(TRollRecorder::Calls.size(), 2u);
  EXPECT_EQ(TRollRecorder::Calls[0], "save TestDialog []");
  EXPECT_EQ(TRollRecorder::Calls[1], "load TestDialog [] 1");
}

// A settings failure becomes the dialog's message, but a lost backend connection is not hidden
// behind it: it reaches whoever shows the dialog.
struct TFailingRollHooks {
  static inline std::function<void()> OnLoad, OnSave;
  static void Load(core::TQvParameters&, vcl::TWinControl&, vcl::StringView) {
    if (auto fail = std::exchange(OnLoad, nullptr)) fail();
  }
  static void Save(core::TQvParameters&, vcl::TWinControl&, vcl::StringView) {
    if (auto fail = std::exchange(OnSave, nullptr)) fail();
  }
};

struct TExceptionRecorder : vcl::TObject {
  std::vector<String> Classes;
  void Record(vcl::TObject*, const vcl::Exception& E) { Classes.push_back(E.ClassName()); }
};

TEST_F(ModalDialogTest, ALostBackendConnectionIsNotHiddenBehindTheSettingsMessage) {
  qcl::TQvFormHooks hooks;
  hooks.LoadRollComboEdits = &TFailingRollHooks::Load;
  hooks.SaveRollComboEdits = &TFailingRollHooks::Save;
  const qcl::TQvFormHooks old = qcl::SetFormHooks(hooks);
  TExceptionRecorder recorder;
  vcl::Application()->OnException = vcl::TExceptionEvent(&recorder, &TExceptionRecorder::Record);
  const auto drain = [&] {
    while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
  };
  auto& stored = FCache->Stored[u"CustModalDlg\\TestDialog\\"];
  stored = std::make_unique<core::TQvParameters>();
  stored->GetOrCreateParam(core::dtList, u"RollComboEdits");

  {  // applying the stored settings: the one who shows the dialog hears of it
    TFailingRollHooks::OnLoad = [] { throw backend::ETCPDisconnected(u"connection lost"); };
    TTestDialog dialog;
    dialog.InitContext(FContext.As<core::IQvContext>());
    FWs.PressKey(vcl::VK_ESCAPE);
    FWs.PressKey(vcl::VK_ESCAPE);
    EXPECT_THROW(Show(dialog), backend::ETCPDisconnected);
    drain();
  }
  {  // collecting them on closing: the same
    TFailingRollHooks::OnSave = [] { throw backend::ETCPError(u"malformed frame"); };
    TTestDialog dialog;
    dialog.InitContext(FContext.As<core::IQvContext>());
    FWs.PressKey(vcl::VK_RETURN);
    FWs.PressKey(vcl::VK_ESCAPE);
    FWs.PressKey(vcl::VK_ESCAPE);
    EXPECT_THROW(Show(dialog), backend::ETCPError);
    EXPECT_FALSE(dialog.Visible());
    drain();
  }
  {  // any other failure is the dialog's message, and the dialog closes
    TFailingRollHooks::OnSave = [] { throw vcl::Exception(u"no room"); };
    TTestDialog dialog;
    dialog.InitContext(FContext.As<core::IQvContext>());
    FWs.PressKey(vcl::VK_RETURN);
    FWs.PressKey(vcl::VK_RETURN);  // closes the message box
    EXPECT_EQ(Show(dialog), vcl::mrOk);
    drain();
  }
  EXPECT_TRUE(recorder.Classes.empty()) << "nothing went past the dialog's caller";
  vcl::Application()->OnException = nullptr;
  qcl::SetFormHooks(old);
}

// The frames docked in the dialog live with it: its controller gets the dialog's contexts, shows the
// frames when the dialog is shown, keeps their settings in the dialog's stored list and disposes of
// them when the dialog goes.
constexpr vcl::TGUID kDetailForm = vcl::GuidOf("{AAAAAAAA-0000-0000-0000-000000000001}");

TEST_F(ModalDialogTest, TheFramesAreShownSavedThroughAndFreedWithTheDialog) {
  frametest::Log log;
  auto factory = vcl::New<frametest::TFakeFactory>(&log);
  factory->tags[kDetailForm] = "A";
  auto app = vcl::New<qrl::TQvApplicationContext>();
  app->RegisterExtension(qcl::IQvClassIdFactory::IID, vcl::IPtr<vcl::IInterface>(factory));
  vcl::TScopeExit dispose([&] {
    app->Dispose();
    for (auto& f : factory->made) f->controller = nullptr;
  });
  FContext->FApp = app.As<qrl::IQvApplicationContext>();
  const auto has = [&](const std::string& AEntry) { return std::find(log.begin(), log.end(), AEntry) != log.end(); };

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    log.clear();
    {
      TTestDialog dialog(true);
      dialog.InitContext(FContext.As<core::IQvContext>());
      EXPECT_EQ(dialog.FrameController().As<qrl::IQvAppContext>()->GetAppContext(), FContext->FApp);
      dialog.FrameController()->Add(u"Detail", vcl::New<frametest::TFakeDock>().As<qcl::IQvWinControl>(),
                                    kDetailForm, {}, nullptr, vcl::GUID_NULL, nullptr);
      EXPECT_FALSE(has("A.Activate")) << "nothing is made before the dialog shows";
      if (round == 1) dialog.SetWidth(dialog.Width() + 10);  // something to save in the second round
      FWs.PressKey(vcl::VK_ESCAPE);
      Show(dialog);
      EXPECT_TRUE(dialog.FrameController()->GetIsInteractive());
      EXPECT_TRUE(has("A.Dock"));
      EXPECT_TRUE(has("A.Activate"));
      EXPECT_TRUE(has("A.SaveProperties"));
      // The second dialog finds what the first one's frame stored.
      EXPECT_EQ(has("A.LoadProperties saved-A"), round == 1);
      EXPECT_FALSE(has("A.Dispose"));
    }
    EXPECT_TRUE(has("A.Dispose")) << "the dialog's frames go with it";
    while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
  }
}

// A frame's form closes the dialog for good as the dialog shows it (its docking ends in Close):
// the dialog, its frame controller and the frames go, and the showing stops without touching them
// - also when other frames, or a nested controller's frames, were still to come.
TEST_F(ModalDialogTest, AFrameFormThatFreesTheDialogAsItShowsEndsTheShowingUntouched) {
  constexpr vcl::TGUID kOtherForm = vcl::GuidOf("{BBBBBBBB-0000-0000-0000-000000000002}");
  struct Case {
    const char* what;
    bool second;  // a second frame after the one that closes
    bool nested;  // a nested controller with a frame of its own
  };
  const Case cases[] = {{"the only frame", false, false},
                        {"a frame before another", true, false},
                        {"a frame before a nested controller's", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frametest::Log log;
    auto factory = vcl::New<frametest::TFakeFactory>(&log);
    factory->tags[kDetailForm] = "A";
    factory->tags[kOtherForm] = "B";
    auto app = vcl::New<qrl::TQvApplicationContext>();
    app->RegisterExtension(qcl::IQvClassIdFactory::IID, vcl::IPtr<vcl::IInterface>(factory));
    auto* dialog = new TTestDialog();
    vcl::TScopeExit dispose([&] {
      vcl::TComponent::Free(dialog);
      app->Dispose();
      for (auto& f : factory->made) f->controller = nullptr;
    });
    dialog->ConnectToAppContext(app.As<qrl::IQvApplicationContext>());
    const auto dock = [] { return vcl::New<frametest::TFakeDock>().As<qcl::IQvWinControl>(); };
    dialog->FrameController()->Add(u"Detail", dock(), kDetailForm, {}, nullptr, vcl::GUID_NULL, nullptr);
    if (c.second) dialog->FrameController()->Add(u"Other", dock(), kOtherForm, {}, nullptr, vcl::GUID_NULL, nullptr);
    if (c.nested)
      dialog->FrameController()->New()->Add(u"Other", dock(), kOtherForm, {}, nullptr, vcl::GUID_NULL, nullptr);
    factory->afterDocked = [&dialog] { std::exchange(dialog, nullptr)->Free(); };
    dialog->Show();
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(dialog, nullptr) << "the form closed the dialog";
    ASSERT_EQ(factory->made.size(), 1u) << "no frame was made after the dialog went";
    EXPECT_EQ(log.back(), "A.Dispose") << "nothing reached the form after it went with the dialog";
  }
}

TEST_F(ModalDialogTest, TheApplicationContextComesFromTheContextOrFailsWithError1553) {
  TTestDialog alone;
  try {
    alone.GetAppContext();
    ADD_FAILURE() << "no application context: an error";
  } catch (const core::QvError& e) {
    EXPECT_EQ(e.ErrorCode(), 1553);
    EXPECT_EQ(e.Severity(), core::esFatal);
    EXPECT_EQ(e.Message(), u"Aplikační kontext není k dispozici!");
  }
  EXPECT_THROW(alone.GetObjectSpace(), vcl::EAssertionFailed);

  auto app = vcl::New<qrl::TQvApplicationContext>();
  vcl::TScopeExit dispose([&] { app->Dispose(); });
  FContext->FApp = app.As<qrl::IQvApplicationContext>();
  TTestDialog dialog;
  dialog.InitContext(FContext.As<core::IQvContext>());
  EXPECT_EQ(dialog.GetAppContext(), FContext->FApp);
  EXPECT_NO_THROW(dialog.GetObjectSpace());
  auto other = vcl::New<qrl::TQvApplicationContext>();
  vcl::TScopeExit disposeOther([&] { other->Dispose(); });
  dialog.ConnectToAppContext(other.As<qrl::IQvApplicationContext>());
  EXPECT_EQ(dialog.GetAppContext(), other.As<qrl::IQvApplicationContext>());
  EXPECT_EQ(dialog.FrameController().As<qrl::IQvAppContext>()->GetAppContext(),
            other.As<qrl::IQvApplicationContext>());
}

// The redraw message paints the shown dialog and each of its windows again before it returns,
// without the message loop running.
TEST_F(ModalDialogTest, TheRedrawMessagePaintsTheDialogAndAllItsWindowsAtOnce) {
  TTestDialog dialog;
  dialog.Show();
  vcl::Application()->ProcessMessages();
  FWs.ClearPaintLog();
  dialog.Perform(qcl::WM_QVREDRAW);
  std::set<String> windows;
  for (const String& line : FWs.PaintLog()) windows.insert(line.substr(0, line.find(u": ")));
  for (vcl::TWinControl* window : std::initializer_list<vcl::TWinControl*>{dialog.pnClient, dialog.pnBottom,
                                                                          dialog.btnOK, dialog.btnCancel})
    EXPECT_TRUE(windows.count(window->Name())) << vcl::StringToUtf8(window->Name());
  // The dialog's own background, the only window of its client size.
  const String whole = u": FillRect 0,0," + vcl::IntToStr(dialog.ClientWidth()) + u"," + vcl::IntToStr(dialog.ClientHeight());
  EXPECT_TRUE(std::any_of(FWs.PaintLog().begin(), FWs.PaintLog().end(),
                          [&](const String& ALine) { return ALine.find(whole) != String::npos; }));
  dialog.Hide();
}

/// An invisible form hosted in another one.
class THostedForm : public vcl::TForm, public qcl::IQvHostedForm {
  VCL_CLASS(THostedForm, vcl::TForm)
 public:
  THostedForm(vcl::TCustomForm* AHost) : vcl::TForm(nullptr), FHost(AHost) {}
  vcl::TCustomForm* GetHostForm(bool) override { return FHost; }

 private:
  vcl::TCustomForm* FHost;
};

struct TActiveFormRecorder : vcl::TObject {
  std::vector<vcl::TRect> MessageBoxes;
  void Changed(vcl::TObject*) {
    if (auto* form = dynamic_cast<qcl::TQCLMessageBoxForm*>(vcl::Screen()->ActiveCustomForm()))
      MessageBoxes.push_back(form->BoundsRect());
  }
};

// A message asked for while the dialog is not shown yet appears over the form that hosts the
// dialog's owner: on that form's monitor.
TEST_F(ModalDialogTest, AMessageBeforeTheDialogShowsAppearsOverTheHostOfItsOwner) {
  FWs.SetMonitors({{vcl::TRect{0, 0, 1920, 1080}, vcl::TRect{0, 0, 1920, 1040}},
                   {vcl::TRect{1920, 0, 3840, 1080}, vcl::TRect{1920, 0, 3840, 1040}}});
  vcl::TForm host(nullptr);
  host.SetBounds(2000, 100, 600, 400);
  host.Show();
  vcl::TForm active(nullptr);  // the active form stands on the first monitor
  active.SetBounds(100, 100, 300, 200);
  active.Show();
  THostedForm owner(&host);
  TActiveFormRecorder recorder;
  vcl::Screen()->OnActiveFormChange = vcl::TNotifyEvent(&recorder, &TActiveFormRecorder::Changed);
  vcl::TScopeExit unhook([] { vcl::Screen()->OnActiveFormChange = nullptr; });
  for (vcl::TComponent* dialogOwner : {static_cast<vcl::TComponent*>(&owner), static_cast<vcl::TComponent*>(nullptr)}) {
    SCOPED_TRACE(dialogOwner ? "hosted owner" : "no owner");
    recorder.MessageBoxes.clear();
    TTestDialog dialog(false, dialogOwner);
    dialog.InitContext(FContext.As<core::IQvContext>());
    dialog.OnLoading = [&] {
      dialog.MessageDialog(u"Pozor", u"Zpráva", core::mdInformation, core::mdbOk, 0, 0, false);
    };
    FWs.PressKey(vcl::VK_RETURN);  // the message
    FWs.PressKey(vcl::VK_ESCAPE);  // the dialog
    Show(dialog);
    ASSERT_FALSE(recorder.MessageBoxes.empty());
    EXPECT_EQ(recorder.MessageBoxes.front().Left >= 1920, dialogOwner != nullptr) << recorder.MessageBoxes.front().Left;
    while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
  }
}

/// A dialog with an edit in its client panel that refuses to give up the focus while Refuse is set.
class TRefusingDialog : public TTestDialog {
  VCL_CLASS(TRefusingDialog, TTestDialog)
 public:
  TRefusingDialog() {
    Edit = new qcl::TQvEdit(this);
    Edit->SetParent(pnClient);
    Edit->SetAlign(vcl::alClient);
    Edit->OnExit = vcl::TNotifyEvent(this, &TRefusingDialog::EditExit);
    SetActiveControl(Edit);
  }
  qcl::TQvEdit* Edit = nullptr;
  bool Refuse = true;

 private:
  void EditExit(vcl::TObject*) {
    if (Refuse) Edit->SetFocus();
  }
};

TEST_F(ModalDialogTest, OkLeavesTheDialogOpenWhileAControlKeepsTheFocus) {
  TRefusingDialog dialog;
  // Enter twice (the default button clicked), then Escape: the edit never let the focus go to OK.
  FWs.PressKey(vcl::VK_RETURN);
  FWs.PressKey(vcl::VK_RETURN);
  FWs.PressKey(vcl::VK_ESCAPE);
  EXPECT_EQ(Show(dialog), vcl::mrCancel);
  EXPECT_EQ(dialog.Validations, 0);
  // The client panel keeps its 5 pixels of border round the dialog's own controls.
  EXPECT_EQ(dialog.Edit->Left(), 5);
  EXPECT_EQ(dialog.Edit->Top(), 5);
  EXPECT_EQ(dialog.Edit->Width(), dialog.pnClient->ClientWidth() - 10);
}

// Enter clicks OK without the press moving the focus first: OK takes it then, and the edit's OnExit
// may close the dialog for good. The modal loop ends, and nothing of the freed dialog is touched.
TEST_F(ModalDialogTest, EnterWhoseFocusChangeFreesTheDialogEndsItWithoutTouchingIt) {
  vcl::TForm* dialog = new TTestDialog;
  auto* owner = static_cast<TTestDialog*>(dialog);
  auto* edit = new qcl::TQvEdit(owner);
  edit->SetParent(owner->pnClient);
  edit->SetBounds(10, 10, 100, 21);
  owner->SetActiveControl(edit);
  mvtest::TFormCloser closer(&dialog);
  edit->OnExit = {&closer, &mvtest::TFormCloser::Close};
  FWs.PressKey(vcl::VK_RETURN);
  EXPECT_EQ(qcl::QCLDialog::ShowModal(owner, static_cast<vcl::TCustomForm*>(nullptr)), vcl::mrCancel);
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(dialog, nullptr);
  while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
}

// The dialog's own OnCloseQuery may refuse the close: Escape then leaves the dialog open (and OK
// is not validated), until the handler lets it go.
TEST_F(ModalDialogTest, AnOnCloseQueryThatRefusesKeepsTheDialogOpen) {
  struct TVeto : vcl::TObject {
    int Asked = 0;
    void Query(vcl::TObject*, bool& ACanClose) { ACanClose = ++Asked > 1; }
  } veto;
  TTestDialog dialog;
  dialog.OnCloseQuery = {&veto, &TVeto::Query};
  FWs.PressKey(vcl::VK_RETURN);  // refused: stays open
  FWs.PressKey(vcl::VK_ESCAPE);  // let go
  EXPECT_EQ(Show(dialog), vcl::mrCancel);
  EXPECT_EQ(veto.Asked, 2);
  EXPECT_EQ(dialog.Validations, 0) << "a refused close is not validated";
  while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
}

// A handler of the closing (OnCloseQuery or OnClose) may free the dialog for good: the modal loop
// ends with Cancel and touches nothing of it.
TEST_F(ModalDialogTest, AClosingHandlerThatFreesTheDialogEndsItWithoutTouchingIt) {
  for (const bool onClose : {false, true}) {
    SCOPED_TRACE(onClose ? "OnClose" : "OnCloseQuery");
    vcl::TForm* dialog = new TTestDialog;
    auto* shown = static_cast<TTestDialog*>(dialog);
    mvtest::TFormCloser closer(&dialog);
    struct TQueryCloser : vcl::TObject {
      mvtest::TFormCloser* Closer;
      void Query(vcl::TObject*, bool&) { Closer->Close(); }
      void Close(vcl::TObject*, vcl::TCloseAction&) { Closer->Close(); }
    } handler;
    handler.Closer = &closer;
    if (onClose) shown->OnClose = {&handler, &TQueryCloser::Close};
    else shown->OnCloseQuery = {&handler, &TQueryCloser::Query};
    FWs.PressKey(vcl::VK_RETURN);
    EXPECT_EQ(qcl::QCLDialog::ShowModal(shown, static_cast<vcl::TCustomForm*>(nullptr)), vcl::mrCancel);
    EXPECT_EQ(closer.Count, 1);
    while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
  }
}

// A code-list edit whose restored layout makes its handler close the dialog for good, before the
// dialog shows: the service ends the call with Cancel and touches nothing of the freed dialog.
TEST_F(ModalDialogTest, ADialogFreedWhileItsSettingsComeBackIsNotShown) {
  qcl::TQvFormHooks hooks;
  hooks.LoadRollComboEdits = &TFailingRollHooks::Load;
  const qcl::TQvFormHooks old = qcl::SetFormHooks(hooks);
  vcl::TScopeExit restore([&] { qcl::SetFormHooks(old); });
  vcl::TForm* parent = new vcl::TForm(static_cast<vcl::TComponent*>(nullptr));
  vcl::TScopeExit freeParent([&] { parent->Free(); });
  parent->SetBounds(100, 100, 400, 300);
  parent->Show();
  {
    qcl::TModalDialog stored(nullptr);
    stored.InitContext(FContext.As<core::IQvContext>());
    FWs.PressKey(vcl::VK_RETURN);
    ASSERT_EQ(qcl::QCLDialog::ShowModal(&stored, parent), vcl::mrOk);  // the settings the next dialog finds
  }
  while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
  vcl::TForm* dialog = new qcl::TModalDialog(nullptr);
  auto* shown = static_cast<qcl::TModalDialog*>(dialog);
  shown->InitContext(FContext.As<core::IQvContext>());
  mvtest::TFormCloser closer(&dialog);
  TFailingRollHooks::OnLoad = [&closer] { closer.Close(); };
  EXPECT_EQ(qcl::QCLDialog::ShowModal(shown, parent), vcl::mrCancel);
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(dialog, nullptr);
  EXPECT_TRUE(parent->Enabled());
}

/// A dialog whose combo box, bound to a field, is filled by the dialog's own FillComboBox.
class TComboDialog : public TTestDialog {
  VCL_CLASS(TComboDialog, TTestDialog)
 public:
  explicit TComboDialog(vcl::TDataSource* ASource) {
    Combo = new qcl::TQCLComboBox(this);
    Combo->SetParent(pnClient);
    Combo->SetBounds(10, 10, 150, 21);
    Combo->SetDataSource(ASource);
    Combo->SetDataField(u"Kind");
    const String items[] = {u"Tuzemský", u"Zahraniční"};
    FillComboBox(Combo, items, 0);
    FillComboBox(nullptr, items, 0);  // no combo box: nothing happens
    SetActiveControl(Combo);
  }
  qcl::TQCLComboBox* Combo = nullptr;
};

TEST_F(ModalDialogTest, FillComboBoxGivesABoundComboBoxItsItemsWithTheirIndexesAsValues) {
  qcltest::TProtectedDataDouble data{u""};
  data.FieldDefs().Add(u"Kind", vcl::ftString, 5);
  data.Open();
  data.AppendRecord({vcl::Variant(u"0")});
  vcl::TDataSource source;
  source.SetDataSet(&data);
  TComboDialog dialog(&source);
  EXPECT_EQ(dialog.Combo->Items()->Count(), 2);
  EXPECT_EQ(dialog.Combo->Values()->Count(), 2);
  // The user moves to the second item and confirms: the field holds that item's index.
  FWs.PressKey(vcl::VK_DOWN);
  FWs.PressKey(vcl::VK_RETURN);
  EXPECT_EQ(Show(dialog), vcl::mrOk);
  EXPECT_EQ(dialog.Combo->ItemIndex(), 1);
  EXPECT_EQ(data.FieldByName(u"Kind").AsString(), u"1");
  data.Close();
}

}  // namespace
