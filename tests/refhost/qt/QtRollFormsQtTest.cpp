// The roll forms of the reference host on the Qt window plugin (offscreen): the popup roll form over
// the banks with the row the typed "08" selected, a code-list edit whose button opens that form
// modally over its own form and takes the chosen bank, and a site-container form with the roll
// docked, whose answer reaches the asking label as message 1690 once a row is chosen. Pictures
// under the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include "QtTestSupport.h"
#include "base/Utf.h"
#include "businessui/MenuMerger.h"
#include "businessui/QvCustRollComboEdit.h"
#include "businessui/QvShowRoll.h"
#include "businessui/RollForms.h"
#include "businessui/SiteRequests.h"
#include "businessui/SiteTestSupport.h"
#include "components/WindowedUI.h"
#include "core/HeadlessUI.h"
#include "core/Params.h"
#include "refhost/RefContext.h"
#include "refhost/RefRoll.h"
#include "refhost/RefRollSite.h"
#include "runtime/QvApplicationContext.h"
#include "ui/ListView.h"
#include "ui/StdLabels.h"
#include "ui/WindowSystem.h"

namespace {

using namespace vcl;

// The ID under which SetUp registers the scripted roll; the modal test registers the banks' own
// roll under refhost::kBanksRollClassID.
const TGUID kBanks = GuidOf("{4B414E4B-0000-4000-8000-000000000001}");
const TGUID kAsking = GuidOf("{A5C1D2E3-0000-4000-8000-000000000002}");

/// A label that shows the answer of a docked roll.
class TAnswerLabel : public TLabel {
  VCL_CLASS(TAnswerLabel, TLabel)
  VCL_MESSAGE_HANDLERS(TAnswerLabel, TLabel, {businessui::WM_QV_SITEREQUEST, &TAnswerLabel::WMAnswer})
 public:
  explicit TAnswerLabel(TComponent* AOwner) : TLabel(AOwner) {}
  // Takes the request out of the message and writes the chosen code and name into the caption. A
  // message without a request, or one whose result is false, leaves the caption as it was. A
  // parameter that is absent counts as empty text.
  void WMAnswer(TMessage& M) {
    auto request = businessui::ValidateRequestOf(M);
    if (!request || !request->GetResult()) return;
    SetCaption(u"Banka: " + request->GetParams()->ParamAsString(u"_Text", u"") + u"  " +
               request->GetParams()->ParamAsString(u"Name", u""));
  }
};

/// The picture of the top-level window titled ATitle (its object name may be fixed before the form
/// got its name).
void Shoot(const char16_t* ATitle, const char* AFile) {
  // Handling one message can post others, such as those for layout and painting, so several passes
  // are made before the picture is taken.
  for (int i = 0; i < 5; ++i) Application()->ProcessMessages();
  QWidget* top = nullptr;
  const QString title = QString::fromStdU16String(ATitle);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == title) top = w;
  // A failed ASSERT leaves only this function: the test is marked as failed, but the caller goes
  // on with its next line.
  ASSERT_NE(top, nullptr) << StringToUtf8(ATitle);
  ASSERT_TRUE(top->grab().toImage().save(QString::fromStdString((qttest::ShotDir() / AFile).string())));
}

// SetUp installs the window system first, then the units, and then registers the roll and its site
// class with the context. The members go only after TearDown, in reverse order of declaration, so
// the context and the rolls are released while the window system is still installed.
class QtRollForms : public ::testing::Test {
 protected:
  void SetUp() override {
    String error;
    FSystem = LoadNativeWindowSystem(error);
    ASSERT_NE(FSystem, nullptr) << StringToUtf8(error);
    FInstalled = std::make_unique<TScopedWindowSystem>(FSystem);
    qrl::InitializeAppContextUnit();
    core::InitializeParamsUnit();  // the layouts are stored as parameter lists
    FCache = New<refhost::TRefCompanyCache>(Utf8ToString((qttest::ShotDir() / "refhost_company.dat").string()));
    FContext = New<refhost::TRefContext>(IPtr<core::IQvCompanyCache>(static_cast<core::IQvCompanyCache*>(FCache.get())));
    businessui::InitializeMenuMergerUnit();
    businessui::InitializeSiteRequestMessangerUnit();
    businessui::InitializeQvShowRollUnit();
    // Names the class of the roll's window; the context makes it with the factory registered below
    // under the same ID.
    FRoll->FSiteClassID = refhost::CRefRollSiteCLSID;
    FContext->RegisterRoll(kBanks, [this](Integer) { return IPtr<dynsql::IQvRoll>(static_cast<dynsql::IQvRoll*>(FRoll.get())); });
    FContext->RegisterClass(refhost::CRefRollSiteCLSID, [this](const IPtr<core::IQvContext>& AContext) {
      auto made = New<refhost::TRefRollSite>(AContext, refhost::BankRows());
      // Remembers the site made last, without owning it, so that a test can choose a row in it.
      FSite = made.get();
      return IPtr<core::IQvContextualObject>(static_cast<core::IQvContextualObject*>(made.get()));
    });
  }
  void TearDown() override {
    // Detaches the site from the scripted roll while the units are still up; the roll itself lives
    // on until the fixture is destroyed.
    FRoll->FSite = nullptr;
    // Lets messages still queued be handled before the units they may need are finalized.
    Application()->ProcessMessages();
    businessui::FinalizeQvShowRollUnit();
    businessui::FinalizeSiteRequestMessangerUnit();
    businessui::FinalizeMenuMergerUnit();
    qrl::FinalizeAppContextUnit();
  }
  IPtr<core::IQvContext> Context() { return IPtr<core::IQvContext>(static_cast<core::IQvContext*>(FContext.get())); }

