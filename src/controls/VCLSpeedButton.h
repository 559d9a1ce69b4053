// The platform's speed button: a window-less push button with a glyph and a caption that can stay
// down and work in groups like radio buttons, draw flat (a frame only while hot or pressed), take
// its image from an image list, or draw as a hyperlink. Beyond the class library's speed button:
// the link look (DrawAsLink), a transparent border around the frame (DrawTransparentBorder), a hot
// button drawn as pressed (DrawHotAsExclusive), extra caption flags (DrawTextFlags), a hook to
// narrow the content rectangle (GetContentRect), and a disabled glyph drawn as its own sub-image.
// The glyph's sub-images are prepared (masked) once per state, in the process's shared glyph cache
// (VCLGlyphCache.h), and given back when the glyph changes or the button goes.
//
//   auto* b = new qvcl::TVCLSpeedButton(panel);
//   b->SetParent(panel);
//   b->SetGroupIndex(1);                   // buttons of group 1 behave like radio buttons
//   b->SetCaption(u"Uložit");
//   b->OnClick = {&form, &TMyForm::SaveClicked};
//
// Main thread only.
#pragma once

#include <memory>

#include "controls/VCLGlyphCache.h"
#include "ui/Controls.h"
#include "ui/ImgList.h"

namespace qvcl {

using vcl::Integer;
using vcl::String;
using vcl::TColor;
using vcl::TRect;

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

/// The hand cursor the link look asks for.
constexpr Integer crHandPoint = vcl::crHandPoint;
/// Extra caption flags (DrawTextFlags), the system's DrawText bits.
constexpr Integer DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10,
                  DT_SINGLELINE = 0x20, DT_END_ELLIPSIS = 0x8000;

class TVCLCustomSpeedButton;

/// The link of a speed button to its action: beyond the control's link, Down follows the action's
/// Checked (for a button of a group that allows all up), GroupIndex its group, and the glyph the
/// action's image from the action list's images.
class TVCLSpeedButtonActionLink : public vcl::TControlActionLink {
  VCL_CLASS(TVCLSpeedButtonActionLink, vcl::TControlActionLink)
 public:
  explicit TVCLSpeedButtonActionLink(vcl::TControl* AClient);
  static vcl::TControlActionLink* Create(vcl::TControl* AClient) { return new TVCLSpeedButtonActionLink(AClient); }

  /// Also: a group, AllowAllUp, and Down equal to the action's Checked.
  bool IsCheckedLinked() override;
  /// Also: the button's group equal to the action's.
  bool IsGroupIndexLinked() override;
  /// With a glyph: the image the link copied equals the action's; else the button's ImageIndex.
  bool IsImageIndexLinked() override;
  void SetChecked(bool AValue) override;
  void SetGroupIndex(Integer AValue) override;
  /// A button with Images takes the index while linked. When linked or the glyph is empty, with
  /// an action list holding images: an index outside the list clears the glyph; a glyph that is
  /// empty or shows the previous image takes the new one.
  void SetImageIndex(Integer AValue) override;
  /// The action's image the glyph was copied from; -1 for none.
  Integer ImageIndex() const noexcept { return FImageIndex; }
  void SetLinkImageIndex(Integer AValue) noexcept { FImageIndex = AValue; }
  /// Whether the glyph shows image AIndex of the action list's images: it has the images' size
  /// and the pixels of the image drawn on clFuchsia.
  bool GlyphShowsImage(Integer AIndex);
  /// The glyph becomes image AIndex of the action list's images drawn on clFuchsia; nothing
  /// without images or for an index outside them.
  void CopyImageToGlyph(Integer AIndex);

 private:
  TVCLCustomSpeedButton* Button() const;
  vcl::TCustomImageList* ActionImages() const;
  Integer FImageIndex = -1;
};

class TVCLCustomSpeedButton : public vcl::TGraphicControl {
  VCL_CLASS(TVCLCustomSpeedButton, vcl::TGraphicControl)
  VCL_MESSAGE_HANDLERS(TVCLCustomSpeedButton, vcl::TGraphicControl,
                       {vcl::WM_LBUTTONDBLCLK, &TVCLCustomSpeedButton::WMLButtonDblClk},
                       {vcl::CM_ENABLEDCHANGED, &TVCLCustomSpeedButton::CMEnabledChanged},
                       {vcl::CM_BUTTONPRESSED, &TVCLCustomSpeedButton::CMButtonPressed},
                       {vcl::CM_DIALOGCHAR, &TVCLCustomSpeedButton::CMDialogChar},
                       {vcl::CM_FONTCHANGED, &TVCLCustomSpeedButton::CMRepaint},
                       {vcl::CM_TEXTCHANGED, &TVCLCustomSpeedButton::CMRepaint},
                       {vcl::CM_MOUSEENTER, &TVCLCustomSpeedButton::CMMouseEnter},
                       {vcl::CM_MOUSELEAVE, &TVCLCustomSpeedButton::CMMouseLeave})
 public:
  /// 23 x 22 pixels, transparent, clBtnFace, Margin -1, Spacing 4, DrawTransparentBorder on.
  explicit TVCLCustomSpeedButton(vcl::TComponent* AOwner = nullptr);
  ~TVCLCustomSpeedButton() override;

