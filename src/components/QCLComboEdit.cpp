// The base of the platform's combo edits.
#include "components/QCLComboEdit.h"

#include "ui/Controls.h"

namespace qcl {

TQCLCustComboEdit::TQCLCustComboEdit(vcl::TComponent* AOwner) : TQCLCustButtonedEdit(AOwner) {
  Button()->SetVisible(true);
  Button()->SetEnabled(true);
}

void TQCLCustComboEdit::SetButtonImages(vcl::TCustomImageList* AImages) {
  TQCLCustButtonedEdit::SetButtonImages(AImages);
  Button()->SetImageIndex(2);
  Button()->SetDisabledImageIndex(0);
  Button()->SetHotImageIndex(4);
  Button()->SetPressedImageIndex(4);
}

void TQCLCustComboEdit::CMEnter(vcl::TMessage& M) {
  // The left-button flag tells a mouse entry from a keyboard one. Selecting comes before the
  // inherited handling, so a selection made there stands.
  if (AutoSelect() && !(ControlState() & vcl::csLButtonDown)) SelectAll();
  Inherited<TQCLCustButtonedEdit>(M);
}

void TQCLCustComboEdit::PaintGlyphWithoutImage(vcl::TCanvas& ACanvas, const vcl::TRect& ARect, bool AEnabled) {
  // A small downward triangle, 7 pixels wide and 4 high, in the middle.
  const vcl::TColor ink = AEnabled ? vcl::clWindowText : vcl::clGrayText;
  ACanvas.Pen()->SetColor(ink);
  // The offset of 2 is half the four rows: in a rectangle 20 high from 0, cy is 8 and the rows are
  // 8 to 11.
  const vcl::Integer cx = (ARect.Left + ARect.Right) / 2, cy = (ARect.Top + ARect.Bottom) / 2 - 2;
  for (vcl::Integer i = 0; i < 4; ++i) {
    // LineTo leaves out its end point: with cx 10, row 0 covers 7 to 13 and row 3 only pixel 10.
    ACanvas.MoveTo(cx - 3 + i, cy + i);
    ACanvas.LineTo(cx + 4 - i, cy + i);
  }
}

}  // namespace qcl
