#include "components/QvPageControl.h"

#include "base/SysUtils.h"

namespace qcl {

vcl::TRect TQvPageControl::TabRect(const qvcl::TQvclTabSheet* APage) {
  if (!APage || APage->PageControl() != this || APage->TabIndex() < 0) return {};
  return TQCLPageControl::TabRect(APage->TabIndex());
}

TQvTabSheet* TQvPageControl::CurrentPage() const {
  if (auto* active = dynamic_cast<TQvTabSheet*>(ActivePage())) return active;
  TQvTabSheet* found = nullptr;
  for (vcl::Integer i = 0; i < PageCount(); ++i) {
    auto* page = dynamic_cast<TQvTabSheet*>(Pages(i));
    if (!page || !page->Visible() || page->TabVisible()) continue;
    if (found) return nullptr;  // more than one: none counts
    found = page;
  }
  return found;
}

bool TQvPageControl::ShowPage(TQvTabSheet* APage) {
  VCL_ASSERT(APage != nullptr);
  if (APage == CurrentPage()) return true;
  return QvSetActivePage(APage);
}

bool TQvPageControl::SetPageVisible(TQvTabSheet* APage, bool AVisible) {
  VCL_ASSERT(APage != nullptr);
  if (APage->TabVisible() == AVisible) return false;
  bool canVisible = true;
  if (OnSetPageVisible) OnSetPageVisible(this, APage, canVisible);
  // A vetoed change changed nothing, and says so.
  if (!canVisible) return false;
  if (!AVisible && APage == ActivePage()) SelectNextPage(false, true);
  HandleNeeded();
  APage->SetTabVisible(AVisible);
  return true;
}

namespace {
/// The characters that separate the page names of an action's category.
constexpr char16_t kCategorySeparators[] = u".,:;!?-+*/=%$\u00A7~|\\'\"<>(){}[] \t\r\n";
}  // namespace

bool TQvPageControl::CategoryNamesPage(vcl::StringView ACategory, vcl::StringView APageName) {
  if (ACategory == u"*") return true;
  const vcl::StringView separators(kCategorySeparators);
  size_t start = 0;
  while (start < ACategory.size()) {
    const size_t end = ACategory.find_first_of(separators, start);
    const vcl::StringView token = ACategory.substr(start, end == vcl::StringView::npos ? vcl::StringView::npos : end - start);
    if (!token.empty() && vcl::SameText(token, APageName)) return true;
    if (end == vcl::StringView::npos) break;
    start = end + 1;
  }
  return false;
}

bool TQvPageControl::ShowsCategory(vcl::StringView ACategory) const {
  const TQvTabSheet* page = CurrentPage();
  return page && CategoryNamesPage(ACategory, page->Name());
}

}  // namespace qcl