  IWindowSystem* FSystem = nullptr;
  std::unique_ptr<TScopedWindowSystem> FInstalled;
  // Declared before FInstalledUi, which is given its address and must be destroyed first.
  core::TQvHeadlessUIBackend FUi;
  core::TQvScopedUIBackend FInstalledUi{&FUi};
  // Has to stand before FRoll, whose initializer uses it.
  sitetest::TCallLog FLog;
  // made in SetUp, once the parameter lists the layouts are stored as can be read
  IPtr<refhost::TRefCompanyCache> FCache;
  IPtr<refhost::TRefContext> FContext;
  IPtr<sitetest::TScriptedRoll> FRoll = New<sitetest::TScriptedRoll>(FLog);
  refhost::TRefRollSite* FSite = nullptr;
};

// Puts the form together by hand, without a context looking up the roll: the site gets its
// request, the form gets the site, and only then is it placed and shown.
TEST_F(QtRollForms, PopupRollFormOverTheBanks) {
  auto made = New<refhost::TRefRollSite>(Context(), refhost::BankRows());
  auto request = New<businessui::TQvValidateRequest>();
  request->GetParams()->GetOrCreateParam(core::dtString, u"_Text")->SetAsString(u"08");
  // Given before the form takes the site, so the typed 08 is known when the list is first shown.
  made->InitRequest(request->AsSiteRequest());
  auto* form = new businessui::TRollPopupForm(nullptr);
  form->InitSite(IPtr<core::IQvSite>(static_cast<core::IQvSite*>(made.get())), u"");
  // The rectangle stands for the field the form belongs to: 200 wide and 22 high, with its left
  // top corner at (120, 80).
  form->NormalizePosition(TRect{120, 80, 320, 102});
  form->SetCaption(u"Banky");
  form->Show();
  EXPECT_EQ(made->List()->ItemIndex(), refhost::BankRows()->FindCode(u"08"));
  Shoot(u"Banky", "qt_roll_popup.png");
  form->Free();
}

