// Serialisation interfaces of the backend protocol, and a transport over the platform's streams.
//
// Every wire form of the backend (commands, messages, row buffers) is a sequence of primitives written
// through an IQvTCPWriter and read back, in the same order, through an IQvTCPReader. The backend
// service owns the real connection; this unit gives the interfaces and one transport of its own that
// frames a message on any vcl::TStream, used by the tools, the tests and the fuzz target:
//
//   vcl::TBytesStream wire;
//   auto w = vcl::New<backend::TQvStreamTCPWriter>(wire);
//   w->BeginWrite(); w->WriteInteger(7); w->EndWrite(); w->Send();
//   wire.SetPosition(0);
//   auto r = vcl::New<backend::TQvStreamTCPReader>(wire);
//   r->BeginRead(); r->ReadException(); int v = r->ReadInteger(); r->ReadEndTag(); r->EndRead();
//
// Stream form of a frame: Int32 payload length (little-endian), then the payload. The payload starts
// with a kind byte, 'M' for a message or '!' for an error report, followed by the values; each value
// is a one-byte tag naming its primitive and the value's bytes; 'E' ends the message. Because of the
// tags, a read that does not match the write fails instead of reading garbage. Every length and count
// is checked against the bytes that remain before anything is allocated.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>

#include "base/Exceptions.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Streams.h"
#include "base/Types.h"
#include "base/Variant.h"

namespace vcl {
class TStream;
}
namespace core {
class TQvParameters;
}

namespace backend {

/// The transport failed (a malformed frame, a value read with the wrong primitive, ...).
class ETCPError : public vcl::Exception {
 public:
  using Exception::Exception;
  vcl::String ClassName() const override { return u"ETCPError"; }
};
/// The transport lost its connection (here: the stream ended inside a frame). Handlers that swallow
/// errors must let this one pass.
VCL_DECLARE_EXCEPTION(ETCPDisconnected, ETCPError);

/// Writes the primitives of one message; `Send` puts the message on the connection.
struct IQvTCPWriter : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{B32AA3FE-73CF-4403-9FD0-FFDACD4045CE}");
  virtual void BeginWrite() = 0;
  virtual void EndWrite() = 0;
  virtual void Send() = 0;
  virtual void WriteInteger(int32_t AValue) = 0;
  virtual void WriteString(const vcl::String& AValue) = 0;
  virtual void WriteFloat(double AValue) = 0;
  /// Writes exactly ADataSize raw bytes; the reader must ask for the same count.
  virtual void WriteBinary(const void* AData, int32_t ADataSize) = 0;
  virtual void WriteBoolean(bool AValue) = 0;
  virtual void WriteParameters(const core::TQvParameters& AParams) = 0;
  virtual void WriteGuid(const vcl::TGUID& AValue) = 0;
  virtual void WriteOleVariant(const vcl::Variant& AValue) = 0;
  virtual void WriteInt64(int64_t AValue) = 0;
  virtual void WriteBytes(const vcl::TBytes& AValue) = 0;
  /// Replaces the message being written by a report of `E`, to be sent in its place.
  virtual void HandleException(const std::exception& E) = 0;
  virtual int32_t GetBytesSent() = 0;
};

/// Reads back, primitive by primitive, what an IQvTCPWriter wrote.
struct IQvTCPReader : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{48C734C0-97EF-453B-B36B-7846AAD2BEC7}");
  virtual void BeginRead() = 0;
  virtual void EndRead() = 0;
  /// Raises the error the peer reported instead of a message; does nothing for a message.
  virtual void ReadException() = 0;
  virtual int32_t ReadInteger() = 0;
  virtual vcl::String ReadString() = 0;
  virtual double ReadFloat() = 0;
  /// Reads exactly ADataSize raw bytes into AData.
  virtual void ReadBinary(void* AData, int32_t ADataSize) = 0;
  virtual bool ReadBoolean() = 0;
  virtual void ReadParameters(core::TQvParameters& AParams) = 0;
  virtual vcl::TGUID ReadGuid() = 0;
  virtual vcl::Variant ReadOleVariant() = 0;
  virtual int64_t ReadInt64() = 0;
  virtual void ReadEndTag() = 0;
  virtual vcl::TBytes ReadBytes() = 0;
  virtual int32_t GetBytesRecv() = 0;
  /// True when a message can be read within ATimeout milliseconds.
  virtual bool CanRead(int32_t ATimeout) = 0;
};

/// An object that writes itself to a writer and reads itself back from a reader.
struct IQvTCPSerialization : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{199F2372-96DC-46A1-8650-2743F452F0AF}");
  virtual void Serialize(IQvTCPWriter& AWriter) = 0;
  virtual void Deserialize(IQvTCPReader& AReader) = 0;
};

/// A writer that collects one message in memory and sends it as one frame to a stream. The stream
/// is the caller's and must outlive the writer. Variants of interfaces and custom types cannot be
/// written (ETCPError); arrays can, up to 64 dimensions.
class TQvStreamTCPWriter : public vcl::TInterfacedObject, public IQvTCPWriter {
  VCL_CLASS(TQvStreamTCPWriter, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvTCPWriter)
 public:
  explicit TQvStreamTCPWriter(vcl::TStream& AStream);

