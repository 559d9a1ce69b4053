// The style manager's colour files and named colours.
#include "PipeWaiters.h"
#include "TestTempFolder.h"
#include "project/ZefaStylesACe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/Exceptions.h"
#include "base/Utf.h"
#include "runtime/QvApplicationContext.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace {

namespace fs = std::filesystem;
using vcl::TColor;

// Results hold red in the lowest byte, so #102030 becomes 0x302010. In "1,x,2" the part that is no
// number takes no place and 2 becomes green; in "1,,2" nothing after the empty part counts. The
// last wrapping case is 0x7FFFFFFF + 0x7FFFFFFF * 256, of which the low 32 bits are 0x7FFFFEFF.
TEST(ColorValues, EveryFormOfAValue) {
  const std::pair<const char16_t*, TColor> cases[] = {
      {u"#102030", 0x302010},  {u"16,32,48", 0x302010},     {u"255,128,0", 0x0080FF},
      {u"255", 0x0000FF},      {u"1,x,2", 0x000201},        {u"1,,2", 0x000001},
      {u"#10203", 0},          {u"#zz2030", 0},             {u"", 0},
      {u"systemcolor: clwhite", 0xFFFFFF},                 {u"stylecolor: scedit", 0xFFFFFF},
      {u"stylecolor: nothing", 0xFFFFFF},  // an unknown style colour is the edit's
      // Numbers too large for their byte wrap around in 32 bits as the sum is made.
      {u"0,0,32768", static_cast<TColor>(0x80000000u)},
      {u"2147483647,2147483647", 0x7FFFFEFF},
  };
  for (const auto& [value, color] : cases) EXPECT_EQ(project::ParseColorValue(value), color) << vcl::StringToUtf8(value);
  // A system colour comes back resolved to its RGB value, not as the symbolic constant.
  EXPECT_EQ(project::ParseColorValue(u"systemcolor: clbtnface"),
            static_cast<TColor>(vcl::ColorToRGB(vcl::clBtnFace)));
}

// Gives each test its own folder, application context and manager. The tests write the style files
// they need with Write, switch the look through FStyles and read the result with Color. The active
// style belongs to the whole process, so it must be gone when a test ends.
class StyleManager : public ::testing::Test {
 protected:
  // Must stay declared before FFolder, which is initialised from its path.
  mirvanetest::TempFolder FStylesFolder{"mv-styles-"};
  fs::path FFolder{FStylesFolder.Path()};
  vcl::IPtr<qrl::IQvApplicationContext> FContext = vcl::New<qrl::TQvApplicationContext>();
  vcl::IPtr<project::IQvZefaStyleManagerACe> FStyles;

  void SetUp() override {
    auto manager = vcl::New<project::TQvZefaStyleManagerACe>();
    // Set before any look is applied, because applying one reads its files from this folder.
    manager->SetStylesFolder(vcl::Utf8ToString(FFolder.string() + "/"));
    FContext.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(project::IQvZefaStyleManagerACe::IID,
                                                                           manager.As<vcl::IInterface>());
    // The tests use the interface as the context hands it out, so the registration is exercised as
    // well.
    FStyles = FContext->GetExtension<project::IQvZefaStyleManagerACe>();
  }
  void TearDown() override {
    // The fixture lets go of its reference before the context is disposed.
    FStyles = nullptr;
    // The disposal also takes an active style out of the visual layer; otherwise it would colour
    // the next test. Some tests have already disposed the context or taken the manager out, so
    // this has to work then too.
    FContext.As<qrl::IQvDisposable>()->Dispose();
  }
  // Replaces an existing file of that name, and closes it before returning so that the manager
  // sees the whole text.
  void Write(const char* AName, const std::string& AText) { std::ofstream(FFolder / AName) << AText; }
  // Raises EQvZEFAColorNotDefined for an unknown name once a look is applied; before that, the
  // answer is white.
  TColor Color(const char16_t* AName) { return FStyles->GetZEFAColor(AName); }
};

