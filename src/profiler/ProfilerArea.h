// The area object with the default display rules: class and method shown as recorded, the system's
// window colours, no preparation. The profiler service uses it for areas nobody registered; the
// area wrappers derive from it.
#pragma once

#include <atomic>

#include "profiler/Profiler.h"

namespace profiler {

/// The system colour of window text and of window backgrounds (the class library's colour values).
inline constexpr uint32_t clWindowText = 0xFF000008u;
inline constexpr uint32_t clWindow = 0xFF000005u;

class TQvProfilerArea : public vcl::TInterfacedObject, public IQvProfilerArea {
  VCL_CLASS(TQvProfilerArea, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvProfilerArea)
 public:
  /// Raises EAssertionFailed "Area is not defined." for an empty AArea.
  TQvProfilerArea(vcl::String AArea, vcl::String AFullAreaName);

  vcl::String GetArea() override { return fArea; }
  /// The class as shown; here the recorded class.
  vcl::String GetClassName(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData) override;
  /// The method as shown; here the recorded method.
  vcl::String GetMethodName(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData) override;
  vcl::String GetFullAreaName() override { return fFullAreaName; }
  /// Runs DoInitialize once; a failing DoInitialize is tried again on the next call.
  void Initialize() override;
  uint32_t GetFontColor() override { return clWindowText; }
  uint32_t GetBackgroundColor() override { return clWindow; }

 protected:
  /// One-time preparation; nothing here.
  virtual void DoInitialize() {}

 private:
  const vcl::String fArea;
  std::atomic<bool> fInitialized{false};
  const vcl::String fFullAreaName;
};

}  // namespace profiler
