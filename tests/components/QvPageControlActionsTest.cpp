// The frame-hosting page control's page rules: which page an action's category names, the current
// page when no page is active, ShowPage of the page that is current already, and SetPageVisible
// with a veto (it answers False and changes nothing) or on the active page (the previous page
// takes over first); the page control's own painting of side and bottom tabs; the frames kept by
// its sheets, its actions, navigators and first focus as pages change.
#include "components/QvPageControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "FormCloser.h"
#include "QclTestSupport.h"
#include "components/FrameController.h"
#include "components/QvDBNavigator.h"
#include "components/QCLActionListController.h"
#include "components/QCLMultiAction.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"
#include "base/Exceptions.h"
#include "base/Utf.h"

namespace {

using vcl::Integer;

struct CategoryCase {
  const char16_t* category;
  const char16_t* page;
  bool names;
};

TEST(QvPageControlCategory, WhichPagesACategoryNames) {
  const CategoryCase cases[] = {
      {u"Orders;Items", u"orders", true},
      {u"Orders;Items", u"ITEMS", true},
      {u"*", u"anything", true},
      {u"Orders,*", u"Orders", true},
      {u"Orders,*", u"Items", false},  // the asterisk separates there
      {u"", u"Orders", false},
      {u" ;Orders; ", u"Orders", true},
      {u"Orders Items", u"Items", true},
      {u"Ord", u"Orders", false},
      {u"a(b)c[d]{e}", u"e", true},
      {u"Orders\u00A7Items", u"Items", true},
      {u"Orders\r\nItems", u"Items", true},
  };
  for (const CategoryCase& c : cases) {
    SCOPED_TRACE(qcltest::U8(c.category) + " / " + qcltest::U8(c.page));
    EXPECT_EQ(qcl::TQvPageControl::CategoryNamesPage(c.category, c.page), c.names);
  }
}

TEST(QvPageControlUnit, TheUnitRegistersThePageControlAndItsSheetsByName) {
  qcl::InitializeQvPageControlUnit();
  qcl::InitializeQvPageControlUnit();
  EXPECT_EQ(vcl::GetClass(u"TQvPageControl"), qcl::TQvPageControl::StaticClass());
  EXPECT_EQ(vcl::GetClass(u"tqvtabsheet"), qcl::TQvTabSheet::StaticClass());
  qcl::FinalizeQvPageControlUnit();
  EXPECT_NE(vcl::GetClass(u"TQvPageControl"), nullptr) << "one start is still running";
  qcl::FinalizeQvPageControlUnit();
  EXPECT_EQ(vcl::GetClass(u"TQvPageControl"), nullptr);
  EXPECT_EQ(vcl::GetClass(u"TQvTabSheet"), nullptr);
}

/// An OnResize that closes the form for good through Closer, once it is set.
struct TResizeCloser : vcl::TObject {
  mvtest::TFormCloser* Closer = nullptr;
  void Resize(vcl::TObject*) {
    if (Closer) Closer->Close();
  }
};

class QvPageControlPagesTest : public qcltest::QclFormFixture {
 protected:
  qcl::TQvPageControl* FPages = nullptr;
  qcl::TQvTabSheet* FSheets[3] = {};
  int FChanging = 0;
  bool FVeto = false;