  /// Starts a new message, dropping anything written and not sent.
  void BeginWrite() override;
  /// Appends the end tag.
  void EndWrite() override;
  /// Writes the frame (length, payload) to the stream and starts afresh. Raises the stream's
  /// EWriteError when the stream takes less.
  void Send() override;
  void WriteInteger(int32_t AValue) override;
  void WriteString(const vcl::String& AValue) override;
  void WriteFloat(double AValue) override;
  void WriteBinary(const void* AData, int32_t ADataSize) override;
  void WriteBoolean(bool AValue) override;
  void WriteParameters(const core::TQvParameters& AParams) override;
  void WriteGuid(const vcl::TGUID& AValue) override;
  void WriteOleVariant(const vcl::Variant& AValue) override;
  void WriteInt64(int64_t AValue) override;
  void WriteBytes(const vcl::TBytes& AValue) override;
  /// The frame becomes an error report: the class name and the message of `E`, then the end tag.
  void HandleException(const std::exception& E) override;
  /// Bytes written to the stream so far (frame lengths included); saturates at the Int32 maximum.
  int32_t GetBytesSent() override;

  /// The payload collected so far (for tests).
  const vcl::TBytes& Pending() const noexcept { return FBuffer; }

 private:
  void Tag(uint8_t ATag);
  void Raw(const void* AData, size_t ACount);
  void Int32(int32_t AValue) { Raw(&AValue, 4); }
  void StringBody(const vcl::String& AValue);
  void VariantBody(const vcl::Variant& AValue, int ADepth);

  vcl::TStream& FStream;
  vcl::TBytes FBuffer;
  int64_t FBytesSent = 0;
};

/// A reader of the frames TQvStreamTCPWriter sends. BeginRead takes one frame off the stream; the
/// values are then read from it in order. Bad input raises ETCPError (a frame whose length exceeds
/// what the stream still holds raises ETCPDisconnected); nothing is allocated beyond the frame.
class TQvStreamTCPReader : public vcl::TInterfacedObject, public IQvTCPReader {
  VCL_CLASS(TQvStreamTCPReader, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvTCPReader)
 public:
  /// The largest frame accepted from a stream whose size is unknown.
  static constexpr int32_t MaxFrameSize = 256 * 1024 * 1024;

  explicit TQvStreamTCPReader(vcl::TStream& AStream);

  /// Reads the next frame. Raises ETCPDisconnected when the stream ends before the frame does and
  /// ETCPError for a frame without a known kind.
  void BeginRead() override;
  /// Requires that the whole frame was read (ETCPError otherwise) and drops it.
  void EndRead() override;
  /// For an error report raises ETCPError with the peer's class name and message.
  void ReadException() override;
  int32_t ReadInteger() override;
  vcl::String ReadString() override;
  double ReadFloat() override;
  /// The value must hold exactly ADataSize bytes (ETCPError otherwise).
  void ReadBinary(void* AData, int32_t ADataSize) override;
  bool ReadBoolean() override;
  void ReadParameters(core::TQvParameters& AParams) override;
  vcl::TGUID ReadGuid() override;
  vcl::Variant ReadOleVariant() override;
  int64_t ReadInt64() override;
  void ReadEndTag() override;
  vcl::TBytes ReadBytes() override;
  int32_t GetBytesRecv() override;
  /// True when the stream holds at least a frame header; the timeout is not needed for a stream.
  bool CanRead(int32_t ATimeout) override;

  /// Bytes of the current frame not read yet.
  size_t Remaining() const noexcept { return FFrame.size() - FPos; }

 private:
  void Expect(uint8_t ATag);
  void Raw(void* AData, size_t ACount);
  int32_t Int32();
  int32_t Count(size_t AItemSize);
  vcl::String StringBody();
  vcl::Variant VariantBody(int ADepth);

  vcl::TStream& FStream;
  vcl::TBytes FFrame;
  size_t FPos = 0;
  int64_t FBytesRecv = 0;
};

/// The bytes of one frame written by AWrite through the stream transport.
vcl::TBytes WriteFrame(const std::function<void(IQvTCPWriter&)>& AWrite);

/// Reads the one frame of ABytes with ARead (its result is returned), requiring the frame's end tag.
template <class F>
auto ReadFrame(const vcl::TBytes& ABytes, F ARead) {
  vcl::TBytesStream stream(ABytes);
  auto r = vcl::New<TQvStreamTCPReader>(stream);
  r->BeginRead();
  r->ReadException();
  if constexpr (std::is_void_v<decltype(ARead(*r))>) {
    ARead(*r);
    r->ReadEndTag();
    r->EndRead();
  } else {
    auto result = ARead(*r);
    r->ReadEndTag();
    r->EndRead();
    return result;
  }
}

}  // namespace backend
