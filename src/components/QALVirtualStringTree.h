// The component library's adapters over the virtual tree (controls/VirtualTrees.h): the platform's
// trees take their selection, focus and drop colours from the named style colours and paint their
// expand buttons as the platform's triangles while a custom style is active; under the system
// style they are the plain virtual tree. TQALVirtualStringTree is the published tree the platform's
// forms use, with SetColumnVisible.
//
//   auto* tree = new qcl::TQALVirtualStringTree(form);
//   tree->Header()->AddColumn(u"Název", 200);
//   tree->Header()->AddColumn(u"Hodnota", 120);
//   tree->SetColumnVisible(1, false);   // only the name shows
//
// Main thread only.
#pragma once

#include <memory>

#include "controls/VirtualTrees.h"

namespace qcl {

/// Whether the trees paint under a custom style: styles enabled and the active style is not the
/// system style.
bool QALCustomStyleActive();

/// The tree colours of the platform: under a custom style the named style colours and the style's
/// element colours; otherwise the virtual tree's own.
class TQALVTColors : public qvcl::TVTColors {
  VCL_CLASS(TQALVTColors, qvcl::TVTColors)
 public:
  using qvcl::TVTColors::TVTColors;
  vcl::TColor GetColor(vcl::Integer AIndex) override;
};

class TQALCustVirtualStringTree : public qvcl::TCustomVirtualStringTree {
  VCL_CLASS(TQALCustVirtualStringTree, qvcl::TCustomVirtualStringTree)
  VCL_MESSAGE_HANDLERS(TQALCustVirtualStringTree, qvcl::TCustomVirtualStringTree,
                       {0x4424 /* WM_QVSTYLECHANGED */, &TQALCustVirtualStringTree::WMQvStyleChanged})
 public:
  using qvcl::TCustomVirtualStringTree::TCustomVirtualStringTree;

  /// True under a custom style: the tree paints its own expand buttons (the platform's triangles).
  virtual bool UsesOwnButtonBitmaps();

 protected:
  std::unique_ptr<qvcl::TVTColors> CreateColors() override;
  /// The platform's glyph under a custom style, drawn as the tree view draws it
  /// (DrawTreeExpandButton); otherwise the tree's own button.
  void PaintNodeButton(vcl::TCanvas& ACanvas, qvcl::PVirtualNode ANode, const vcl::TRect& ARect) override;
  /// After the tree's handling, the moving keys (Page Up/Down, Home, End, Up, Down) repaint at once.
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  /// The style changed: the tree repaints, then the default handling runs.
  void WMQvStyleChanged(vcl::TMessage& M);
};

class TQALVirtualStringTree : public TQALCustVirtualStringTree {
  VCL_CLASS(TQALVirtualStringTree, TQALCustVirtualStringTree)
 public:
  using TQALCustVirtualStringTree::TQALCustVirtualStringTree;
  /// Shows or hides the column at APosition. Raises EAssertionFailed (naming this unit) unless
  /// 0 <= APosition < the header's column count.
  void SetColumnVisible(vcl::Integer APosition, bool AVisible);
};

}  // namespace qcl