  void SetUp() override {
    QclFormFixture::SetUp();
    BuildPages();
  }
  /// The page control on FForm with the pages "Orders", "Items" and "Notes".
  void BuildPages() {
    FPages = new qcl::TQvPageControl(FForm);
    FPages->SetParent(FForm);
    FPages->SetBounds(0, 0, 400, 300);
    const char16_t* names[] = {u"Orders", u"Items", u"Notes"};
    for (int i = 0; i < 3; ++i) {
      FSheets[i] = new qcl::TQvTabSheet(FForm);
      FSheets[i]->SetName(names[i]);
      FSheets[i]->SetPageControl(FPages);
      FSheets[i]->SetCaption(names[i]);
    }
    FPages->OnChanging = qvcl::TTabChangingEvent(this, &QvPageControlPagesTest::Changing);
    FPages->OnSetPageVisible = qcl::TQvSetPageVisibleEvent(this, &QvPageControlPagesTest::PageVisible);
  }
 public:
  void Changing(vcl::TObject*, bool&) { ++FChanging; }
  void PageVisible(vcl::TObject*, qcl::TQvTabSheet*, bool& ACanVisible) { ACanVisible = !FVeto; }
  void Refuse(vcl::TObject*, bool& AAllow) { AAllow = false; }
  vcl::TWinControl* FFirst = nullptr;
  void FirstFocus(vcl::TObject*, qcl::TQvTabSheet*, vcl::TWinControl*& AControl) { AControl = FFirst; }
};

TEST_F(QvPageControlPagesTest, ShowPageOfTheCurrentPageAnswersTrueWithoutEvents) {
  ASSERT_TRUE(FPages->ShowPage(FSheets[1]));
  EXPECT_EQ(FPages->ActivePage(), FSheets[1]);
  const int before = FChanging;
  EXPECT_TRUE(FPages->ShowPage(FSheets[1]));
  EXPECT_EQ(FChanging, before);
  EXPECT_TRUE(FPages->ShowsCategory(u"Items;Notes"));
  EXPECT_FALSE(FPages->ShowsCategory(u"Orders"));
}

TEST_F(QvPageControlPagesTest, WithAStyleManagerTheTabCaptionsFollowTheStyleWhenPagesChangeOrComeIn) {
  // This system is no Windows Vista: the system style's padding of two no-break spaces comes off
  // whenever the page control takes stock of its pages.
  const vcl::String padded = u"Items\u00A0\u00A0";
  FSheets[1]->SetCaption(padded);
  ASSERT_TRUE(FPages->ShowPage(FSheets[1]));
  EXPECT_EQ(FSheets[1]->Caption(), padded) << "without a style manager the captions stay";
  TScopedPlatformStyle look;
  // A change of page.
  ASSERT_TRUE(FPages->ShowPage(FSheets[2]));
  EXPECT_EQ(FSheets[1]->Caption(), u"Items");
  // A page coming in makes the control take stock of its active page.
  FSheets[0]->SetCaption(u"Orders\u00A0\u00A0");
  EXPECT_EQ(FSheets[0]->Caption(), u"Orders\u00A0\u00A0") << "a caption set is not taken stock of";
  auto* extra = new qcl::TQvTabSheet(FForm);
  extra->SetPageControl(FPages);
  EXPECT_EQ(FSheets[0]->Caption(), u"Orders");
}

TEST_F(QvPageControlPagesTest, ShowPageRefusesNullAndAnotherPageControlsPage) {
  EXPECT_THROW(FPages->ShowPage(nullptr), vcl::EAssertionFailed);
  auto* other = new qcl::TQvPageControl(FForm);
  other->SetParent(FForm);
  auto* foreign = new qcl::TQvTabSheet(FForm);
  foreign->SetPageControl(other);
  ASSERT_TRUE(FPages->ShowPage(FSheets[1]));
  const int before = FChanging;
  EXPECT_FALSE(FPages->ShowPage(foreign));
  EXPECT_EQ(FPages->ActivePage(), FSheets[1]);
  EXPECT_EQ(FChanging, before) << "nothing was asked";
}

TEST_F(QvPageControlPagesTest, AVisiblePageWithAHiddenTabIsCurrentWhenNoneIsActive) {
  FPages->SetActivePage(static_cast<qvcl::TQvclTabSheet*>(nullptr));
  FSheets[0]->SetTabVisible(false);
  FSheets[0]->SetVisible(true);
  EXPECT_EQ(FPages->CurrentPage(), FSheets[0]);
  EXPECT_TRUE(FPages->ShowsCategory(u"orders"));
  FSheets[2]->SetTabVisible(false);
  FSheets[2]->SetVisible(true);
  EXPECT_EQ(FPages->CurrentPage(), nullptr);  // two such pages: none is current
}

TEST_F(QvPageControlPagesTest, SetPageVisibleWithAVetoAnswersFalseAndChangesNothing) {
  FVeto = true;
  EXPECT_FALSE(FPages->SetPageVisible(FSheets[2], false));
  EXPECT_TRUE(FSheets[2]->TabVisible());
  FVeto = false;
  EXPECT_FALSE(FPages->SetPageVisible(FSheets[2], true));  // already so
  EXPECT_TRUE(FPages->SetPageVisible(FSheets[2], false));
  EXPECT_FALSE(FSheets[2]->TabVisible());
}

// A tab shown or hidden changes the room of the pages (the tab band goes with the last visible tab,
// a row of tabs with the tabs in it): the active page's controls are realigned, and the OnResize of
// one may close the form for good. The change ends there, touching nothing freed.
TEST_F(QvPageControlPagesTest, ATabShownOrHiddenWhosePagesContentFreesTheFormTouchesNothingFreed) {
  struct TRow {
    const char* Name;
    bool MultiLine;
    int Hidden[3];  // tabs hidden first (-1: none)
    int Changed;
    bool Visible;
  };
  const TRow rows[] = {
      {"the last visible tab hidden", false, {0, 2, -1}, 1, false},
      {"a tab hidden from a full row", true, {-1, -1, -1}, 2, false},
      {"a tab shown into a full row", true, {2, -1, -1}, 2, true},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    if (!FForm) {
      NewForm();
      BuildPages();
    }
    FPages->SetWidth(150);
    FPages->SetMultiLine(row.MultiLine);
    for (qcl::TQvTabSheet* sheet : FSheets) sheet->SetCaption(u"Stránka s dlouhým názvem");
    for (const int hidden : row.Hidden)
      if (hidden >= 0) FSheets[hidden]->SetTabVisible(false);
    ASSERT_TRUE(FPages->ShowPage(FSheets[1]));
    auto* content = new vcl::TPanel(FForm);
    content->SetParent(FSheets[1]);
    content->SetAlign(vcl::alClient);
    mvtest::TFormCloser closer(&FForm);
    TResizeCloser resize;
    content->OnResize = {&resize, &TResizeCloser::Resize};
    resize.Closer = &closer;
    FPages->SetPageVisible(FSheets[row.Changed], row.Visible);
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
  }
  FForm = new vcl::TForm(nullptr);  // for the fixture's end
}

TEST_F(QvPageControlPagesTest, HidingTheActivePageMovesToThePreviousOne) {
  ASSERT_TRUE(FPages->ShowPage(FSheets[1]));
  EXPECT_TRUE(FPages->SetPageVisible(FSheets[1], false));
  EXPECT_EQ(FPages->ActivePage(), FSheets[0]);
  EXPECT_FALSE(FSheets[1]->TabVisible());
}

/// The page control's parent: notes each WM_SETREDRAW it gets with the page active at that moment.
class TRedrawLog : public vcl::TCustomControl {
  VCL_CLASS(TRedrawLog, vcl::TCustomControl)
 public:
  explicit TRedrawLog(vcl::TComponent* AOwner) : vcl::TCustomControl(AOwner) {}
  qcl::TQvPageControl* Pages = nullptr;
  std::vector<std::string> Log;
  std::string Active() const {
    vcl::TWinControl* page = Pages ? Pages->ActivePage() : nullptr;
    return page ? qcltest::U8(page->Name()) : "none";
  }
  void DefaultHandler(vcl::TMessage& M) override {
    if (M.Msg == vcl::WM_SETREDRAW) Log.push_back((M.WParam ? "on " : "off ") + Active());
    vcl::TCustomControl::DefaultHandler(M);
  }
  void Changed(vcl::TObject*) { Log.push_back("change " + Active()); }
};

// Every switch of page runs with the parent's redraw suspended once, the page's change inside;
// a page that is current already, a refused change and a page whose tab is hidden suspend nothing.
TEST_F(QvPageControlPagesTest, PageSwitchesRunWithTheParentsRedrawSuspended) {
  auto* parent = new TRedrawLog(FForm);
  parent->SetParent(FForm);
  parent->SetBounds(0, 0, 420, 320);
  FPages->SetParent(parent);
  parent->Pages = FPages;
  FPages->OnChange = vcl::TNotifyEvent(parent, &TRedrawLog::Changed);
  FSheets[1]->SetCaption(u"&Items");
  ASSERT_TRUE(FPages->ShowPage(FSheets[0]));
  using Log = std::vector<std::string>;
  const auto run = [&](const std::function<void()>& AStep) {
    parent->Log.clear();
    AStep();
    return parent->Log;
  };
  EXPECT_EQ(run([&] { EXPECT_TRUE(FPages->ShowPage(FSheets[2])); }), (Log{"off Orders", "change Notes", "on Notes"}));
  EXPECT_EQ(run([&] { EXPECT_TRUE(FPages->ShowPage(FSheets[2])); }), Log{}) << "current already";
  FPages->OnChanging = qvcl::TTabChangingEvent(this, &QvPageControlPagesTest::Refuse);
  EXPECT_EQ(run([&] { EXPECT_FALSE(FPages->ShowPage(FSheets[0])); }), Log{}) << "refused";
  FPages->OnChanging = {};
  // Setting the active page (ChangeActivePage).
  EXPECT_EQ(run([&] { FPages->SetActivePage(FSheets[1]); }), (Log{"off Notes", "on Items"}));
  EXPECT_EQ(run([&] { FPages->SetActivePage(FSheets[1]); }), Log{}) << "active already";
  // A change of tab by the user (here its accelerator).
  ASSERT_TRUE(FPages->ShowPage(FSheets[0]));
  EXPECT_EQ(run([&] { EXPECT_EQ(FPages->Perform(vcl::CM_DIALOGCHAR, u'i', 0), 1); }),
            (Log{"off Orders", "change Items", "on Items"}));
  // A page whose tab is hidden is switched to directly.
  FSheets[2]->SetTabVisible(false);
  const Log hidden = run([&] { FPages->SetActivePage(FSheets[2]); });
  EXPECT_EQ(std::count_if(hidden.begin(), hidden.end(), [](const std::string& AEntry) { return AEntry.rfind("o", 0) == 0; }), 0)
      << "no redraw suspended";
}

// The page control paints its own tabs at the bottom, left and right: each caption centred on its
// tab, across at the bottom, reading upwards on the left and downwards on the right; the active
// tab's caption sits nearer to the page.
struct OwnTabCase {
  const char* what;
  qvcl::TTabPosition position;
  vcl::Integer orientation;
};

class QvPageControlOwnTabs : public QvPageControlPagesTest, public ::testing::WithParamInterface<OwnTabCase> {
 protected:
  /// The text operation painted last for ACaption, and its position.
  bool FindText(const char16_t* ACaption, vcl::TPoint& AAt, std::string& ALine) {
    const std::string quoted = "\"" + qcltest::U8(ACaption) + "\"";
    for (const vcl::String& op : FWs.PaintLog()) {
      const std::string line = vcl::StringToUtf8(op);
      const size_t text = line.find(": Text ");
      if (text == std::string::npos || line.find(quoted) == std::string::npos) continue;
      ALine = line;
      std::sscanf(line.c_str() + text + 7, "%d,%d", &AAt.X, &AAt.Y);
      return true;
    }
    return false;
  }
  /// The box of the caption's ink (black pixels) within ARect of the page control.
  vcl::TRect InkIn(const vcl::TRect& ARect) {
    vcl::TRect box{ARect.Right, ARect.Bottom, ARect.Left, ARect.Top};
    for (Integer y = ARect.Top; y < ARect.Bottom; ++y)
      for (Integer x = ARect.Left; x < ARect.Right; ++x)
        if (FWs.PixelAt(FPages->Handle(), {x, y}) == 0) {
          box.Left = std::min(box.Left, x), box.Top = std::min(box.Top, y);
          box.Right = std::max(box.Right, x + 1), box.Bottom = std::max(box.Bottom, y + 1);
        }
    return box;
  }
};

TEST_P(QvPageControlOwnTabs, CaptionsLieCentredOnTheirTabsTurnedAlongThem) {
  const OwnTabCase& tc = GetParam();
  FPages->SetTabPosition(tc.position);
  FPages->SetOwnerDrawTabs();
  EXPECT_TRUE(FPages->OwnerDraw());
  FPages->Font()->SetColor(vcl::clBlack);
  ASSERT_TRUE(FPages->ShowPage(FSheets[2]));
  FWs.ClearPaintLog();
  FPages->Repaint();
  const bool side = tc.position != qvcl::tpBottom;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const bool active = i == 2;
    vcl::TRect r = FPages->TabRect(FSheets[i]);
    if (active) r.Inflate(2, 2);  // the active tab stands out
    vcl::TPoint at;
    std::string line;
    ASSERT_TRUE(FindText(FSheets[i]->Caption().c_str(), at, line));
    EXPECT_EQ(line.find(" turned ") != std::string::npos ? std::stoi(line.substr(line.find(" turned ") + 8)) : 0,
              tc.orientation);
    const vcl::TSize e = FPages->Canvas()->TextExtent(FSheets[i]->Caption());
    const Integer w = r.Width(), h = r.Height();
    // Across the tab the caption is centred, or for the active tab half as far from the page's side.
    const Integer u = side ? (w - e.cy) / 2 / (active ? 2 : 1) : 0;
    const Integer v = side ? 0 : (h - e.cy) / 2 + (active ? (h - e.cy) / 2 / 2 : 0);
    const vcl::TPoint expected = tc.position == qvcl::tpLeft    ? vcl::TPoint{r.Left + u, r.Bottom - (h - e.cx) / 2}
                                 : tc.position == qvcl::tpRight ? vcl::TPoint{r.Right - u, r.Top + (h - e.cx) / 2}
                                                                : vcl::TPoint{r.Left + (w - e.cx) / 2, r.Top + v};
    EXPECT_EQ(at, expected);
    // The ink lies on the tab, standing along a side tab.
    const vcl::TRect ink = InkIn(r);
    ASSERT_LT(ink.Left, ink.Right) << "the caption is painted";
    EXPECT_EQ(ink.Height() > ink.Width(), side);
    if (!active) {
      EXPECT_NEAR((ink.Left + ink.Right) / 2.0, (r.Left + r.Right) / 2.0, 2.0);
      EXPECT_NEAR((ink.Top + ink.Bottom) / 2.0, (r.Top + r.Bottom) / 2.0, 3.0);
    }
  }
}

