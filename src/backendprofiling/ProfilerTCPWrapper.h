// The display of the TCP area "TCP": its events carry the packed GUID of a business class (or any
// other text) as class text and "<object>?<method>?<command number>?<data in hexadecimal>" as method
// text. The wrapper shows the class's name and "<object>.<method>.<command name>", and gives the
// detail of a call: its data as a hex dump of 24 bytes a row.
#pragma once

#include <array>
#include <mutex>
#include <vector>

#include "backend/PersistDescriptor.h"
#include "profiler/ProfilerArea.h"
#include "profiler/ProfilerMethodDecoders.h"

namespace profilerw {

class TQvProfilerAreaTCP : public profiler::TQvProfilerAreaFrame {
  VCL_CLASS(TQvProfilerAreaTCP, profiler::TQvProfilerAreaFrame)
 public:
  /// The bytes of one hex-dump row.
  static constexpr size_t BytesPerRow = 24;
  /// One hex-dump row: the offset as 8 capital hexadecimal digits and ":", one cell per byte (2
  /// capital hexadecimal digits, empty past the data's end) and the row's characters, one per byte
  /// present (the character of the byte's code, "." for a zero byte).
  using THexRow = std::array<vcl::String, BytesPerRow + 2>;

  /// The area "TCP", "TCP/IP", reading class descriptors through AAppContext (the process-wide
  /// application context by default).
  explicit TQvProfilerAreaTCP(backend::TQvCustomDescriptor::TAppContext AAppContext = qrl::GetGlobalAppContext());

  /// For a class text that is a valid packed GUID: the non-empty name of the registered class, else
  /// that of the persistence class. The class text in every other case.
  vcl::String GetClassName(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) override;
  /// "<object>.<method>.<command name>" for a decoded method text; the method text otherwise.
  vcl::String GetMethodName(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) override;
  /// Light blue.
  uint32_t GetBackgroundColor() override { return 0xC8C8FFu; }

  /// The hex dump of the call's data; no rows for a method text that does not decode or carries no
  /// data. Raises qrl::QRLBuffer::EHexadecimalConversion "Řetězec obsahuje neplatné hexadecimální
  /// znaky." for data that is no hexadecimal text (a trailing odd digit is ignored).
  std::vector<THexRow> GetDetailRows(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData);

  /// The hex dump of AHexStr (see GetDetailRows).
  static std::vector<THexRow> HexDump(vcl::StringView AHexStr);

 protected:
  vcl::String GetFormClass() override { return u"TQvProfilerTCPAreaForm"; }

 private:
  std::mutex FLock;
  backend::TQvClassDescriptor FDesc;
  backend::TQvPersistSQLClassDescriptor FPersistClassDesc;
  vcl::IPtr<profiler::IQvTCPMethodDecoder> FMethodDecoder;
};

}  // namespace profilerw
