/*
 * Shows a roll's rows in two lists on one form and hands the picked row back through a validate
 * request. InitRequest stores the request and preselects a row, then Choose answers it or
 * CancelRequest, Close and StopDetailed can cancel it. These four endings run through
 * DeliverToAsker, which in asynchronous mode proceeds the queue of the asking site. The component
 * pointers belong to the form, so DestroyForm clears them and VerifyFormExists builds them again.
 * A provider at the end keeps one container form per slot and reuses it for later sites.
 */
#include "refhost/RefRollSite.h"

#include "base/SysUtils.h"
#include "businessui/SiteContainerForm.h"
#include "businessui/SiteRequests.h"
#include "core/Params.h"
#include "refhost/RefHostTexts.h"
#include "runtime/QRLGuid.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/ListView.h"
#include "ui/Menus.h"

namespace refhost {

// ---- rows ----

vcl::Integer TRefRollRows::FindCode(const vcl::String& ACode) const {
  // An empty code would be a prefix of the first row and select it, so it is turned away here.
  if (ACode.empty()) return -1;
  const vcl::String wanted = vcl::UpperCase(ACode);
  // Searching backwards from position 0 can only match at the start, which makes this a prefix
  // test. The walk makes it linear in the number of rows.
  for (vcl::Integer i = 0; i < Count(); ++i)
    if (vcl::UpperCase(Row(i).Code).rfind(wanted, 0) == 0) return i;
  return -1;
}

std::shared_ptr<TRefRollRows> BankRows() { return std::make_shared<TRefRollRowList>(BankRollRows()); }

namespace {

class TGeneratedRows : public TRefRollRows {
 public:
  explicit TGeneratedRows(vcl::Integer ACount) : FCount(ACount) {}
  vcl::Integer Count() const override { return FCount; }
  // Indexes start at 0 and generated numbers at 1, so index 0 gives row number 1.
  TRefRollRow Row(vcl::Integer AIndex) const override { return GeneratedRollRow(AIndex + 1); }
  /// The codes are the numbers in order: found without walking the rows.
  vcl::Integer FindCode(const vcl::String& ACode) const override {
    if (ACode.empty() || ACode.size() > 6) return -1;
    for (char16_t c : ACode)
      if (c < u'0' || c > u'9') return -1;
    // Padding with zeros gives the lowest six-digit number with this prefix. "12" becomes 120000
    // and so index 119999, or -1 when there are fewer than 120000 rows. "0" becomes 0, which is
    // raised to 1 and gives index 0.
    vcl::String low = ACode;
    while (low.size() < 6) low += u'0';
    const vcl::Integer first = std::max<vcl::Integer>(vcl::StrToInt(low), 1);
    return first <= FCount ? first - 1 : -1;
  }

