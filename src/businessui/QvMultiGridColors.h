// The colours the multi-grid paints with: the brush, pen and font of a row by its state (the grid
// read-only or not, focused or not, the row current or not, marked or not, the cell read-only, the
// gap cell), the line colours, the background, the frame around the current row and the header
// font. Under a custom visual style every colour is a named style colour ("acl_" names asked of the
// style manager, qcl::QCLNamedColors); in the system look they are the system colours.
//
//   vcl::TColor brush, pen, font;
//   businessui::TQvMultiGridColors::GetColorsForRow(readOnly, focused, isCurrent, isMarked,
//                                                   cellReadOnly, false, brush, pen, font);
//
// The two tables behind GetColorsForRow are public (CustomStyleRowColors, SystemRowColors) so that
// either can be read whatever style is active. Main thread only.
#pragma once

#include "ui/Graphics.h"
#include "base/Types.h"

namespace businessui {

/// The state of a painted row as the colour tables read it.
struct TQvRowState {
  bool ReadOnly = false;  ///< the grid is read-only
  bool Focused = false;   ///< the grid or its editor has the focus
  bool Active = false;    ///< the row is the current row
  bool Selected = false;  ///< the row is marked
  bool ForcedRO = false;  ///< the painted cell's column is read-only
  bool Gap = false;       ///< the gap (indicator) cell is painted
};

/// The style colour names of a row under a custom style.
struct TQvRowColorNames {
  const char16_t* Brush;
  const char16_t* Pen;
  const char16_t* Font;
};

/// A row's colours.
struct TQvRowColors {
  vcl::TColor Brush;
  vcl::TColor Pen;
  vcl::TColor Font;
};

class TQvMultiGridColors {
 public:
  TQvMultiGridColors() = delete;

  /// True when the style services are enabled and a custom (not the system) style is active.
  static bool CustomStyleActive() noexcept;
  /// The row's colours: the named colours of CustomStyleRowColors under a custom style, else
  /// SystemRowColors.
  static void GetColorsForRow(bool AReadOnly, bool AFocused, bool AIsActive, bool AIsSelect, bool AForcedRO,
                              bool AIsGap, vcl::TColor& ABrushColor, vcl::TColor& APenColor, vcl::TColor& AFontColor);
  /// The names under a custom style: the pair by read-only, current, focus and mark (a marked
  /// current row of an editable focused grid keeps the plain pair while its gap cell is painted);
  /// a read-only cell of the current row of an editable grid takes the "ActiveRecordEditReadOnly"
  /// pair; the pen is "acl_ActiveRecordEditReadOnlyWithoutFocusBack" in a read-only grid, else
  /// "acl_ActiveSelectedRecordWithoutFocusBack".
  static TQvRowColorNames CustomStyleRowColors(const TQvRowState& AState) noexcept;
  /// The system colours (clHighlight and clHighlightText translated by the style services when
  /// they are enabled); the pen is clBtnFace in a read-only grid, else cl3DLight.
  static TQvRowColors SystemRowColors(const TQvRowState& AState) noexcept;
  /// The colour of the lines between rows (ARowLine other than 0) or inside a row (0): clBtnShadow
  /// in the system look; "acl_MultiGridExtLineColor" / "acl_GridLineColor" under a custom style.
  static vcl::TColor GetColorForHorizontalLineRow(vcl::Integer ARowLine);
  /// "acl_GridBackgroundColor".
  static vcl::TColor GetBackgroundColor();
  /// "acl_ActiveFrameAroundRecordHavingFocus" when focused, else "acl_InactiveFrameAroundRecordHavingFocus".
  static vcl::TColor GetFocusedRowFrameColor(bool AFocused);
  /// "acl_MultigridHotHeaderFont" when both are true, else "acl_MultigridStandardHeaderFont".
  static vcl::TColor GetHeaderFontColor(bool AFocused, bool AHot);
};

}  // namespace businessui