// DoButtonClick returns only after the roll form has closed, so the user's part is played by a
// timer that fires inside the modal loop.
TEST_F(QtRollForms, CodeListEditButtonOpensThePopupRollFormAndTakesTheChoice) {
  // the modal pass runs the component library's own message loop on the Qt windows
  qcl::TQvWindowedUIBackend windowed;
  // Replaces the fixture's headless backend until the end of this test.
  core::TQvScopedUIBackend windowedInstalled(&windowed);
  // The roll is held by the lambda itself, so it lives as long as the factory stays registered.
  FContext->RegisterRoll(refhost::kBanksRollClassID,
                        [banks = refhost::NewBanksRoll()](Integer) { return banks.As<dynsql::IQvRoll>(); });
  FContext->RegisterClass(refhost::kBanksRollClassID, [this](const IPtr<core::IQvContext>& AContext) {
    auto made = New<refhost::TRefRollSite>(AContext, refhost::BankRows());
    FSite = made.get();
    return IPtr<core::IQvContextualObject>(static_cast<core::IQvContextualObject*>(made.get()));
  });

  auto* form = new TForm(nullptr);
  form->SetName(u"PaymentForm");
  form->SetCaption(u"Bankovní spojení");
  form->SetBounds(40, 40, 520, 110);
  auto* caption = new TLabel(form);
  caption->SetParent(form);
  caption->SetBounds(16, 24, 70, 17);
  caption->SetCaption(u"Banka");
  auto* name = new TLabel(form);
  name->SetParent(form);
  name->SetBounds(212, 24, 280, 17);
  auto* edit = new businessui::TQvCustRollComboEdit(form);
  edit->SetName(u"edBank");
  edit->SetParent(form);
  edit->SetBounds(90, 20, 110, 23);
  edit->SetClassID(refhost::kBanksRollClassID);
  // Without suggestions the typed 03 opens no drop-down list that could get in the way of the roll
  // form.
  edit->SetWhisperer(false);
  IPtr<core::IQvContext> editContext = Context();
  edit->OnGetContext = [editContext](TObject*) { return editContext; };
  edit->SetConnectedControl(name);
  edit->SetConnectedControlField(u"Name");
  form->Show();
  // Only the start of a code: the roll form has to select 0300 from it.
  edit->SetText(u"03");
  Application()->ProcessMessages();

  // While the roll form runs modally: its picture over the edit's form, then the user's choice.
  bool shot = false;
  String selectedCode;
  QTimer robot;
  // Captures the locals by reference, so the timer must not fire once they are gone. A tick that
  // comes before the form, the site and its list all exist does nothing, and the next one 50 ms
  // later tries again.
  QObject::connect(&robot, &QTimer::timeout, [&] {
    QWidget* rollForm = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == QStringLiteral("Banky")) rollForm = w;
    if (!rollForm || !FSite || !FSite->List()) return;
    // Stopped before the picture and the choice, so that no further tick can choose a second time.
    robot.stop();
    shot = qttest::Screen(qttest::FindWidget("PaymentForm"), {rollForm})
               .save(QString::fromStdString((qttest::ShotDir() / "qt_roll_combo_button_popup.png").string()));
    // Read before Choose, which ends the modal pass. Without a selected row selectedCode stays
    // empty and the check after the pass fails.
    const Integer row = FSite->List()->ItemIndex();
    if (row >= 0) selectedCode = refhost::BankRows()->Row(row).Code;
    FSite->Choose(row);
  });
  // Has to run before the click, since nothing after DoButtonClick is reached while the form is
  // open.
  robot.start(50);
  edit->DoButtonClick();
  // Needed when the pass ended without the roll form being found, as the timer is then still
  // running.
  robot.stop();

  EXPECT_TRUE(shot) << "the roll form was shown while the button's pass ran";
  EXPECT_EQ(StringToUtf8(selectedCode), "0300") << "the typed code selected its bank";
  // The edit keeps two values for one bank: the record's ID as its data and the code 0300 as its
  // text.
  EXPECT_EQ(edit->DataText(), u"0000000009") << "the chosen bank is the roll's record";
  EXPECT_EQ(StringToUtf8(edit->Text()), "0300");
  EXPECT_EQ(StringToUtf8(name->Caption()), "ČSOB (CZ)");
  Shoot(u"Bankovní spojení", "qt_roll_combo_button_chosen.png");
  form->Free();
}

// Here no modal loop runs: the call returns at once, the docked form stays open, and the label
// named in the parameters receives the answer.
TEST_F(QtRollForms, DockedRollAnswersAsynchronously) {
  auto active = New<refhost::TRefActiveSiteService>();
  active->SetActiveSiteID(kAsking);
  auto provider = New<refhost::TRefSiteContainerProvider>();
  FContext->Services().Register(core::CQvActiveSiteServiceKey, active);
  FContext->Services().Register(core::CQvSiteContainerProviderKey, provider);

  auto* asking = new TForm(nullptr);
  asking->SetName(u"AskingForm");
  asking->SetCaption(u"Platební příkaz");
  asking->SetBounds(40, 40, 420, 120);
  auto* answer = new TAnswerLabel(asking);
  answer->SetParent(asking);
  answer->SetBounds(16, 24, 380, 20);
  answer->SetCaption(u"Banka: (vybírá se v roletce)");
  asking->Show();

  core::TQvParameters params;
  params.GetOrCreateParam(core::dtString, u"_Text")->SetAsString(u"03");
  params.GetOrCreateParam(core::dtBoolean, u"_Detailed")->SetAsBoolean(true);
  // The object the answer is sent to; the label must therefore live until a row is chosen.
  params.GetOrCreateParam(core::dtObject, u"_AsyncRequestObject")->SetAsObject(answer);
  // False means that nothing has been chosen yet, not that the roll failed to open; the docked
  // form is checked next.
  EXPECT_FALSE(businessui::ShowRollByCLSID(Context(), asking, kBanks, &params, 6, u""));
  businessui::TSiteContainerForm* docked = provider->SlotForm(0);
  ASSERT_NE(docked, nullptr);
  // Placed beside the asking form, which ends at 40 + 420 = 460, so the two don't overlap.
  docked->SetBounds(480, 40, 460, 360);
  docked->SetCaption(u"Banky (ukotvená roletka)");
  Shoot(u"Banky (ukotvená roletka)", "qt_site_container_docked_roll.png");

  ASSERT_NE(FSite, nullptr);
  // Takes the row already selected from the typed 03. No messages are pumped before the next
  // check, so the answer has to reach the label within this call.
  FSite->Choose(FSite->List()->ItemIndex());
  EXPECT_EQ(answer->Caption(), u"Banka: 0300  ČSOB (CZ)");
  Shoot(u"Platební příkaz", "qt_roll_answer_1690.png");
  asking->Free();
}

}  // namespace