TEST_F(StyleManager, TheStylesColoursOverrideTheDefaultsWhichOverrideTheSampledOnes) {
  // Covers what a line may look like: a value ends before a trailing comment, a prefix such as
  // "0|" or "1|" ties a line to a colour variant, and lines with no "=" or no name are passed over
  // without an error.
  Write("default.acl",
        "acl_Before=#FFFFFF\n"
        "[Colors]\n"
        "acl_A=#102030 // a comment\n"
        "acl_Shared=1,2,3\n"
        "acl_EditButtonNormal=#010101\n"
        "0|acl_D=#000000\n"
        "1|acl_D=#FFFFFF\n"
        "acl_Broken\n"
        "=#FFFFFF\n");
  // The reference finds acl_A although only default.acl defines it, so the defaults must be read
  // before the style's own file. The section name here is in lower case, in default.acl it is not.
  Write("ZEFA_Lux.acl", "[colors]\nacl_Shared=#0A0B0C\nacl_Ref=@acl_A extra\n");
  Write("ZEFA_Lux.vsf", "[Style]\nName = ZEFA_Lux\n");
  EXPECT_EQ(Color(u"acl_anything"), 0xFFFFFF) << "white before any style is applied";
  FStyles->SetStyleFromRegistry(project::ssZefa);
  EXPECT_EQ(FStyles->GetSelectedStyle(), project::ssZefa);
  EXPECT_EQ(Color(u"ACL_A"), 0x302010) << "names are without case";
  EXPECT_EQ(Color(u"acl_Shared"), 0x0C0B0A) << "the style's file wins over default.acl";
  EXPECT_EQ(Color(u"acl_EditButtonNormal"), 0x010101) << "default.acl wins over the sampled colour";
  // Neither file defines this name, so the sampled colour shows through.
  EXPECT_EQ(Color(u"acl_EditButtonHot"), static_cast<TColor>(vcl::ColorToRGB(vcl::clBtnFace)));
  EXPECT_EQ(Color(u"acl_Ref"), 0x302010);
  EXPECT_EQ(Color(u"acl_D"), 0x000000) << "variant 0 is selected";
  EXPECT_THROW(Color(u"acl_Before"), project::EQvZEFAColorNotDefined) << "lines before [colors] define nothing";
  // Caught by hand because the message is checked too: it has to name the missing colour.
  try {
    Color(u"acl_Missing");
    FAIL();
  } catch (const project::EQvZEFAColorNotDefined& e) {
    EXPECT_EQ(vcl::StringToUtf8(e.Message()),
              "Nebyla nalezena žádná definice barvy acl_Missing ve stylovém ACL souboru ani v souboru výchozích barev "
              "(default.acl).");
  }
  FStyles->ReloadColorForZefaStyle(1);
  EXPECT_EQ(Color(u"acl_D"), 0xFFFFFF) << "variant 1 after the reload";
}

// With nothing in the folder the style file is reported first; only once it exists does the
// missing colour file come up.
TEST_F(StyleManager, MissingFilesAndAReferenceBeforeItsDefinition) {
  EXPECT_THROW(FStyles->SetZefaStyle(), project::ECannotLoadVSF);
  Write("ZEFA_Lux.vsf", "[Style]\nName = ZEFA_Lux\n");
  EXPECT_THROW(FStyles->SetZefaStyle(), project::ECannotLoadACL);
  // acl_X refers to a name defined one line further down, which is not yet known when acl_X is
  // read. The first load takes white for it. The second load raises, although acl_Y is by then
  // among the colours in force: a load does not look names up in the previous one.
  Write("default.acl", "[colors]\nacl_X=@acl_Y\nacl_Y=#000001\n");
  Write("ZEFA_Lux.acl", "[colors]\n");
  // Before a style was applied an unknown reference is white.
  FStyles->SetZefaStyle();
  EXPECT_EQ(Color(u"acl_X"), 0xFFFFFF);
  // Afterwards it raises.
  EXPECT_THROW(FStyles->SetZefaStyle(), project::EQvZEFAColorNotDefined);
}

// Relies on no custom style being active, hence on earlier tests having removed theirs. The space
// after the colon is optional, and a name with the "sc" prefix counts as unknown, so "scpanel"
// gives the edit's white and not the panel's 0xF0F0F0.
TEST(ColorValues, StyleColoursAreNamedWithoutTheirPrefix) {
  // Under the system look: "stylecolor: panel" is the panel's face, not the edit's white.
  const struct {
    const char16_t* Value;
    vcl::TColor Color;
  } rows[] = {{u"stylecolor: panel", 0xF0F0F0},        {u"stylecolor:panel", 0xF0F0F0},
              {u"stylecolor: buttonnormal", 0xF0F0F0}, {u"stylecolor: editdisabled", 0xF0F0F0},
              {u"stylecolor: edit", 0xFFFFFF},         {u"stylecolor: listbox", 0xFFFFFF},
              {u"stylecolor: border", 0x646464},       {u"stylecolor: scpanel", 0xFFFFFF},
              {u"stylecolor: nothing", 0xFFFFFF}};
  for (const auto& r : rows) EXPECT_EQ(project::ParseColorValue(r.Value), r.Color) << vcl::StringToUtf8(r.Value);
}

