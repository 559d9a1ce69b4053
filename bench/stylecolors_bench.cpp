// Named-colour look-ups of the style manager (GetZEFAColor) against the baseline of a
// std::unordered_map keyed by the lower-case names, over the same names as the controls write them
// (mixed case), with the shipped colour files of the platform's style loaded. Target: under 50 ns a
// look-up.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unordered_map>
#include <vector>

#include "base/SysUtils.h"
#include "base/Utf.h"
#include "project/ZefaStylesACe.h"
#include "runtime/QvApplicationContext.h"

namespace {

const char16_t* const kNames[] = {
    u"acl_EditFrameUnfocused", u"acl_PanelColorDefault", u"acl_BlankColor", u"acl_ControlSecondaryColorFull",
    u"acl_GridLineColor", u"acl_ActiveRecordHavingFocusBack", u"acl_ScrollBarBetweenColor",
    u"acl_UnfocusedControlHighlightLight", u"acl_PageControlMarker", u"acl_EditBackEnabled",
    u"acl_SortingColumnTitleBack", u"acl_InactiveSelectedRecordHavingFocusFont", u"acl_SignalColor_Green",
    u"acl_PanelBottomInModalDialog", u"acl_StyleFontColor", u"acl_EditButtonNormal"};
constexpr size_t kCount = std::size(kNames);

struct TLoaded {
  vcl::IPtr<qrl::IQvApplicationContext> Context = vcl::New<qrl::TQvApplicationContext>();
  vcl::IPtr<project::IQvZefaStyleManagerACe> Styles;
  std::vector<vcl::String> Names;
  TLoaded() {
    auto manager = vcl::New<project::TQvZefaStyleManagerACe>();
    const std::filesystem::path styles = std::filesystem::path(__FILE__).parent_path() / ".." / "src" / "project" / "Styles";
    manager->SetStylesFolder(vcl::Utf8ToString(styles.lexically_normal().string() + "/"));
    Context.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(project::IQvZefaStyleManagerACe::IID,
                                                                           manager.As<vcl::IInterface>());
    Styles = Context->GetExtension<project::IQvZefaStyleManagerACe>();
    Styles->SetSystemStyle(false);  // default.acl: every name
    for (const char16_t* n : kNames) Names.emplace_back(n);
  }
};

TLoaded& Loaded() {
  static TLoaded loaded;
  return loaded;
}

void BM_GetZEFAColor(benchmark::State& state) {
  TLoaded& l = Loaded();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(l.Styles->GetZEFAColor(l.Names[i]));
    if (++i == kCount) i = 0;
  }
}
BENCHMARK(BM_GetZEFAColor);

// The baseline: the lower-case names in a standard hash map, asked with names already in lower case.
void BM_UnorderedMapOfLowerCaseNames(benchmark::State& state) {
  TLoaded& l = Loaded();
  std::unordered_map<vcl::String, vcl::TColor> map;
  std::vector<vcl::String> lower;
  for (const vcl::String& n : l.Names) {
    lower.push_back(vcl::LowerCase(n));
    map[lower.back()] = l.Styles->GetZEFAColor(n);
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(lower[i])->second);
    if (++i == kCount) i = 0;
  }
}
BENCHMARK(BM_UnorderedMapOfLowerCaseNames);

}  // namespace

BENCHMARK_MAIN();
