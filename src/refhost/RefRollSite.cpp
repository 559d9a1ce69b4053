#include "refhost/RefRollSite.h"

#include "base/SysUtils.h"
#include "businessui/SiteContainerForm.h"
#include "businessui/SiteRequests.h"
#include "core/Params.h"
#include "runtime/QRLGuid.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/ListView.h"
#include "ui/Menus.h"

namespace refhost {

// ---- rows ----

vcl::Integer TRefRollRows::FindCode(const vcl::String& ACode) const {
  if (ACode.empty()) return -1;
  const vcl::String wanted = vcl::UpperCase(ACode);
  for (vcl::Integer i = 0; i < Count(); ++i)
    if (vcl::UpperCase(Row(i).Code).rfind(wanted, 0) == 0) return i;
  return -1;
}

std::shared_ptr<TRefRollRows> BankRows() { return std::make_shared<TRefRollRowList>(BankRollRows()); }

namespace {

class TGeneratedRows : public TRefRollRows {
 public:
  explicit TGeneratedRows(vcl::Integer ACount) : fCount(ACount) {}
  vcl::Integer Count() const override { return fCount; }
  TRefRollRow Row(vcl::Integer AIndex) const override { return GeneratedRollRow(AIndex + 1); }
  /// The codes are the numbers in order: found without walking the rows.
  vcl::Integer FindCode(const vcl::String& ACode) const override {
    if (ACode.empty() || ACode.size() > 6) return -1;
    for (char16_t c : ACode)
      if (c < u'0' || c > u'9') return -1;
    vcl::String low = ACode;
    while (low.size() < 6) low += u'0';
    const vcl::Integer first = std::max<vcl::Integer>(vcl::StrToInt(low), 1);
    return first <= fCount ? first - 1 : -1;
  }