// A tab longer than the control (at the bottom, one that reaches under the row's scroll arrows)
// shows its caption's start centred on the part of the tab the user sees, ending in an ellipsis.
TEST_P(QvPageControlOwnTabs, ACaptionLongerThanTheControlKeepsItsStartInsideTheControl) {
  const OwnTabCase& tc = GetParam();
  FPages->SetTabPosition(tc.position);
  FPages->SetOwnerDrawTabs();
  FPages->Font()->SetColor(vcl::clBlack);
  const vcl::String caption = u"Velmi dlouhý popis záložky s nastavením exportu do účetnictví a ještě dál do archivu";
  FSheets[1]->SetCaption(caption);
  ASSERT_TRUE(FPages->ShowPage(FSheets[0]));
  FWs.ClearPaintLog();
  FPages->Repaint();
  const bool side = tc.position != qvcl::tpBottom;
  const vcl::TRect r = FPages->TabRect(FSheets[1]);
  const vcl::TRect seen = FPages->VisibleTabPart(r);
  ASSERT_GT(side ? r.Height() : r.Width(), side ? seen.Height() : seen.Width()) << "the tab is longer than its room";
  bool ellipsis = false;
  for (const vcl::String& op : FWs.PaintLog())
    if (op.find(u"\"Velmi") != vcl::String::npos) ellipsis = op.find(u"...\"") != vcl::String::npos;
  EXPECT_TRUE(ellipsis) << "the caption is cut with an ellipsis";
  const vcl::TRect ink = InkIn(seen);
  ASSERT_LT(ink.Left, ink.Right) << "the caption is painted";
  if (side) {
    EXPECT_GT(ink.Top, seen.Top + 2);
    EXPECT_LT(ink.Bottom, seen.Bottom - 2);
    EXPECT_GT(ink.Height(), seen.Height() / 2) << "as long as the room allows";
  } else {
    EXPECT_GT(ink.Left, seen.Left + 2);
    EXPECT_LT(ink.Right, seen.Right - 2);
    EXPECT_GT(ink.Width(), seen.Width() / 2) << "as long as the room allows";
  }
}

