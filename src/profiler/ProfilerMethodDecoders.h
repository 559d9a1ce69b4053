// The decoders of the method texts of three areas:
//   - persistence actions ("PA"): "<method>?<O|C><action number><parameters>", e.g. "Load?O12a=1";
//   - the application server ("SRV"): a plain call such as "Load", or for calls that run an action
//     the same form as "PA", e.g. "Execute?C3";
//   - the TCP layer: "<object>?<method>?<command number>?<data in hexadecimal>".
// Each answers the parts of its last successful Decode. The greedy first group makes the last
// "?" followed by O or C and digits ("PA", "SRV"), or the last possible split (TCP), the one that counts.
#pragma once

#include "profiler/ProfilerDataDecoder.h"

namespace profiler {

/// The parts of a method text that names an action ("SRV" form).
struct IQvMethodDecoder : virtual IQvProfilerDataDecoder {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{2CE52975-B9F3-4E64-A835-959C43D85B7C}");
  /// The called method: the text before the action suffix, or the whole text without one.
  virtual vcl::String GetBaseMethod() = 0;
  /// True for an object action ("O"), False for a class action ("C") or no action.
  virtual bool IsObjectAction() = 0;
  /// The action number; -1 when there is none or it does not fit an Integer.
  virtual vcl::Integer GetActionIndex() = 0;
};

/// The parts of a persistence-action method text: those of IQvMethodDecoder and the parameters.
struct IQvPSAMethodDecoder : IQvMethodDecoder {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{7D0A3C52-1E4B-4F6A-9B83-5C2E6D41A9F7}");
  /// The text after the action number: name=value items separated by character 30.
  virtual vcl::String GetParams() = 0;
};

/// The parts of a TCP method text.
struct IQvTCPMethodDecoder : virtual IQvProfilerDataDecoder {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{E80FF8BF-57CF-451B-918D-D1191A9FAA05}");
  /// "<object>.<method>".
  virtual vcl::String GetObjectMethod() = 0;
  /// The command number; -1 when it does not fit an Integer.
  virtual vcl::Integer GetCommand() = 0;
  /// The name of GetCommand (TQvTCPMethodDecoder::CommandName).
  virtual vcl::String GetCommandName() = 0;
  /// The transferred data in hexadecimal, as recorded.
  virtual vcl::String GetData() = 0;
};

/// Decodes "PA" method texts; a text without an action suffix does not decode.
class TQvPSAMethodDecoder : public TQvCustomDataDecoder, public IQvPSAMethodDecoder {
  VCL_CLASS(TQvPSAMethodDecoder, TQvCustomDataDecoder)
  VCL_INTERFACES(TQvCustomDataDecoder, IQvPSAMethodDecoder, IQvMethodDecoder)
 public:
  vcl::String GetBaseMethod() override { return Group(1); }
  bool IsObjectAction() override;
  vcl::Integer GetActionIndex() override;
  vcl::String GetParams() override { return Group(4); }

 protected:
  void InitRegEx(qrl::TQvRegEx& ARegEx) override;
};

/// Decodes "SRV" method texts; every non-empty text decodes, one without an action suffix as a
/// base method alone.
class TQvSRVMethodDecoder : public TQvCustomDataDecoder, public IQvMethodDecoder {
  VCL_CLASS(TQvSRVMethodDecoder, TQvCustomDataDecoder)
  VCL_INTERFACES(TQvCustomDataDecoder, IQvMethodDecoder)
 public:
  vcl::String GetBaseMethod() override;
  bool IsObjectAction() override;
  vcl::Integer GetActionIndex() override;

 protected:
  void InitRegEx(qrl::TQvRegEx& ARegEx) override;
};

/// Decodes TCP method texts; a text with fewer than three "?" or no command number does not decode.
/// The parts are those of the pattern (.*)\?(.*)\?(\d+)\?(.*) with "." stopping at line breaks:
/// the first line that has a "?<digits>?" after another "?" decodes, split at its last "?<digits>?"
/// and the "?" before it. The split is made by hand in one pass, as the data part may run to
/// megabytes, where the pattern's backtracking would exceed the engine's match limit.
class TQvTCPMethodDecoder : public TQvCustomDataDecoder, public IQvTCPMethodDecoder {
  VCL_CLASS(TQvTCPMethodDecoder, TQvCustomDataDecoder)
  VCL_INTERFACES(TQvCustomDataDecoder, IQvTCPMethodDecoder)
 public:
  bool Decode(const vcl::String& AValue) override;
  vcl::String GetObjectMethod() override { return FObject + u"." + FMethod; }
  vcl::Integer GetCommand() override;
  vcl::String GetCommandName() override { return CommandName(GetCommand()); }
  vcl::String GetData() override { return FData; }

  /// 1 "CreateObject", 2 "DropObject", 3 "CallMethod", 4 "CastObject", 5 "Ping", 6 "Result",
  /// 7 "Check"; any other number "Unknown".
  static vcl::String CommandName(vcl::Integer ACommand);

 private:
  /// Splits the line AValue[ABegin, AEnd) (no line break inside); false when it does not decode.
  bool DecodeLine(const vcl::String& AValue, size_t ABegin, size_t AEnd);

  vcl::String FObject, FMethod, FCommand, FData;  // the parts of the last Decode, empty after a failed one
};

}  // namespace profiler
