// The area object with the default display rules: class and method shown as recorded, the system's
// window colours, no preparation. The profiler service uses it for areas nobody registered. The area
// frame adds the detail form that the results view shows under a selected method of the area; the
// area wrappers derive from it. The forms live in a library of their own above the component
// library: the frame knows a form only by its registered class name and by the small interface
// below, so the engine needs no window of any kind.
#pragma once

#include <atomic>

#include "base/Component.h"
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

  vcl::String GetArea() override { return FArea; }
  /// The class as shown; here the recorded class.
  vcl::String GetClassName(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData) override;
  /// The method as shown; here the recorded method.
  vcl::String GetMethodName(const vcl::IPtr<IQvProfilerMathodCallData>& ACallData) override;
  vcl::String GetFullAreaName() override { return FFullAreaName; }
  /// Runs DoInitialize once; a failing DoInitialize is tried again on the next call.
  void Initialize() override;
  uint32_t GetFontColor() override { return clWindowText; }
  uint32_t GetBackgroundColor() override { return clWindow; }

 protected:
  /// One-time preparation; nothing here.
  virtual void DoInitialize() {}

 private:
  const vcl::String FArea;
  std::atomic<bool> FInitialized{false};
  const vcl::String FFullAreaName;
};

struct IQvProfilerAreaFrame : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{5E0C7A41-2B9D-4F36-8D1E-A7C4F2B96E13}");
  /// Makes the area's detail form, owned by AOwner (none when null), with this area as its
  /// ProfilerArea and InitializeForm run. Raises vcl::EClassNotFound when the form's class is not
  /// registered (the forms' library is not loaded) and EProfiler when the registered class is no
  /// detail form; a form whose InitializeForm fails is freed and the error passes on.
  virtual vcl::TComponent* CreateForm(vcl::TComponent* AOwner) = 0;

 protected:
  ~IQvProfilerAreaFrame() = default;
};

/// What an area frame asks of the detail form it made.
class IQvProfilerAreaDetailForm {
 public:
  /// Keeps the area that made the form.
  virtual void SetProfilerArea(const vcl::IPtr<IQvProfilerAreaFrame>& AValue) = 0;
  /// Prepares the form's controls; called once, right after the area was set.
  virtual void InitializeForm() = 0;

 protected:
  ~IQvProfilerAreaDetailForm() = default;
};

class TQvProfilerAreaFrame : public TQvProfilerArea, public IQvProfilerAreaFrame {
  VCL_CLASS(TQvProfilerAreaFrame, TQvProfilerArea)
  VCL_INTERFACES(TQvProfilerArea, IQvProfilerAreaFrame)
 public:
  using TQvProfilerArea::TQvProfilerArea;
  vcl::TComponent* CreateForm(vcl::TComponent* AOwner) override;

 protected:
  /// The registered class name of the detail form; here the base form's, "TQvProfilerAreaForm".
  virtual vcl::String GetFormClass();
};

}  // namespace profiler
