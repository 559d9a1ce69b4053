/*
 * Turns a direct handler call into a posted one through a list of hidden windows looked up by
 * identity pointer. The first request stores handler and sender in the window and posts a message;
 * on its arrival WMDelayed calls the handler with the window itself as sender. The handler's
 * repeated DelayEventByIdent must pass the same identity, since only that window recognises itself
 * as the sender and answers False. Stopping and the identity's destruction both end in Retire.
 */
#include "components/QCLDelayedEvent.h"

#include <algorithm>
#include <vector>

#include "base/ModuleInit.h"
#include "base/ScopeGuard.h"
#include "ui/Forms.h"
#include "ui/WindowHandles.h"

namespace qcl {

namespace {
// The windows by identity. Never destroyed as a static: FreeDelayedEvents empties it, the
// module's release frees it.
struct TDelayedEvents {
  std::vector<TQCLDelayedEvent*> Windows;
};
std::vector<TQCLDelayedEvent*>& List() { return vcl::ModuleLifetime<TDelayedEvents>().Windows; }

TQCLDelayedEvent* Find(const void* AIdent) {
  for (TQCLDelayedEvent* w : List())
    if (w->Ident() == AIdent) return w;
  return nullptr;
}
}  // namespace

TQCLDelayedEvent::TQCLDelayedEvent(vcl::TComponent* AIdent) : vcl::TWinControl(nullptr), FIdent(AIdent) {
  SetVisible(false);
  if (AIdent) FreeNotification(AIdent);
}

TQCLDelayedEvent::~TQCLDelayedEvent() {
  FIdent = nullptr;
  FEvent = {};
}

void TQCLDelayedEvent::CreateParams(vcl::TCreateParams& Params) {
  vcl::TWinControl::CreateParams(Params);
  Params.Style = vcl::WS_POPUP;
}

void TQCLDelayedEvent::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TWinControl::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && FIdent && AComponent == FIdent) Retire();  // the last step: it may free
}

bool TQCLDelayedEvent::DelayEvent(const vcl::TNotifyEvent& AEvent, vcl::TObject*& ASender) {
  if (ASender == this) {
    ASender = FSenderWatch ? FSenderWatch.Get() : FSender;
    return false;
  }
  if (FStarted) return true;
  FEvent = AEvent;
  FSenderWatch.Set(dynamic_cast<vcl::TComponent*>(ASender));
  // A sender that is no component cannot be watched, so its raw pointer must stay valid until the
  // handler has run.
  FSender = FSenderWatch ? nullptr : ASender;
  FStarted = true;
  vcl::PostMessage(Handle(), WM_QCLDELAYEDEVENT, 0, 0);
  return true;
}

void TQCLDelayedEvent::StopEvent() {
  // FStarted is still True here, so a second click waiting in the queue is dropped instead of
  // posting another run.
  vcl::Application()->ProcessMessages();
  FStarted = false;
}

void TQCLDelayedEvent::WMDelayed(vcl::TMessage& M) {
  // The copy keeps the handler callable while Retire clears FEvent during the call.
  const vcl::TNotifyEvent event = FEvent;
  if (!event) return;
  FInHandler = true;
  struct TDone {
    TQCLDelayedEvent* W;
    // Runs last, also when the handler raised: a window stopped inside its own handler goes now.
    ~TDone() {
      W->FInHandler = false;
      if (W->FFreeWhenDone) W->Free();
    }
  } done{this};
  event(this);
}

void TQCLDelayedEvent::Retire() noexcept {
  auto& list = List();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  FIdent = nullptr;
  FEvent = {};
  FSender = nullptr;
  FSenderWatch.Set(nullptr);
  if (FInHandler || FStopping)
    FFreeWhenDone = true;
  else
    Free();
}

bool DelayEventByIdent(const vcl::TNotifyEvent& AEvent, vcl::TObject*& ASender, vcl::TComponent* AIdent) {
  TQCLDelayedEvent* w = Find(AIdent);
  if (!w) {
    w = new TQCLDelayedEvent(AIdent);
    List().push_back(w);
  }
  return w->DelayEvent(AEvent, ASender);
}

void StopDelayedEventByIdent(const void* AIdent) {
  TQCLDelayedEvent* w = Find(AIdent);
  if (!w) return;
  w->FStopping = true;
  vcl::TScopeExit retire([w] {
    // Cleared first, because Retire would otherwise only set FFreeWhenDone, which nothing outside
    // a running handler acts on.
    w->FStopping = false;
    w->Retire();
  });
  w->StopEvent();
}

bool DelayedEventPendingByIdent(const void* AIdent) {
  const TQCLDelayedEvent* w = Find(AIdent);
  return w && w->Started();
}

vcl::Integer DelayedEventCount() { return static_cast<vcl::Integer>(List().size()); }

void FreeDelayedEvents() noexcept {
  auto& list = List();
  while (!list.empty()) {
    TQCLDelayedEvent* w = list.back();
    // Unlisted before Free, as the destructor does not take the window out of the list.
    list.pop_back();
    w->Free();
  }
}

}  // namespace qcl
