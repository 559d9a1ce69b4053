/*
 * Implements actions whose clicks are deferred through the message queue and whose shortcut can be
 * withdrawn while they are disabled. A click enters StandardClickEvent, comes back from the queue
 * and calls Execute, which TQCLAction brackets with a per-thread depth counter. The action link
 * reads the shortcut, the default role and the hint when a hint is about to show.
 */
#include "components/QCLAction.h"

#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "components/QCLDelayedEvent.h"
#include "ui/Forms.h"

namespace qcl {

namespace {
// A plain integer: thread_local without a destructor does not pin the module.
thread_local vcl::Integer tExecuteDepth = 0;
}  // namespace

// ---- TQCLCustAction

void TQCLCustAction::SetToolControl(vcl::TControl* AValue) {
  if (FToolControl == AValue) return;
  // Registration moves with the pointer, so the action hears only about the control it currently
  // holds.
  if (FToolControl) FToolControl->RemoveFreeNotification(this);
  FToolControl = AValue;
  if (FToolControl) FToolControl->FreeNotification(this);
}

void TQCLCustAction::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TCustomAction::Notification(AComponent, Operation);
  // Without this, ToolControl would keep pointing at a freed control.
  if (Operation == vcl::opRemove && AComponent == FToolControl) FToolControl = nullptr;
}

void TQCLCustAction::SetClearShortCutWhenDisable(bool AValue) {
  if (FClearShortCutWhenDisable == AValue) return;
  FClearShortCutWhenDisable = AValue;
  // Restores only into an empty slot, so a shortcut assigned in the meantime wins over the saved
  // one.
  if (!AValue && FSavedShortCut != 0 && ShortCut() == 0) SetShortCut(FSavedShortCut);
}

void TQCLCustAction::SetEnabled(bool AValue) {
  const bool old = Enabled();
  vcl::TCustomAction::SetEnabled(AValue);
  // An unchanged state still goes on when a disabled action holds a shortcut: one assigned while
  // disabled is withdrawn by the next SetEnabled(false).
  if (old == Enabled() && (Enabled() || !FClearShortCutWhenDisable || ShortCut() == 0)) return;
  if (FClearShortCutWhenDisable) {
    if (Enabled()) {
      if (FSavedShortCut != 0 && ShortCut() == 0) SetShortCut(FSavedShortCut);
    } else {
      FSavedShortCut = ShortCut();
      SetShortCut(0);
    }
  }
  EnabledChanged();
}

vcl::TMenuItem* TQCLCustAction::CreateMenuItem() { throw vcl::EAbstractError(u"Abstract Error"); }

void TQCLCustAction::StandardClickEvent(vcl::TObject* Sender) {
  // True means the click was queued or dropped. The queued call enters here again, gets False and
  // goes on to Execute.
  if (DelayEventByIdent(vcl::TNotifyEvent(this, &TQCLCustAction::StandardClickEvent), Sender, this)) return;
  // Runs on exceptions too; an entry left in place would make later clicks be dropped.
  vcl::TScopeExit stop([&] { StopDelayedEventByIdent(this); });
  Execute();
}

bool TQCLCustAction::IsCaptionStored() const { return !Caption().empty() && !vcl::SameText(Caption(), Name()); }

vcl::HRESULT TQCLCustAction::QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept {
  if (AIid == qrl::IQvAppContext::IID || AIid == vcl::IInterface::IID) {
    *AObj = static_cast<qrl::IQvAppContext*>(this);
    return vcl::S_OK;
  }
  *AObj = nullptr;
  return vcl::E_NOINTERFACE;
}

vcl::IPtr<qrl::IQvApplicationContext> TQCLCustAction::GetAppContext() {
  // A null owner also fails the cast and falls through to the global context.
  if (auto* owner = dynamic_cast<qrl::IQvAppContext*>(Owner())) return owner->GetAppContext();
  return qrl::GetGlobalAppContext();
}

// ---- TQCLAction

vcl::TMenuItem* TQCLAction::CreateMenuItem() {
  auto* item = new vcl::TMenuItem(this);
  item->SetAction(this);
  // Assigned after SetAction, so this is the handler that stays on the item.
  item->OnClick = vcl::TNotifyEvent(static_cast<TQCLCustAction*>(this), &TQCLCustAction::StandardClickEvent);
  return item;
}

bool TQCLAction::Execute() {
  TActionExecuteDeep::BeginExecute();
  // An action executed from another's handler takes the depth from 1 to 2 and back to 1; the guard
  // keeps that balance when Execute raises.
  vcl::TScopeExit end([] { TActionExecuteDeep::EndExecute(); });
  return TQCLCustAction::Execute();
}

// ---- TActionExecuteDeep

void TActionExecuteDeep::BeginExecute() noexcept { ++tExecuteDepth; }
void TActionExecuteDeep::EndExecute() noexcept { --tExecuteDepth; }
bool TActionExecuteDeep::IsRootExecute() noexcept { return tExecuteDepth == 1; }
vcl::Integer TActionExecuteDeep::Depth() noexcept { return tExecuteDepth; }

// ---- TQCLActionLink

bool TQCLActionLink::DoShowHint(vcl::String& HintStr) {
  auto* action = dynamic_cast<TQCLAction*>(Action());
  if (!action) return true;
  vcl::TShortCut shortCut = action->ShortCut();
  if (shortCut == 0 && action->Default()) shortCut = vcl::TextToShortCut(u"Enter");
  // DoHint comes first because it may change HintStr, and the empty test must see the result.
  // "Save" with Ctrl+S becomes "Save (Ctrl+S)".
  if (action->DoHint(HintStr) && vcl::Application()->HintShortCuts() && shortCut != 0 && !HintStr.empty())
    HintStr = HintStr + u" (" + vcl::ShortCutToText(shortCut) + u")";
  return true;
}

}  // namespace qcl
