// The event dispatcher of a dynamic SQL: fans one message out to a list of listener objects, in the
// order they were added. The dispatcher never owns its listeners.
//
//   TQvEventDispatcher d;
//   d.AddListener(&grid);                     // a TQvMessageListener or a control
//   vcl::TMessage m{WM_USER + 1, 0, 0, 0};
//   d.DispatchEvent(m);
//
// A listener receives the message through its dispatch by message number: a TQvMessageListener's
// Dispatch, a control's Dispatch (its message handlers, else its default handler). Other objects
// have no handlers and let the message pass.
#pragma once

#include <memory>
#include <vector>

#include "base/Interface.h"
#include "base/Object.h"
#include "ui/Messages.h"

namespace dynsql {

/// An object that takes messages by number.
class TQvMessageListener : public vcl::TObject {
  VCL_CLASS(TQvMessageListener, vcl::TObject)
 public:
  /// The handler for AMessage.Msg; DefaultHandler here.
  virtual void Dispatch(vcl::TMessage& AMessage) { DefaultHandler(AMessage); }
  /// What a message without a handler gets; nothing here.
  virtual void DefaultHandler(vcl::TMessage& AMessage) {}
};

class TQvEventDispatcher {
 public:
  TQvEventDispatcher();
  ~TQvEventDispatcher();
  TQvEventDispatcher(const TQvEventDispatcher&) = delete;
  TQvEventDispatcher& operator=(const TQvEventDispatcher&) = delete;

  /// Adds AListener unless it is listed already; nullptr is ignored. A component listener leaves
  /// the list by itself when it is freed.
  void AddListener(vcl::TObject* AListener);
  /// Adds the object that implements AListener (its qrl::IQvInstance); nothing when it has none.
  void AddListener(const vcl::IPtr<vcl::IInterface>& AListener);
  /// Removes the first occurrence of AListener, if any.
  void RemoveListener(vcl::TObject* AListener);
  /// Copies AEvent once and hands that copy to every listener in list order, so a Result set by one
  /// listener is seen by the later ones; AEvent itself is not written back. A listener may add or
  /// remove listeners while it handles the message: one that left is not called any more, one that
  /// came in hears the next message. A listener that frees the dispatcher (its window closed and let go
  /// of the dynamic SQL owning it) ends the dispatch: nobody after it hears this message.
  void DispatchEvent(const vcl::TMessage& AEvent) const;

  vcl::Integer Count() const { return static_cast<vcl::Integer>(FListeners.size()); }

 private:
  class TFreeWatch;

  std::vector<vcl::TObject*> FListeners;
  // Hears when a listening component (a control that goes with its form) is freed, and takes it
  // out of the list: a listener that went is never reached.
  std::unique_ptr<TFreeWatch> FFreeWatch;
  // Lives as long as the dispatcher: a dispatch under way learns from it that a listener freed it.
  std::shared_ptr<char> FAlive = std::make_shared<char>();
};

}  // namespace dynsql