  void Click() override;

  Integer GroupIndex() const noexcept { return FGroupIndex; }
  void SetGroupIndex(Integer AValue);
  bool AllowAllUp() const noexcept { return FAllowAllUp; }
  void SetAllowAllUp(bool AValue);
  bool Down() const noexcept { return FDown; }
  /// Without a group it stays up; a down button of a group without AllowAllUp cannot be raised.
  void SetDown(bool AValue);
  bool Flat() const noexcept { return FFlat; }
  void SetFlat(bool AValue);
  TButtonLayout Layout() const noexcept { return FLayout; }
  void SetLayout(TButtonLayout AValue);
  Integer Margin() const noexcept { return FMargin; }
  /// Values below -1 are ignored.
  void SetMargin(Integer AValue);
  Integer Spacing() const noexcept { return FSpacing; }
  void SetSpacing(Integer AValue);
  bool Transparent() const noexcept { return FTransparent; }
  /// An opaque button fills its background (csOpaque).
  void SetTransparent(bool AValue);
  /// The glyph: NumGlyphs sub-images side by side (up, disabled, down, exclusive). A change to it
  /// gives the prepared images back and repaints.
  vcl::TBitmap* Glyph() const noexcept { return FGlyph.get(); }
  /// Copies the bitmap; a width that is a whole multiple (below 5) of the height sets NumGlyphs.
  void SetGlyph(const vcl::TBitmap* AValue);
  Integer NumGlyphs() const noexcept { return FNumGlyphs; }
  /// Clamped to 4; 0 is ignored.
  void SetNumGlyphs(Integer AValue);
  vcl::TCustomImageList* Images() const noexcept { return FImages; }
  /// The button hears the list's changes (and repaints) and its freeing (Images becomes null).
  void SetImages(vcl::TCustomImageList* AValue);
  Integer ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(Integer AValue);
  Integer DisabledImageIndex() const noexcept { return FDisabledImageIndex; }
  void SetDisabledImageIndex(Integer AValue);
  Integer HotImageIndex() const noexcept { return FHotImageIndex; }
  void SetHotImageIndex(Integer AValue);
  Integer PressedImageIndex() const noexcept { return FPressedImageIndex; }
  void SetPressedImageIndex(Integer AValue);
  Integer SelectedImageIndex() const noexcept { return FSelectedImageIndex; }
  void SetSelectedImageIndex(Integer AValue);
  Integer DrawTextFlags() const noexcept { return FDrawTextFlags; }
  void SetDrawTextFlags(Integer AValue);
  bool DrawTransparentBorder() const noexcept { return FDrawTransparentBorder; }
  void SetDrawTransparentBorder(bool AValue);
  bool DrawAsLink() const noexcept { return FDrawAsLink; }
  /// On: no frame, an underlined caption, the hand cursor (which stays when switched off).
  void SetDrawAsLink(bool AValue);
  TColor DrawAsLinkEnabledColor() const noexcept { return FDrawAsLinkEnabledColor; }
  void SetDrawAsLinkEnabledColor(TColor AValue) noexcept { FDrawAsLinkEnabledColor = AValue; }
  TColor DrawAsLinkDisabledColor() const noexcept { return FDrawAsLinkDisabledColor; }
  void SetDrawAsLinkDisabledColor(TColor AValue) noexcept { FDrawAsLinkDisabledColor = AValue; }
  bool DrawHotAsExclusive() const noexcept { return FDrawHotAsExclusive; }
  void SetDrawHotAsExclusive(bool AValue) noexcept { FDrawHotAsExclusive = AValue; }
  TButtonState State() const noexcept { return FState; }
  bool MouseInControl() const noexcept { return FMouseInControl; }

