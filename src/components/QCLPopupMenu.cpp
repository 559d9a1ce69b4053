#include "components/QCLPopupMenu.h"

#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/SysUtils.h"
#include "components/DPIScaling.h"
#include "components/ImageListACe.h"
#include "runtime/QvApplicationContext.h"
#include "ui/Actions.h"
#include "ui/Graphics.h"
#include "ui/ImgList.h"
#include "ui/Themes.h"

namespace qcl {

namespace {
constexpr vcl::StringView kRadioSuffix = u" ..";

bool EndsWithRadioSuffix(const vcl::String& ACaption) {
  return ACaption.size() >= kRadioSuffix.size() &&
         vcl::StringView(ACaption).substr(ACaption.size() - kRadioSuffix.size()) == kRadioSuffix;
}
}  // namespace

vcl::String TQCLCustPopupMenu::ShownCaption(const vcl::TMenuItem* AItem) {
  const vcl::String& caption = AItem->Caption();
  return EndsWithRadioSuffix(caption) ? caption.substr(0, caption.size() - kRadioSuffix.size()) : caption;
}

void TQCLCustPopupMenu::DoPopup(vcl::TObject* Sender) {
  FFilledSubMenus.clear();
  const vcl::TComponentWatch<TQCLCustPopupMenu> self(this);  // OnPopup may close the form, with this menu
  vcl::TPopupMenu::DoPopup(Sender);
  for (vcl::Integer i = 0; self && i < Items()->Count(); ++i)
    if (vcl::TBasicAction* action = Items()->Items(i)->Action()) action->Update();
}

void TQCLCustPopupMenu::SubMenuOpening(vcl::TMenuItem* AItem) {
  if (std::ranges::find(FFilledSubMenus, AItem) != FFilledSubMenus.end()) return;
  FFilledSubMenus.push_back(AItem);
  if (AItem->OnClick) AItem->OnClick(AItem);
}

vcl::String TQCLCustPopupMenu::EntryCaption(vcl::TMenuItem* AItem) { return ShownCaption(AItem); }

bool TQCLCustPopupMenu::EntryIsRadio(vcl::TMenuItem* AItem) {
  constexpr vcl::Integer kRadioTag = 255;
  if (AItem->RadioItem() || AItem->GroupIndex() > 0 || AItem->Tag() == kRadioTag || EndsWithRadioSuffix(AItem->Caption()))
    return true;
  auto* action = dynamic_cast<vcl::TCustomAction*>(AItem->Action());
  return action != nullptr && (action->GroupIndex() > 0 || action->Tag() == kRadioTag);
}

void TQCLCustPopupMenu::MenuLoopEnded() {
  if (OnExitMenu) OnExitMenu(this);
}

namespace {

constexpr vcl::StringView kPopupImages = u"PopupMenuImages";
/// Indices in the popup images: the sub-menu arrow, check mark and radio dot, each followed by its
/// selected form.
constexpr vcl::Integer kArrowImage = 0, kCheckImage = 4, kRadioImage = 8, kSelectedOffset = 2;
/// Under the popup images: where an entry's own image starts, and the gap between the widest such
/// image and the captions of its level.
constexpr vcl::Integer kOwnImageLeft = 10, kCaptionGap = 4;

vcl::IPtr<IQvImageListACe> ImageListService() {
  vcl::IPtr<qrl::IQvApplicationContext> context = qrl::GetGlobalAppContext();
  return context ? context->TryGetExtension<IQvImageListACe>() : nullptr;
}

/// AImages' image AIndex in the glyph area at the entry's left, centred in a square as high as the
/// entry.
void DrawGlyph(vcl::TCanvas& C, const vcl::TCustomImageList& AImages, vcl::Integer AIndex, const vcl::TRect& R,
               bool AEnabled) {
  const vcl::Integer side = R.Height();
  AImages.Draw(&C, R.Left + CFxDPIScaling::ScaleByFont(2) + (side - AImages.Width()) / 2,
               R.Top + (side - AImages.Height()) / 2, AIndex, AEnabled);
}

}  // namespace

vcl::TCustomImageList* TQCLCustPopupMenu::SystemImages() const {
  if (!vcl::StyleServices()->Enabled() || !vcl::TStyleManager::IsCustomStyleActive()) return nullptr;
  vcl::IPtr<IQvImageListACe> service = ImageListService();
  vcl::TCustomImageList* images = service ? service->GetImageList(kPopupImages) : nullptr;
  return images && images->Count() > kRadioImage + kSelectedOffset ? images : nullptr;
}

vcl::Integer TQCLCustPopupMenu::EntryExtraWidth() { return SystemImages() ? 25 : 0; }

vcl::Integer TQCLCustPopupMenu::GlyphColumnWidth(vcl::TMenuItem* AParent) {
  const vcl::Integer width = vcl::TPopupMenu::GlyphColumnWidth(AParent);
  const vcl::Integer widest = SystemImages() ? WidestEntryImage(AParent) : 0;
  return widest ? std::max(width, kOwnImageLeft + widest + kCaptionGap) : width;
}

void TQCLCustPopupMenu::PaintEntryMarks(vcl::TCanvas& C, vcl::TMenuItem* AItem, const vcl::TRect& R, bool ASelected) {
  vcl::TCustomImageList* system = SystemImages();
  if (!system) {
    vcl::TPopupMenu::PaintEntryMarks(C, AItem, R, ASelected);
    return;
  }
  const bool enabled = AItem->Enabled();
  bool drawn = false;
  // An image named in the action's hint: "~List" for the entry, "~List~SelectedList" with a
  // list of its own while selected.
  auto* action = dynamic_cast<vcl::TCustomAction*>(AItem->Action());
  if (action && action->ImageIndex() >= 0) {
    const vcl::String& hint = action->Hint();
    const size_t first = hint.find(u'~');
    if (first != vcl::String::npos) {
      vcl::String names = hint.substr(first + 1);
      const size_t second = names.find(u'~');
      vcl::String name = second == vcl::String::npos ? names : ASelected ? names.substr(second + 1) : names.substr(0, second);
      // A "~" with no name after it (a hint ending in "~", "~~") names no list: the entry shows its
      // check mark as any other.
      if (vcl::IPtr<IQvImageListACe> service = vcl::Trim(name).empty() ? nullptr : ImageListService())
        if (vcl::TCustomImageList* named = service->GetImageList(name)) {
          DrawGlyph(C, *named, action->ImageIndex(), R, enabled);
          drawn = true;
        }
    }
  }
  // The entry's own image covers the glyph area: a checked one is framed instead of marked.
  vcl::TCustomImageList* own = EntryImages(AItem);
  if (!drawn && !own && AItem->Checked()) {
    const vcl::Integer mark = EntryIsRadio(AItem) ? kRadioImage : kCheckImage;
    DrawGlyph(C, *system, mark + (ASelected ? kSelectedOffset : 0), R, enabled);
  }
  if (own) PaintEntryImage(C, AItem, *own, R.Left + kOwnImageLeft, R);
  bool parent = false;
  for (vcl::Integer i = 0; i < AItem->Count() && !parent; ++i) parent = AItem->Items(i)->Visible();
  if (parent)
    system->Draw(&C, R.Right - system->Width() - 2, R.Top + (R.Height() - system->Height()) / 2,
                 kArrowImage + (ASelected ? kSelectedOffset : 0), enabled);
}

}  // namespace qcl
