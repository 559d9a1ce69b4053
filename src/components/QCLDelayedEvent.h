// Delayed events: a hidden window that runs an event handler once, from the message queue, after
// the message that asked for it, however often it is asked meanwhile. Actions run their click
// handler this way, so that a double click on a button executes its action once.
//
// The caller's pattern, inside the handler that is to run delayed:
//
//   void TMyAction::Clicked(vcl::TObject* Sender) {
//     if (qcl::DelayEventByIdent({this, &TMyAction::Clicked}, Sender, this)) return;  // queued
//     vcl::TScopeExit stop([&] { qcl::StopDelayedEventByIdent(this); });
//     Execute();                                                               // runs once
//   }
//
// One window per identity, the component whose handler runs; it lives from the first request to
// StopDelayedEventByIdent, or until that component is freed: a request still queued then is
// dropped (its form went before the message came), so the handler never runs on a freed object.
// Main thread only (the windows and their messages belong to it).
#pragma once

#include "base/ComponentWatch.h"
#include "ui/Controls.h"

namespace qcl {

/// The message a delayed-event window posts to itself (WM_USER + 911).
constexpr vcl::Cardinal WM_QCLDELAYEDEVENT = vcl::WM_USER + 911;

class TQCLDelayedEvent : public vcl::TWinControl {
  VCL_CLASS(TQCLDelayedEvent, vcl::TWinControl)
  VCL_MESSAGE_HANDLERS(TQCLDelayedEvent, vcl::TWinControl, {WM_QCLDELAYEDEVENT, &TQCLDelayedEvent::WMDelayed})
 public:
  /// A hidden window for requests of AIdent, which it watches: when AIdent is freed the window
  /// leaves the list and goes (after its handler or StopEvent when inside one), dropping what is
  /// queued.
  explicit TQCLDelayedEvent(vcl::TComponent* AIdent);
  /// Forgets the identity and the handler.
  ~TQCLDelayedEvent() override;

  /// ASender being this window (the call comes from the posted message): ASender becomes the
  /// first request's sender (null when that was a component freed meanwhile) and the answer is
  /// False (run the handler now). Otherwise True: the first request stores AEvent and ASender and
  /// posts the message, later ones are dropped until StopEvent.
  bool DelayEvent(const vcl::TNotifyEvent& AEvent, vcl::TObject*& ASender);
  /// Handles the application's pending messages (requests among them are dropped), then accepts
  /// requests again.
  void StopEvent();
  const void* Ident() const noexcept { return FIdent; }
  bool Started() const noexcept { return FStarted; }

 protected:
  /// A hidden top-level window: it needs no parent form.
  void CreateParams(vcl::TCreateParams& Params) override;
  /// The identity freed: the window retires.
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  friend void StopDelayedEventByIdent(const void* AIdent);
  void WMDelayed(vcl::TMessage& M);
  /// Leaves the list with nothing queued, and is freed now, or when its handler or StopEvent
  /// returns while inside one. Running it again does no harm.
  void Retire() noexcept;

  vcl::TNotifyEvent FEvent;
  vcl::TObject* FSender = nullptr;                     // a sender that is no component
  vcl::TComponentWatch<vcl::TComponent> FSenderWatch;  // a sender that is one
  bool FStarted = false;
  const void* FIdent;
  bool FInHandler = false;
  bool FStopping = false;
  bool FFreeWhenDone = false;
};

/// The window of AIdent (made and listed on the first request) answers DelayEvent.
bool DelayEventByIdent(const vcl::TNotifyEvent& AEvent, vcl::TObject*& ASender, vcl::TComponent* AIdent);
/// StopEvent on the window of AIdent, which then leaves the list and is freed (after its handler
/// when called from inside it). Nothing without a window (AIdent is only compared: it may have been
/// freed meanwhile).
void StopDelayedEventByIdent(const void* AIdent);
/// Whether a request of AIdent waits in the queue or its handler runs now: a further request is
/// dropped until it is done.
bool DelayedEventPendingByIdent(const void* AIdent);
/// The windows waiting or running now (tests and finalization).
vcl::Integer DelayedEventCount();
/// Frees every window of the list (the unit's finalization).
void FreeDelayedEvents() noexcept;

}  // namespace qcl