  /// Where glyph and caption of the last paint went (client coordinates).
  TRect LastGlyphRect() const noexcept { return FLastGlyphRect; }
  /// A freed image list is forgotten and the button repaints.
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
  TRect LastCaptionRect() const noexcept { return FLastCaptionRect; }
  /// The image the last paint drew from the image list (-1: none) and the glyph sub-image (-1: none).
  Integer LastImageDrawn() const noexcept { return FLastImage; }
  Integer LastGlyphDrawn() const noexcept { return FLastGlyph; }
  /// The shared list holding this button's prepared glyph images (null: none prepared) and the slot
  /// of sub-image AIndex (0..3) in it (-1: not prepared).
  TVCLGlyphList* GlyphList() const noexcept { return FGlyphList; }
  Integer GlyphSlot(Integer AIndex) const noexcept { return AIndex >= 0 && AIndex < 4 ? FGlyphSlots[AIndex] : -1; }

 protected:
  void Paint() override;
  /// Beyond the control's properties, for a TCustomAction: with Images, ImageIndex (unless
  /// CheckDefaults keeps a set one); without, the action's image copied into an empty glyph (with
  /// CheckDefaults a glyph showing something else stays); GroupIndex when CheckDefaults or none.
  void ActionChange(vcl::TObject* Sender, bool CheckDefaults) override;
  vcl::TControlActionLinkClass GetActionLinkClass() override { return &TVCLSpeedButtonActionLink::Create; }
  /// The rectangle glyph and caption are laid out in, from the one left after the frame.
  virtual TRect GetContentRect(const TRect& ARect) { return ARect; }
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(vcl::TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override;

  void WMLButtonDblClk(vcl::TMessage& M);
  void CMEnabledChanged(vcl::TMessage& M);
  void CMButtonPressed(vcl::TMessage& M);
  void CMDialogChar(vcl::TMessage& M);
  void CMRepaint(vcl::TMessage& M);
  void CMMouseEnter(vcl::TMessage& M);
  void CMMouseLeave(vcl::TMessage& M);

 private:
  void NotifyGroup();
  void UpdateHotTracking();
  bool Inside(Integer X, Integer Y);
  /// Places glyph and caption in AClient; returns the caption rectangle.
  void LayoutGlyphAndCaption(const TRect& AClient, vcl::TSize AGlyph, vcl::TSize ACaption, TRect& AGlyphRect,
                             TRect& ACaptionRect);
  vcl::TSize GlyphSize() const;
  void DrawGlyph(TRect AAt, TButtonState AState);
  void GlyphChanged(vcl::TObject* Sender);
  void ImageListChange(vcl::TObject* Sender);
  // Gives the prepared images back to the shared list, and the list to the cache.
  void ReleaseGlyphImages() noexcept;
  // The slot of sub-image ASub in the shared list, prepared now when it is not yet.
  Integer PreparedGlyph(Integer ASub);
  void DrawCaption(const TRect& AAt, TButtonState AState);

  Integer FGroupIndex = 0;
  std::unique_ptr<vcl::TBitmap> FGlyph;
  Integer FNumGlyphs = 1;
  bool FDown = false;
  bool FDragging = false;
  bool FAllowAllUp = false;
  TButtonLayout FLayout = blGlyphLeft;
  Integer FSpacing = 4;
  bool FTransparent = true;
  Integer FMargin = -1;
  bool FFlat = false;
  bool FMouseInControl = false;
  vcl::TCustomImageList* FImages = nullptr;
  vcl::TChangeLink FImageChangeLink;
  Integer FImageIndex = -1, FDisabledImageIndex = -1, FHotImageIndex = -1, FPressedImageIndex = -1,
          FSelectedImageIndex = -1;
  Integer FDrawTextFlags = 0;
  bool FDrawTransparentBorder = true;
  bool FDrawAsLink = false;
  TColor FDrawAsLinkEnabledColor = vcl::clBlack;
  TColor FDrawAsLinkDisabledColor = vcl::clBlack;
  bool FDrawHotAsExclusive = false;
  TButtonState FState = bsUp;
  TRect FLastGlyphRect, FLastCaptionRect;
  Integer FLastImage = -1, FLastGlyph = -1;
  TVCLGlyphList* FGlyphList = nullptr;
  Integer FGlyphSlots[4] = {-1, -1, -1, -1};
};

class TVCLSpeedButton : public TVCLCustomSpeedButton {
  VCL_CLASS(TVCLSpeedButton, TVCLCustomSpeedButton)
 public:
  using TVCLCustomSpeedButton::TVCLCustomSpeedButton;
};

}  // namespace qvcl
