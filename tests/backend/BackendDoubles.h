// Test doubles of the backend transport: a writer that records each primitive as text, and helpers
// that send values through the stream transport and read them back.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "backend/CommandTypes.h"
#include "backend/TCPComm.h"
#include "base/FloatFormat.h"
#include "base/Guid.h"
#include "base/Streams.h"
#include "base/SysUtils.h"

namespace backend::test {

/// Records every primitive: "S:text", "I:12", "B:1", "V:<type>:<text>", "G:<guid>", ...
class TRecordingWriter : public vcl::TInterfacedObject, public IQvTCPWriter {
  VCL_CLASS(TRecordingWriter, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvTCPWriter)
 public:
  std::vector<vcl::String> Log;

  void BeginWrite() override { Log.push_back(u"<begin>"); }
  void EndWrite() override { Log.push_back(u"<end>"); }
  void Send() override { Log.push_back(u"<send>"); }
  void WriteInteger(int32_t AV) override { Log.push_back(u"I:" + vcl::IntToStr(AV)); }
  void WriteString(const vcl::String& AV) override { Log.push_back(u"S:" + AV); }
  void WriteFloat(double AV) override { Log.push_back(u"F:" + vcl::FloatToStr(AV)); }
  void WriteBinary(const void*, int32_t AN) override { Log.push_back(u"X:" + vcl::IntToStr(AN)); }
  void WriteBoolean(bool AV) override { Log.push_back(AV ? u"B:1" : u"B:0"); }
  void WriteParameters(const core::TQvParameters&) override { Log.push_back(u"P"); }
  void WriteGuid(const vcl::TGUID& AV) override { Log.push_back(u"G:" + vcl::GUIDToString(AV)); }
  void WriteOleVariant(const vcl::Variant& AV) override {
    Log.push_back(u"V:" + vcl::IntToStr(static_cast<int32_t>(AV.VarType())) + u":" +
                  (vcl::VarIsArray(AV) ? vcl::String(u"[]") : vcl::VarToStr(AV)));
  }
  void WriteInt64(int64_t AV) override { Log.push_back(u"L:" + vcl::IntToStr(AV)); }
  void WriteBytes(const vcl::TBytes& AV) override { Log.push_back(u"Y:" + vcl::IntToStr(static_cast<int32_t>(AV.size()))); }
  void HandleException(const std::exception&) override { Log.push_back(u"<exception>"); }
  int32_t GetBytesSent() override { return 0; }

  vcl::String Joined() const {
    vcl::String s;
    for (const auto& item : Log) s += (s.empty() ? u"" : u" | ") + item;
    return s;
  }
};

/// The primitives a command or message writes, joined with " | ".
inline vcl::String WireOfCmd(const vcl::IPtr<ICmd>& ACmd) {
  auto w = vcl::New<TRecordingWriter>();
  TCmd::SerializeTo(*w, ACmd);
  return w->Joined();
}
inline vcl::String WireOfMsg(const vcl::IPtr<IMsg>& AMsg) {
  auto w = vcl::New<TRecordingWriter>();
  TMsg::SerializeTo(*w, AMsg);
  return w->Joined();
}

/// Writes one frame with `write` through the stream transport and returns the stream's bytes.
inline vcl::TBytes Frame(const std::function<void(IQvTCPWriter&)>& AWrite) { return WriteFrame(AWrite); }

/// Reads one frame from `bytes` with `read`, requiring the end tag and the whole frame read.
template <class F>
auto Unframe(const vcl::TBytes& ABytes, F ARead) {
  return ReadFrame(ABytes, ARead);
}

inline vcl::IPtr<ICmd> RoundTripCmd(const vcl::IPtr<ICmd>& ACmd) {
  return Unframe(Frame([&](IQvTCPWriter& AW) { TCmd::SerializeTo(AW, ACmd); }),
                 [](IQvTCPReader& AR) { return TCmd::DeserializeFrom(AR); });
}
inline vcl::IPtr<IMsg> RoundTripMsg(const vcl::IPtr<IMsg>& AMsg) {
  return Unframe(Frame([&](IQvTCPWriter& AW) { TMsg::SerializeTo(AW, AMsg); }),
                 [](IQvTCPReader& AR) { return TMsg::DeserializeFrom(AR); });
}

/// Registers the built-in classes for the duration of a test suite.
class TBackendTypesEnvironment {
 public:
  TBackendTypesEnvironment() { InitializeBackendTypesUnit(); }
  ~TBackendTypesEnvironment() { FinalizeBackendTypesUnit(); }
};

}  // namespace backend::test
