// The component library's style hooks by control class.
#include "components/QCLStyleHooks.h"

#include "base/ComponentWatch.h"
#include "components/ImageListACe.h"
#include "components/QALVirtualStringTree.h"
#include "components/QCLButtonStyleHook.h"
#include "components/QCLCheckBox.h"
#include "components/QCLComboBox.h"
#include "components/QCLComboButton.h"
#include "components/QCLControls.h"
#include "components/QCLDBGrid.h"
#include "components/QCLDirectoryEdit.h"
#include "components/QCLEdit.h"
#include "components/QCLForm.h"
#include "components/QCLGroupBox.h"
#include "components/QCLListBox.h"
#include "components/QCLMemo.h"
#include "components/QCLPageControl.h"
#include "components/QCLPageControlStyleHook.h"
#include "components/QCLRadioButton.h"
#include "components/QCLRadioGroup.h"
#include "components/QCLScrollingStyleHook.h"
#include "components/QCLStringGrid.h"
#include "components/QCLToolBar.h"
#include "components/QCLTreeView.h"
#include "project/ZefaStylesACe.h"
#include "ui/StdButtons.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace qcl {

namespace {

struct THookRegistration {
  vcl::TClass (*ControlClass)();
  vcl::TStyleManager::THookFactory Factory;
};

// Each control class with the hook that paints it under a custom style; a class derived from one
// of these gets the same hook unless it registers its own.
const THookRegistration kHooks[] = {
    {&TQCLEdit::StaticClass, &vcl::MakeStyleHook<TQCLCustEditStyleHook>},
    {&TQCLDirectoryEdit::StaticClass, &vcl::MakeStyleHook<TQCLCustEditStyleHook>},
    {&TQCLCustMemo::StaticClass, &vcl::MakeStyleHook<TQCLCustMemoStyleHook>},
    {&TQCLComboBox::StaticClass, &vcl::MakeStyleHook<TQCLCustComboBoxStyleHook>},
    {&TQCLPageControl::StaticClass, &vcl::MakeStyleHook<TQCLPageControlStyleHook>},
    {&TQCLButton::StaticClass, &vcl::MakeStyleHook<TQCLButtonStyleHook>},
    {&TQCLComboButton::StaticClass, &vcl::MakeStyleHook<TQCLCustComboButtonStyleHook>},
    {&TQCLStringGrid::StaticClass, &vcl::MakeStyleHook<TQCLScrollingStyleHook>},
    {&TQCLDBGrid::StaticClass, &vcl::MakeStyleHook<TQCLScrollingStyleHook>},
    // The lists and trees: their scroll bars in the style, like the grids'.
    {&TQCLListBox::StaticClass, &vcl::MakeStyleHook<TQCLScrollingStyleHook>},
    {&TQCLCustTreeView::StaticClass, &vcl::MakeStyleHook<TQCLScrollingStyleHook>},
    {&TQALVirtualStringTree::StaticClass, &vcl::MakeStyleHook<TQCLScrollingStyleHook>},
    {&TQCLToolBar::StaticClass, &vcl::MakeStyleHook<TQCLToolBarStyleHook>},
    // The component library's check boxes and the platform's.
    {&TQCLCustCheckBox::StaticClass, &vcl::MakeStyleHook<TQCLCustCheckBoxStyleHook>},
    // Every radio button, those of radio groups too; the groups paint their frames.
    {&vcl::TRadioButton::StaticClass, &vcl::MakeStyleHook<TQCLCustRadioButtonStyleHook>},
    {&TQCLRadioGroup::StaticClass, &vcl::MakeStyleHook<TQCLRadioGrouptStyleHook>},
    {&TQvRadioGroup::StaticClass, &vcl::MakeStyleHook<TQvRadioGrouptStyleHook>},
    // Every form: the frame painted in the style.
    {&vcl::TCustomForm::StaticClass, &vcl::MakeStyleHook<TQCLFormStyleHook>},
    {&vcl::TForm::StaticClass, &vcl::MakeStyleHook<TQCLFormStyleHook>},
};

void ReloadImages(qrl::IQvApplicationContext* AContext, vcl::Integer AColorForACL, bool AReload) {
  vcl::IPtr<vcl::IInterface> found;
  if (!AContext || !AContext->TryGetExtension(IQvImageListACe::IID, found) || !found) return;
  vcl::IPtr<IQvImageListACe> images = found.As<IQvImageListACe>();
  if (AColorForACL >= 0) images->SetColorForACL(AColorForACL);
  if (AReload) images->ReLoadComponentImages();
}

}  // namespace