TEST_F(StyleManager, TheSystemLookReadsOnlyTheDefaults) {
  Write("default.acl", "[colors]\nacl_A=#000001\n");
  Write("ZEFA_Lux.acl", "[colors]\nacl_B=#000002\n");
  // ZEFA_Lux.vsf is not written at all: the system look does not need it.
  FStyles->SetSelectedStyle(project::ssSystem, project::ssZefa);
  EXPECT_EQ(FStyles->GetSelectedStyle(), project::ssSystem);
  EXPECT_EQ(Color(u"acl_A"), 0x010000);
  // ZEFA_Lux.acl exists and defines this name, so the error shows that the file was not read.
  EXPECT_THROW(Color(u"acl_B"), project::EQvZEFAColorNotDefined);
}

TEST_F(StyleManager, TheStyleFileMakesThePlatformsLookActiveUntilTheSystemLookComesBack) {
  Write("default.acl", "[colors]\nacl_Face = stylecolor: panel\nacl_Sys = systemcolor: clBtnFace\n");
  Write("ZEFA_Lux.acl", "[colors]\n");
  Write("ZEFA_Lux.vsf",
        "// the style\n[Style]\nName = Lux\n[SystemColors]\nclBtnFace = #102030\n[StyleColors]\nPanel = 1,2,3\n"
        "[StyleFonts]\nEditBoxTextNormal = #010203\n[Metrics]\nScrollBarWidth = 12\nbuttonframe = 4\n");
  // Taken before the style is applied, to compare with once the system look is back.
  const vcl::TColorRef face = vcl::ColorToRGB(vcl::clBtnFace);
  FStyles->SetZefaStyle();
  EXPECT_TRUE(vcl::TStyleManager::IsCustomStyleActive());
  EXPECT_EQ(vcl::StyleServices()->Name(), u"Lux");
  EXPECT_EQ(vcl::ColorToRGB(vcl::clBtnFace), 0x302010u);
  EXPECT_EQ(vcl::StyleServices()->GetStyleFontColor(vcl::sfEditBoxTextNormal), 0x030201);
  EXPECT_EQ(Color(u"acl_Face"), 0x030201) << "the active style's panel colour";
  EXPECT_EQ(Color(u"acl_Sys"), 0x302010);
  // The sizes the file gives; those it leaves out stay the system look's.
  vcl::TCustomStyleServices* services = vcl::StyleServices();
  // ScrollBarWidth sets only the width of the vertical bar; the height of the horizontal one stays
  // 17.
  EXPECT_EQ(vcl::GetSystemMetrics(vcl::SM_CXVSCROLL), 12);
  EXPECT_EQ(vcl::GetSystemMetrics(vcl::SM_CYHSCROLL), 17);
  EXPECT_EQ(services->GetStyleMetric(vcl::smButtonFrame), 4);
  EXPECT_EQ(services->GetStyleMetric(vcl::smEditFrame), 2);
  FStyles->SetSystemStyle(false);
  EXPECT_FALSE(vcl::TStyleManager::IsCustomStyleActive());
  EXPECT_EQ(vcl::ColorToRGB(vcl::clBtnFace), face);
  EXPECT_EQ(vcl::GetSystemMetrics(vcl::SM_CXVSCROLL), 17);
  EXPECT_EQ(services->GetStyleMetric(vcl::smButtonFrame), 3);
  // The colours are read anew for each look, so a "stylecolor:" entry follows the style now in
  // force.
  EXPECT_EQ(Color(u"acl_Face"), 0xF0F0F0);
  FStyles->SetZefaStyle();
  // FStyles still holds the manager here, so it is the disposal that removes the style, not the
  // release of the last reference.
  FContext.As<qrl::IQvDisposable>()->Dispose();
  EXPECT_FALSE(vcl::TStyleManager::IsCustomStyleActive()) << "the manager's style goes with it";
  EXPECT_EQ(vcl::ColorToRGB(vcl::clBtnFace), face);
}

