#include "businessui/QvShowRoll.h"

#include <algorithm>
#include <cstring>

#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "businessui/BusinessUITexts.h"
#include "businessui/RollForms.h"
#include "businessui/SiteRequests.h"
#include "core/MixFunc.h"
#include "core/Params.h"
#include "runtime/QvLogs.h"
#include "ui/Forms.h"

namespace businessui {

namespace {

void RollLog(qrl::TQvFineLogLevel ALevel, vcl::StringView AText) {
  qrl::CFxLog::Log(qrl::RollOperation, ALevel, AText);
}

bool RollLogActive() { return qrl::RollOperation && qrl::RollOperation->Active(); }

/// The caller's rectangle of "_Rect" (16 bytes: left, top, right, bottom); the null rectangle when
/// absent or shorter.
vcl::TRect CallerRect(const core::TQvParameters& AParams) {
  vcl::TRect rect;
  core::TQvParameter* param = AParams.ParamByName(u"_Rect");
  if (!param || param->DataSize() < static_cast<vcl::Integer>(sizeof(vcl::Integer) * 4)) return rect;
  vcl::Integer values[4] = {};
  param->GetData(values, sizeof(values));
  rect.Left = values[0];
  rect.Top = values[1];
  rect.Right = values[2];
  rect.Bottom = values[3];
  return rect;
}

void LogParams(const char16_t* AWhen, const core::TQvParameters& AParams) {
  if (!RollLogActive()) return;
  qrl::CFxLog::Log(qrl::RollOperation, qrl::llSeriousText, vcl::String(AWhen) + u": %s",
                   {vcl::String(u"\r\n\r\n") + AParams.ShowValues()});
}

vcl::IPtr<core::IQvRollSite> RollSiteOf(const vcl::IPtr<core::IQvSite>& ASite) {
  vcl::IPtr<core::IQvRollSite> rollSite;
  if (ASite) vcl::Supports(ASite.get(), rollSite);
  return rollSite;
}

const char16_t* StatusName(core::TQvSiteRequestStatus AStatus) {
  switch (AStatus) {
    case core::srsWaiting: return u"srsWaiting";
    case core::srsAnswered: return u"srsAnswered";
    default: return u"srsCanceled";
  }
}

qrl::TQvSimpleIOC* gModuleIOC = nullptr;

}  // namespace

void TQvShowRoll::ShowFormModal(TRollForm* AForm, vcl::TCustomForm* AParentForm,
                                const vcl::IPtr<core::IQvValidateRequest>& ARequest) {
  (void)ARequest;
  core::ShowModalDialog(AForm, AParentForm);
}

bool TQvShowRoll::Execute(const vcl::IPtr<core::IQvContext>& AContext, vcl::TCustomForm* AParentForm,
                          const vcl::IPtr<dynsql::IQvRoll>& ARoll, core::TQvParameters* AParams,
                          const vcl::String& ASiteCommand) {
  RollLog(qrl::llEnter, u"QvShowRoll");
  vcl::TScopeExit leave([] { RollLog(qrl::llLeave, u"QvShowRoll"); });
  if (!ARoll) throw vcl::Exception(vcl::Format(SRollNotAvailable, {vcl::String()}));
  bool result = false;
  vcl::String siteCommand = ASiteCommand;

  // the roll site
  vcl::IPtr<core::IQvSite> site = ARoll->GetRollSite();
  bool detailed = AParams->ParamAsBoolean(u"_Detailed", false);
  if (site) {
    ARoll->SetRollSite(nullptr);
    if (detailed)
      if (auto cached = RollSiteOf(site); cached && cached->GetAsyncMode()) site = nullptr;
  }
  if (!site) {
    // Without a context (a grid that has none) no site can be made: the same error as a site class
    // the context makes nothing of.
    vcl::IPtr<core::IQvContextualObject> created;
    if (AContext) created = AContext->CreateContextualObject(ARoll->SiteClassID());
    site = vcl::IPtr<vcl::IInterface>(created).As<core::IQvSite>();
    if (!site) throw vcl::Exception(vcl::Format(SRollSiteNotAvailable, {vcl::GUIDToString(ARoll->SiteClassID())}));
  }
  vcl::IPtr<core::IQvRollSite> rollSite = vcl::IPtr<vcl::IInterface>(site).As<core::IQvRollSite>();
  vcl::TObject* asyncObject = AParams->ParamAsObject(u"_AsyncRequestObject", nullptr);
  vcl::TGUID siteID{};
  if (auto active = core::ContextService<core::IQvActiveSiteService>(AContext, core::CQvActiveSiteServiceKey))
    siteID = active->GetActiveSiteID();
  AParams->GetOrCreateParam(core::dtInteger, u"_RollMask")->SetAsInteger(ARoll->GetMask());

  // the request
  vcl::IPtr<TQvValidateRequest> request = vcl::New<TQvValidateRequest>();
  request->SetParams(AParams);
  if (RollLogActive()) {
    RollLog(qrl::llEnter, u"QvShowRoll.InitRequest");
    LogParams(u"Before", *request->GetParams());
  }
  site->InitRequest(request->AsSiteRequest());
  if (RollLogActive()) {
    LogParams(u"After", *request->GetParams());
    RollLog(qrl::llLeave, u"QvShowRoll.InitRequest");
  }
  const bool withoutDecision = detailed && AParams->ParamAsBoolean(u"_WithoutDecision", false);
  // The caller's form may be freed while a pass shows the roll: a later pass is shown without it.
  const vcl::TComponentWatch<vcl::TCustomForm> parentForm(AParentForm);

  do {
    site->VerifyFormExists();
    bool detailedNow = rollSite->GetDetailed();
    if (detailed && !detailedNow) {
      rollSite->SetDetailed(true);
      detailedNow = true;
    }
    detailed = false;  // a request for detail applies to the first pass only

    TRollForm* form = nullptr;
    if (detailedNow) {
      auto provider = core::ContextService<core::IQvSiteContainerProvider>(AContext, core::CQvSiteContainerProviderKey);
      if (provider && asyncObject && siteID != vcl::TGUID{}) {
        // docked: the answer arrives later as a message to the async object
        RollLog(qrl::llEnter, u"QvShowRoll.DockSite");
        vcl::TScopeExit dockLeave([] { RollLog(qrl::llLeave, u"QvShowRoll.DockSite"); });
        if (withoutDecision)
          rollSite->SetRolled(false);
        else
          rollSite->StartAsyncMode();
        vcl::IPtr<core::IQvSiteRequest> asSiteRequest = request->AsSiteRequest();
        SiteRequestMessenger().Add(asSiteRequest, siteID, WM_QV_SITEREQUEST, asyncObject);
        AParams->GetOrCreateParam(core::dtBoolean, u"_AsyncRequest")->SetAsBoolean(true);
        const bool inOtherSlot = AParams->ParamAsBoolean(u"_InOtherSlot", false);
        try {
          vcl::IPtr<IQvRollSiteDocking> docking;
          vcl::Supports(site.get(), docking);
          if (docking) docking->BeginDocking();
          if (inOtherSlot)
            provider->PinSite(site);
          else
            provider->PushSite(site);
          if (ARoll->HasSiteCaching())
            if (auto container = site->GetContainer()) {
              vcl::IPtr<dynsql::IQvRollInjection> injection;
              if (vcl::Supports(container.get(), injection)) injection->SetRoll(ARoll);
            }
          site->ApplySiteCommand(siteCommand);
          if (docking) docking->EndDocking();
          rollSite->DetailedChanged();
        } catch (...) {
          // nothing will answer the queued request: it leaves the queue with the site
          SiteRequestMessenger().Withdraw(asSiteRequest, siteID);
          AParams->GetOrCreateParam(core::dtBoolean, u"_AsyncRequest")->SetAsBoolean(false);
          site->Close();
          site = nullptr;
          throw;
        }
        return false;
      }
      RollLog(qrl::llEnter, u"QvShowRoll.NewFormDetailed");
      form = new TRollForm(vcl::Application());
      rollSite->DisableCommand(SQvRollCommandDock);
      if (ARoll->HasSiteCaching()) form->FRoll = ARoll;
      rollSite->DetailedChanged();
      RollLog(qrl::llLeave, u"QvShowRoll.NewFormDetailed");
    } else {
      RollLog(qrl::llEnter, u"QvShowRoll.NewFormNotDetailed");
      form = new TRollPopupForm(vcl::Application());
      if (ARoll->HasSiteCaching()) form->FRoll = ARoll;
      RollLog(qrl::llLeave, u"QvShowRoll.NewFormNotDetailed");
    }

    // one modal pass
    {
      const vcl::TComponentWatch<TRollForm> alive(form);  // a handler may free it while it is shown
      vcl::TScopeExit release([&alive] {
        if (alive) alive->Release();
      });
      // The site's code run as it links or is asked for its size may close the form for good: the
      // call then ends as a form closed by the user does, unanswered unless the site answered.
      const auto formGone = [&] {
        if (alive) return false;
        if (request->GetStatus() == core::srsWaiting) request->Cancel();
        result = request->GetResult();
        AParams->Assign(request->GetParams());
        return true;
      };
      form->InitSite(site, siteCommand);
      if (formGone()) break;
      vcl::Integer minW = form->Constraints()->MinWidth(), minH = form->Constraints()->MinHeight();
      vcl::Integer maxW = form->Constraints()->MaxWidth(), maxH = form->Constraints()->MaxHeight();
      site->GetConstraints(minW, minH, maxW, maxH);
      if (formGone()) break;
      // A site may ask for a form larger than any screen holds: it gets the screen at most.
      form->Constraints()->SetMinWidth(std::min(minW, vcl::Screen()->Width()));
      form->Constraints()->SetMinHeight(std::min(minH, vcl::Screen()->Height()));
      form->Constraints()->SetMaxWidth(maxW);
      form->Constraints()->SetMaxHeight(maxH);
      form->NormalizePosition(CallerRect(*AParams));
      const vcl::String caption = site->GetCaption();
      if (formGone()) break;
      form->SetCaption(caption);
      form->SetWaitWinBoard();
      ShowFormModal(form, parentForm.Get(), request);
      // A form that let its site go (closed by the user, or freed) ends the call unanswered: a
      // form opened again would show a site that answers nothing, for ever.
      if (request->GetStatus() == core::srsWaiting && !site->GetContainer()) request->Cancel();
      result = request->GetResult();
      const vcl::String extend =
          request->GetParams()->GetOrCreateParam(core::dtString, u"_ExtendSiteCommand")->AsString();
      if (!extend.empty()) siteCommand = extend;
      AParams->Assign(request->GetParams());
    }
    if (RollLogActive())
      RollLog(qrl::llSeriousText, vcl::String(u"Request.Status: ") + StatusName(request->GetStatus()));
  } while (request->GetStatus() == core::srsWaiting);
  return result;
}

qrl::IQvSimpleIOC& ModuleIOC() {
  VCL_ASSERT(gModuleIOC != nullptr);
  return *gModuleIOC;
}

bool ShowRoll(const vcl::IPtr<core::IQvContext>& AContext, vcl::TCustomForm* AParentForm,
              const vcl::IPtr<dynsql::IQvRoll>& ARoll, core::TQvParameters* AParams, const vcl::String& ASiteCommand) {
  vcl::IPtr<IQvShowRoll> command = ModuleIOC().New(u"ShowRoll").As<IQvShowRoll>();
  return command->Execute(AContext, AParentForm, ARoll, AParams, ASiteCommand);
}

bool ShowRollByCLSID(const vcl::IPtr<core::IQvContext>& AContext, vcl::TCustomForm* AParentForm,
                     const vcl::TGUID& ARollCLSID, core::TQvParameters* AParams, vcl::Integer AMask,
                     const vcl::String& ASiteCommand) {
  vcl::IPtr<dynsql::IQvRollFactory> factory;
  vcl::IPtr<dynsql::IQvRoll> roll;
  if (AContext && vcl::Supports(AContext.get(), factory)) roll = factory->GetRoll(ARollCLSID, AMask);
  if (!roll) throw vcl::Exception(vcl::Format(SRollNotAvailable, {vcl::GUIDToString(ARollCLSID)}));
  return ShowRoll(AContext, AParentForm, roll, AParams, ASiteCommand);
}

void InitializeQvShowRollUnit() {
  if (gModuleIOC) return;
  gModuleIOC = new qrl::TQvSimpleIOC();
  gModuleIOC->RegisterType(u"ShowRoll", [] {
    return vcl::IPtr<vcl::IInterface>(static_cast<IQvShowRoll*>(vcl::New<TQvShowRoll>().get()));
  });
}

void FinalizeQvShowRollUnit() {
  delete gModuleIOC;
  gModuleIOC = nullptr;
}

}  // namespace businessui
