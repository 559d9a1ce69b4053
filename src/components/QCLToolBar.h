// The component library's tool bar and its look under a custom style. TQCLCustToolBar is the class
// library's tool bar with the library's caption rules, TQvToolBar names its image lists for the
// hosting application, and TQCLToolBarStyleHook paints a tool bar under a custom style: a flat or
// gradient background, the face of each button in its state (hot, pressed, checked, disabled; the
// keyboard's hot button too), the split arrow of drop-down buttons, images from the normal,
// disabled or hot list and the captions below or beside the images.
//
//   auto* tools = new qcl::TQvToolBar(form);
//   tools->SetParent(form);
//   vcl::TStyleManager::RegisterStyleHook(qcl::TQCLToolBar::StaticClass(),
//                                         &vcl::MakeStyleHook<qcl::TQCLToolBarStyleHook>);
//
// The hook asks the tool bar everything through its messages (button count, item rectangles, the
// hot item, the drop-down rectangle, the image list), takes over its window procedure while it lives
// (it must not outlive the control) and acts only while StyleActive answers True. Main thread only.
#pragma once

#include "ui/ComCtrls.h"
#include "ui/Graphics.h"

namespace qcl {

class TQCLCustToolBar : public vcl::TToolBar {
  VCL_CLASS(TQCLCustToolBar, vcl::TToolBar)
 public:
  using vcl::TToolBar::TToolBar;
  /// The caption belongs to the stored form: not empty, not the component's name.
  bool IsCaptionStored() const;
};

class TQCLToolBar : public TQCLCustToolBar {
  VCL_CLASS(TQCLToolBar, TQCLCustToolBar)
 public:
  using TQCLCustToolBar::TQCLCustToolBar;
};

/// The platform's tool bar: names of registered image lists for the hosting application (nothing
/// here reads them; they are stored only).
class TQvToolBar : public TQCLToolBar {
  VCL_CLASS(TQvToolBar, TQCLToolBar)
 public:
  using TQCLToolBar::TQCLToolBar;
  const vcl::String& ImageListName() const noexcept { return FImageListName; }
  void SetImageListName(vcl::StringView AValue) { FImageListName = vcl::String(AValue); }
  const vcl::String& DisableImageListName() const noexcept { return FDisableImageListName; }
  void SetDisableImageListName(vcl::StringView AValue) { FDisableImageListName = vcl::String(AValue); }

 private:
  vcl::String FImageListName;
  vcl::String FDisableImageListName;
};

/// The face states of a tool-bar button as the hook draws them.
enum TQCLThemedToolBar { ttbNormal, ttbHot, ttbPressed, ttbDisabled, ttbChecked, ttbCheckedHot };

/// What the hook knows of one button.
struct TQCLToolButtonInfo {
  vcl::Integer Image = -1;
  vcl::String Text;
  bool Enabled = true;
  bool Checked = false;
  bool Pressed = false;
  bool Hidden = false;
  vcl::TToolButtonStyle Style = vcl::tbsButton;
  bool WholeDropDown = false;
};

class TQCLToolBarStyleHook : public vcl::TObject {
  VCL_CLASS(TQCLToolBarStyleHook, vcl::TObject)
 public:
  /// Hooks AControl's window procedure (a control that is no vcl::TToolBar keeps its painting).
  explicit TQCLToolBarStyleHook(vcl::TWinControl* AControl);
  ~TQCLToolBarStyleHook() override;
  TQCLToolBarStyleHook(const TQCLToolBarStyleHook&) = delete;
  TQCLToolBarStyleHook& operator=(const TQCLToolBarStyleHook&) = delete;

  vcl::TWinControl* Control() const noexcept { return FControl; }
  /// The button under the mouse (-1: none); the button whose arrow is down (-1: none).
  vcl::Integer HotIndex() const noexcept { return FHotIndex; }
  vcl::Integer ArrowDownIndex() const noexcept { return FArrowDownIndex; }

  /// The tool bar's answers: its button count, the rectangle of button AIndex (empty when the query
  /// fails), the button's information, the width of its arrow part (15 when the query fails).
  vcl::Integer ButtonCount() const;
  vcl::TRect ItemRect(vcl::Integer AIndex) const;
  TQCLToolButtonInfo ItemInfo(vcl::Integer AIndex) const;
  vcl::Integer DropDownWidth(vcl::Integer AIndex) const;
  /// Whether button AIndex is shown hot: the mouse-tracked one while the mouse is inside, or the
  /// tool bar's own (keyboard) hot item.
  bool IsHot(vcl::Integer AIndex) const;

  /// The face state of a button. A whole drop-down: disabled, pressed, checked-hot, checked, hot or
  /// normal in that order. Others: disabled; pressed unless the button's arrow is down; then
  /// checked-hot (checked and pressed or hot), checked, hot (also with the arrow down), normal.
  static TQCLThemedToolBar ButtonState(const TQCLToolButtonInfo& AInfo, bool AHot, bool AArrowDown) noexcept;
  /// Whether the face is drawn: always in the normal drawing style; in the gradient style only when
  /// the button is pressed, checked, hot or has its arrow down.
  static bool FaceDrawn(vcl::TTBDrawingStyle AStyle, const TQCLToolButtonInfo& AInfo, bool AHot, bool AArrowDown) noexcept;

  /// The background, every visible button, then the tool bar's child controls.
  virtual void Paint(vcl::TCanvas& ACanvas);
  /// The raised and sunken edges around the control (only with EdgeBorders).
  virtual void PaintNC(vcl::TCanvas& ACanvas);

 protected:
  /// Each step acts only while this answers True: a custom style is in force.
  virtual bool StyleActive() const;
  virtual void WndProc(vcl::TMessage& Message);
  /// Draws the face of state AState in R.
  virtual void DrawFace(vcl::TCanvas& ACanvas, TQCLThemedToolBar AState, const vcl::TRect& R);
  /// Draws the split arrow part in R: pressed, disabled, hot or normal; AGlyphOnly draws only the glyph.
  virtual void DrawArrowPart(vcl::TCanvas& ACanvas, const vcl::TRect& R, bool APressed, bool AEnabled, bool AHot,
                             bool AGlyphOnly);

 private:
  void PaintBackground(vcl::TCanvas& ACanvas);
  void PaintButton(vcl::TCanvas& ACanvas, vcl::Integer AIndex, vcl::TCustomImageList* AImages);
  vcl::TToolBar* Bar() const noexcept { return FBar; }

  vcl::TWinControl* FControl;
  vcl::TToolBar* FBar;
  vcl::TWndMethod FOldProc;
  vcl::Integer FHotIndex = -1;
  vcl::Integer FArrowDownIndex = -1;
  bool FMouseInControl = false;
};

}  // namespace qcl
