// The styled page control on the headless window system: the tab-to-page mapping, activation with
// the change events, the frame hooks of the sheets, the sheet margins and the wheel over the tabs.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "QclTestSupport.h"
#include "components/ModalDialog.h"
#include "components/QCLPageControl.h"
#include "components/QvPageControl.h"

namespace {

using namespace qcltest;
using vcl::Integer;
using vcl::TRect;

// The sheets' hooks write through this pointer without checking it, so it must point at a live log
// whenever a sheet may be activated or left. SetUp aims it at the running fixture's FLog.
std::vector<std::string>* GLog = nullptr;

/// A sheet that notes its frame hooks and may refuse to be left.
class TLogSheet : public qcl::TQCLTabSheet {
  VCL_CLASS(TLogSheet, qcl::TQCLTabSheet)
 public:
  using qcl::TQCLTabSheet::TQCLTabSheet;
  bool mayLeave = true;

 protected:
  void DoDeactivatePage() override { GLog->push_back("deactivate " + U8(Name())); }
  void DoActivatePage() override { GLog->push_back("activate " + U8(Name())); }
  bool DoCanChange() override { return mayLeave; }
};

/// Opens the mapping from a tab index to a page index.
class TMapPages : public qcl::TQCLPageControl {
  VCL_CLASS(TMapPages, qcl::TQCLPageControl)
 public:
  using qcl::TQCLPageControl::TQCLPageControl;
  Integer PageOfTab(Integer ATab) { return TabIndexToPageIndex(ATab); }
};

// The sheets and page controls that MakePages builds belong to FForm, so a test may leave them to
// TearDown. Only tests that run several cases on the one form free them by hand between cases.
class PageControlTest : public QclFixture {
 protected:
  std::vector<std::string> FLog;
  vcl::TForm* FForm = nullptr;
  int FChanging = 0, FChanged = 0;
  bool FAllow = true;

  void SetUp() override {
    QclFixture::SetUp();
    GLog = &FLog;
    FForm = new vcl::TForm(nullptr);
    FForm->SetBounds(0, 0, 400, 300);
  }
  void TearDown() override {
    // FForm may be null by now: a derived fixture takes the form out of this field when it frees
    // it early.
    if (FForm) FForm->Free();
    // The log is detached only after the form is gone, because freeing the form also destroys the
    // sheets it owns, and their hooks need a target if they run.
    GLog = nullptr;
    QclFixture::TearDown();
  }
  /// A page control filling AParent with sheets "a", "b", ...; the events counted.
  TMapPages* MakePages(vcl::TWinControl* AParent, int ACount, std::vector<TLogSheet*>& ASheets) {
    // The owner is FForm even when AParent lies on another form, so parent and owner can have
    // different lifetimes.
    auto* pages = new TMapPages(FForm);
    pages->SetParent(AParent);
    pages->SetAlign(vcl::alClient);
    for (int i = 0; i < ACount; ++i) {
      auto* s = new TLogSheet(FForm);
      // Names come from the position: sheet 0 is "a", sheet 11 is "l". The log entries and the
      // captions are built from them.
      s->SetName(vcl::String(1, static_cast<char16_t>(u'a' + i)));
      s->SetPageControl(pages);
      s->SetCaption(s->Name());
      ASheets.push_back(s);
    }
    // The events are hooked up only after the sheets are in, so page changes during the building
    // are not counted. The sheets' own hooks have no such delay and may log from the start.
    pages->OnChanging = qvcl::TTabChangingEvent(this, &PageControlTest::Changing);
    pages->OnChange = vcl::TNotifyEvent(this, &PageControlTest::Changed);
    return pages;
  }