INSTANTIATE_TEST_SUITE_P(Positions, QvPageControlOwnTabs,
                         ::testing::Values(OwnTabCase{"Bottom", qvcl::tpBottom, 0}, OwnTabCase{"Left", qvcl::tpLeft, 900},
                                           OwnTabCase{"Right", qvcl::tpRight, 2700}),
                         [](const auto& AInfo) { return std::string(AInfo.param.what); });

TEST_F(QvPageControlPagesTest, OwnTabsAreRefusedAtTheTopAndPaintTheirOwnPagesCaption) {
  EXPECT_THROW(FPages->SetOwnerDrawTabs(), vcl::EAssertionFailed);
  EXPECT_FALSE(FPages->OwnerDraw());
  FPages->SetTabPosition(qvcl::tpLeft);
  FPages->SetOwnerDrawTabs();
  FSheets[0]->SetCaption(u"&Orders");
  // With the first page's tab hidden, the first tab is the second page's.
  FSheets[0]->SetTabVisible(false);
  FWs.ClearPaintLog();
  FPages->Repaint();
  std::vector<std::string> texts;
  for (const vcl::String& op : FWs.PaintLog()) {
    const std::string line = vcl::StringToUtf8(op);
    if (line.find(": Text ") != std::string::npos) texts.push_back(line.substr(line.find('"')));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"\"Items\" #000000 turned 900", "\"Notes\" #000000 turned 900"}));
  FSheets[0]->SetTabVisible(true);
  FWs.ClearPaintLog();
  FPages->Repaint();
  bool plain = false;
  for (const vcl::String& op : FWs.PaintLog()) plain = plain || vcl::StringToUtf8(op).find("\"Orders\"") != std::string::npos;
  EXPECT_TRUE(plain) << "the accelerator mark is not painted";
  EXPECT_EQ(FPages->Canvas()->Font()->Orientation(), 0) << "the canvas font reads across again";
}

