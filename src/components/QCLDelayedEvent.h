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
// One window per identity; it lives from the first request to StopDelayedEventByIdent. Main
// thread only (the windows and their messages belong to it).
#pragma once

#include "ui/Controls.h"

namespace qcl {

/// The message a delayed-event window posts to itself (WM_USER + 911).
constexpr vcl::Cardinal WM_QCLDELAYEDEVENT = vcl::WM_USER + 911;

class TQCLDelayedEvent : public vcl::TWinControl {
  VCL_CLASS(TQCLDelayedEvent, vcl::TWinControl)
  VCL_MESSAGE_HANDLERS(TQCLDelayedEvent, vcl::TWinControl, {WM_QCLDELAYEDEVENT, &TQCLDelayedEvent::WMDelayed})
 public:
  /// A hidden window for requests of AIdent.
  explicit TQCLDelayedEvent(const void* AIdent);
  /// Forgets the identity and the handler.
  ~TQCLDelayedEvent() override;

  /// ASender being this window (the call comes from the posted message): ASender becomes the
  /// first request's sender and the answer is False (run the handler now). Otherwise True: the
  /// first request stores AEvent and ASender and posts the message, later ones are dropped until
  /// StopEvent.
  bool DelayEvent(const vcl::TNotifyEvent& AEvent, vcl::TObject*& ASender);
  /// Handles the application's pending messages (requests among them are dropped), then accepts
  /// requests again.
  void StopEvent();
  const void* Ident() const noexcept { return FIdent; }
  bool Started() const noexcept { return FStarted; }

 protected:
  /// A hidden top-level window: it needs no parent form.
  void CreateParams(vcl::TCreateParams& Params) override;

 private:
  friend void StopDelayedEventByIdent(const void* AIdent);
  void WMDelayed(vcl::TMessage& M);

  vcl::TNotifyEvent FEvent;
  vcl::TObject* FSender = nullptr;
  bool FStarted = false;
  const void* FIdent;
  bool FInHandler = false;
  bool FFreeWhenDone = false;
};

/// The window of AIdent (made and listed on the first request) answers DelayEvent.
bool DelayEventByIdent(const vcl::TNotifyEvent& AEvent, vcl::TObject*& ASender, const void* AIdent);
/// StopEvent on the window of AIdent, which then leaves the list and is freed (after its handler
/// when called from inside it). Nothing without a window.
void StopDelayedEventByIdent(const void* AIdent);
/// The windows waiting or running now (tests and finalization).
vcl::Integer DelayedEventCount();
/// Frees every window of the list (the unit's finalization).
void FreeDelayedEvents() noexcept;

}  // namespace qcl
