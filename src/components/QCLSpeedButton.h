// The component library's speed button: the platform's speed button whose glyph comes from a named
// image list of the image-list registry (ImageListName and ImageIndex), and which can carry a
// drop-down menu, marked by a small arrow at its right edge and dropped down when the button is
// pressed.
//
//   auto* button = new qcl::TQvSpeedButton(form);
//   button->SetImageListName(u"NavigatorImages");
//   button->SetImageIndex(3);
//   button->SetDropDownMenu(menu);        // a press opens it under the button
//
// Main thread only.
#pragma once

#include "controls/VCLSpeedButton.h"
#include "ui/Menus.h"

namespace qcl {

class TQCLCustSpeedButton : public qvcl::TVCLSpeedButton {
  VCL_CLASS(TQCLCustSpeedButton, qvcl::TVCLSpeedButton)
 public:
  /// Width of the drop-down mark's strip in pixels.
  static constexpr vcl::Integer kDropDownMarkWidth = 11;

  /// Replicatable, MarkDropDown on, no image.
  explicit TQCLCustSpeedButton(vcl::TComponent* AOwner = nullptr);

  /// The drop-down menu (not owned; forgotten when it is freed); setting it repaints when marked.
  vcl::TPopupMenu* DropDownMenu() const noexcept { return FDropDownMenu; }
  void SetDropDownMenu(vcl::TPopupMenu* AValue);
  /// Whether the drop-down mark is drawn (and keeps glyph and caption clear) while there is a menu.
  bool MarkDropDown() const noexcept { return FMarkDropDown; }
  void SetMarkDropDown(bool AValue);
  /// The registered image list the glyph comes from; setting a new name loads the glyph when
  /// ImageIndex is 0 or more (raises EImageListACe for a name the registry does not know).
  const vcl::String& ImageListName() const noexcept { return FImageListName; }
  void SetImageListName(vcl::StringView AValue);
  /// The glyph's image in that list; a negative value or the same index changes nothing, another
  /// loads the glyph (with the list's glyph count) when a list is named.
  vcl::Integer ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(vcl::Integer AValue);
  /// Drops the menu down below the button even when its AutoPopup is off; True when it did.
  bool CheckBtnMenuDropDown();
  /// The point below the button where the menu drops down (client coordinates; by the menu's
  /// Alignment); (0, 0) without a menu.
  vcl::TPoint MenuPoint() const;

  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 protected:
  /// The inherited painting, then the drop-down mark.
  void Paint() override;
  /// Narrowed by the mark's strip while a menu is marked.
  vcl::TRect GetContentRect(const vcl::TRect& ARect) override;
  /// The inherited press; then the menu drops down (unless its AutoPopup is off) and the button is
  /// released at once.
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, vcl::Integer X, vcl::Integer Y) override;

 private:
  bool DropDown(bool AForce);
  void LoadGlyph();

  vcl::TPopupMenu* FDropDownMenu = nullptr;
  bool FMarkDropDown = true;
  vcl::String FImageListName;
  vcl::Integer FImageIndex = -1;
};

class TQCLSpeedButton : public TQCLCustSpeedButton {
  VCL_CLASS(TQCLSpeedButton, TQCLCustSpeedButton)
 public:
  using TQCLCustSpeedButton::TQCLCustSpeedButton;
};

/// The platform's speed button, the base of the navigator's buttons.
class TQvSpeedButton : public TQCLSpeedButton {
  VCL_CLASS(TQvSpeedButton, TQCLSpeedButton)
 public:
  using TQCLSpeedButton::TQCLSpeedButton;
};

}  // namespace qcl