 public:
  void Changing(vcl::TObject*, bool& AAllow) {
    // Counted before the answer is given, so refused changes count too.
    ++FChanging;
    AAllow = FAllow;
  }
  void Changed(vcl::TObject*) { ++FChanged; }
  int parentWheel = 0;
  // Public, because a test body is a class derived from this fixture and C++ does not let it form
  // &PageControlTest::Wheel for a protected member.
  void Wheel(vcl::TObject*, vcl::TShiftState, Integer, vcl::TPoint, bool& AHandled) {
    ++parentWheel;
    AHandled = true;
  }
};

TEST_F(PageControlTest, ATabIndexNamesThePageShowingThatVisibleTab) {
  struct Case {
    const char* what;
    std::vector<bool> visible;
    // The tab is counted among the visible tabs only, the page among all sheets. With sheets
    // shown, hidden, hidden, shown, tab 0 is page 0 and tab 1 is page 3; an index without a
    // visible tab gives -1.
    Integer tab, page;
  };
  const Case cases[] = {
      {"all tabs shown", {true, true, true}, 1, 1},
      {"a hidden tab before is skipped", {false, true, true}, 0, 1},
      {"two hidden in a row", {true, false, false, true}, 1, 3},
      {"a hidden tab after changes nothing", {true, true, false}, 1, 1},
      {"no tab", {true, true}, -1, -1},
      {"past the last visible tab", {false, true, true}, 2, -1},
      {"past the last visible tab, a hidden one at the end", {true, true, false}, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TLogSheet*> sheets;
    auto* pages = MakePages(FForm, static_cast<int>(c.visible.size()), sheets);
    // One flag per sheet, in page order; the number of flags also decided how many sheets were
    // built.
    for (size_t i = 0; i < c.visible.size(); ++i) sheets[i]->SetTabVisible(c.visible[i]);
    EXPECT_EQ(pages->PageOfTab(c.tab), c.page);
    // The form lives on through all cases, so each case clears its controls away, or the next page
    // control would share the client area with this one. The sheets go before their page control,
    // while the pointers in the vector are still valid.
    for (auto* s : sheets) s->Free();
    pages->Free();
  }
}

// A tab index past the visible tabs (a caller counting the hidden ones too) names no tab: no tab is
// selected, and the active page stays.
TEST_F(PageControlTest, ATabIndexPastTheVisibleTabsSelectsNoPage) {
  std::vector<TLogSheet*> sheets;
  auto* pages = MakePages(FForm, 3, sheets);
  // From here on tab 0 is sheet 1 and tab 1 is sheet 2. Index 2 would reach sheet 2 only if the
  // hidden tab were counted as well.
  sheets[0]->SetTabVisible(false);
  FForm->Show();
  pages->SetActivePage(sheets[1]);
  vcl::Application()->ProcessMessages();
  pages->SetTabIndex(2);
  EXPECT_EQ(pages->TabIndex(), -1);
  EXPECT_EQ(pages->ActivePage(), sheets[1]);
  // The same sheet under its proper visible index, which also shows that the page control recovers
  // from having no tab selected.
  pages->SetTabIndex(1);
  EXPECT_EQ(pages->ActivePage(), sheets[2]);
}

// The steps build on each other: the counters run on through the whole test, so the refused change
// leaves FChanging at 1 and the single accepted one later brings FChanged to 1.
TEST_F(PageControlTest, SettingTheActivePageAsksOnChangingAndLeavesTheNewFramesToTheCaller) {
  std::vector<TLogSheet*> s;
  auto* pages = MakePages(FForm, 3, s);
  FForm->Show();
  ASSERT_EQ(pages->ActivePage(), s[0]);

  EXPECT_TRUE(pages->QvSetActivePage(s[0])) << "the active page is taken as it is";
  EXPECT_EQ(FChanging + FChanged, 0);

  FAllow = false;
  EXPECT_FALSE(pages->QvSetActivePage(s[1]));
  EXPECT_EQ(pages->ActivePage(), s[0]);
  EXPECT_EQ(FChanging, 1);
  EXPECT_EQ(FChanged, 0);
  EXPECT_TRUE(FLog.empty());

  FAllow = true;
  std::vector<TLogSheet*> others;
  auto* other = MakePages(FForm, 1, others);
  // The second page control reports to the same counters, so the snapshot is taken after it is
  // built and compared before it is freed.
  const int before = FChanging + FChanged;
  EXPECT_FALSE(pages->QvSetActivePage(others[0])) << "a page of another page control";
  EXPECT_EQ(pages->ActivePage(), s[0]);
  EXPECT_EQ(FChanging + FChanged, before);
  others[0]->Free();
  other->Free();
  // Building and freeing the other page control may have logged its own sheet "a", and the exact
  // comparison below allows for entries of the first page control alone.
  FLog.clear();

  EXPECT_TRUE(pages->QvSetActivePage(s[1]));
  EXPECT_EQ(pages->ActivePage(), s[1]);
  EXPECT_TRUE(s[1]->Visible());
  EXPECT_FALSE(s[0]->Visible());
  EXPECT_EQ(FChanged, 1);
  EXPECT_EQ(FLog, std::vector<std::string>{"deactivate a"}) << "the new sheet's frames are not activated";

  // The same through the control interfaces.
  qcl::IQCLPageControl* intf = qcl::QueryControl<qcl::IQCLPageControl>(pages);
  ASSERT_NE(intf, nullptr);
  // The cast makes the compiler convert the sheet pointer to its interface part, so both sides
  // name the same subobject.
  EXPECT_EQ(intf->GetActivePage(), static_cast<qcl::IQCLTabSheet*>(s[1]));
  EXPECT_TRUE(intf->QvSetActivePage(s[2]));
  EXPECT_EQ(pages->ActivePage(), s[2]);
  EXPECT_FALSE(intf->QvSetActivePage(nullptr));
  EXPECT_EQ(s[0]->GetPageControl(), intf);
  // A new snapshot, because the accepted changes above have raised both counters.
  const int events = FChanging + FChanged;
  intf->SetActivePage(s[0]);
  EXPECT_EQ(pages->ActivePage(), s[0]);
  EXPECT_EQ(FChanging + FChanged, events) << "the interface's setter fires no events";
  // The plain setter takes null as "no active page", whereas QvSetActivePage just above refused
  // null and kept the page.
  intf->SetActivePage(nullptr);
  EXPECT_EQ(pages->ActivePage(), nullptr);
}

TEST_F(PageControlTest, AChangedActivePageIndexActivatesTheNewFramesOnce) {
  std::vector<TLogSheet*> s;
  auto* pages = MakePages(FForm, 2, s);
  FForm->Show();
  pages->SetActivePageIndex(0);
  // The log has not been cleared since the pages were built, so an empty one also shows that
  // neither the building nor the first showing of the form ran a frame hook.
  EXPECT_TRUE(FLog.empty()) << "the index it already has reactivates nothing";
  pages->SetActivePageIndex(1);
  // The exact list checks the order as well: the old sheet's frames are left before the new one's
  // are activated, and each hook runs once.
  EXPECT_EQ(FLog, (std::vector<std::string>{"deactivate a", "activate b"}));
}

TEST_F(PageControlTest, AUserChangeTellsTheFramesOfBothSheetsAndOnChangingMayRefuseIt) {
  std::vector<TLogSheet*> s;
  auto* pages = MakePages(FForm, 2, s);
  FForm->Show();
  // The arrow key goes to the focused window, so without focus the refusal below would pass for
  // the wrong reason.
  pages->SetFocus();
  vcl::Application()->ProcessMessages();
  FAllow = false;
  FWs.PressKey(vcl::VK_RIGHT);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(pages->ActivePage(), s[0]);
  EXPECT_TRUE(FLog.empty());
  FAllow = true;
  // The rectangle is in the page control's own coordinates, which suit a click sent to its handle;
  // the midpoint stays clear of the tab's borders.
  const TRect tab = pages->TabRect(1);
  FWs.Click(pages->Handle(), vcl::TPoint{(tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(pages->ActivePage(), s[1]);
  EXPECT_EQ(FLog, (std::vector<std::string>{"deactivate a", "activate b"}));
  // A sheet being destroyed runs none of its hooks.
  FLog.clear();
  // The sheet freed is the active one, so the page control loses its page at the same moment. The
  // empty log means neither "deactivate b" nor "activate a" was noted.
  s[1]->Free();
  EXPECT_TRUE(FLog.empty());
}

TEST_F(PageControlTest, TheShownSheetKeepsSixPixelsOffTheEdgesOnlyInAPlainTopLevelPageControl) {
  struct Case {
    const char* what;
    qvcl::TTabPosition position;
    enum { plain, nested, dialog, hiddenTab } place;
    bool margins;
    // Not a rectangle but four distances, one per side. The side next to the tabs has 0, so tabs
    // on top give {6, 0, 6, 6}. Cases without margins leave it empty and it is not read.
    TRect expected;
  };
  const Case cases[] = {
      {"tabs on top", qvcl::tpTop, Case::plain, true, {6, 0, 6, 6}},
      {"tabs at the bottom", qvcl::tpBottom, Case::plain, true, {6, 6, 6, 0}},
      {"tabs at the left", qvcl::tpLeft, Case::plain, true, {0, 6, 6, 6}},
      {"tabs at the right", qvcl::tpRight, Case::plain, true, {6, 6, 0, 6}},
      {"on a sheet of another page control", qvcl::tpTop, Case::nested, false, {}},
      {"in a modal dialog", qvcl::tpTop, Case::dialog, false, {}},
      {"the active page's tab hidden", qvcl::tpTop, Case::hiddenTab, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TLogSheet*> outerSheets, sheets;
    vcl::TForm* host = FForm;
    qcl::TModalDialog* dialog = nullptr;
    TMapPages* outer = nullptr;
    // The dialog has no owner, so the case has to free it itself; the page control placed in it
    // still belongs to FForm.
    if (c.place == Case::dialog) host = dialog = new qcl::TModalDialog(nullptr);
    vcl::TWinControl* parent = dialog ? static_cast<vcl::TWinControl*>(dialog->pnClient) : host;
    if (c.place == Case::nested) {
      outer = MakePages(FForm, 1, outerSheets);
      // The inner page control is put on the outer one's only sheet, which makes it nested while
      // the outer one has something lying on its active page.
      parent = outerSheets[0];
    }
    auto* pages = MakePages(parent, 2, sheets);
    pages->SetTabPosition(c.position);
    if (c.place == Case::hiddenTab) {
      sheets[1]->SetTabVisible(false);
      // A sheet with no tab can still be made active from code, and then it fills the display area
      // without margins.
      pages->SetActivePage(sheets[1]);
    }
    host->Show();
    vcl::Application()->ProcessMessages();
    // The cast holds because MakePages puts nothing but TLogSheet into the page control.
    auto* shown = static_cast<TLogSheet*>(pages->ActivePage());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(pages->IsNested(), c.place == Case::nested);
    EXPECT_EQ(pages->InDialog(), c.place == Case::dialog);
    EXPECT_EQ(shown->AlignWithMargins(), c.margins);
    TRect area = pages->DisplayRect();
    if (c.margins) {
      EXPECT_EQ(shown->Margins(), c.expected);
      // Left and top move inwards by adding, right and bottom by subtracting. A display area of
      // (0, 20, 400, 300) with margins {6, 0, 6, 6} would leave (6, 20, 394, 294) for the sheet.
      area = TRect{area.Left + c.expected.Left, area.Top + c.expected.Top, area.Right - c.expected.Right,
                   area.Bottom - c.expected.Bottom};
    }
    EXPECT_EQ(shown->BoundsRect(), area);
    if (outer) {
      EXPECT_FALSE(outer->Uppermost()) << "a page control lies on its active page";
    }
    EXPECT_TRUE(pages->Uppermost());
    host->Hide();
    // Freed from the inside out: the inner sheets and page control first, then the outer sheet
    // they lay on, its page control and last the dialog. Each pointer is thus used before its
    // parent goes.
    for (auto* s : sheets) s->Free();
    pages->Free();
    for (auto* s : outerSheets) s->Free();
    if (outer) outer->Free();
    if (dialog) dialog->Free();
  }
}

TEST_F(PageControlTest, TheWheelScrollsOverflowingTabsOnlyOverTheTabBandAndGoesNoFurther) {
  struct Case {
    const char* what;
    int tabs;
    bool multiLine;
    // Measured from the top of the page control; the test holds x at 20. At 10 the pointer is over
    // the tabs, at 120 over the sheet.
    Integer y;
    short delta;
    Integer firstShift;  // how far the second tab moves left
  };
  const Case cases[] = {
      {"down over overflowing tabs", 12, false, 10, -120, 1},
      {"up at the start stays", 12, false, 10, 120, 0},
      {"below the band", 12, false, 120, -120, 0},
      {"all tabs fit", 2, false, 10, -120, 0},
      {"several rows", 12, true, 10, -120, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TLogSheet*> sheets;
    auto* pages = MakePages(FForm, c.tabs, sheets);
    for (auto* s : sheets) s->SetCaption(u"Dlouhý popis " + s->Name());
    pages->SetMultiLine(c.multiLine);
    FForm->Show();
    vcl::Application()->ProcessMessages();
    // The second tab is measured because it moves left by the first tab's width when the row
    // scrolls on by one, yet stays put when nothing scrolls.
    const Integer before = pages->TabRect(1).Left;
    const vcl::TPoint screen = pages->ClientToScreen({20, c.y});
    // The wheel message carries screen coordinates, x in the low word and y in the high one. Going
    // through uint16_t keeps the sign bits of a negative x out of y. The point (20, 10) becomes
    // 0x000A0014.
    const auto lparam = static_cast<vcl::LPARAM>(
        (static_cast<uint32_t>(static_cast<uint16_t>(screen.Y)) << 16) | static_cast<uint16_t>(screen.X));
    // The turn sits in the high word: -120 is 0xFF88 as 16 bits, giving 0xFF880000. The low word,
    // for keys held down, stays zero.
    const auto wparam = static_cast<vcl::WPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(c.delta)) << 16);
    parentWheel = 0;
    // The form listens so that a wheel message passed up to the parent would be counted. It must
    // stay silent even where the tabs have nothing to scroll.
    FForm->OnMouseWheel = vcl::TMouseWheelEvent(this, &PageControlTest::Wheel);
    EXPECT_EQ(pages->Perform(vcl::CM_MOUSEWHEEL, wparam, lparam), 1);
    EXPECT_EQ(parentWheel, 0) << "the wheel stays with the page control";
    const Integer after = pages->TabRect(1).Left;
    // Only the direction is compared, as the width of a tab depends on the font: a nonzero
    // firstShift asks for a smaller left edge, zero for an unchanged one.
    if (c.firstShift) {
      EXPECT_LT(after, before);
    } else {
      EXPECT_EQ(after, before);
    }
    FForm->OnMouseWheel = {};
    for (auto* s : sheets) s->Free();
    pages->Free();
  }
}

// A row of tabs wider than the page control: the page the user reaches by Ctrl+Tab or Ctrl+Shift+Tab,
// the one a caller makes active and the one that takes the place of a page that goes all have their
// tabs scrolled into sight (before the scroll arrows), in the system look and in the platform's.
TEST_F(PageControlTest, TheActivePagesTabIsScrolledIntoSightHoweverThePageBecameActive) {
  for (const bool styled : {false, true}) {
    SCOPED_TRACE(styled ? "the platform's style" : "the system look");
    // Holds the platform style for one pass only. It is declared before the pages, and its
    // destructor runs at the end of the pass, after they have been freed.
    std::optional<TScopedPlatformStyle> look;
    if (styled) look.emplace();
    std::vector<TLogSheet*> sheets;
    auto* pages = MakePages(FForm, 12, sheets);
    for (auto* s : sheets) s->SetCaption(u"Dlouhý popis záložky " + s->Name());
    FForm->Show();
    pages->SetActivePageIndex(0);
    pages->SetFocus();
    vcl::Application()->ProcessMessages();
    ASSERT_FALSE(pages->ScrollArrowsRect().IsEmpty()) << "the tabs overflow";
    // The whole tab must fit between the left edge and the arrows; a tab cut off on either side
    // does not count. The rectangles are read anew on each call, since every page change may
    // scroll the row.
    const auto inSight = [&] {
      const TRect r = pages->TabRect(pages->TabIndex());
      return r.Left >= 0 && r.Right <= pages->ScrollArrowsRect().Left;
    };
    // Backwards from the first page to the last.
    FWs.PressKey(vcl::VK_TAB, vcl::ssCtrl | vcl::ssShift);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(pages->ActivePageIndex(), 11);
    EXPECT_TRUE(inSight()) << "Ctrl+Shift+Tab: the last tab at " << pages->TabRect(11).Left;
    // Forwards: the first page again, then on through the row.
    for (Integer i = 0; i < 12; ++i) {
      FWs.PressKey(vcl::VK_TAB, vcl::ssCtrl);
      vcl::Application()->ProcessMessages();
      EXPECT_EQ(pages->ActivePageIndex(), i);
      EXPECT_TRUE(inSight()) << "Ctrl+Tab to page " << i << ": its tab at " << pages->TabRect(i).Left;
    }
    // Coming from page 11 the row has to scroll back, and for the next call forward again. No
    // messages are processed in between, so the tab must be in sight as soon as the setter
    // returns.
    pages->SetActivePageIndex(2);
    EXPECT_TRUE(inSight()) << "made active by the caller";
    pages->SetActivePageIndex(11);
    EXPECT_TRUE(inSight()) << "made active by the caller";
    sheets[11]->SetTabVisible(false);  // the page before takes its place
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(pages->ActivePageIndex(), 10);
    EXPECT_TRUE(inSight()) << "the neighbour of a hidden tab";
    for (auto* s : sheets) s->Free();
    pages->Free();
  }
}

TEST_F(PageControlTest, TheSheetAndPageControlAnswerTheirInterfacesAndThePathOfPages) {
  std::vector<TLogSheet*> s;
  auto* pages = MakePages(FForm, 2, s);
  pages->SetName(u"pgc");
  FForm->Show();
  auto* sheet = qcl::QueryControl<qcl::IQCLTabSheet>(s[1]);
  ASSERT_NE(sheet, nullptr);
  // The first sheet is the active one at this point, so the second is on a page that is not shown
  // until ShowControlPages brings it up.
  EXPECT_FALSE(sheet->IsOnVisiblePage());
  EXPECT_TRUE(qcl::TWinControlHelper::ShowControlPages(s[1]));
  EXPECT_EQ(pages->ActivePage(), s[1]);
  EXPECT_TRUE(sheet->IsOnVisiblePage());
  void* frames = nullptr;
  EXPECT_EQ(s[1]->QueryInterface(qvcl::IQvFrameControllerTabSheet::IID, &frames), vcl::S_OK);
  // The result arrives as a bare void pointer, so it has to be the address of that very interface
  // part, not just of the sheet.
  EXPECT_EQ(frames, static_cast<qvcl::IQvFrameControllerTabSheet*>(s[1]));
}

// A handler run while the page changes may free the form, the page control or a page. Both page
// controls of the library (the frame-hosting one suspends its parent's redraw around the change)
// then touch nothing freed, keep no freed page as the active one, and stay usable when they are
// still there.
class FreeingPageControlTest : public PageControlTest {
 public:
  enum TVictim { vForm, vPages, vShownSheet, vHiddenSheet };
  TVictim FVictim = vForm;
  qcl::TQCLPageControl* FPages = nullptr;
  std::vector<qcl::TQCLTabSheet*> FSheets;
  int FFreed = 0;

  // Each pointer is set to null before its object is freed, so the test can see afterwards what is
  // left. Freeing the form takes its page control and sheets along but leaves FPages and FSheets
  // as they were: ask FForm before using either.
  void FreeVictim(vcl::TObject* ASender) {
    ++FFreed;
    switch (FVictim) {
      case vForm: std::exchange(FForm, nullptr)->Free(); break;
      case vPages: std::exchange(FPages, nullptr)->Free(); break;
      case vShownSheet:
      case vHiddenSheet: {
        // For the two sheet victims the sender is itself the victim, so they work only when the
        // handler hangs on a sheet's OnShow or OnHide.
        auto* sheet = static_cast<qcl::TQCLTabSheet*>(ASender);
        FSheets.erase(std::find(FSheets.begin(), FSheets.end(), sheet));
        sheet->Free();
        break;
      }
    }
  }
  // Leaves the allow argument untouched, so the handler frees its victim without also refusing the
  // change.
  void FreeVictimWhileChanging(vcl::TObject* ASender, bool&) { FreeVictim(ASender); }

 protected:
  // Each combination starts from a new form with pages a, b and c, page a active and the focus on
  // the tabs. Handlers must be attached after this call, or showing the form could already set
  // them off.
  void Build(bool AFrameHosting) {
    if (FForm) FForm->Free();
    FForm = new vcl::TForm(nullptr);
    FForm->SetBounds(0, 0, 400, 300);
    FPages = AFrameHosting ? new qcl::TQvPageControl(FForm) : new qcl::TQCLPageControl(FForm);
    FPages->SetParent(FForm);
    FPages->SetAlign(vcl::alClient);
    FSheets.clear();
    for (const char16_t* name : {u"a", u"b", u"c"}) {
      // The sheet class follows the page control class; the tab-hiding act later casts both on the
      // strength of this pairing.
      auto* s = AFrameHosting ? new qcl::TQvTabSheet(FForm) : new qcl::TQCLTabSheet(FForm);
      s->SetName(name);
      s->SetCaption(name);
      s->SetPageControl(FPages);
      FSheets.push_back(s);
    }
    FForm->Show();
    FPages->SetActivePage(FSheets[0]);
    FPages->SetFocus();
    vcl::Application()->ProcessMessages();
  }
  void ClickTab(Integer ATab) {
    // The rectangle and the handle are read before the click is sent. After it nothing here
    // touches FPages, which a handler may have freed.
    const TRect r = FPages->TabRect(ATab);
    FWs.Click(FPages->Handle(), vcl::TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    vcl::Application()->ProcessMessages();
  }
};

// Runs every pairing of handler and act for both page controls: 2 x 12 x 6 = 144 combinations,
// each on its own form. The trace names the combination that failed.
TEST_F(FreeingPageControlTest, AHandlerFreeingTheFormThePageControlOrAPageLeavesNothingFreedTouched) {
  enum TWhere { wShow, wHide, wChange, wChanging, wResize };
  struct Handler {
    const char* what;
    TWhere where;
    TVictim victim;
  };
  const Handler handlers[] = {
      {"the new page's OnShow frees the form", wShow, vForm},
      {"the old page's OnHide frees the form", wHide, vForm},
      {"the new page's OnShow frees the page control", wShow, vPages},
      {"the old page's OnHide frees the page control", wHide, vPages},
      {"the new page frees itself as it shows", wShow, vShownSheet},
      {"the old page frees itself as it hides", wHide, vHiddenSheet},
      {"OnChange frees the form", wChange, vForm},
      {"OnChange frees the page control", wChange, vPages},
      {"OnChanging frees the form", wChanging, vForm},
      {"OnChanging frees the page control", wChanging, vPages},
      {"the new page's OnResize, as it takes its margins, frees the form", wResize, vForm},
      {"the new page's OnResize, as it takes its margins, frees the page control", wResize, vPages},
  };
  struct Act {
    const char* what;
    std::function<void()> run;
  };
  // The acts read FPages and FSheets when they run, not when the table is made, so the one table
  // serves each newly built form.
  const Act acts[] = {
      {"a click on the tab", [&] { ClickTab(1); }},
      {"Ctrl+Tab",
       [&] {
         FWs.PressKey(vcl::VK_TAB, vcl::ssCtrl);
         vcl::Application()->ProcessMessages();
       }},
      {"the page set with its events", [&] { FPages->QvSetActivePage(FSheets[1]); }},
      {"the page index set", [&] { FPages->SetActivePageIndex(1); }},
      {"the page set from code", [&] { FPages->SetActivePage(FSheets[1]); }},
      {"the active page's tab hidden",
       [&] {
         // The frame-hosting page control hides a page through its own method, the plain one
         // through the sheet. The static cast relies on Build having given it TQvTabSheet pages.
         if (auto* frames = dynamic_cast<qcl::TQvPageControl*>(FPages))
           frames->SetPageVisible(static_cast<qcl::TQvTabSheet*>(FSheets[0]), false);
         else
           FSheets[0]->SetTabVisible(false);
       }},
  };
  for (const bool frameHosting : {false, true}) {
    for (const Handler& h : handlers) {
      for (const Act& a : acts) {
        SCOPED_TRACE(std::string(frameHosting ? "frame-hosting: " : "plain: ") + h.what + ", " + a.what);
        Build(frameHosting);
        FVictim = h.victim;
        FFreed = 0;
        switch (h.where) {
          case wShow:
            FSheets[1]->OnShow = vcl::TNotifyEvent(this, &FreeingPageControlTest::FreeVictim);
            break;
          case wHide:
            FSheets[0]->OnHide = vcl::TNotifyEvent(this, &FreeingPageControlTest::FreeVictim);
            break;
          case wChange:
            FPages->OnChange = vcl::TNotifyEvent(this, &FreeingPageControlTest::FreeVictim);
            break;
          case wChanging:
            FPages->OnChanging =
                qvcl::TTabChangingEvent(this, &FreeingPageControlTest::FreeVictimWhileChanging);
            break;
          case wResize:
            FSheets[1]->OnResize = vcl::TNotifyEvent(this, &FreeingPageControlTest::FreeVictim);
            break;
        }
        a.run();
        // Zero is accepted because a way of changing the page need not raise the hooked event. A
        // second run would mean that the handler was called again after its victim had gone.
        EXPECT_LE(FFreed, 1);
        // The form is asked first: when it was the victim, FPages still holds its old, no longer
        // valid value.
        if (FForm && FPages) {
          // What is left is consistent and still works: the active page is one of its pages,
          // shown, and the user can move to another.
          if (qvcl::TQvclTabSheet* active = FPages->ActivePage()) {
            EXPECT_NE(std::find(FSheets.begin(), FSheets.end(), active), FSheets.end());
            EXPECT_TRUE(active->Visible());
          }
          // The handlers come off before the click below, which changes the page again and would
          // otherwise free another victim.
          for (auto* s : FSheets) {
            s->OnShow = {};
            s->OnHide = {};
            s->OnResize = {};
          }
          FPages->OnChange = {};
          FPages->OnChanging = {};
          FForm->Repaint();
          ClickTab(0);
          // Compared with the tab's own object rather than FSheets[0], because after page a was
          // hidden the first tab belongs to page b while FSheets still starts with a.
          EXPECT_EQ(FPages->ActivePage(), FPages->Tabs()->Objects(0)) << "the first tab's page";
        }
        // Leaves null behind, so that neither the next Build nor TearDown frees the form a second
        // time.
        if (FForm) std::exchange(FForm, nullptr)->Free();
        // Messages still queued for windows now gone are handled here, while the trace still names
        // the combination that caused them.
        vcl::Application()->ProcessMessages();
      }
    }
  }
}

}  // namespace

namespace {

// Tabs before a row scrolled to its end go (hidden or their pages freed): the row shows the tabs
// before the active one again up to its arrows, instead of the active tab alone before an empty
// strip with the others out of reach of the greyed forward arrow.
TEST_F(PageControlTest, TabsGoingFromAScrolledRowLeaveNoEmptyStripBeforeTheArrows) {
  for (const bool freeThem : {false, true}) {
    SCOPED_TRACE(freeThem ? "pages freed" : "tabs hidden");
    std::vector<TLogSheet*> sheets;
    auto* pages = MakePages(FForm, 12, sheets);
    for (auto* s : sheets) s->SetCaption(u"Dlouhý popis " + s->Name());
    pages->SetTabPosition(qvcl::tpBottom);
    FForm->Show();
    pages->SetActivePageIndex(11);
    pages->SetFocus();
    vcl::Application()->ProcessMessages();
    // The tabs lie at the bottom, so the wheel is aimed 10 pixels above the lower edge. Twenty
    // steps are more than twelve tabs need to reach the end of the row.
    for (int i = 0; i < 20; ++i) FWs.Wheel(pages->Handle(), {20, pages->Height() - 10}, -1);
    vcl::Application()->ProcessMessages();
    ASSERT_GT(pages->FirstVisibleTab(), 0) << "the wheel scrolled the row to its end";
    for (int i = 0; i <= 5; ++i) {
      if (freeThem) {
        sheets[i]->Free();
        // The null marks the slot for the erase below, so the cleanup at the end of the pass does
        // not free this sheet again.
        sheets[i] = nullptr;
      } else {
        sheets[i]->SetTabVisible(false);
      }
    }
    std::erase(sheets, nullptr);
    vcl::Application()->ProcessMessages();
    const TRect arrows = pages->ScrollArrowsRect();
    ASSERT_FALSE(arrows.IsEmpty()) << "six long tabs still overflow";
    // Six of the twelve tabs are left in both passes, so the last index is 5 and belongs to the
    // sheet that was page 11, still active.
    const Integer last = pages->Tabs()->Count() - 1;
    const TRect active = pages->TabRect(pages->TabIndex());
    EXPECT_EQ(pages->TabIndex(), last);
    EXPECT_TRUE(active.Left >= 0 && active.Right <= arrows.Left) << "the active tab in sight";
    // The last tab's own width serves as the measure for a gap. With the arrows at 340, a tab 90
    // wide ending at 300 passes (390), while one alone at the left edge, ending at 90, fails
    // (180).
    EXPECT_GT(pages->TabRect(last).Right + pages->TabRect(last).Width(), arrows.Left)
        << "the row reaches the arrows: no room for another tab is left empty";
    EXPECT_LT(pages->TabRect(last - 1).Left, arrows.Left) << "the tab before the active one shows";
    for (auto* s : sheets) s->Free();
    pages->Free();
  }
}

}  // namespace