/// A frame controller that records what the page control asks of it.
class TRecordingController : public qcl::TQvFrameController {
 public:
  std::vector<std::string>* FCalls = nullptr;
  bool FCanLeave = true;
  void Activate() override { FCalls->push_back("Activate"); }
  void Deactivate() override { FCalls->push_back("Deactivate"); }
  bool CanLeave() override { return FCanLeave; }
  void SetReadOnly(bool AReadOnly) override { FCalls->push_back(AReadOnly ? "ReadOnly" : "Editable"); }
  void Dispose() override {
    FCalls->push_back("Dispose");
    qcl::TQvFrameController::Dispose();
  }
};

/// A form that tells its pages whether they may be edited.
class TEditStateForm : public vcl::TForm, public qcl::IQvPageEditState {
 public:
  using vcl::TForm::TForm;
  bool FEditable = true;
  bool GetEditable() override { return FEditable; }
  vcl::HRESULT QueryInterface(const vcl::TGUID&, void** AObj) noexcept override {
    *AObj = nullptr;
    return vcl::E_NOINTERFACE;
  }
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
};

class QvPageControlFrames : public QvPageControlPagesTest {
 protected:
  std::vector<std::string> FCalls;
  vcl::IPtr<qcl::IQvFrameController> Recording(int AIndex, bool ACanLeave = true) {
    vcl::IPtr<qcl::IQvFrameController> c = vcl::New<TRecordingController>().As<qcl::IQvFrameController>();
    auto* rec = dynamic_cast<TRecordingController*>(c.As<qcl::IQvFrame>().get());
    rec->FCalls = &FCalls;
    rec->FCanLeave = ACanLeave;
    static_cast<qcl::IQvFrameControllerInjection*>(FSheets[AIndex])->SetFrameController(c);
    return c;
  }
};