// A manager taken out of its context without its disposal, and then let go, takes its style out of
// the visual layer as it goes: the controls paint with the system look, not with a freed style.
TEST_F(StyleManager, AManagerLetGoWithoutItsDisposalTakesItsStyleWithIt) {
  Write("default.acl", "[colors]\n");
  Write("ZEFA_Lux.acl", "[colors]\n");
  Write("ZEFA_Lux.vsf", "[Style]\nName = Lux\n[SystemColors]\nclBtnFace = #102030\n");
  const vcl::TColorRef face = vcl::ColorToRGB(vcl::clBtnFace);
  // Remembered so that the end of the test can tell that the former look is back, not merely some
  // other one.
  const vcl::String systemLook = vcl::StyleServices()->Name();
  FStyles->SetZefaStyle();
  // Stops the test here if the style did not become active, since the checks below would then pass
  // without proving anything.
  ASSERT_EQ(vcl::StyleServices()->Name(), u"Lux");
  // The context gives up its reference without disposing the manager, which leaves FStyles as the
  // only one.
  FContext.As<qrl::IQvApplicationContextInternals>()->UnregisterExtension(project::IQvZefaStyleManagerACe::IID, false);
  FStyles = nullptr;  // the last reference
  EXPECT_FALSE(vcl::TStyleManager::IsCustomStyleActive());
  EXPECT_EQ(vcl::StyleServices()->Name(), systemLook);
  EXPECT_EQ(vcl::ColorToRGB(vcl::clBtnFace), face);
}

// A switch of look refused because the style file has gone leaves the look in force as it was:
// its selection and its colours, so that the controls go on painting.
TEST_F(StyleManager, ASwitchRefusedForAMissingStyleFileKeepsTheSelectionAndTheColours) {
  Write("default.acl", "[colors]\nacl_A=#000001\n");
  Write("ZEFA_Lux.acl", "[colors]\nacl_B=#000002\n");
  Write("ZEFA_Lux.vsf", "[Style]\nName = ZEFA_Lux\n");
  FStyles->SetZefaStyle();
  // The file goes only after the look was applied, so there is a complete look that the refused
  // switch could damage.
  fs::remove(FFolder / "ZEFA_Lux.vsf");
  struct TCase {
    const char* what;
    bool forced;  // the system look asked for with the platform's look forced, else the platform's look
  };
  // Both cases run on the same manager, one after the other, so the second also starts from what
  // the first refusal left behind.
  for (const TCase& c : {TCase{"the system look, forced to the platform's", true}, TCase{"the platform's look", false}}) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(c.forced ? FStyles->SetSystemStyle(true) : FStyles->SetZefaStyle(), project::ECannotLoadVSF);
    EXPECT_EQ(FStyles->GetSelectedStyle(), project::ssZefa);
    EXPECT_TRUE(vcl::TStyleManager::IsCustomStyleActive());
    EXPECT_EQ(Color(u"acl_A"), 0x010000);
    // Only ZEFA_Lux.acl defines acl_B. Finding it shows that the platform's own colours survived,
    // not just the defaults.
    EXPECT_EQ(Color(u"acl_B"), 0x020000);
  }
}

