// The menu merger: merging a source menu into a target and undoing it leaves the target exactly as
// it was and gives the copies' state back to the source; ">" items stay at the end; merges stack;
// a failing merge is undone; a menu freed with merges left undoes them quietly; thousands of
// merge cycles keep memory flat; the platform's main menu merges, unmerges and does nothing unmerged;
// a merged item, reached by its shortcut or chosen in the popup, is gone with its page.
#include "businessui/MenuMerger.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "base/Exceptions.h"
#include "base/Utf.h"
#include "components/QvMainMenu.h"
#include "ui/Actions.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"
#include "ui/WindowHandles.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MERGER_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MERGER_TEST_ASAN 1
#endif
#ifdef MERGER_TEST_ASAN
// The sanitizer's own count of the bytes allocated now (its allocator replaces malloc's).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

using vcl::Integer;
using vcl::String;
using vcl::TMenuItem;

/// The bytes the process holds on its heap now.
size_t HeapInUse() {
#ifdef MERGER_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

/// The tree below AItem as text: per item its name, caption and state, children in brackets.
std::string Snapshot(const TMenuItem* AItem) {
  std::string out;
  for (Integer i = 0; i < AItem->Count(); ++i) {
    const TMenuItem* item = AItem->Items(i);
    out += vcl::StringToUtf8(item->Name()) + ":" + vcl::StringToUtf8(item->Caption());
    if (item->Checked()) out += "+c";
    if (!item->Enabled()) out += "-e";
    if (!item->Visible()) out += "-v";
    if (item->Break() != vcl::mbNone) out += "+b";
    if (item->ShortCut()) out += "@" + std::to_string(item->ShortCut());
    if (item->Count()) out += "[" + Snapshot(item) + "]";
    out += ";";
  }
  return out;
}

class MenuMergerTest : public ::testing::Test {
 protected:
  vcl::TComponent FOwner;
  businessui::TQvPopupMenu* FTarget = new businessui::TQvPopupMenu(&FOwner);
  vcl::TPopupMenu* FSource = new vcl::TPopupMenu(&FOwner);
  int FClicks = 0;

  TMenuItem* Add(TMenuItem* AParent, const char16_t* AName, const char16_t* ACaption) {
    auto* item = new TMenuItem(&FOwner);
    item->SetName(AName);
    item->SetCaption(ACaption);
    AParent->Add(item);
    return item;
  }
 public:
  void Click(vcl::TObject*) { ++FClicks; }
  Integer failWhenEntries = 0;
  void FailingChange(vcl::TObject*, TMenuItem*, bool ARebuild) {
    if (failWhenEntries && ARebuild && FTarget->Items()->Count() == failWhenEntries) {
      failWhenEntries = 0;
      throw vcl::Exception(u"no room");
    }
  }

  void SetUp() override {
    TMenuItem* file = Add(FTarget->Items(), u"miFile", u"&Soubor");
    Add(file, u"miOpen", u"Otevřít");
    Add(file, u"miClose", u"Zavřít");
    Add(FTarget->Items(), u"miHelp", u"Nápověda");
  }
};

TEST_F(MenuMergerTest, MergeThenUnmergeRestoresTheTargetAndWritesStateBack) {
  TMenuItem* grid = Add(FSource->Items(), u"miGrid", u"Tabulka");
  TMenuItem* copy = Add(grid, u"miCopy", u"Kopírovat");
  copy->SetShortCut(vcl::TextToShortCut(u"Ctrl+C"));
  TMenuItem* file = Add(FSource->Items(), u"miFile", u"Soubor tabulky");
  TMenuItem* exportItem = Add(file, u"miExport", u"Export");
  const std::string before = Snapshot(FTarget->Items());

  FTarget->Merge(FSource);
  EXPECT_EQ(Snapshot(FTarget->Items()),
            "miFile:Soubor tabulky[miOpen:Otevřít;miClose:Zavřít;miExport:Export;];miHelp:Nápověda;"
            "miGrid:Tabulka[miCopy:Kopírovat@16451;];");
  // The user works with the copies: their state goes back to the source items.
  TMenuItem* copied = businessui::TQvPopupMenu::MenuItemByName(u"miExport", FTarget->Items());
  ASSERT_NE(copied, exportItem);
  copied->SetChecked(true);
  copied->SetEnabled(false);

  FTarget->UnMerge();
  EXPECT_EQ(Snapshot(FTarget->Items()), before);
  EXPECT_TRUE(exportItem->Checked());
  EXPECT_FALSE(exportItem->Enabled());
  EXPECT_EQ(Snapshot(FSource->Items()), "miGrid:Tabulka[miCopy:Kopírovat@16451;];miFile:Soubor tabulky[miExport:Export+c-e;];");
  // Only the source's own items are left: every copy was freed.
  EXPECT_EQ(FTarget->Items()->Items(0)->Count(), 2);
}

// UnMerge finds the source item and the target item to restore by name whatever the case: names
// changed in case meanwhile still get their state back, and the target item its own name again.
TEST_F(MenuMergerTest, UnMergeFindsItsItemsByNameWhateverTheCase) {
  TMenuItem* file = Add(FSource->Items(), u"miFile", u"Soubor tabulky");
  TMenuItem* exportItem = Add(file, u"miExport", u"Export");
  FTarget->Merge(FSource);
  TMenuItem* copied = businessui::TQvPopupMenu::MenuItemByName(u"miExport", FTarget->Items());
  ASSERT_NE(copied, nullptr);
  copied->SetChecked(true);
  exportItem->SetName(u"MIEXPORT");
  TMenuItem* targetFile = FTarget->Items()->Items(0);
  targetFile->SetName(u"MIFILE");
  FTarget->UnMerge();
  EXPECT_TRUE(exportItem->Checked()) << "the copy's state reached the source item renamed in case";
  EXPECT_EQ(targetFile->Name(), u"miFile");
  EXPECT_EQ(targetFile->Caption(), u"&Soubor");
  EXPECT_EQ(targetFile->Count(), 2);
}

// Unnamed source items: each copy's state goes back to the item it was made of (a name would find
// any unnamed item), the rightmost mark with it; the other unnamed items keep theirs.
TEST_F(MenuMergerTest, UnnamedItemsGetTheirOwnCopysStateBack) {
  TMenuItem* plain = Add(FSource->Items(), u"", u"Plain");
  TMenuItem* help = Add(FSource->Items(), u"", u">Help");
  TMenuItem* inner = Add(help, u"", u"About");
  const std::string before = Snapshot(FTarget->Items());
  FTarget->Merge(FSource);
  TMenuItem* root = FTarget->Items();
  ASSERT_EQ(root->Count(), 4);
  TMenuItem* helpCopy = root->Items(3);
  ASSERT_EQ(helpCopy->Caption(), u"Help");
  helpCopy->SetChecked(true);
  helpCopy->Items(0)->SetEnabled(false);
  FTarget->UnMerge();
  EXPECT_EQ(Snapshot(FTarget->Items()), before);
  EXPECT_EQ(plain->Caption(), u"Plain");
  EXPECT_FALSE(plain->Checked());
  EXPECT_EQ(help->Caption(), u">Help");
  EXPECT_TRUE(help->Checked());
  EXPECT_TRUE(plain->Enabled());
  EXPECT_FALSE(inner->Enabled());
  // A source item freed while merged is skipped.
  FTarget->Merge(FSource);
  inner->Free();
  FTarget->UnMerge();
  EXPECT_EQ(Snapshot(FTarget->Items()), before);
  EXPECT_EQ(help->Caption(), u">Help");
}

TEST_F(MenuMergerTest, RightmostItemsStayLastAndGetTheirMarkBack) {
  TMenuItem* window = Add(FSource->Items(), u"miWindow", u">Okno");
  Add(FSource->Items(), u"miData", u"Data");
  FTarget->Merge(FSource);
  const TMenuItem* root = FTarget->Items();
  ASSERT_EQ(root->Count(), 4);
  EXPECT_EQ(root->Items(3)->Name(), u"miWindow");
  EXPECT_EQ(root->Items(3)->Caption(), u"Okno");
  EXPECT_EQ(root->Items(2)->Name(), u"miData");

  FTarget->UnMerge();
  EXPECT_EQ(window->Caption(), u">Okno");
  EXPECT_EQ(root->Count(), 2);
}

TEST_F(MenuMergerTest, StackedMergesAreUndoneLastFirst) {
  vcl::TPopupMenu second(&FOwner);
  Add(FSource->Items(), u"miFile", u"Soubor A")->SetBreak(vcl::mbBreak);
  Add(FSource->Items(), u"miA", u"A");
  Add(second.Items(), u"miFile", u"Soubor B");
  Add(second.Items(), u"miB", u"B");
  const std::string before = Snapshot(FTarget->Items());
  FTarget->Merge(FSource);
  const std::string afterFirst = Snapshot(FTarget->Items());
  FTarget->Merge(&second);
  EXPECT_EQ(Snapshot(FTarget->Items()),
            "miFile:Soubor B[miOpen:Otevřít;miClose:Zavřít;];miHelp:Nápověda;miA:A;miB:B;");
  FTarget->UnMerge();
  EXPECT_EQ(Snapshot(FTarget->Items()), afterFirst);
  FTarget->UnMerge();
  EXPECT_EQ(Snapshot(FTarget->Items()), before);
  FTarget->UnMerge();  // nothing recorded: nothing happens
  EXPECT_EQ(Snapshot(FTarget->Items()), before);
}

// A same-named target item takes the source item's whole state while merged and gets its own back
// when the merge is undone. Two stacked sources, each freed once its merge is undone, leave none of
// their handlers behind: a click would run a freed object's handler.
TEST_F(MenuMergerTest, ASameNamedItemGetsItsWholeStateBackMergeByMerge) {
  struct Clicker {
    int clicks = 0;
    void Click(vcl::TObject*) { ++clicks; }
  };
  TMenuItem* targetHelp = FTarget->Items()->Items(1);
  targetHelp->OnClick = vcl::TNotifyEvent(this, &MenuMergerTest::Click);
  targetHelp->SetHint(u"Nápověda programu");
  auto first = std::make_unique<Clicker>();
  TMenuItem* helpA = Add(FSource->Items(), u"miHelp", u"Nápověda A");
  helpA->OnClick = vcl::TNotifyEvent(first.get(), &Clicker::Click);
  helpA->SetChecked(true);
  helpA->SetHint(u"A");
  auto second = std::make_unique<Clicker>();
  auto* secondMenu = new vcl::TPopupMenu(&FOwner);
  TMenuItem* helpB = Add(secondMenu->Items(), u"miHelp", u"Nápověda B");
  helpB->OnClick = vcl::TNotifyEvent(second.get(), &Clicker::Click);
  helpB->SetEnabled(false);
  helpB->SetShortCut(vcl::TextToShortCut(u"F1"));
  const std::string before = Snapshot(FTarget->Items());

  FTarget->Merge(FSource);
  FTarget->Merge(secondMenu);
  targetHelp->Click();  // the second source's state: disabled
  EXPECT_EQ(second->clicks, 0);

  FTarget->UnMerge();
  secondMenu->Free();
  second.reset();
  targetHelp->Click();  // the first source's state again
  EXPECT_EQ(first->clicks, 1);
  EXPECT_EQ(targetHelp->Hint(), u"A");
  EXPECT_EQ(targetHelp->ShortCut(), 0);

  FTarget->UnMerge();
  FSource->Free();
  FSource = nullptr;
  first.reset();
  targetHelp->Click();  // its own state
  EXPECT_EQ(FClicks, 1);
  EXPECT_EQ(targetHelp->Hint(), u"Nápověda programu");
  EXPECT_EQ(Snapshot(FTarget->Items()), before);
}

TEST_F(MenuMergerTest, AFailingMergeIsUndoneAndTheFailureGoesOn) {
  Add(FSource->Items(), u"miA", u"A");
  Add(FSource->Items(), u"miB", u"B");
  const std::string before = Snapshot(FTarget->Items());
  failWhenEntries = 4;  // the target's change handler raises once the second copy is in
  FTarget->OnChange = vcl::TMethod<void(vcl::TObject*, TMenuItem*, bool)>(this, &MenuMergerTest::FailingChange);
  EXPECT_THROW(FTarget->Merge(FSource), vcl::Exception);
  FTarget->OnChange = nullptr;
  EXPECT_EQ(failWhenEntries, 0);
  EXPECT_EQ(Snapshot(FTarget->Items()), before);
  EXPECT_NO_THROW(FTarget->UnMergeAll());  // nothing left recorded
}

TEST_F(MenuMergerTest, UnMergeAllRaisesWhileAMergeIsRecorded) {
  EXPECT_NO_THROW(FTarget->UnMergeAll());
  Add(FSource->Items(), u"miA", u"A");
  FTarget->Merge(FSource);
  EXPECT_THROW(FTarget->UnMergeAll(), vcl::Exception);
  FTarget->UnMerge();
  EXPECT_NO_THROW(FTarget->UnMergeAll());
}

// A menu merged into itself already shows every item it would take: it stays as it is, an unnamed
// separator included, and the merge is still recorded, so the caller's UnMerge pairs with it.
TEST_F(MenuMergerTest, AMenuMergedIntoItselfStaysAsItIs) {
  auto* separator = new TMenuItem(&FOwner);
  separator->SetCaption(u"-");
  FTarget->Items()->Insert(1, separator);
  const std::string before = Snapshot(FTarget->Items());
  FTarget->Merge(FTarget);
  EXPECT_EQ(Snapshot(FTarget->Items()), before);
  EXPECT_THROW(FTarget->UnMergeAll(), vcl::Exception) << "the merge is recorded";
  FTarget->UnMerge();
  EXPECT_EQ(Snapshot(FTarget->Items()), before);
  EXPECT_NO_THROW(FTarget->UnMergeAll());
}

TEST_F(MenuMergerTest, FreeingAMenuWithMergesLeftUndoesThemWithoutRaising) {
  TMenuItem* a = Add(FSource->Items(), u"miA", u"A");
  FTarget->Merge(FSource);
  businessui::TQvPopupMenu::MenuItemByName(u"miA", FTarget->Items())->SetChecked(true);
  FTarget->Merge(FSource);  // merges the source's unchecked state into the first merge's copy
  auto copies = [&] {
    Integer n = 0;
    for (Integer i = 0; i < FOwner.ComponentCount(); ++i)
      if (FOwner.Components(i)->Name() == u"miA" && FOwner.Components(i) != a) ++n;
    return n;
  };
  EXPECT_EQ(copies(), 1);  // the second merge merged into the first one's copy
  EXPECT_NO_THROW(FTarget->Free());
  FTarget = nullptr;
  // The copies (owned by the menu's owner) are gone; the copy's state under its own merge, given
  // back by undoing the second, went back to the source.
  EXPECT_EQ(copies(), 0);
  EXPECT_TRUE(a->Checked());
}

TEST_F(MenuMergerTest, TenThousandCyclesKeepMemoryFlat) {
  TMenuItem* grid = Add(FSource->Items(), u"miGrid", u"Tabulka");
  Add(grid, u"miCopy", u"Kopírovat");
  Add(FSource->Items(), u"miFile", u"Soubor");
  Add(FSource->Items(), u"miWindow", u">Okno");
  for (int i = 0; i < 100; ++i) {
    FTarget->Merge(FSource);
    FTarget->UnMerge();
  }
  const Integer owned = FOwner.ComponentCount();
  const size_t heap = HeapInUse();
  for (int i = 0; i < 10000; ++i) {
    FTarget->Merge(FSource);
    FTarget->UnMerge();
  }
  EXPECT_EQ(FOwner.ComponentCount(), owned);
  EXPECT_EQ(FTarget->ComponentCount(), 0);
  // A merge's records come to some kilobytes: ten thousand kept would be tens of megabytes.
  EXPECT_LT(HeapInUse(), heap + 64 * 1024);
}

TEST(MainMenuMergeTest, AMainMenuMergesUnmergesAndIgnoresUnMergeAllWithoutMerges) {
  businessui::InitializeMenuMergerUnit();
  vcl::TComponent owner;
  auto* main = new qcl::TQvMainMenu(&owner);
  auto* page = new vcl::TPopupMenu(&owner);
  const auto add = [&owner](TMenuItem* AParent, const char16_t* AName, const char16_t* ACaption) {
    auto* item = new TMenuItem(&owner);
    item->SetName(AName);
    item->SetCaption(ACaption);
    AParent->Add(item);
    return item;
  };
  TMenuItem* file = add(main->Items(), u"miFile", u"&Soubor");
  add(file, u"miEnd", u"Konec");
  TMenuItem* grid = add(page->Items(), u"miGrid", u"Tabulka");
  add(grid, u"miCopy", u"Kopírovat");
  EXPECT_NO_THROW(main->UnMergeAll());  // never merged: nothing happens
  EXPECT_NO_THROW(main->UnMerge());
  const std::string before = Snapshot(main->Items());
  main->Merge(page);
  EXPECT_EQ(Snapshot(main->Items()), "miFile:&Soubor[miEnd:Konec;];miGrid:Tabulka[miCopy:Kopírovat;];");
  EXPECT_NE(qcl::TQvMainMenu::MenuItemByName(u"MICOPY", main->Items()), nullptr);  // depth-first, case ignored
  EXPECT_THROW(main->UnMergeAll(), vcl::Exception);  // a merge is still recorded
  main->UnMerge();
  EXPECT_EQ(Snapshot(main->Items()), before);
  EXPECT_EQ(qcl::TQvMainMenu::MenuItemByName(u"miCopy", main->Items()), nullptr);
  // A menu freed with a merge left undoes it quietly.
  main->Merge(page);
  EXPECT_NO_THROW(main->Free());
}

// ---- a merged menu in a shown form, its source's form freed --------------------------------------

/// A form showing a page whose menu is merged into the form's main menu and into a control's popup
/// menu; the page's menu item counts its clicks in the page itself.
class TMergedPageForm : public vcl::TForm {
  VCL_CLASS(TMergedPageForm, vcl::TForm)
 public:
  explicit TMergedPageForm(vcl::TComponent* AOwner) : vcl::TForm(AOwner) {
    FMenu = new vcl::TPopupMenu(this);
    auto* item = new TMenuItem(this);
    item->SetName(u"miRefresh");
    item->SetCaption(u"Obnovit");
    item->SetShortCut(vcl::TextToShortCut(u"Ctrl+R"));
    item->OnClick = vcl::TNotifyEvent(this, &TMergedPageForm::Refresh);
    FMenu->Items()->Add(item);
  }
  vcl::TPopupMenu* PageMenu() const noexcept { return FMenu; }
  int Clicks() const noexcept { return FClicks; }
  /// The page's item closes the page for good after counting.
  bool FreeOnClick = false;
  int* Counted = nullptr;

 private:
  void Refresh(vcl::TObject*) {
    ++FClicks;
    if (!FreeOnClick) return;
    ++*Counted;
    Free();
  }
  vcl::TPopupMenu* FMenu;
  int FClicks = 0;
};

/// Runs AStep once, when the event loop (the popup menu's) next waits; the timer's id, to drop a
/// step that no loop ran.
vcl::Cardinal Later(std::function<void()> AStep) {
  auto id = std::make_shared<vcl::Cardinal>(0);
  *id = vcl::SetTimerProc(1, [id, AStep] {
    vcl::KillTimerProc(*id);
    AStep();
  });
  return *id;
}

enum class TMergedTarget { MainMenuKey, PopupMenuChoice };
struct TMergedRow {
  const char* Name;
  TMergedTarget Target;
  bool SameNamed;    ///< the target has an item of the page item's name, with a handler of its own
  bool FreedByItem;  ///< the page's item frees the page; otherwise the page is freed from outside
};

class MergedSourceFreed : public ::testing::TestWithParam<TMergedRow> {
 protected:
  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FSystem{&FWs};
  void SetUp() override { businessui::InitializeMenuMergerUnit(); }
  void TearDown() override {
    vcl::Application()->ProcessMessages();
    businessui::FinalizeMenuMergerUnit();
  }
  void Pump() {
    while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
    vcl::Application()->ProcessMessages();
  }
  int* FOwn = nullptr;

 public:
  void OwnRefresh(vcl::TObject*) { ++*FOwn; }
};

TEST_P(MergedSourceFreed, TheMergedItemWorksWhileThePageLivesAndIsGoneWithIt) {
  const TMergedRow& row = GetParam();
  std::unique_ptr<vcl::TForm, void (*)(vcl::TForm*)> form(new vcl::TForm(nullptr),
                                                          [](vcl::TForm* AForm) { AForm->Free(); });
  form->SetBounds(0, 0, 400, 300);
  auto* main = new qcl::TQvMainMenu(form.get());
  TMenuItem* file = new TMenuItem(form.get());
  file->SetName(u"miFile");
  file->SetCaption(u"&Soubor");
  main->Items()->Add(file);
  form->SetMenu(main);
  auto* popup = new businessui::TQvPopupMenu(form.get());
  int own = 0, freedByItem = 0;
  const vcl::TNotifyEvent ownRefresh(this, &MergedSourceFreed::OwnRefresh);
  FOwn = &own;
  if (row.SameNamed)
    for (vcl::TMenu* menu : {static_cast<vcl::TMenu*>(main), static_cast<vcl::TMenu*>(popup)}) {
      auto* item = new TMenuItem(form.get());
      item->SetName(u"miRefresh");
      item->SetCaption(u"Obnovit vše");
      item->SetShortCut(vcl::TextToShortCut(u"Ctrl+R"));
      item->OnClick = ownRefresh;
      menu->Items()->Add(item);
    }
  auto* page = new TMergedPageForm(nullptr);
  page->FreeOnClick = row.FreedByItem;
  page->Counted = &freedByItem;
  form->Show();
  vcl::Application()->ProcessMessages();
  const auto use = [&] {
    if (row.Target == TMergedTarget::PopupMenuChoice) {
      const vcl::Cardinal keys = Later([&] {
        FWs.PressKey(vcl::VK_DOWN);
        FWs.PressKey(vcl::VK_RETURN);
      });
      popup->Popup(50, 50);  // as a control's right click opens it; not at all without visible items
      vcl::KillTimerProc(keys);
    } else {
      FWs.PressKey('R', vcl::ssCtrl);
    }
    Pump();
  };
  const std::string mainBefore = Snapshot(main->Items()), popupBefore = Snapshot(popup->Items());
  if (row.Target == TMergedTarget::MainMenuKey)
    main->Merge(page->PageMenu());
  else
    popup->Merge(page->PageMenu());
  use();
  if (row.FreedByItem) {
    EXPECT_EQ(freedByItem, 1) << "the merged item answers while its page lives";
  } else {
    EXPECT_EQ(page->Clicks(), 1) << "the merged item answers while its page lives";
    page->Free();
  }
  use();  // the page's handler is gone with it: nothing may call it
  EXPECT_EQ(own, row.SameNamed ? 1 : 0) << "an item merged over answers with its own handler again";
  TMenuItem* item = businessui::TQvPopupMenu::MenuItemByName(
      u"miRefresh", row.Target == TMergedTarget::MainMenuKey ? main->Items() : popup->Items());
  ASSERT_NE(item, nullptr);
  // A copy stays hidden until the merge is undone; undoing it leaves the menus as they were.
  EXPECT_EQ(item->Visible(), row.SameNamed);
  main->UnMerge();
  popup->UnMerge();
  EXPECT_EQ(Snapshot(main->Items()), mainBefore);
  EXPECT_EQ(Snapshot(popup->Items()), popupBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MergedSourceFreed,
    ::testing::Values(TMergedRow{"MainMenuKey", TMergedTarget::MainMenuKey, false, false},
                      TMergedRow{"PopupMenuChoice", TMergedTarget::PopupMenuChoice, false, false},
                      TMergedRow{"MainMenuKeySameNamed", TMergedTarget::MainMenuKey, true, false},
                      TMergedRow{"PopupMenuChoiceSameNamed", TMergedTarget::PopupMenuChoice, true, false},
                      TMergedRow{"MainMenuKeyFreedByItem", TMergedTarget::MainMenuKey, false, true},
                      TMergedRow{"PopupMenuChoiceFreedByItem", TMergedTarget::PopupMenuChoice, false, true}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