TEST_F(QvPageControlFrames, LeavingAPageDeactivatesItsFramesAndEnteringActivatesThem) {
  ASSERT_TRUE(FPages->ShowPage(FSheets[0]));
  Recording(0);
  Recording(1);
  EXPECT_EQ(static_cast<qcl::IQvFrameControllerKeeper*>(FSheets[1])->GetFrameController(), FSheets[1]->FrameController());
  ASSERT_TRUE(FPages->ShowPage(FSheets[1]));
  EXPECT_EQ(FCalls, (std::vector<std::string>{"Deactivate", "Activate"}));
  // A click on a tab does the same.
  FCalls.clear();
  const vcl::TRect tab = FPages->TabRect(FSheets[0]);
  FWs.Click(FPages->Handle(), {tab.Left + 4, tab.Top + 4});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FPages->ActivePage(), FSheets[0]);
  EXPECT_EQ(FCalls, (std::vector<std::string>{"Deactivate", "Activate"}));
}

TEST_F(QvPageControlFrames, ThePageControlsOwnFramesAreDisposedWithIt) {
  vcl::IPtr<qcl::IQvFrameController> c = vcl::New<TRecordingController>().As<qcl::IQvFrameController>();
  dynamic_cast<TRecordingController*>(c.As<qcl::IQvFrame>().get())->FCalls = &FCalls;
  static_cast<qcl::IQvFrameControllerInjection*>(FPages)->SetFrameController(c);
  EXPECT_EQ(static_cast<qcl::IQvFrameControllerKeeper*>(FPages)->GetFrameController(), c);
  FPages->Free();
  FPages = nullptr;
  EXPECT_EQ(FCalls, (std::vector<std::string>{"Dispose"}));
}

TEST_F(QvPageControlFrames, AnEditStateMakesTheNewPagesFramesReadOnlyBeforeTheyAreActivated) {
  auto* form = new TEditStateForm(nullptr);
  vcl::TScopeExit freeForm([&] { form->Free(); });
  form->SetBounds(0, 0, 400, 300);
  FPages->SetParent(form);
  form->Show();
  Recording(1);
  form->FEditable = false;
  ASSERT_TRUE(FPages->ShowPage(FSheets[1]));
  EXPECT_EQ(FCalls, (std::vector<std::string>{"ReadOnly", "Activate"}));
  FCalls.clear();
  form->FEditable = true;
  ASSERT_TRUE(FPages->ShowPage(FSheets[0]));
  ASSERT_TRUE(FPages->ShowPage(FSheets[1]));
  EXPECT_EQ(FCalls, (std::vector<std::string>{"Deactivate", "Editable", "Activate"}));
  FPages->SetParent(FForm);
}

TEST_F(QvPageControlFrames, ARefusingOnChangingKeepsThePageAndAFreedSheetDisposesItsFrames) {
  ASSERT_TRUE(FPages->ShowPage(FSheets[0]));
  Recording(0, false);
  EXPECT_FALSE(static_cast<qvcl::IQvFrameControllerTabSheet*>(FSheets[0])->CanChange()) << "its frames say no";
  EXPECT_TRUE(static_cast<qvcl::IQvFrameControllerTabSheet*>(FSheets[1])->CanChange()) << "no frames";
  FPages->OnChanging = qvcl::TTabChangingEvent(this, &QvPageControlFrames::Refuse);
  EXPECT_FALSE(FPages->ShowPage(FSheets[2]));
  EXPECT_EQ(FPages->ActivePage(), FSheets[0]);
  EXPECT_TRUE(FCalls.empty());
  FPages->OnChanging = {};
  FSheets[0]->Free();
  FSheets[0] = nullptr;
  EXPECT_EQ(FCalls.back(), "Dispose");
}

/// An edit that takes accelerator characters itself.
class TOwnKeysEdit : public vcl::TEdit, public qcl::IQvOwnAccelerators {
 public:
  using vcl::TEdit::TEdit;
  vcl::HRESULT QueryInterface(const vcl::TGUID&, void** AObj) noexcept override {
    *AObj = nullptr;
    return vcl::E_NOINTERFACE;
  }
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
};

TEST_F(QvPageControlPagesTest, AnAcceleratorSelectsItsPageUnlessTheActiveControlTakesItsOwn) {
  FSheets[2]->SetCaption(u"&Notes");
  ASSERT_TRUE(FPages->ShowPage(FSheets[0]));
  auto* plain = new vcl::TEdit(FForm);
  plain->SetParent(FSheets[0]);
  auto* own = new TOwnKeysEdit(FForm);
  own->SetParent(FSheets[0]);
  own->SetTop(40);
  own->SetFocus();
  EXPECT_EQ(FPages->Perform(vcl::CM_DIALOGCHAR, u'n', 0), 0);
  EXPECT_EQ(FPages->ActivePage(), FSheets[0]);
  plain->SetFocus();
  EXPECT_EQ(FPages->Perform(vcl::CM_DIALOGCHAR, u'n', 0), 1);
  EXPECT_EQ(FPages->ActivePage(), FSheets[2]);
  // With an earlier tab hidden the accelerator still takes its own tab's page.
  ASSERT_TRUE(FPages->ShowPage(FSheets[1]));
  FSheets[0]->SetTabVisible(false);
  EXPECT_EQ(FPages->Perform(vcl::CM_DIALOGCHAR, u'n', 0), 1);
  EXPECT_EQ(FPages->ActivePage(), FSheets[2]);
  // A page control that cannot take the focus lets the key go.
  ASSERT_TRUE(FPages->ShowPage(FSheets[1]));
  FPages->SetEnabled(false);
  EXPECT_EQ(FPages->Perform(vcl::CM_DIALOGCHAR, u'n', 0), 0);
  EXPECT_EQ(FPages->ActivePage(), FSheets[1]);
}