TQCLPaintingStyleHook::TQCLPaintingStyleHook(vcl::TWinControl* AControl)
    : FControl(AControl), FOldProc(AControl->WindowProc) {
  FControl->WindowProc = vcl::TWndMethod(this, &TQCLPaintingStyleHook::WndProc);
  FControl->Invalidate();
}

TQCLPaintingStyleHook::~TQCLPaintingStyleHook() { FControl->WindowProc = FOldProc; }

bool TQCLPaintingStyleHook::StyleActive() const { return CustomStyleInForce(); }

void TQCLPaintingStyleHook::WndProc(vcl::TMessage& M) {
  // The mouse is followed also while the system look paints, so that a style coming later knows it.
  switch (M.Msg) {
    case vcl::CM_MOUSEENTER:
    case vcl::CM_MOUSELEAVE:
      FMouseIn = M.Msg == vcl::CM_MOUSEENTER;
      if (!FMouseIn) FMouseDown = false;
      break;
    case vcl::WM_LBUTTONDOWN:
    case vcl::WM_LBUTTONDBLCLK:
      FMouseDown = true;
      break;
    case vcl::WM_LBUTTONUP:
      FMouseDown = false;
      break;
    default: break;
  }
  if (!StyleActive()) {
    FOldProc(M);
    return;
  }
  switch (M.Msg) {
    case vcl::WM_ERASEBKGND:
      M.Result = 1;
      return;
    case vcl::WM_PAINT:
      PaintHookedWindow(FControl, M, [this](vcl::TCanvas& ACanvas) {
        ACanvas.Font()->Assign(*FControl->Font());
        Paint(ACanvas);
      });
      return;
    case vcl::CM_MOUSEENTER:
    case vcl::CM_MOUSELEAVE:
    case vcl::WM_LBUTTONDOWN:
    case vcl::WM_LBUTTONDBLCLK:
    case vcl::WM_LBUTTONUP:
    case vcl::WM_SETFOCUS:
    case vcl::WM_KILLFOCUS:
    case vcl::CM_ENABLEDCHANGED:
    case vcl::CM_TEXTCHANGED: {
      // A click may close the form and free the control, and this hook with it.
      const vcl::TComponentWatch<vcl::TWinControl> control(FControl);
      FOldProc(M);
      if (control) FControl->Invalidate();
      return;
    }
    default:
      FOldProc(M);
  }
}

void PaintHookedWindow(vcl::TWinControl* AControl, vcl::TMessage& AMessage,
                       const std::function<void(vcl::TCanvas&)>& APaint) {
  vcl::TPaintStruct ps;
  auto* device = reinterpret_cast<vcl::IPaintDevice*>(AMessage.WParam);
  if (!device) {
    ps = vcl::BeginPaint(AControl->Handle());
    device = ps.Device;
  }
  if (device) {
    vcl::TCanvas canvas;
    canvas.SetDevice(device);
    APaint(canvas);
    AControl->PaintControls(*device, nullptr);
  }
  if (!AMessage.WParam) vcl::EndPaint(AControl->Handle(), ps);
}

void RegisterQCLStyleHooks() {
  for (const THookRegistration& h : kHooks) vcl::TStyleManager::RegisterStyleHook(h.ControlClass(), h.Factory);
  project::SetStyleImagesHook(&ReloadImages);
  vcl::SetShownBackgroundQuery(&qcl::ShownBackgroundColor);
}

void UnRegisterQCLStyleHooks() {
  project::SetStyleImagesHook(nullptr);
  vcl::SetShownBackgroundQuery(nullptr);
  for (const THookRegistration& h : kHooks) vcl::TStyleManager::UnRegisterStyleHook(h.ControlClass(), h.Factory);
}

}  // namespace qcl
