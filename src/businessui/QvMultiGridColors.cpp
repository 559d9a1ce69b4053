/*
 * Chooses the brush, pen and font colours for rows of a grid, plus its line, background, frame and
 * header colours. For a row, the state flags are packed into one record and CustomStyleActive
 * decides the route: with a custom style the state becomes three colour names that are looked up
 * in QCLNamedColors, otherwise it maps to system colour constants. The code here keeps no mutable
 * state, so the methods can be called in any order.
 */
#include "businessui/QvMultiGridColors.h"

#include "components/QCLNamedColors.h"
#include "ui/Themes.h"

namespace businessui {

using vcl::TColor;

namespace {

/// The prefixes of the "acl_<prefix>Font" / "acl_<prefix>Back" pairs.
enum TMgColorPair {
  // Each value is used as an index into kMgColorPairs, so the two lists must keep the same order
  // and length; inserting an entry in only one would shift the colours of the states after it.
  pActiveRecordHavingFocus,
  pActiveSelectedRecordHavingFocus,
  pActiveRecordWithoutFocus,
  pActiveSelectedRecordWithoutFocus,
  pInactiveRecordWithoutFocus,
  pInactiveSelectedRecordHavingFocus,
  pInactiveSelectedRecordWithoutFocus,
  pEditReadOnlyHavingFocus,
  pEditReadOnlyWithoutFocus,
};

constexpr struct {
  const char16_t* Back;
  const char16_t* Font;
} kMgColorPairs[] = {
    {u"acl_ActiveRecordHavingFocusBack", u"acl_ActiveRecordHavingFocusFont"},
    {u"acl_ActiveSelectedRecordHavingFocusBack", u"acl_ActiveSelectedRecordHavingFocusFont"},
    {u"acl_ActiveRecordWithoutFocusBack", u"acl_ActiveRecordWithoutFocusFont"},
    {u"acl_ActiveSelectedRecordWithoutFocusBack", u"acl_ActiveSelectedRecordWithoutFocusFont"},
    {u"acl_InactiveRecordWithoutFocusBack", u"acl_InactiveRecordWithoutFocusFont"},
    {u"acl_InactiveSelectedRecordHavingFocusBack", u"acl_InactiveSelectedRecordHavingFocusFont"},
    {u"acl_InactiveSelectedRecordWithoutFocusBack", u"acl_InactiveSelectedRecordWithoutFocusFont"},
    {u"acl_ActiveRecordEditReadOnlyHavingFocusBack", u"acl_ActiveRecordEditReadOnlyHavingFocusFont"},
    {u"acl_ActiveRecordEditReadOnlyWithoutFocusBack", u"acl_ActiveRecordEditReadOnlyWithoutFocusFont"},
};

TColor MgNamedColor(const char16_t* AName) { return qcl::QCLNamedColors::Get(AName); }

// Maps a system colour through the current style when style services are enabled; otherwise the
// colour comes back unchanged.
TColor MgTranslatedColor(TColor AColor) {
  return vcl::StyleServices()->Enabled() ? vcl::StyleServices()->GetSystemColor(AColor) : AColor;
}

}  // namespace

bool TQvMultiGridColors::CustomStyleActive() noexcept {
  return vcl::StyleServices()->Enabled() && vcl::TStyleManager::IsCustomStyleActive();
}

TQvRowColorNames TQvMultiGridColors::CustomStyleRowColors(const TQvRowState& S) noexcept {
  TMgColorPair pair;
  if (S.Active) {
    // The gap cell of the focused current row of an editable grid keeps the plain pair when marked.
    const bool marked = S.Selected && (S.ReadOnly || !S.Focused || !S.Gap);
    // For example, an active, selected, focused gap cell in an editable grid gives marked = false
    // and so pActiveRecordHavingFocus; without focus the same cell is marked.
    if (S.Focused) pair = marked ? pActiveSelectedRecordHavingFocus : pActiveRecordHavingFocus;
    else pair = marked ? pActiveSelectedRecordWithoutFocus : pActiveRecordWithoutFocus;
  } else if (!S.Selected) {
    pair = pInactiveRecordWithoutFocus;
  } else {
    pair = S.Focused ? pInactiveSelectedRecordHavingFocus : pInactiveSelectedRecordWithoutFocus;
  }
  // Must come after the choice above because it overrides it: a forced read-only active row in an
  // editable grid looks the same whether selected or not.
  if (!S.ReadOnly && S.Active && S.ForcedRO) pair = S.Focused ? pEditReadOnlyHavingFocus : pEditReadOnlyWithoutFocus;
  // The pen is independent of the pair and depends on ReadOnly alone; it borrows a background
  // colour name for the lines.
  return {kMgColorPairs[pair].Back,
          S.ReadOnly ? u"acl_ActiveRecordEditReadOnlyWithoutFocusBack" : u"acl_ActiveSelectedRecordWithoutFocusBack",
          kMgColorPairs[pair].Font};
}

// Gap plays no part here, and focus counts only for the active row of a read-only grid. Without
// focus that row falls through to cl3DLight, even when selected.
TQvRowColors TQvMultiGridColors::SystemRowColors(const TQvRowState& S) noexcept {
  TQvRowColors c{};
  c.Pen = S.ReadOnly ? vcl::clBtnFace : vcl::cl3DLight;
  if (S.ReadOnly) {
    if (S.Active && S.Focused) {
      c.Brush = MgTranslatedColor(vcl::clHighlight);
      c.Font = MgTranslatedColor(vcl::clHighlightText);
    } else if (!S.Active && S.Selected) {
      c.Brush = vcl::clInactiveCaption;
      c.Font = vcl::clInactiveCaptionText;
    } else {
      c.Brush = vcl::cl3DLight;
      c.Font = vcl::clWindowText;
    }
  } else if (S.Active) {
    if (S.ForcedRO) c.Brush = vcl::cl3DLight;
    else c.Brush = S.Selected ? vcl::clInactiveCaption : vcl::clWindow;
    // The active row keeps the window text colour even on the clInactiveCaption brush, unlike a
    // selected inactive row.
    c.Font = vcl::clWindowText;
  } else {
    c.Brush = S.Selected ? vcl::clInactiveCaption : vcl::clWindow;
    c.Font = S.Selected ? vcl::clInactiveCaptionText : vcl::clWindowText;
  }
  return c;
}

// All three output colours are assigned on both routes, so callers need not initialise them.
void TQvMultiGridColors::GetColorsForRow(bool AReadOnly, bool AFocused, bool AIsActive, bool AIsSelect, bool AForcedRO,
                                         bool AIsGap, TColor& ABrushColor, TColor& APenColor, TColor& AFontColor) {
  const TQvRowState state{AReadOnly, AFocused, AIsActive, AIsSelect, AForcedRO, AIsGap};
  if (CustomStyleActive()) {
    const TQvRowColorNames names = CustomStyleRowColors(state);
    ABrushColor = MgNamedColor(names.Brush);
    APenColor = MgNamedColor(names.Pen);
    AFontColor = MgNamedColor(names.Font);
    return;
  }
  const TQvRowColors colors = SystemRowColors(state);
  ABrushColor = colors.Brush;
  APenColor = colors.Pen;
  AFontColor = colors.Font;
}

TColor TQvMultiGridColors::GetColorForHorizontalLineRow(vcl::Integer ARowLine) {
  if (!CustomStyleActive()) return vcl::clBtnShadow;
  // Any nonzero ARowLine, negative ones included, selects the extended line colour.
  return MgNamedColor(ARowLine != 0 ? u"acl_MultiGridExtLineColor" : u"acl_GridLineColor");
}

// Looked up by name without testing CustomStyleActive, as are the frame and header colours below.
TColor TQvMultiGridColors::GetBackgroundColor() { return MgNamedColor(u"acl_GridBackgroundColor"); }

TColor TQvMultiGridColors::GetFocusedRowFrameColor(bool AFocused) {
  return MgNamedColor(AFocused ? u"acl_ActiveFrameAroundRecordHavingFocus" : u"acl_InactiveFrameAroundRecordHavingFocus");
}

TColor TQvMultiGridColors::GetHeaderFontColor(bool AFocused, bool AHot) {
  // Hot tracking shows only with focus: AHot without AFocused still gives the standard font
  // colour.
  return MgNamedColor(AFocused && AHot ? u"acl_MultigridHotHeaderFont" : u"acl_MultigridStandardHeaderFont");
}

}  // namespace businessui
