// The display of the persistence-action area "PA": its events carry the packed GUID of a business
// class as class text and "<method>?<O|C><action number><parameters>" as method text. The wrapper
// shows the class's name and the action's name, and gives the detail text of a call: the action's
// SQL followed by its parameters.
#pragma once

#include <mutex>

#include "backend/PersistDescriptor.h"
#include "profiler/ProfilerArea.h"
#include "profiler/ProfilerMethodDecoders.h"

namespace profilerw {

class TQvProfilerAreaPSA : public profiler::TQvProfilerAreaFrame {
  VCL_CLASS(TQvProfilerAreaPSA, profiler::TQvProfilerAreaFrame)
 public:
  /// The area "PA", "PersistAction", reading class descriptors through AAppContext (the process-wide
  /// application context by default).
  explicit TQvProfilerAreaPSA(backend::TQvCustomDescriptor::TAppContext AAppContext = qrl::GetGlobalAppContext());

  /// The name of the class whose packed GUID is the class text; the class text when no persistence
  /// descriptor opens under it.
  vcl::String GetClassName(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) override;
  /// For a decoded method text: "<action name>(<method>)", or the method alone when the class or the
  /// action has no name. The method text unchanged when it does not decode or gives nothing.
  vcl::String GetMethodName(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) override;
  /// White.
  uint32_t GetBackgroundColor() override { return 0xFFFFFFu; }

  /// The detail of a call: the action's SQL (when the class's descriptor opens) and, when the call
  /// has parameters, a line break and FormatParams of them; an SQL text that is only "{SQL}" (any
  /// case, blanks around ignored) is left out before parameters. Empty for a method text that does
  /// not decode. Raises the descriptor's error (backend::EQvError 2801/2802) for an action the class
  /// does not define.
  vcl::String GetDetailText(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData);

  /// The parameters split at character 30 into name=value items (the first "=" divides; an item
  /// without one is a name with an empty value), each as name, ":", CR LF, value; between two items
  /// CR LF, 80 "-" and CR LF.
  static vcl::String FormatParams(vcl::StringView AText);

 protected:
  vcl::String GetFormClass() override { return u"TQvProfilerPSAAreaForm"; }

 private:
  /// Opens fDesc under the class text's GUID; the caller holds fLock.
  bool OpenClass(const vcl::String& AClass);

  std::mutex FLock;
  backend::TQvPersistSQLClassDescriptor FDesc;
  vcl::IPtr<profiler::IQvPSAMethodDecoder> FMethodDecoder;
};

}  // namespace profilerw