 private:
  vcl::Integer fCount;
};

}  // namespace

std::shared_ptr<TRefRollRows> GeneratedRows(vcl::Integer ACount) { return std::make_shared<TGeneratedRows>(ACount); }

// ---- the roll site ----

TRefRollSite::TRefRollSite(const vcl::IPtr<core::IQvContext>& AContext, std::shared_ptr<TRefRollRows> ARows,
                           const vcl::String& ACaption)
    : fContext(AContext), fRows(std::move(ARows)), fCaption(ACaption), fSiteID(qrl::QRLGuid::CreateNew()) {
  MakeForm();
}

TRefRollSite::~TRefRollSite() = default;

vcl::TListView* TRefRollSite::MakeList(vcl::TPanel* AParent) {
  auto* list = new vcl::TListView(fForm.get());
  list->SetParent(AParent);
  list->SetAlign(vcl::alClient);
  list->AddColumn(u"Kód", 70);
  list->AddColumn(u"Název", 260);
  list->OnData = vcl::TLVOwnerDataEvent(this, &TRefRollSite::ListData);
  list->OnDblClick = vcl::TNotifyEvent(this, &TRefRollSite::ListDblClick);
  list->SetItemCount(fRows->Count());
  return list;
}

void TRefRollSite::MakeForm() {
  fForm = std::make_unique<vcl::TForm>(nullptr);
  fForm->SetCaption(fCaption);
  fMenu = new vcl::TMainMenu(fForm.get());
  fMenu->SetName(u"mnuRoll");
  auto* item = new vcl::TMenuItem(fForm.get());
  item->SetName(u"miRollChoose");
  item->SetCaption(u"&Vybrat");
  fMenu->Items()->Add(item);
  // the panels fill the host they are pinned into
  fPanel = new vcl::TPanel(fForm.get());
  fPanel->SetCaption(u"");
  fPanel->SetAlign(vcl::alClient);
  fPanel->SetParent(fForm.get());
  fList = MakeList(fPanel);
  fStatusbar = new vcl::TPanel(fForm.get());
  fStatusbar->SetHeight(19);
  fStatusbar->SetAlign(vcl::alBottom);
  fStatusbar->SetAlignment(vcl::taLeftJustify);
  fStatusbar->SetCaption(u" Záznamů: " + vcl::IntToStr(fRows->Count()));
  fStatusbar->SetParent(fForm.get());
  fCompact = new vcl::TPanel(fForm.get());
  fCompact->SetCaption(u"");
  fCompact->SetAlign(vcl::alClient);
  fCompact->SetParent(fForm.get());
  fCompactList = MakeList(fCompact);
}

vcl::TListView* TRefRollSite::List() const { return fDetailed ? fList : fCompactList; }

void TRefRollSite::ListData(vcl::TObject* Sender, vcl::TListItem* Item) {
  (void)Sender;
  const TRefRollRow row = fRows->Row(Item->Index());
  Item->SetCaption(row.Code);
  Item->SubItems()->Add(row.Name);
}

void TRefRollSite::ListDblClick(vcl::TObject* Sender) {
  if (auto* list = dynamic_cast<vcl::TListView*>(Sender)) Choose(list->ItemIndex());
}

void TRefRollSite::EnumComponents(vcl::Integer AType, const core::TQvEnumComponentsProc& AProc) {
  (void)AType;
  AProc(0, fMenu);
  AProc(1, fPanel);
  AProc(2, fStatusbar);
  AProc(4, fCompact);
}

void TRefRollSite::SetContainer(const vcl::IPtr<core::IQvSiteContainer>& AValue) {
  if (fContainer == AValue) return;
  if (fContainer) {
    vcl::IPtr<core::IQvSiteContainer> old = fContainer;
    fContainer = nullptr;
    old->SetSite(nullptr);
  }
  fContainer = AValue;
  if (AValue) AValue->SetSite(vcl::IPtr<core::IQvSite>(static_cast<core::IQvSite*>(this)));
}

void TRefRollSite::Close() {
  if (fRequest && fRequest->GetStatus() == core::srsWaiting) fRequest->Cancel();
  SetContainer(nullptr);
}

void TRefRollSite::InitRequest(const vcl::IPtr<core::IQvSiteRequest>& ARequest) {
  fRequest = nullptr;
  vcl::Supports(ARequest.get(), fRequest);
  fAskingSite = vcl::GUID_NULL;
  if (auto active = core::ContextService<core::IQvActiveSiteService>(fContext, core::CQvActiveSiteServiceKey))
    fAskingSite = active->GetActiveSiteID();
  if (!fRequest) return;
  const vcl::Integer found = fRows->FindCode(fRequest->GetParams()->ParamAsString(u"_Text", u""));
  fList->SetItemIndex(found);
  fCompactList->SetItemIndex(found);
}

void TRefRollSite::Choose(vcl::Integer AIndex) {
  if (!fRequest || fRequest->GetStatus() != core::srsWaiting || AIndex < 0 || AIndex >= fRows->Count()) return;
  const TRefRollRow row = fRows->Row(AIndex);
  core::TQvParameters* params = fRequest->GetParams();
  params->GetOrCreateParam(core::dtString, u"_ID")->SetAsString(row.ID);
  params->GetOrCreateParam(core::dtString, u"_Text")->SetAsString(row.Code);
  params->GetOrCreateParam(core::dtString, u"Name")->SetAsString(row.Name);
  fRequest->SetResult(true);
  fRequest->Answer();
  if (fContainer) fContainer->PostCloseSiteMessage();
  // docked: the object that asked hears of the answer now
  if (fAsyncMode && fAskingSite != vcl::GUID_NULL) {
    fAsyncMode = false;
    businessui::SiteRequestMessenger().Proceed(fAskingSite);
  }
}

void TRefRollSite::CancelRequest() {
  if (fRequest) fRequest->Cancel();
  if (fAsyncMode && fAskingSite != vcl::GUID_NULL) businessui::SiteRequestMessenger().Cancel(fAskingSite);
  fAsyncMode = false;
  if (fContainer) fContainer->PostCloseSiteMessage();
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
  fForm.reset();
  fMenu = nullptr;
  fPanel = fStatusbar = fCompact = nullptr;
  fList = fCompactList = nullptr;
}

void TRefRollSite::VerifyFormExists() {
  if (!fForm) MakeForm();
}

void TRefRollSite::OpenDone() {
  if (vcl::TListView* list = List(); list && list->ItemIndex() >= 0) list->MakeVisible(list->ItemIndex());
}

void TRefRollSite::StopDetailed() {
  fDetailed = false;
  fAsyncMode = false;
}

void TRefRollSite::KeyDown(vcl::Word& Key, business::TQvShiftState Shift) {
  (void)Shift;
  if (Key == vcl::VK_RETURN) {
    Choose(List()->ItemIndex());
    Key = 0;
  } else if (Key == vcl::VK_ESCAPE) {
    CancelRequest();
    Key = 0;
  }
}

// ---- the provider ----

TRefSiteContainerProvider::~TRefSiteContainerProvider() {
  for (auto*& form : fForms) {
    delete form;
    form = nullptr;
  }
}

void TRefSiteContainerProvider::Dock(vcl::Integer ASlot, const vcl::IPtr<core::IQvSite>& ASite) {
  businessui::TSiteContainerForm*& form = fForms[ASlot];
  if (!form) {
    form = new businessui::TSiteContainerForm(nullptr);
    form->SetCaption(ASlot == 0 ? u"Hlavní místo" : u"Vedlejší místo");
  }
  form->InitSite(ASite, u"");
  form->SetCaption(ASite->GetCaption());
  form->Show();
}

}  // namespace refhost