 private:
  vcl::Integer FCount;
};

}  // namespace

std::shared_ptr<TRefRollRows> GeneratedRows(vcl::Integer ACount) { return std::make_shared<TGeneratedRows>(ACount); }

// ---- the roll site ----

TRefRollSite::TRefRollSite(const vcl::IPtr<core::IQvContext>& AContext, std::shared_ptr<TRefRollRows> ARows,
                           const vcl::String& ACaption)
    : FContext(AContext), FRows(std::move(ARows)), FCaption(ACaption), FSiteID(qrl::QRLGuid::CreateNew()) {
  // Runs once the members are set, because it reads FCaption and the row count; ARows must not be
  // null.
  MakeForm();
}

TRefRollSite::~TRefRollSite() = default;

vcl::TListView* TRefRollSite::MakeList(vcl::TPanel* AParent) {
  auto* list = new vcl::TListView(FForm.get());
  list->SetParent(AParent);
  list->SetAlign(vcl::alClient);
  list->AddColumn(SCodeCaption, 70);
  list->AddColumn(SNameCaption, 260);
  // The list stores no rows: it is told only how many there are and asks ListData for the text of
  // an item by index.
  list->OnData = vcl::TLVOwnerDataEvent(this, &TRefRollSite::ListData);
  list->OnDblClick = vcl::TNotifyEvent(this, &TRefRollSite::ListDblClick);
  list->SetItemCount(FRows->Count());
  return list;
}

void TRefRollSite::MakeForm() {
  // The form owns every component made below, so the raw pointers stay valid only as long as FForm
  // does.
  FForm = std::make_unique<vcl::TForm>(nullptr);
  FForm->SetCaption(FCaption);
  FMenu = new vcl::TMainMenu(FForm.get());
  FMenu->SetName(u"mnuRoll");
  auto* item = new vcl::TMenuItem(FForm.get());
  item->SetName(u"miRollChoose");
  item->SetCaption(u"&Vybrat");
  FMenu->Items()->Add(item);
  // the panels fill the host they are pinned into
  FPanel = new vcl::TPanel(FForm.get());
  FPanel->SetCaption(u"");
  FPanel->SetAlign(vcl::alClient);
  FPanel->SetParent(FForm.get());
  FList = MakeList(FPanel);
  FStatusbar = new vcl::TPanel(FForm.get());
  FStatusbar->SetHeight(19);
  FStatusbar->SetAlign(vcl::alBottom);
  FStatusbar->SetAlignment(vcl::taLeftJustify);
  FStatusbar->SetCaption(SRecordCount + vcl::IntToStr(FRows->Count()));
  FStatusbar->SetParent(FForm.get());
  FCompact = new vcl::TPanel(FForm.get());
  FCompact->SetCaption(u"");
  FCompact->SetAlign(vcl::alClient);
  FCompact->SetParent(FForm.get());
  FCompactList = MakeList(FCompact);
}

vcl::TListView* TRefRollSite::List() const { return FDetailed ? FList : FCompactList; }

void TRefRollSite::ListData(vcl::TObject* Sender, vcl::TListItem* Item) {
  (void)Sender;
  const TRefRollRow row = FRows->Row(Item->Index());
  Item->SetCaption(row.Code);
  Item->SubItems()->Add(row.Name);
}

void TRefRollSite::ListDblClick(vcl::TObject* Sender) {
  if (auto* list = dynamic_cast<vcl::TListView*>(Sender)) Choose(list->ItemIndex());
}

void TRefRollSite::EnumComponents(vcl::Integer AType, const core::TQvEnumComponentsProc& AProc) {
  (void)AType;
  AProc(0, FMenu);
  AProc(1, FPanel);
  AProc(2, FStatusbar);
  AProc(4, FCompact);
}

void TRefRollSite::SetContainer(const vcl::IPtr<core::IQvSiteContainer>& AValue) {
  // Setting the same container again stops here, which also ends the recursion if a container
  // calls back from SetSite.
  if (FContainer == AValue) return;
  if (FContainer) {
    // The local reference keeps the old container alive through SetSite, and FContainer is cleared
    // first so that a call back into this site finds it already unlinked.
    vcl::IPtr<core::IQvSiteContainer> old = FContainer;
    FContainer = nullptr;
    old->SetSite(nullptr);
  }
  FContainer = AValue;
  if (AValue) AValue->SetSite(vcl::IPtr<core::IQvSite>(static_cast<core::IQvSite*>(this)));
}

void TRefRollSite::Close() {
  // Cancelling comes before delivery, so the asker hears a finished request and not one still
  // waiting.
  if (FRequest && FRequest->GetStatus() == core::srsWaiting) FRequest->Cancel();
  DeliverToAsker();
  SetContainer(nullptr);
}

void TRefRollSite::DeliverToAsker() {
  // Docked, the object that asked waits for its answer until its queued request is delivered: it
  // hears a choice, or a request cancelled with nothing chosen. Dropped unheard, the request would
  // leave it waiting for good, refusing every later validation.
  if (!FAsyncMode || FAskingSite == vcl::GUID_NULL) return;
  // Cleared before Proceed, so a nested or later call delivers nothing until StartAsyncMode is
  // called again.
  FAsyncMode = false;
  businessui::SiteRequestMessenger().Proceed(FAskingSite);
}

void TRefRollSite::InitRequest(const vcl::IPtr<core::IQvSiteRequest>& ARequest) {
  // Stays null when the request is not a validate request; Choose then does nothing.
  FRequest = nullptr;
  vcl::Supports(ARequest.get(), FRequest);
  FAskingSite = vcl::GUID_NULL;
  if (auto active = core::ContextService<core::IQvActiveSiteService>(FContext, core::CQvActiveSiteServiceKey))
    FAskingSite = active->GetActiveSiteID();
  if (!FRequest) return;
  // With no match the index is -1, which clears the selection in both lists. Both are set because
  // the view may switch between them later.
  const vcl::Integer found = FRows->FindCode(FRequest->GetParams()->ParamAsString(u"_Text", u""));
  FList->SetItemIndex(found);
  FCompactList->SetItemIndex(found);
}

void TRefRollSite::Choose(vcl::Integer AIndex) {
  // The index test also covers a double click or Enter with no row selected, where the list
  // reports -1.
  if (!FRequest || FRequest->GetStatus() != core::srsWaiting || AIndex < 0 || AIndex >= FRows->Count()) return;
  const TRefRollRow row = FRows->Row(AIndex);
  // The parameters are filled before Answer, so whoever handles the answer can already read the
  // chosen row.
  core::TQvParameters* params = FRequest->GetParams();
  params->GetOrCreateParam(core::dtString, u"_ID")->SetAsString(row.ID);
  params->GetOrCreateParam(core::dtString, u"_Text")->SetAsString(row.Code);
  params->GetOrCreateParam(core::dtString, u"Name")->SetAsString(row.Name);
  FRequest->SetResult(true);
  FRequest->Answer();
  if (FContainer) FContainer->PostCloseSiteMessage();
  DeliverToAsker();
}

void TRefRollSite::CancelRequest() {
  if (FRequest) FRequest->Cancel();
  DeliverToAsker();
  if (FContainer) FContainer->PostCloseSiteMessage();
}

void TRefRollSite::GetDefaultSize(vcl::Integer& AWidth, vcl::Integer& AHeight) {
  AWidth = 640;
  AHeight = 420;
}

void TRefRollSite::GetDefaultSmallSize(vcl::Integer& AWidth, vcl::Integer& AHeight) {
  AWidth = 420;
  AHeight = 320;
}

void TRefRollSite::DestroyForm(bool AOnlyDestroy) {
  (void)AOnlyDestroy;
  // Frees the owned components too, so the pointers below must be cleared with it; List then
  // returns null, which OpenDone checks for.
  FForm.reset();
  FMenu = nullptr;
  FPanel = FStatusbar = FCompact = nullptr;
  FList = FCompactList = nullptr;
}

void TRefRollSite::VerifyFormExists() {
  if (!FForm) MakeForm();
}

void TRefRollSite::OpenDone() {
  // Scrolls to the row InitRequest preselected, which may lie far down a long roll.
  if (vcl::TListView* list = List(); list && list->ItemIndex() >= 0) list->MakeVisible(list->ItemIndex());
}

void TRefRollSite::StopDetailed() {
  FDetailed = false;
  // Put back into its roll while docked (its window closed with nothing chosen), the site answers
  // nobody any more: the asker hears its request cancelled instead of waiting for good.
  if (FAsyncMode && FRequest && FRequest->GetStatus() == core::srsWaiting) FRequest->Cancel();
  DeliverToAsker();
}

void TRefRollSite::KeyDown(vcl::Word& Key, business::TQvShiftState Shift) {
  (void)Shift;
  if (Key == vcl::VK_RETURN) {
    Choose(List()->ItemIndex());
    // A zero key tells the caller that the key has been used up.
    Key = 0;
  } else if (Key == vcl::VK_ESCAPE) {
    CancelRequest();
    Key = 0;
  }
}

// ---- the provider ----

TRefSiteContainerProvider::~TRefSiteContainerProvider() {
  // The forms are created without an owner, so the provider has to delete them itself.
  for (auto*& form : FForms) {
    delete form;
    form = nullptr;
  }
}

void TRefSiteContainerProvider::Dock(vcl::Integer ASlot, const vcl::IPtr<core::IQvSite>& ASite) {
  // A reference to the slot itself, so a newly made form is kept for the next docking. ASlot must
  // be 0 or 1.
  businessui::TSiteContainerForm*& form = FForms[ASlot];
  if (!form) {
    form = new businessui::TSiteContainerForm(nullptr);
    form->SetCaption(ASlot == 0 ? SMainSiteCaption : SSideSiteCaption);
  }
  form->InitSite(ASite, u"");
  form->SetCaption(ASite->GetCaption());
  form->Show();
}

}  // namespace refhost