// A switch of look (or of colour variant) refused because a colour file has gone leaves the look in
// force whole: the visual layer's style, the selection, the colours and their variant.
TEST_F(StyleManager, ASwitchRefusedForAMissingColourFileLeavesTheLookWhole) {
  // What is attempted after the file has gone: applying the platform's look, applying the system
  // look, or reloading with colour variant 1.
  enum TAction { aPlatform, aSystem, aVariant };
  const struct {
    const char* What;
    bool StartStyled;     // the platform's look in force before, else the system's
    const char* Removed;  // the colour file that goes
    TAction Action;
  } cases[] = {
      {"the platform's look again without its colours", true, "ZEFA_Lux.acl", aPlatform},
      {"the platform's look from the system's", false, "ZEFA_Lux.acl", aPlatform},
      {"the system's look without the defaults", true, "default.acl", aSystem},
      {"another colour variant", true, "ZEFA_Lux.acl", aVariant},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Each case deletes one file, so all three are written again before the next switch that has
    // to succeed.
    const auto writeAll = [this] {
      Write("default.acl", "[colors]\nacl_A=#000001\nacl_Face = stylecolor: panel\n");
      // acl_B tells the variants apart: 0x020000 for variant 0 and 0x030000 for variant 1.
      Write("ZEFA_Lux.acl", "[colors]\n0|acl_B=#000002\n1|acl_B=#000003\n");
      Write("ZEFA_Lux.vsf", "[Style]\nName = Lux\n[StyleColors]\nPanel = 1,2,3\n[SystemColors]\nclBtnFace = #102030\n");
    };
    writeAll();
    if (c.StartStyled)
      FStyles->SetZefaStyle();
    else
      FStyles->SetSystemStyle(false);
    // Taken in each case, after the starting look is applied, because the face differs between the
    // two looks.
    const vcl::TColorRef face = vcl::ColorToRGB(vcl::clBtnFace);
    fs::remove(FFolder / c.Removed);
    switch (c.Action) {
      case aPlatform: EXPECT_THROW(FStyles->SetZefaStyle(), project::ECannotLoadACL); break;
      case aSystem: EXPECT_THROW(FStyles->SetSystemStyle(false), project::ECannotLoadACL); break;
      case aVariant: EXPECT_THROW(FStyles->ReloadColorForZefaStyle(1), project::ECannotLoadACL); break;
    }
    EXPECT_EQ(FStyles->GetSelectedStyle(), c.StartStyled ? project::ssZefa : project::ssSystem);
    EXPECT_EQ(vcl::TStyleManager::IsCustomStyleActive(), c.StartStyled);
    EXPECT_EQ(vcl::ColorToRGB(vcl::clBtnFace), face);
    EXPECT_EQ(Color(u"acl_A"), 0x010000);
    // The panel colour shows which style the entry was resolved against: 1,2,3 from the style file
    // gives 0x030201, the system look gives 0xF0F0F0.
    EXPECT_EQ(Color(u"acl_Face"), c.StartStyled ? 0x030201 : 0xF0F0F0);
    // The system look does not read ZEFA_Lux.acl, so acl_B must still be unknown there; a
    // half-finished switch would have brought it in.
    if (c.StartStyled)
      EXPECT_EQ(Color(u"acl_B"), 0x020000);
    else
      EXPECT_THROW(Color(u"acl_B"), project::EQvZEFAColorNotDefined);
    if (c.Action == aVariant) {
      // The variant stayed the one in force: with the file back, the same reload reads variant 1.
      writeAll();
      FStyles->ReloadColorForZefaStyle(1);
      EXPECT_EQ(Color(u"acl_B"), 0x030000);
      // The manager keeps the chosen variant, so it is set back to the one the cases expect.
      FStyles->ReloadColorForZefaStyle(0);
    }
    // The return to the system look needs default.acl, which one of the cases has removed.
    writeAll();
    // Gives the next case a known look to start from.
    FStyles->SetSystemStyle(false);
  }
}

// A pipe in place of a style or colour file is not opened (the start-up would wait for a writer
// for good): it counts as a file that is not there.
TEST_F(StyleManager, APipeInPlaceOfAStyleFileIsNotThere) {
  const struct {
    const char* pipe;
    bool vsf;  // which "cannot load" error: the style file's or a colour file's
  } cases[] = {{"ZEFA_Lux.vsf", true}, {"default.acl", false}, {"ZEFA_Lux.acl", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pipe);
    const std::pair<const char*, const char*> files[] = {
        {"ZEFA_Lux.vsf", "[Style]\nName = ZEFA_Lux\n"}, {"default.acl", "[colors]\n"}, {"ZEFA_Lux.acl", "[colors]\n"}};
    for (const auto& [name, text] : files) {
      // Clears whatever has the name, a pipe from an earlier round included: opening a pipe for
      // writing would wait for a reader.
      fs::remove(FFolder / name);
      // The name under test stays free for the pipe, and the other two files are valid, so the
      // error can only come from the pipe.
      if (std::string(name) != c.pipe) Write(name, text);
    }
    mvtest::TPipeWaiters pipe((FFolder / c.pipe).string());
    ASSERT_TRUE(pipe.Made());
    // A pipe in place of the style file gives the same error as a missing style file; in place of
    // either colour file, that of a missing colour file.
    if (c.vsf)
      EXPECT_THROW(FStyles->SetZefaStyle(), project::ECannotLoadVSF);
    else
      EXPECT_THROW(FStyles->SetZefaStyle(), project::ECannotLoadACL);
    pipe.Stop();
  // Zero means that the manager did not even try to read the pipe; the right error alone would not
  // show that.
  EXPECT_EQ(pipe.ReadersWaited(), 0);
  }
}

