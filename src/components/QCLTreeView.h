// The component library's tree view. Under a custom visual style it has no lines, paints the
// selected node in the named record colours and draws triangles instead of plus and minus
// buttons (DrawTreeExpandGlyph); under the system style it is the visual layer's tree. A point on
// one of its scroll bars is that bar, not its client area (the tree's pointer is not shown there).
//
//   auto* tree = new qcl::TQCLTreeView(form);
//   tree->SetParent(form);
//   tree->Items()->Add(nullptr, u"Doklady")->SetHasChildren(true);
//
// Main thread only.
#pragma once

#include "ui/Graphics.h"
#include "ui/TreeView.h"

namespace qcl {

/// Paints the expand glyph into ABitmap (filled first with the brush colour, which is also the
/// bitmap's transparent colour): with ASelected in the active-record colours, else in
/// "acl_GlyphFaceEnabled" on "acl_BlankColor" (AHot changes nothing). A 9-pixel glyph: expanded, a
/// right triangle with its right angle at the bottom right; collapsed, a triangle pointing right.
void DrawTreeExpandGlyph(vcl::TBitmap& ABitmap, bool AExpanded, bool ASelected, bool AHot);
/// The expand button of a node in ARect (the node's indent by its row) on ACanvas: the glyph of
/// DrawTreeExpandGlyph, never selected, drawn transparently. The tree view and the virtual trees
/// draw their buttons with it under a custom style.
void DrawTreeExpandButton(vcl::TCanvas& ACanvas, const vcl::TRect& ARect, bool AExpanded);

class TQCLCustTreeView : public vcl::TCustomTreeView {
  VCL_CLASS(TQCLCustTreeView, vcl::TCustomTreeView)
  VCL_MESSAGE_HANDLERS(TQCLCustTreeView, vcl::TCustomTreeView, {vcl::WM_NCHITTEST, &TQCLCustTreeView::WMNCHitTest})
 public:
  using vcl::TCustomTreeView::TCustomTreeView;
  /// Whether a drag shows the picture of the dragged node (False: the drag shows none).
  bool UseDragImages() const noexcept { return FUseDragImages; }
  void SetUseDragImages(bool AValue) noexcept { FUseDragImages = AValue; }
  /// The inherited picture only with UseDragImages; null otherwise.
  vcl::TCustomImageList* GetDragImages() override {
    return FUseDragImages ? vcl::TCustomTreeView::GetDragImages() : nullptr;
  }

 protected:
  /// Under a custom style the window has no lines.
  void CreateParams(vcl::TCreateParams& Params) override;
  /// The inherited answer, or a custom style is active.
  bool IsCustomDrawn(vcl::TCustomDrawTarget ATarget, vcl::TCustomDrawStage AStage) override;
  /// Under a custom style: a selected node takes the active-record colours (with the focus) or
  /// those of a selection without focus before painting; after painting, the node's expand
  /// button is drawn over the indent. Then the inherited answer.
  bool CustomDrawItem(vcl::TTreeNode* ANode, vcl::TCustomDrawState AState, vcl::TCustomDrawStage AStage,
                      bool& APaintImages) override;
  /// Under a custom style the button is drawn after painting: nothing here then.
  void DrawButton(vcl::TTreeNode* ANode, const vcl::TRect& ARect) override;

 private:
  /// After the inherited answer, a client hit on a shown scroll bar is that bar (HTVSCROLL,
  /// HTHSCROLL): the tree's pointer does not show over its bars.
  void WMNCHitTest(vcl::TMessage& M);
  void DrawExpandButton(vcl::TTreeNode* ANode);
  bool FUseDragImages = false;
};

class TQCLTreeView : public TQCLCustTreeView {
  VCL_CLASS(TQCLTreeView, TQCLCustTreeView)
 public:
  using TQCLCustTreeView::TQCLCustTreeView;
};

}  // namespace qcl
