// The component library's panel as the user sees it: its colour in every scheme and look, the
// style-defined colour and the style notifications, the border, the window-procedure hook, the
// colour rules of a panel read from a stored form, and the font colour it gives its labels.
#include <optional>
#include <string>
#include <vector>

#include "FormCloser.h"
#include "QclTestSupport.h"
#include "base/ComponentStreams.h"
#include "base/ScopeGuard.h"
#include "base/Streams.h"
#include "components/QCLControls.h"
#include "ui/Messages.h"

namespace {

using namespace qcltest;
using vcl::Integer;

// Tests a panel by what it paints: panels are set up on a shown form, pending messages are run,
// and single pixels are read back from the headless window system in `FWs`. The fixture's yellow
// host gives a see-through panel a background of a known colour, and its helpers build panels and
// sample or count their pixels. Most tests compare those pixels with a colour resolved under the
// style then selected, so the style has to be chosen before the expected colour is read. Styles
// are global state shared between tests: a scoped object installs the platform's style, and the
// fixture's teardown turns style services back on.
enum TLook { lkStylesOff, lkSystem, lkPlatform };

/// A shown form holding a yellow host panel; the styles on again after each test.
class PanelTest : public QclFormFixture {
 protected:
  // Owned by the form, so a test that closes the form for good loses this panel too.
  qcl::TQvPanel* FHost = nullptr;

