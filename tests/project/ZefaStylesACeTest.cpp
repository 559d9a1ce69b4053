// The style manager's colour files and named colours.
#include "project/ZefaStylesACe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/Utf.h"
#include "runtime/QvApplicationContext.h"

namespace {

namespace fs = std::filesystem;
using vcl::TColor;

TEST(ColorValues, EveryFormOfAValue) {
  const std::pair<const char16_t*, TColor> cases[] = {
      {u"#102030", 0x302010},  {u"16,32,48", 0x302010},     {u"255,128,0", 0x0080FF},
      {u"255", 0x0000FF},      {u"1,x,2", 0x000201},        {u"1,,2", 0x000001},
      {u"#10203", 0},          {u"#zz2030", 0},             {u"", 0},
      {u"systemcolor: clwhite", 0xFFFFFF},                 {u"stylecolor: scedit", 0xFFFFFF},
      {u"stylecolor: nothing", 0xFFFFFF},  // an unknown style colour is the edit's
  };
  for (const auto& [value, color] : cases) EXPECT_EQ(project::ParseColorValue(value), color) << vcl::StringToUtf8(value);
  EXPECT_EQ(project::ParseColorValue(u"systemcolor: clbtnface"),
            static_cast<TColor>(vcl::ColorToRGB(vcl::clBtnFace)));
}

class StyleManager : public ::testing::Test {
 protected:
  fs::path folder = fs::temp_directory_path() / ("mv-styles-" + std::to_string(::getpid()));
  vcl::IPtr<qrl::IQvApplicationContext> context = vcl::New<qrl::TQvApplicationContext>();
  vcl::IPtr<project::IQvZefaStyleManagerACe> styles;

  void SetUp() override {
    fs::create_directories(folder);
    auto manager = vcl::New<project::TQvZefaStyleManagerACe>();
    manager->SetStylesFolder(vcl::Utf8ToString(folder.string() + "/"));
    context.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(project::IQvZefaStyleManagerACe::IID,
                                                                           manager.As<vcl::IInterface>());
    styles = context->GetExtension<project::IQvZefaStyleManagerACe>();
  }
  void TearDown() override {
    styles = nullptr;
    context.As<qrl::IQvDisposable>()->Dispose();
    fs::remove_all(folder);
  }
  void Write(const char* AName, const std::string& AText) { std::ofstream(folder / AName) << AText; }
  TColor Color(const char16_t* AName) { return styles->GetZEFAColor(AName); }
};

TEST_F(StyleManager, TheStylesColoursOverrideTheDefaultsWhichOverrideTheSampledOnes) {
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
  Write("ZEFA_Lux.acl", "[colors]\nacl_Shared=#0A0B0C\nacl_Ref=@acl_A extra\n");
  Write("ZEFA_Lux.vsf", "style");
  EXPECT_EQ(Color(u"acl_anything"), 0xFFFFFF) << "white before any style is applied";
  styles->SetStyleFromRegistry(project::ssZefa);
  EXPECT_EQ(styles->GetSelectedStyle(), project::ssZefa);
  EXPECT_EQ(Color(u"ACL_A"), 0x302010) << "names are without case";
  EXPECT_EQ(Color(u"acl_Shared"), 0x0C0B0A) << "the style's file wins over default.acl";
  EXPECT_EQ(Color(u"acl_EditButtonNormal"), 0x010101) << "default.acl wins over the sampled colour";
  EXPECT_EQ(Color(u"acl_EditButtonHot"), static_cast<TColor>(vcl::ColorToRGB(vcl::clBtnFace)));
  EXPECT_EQ(Color(u"acl_Ref"), 0x302010);
  EXPECT_EQ(Color(u"acl_D"), 0x000000) << "variant 0 is selected";
  EXPECT_THROW(Color(u"acl_Before"), project::EQvZEFAColorNotDefined) << "lines before [colors] define nothing";
  try {
    Color(u"acl_Missing");
    FAIL();
  } catch (const project::EQvZEFAColorNotDefined& e) {
    EXPECT_EQ(vcl::StringToUtf8(e.Message()),
              "Nebyla nalezena žádná definice barvy acl_Missing ve stylovém ACL souboru ani v souboru výchozích barev "
              "(default.acl).");
  }
  styles->ReloadColorForZefaStyle(1);
  EXPECT_EQ(Color(u"acl_D"), 0xFFFFFF) << "variant 1 after the reload";
}

TEST_F(StyleManager, MissingFilesAndAReferenceBeforeItsDefinition) {
  EXPECT_THROW(styles->SetZefaStyle(), project::ECannotLoadVSF);
  Write("ZEFA_Lux.vsf", "style");
  EXPECT_THROW(styles->SetZefaStyle(), project::ECannotLoadACL);
  Write("default.acl", "[colors]\nacl_X=@acl_Y\nacl_Y=#000001\n");
  Write("ZEFA_Lux.acl", "[colors]\n");
  // Before a style was applied an unknown reference is white.
  styles->SetZefaStyle();
  EXPECT_EQ(Color(u"acl_X"), 0xFFFFFF);
  // Afterwards it raises.
  EXPECT_THROW(styles->SetZefaStyle(), project::EQvZEFAColorNotDefined);
}

TEST_F(StyleManager, TheSystemLookReadsOnlyTheDefaults) {
  Write("default.acl", "[colors]\nacl_A=#000001\n");
  Write("ZEFA_Lux.acl", "[colors]\nacl_B=#000002\n");
  styles->SetSelectedStyle(project::ssSystem, project::ssZefa);
  EXPECT_EQ(styles->GetSelectedStyle(), project::ssSystem);
  EXPECT_EQ(Color(u"acl_A"), 0x010000);
  EXPECT_THROW(Color(u"acl_B"), project::EQvZEFAColorNotDefined);
}

}  // namespace
