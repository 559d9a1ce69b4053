// The display of the application-server area "SRV": its events carry the packed GUID of a business
// class as class text and the server call as method text ("Load", "Insert", ...; calls that run an
// action, "Execute", "BatchExecute" and "ReadNext", add "?<O|C><action number>"). The wrapper shows
// the class's name, the action's name, and gives the detail text of a call: the SQL command it runs.
#pragma once

#include <mutex>

#include "backend/PersistDescriptor.h"
#include "profiler/ProfilerArea.h"
#include "profiler/ProfilerMethodDecoders.h"

namespace profilerw {

class TQvProfilerAreaAppServer : public profiler::TQvProfilerAreaFrame {
  VCL_CLASS(TQvProfilerAreaAppServer, profiler::TQvProfilerAreaFrame)
 public:
  /// The area "SRV", "ApplicationServer", reading class descriptors through AAppContext (the
  /// process-wide application context by default).
  explicit TQvProfilerAreaAppServer(
      backend::TQvCustomDescriptor::TAppContext AAppContext = qrl::GetGlobalAppContext());

  /// The class's name, with "PA." in front for a call that runs an action; the class text when no
  /// persistence descriptor opens under it.
  vcl::String GetClassName(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) override;
  /// The call; for a call that runs an action "<action name>(<call>)" when the class's descriptor
  /// opens. The method text unchanged when that gives nothing.
  vcl::String GetMethodName(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) override;
  /// Light orange.
  uint32_t GetBackgroundColor() override { return 0x7DC1FFu; }

  /// The SQL the call runs, by the call (letter case ignored): "Load" and "Test" CmdSelect,
  /// "ObjectCount" CmdAllIDs, "Insert" CmdInsert, "Save" CmdUpdate, "Delete" CmdDelete, "Action" the
  /// action's SQL. Empty for any other call or when the class's descriptor does not open. Raises the
  /// descriptor's error (backend::EQvError 2801/2802) for an action the class does not define.
  vcl::String GetDetailText(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData);

  /// True for "Execute", "BatchExecute" and "ReadNext" (letter case ignored): the calls whose method
  /// text carries an action number.
  static bool IsActionCall(vcl::StringView ABaseMethod);

 protected:
  vcl::String GetFormClass() override { return u"TQvProfilerAppServerAreaForm"; }

 private:
  /// Opens fDesc under the class text's GUID; the caller holds fLock.
  bool OpenClass(const vcl::String& AClass);
  /// The name of the decoded action; the caller holds fLock and fDesc is open.
  vcl::String ActionName();

  std::mutex FLock;
  backend::TQvPersistSQLClassDescriptor FDesc;
  vcl::IPtr<profiler::IQvMethodDecoder> FMethodDecoder;
};

}  // namespace profilerw
