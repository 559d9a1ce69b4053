// The custom selection dialog.
#include "components/CustomSelectionDialog.h"

#include <atomic>

#include "components/ComponentsTexts.h"

namespace qcl {

namespace {
// Builds a modal list picker whose grid and navigator share one data source, so moving in either
// moves the same cursor. The grid comes from the registered factory when there is one. The list
// stays empty until the caller gives dsMain a data set.
std::atomic<TQvSelectionGridFactory> gSelectionGridFactory{nullptr};
}  // namespace

void SetSelectionGridFactory(TQvSelectionGridFactory AFactory) noexcept { gSelectionGridFactory = AFactory; }

TQvCustomSelectionDialog::TQvCustomSelectionDialog(vcl::TComponent* AOwner) : TModalDialog(AOwner) {
  SetName(u"QvCustomSelectionDialog");
  SetCaption(SSelectionCaption);
  SetClientSize(440, 255);
  dsMain = new vcl::TDataSource(this);
  dsMain->SetName(u"dsMain");

  const vcl::Integer width = pnClient->ClientWidth(), height = pnClient->ClientHeight();
  constexpr vcl::Integer kNavigatorHeight = 28;
  // Read once into a local, so the null test and the call use the same pointer.
  const TQvSelectionGridFactory factory = gSelectionGridFactory;
  grdList = factory ? factory(this) : new TQCLDBGrid(this);
  grdList->SetName(u"grdList");
  grdList->SetParent(pnClient);
  // The grid ends where the navigator begins: in a panel 200 high it spans 5 to 167, and the
  // navigator 167 to 195.
  grdList->SetBounds(5, 5, width - 10, height - 10 - kNavigatorHeight);
  grdList->SetAnchors(vcl::akLeft | vcl::akTop | vcl::akRight | vcl::akBottom);
  grdList->SetOptions(kListOptions);
  grdList->SetTabStop(true);
  grdList->SetDataSource(dsMain);
  grdList->OnDblClick = vcl::TNotifyEvent(this, &TQvCustomSelectionDialog::grdListDblClick);

  dbNavigator = new TQvDBNavigator(this);
  dbNavigator->SetName(u"dbNavigator");
  dbNavigator->SetParent(pnClient);
  dbNavigator->SetBounds(5, height - 5 - kNavigatorHeight, width - 10, kNavigatorHeight);
  dbNavigator->SetAnchors(vcl::akLeft | vcl::akRight | vcl::akBottom);
  dbNavigator->SetVisibleButtons(NavButtons({qvnbFirst, qvnbPrior, qvnbNext, qvnbLast, qvnbFind}));
  dbNavigator->SetShowHint(true);
  dbNavigator->SetBtnCaptionType(qvnbtText);
  dbNavigator->SetBtnMoveCaptionType(qvnbtGlypth);
  dbNavigator->SetBtnWidth(50);
  dbNavigator->SetBtnMoveWidth(24);
  dbNavigator->SetReadOnly(false);
  dbNavigator->SetQvDBGrid(grdList);
  dbNavigator->SetDataSource(dsMain);
  SetActiveControl(grdList);
}

void TQvCustomSelectionDialog::grdListDblClick(vcl::TObject*) {
  // Going through the button keeps one way to confirm; while OK is disabled a double click does
  // nothing.
  if (btnOK->Enabled()) btnOK->Click();
}

}  // namespace qcl
