#include "components/QCLDelayedEvent.h"

#include <algorithm>
#include <vector>

#include "ui/Forms.h"
#include "ui/WindowHandles.h"

namespace qcl {

namespace {
// The windows by identity. Never destroyed as a static: FreeDelayedEvents empties it.
std::vector<TQCLDelayedEvent*>& List() {
  static auto* list = new std::vector<TQCLDelayedEvent*>;
  return *list;
}

TQCLDelayedEvent* Find(const void* AIdent) {
  for (TQCLDelayedEvent* w : List())
    if (w->Ident() == AIdent) return w;
  return nullptr;
}
}  // namespace

TQCLDelayedEvent::TQCLDelayedEvent(const void* AIdent) : vcl::TWinControl(nullptr), FIdent(AIdent) {
  SetVisible(false);
}

TQCLDelayedEvent::~TQCLDelayedEvent() {
  FIdent = nullptr;
  FEvent = {};
}

void TQCLDelayedEvent::CreateParams(vcl::TCreateParams& Params) {
  vcl::TWinControl::CreateParams(Params);
  Params.Style = vcl::WS_POPUP;
}

bool TQCLDelayedEvent::DelayEvent(const vcl::TNotifyEvent& AEvent, vcl::TObject*& ASender) {
  if (ASender == this) {
    ASender = FSender;
    return false;
  }
  if (FStarted) return true;
  FEvent = AEvent;
  FSender = ASender;
  FStarted = true;
  vcl::PostMessage(Handle(), WM_QCLDELAYEDEVENT, 0, 0);
  return true;
}

void TQCLDelayedEvent::StopEvent() {
  vcl::Application()->ProcessMessages();
  FStarted = false;
}

void TQCLDelayedEvent::WMDelayed(vcl::TMessage& M) {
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

bool DelayEventByIdent(const vcl::TNotifyEvent& AEvent, vcl::TObject*& ASender, const void* AIdent) {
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
  auto& list = List();
  struct TRemove {
    TQCLDelayedEvent* W;
    std::vector<TQCLDelayedEvent*>& L;
    ~TRemove() {
      L.erase(std::remove(L.begin(), L.end(), W), L.end());
      if (W->FInHandler)
        W->FFreeWhenDone = true;
      else
        W->Free();
    }
  } remove{w, list};
  w->StopEvent();
}

vcl::Integer DelayedEventCount() { return static_cast<vcl::Integer>(List().size()); }

void FreeDelayedEvents() noexcept {
  auto& list = List();
  while (!list.empty()) {
    TQCLDelayedEvent* w = list.back();
    list.pop_back();
    w->Free();
  }
}

}  // namespace qcl