// The first focus moves only from the page control's own new page or from nothing: not while the
// page control itself has the focus, nor when the focus is on a control outside the page.
TEST_F(QvPageControlPagesTest, TheFirstFocusLeavesAFocusElsewhereAlone) {
  auto* target = new vcl::TEdit(FForm);
  target->SetParent(FSheets[1]);
  auto* outside = new vcl::TEdit(FForm);
  outside->SetParent(FForm);
  outside->SetTop(350);
  FFirst = target;
  FPages->OnGetFirstFocus = qcl::TQvGetFirstFocusEvent(this, &QvPageControlPagesTest::FirstFocus);
  ASSERT_TRUE(FPages->ShowPage(FSheets[0]));
  FPages->SetFocus();
  ASSERT_TRUE(FPages->ShowPage(FSheets[1]));
  EXPECT_EQ(FForm->ActiveControl(), FPages) << "the page control keeps its focus";
  ASSERT_TRUE(FPages->ShowPage(FSheets[0]));
  outside->SetFocus();
  ASSERT_TRUE(FPages->ShowPage(FSheets[1]));
  EXPECT_EQ(FForm->ActiveControl(), outside) << "a control outside the page keeps its focus";
}

TEST_F(QvPageControlPagesTest, NavigatorsShowOnlyOnTheActivePageAndTheFirstFocusIsTheHandlersControl) {
  auto* navigator = new qcl::TQvDBNavigator(FForm);
  auto* panel = new vcl::TPanel(FForm);
  panel->SetParent(FSheets[1]);
  navigator->SetParent(panel);
  auto* first = new vcl::TEdit(FForm);
  first->SetParent(FSheets[1]);
  auto* second = new vcl::TEdit(FForm);
  second->SetParent(FSheets[1]);
  second->SetTop(40);
  FPages->OnGetFirstFocus = qcl::TQvGetFirstFocusEvent(this, &QvPageControlPagesTest::FirstFocus);
  FFirst = second;
  ASSERT_TRUE(FPages->ShowPage(FSheets[2]));
  EXPECT_FALSE(navigator->Visible());
  ASSERT_TRUE(FPages->ShowPage(FSheets[1]));
  EXPECT_TRUE(navigator->Visible());
  EXPECT_EQ(FForm->ActiveControl(), second);
  ASSERT_TRUE(FPages->ShowPage(FSheets[0]));
  EXPECT_FALSE(navigator->Visible());
}

// The first focus goes back from the handler's control and forward again: the control before it
// is entered and left on the way, and its OnEnter or OnExit may close the form for good. The page
// change then ends there, touching nothing of the freed page control.
TEST_F(QvPageControlPagesTest, AFirstFocusWhoseWayFreesTheFormLeavesTheFreedPageControlUntouched) {
  for (const bool onEnter : {true, false}) {
    SCOPED_TRACE(onEnter ? "OnEnter" : "OnExit");
    if (!FForm) {
      NewForm();
      BuildPages();
    }
    auto* before = new vcl::TEdit(FForm);
    before->SetParent(FSheets[1]);
    auto* first = new vcl::TEdit(FForm);
    first->SetParent(FSheets[1]);
    first->SetTop(40);
    FFirst = first;
    FPages->OnGetFirstFocus = qcl::TQvGetFirstFocusEvent(this, &QvPageControlPagesTest::FirstFocus);
    mvtest::TFormCloser closer(&FForm);
    (onEnter ? before->OnEnter : before->OnExit) = {&closer, &mvtest::TFormCloser::Close};
    EXPECT_FALSE(FPages->ShowPage(FSheets[1])) << "the change ended with the form";
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
  }
  FForm = new vcl::TForm(nullptr);  // for the fixture's end
}

// A data navigator shown or hidden by a page change realigns its neighbours on its page; the
// OnResize of one (a grid below the navigator, say) may close the form for good. The change then
// ends there, touching nothing of the freed page control or its pages.
TEST_F(QvPageControlPagesTest, ANavigatorWhoseNeighbourFreesTheFormAsItComesOrGoesLeavesTheFreedPageControlUntouched) {
  for (const bool entering : {false, true}) {
    SCOPED_TRACE(entering ? "the navigator's page entered" : "the navigator's page left");
    if (!FForm) {
      NewForm();
      BuildPages();
    }
    auto* navigator = new qcl::TQvDBNavigator(FForm);
    navigator->SetParent(FSheets[1]);
    navigator->SetAlign(vcl::alTop);
    auto* below = new vcl::TPanel(FForm);
    below->SetParent(FSheets[1]);
    below->SetAlign(vcl::alClient);
    ASSERT_TRUE(FPages->ShowPage(FSheets[entering ? 2 : 1]));
    mvtest::TFormCloser closer(&FForm);
    TResizeCloser resize;
    below->OnResize = {&resize, &TResizeCloser::Resize};
    resize.Closer = &closer;
    EXPECT_FALSE(FPages->ShowPage(FSheets[entering ? 1 : 0])) << "the change ended with the form";
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
  }
  FForm = new vcl::TForm(nullptr);  // for the fixture's end
}