  void SetUp() override {
    QclFormFixture::SetUp();
    FHost = new qcl::TQvPanel(FForm);
    FHost->SetParent(FForm);
    FHost->SetBounds(0, 0, 400, 300);
    // With this scheme and no bottom-bar flag the host shows its own Color in all three looks, so
    // the yellow stays the same while the tests switch styles.
    FHost->SetPanelColorScheme(qcl::pcCustom);
    FHost->SetColor(vcl::clYellow);
  }
  void TearDown() override {
    // Runs even if a test ended, say by an exception, before its own re-enabling, so the next test
    // does not start with styles off.
    vcl::StyleServices()->SetEnabled(true);
    QclFormFixture::TearDown();
  }
  // The form owns the panel while AParent shows it. The position is fixed, so two panels on one
  // parent cover the same rectangle until one is moved.
  qcl::TQvPanel* Panel(vcl::TWinControl* AParent, qcl::TQCLPanelColorScheme AScheme) {
    auto* p = new qcl::TQvPanel(FForm);
    p->SetParent(AParent);
    p->SetBounds(20, 20, 120, 60);
    p->SetPanelColorScheme(AScheme);
    return p;
  }
  /// The painted pixel in the middle of AControl.
  vcl::TColorRef Middle(vcl::TWinControl* AControl) {
    // Changes to a control may wait for a paint message; without this the pixel could still show
    // the state before them.
    vcl::Application()->ProcessMessages();
    return FWs.PixelAt(AControl->Handle(), {AControl->ClientWidth() / 2, AControl->ClientHeight() / 2});
  }
  /// How many pixels of AControl's client area are AInk.
  Integer Inked(vcl::TWinControl* AControl, vcl::TColorRef AInk, const vcl::TRect& AArea) {
    vcl::Application()->ProcessMessages();
    Integer inked = 0;
    // AArea is in AControl's client coordinates, which is why a label's BoundsRect fits when its
    // parent panel is passed. Right and bottom are exclusive, and each comparison adds 0 or 1.
    for (Integer y = AArea.Top; y < AArea.Bottom; ++y)
      for (Integer x = AArea.Left; x < AArea.Right; ++x) inked += FWs.PixelAt(AControl->Handle(), {x, y}) == AInk;
    return inked;
  }
};

// System colours such as clBtnFace are symbolic values; they must be resolved to plain RGB before
// they can equal a painted pixel.
vcl::TColorRef Rgb(vcl::TColor AColor) { return static_cast<vcl::TColorRef>(vcl::ColorToRGB(AColor)); }

TEST_F(PanelTest, EverySchemePaintsItsBackgroundInEveryLook) {
  struct TCase {
    qcl::TQCLPanelColorScheme Scheme;
    bool Bottom;  // a modal dialog's button bar
    // What the panel shows: its Color (clLime), the host's yellow, a named colour, a plain colour.
    const char16_t* Off;
    const char16_t* System;
    const char16_t* Platform;
  };
  // pcCustom stands here twice because the bottom-bar flag changes its answer: without it the
  // panel is lime in all looks, with it lime with styles off, clBtnFace under the system look and
  // a style colour under the platform's.
  const TCase cases[] = {
      {qcl::pcCustom, false, u"own", u"own", u"own"},
      {qcl::pcCustom, true, u"own", u"face", u"acl_PanelBottomInModalDialog"},
      {qcl::pcCustomStrict, false, u"own", u"own", u"own"},
      {qcl::pcFormTitleBackground, false, u"own", u"face", u"acl_PanelBottomInModalDialog"},
      {qcl::pcDefault, false, u"own", u"face", u"acl_PanelColorDefault"},
      {qcl::pcTabSheetGray, false, u"clAppWorkSpace", u"acl_PanelTabSheetGrayColor", u"acl_PanelTabSheetGrayColor"},
      {qcl::pcWizardWhite, false, u"clWhite", u"acl_PanelColorWizardWhite", u"acl_PanelColorWizardWhite"},
      {qcl::pcTransparent, false, u"host", u"host", u"host"},
      {qcl::pcStyleDefined, false, u"acl_LabelLink", u"acl_LabelLink", u"acl_LabelLink"},
  };
  for (TLook look : {lkStylesOff, lkSystem, lkPlatform}) {
    // The named colours come from the platform's style manager; with styles off and under the
    // system look it stays registered with the system style selected.
    std::optional<TScopedPlatformStyle> platform;
    // Declared inside the loop, so each look starts from a newly installed style and drops it at
    // the end of the iteration.
    platform.emplace();
    if (look != lkPlatform) platform->Styles()->SetSystemStyle(false);
    vcl::StyleServices()->SetEnabled(look != lkStylesOff);
    for (const TCase& c : cases) {
      const char16_t* want = look == lkStylesOff ? c.Off : look == lkSystem ? c.System : c.Platform;
      SCOPED_TRACE("look " + std::to_string(look) + ", scheme " + std::to_string(c.Scheme) + ", " + U8(want));
      qcl::TQvPanel* panel = Panel(FHost, c.Scheme);
      panel->SetBottomInModalDialog(c.Bottom);
      // Lime differs from the host's yellow, and every case gets both a Color and a style name, so
      // a scheme that takes its colour from the wrong source shows up.
      panel->SetColor(vcl::clLime);
      panel->SetColorStyleDefName(u"acl_LabelLink");
      // Copied into a String because == on two char16_t pointers would compare addresses, not
      // text.
      const vcl::String w = want;
      // Whatever matches none of the five words is looked up as a style colour name. That includes
      // acl_LabelLink with styles off, hence the need for the registered style manager in that
      // look.
      const vcl::TColorRef expected = w == u"own"              ? Rgb(vcl::clLime)
                                      : w == u"face"           ? Rgb(vcl::clBtnFace)
                                      : w == u"host"           ? Rgb(vcl::clYellow)
                                      : w == u"clWhite"        ? Rgb(vcl::clWhite)
                                      : w == u"clAppWorkSpace" ? Rgb(vcl::clAppWorkSpace)
                                                               : Rgb(platform->Styles()->GetZEFAColor(w));
      EXPECT_EQ(Middle(panel), expected);
      // The next case's panel takes the same place and must stand on the bare host.
      panel->Free();
    }
    // Styles go on again before `platform` is destroyed at the end of this iteration.
    vcl::StyleServices()->SetEnabled(true);
  }
}

TEST_F(PanelTest, AStyleDefinedPanelReadsItsColourAgainWhenTheStyleChanges) {
  TScopedPlatformStyle platform;
  const vcl::String name = u"acl_PanelTabSheetGrayColor";
  // Resolved now, as the same name gives another colour once the system style is selected below.
  const vcl::TColorRef styled = Rgb(platform.Styles()->GetZEFAColor(name));
  qcl::TQvPanel* panel = Panel(FHost, qcl::pcStyleDefined);
  panel->SetColorStyleDefName(name);
  EXPECT_EQ(Middle(panel), styled);
  platform.Styles()->SetSystemStyle(false);
  const vcl::TColorRef system = Rgb(platform.Styles()->GetZEFAColor(name));
  ASSERT_NE(system, styled) << "the two looks name different colours";
  // Sent straight to the panel, so the test does not depend on how a style switch is announced.
  panel->Perform(qcl::WM_QVSTYLECHANGED, 0, 0);
  EXPECT_EQ(Middle(panel), system);
  // A name the style does not define is refused: the panel keeps its name and colour, and the next
  // notification reads that name again without failing.
  EXPECT_THROW(panel->SetColorStyleDefName(u"acl_ZadnaTakovaBarva"), project::EQvZEFAColorNotDefined);
  EXPECT_EQ(panel->ColorStyleDefName(), name);
  EXPECT_NO_THROW(panel->Perform(qcl::WM_QVSTYLECHANGED, 0, 0));
  EXPECT_EQ(Middle(panel), system);
  // An empty name keeps the colour last read; another scheme hears the notification but keeps its look.
  panel->SetColorStyleDefName(u"");
  // The style changes after the name was emptied, so the panel must show the colour it held rather
  // than one read under the new style.
  platform.Styles()->SetZefaStyle();
  EXPECT_EQ(Middle(panel), system);
  qcl::TQvPanel* custom = Panel(FHost, qcl::pcCustom);
  custom->SetColor(vcl::clLime);
  // The name gives the notification a colour the panel could wrongly take over; lime must survive
  // it.
  custom->SetColorStyleDefName(name);
  custom->Perform(qcl::WM_QVSTYLECHANGED, 0, 0);
  EXPECT_EQ(Middle(custom), Rgb(vcl::clLime));
}

TEST_F(PanelTest, ATitleBandRepaintsWhenItsFormIsActivatedUnderACustomStyle) {
  TScopedPlatformStyle platform;
  qcl::TQvPanel* band = Panel(FHost, qcl::pcFormTitleBackground);
  qcl::TQvPanel* plain = Panel(FHost, qcl::pcDefault);
  // Paints left over from creating the panels must be done before the log is used as evidence.
  vcl::Application()->ProcessMessages();
  // Any logged paint counts, whichever window it belongs to, so nothing else may be waiting to
  // paint when this is called.
  const auto repaintedOn = [&](qcl::TQvPanel* APanel) {
    FWs.ClearPaintLog();
    APanel->Perform(qcl::WM_QVFORMACTIVE, 1, 0);
    vcl::Application()->ProcessMessages();
    return !FWs.PaintLog().empty();
  };
  EXPECT_TRUE(repaintedOn(band));
  EXPECT_FALSE(repaintedOn(plain));
  platform.Styles()->SetSystemStyle(false);
  // Repaints caused by the style switch are run off here, or they would be taken for an answer to
  // the activation message.
  vcl::Application()->ProcessMessages();
  EXPECT_FALSE(repaintedOn(band)) << "under the system style the band has no colour of its own";
}

TEST_F(PanelTest, APaintedBorderIsASunkenEdgeAroundTheClientArea) {
  qcl::TQvPanel* panel = Panel(FHost, qcl::pcCustom);
  panel->SetColor(vcl::clLime);
  panel->SetBorderStyle(vcl::bsSingle);
  vcl::Application()->ProcessMessages();
  // Read through the host at the panel's top left corner, (20, 20): the border lies outside the
  // panel's client area, where the panel's own client coordinates start further in.
  const auto edge = [&] { return FWs.PixelAt(FHost->Handle(), {panel->Left(), panel->Top()}); };
  EXPECT_EQ(edge(), Rgb(vcl::clLime)) << "no border without PaintBorder";
  EXPECT_EQ(panel->ClientWidth(), panel->Width());
  panel->SetPaintBorder(true);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(edge(), Rgb(vcl::clBtnShadow));
  // The edge takes 2 pixels on either side: 120 wide outside leaves 116 inside.
  EXPECT_EQ(panel->ClientWidth(), panel->Width() - 4);
  EXPECT_EQ(Middle(panel), Rgb(vcl::clLime));
  // PaintBorder stays on, which shows that neither property draws the edge without the other.
  panel->SetBorderStyle(vcl::bsNone);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(edge(), Rgb(vcl::clLime)) << "a border needs bsSingle";
}

TEST_F(PanelTest, TheWindowProcedureHookHearsEachMessageAfterThePanelHandledIt) {
  qcl::TQvPanel* bar = Panel(FHost, qcl::pcDefault);
  auto* ok = new qcl::TQvButton(FForm);
  ok->SetParent(bar);
  ok->SetBounds(0, 0, 40, 20);
  bar->SetBottomInModalDialog(true);
  std::vector<Integer> heardHeights;
  struct THearer {
    qcl::TQvPanel* Bar;
    std::vector<Integer>* Heights;
    void Hear(vcl::TMessage& M) {
      // Takes the bar's height at the moment of the call, not the size in the message, so it tells
      // whether the layout had already run.
      if (M.Msg == vcl::WM_SIZE) Heights->push_back(Bar->Height());
    }
  } hearer{bar, &heardHeights};
  bar->OnWndProc = vcl::TWndMethod(&hearer, &THearer::Hear);
  // Asks for a height of 50; the layout brings the bar to 33 and widens the button from 40 to 75.
  bar->SetBounds(0, 200, 300, 50);
  ASSERT_FALSE(heardHeights.empty());
  // The last entry counts, since a layout that changes the height can cause further size messages.
  EXPECT_EQ(heardHeights.back(), 33) << "the bar was laid out before the hook heard its size";
  EXPECT_EQ(ok->Width(), 75);
}

// A dialog's button bar lays its buttons out again as it is resized, widening a button whose
// caption grew meanwhile, and that button's OnResize may close the form for good: the layout ends
// there, touching nothing of the freed bar and buttons.
TEST_F(PanelTest, AButtonsResizeThatClosesTheFormAsTheButtonBarLaysOutEndsTheLayout) {
  qcl::TQvPanel* bar = Panel(FHost, qcl::pcDefault);
  auto* ok = new qcl::TQvButton(FForm);
  ok->SetParent(bar);
  ok->SetCaption(u"OK");
  auto* cancel = new qcl::TQvButton(FForm);
  cancel->SetParent(bar);
  cancel->SetCaption(u"Storno");
  bar->SetBottomInModalDialog(true);
  // Both captions are short enough for the standard 75 pixels, so a later widening can come only
  // from the longer caption.
  ASSERT_EQ(ok->Width(), 75);
  ok->SetCaption(u"Odeslat všechny vybrané doklady do banky");
  mvtest::TFormCloser closer(&FForm);
  // Attached after the first layout, so the single close counted below comes from the resize that
  // follows.
  ok->OnResize = vcl::TNotifyEvent(&closer, &mvtest::TFormCloser::Close);
  bar->SetBounds(0, 200, 380, 50);
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(FForm, nullptr);
  // Messages still queued when the windows went are run here. From the close on, `bar`, `ok`,
  // `cancel` and FHost point to freed objects.
  vcl::Application()->ProcessMessages();
  NewForm();
}

TEST_F(PanelTest, APanelReadFromAStoredFormTakesTheSchemeItsColourStandsFor) {
  struct TCase {
    qcl::TQCLPanelColorScheme Stored;
    vcl::TColor Color;
    qcl::TQCLPanelColorScheme Loaded;
  };
  // Loading maps a colour to a scheme for pcDefault and pcCustom, each with its own rules:
  // clBtnFace leaves pcDefault alone but turns pcCustom into pcTransparent. pcCustomStrict keeps
  // its scheme even with clAppWorkSpace, which would turn pcDefault into pcTabSheetGray.
  const TCase cases[] = {
      {qcl::pcDefault, vcl::clWhite, qcl::pcWizardWhite},
      {qcl::pcDefault, vcl::clWindow, qcl::pcWizardWhite},
      {qcl::pcDefault, vcl::clAppWorkSpace, qcl::pcTabSheetGray},
      {qcl::pcDefault, vcl::clBtnFace, qcl::pcDefault},
      {qcl::pcCustom, vcl::clBtnFace, qcl::pcTransparent},
      {qcl::pcCustom, vcl::clWhite, qcl::pcCustom},
      {qcl::pcCustomStrict, vcl::clAppWorkSpace, qcl::pcCustomStrict},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("stored " + std::to_string(c.Stored) + " colour " + std::to_string(c.Color));
    qcl::TQvPanel stored(nullptr);
    stored.SetPanelColorScheme(c.Stored);
    stored.SetColor(c.Color);
    EXPECT_EQ(stored.PanelColorScheme(), c.Stored) << "set in code, the scheme stays";
    vcl::TMemoryStream stream;
    vcl::WriteComponent(stream, stored);
    // Writing leaves the position at the end; reading has to start from the beginning.
    stream.SetPosition(0);
    qcl::TQvPanel read(nullptr);
    vcl::ReadComponent(stream, read);
    EXPECT_EQ(read.PanelColorScheme(), c.Loaded);
    // Where loading replaced the scheme, the colour is left unchecked.
    if (c.Loaded == c.Stored) {
      EXPECT_EQ(read.Color(), c.Color) << "the stored colour";
    }
  }
}

TEST_F(PanelTest, ALabelOnAGrayTabSheetPanelIsWrittenInTheWindowTextColour) {
  for (TLook look : {lkSystem, lkPlatform}) {
    SCOPED_TRACE(look);
    std::optional<TScopedPlatformStyle> platform;
    if (look == lkPlatform) platform.emplace();
    // Read after the look is chosen, because the window text colour depends on the active style.
    const vcl::TColorRef text = Rgb(vcl::StyleServices()->GetSystemColor(vcl::clWindowText));
    qcl::TQvPanel* gray = Panel(FHost, qcl::pcTabSheetGray);
    qcl::TQvPanel* plain = Panel(FHost, qcl::pcDefault);
    // Moved clear of the gray panel, which spans x from 20 to 140.
    plain->SetLeft(200);
    const auto place = [&](qcl::TQvPanel* APanel) {
      auto* label = new qcl::TQvLabel(FForm);
      // The label gets a blue font of its own before it gets a parent, so any other ink on the
      // panel must have come from the panel.
      label->SetParentFont(false);
      label->Font()->SetColor(vcl::clBlue);
      label->SetCaption(u"Číslo účtu");
      label->SetParent(APanel);
      // Moves the label and keeps the size it already has.
      label->SetBounds(4, 4, label->Width(), label->Height());
      return label;
    };
    qcl::TQvLabel* onGray = place(gray);
    qcl::TQvLabel* onPlain = place(plain);
    // Glyph shapes are not fixed here, so a count above 20 stands for a written caption, while the
    // wrong colour must be absent altogether.
    EXPECT_GT(Inked(gray, text, onGray->BoundsRect()), 20) << "the gray panel's colour";
    EXPECT_EQ(Inked(gray, Rgb(vcl::clBlue), onGray->BoundsRect()), 0);
    EXPECT_GT(Inked(plain, Rgb(vcl::clBlue), onPlain->BoundsRect()), 20) << "an ordinary panel gives none";
    gray->Free();
    plain->Free();
  }
}

TEST_F(PanelTest, UnderACustomStyleTheCaptionIsInTheStylesTextColourUnlessThePanelKeepsItsOwn) {
  TScopedPlatformStyle platform;
  const vcl::TColorRef text = Rgb(vcl::StyleServices()->GetSystemColor(vcl::clWindowText));
  // If the style's text colour were red, the two schemes could not be told apart.
  ASSERT_NE(text, Rgb(vcl::clRed));
  for (qcl::TQCLPanelColorScheme scheme : {qcl::pcDefault, qcl::pcCustom}) {
    SCOPED_TRACE(scheme);
    qcl::TQvPanel* panel = Panel(FHost, scheme);
    panel->Font()->SetColor(vcl::clRed);
    panel->SetCaption(u"Hlavička");
    const vcl::TRect all{0, 0, panel->ClientWidth(), panel->ClientHeight()};
    // pcCustom keeps the panel's red font; pcDefault must show the style's text colour and no red
    // at all.
    if (scheme == qcl::pcCustom) {
      EXPECT_GT(Inked(panel, Rgb(vcl::clRed), all), 20);
    } else {
      EXPECT_GT(Inked(panel, text, all), 20);
      EXPECT_EQ(Inked(panel, Rgb(vcl::clRed), all), 0);
    }
    panel->Free();
  }
}

}  // namespace