// The colour files are valid, so each error comes from the style file. The texts cover a colour
// with five digits, unknown names, an unclosed section, a line outside any section, and sizes that
// are out of range or not a number: the scroll bar widths 0 and 65 are refused.
TEST_F(StyleManager, AStyleFileThatDoesNotReadStopsTheOperationAndKeepsTheSystemLook) {
  Write("default.acl", "[colors]\n");
  Write("ZEFA_Lux.acl", "[colors]\n");
  const char* broken[] = {"[StyleColors]\nPanel = #10203\n", "[StyleColors]\nNoSuchElement = #102030\n",
                          "[SystemColors]\nclNothing = #102030\n", "[StyleColors\n", "Panel\n",
                          "[Metrics]\nScrollBarWidth = 0\n", "[Metrics]\nScrollBarWidth = 65\n",
                          "[Metrics]\nScrollBarWidth = #102030\n", "[Metrics]\nScrollBarLength = 12\n"};
  for (const char* text : broken) {
    Write("ZEFA_Lux.vsf", text);
    EXPECT_THROW(FStyles->SetZefaStyle(), vcl::EAbort) << text;
    // Checked after each text, so that a style which failed halfway is noticed before the next one
    // is tried.
    EXPECT_FALSE(vcl::TStyleManager::IsCustomStyleActive()) << text;
  }
}

TEST_F(StyleManager, TheStoredSelectionIsAppliedAtStartUp) {
  // The variable directs the stored selection to a file in the test's own folder. It applies to
  // the whole process, so it is removed at the end of the test.
  const std::string store = (FFolder / "registry.ini").string();
  ::setenv("QORVA_REGISTRY", store.c_str(), 1);
  Write("default.acl", "[colors]\nacl_A=#000001\n");
  Write("ZEFA_Lux.acl", "[colors]\n");
  Write("ZEFA_Lux.vsf", "[Style]\n");
  // The argument is only the default, used when the store gives no usable selection.
  FStyles->SetStyleFromRegistry(project::ssZefa);
  EXPECT_EQ(FStyles->GetSelectedStyle(), project::ssZefa) << "nothing stored: the default";
  FStyles->SaveStyleToRegistry(project::ssSystem);
  // Here and in the next round the default is the opposite of what was stored, so the look that
  // results can only come from the store.
  FStyles->SetStyleFromRegistry(project::ssZefa);
  EXPECT_EQ(FStyles->GetSelectedStyle(), project::ssSystem);
  EXPECT_FALSE(vcl::TStyleManager::IsCustomStyleActive());
  FStyles->SaveStyleToRegistry(project::ssZefa);
  FStyles->SetStyleFromRegistry(project::ssSystem);
  EXPECT_EQ(FStyles->GetSelectedStyle(), project::ssZefa);
  EXPECT_TRUE(vcl::TStyleManager::IsCustomStyleActive());
  // Overwrites the store by hand, because SaveStyleToRegistry takes only the known looks.
  std::ofstream(store) << "[Software\\Zefa Software\\Qorva\\SelectedStyle]\n\"SelectedStyleIndex\"=\"7\"\n";
  FStyles->SetStyleFromRegistry(project::ssSystem);
  EXPECT_EQ(FStyles->GetSelectedStyle(), project::ssSystem) << "an unknown stored value: the default";
  // A pipe in place of the store is not read (the start-up would wait for a writer): the default.
  fs::remove(store);
  // Takes the place of the store, which is why the file is removed first.
  mvtest::TPipeWaiters pipe(store);
  ASSERT_TRUE(pipe.Made());
  // The default differs from the system look now in force, so the call must really apply it and
  // not just leave things as they are.
  FStyles->SetStyleFromRegistry(project::ssZefa);
  EXPECT_EQ(FStyles->GetSelectedStyle(), project::ssZefa);
  pipe.Stop();
  EXPECT_EQ(pipe.ReadersWaited(), 0);
  ::unsetenv("QORVA_REGISTRY");
}

