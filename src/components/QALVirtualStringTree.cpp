/*
 * Recolours the virtual tree and redraws its expand buttons while a custom style is active, and
 * otherwise hands the work to the base classes. Colour lookups and button painting ask for the
 * style state on every call and cache nothing, so a style change needs only a repaint to show. Key
 * handling and column visibility do not depend on the style.
 */
#include "components/QALVirtualStringTree.h"

#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "components/QCLNamedColors.h"
#include "components/QCLTreeView.h"
#include "ui/Themes.h"

namespace qcl {

using qvcl::TVTColors;
using vcl::TColor;

bool QALCustomStyleActive() {
  vcl::TCustomStyleServices* styles = vcl::StyleServices();
  return styles->Enabled() && !styles->IsSystemStyle();
}

TColor TQALVTColors::GetColor(vcl::Integer AIndex) {
  if (!QALCustomStyleActive()) return TVTColors::GetColor(AIndex);
  vcl::TCustomStyleServices* styles = vcl::StyleServices();
  switch (AIndex) {
    case DisabledColor: return styles->GetSystemColor(vcl::clGrayText);
    case DropMarkColor:
    case DropTargetColor:
    case FocusedSelectionColor:
    case FocusedSelectionBorderColor:
    case SelectionRectangleBlendColor:
    case SelectionRectangleBorderColor: return QCLNamedColors::Get(u"acl_ActiveRecordHavingFocusBack");
    case GridLineColor:
    case BorderColor:
    case DropTargetBorderColor: return styles->GetSystemColor(vcl::clBtnFace);
    case TreeLineColor: return styles->GetSystemColor(vcl::clBtnShadow);
    case UnfocusedSelectionColor:
    case UnfocusedSelectionBorderColor: return QCLNamedColors::Get(u"acl_ActiveSelectedRecordWithoutFocusBack");
    case HotColor: {
      // The tree's normal text colour: the style's when the tree lets the style colour its font.
      qvcl::TBaseVirtualTree* tree = Owner();
      // Without seFont the tree keeps its own font colour, so hot text must match that and not the
      // style.
      return (tree->StyleElements() & vcl::seFont) ? styles->GetSystemColor(vcl::clWindowText) : tree->Font()->Color();
    }
    case HeaderHotColor: return styles->GetSystemColor(vcl::clBtnText);
    case SelectionTextColor: return QCLNamedColors::Get(u"acl_ActiveRecordHavingFocusFont");
    case UnfocusedColor: return QCLNamedColors::Get(u"acl_ActiveRecordWithoutFocusFont");
    // Indexes not listed above keep the base colour even under a custom style.
    default: return TVTColors::GetColor(AIndex);
  }
}

bool TQALCustVirtualStringTree::UsesOwnButtonBitmaps() { return QALCustomStyleActive(); }

std::unique_ptr<TVTColors> TQALCustVirtualStringTree::CreateColors() { return std::make_unique<TQALVTColors>(this); }

void TQALCustVirtualStringTree::PaintNodeButton(vcl::TCanvas& ACanvas, qvcl::PVirtualNode ANode, const vcl::TRect& ARect) {
  // Asks the virtual method, not QALCustomStyleActive, so a descendant that overrides it also
  // decides which button is drawn.
  if (!UsesOwnButtonBitmaps()) {
    qvcl::TCustomVirtualStringTree::PaintNodeButton(ACanvas, ANode, ARect);
    return;
  }
  // The platform's glyph, as the tree view draws it (the hot button looks like the normal one).
  DrawTreeExpandButton(ACanvas, ARect, Expanded(ANode));
}

void TQALCustVirtualStringTree::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  // Copied first because Key is passed by reference and a handler may change it, for example to 0;
  // the switch needs the key that was pressed.
  const vcl::Word key = Key;
  // OnKeyDown may close the form.
  if (!vcl::Survives(this, [&] { qvcl::TCustomVirtualStringTree::KeyDown(Key, Shift); })) return;
  switch (key) {
    case vcl::VK_PRIOR:
    case vcl::VK_NEXT:
    case vcl::VK_END:
    case vcl::VK_HOME:
    case vcl::VK_UP:
    // Windows delivers WM_PAINT only when no input is waiting, so with a key held down the
    // painting could lag behind the moving focus without this.
    case vcl::VK_DOWN: Update(); break;
    default: break;
  }
}

void TQALCustVirtualStringTree::WMQvStyleChanged(vcl::TMessage& M) {
  Invalidate();
  DefaultHandler(M);
}

void TQALVirtualStringTree::SetColumnVisible(vcl::Integer APosition, bool AVisible) {
  // With two columns, positions 0 and 1 pass, while -1 and 2 raise before any column is looked up.
  VCL_ASSERT(APosition >= 0 && APosition < Header()->ColumnCount());
  Header()->Column(APosition)->SetVisible(AVisible);
  Header()->Invalidate();
}

}  // namespace qcl
