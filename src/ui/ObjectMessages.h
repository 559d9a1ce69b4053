// Messages by number for objects that are not controls: a component (a grid column, a helper kept by
// a form) that should take a message the way a control does derives from TMessageTarget as well and
// declares its handlers with VCL_MESSAGE_HANDLERS, naming vcl::TMessageTarget as the parent.
// DispatchObjectMessage then reaches any object: a control through its own Dispatch, a message
// target through its table, anything else through the empty default handling.
//
//   class TRollColumn : public vcl::TComponent, public vcl::TMessageTarget {
//     VCL_MESSAGE_HANDLERS(TRollColumn, vcl::TMessageTarget, {1690, &TRollColumn::WMAnswer})
//     void WMAnswer(vcl::TMessage& M);
//   };
//   vcl::TMessage m{1690, wParam, 0, 0};
//   vcl::DispatchObjectMessage(column, m);   // runs WMAnswer
//
// Main thread only, like the controls.
#pragma once

#include "base/Object.h"
#include "ui/Controls.h"
#include "ui/Messages.h"

namespace vcl {

/// The message table of an object that is not a control. The base table handles nothing.
class TMessageTarget {
 public:
  virtual ~TMessageTarget() = default;
  /// Runs the handler declared for Message.Msg; False when the object has none. Overridden by
  /// VCL_MESSAGE_HANDLERS.
  virtual bool DispatchByNumber(TMessage& Message) { (void)Message; return false; }
  /// What a message without a handler gets: nothing here, Result stays as it is.
  virtual void DefaultHandler(TMessage& Message) { (void)Message; }
  /// Runs the handler declared for Message.Msg, or DefaultHandler.
  void Dispatch(TMessage& Message) {
    if (!DispatchByNumber(Message)) DefaultHandler(Message);
  }
};

/// Hands Message to AObject's handler for its number: a control's Dispatch (its message table, else
/// its DefaultHandler), a TMessageTarget's table, and for any other object (or nil) nothing at all -
/// the default handling of a plain object, which leaves Result as it was. The handler's exceptions
/// pass on.
inline void DispatchObjectMessage(TObject* AObject, TMessage& Message) {
  if (auto* control = dynamic_cast<TControl*>(AObject)) {
    control->Dispatch(Message);
  } else if (auto* target = dynamic_cast<TMessageTarget*>(AObject)) {
    target->Dispatch(Message);
  }
}

}  // namespace vcl
