// The component library's style hooks by control class.
#include "components/QCLStyleHooks.h"

#include "components/ImageListACe.h"
#include "components/QCLButtonStyleHook.h"
#include "components/QCLComboBox.h"
#include "components/QCLComboButton.h"
#include "components/QCLControls.h"
#include "components/QCLDBGrid.h"
#include "components/QCLDirectoryEdit.h"
#include "components/QCLEdit.h"
#include "components/QCLForm.h"
#include "components/QCLMemo.h"
#include "components/QCLPageControl.h"
#include "components/QCLPageControlStyleHook.h"
#include "components/QCLScrollingStyleHook.h"
#include "components/QCLStringGrid.h"
#include "components/QCLToolBar.h"
#include "project/ZefaStylesACe.h"
#include "ui/Themes.h"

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
    {&TQCLToolBar::StaticClass, &vcl::MakeStyleHook<TQCLToolBarStyleHook>},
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

void RegisterQCLStyleHooks() {
  for (const THookRegistration& h : kHooks) vcl::TStyleManager::RegisterStyleHook(h.ControlClass(), h.Factory);
  project::SetStyleImagesHook(&ReloadImages);
}

void UnRegisterQCLStyleHooks() {
  project::SetStyleImagesHook(nullptr);
  for (const THookRegistration& h : kHooks) vcl::TStyleManager::UnRegisterStyleHook(h.ControlClass(), h.Factory);
}

}  // namespace qcl
