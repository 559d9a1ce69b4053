// The display of the TCP area.
#include "backendprofiling/ProfilerTCPWrapper.h"

#include "base/SysUtils.h"
#include "runtime/QRLBytes.h"
#include "runtime/QRLGuid.h"

namespace profilerw {

// Shows TCP calls by resolving the class text through two descriptors and splitting the method
// text with a decoder, whose data part becomes a hex dump. The descriptors and the decoder keep
// state between calls, so they are used under FLock, while HexDump works on its argument alone.
// The context is copied into FDesc and then moved into FPersistClassDesc; this relies on FDesc
// being declared first in the class.
TQvProfilerAreaTCP::TQvProfilerAreaTCP(backend::TQvCustomDescriptor::TAppContext AAppContext)
    : TQvProfilerAreaFrame(u"TCP", u"TCP/IP"),
      FDesc(AAppContext),
      FPersistClassDesc(std::move(AAppContext)),
      FMethodDecoder(vcl::New<profiler::TQvTCPMethodDecoder>()) {}

vcl::String TQvProfilerAreaTCP::GetClassName(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) {
  const vcl::String cls = ACallData->GetClass();
  if (!qrl::QRLGuid::IsValidPackedGUID(cls)) return cls;
  const vcl::TGUID id = qrl::QRLGuid::Unpack(cls);
  std::lock_guard lock(FLock);
  // An empty name counts as not found, so the persistence class is tried next and the class text
  // comes last.
  if (FDesc.Open(id, backend::TQvTypeOpen::toReadOnly) && !FDesc.Name().empty()) return FDesc.Name();
  if (FPersistClassDesc.Open(id, backend::TQvTypeOpen::toReadOnly) && !FPersistClassDesc.Name().empty())
    return FPersistClassDesc.Name();
  return cls;
}

vcl::String TQvProfilerAreaTCP::GetMethodName(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) {
  const vcl::String method = ACallData->GetMethod();
  std::lock_guard lock(FLock);
  if (!FMethodDecoder->Decode(method)) return method;
  return FMethodDecoder->GetObjectMethod() + u"." + FMethodDecoder->GetCommandName();
}

std::vector<TQvProfilerAreaTCP::THexRow> TQvProfilerAreaTCP::GetDetailRows(
    const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) {
  vcl::String data;
  {
    std::lock_guard lock(FLock);
    // The data is copied out under the lock, so the dump itself runs without holding up other
    // calls.
    if (FMethodDecoder->Decode(ACallData->GetMethod())) data = FMethodDecoder->GetData();
  }
  return HexDump(data);
}

std::vector<TQvProfilerAreaTCP::THexRow> TQvProfilerAreaTCP::HexDump(vcl::StringView AHexStr) {
  vcl::TBytes bytes;
  qrl::QRLBuffer::HexToBin(AHexStr, bytes);
  // Rounds up to whole rows: 25 bytes give (25 + 23) / 24 = 2 rows, and no bytes give 23 / 24 = 0
  // rows.
  std::vector<THexRow> rows((bytes.size() + BytesPerRow - 1) / BytesPerRow);
  for (size_t r = 0; r < rows.size(); ++r) {
    THexRow& row = rows[r];
    row[0] = vcl::IntToHex(static_cast<vcl::Cardinal>(r * BytesPerRow), 8) + u":";
    for (size_t j = 0; j < BytesPerRow; ++j) {
      const size_t at = r * BytesPerRow + j;
      // In a short last row the remaining cells stay empty strings; with 25 bytes, row 1 fills
      // just its first byte cell.
      if (at >= bytes.size()) break;
      row[j + 1] = vcl::IntToHex(static_cast<vcl::Cardinal>(bytes[at]), 2);
      row[BytesPerRow + 1] += bytes[at] == 0 ? u'.' : static_cast<vcl::Char>(bytes[at]);
    }
  }
  return rows;
}

}  // namespace profilerw