// A form frees what it owns from the last made to the first, telling none of them: a page control
// made before its action-list controller finds it gone when its own turn comes.
TEST_F(QvPageControlPagesTest, APageControlMadeBeforeItsActionListControllerGoesWithTheirForm) {
  auto* controller = new qcl::TQvActionListController(FForm);
  FPages->SetActionListController(controller);
  std::exchange(FForm, nullptr)->Free();
  FForm = new vcl::TForm(nullptr);  // for the fixture's end
}

TEST_F(QvPageControlPagesTest, TheActionsFollowTheCurrentPageAndAFreedControllerIsForgotten) {
  auto* list = new vcl::TActionList(FForm);
  const char16_t* categories[] = {u"Orders", u"Items;Notes", u"*"};
  for (const char16_t* category : categories) {
    auto* action = new qcl::TQCLAction(FForm);
    action->SetCaption(category);
    action->SetCategory(category);
    action->SetActionList(list);
  }
  auto* controller = new qcl::TQvActionListController(FForm);
  controller->SetActionList(list);
  auto* box = new qcl::TQCLControlBox(FForm);
  box->SetParent(FForm);
  controller->SetControlBox(box);
  ASSERT_TRUE(FPages->ShowPage(FSheets[1]));
  FPages->SetActionListController(controller);
  auto shown = [&] {
    std::vector<std::string> captions;
    for (vcl::TControl* c : controller->GeneratedControls())
      if (c->Visible()) captions.push_back(qcltest::U8(c->Caption()));
    return captions;
  };
  EXPECT_EQ(shown(), (std::vector<std::string>{"Items;Notes", "*"}));
  ASSERT_TRUE(FPages->ShowPage(FSheets[0]));
  EXPECT_EQ(shown(), (std::vector<std::string>{"Orders", "*"}));
  FPages->SetActionListController(nullptr);
  EXPECT_EQ(shown().size(), 3u) << "without the page's filter every action shows";
  FPages->SetActionListController(controller);
  controller->Free();
  EXPECT_EQ(FPages->ActionListController(), nullptr);
  EXPECT_TRUE(FPages->ShowPage(FSheets[2]));
}

// Each page change builds the page's actions again, a multi-action's menu item with them: what the
// multi-action makes for its menu item goes with the item, so that switching pages all day long
// leaves nothing behind on the action.
TEST_F(QvPageControlPagesTest, PageChangesLeaveNothingBehindOnAMultiActionOfTheMenu) {
  auto* list = new vcl::TActionList(FForm);
  auto* multi = new qcl::TQvMultiAction(FForm);
  multi->SetCaption(u"Tisk");
  multi->SetCategory(u"*");
  multi->Items()->Add(u"Sestava");
  multi->Items()->Add(u"Štítky");
  multi->SetActionList(list);
  auto* orders = new qcl::TQCLAction(FForm);
  orders->SetCaption(u"Objednat");
  orders->SetCategory(u"Orders");
  orders->SetActionList(list);
  auto* menu = new vcl::TPopupMenu(FForm);
  auto* controller = new qcl::TQvActionListController(FForm);
  controller->SetMenuItem(menu->Items());
  controller->SetActionList(list);
  FPages->SetActionListController(controller);
  ASSERT_TRUE(FPages->ShowPage(FSheets[1]));
  const Integer made = multi->ComponentCount();
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(FPages->ShowPage(FSheets[i % 2]));
  EXPECT_EQ(multi->ComponentCount(), made);
  // The menu built last still runs the multi-action's items.
  ASSERT_EQ(menu->Items()->Count(), 1);
  EXPECT_EQ(menu->Items()->Items(0)->Count(), 2);
}

TEST_F(QvPageControlPagesTest, RecreatingTheWindowKeepsTheActivePage) {
  ASSERT_TRUE(FPages->ShowPage(FSheets[2]));
  qcl::TWinControlHelper::RecreateWindow(FPages);
  FPages->HandleNeeded();
  EXPECT_EQ(FPages->ActivePage(), FSheets[2]);
  EXPECT_EQ(FPages->FindNextPage(FSheets[2], true, true), FSheets[0]);
  FSheets[0]->SetEnabled(false);
  EXPECT_EQ(FPages->FindNextPage(FSheets[2], true, true), FSheets[0]) << "disabled pages count";
}

}  // namespace