TEST_F(StyleManager, TheStartUpLooksForTheStoredStyleOnceAndRaisesNothingForAMissingFile) {
  // Without the style files: False and ECannotLoadVSF's message, nothing raised, the system look.
  vcl::String problem, again;
  // Starts as true, so that the false checked below must come from the call.
  bool applied = true;
  EXPECT_NO_THROW(applied = FStyles->ApplyStoredStyleOnce(project::ssZefa, problem));
  EXPECT_FALSE(applied);
  // The expected text is taken from the exception of a direct switch, which ties the two messages
  // together without repeating the wording here.
  try {
    FStyles->SetZefaStyle();
    FAIL();
  } catch (const project::ECannotLoadVSF& e) {
    EXPECT_EQ(problem, e.Message());
  }
  EXPECT_NE(vcl::StringToUtf8(problem).find("ZEFA_Lux.vsf"), std::string::npos);
  // The files written since are not looked for: a later call answers what the first answered.
  Write("default.acl", "[colors]\nacl_A=#000001\n");
  Write("ZEFA_Lux.acl", "[colors]\n");
  Write("ZEFA_Lux.vsf", "[Style]\nName = Lux\n");
  // All three files exist by now, so a second search would succeed; the false shows that the first
  // answer was kept.
  EXPECT_FALSE(FStyles->ApplyStoredStyleOnce(project::ssZefa, again));
  EXPECT_EQ(again, problem);
  EXPECT_FALSE(vcl::TStyleManager::IsCustomStyleActive());

  // A new manager finds them, once: the look it applied stays when the files go.
  vcl::IPtr<qrl::IQvApplicationContext> context = vcl::New<qrl::TQvApplicationContext>();
  // The first manager has already given its answer for good, so the successful start needs a new
  // one, registered in a context of its own.
  auto manager = vcl::New<project::TQvZefaStyleManagerACe>();
  manager->SetStylesFolder(vcl::Utf8ToString(FFolder.string() + "/"));
  context.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(project::IQvZefaStyleManagerACe::IID,
                                                                         manager.As<vcl::IInterface>());
  auto styles = context->GetExtension<project::IQvZefaStyleManagerACe>();
  EXPECT_TRUE(styles->ApplyStoredStyleOnce(project::ssZefa, problem));
  // The variable still held the earlier message: success has to clear it.
  EXPECT_TRUE(problem.empty());
  EXPECT_TRUE(vcl::TStyleManager::IsCustomStyleActive());
  EXPECT_EQ(styles->GetZEFAColor(u"acl_A"), 0x010000);
  fs::remove(FFolder / "ZEFA_Lux.vsf");
  // The style file is gone, yet the answer is still true and the look stays, because the files are
  // not looked for again.
  EXPECT_TRUE(styles->ApplyStoredStyleOnce(project::ssZefa, problem));
  EXPECT_TRUE(vcl::TStyleManager::IsCustomStyleActive());
  styles = nullptr;
  // This context is not the fixture's, so TearDown would not dispose it and its style would stay
  // active.
  context.As<qrl::IQvDisposable>()->Dispose();
  EXPECT_FALSE(vcl::TStyleManager::IsCustomStyleActive());
}

