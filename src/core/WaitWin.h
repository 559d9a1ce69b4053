// The wait-window contract of the layers below the user interface: they report the progress of
// long operations through IQvWaitWinObject without depending on the component library.
//
//   vcl::IPtr<core::IQvWaitWinObject> wait = core::CFxWaitWinObjectFactory::New(&manager);
//   wait->Start(u"Import", u"Načítám...", 100, 500);
//   while (wait->StepIt()) ...
//   wait->Stop(0);
#pragma once

#include "base/Interface.h"
#include "base/Types.h"

namespace core {

struct IQvWaitWinObject : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{F85E099A-A9B0-4E7F-A4EF-3BF3B8F1B302}");
  /// Pushes a wait item and shows it at once or after ATimeOut milliseconds.
  virtual void Start(const vcl::String& ACaption, const vcl::String& AText, vcl::Integer AMax,
                     vcl::Integer ATimeOut) = 0;
  /// Pops the top item; hides the window after ATimeOut milliseconds (at once for 0) when none is left.
  virtual void Stop(vcl::Integer ATimeOut) = 0;
  /// Hides the window and drops every item.
  virtual void StopAll() = 0;
  /// Suspends the display of the top item.
  virtual void Break() = 0;
  /// Resumes it.
  virtual void UnBreak() = 0;
  /// The new text of the top item.
  virtual void SetText(const vcl::String& AText) = 0;
  /// The new maximum of the top item's progress.
  virtual void SetMax(vcl::Integer AMax) = 0;
  /// The top item's progress back to 0.
  virtual void Reset() = 0;
  /// Advances the top item's progress by one; True when it advanced.
  virtual bool StepIt() = 0;

 protected:
  ~IQvWaitWinObject() = default;
};

}  // namespace core
