// Named style colours: the style manager's, or the system look's.
#include "components/QCLNamedColors.h"

#include <utility>

#include "base/SysUtils.h"
#include "project/ZefaStylesACe.h"
#include "runtime/QvApplicationContext.h"

namespace qcl {

namespace {

// The system look: the current row as the system highlights a selection, other rows on the
// window's colour, multi-selected rows light blue, lines and fixed cells as the grids of the visual
// layer draw them.
const std::pair<const char16_t*, vcl::TColor> kSystemLook[] = {
    {u"acl_ActiveSelectedRecordHavingFocusBack", vcl::clHighlight},
    {u"acl_ActiveSelectedRecordHavingFocusFont", vcl::clHighlightText},
    {u"acl_InactiveSelectedRecordHavingFocusBack", 0xF7E4CC},
    {u"acl_InactiveSelectedRecordHavingFocusFont", vcl::clWindowText},
    {u"acl_ActiveRecordHavingFocusBack", vcl::clHighlight},
    {u"acl_ActiveRecordHavingFocusFont", vcl::clHighlightText},
    {u"acl_InactiveSelectedRecordWithoutFocusBack", 0xF0F0F0},
    {u"acl_InactiveSelectedRecordWithoutFocusFont", vcl::clWindowText},
    {u"acl_InactiveRecordHavingFocusBack", vcl::clWindow},
    {u"acl_InactiveRecordHavingFocusFont", vcl::clWindowText},
    {u"acl_ActiveSelectedRecordWithoutFocusBack", 0xD9D9D9},
    {u"acl_ActiveSelectedRecordWithoutFocusFont", vcl::clWindowText},
    {u"acl_ActiveRecordWithoutFocusBack", 0xD9D9D9},
    {u"acl_ActiveRecordWithoutFocusFont", vcl::clWindowText},
    {u"acl_InactiveRecordWithoutFocusBack", vcl::clWindow},
    {u"acl_InactiveRecordWithoutFocusFont", vcl::clWindowText},
    {u"acl_ActiveRecordEditReadOnlyHavingFocusBack", 0xF7E4CC},
    {u"acl_ActiveRecordEditReadOnlyHavingFocusFont", vcl::clWindowText},
    {u"acl_ActiveRecordEditReadOnlyWithoutFocusBack", 0xD9D9D9},
    {u"acl_ActiveRecordEditReadOnlyWithoutFocusFont", vcl::clWindowText},
    {u"acl_MultiGridExtLineColor", 0xC8C8C8},
    {u"acl_MultigridHotHeaderFont", vcl::clHotLight},
    {u"acl_MultigridStandardHeaderFont", vcl::clWindowText},
    {u"acl_GridLineColor", 0xE0E0E0},
    {u"acl_GridBackgroundColor", vcl::clWindow},
    {u"acl_GridFixedBorderColor", 0xA0A0A0},
    {u"acl_GridFixedColor", vcl::clBtnFace},
    {u"acl_ActiveFrameAroundRecordHavingFocus", vcl::clHighlight},
    {u"acl_InactiveFrameAroundRecordHavingFocus", vcl::clBtnShadow},
    {u"acl_SortingColumnTitleFont", vcl::clWindowText},
    {u"acl_SortingColumnTitleBack", 0xE8E8E8},
    {u"acl_StyleFontColor", vcl::clWindowText},
    {u"acl_BlankColor", vcl::clWindow},
    {u"acl_LabelLink", 0xCC6600},
    {u"acl_LabelLinkDisabled", vcl::clGrayText},
};

}  // namespace

// Resolves a name against the fixed table alone, without asking any style manager; Get falls back
// to it. Literal entries are in TColor byte order, blue-green-red: 0xCC6600 for acl_LabelLink is
// blue CC, green 66, red 00, so a web-style RGB value pasted into the table would swap red and
// blue.
vcl::TColor QCLNamedColors::SystemLook(const vcl::String& AName) {
  // A linear scan whose first match wins, so a second entry with the same name would have no
  // effect. SameText ignores case, so names differing only in case count as duplicates too.
  for (const auto& [name, color] : kSystemLook)
    if (vcl::SameText(name, AName)) return color;
  // An unknown or empty name ends here without an error. A mistyped "...Font" name therefore
  // yields the window colour, which makes text vanish on a window-coloured background.
  return vcl::clWindow;
}

// Looks the manager up on every call and keeps nothing, so one that becomes available later is
// used from the next call on.
vcl::TColor QCLNamedColors::Get(const vcl::String& AName) {
  // Once a manager is found its answer is final: the table is not consulted, even for a name the
  // manager may not know.
  if (vcl::IPtr<qrl::IQvApplicationContext> context = qrl::GetGlobalAppContext())
    if (auto styles = context->TryGetExtension<project::IQvZefaStyleManagerACe>()) return styles->GetZEFAColor(AName);
  // Reached when there is no application context, or when the context offers no style manager.
  return SystemLook(AName);
}

}  // namespace qcl