// Works on the real style files of the source tree, not on texts written by the test. Removing or
// renaming one of the listed colours there makes it fail.
TEST(ShippedStyleFiles, DefineEveryNameTheControlsAskFor) {
  vcl::IPtr<qrl::IQvApplicationContext> context = vcl::New<qrl::TQvApplicationContext>();
  auto manager = vcl::New<project::TQvZefaStyleManagerACe>();
  // Found from the path of this source file as given to the compiler, so the source tree has to be
  // there when the test runs.
  const fs::path shipped = fs::path(__FILE__).parent_path() / ".." / ".." / "src" / "project" / "Styles";
  manager->SetStylesFolder(vcl::Utf8ToString(shipped.lexically_normal().string() + "/"));
  context.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(project::IQvZefaStyleManagerACe::IID,
                                                                         manager.As<vcl::IInterface>());
  auto styles = context->GetExtension<project::IQvZefaStyleManagerACe>();
  // Kept by hand: a colour that a control newly asks for is covered only once it is added here.
  const char16_t* names[] = {
      u"acl_ActiveEditedComponentBackgroundColor", u"acl_ActiveFrameAroundRecordHavingFocus",
      u"acl_ActiveRecordHavingFocusBack", u"acl_ActiveRecordHavingFocusFont", u"acl_ActiveRecordWithoutFocusBack",
      u"acl_ActiveRecordWithoutFocusFont", u"acl_ActiveSelectedRecordWithoutFocusBack", u"acl_BevelPosColorLowered",
      u"acl_BevelPosColorRaised", u"acl_BlankColor", u"acl_ControlBasicColorFull", u"acl_ControlSecondaryColorFull",
      u"acl_ControlSecondaryColorLight", u"acl_EditBackDisabled", u"acl_EditBackEnabled", u"acl_EditBackFocused",
      u"acl_EditButtonHot", u"acl_EditFocusFrame", u"acl_EditFrameDisabled", u"acl_EditFrameUnfocused",
      u"acl_GlyphFaceEnabled", u"acl_GridBackgroundColor", u"acl_GridDynamicGroupingColor",
      u"acl_GridFixedBorderColor", u"acl_GridFixedColor", u"acl_GridGroupingColor", u"acl_GridLineColor",
      u"acl_InactiveFrameAroundRecordHavingFocus", u"acl_InactiveRecordHavingFocusBack",
      u"acl_InactiveRecordWithoutFocusBack", u"acl_InactiveSelectedRecordHavingFocusBack",
      u"acl_InactiveSelectedRecordHavingFocusFont", u"acl_LabelLink", u"acl_PageControlFocusDark",
      u"acl_PageControlFocusLight", u"acl_PageControlMarker", u"acl_PanelBottomInModalDialog",
      u"acl_PanelColorDefault", u"acl_PanelColorWizardWhite", u"acl_PanelTabSheetGrayColor",
      u"acl_ScrollBarBetweenColor", u"acl_SignalColor_Green", u"acl_SignalColor_Red", u"acl_SignalColor_Yellow",
      u"acl_SortingColumnTitleBack", u"acl_SortingColumnTitleFont", u"acl_SplitterBackColor",
      u"acl_SplitterLineColor", u"acl_SplitterLineColorOver", u"acl_SplitterPaperBackColor",
      u"acl_SplitterPaperLineColor", u"acl_SplitterPaperLineColorOver", u"acl_StyleFontColor",
      u"acl_TabControlFontColorNormal", u"acl_UnfocusedControlHighlightLight"};
  // The order matters: the platform's look comes last, and the checks after the loop rely on it
  // being in force.
  for (const project::TSelectedStyle look : {project::ssSystem, project::ssZefa}) {
    styles->SetSelectedStyle(look, project::ssZefa);
    for (const char16_t* name : names) EXPECT_NO_THROW(styles->GetZEFAColor(name)) << vcl::StringToUtf8(name);
  }
  // The platform's variant names its own colours; colour variant 1 changes a few.
  EXPECT_EQ(styles->GetZEFAColor(u"acl_PanelColorDefault"), vcl::StyleServices()->GetStyleColor(vcl::scPanel));
  // Red is in the lowest byte, so this is #0E7C66 in the notation of the files, and the value for
  // variant 1 below is #B35C1E.
  EXPECT_EQ(styles->GetZEFAColor(u"acl_ControlSecondaryColorFull"), 0x667C0E);
  styles->ReloadColorForZefaStyle(1);
  EXPECT_EQ(styles->GetZEFAColor(u"acl_ControlSecondaryColorFull"), 0x1E5CB3);
  EXPECT_EQ(styles->GetZEFAColor(u"acl_LabelLink"), 0x1E5CB3) << "a reference follows the variant";
  styles = nullptr;
  // Takes the style out of the visual layer again; this test has no fixture to do it.
  context.As<qrl::IQvDisposable>()->Dispose();
}

}  // namespace

TEST_F(StyleManager, ANameWithLettersBeyondAsciiIsFoundInEitherCase) {
  // 78 characters in all, with accented letters at the very end, so neither a cut name nor case
  // folding limited to ASCII would find it.
  const std::string longName = "acl_" + std::string(70, 'x') + "Žluť";
  // The file begins with a UTF-8 byte order mark, which has to be skipped or the section line
  // would not be recognised and nothing would be defined. The reference is written in capitals to
  // show that it ignores case just as a lookup does.
  Write("default.acl", "\xEF\xBB\xBF[colors]\nacl_Čára=#102030\nacl_Ref=@ACL_ČÁRA\n" + longName + "=1,2,3\n");
  Write("ZEFA_Lux.acl", "[colors]\n");
  Write("ZEFA_Lux.vsf", "[Style]\nName = ZEFA_Lux\n");
  FStyles->SetZefaStyle();
  const std::pair<std::string, TColor> cases[] = {
      {"acl_Čára", 0x302010}, {"ACL_ČÁRA", 0x302010}, {"acl_čára", 0x302010}, {"acl_Ref", 0x302010},
      {longName, 0x030201},   {"ACL_" + std::string(70, 'X') + "ŽLUŤ", 0x030201},
  };
  for (const auto& [name, color] : cases) {
    SCOPED_TRACE(name);
    // None of the expected colours is 0, so a lookup that raised cannot pass the comparison.
    TColor found = 0;
    EXPECT_NO_THROW(found = FStyles->GetZEFAColor(vcl::Utf8ToString(name)));
    EXPECT_EQ(found, color);
  }
  EXPECT_THROW(Color(u"acl_Cara"), project::EQvZEFAColorNotDefined) << "the accents still count";
  // An empty name is treated like any undefined one: it raises and does not fall back to a colour.
  EXPECT_THROW(Color(u""), project::EQvZEFAColorNotDefined);
}
