// The stream transport of the backend protocol: frames of tagged values.
#include "backend/TCPComm.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/ScopeGuard.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "core/Params.h"

namespace backend {

namespace {

// Frame kinds and value tags.
constexpr uint8_t kKindMessage = 'M';
// A report frame opens with this byte instead of the message kind, which lets ReadException tell
// the two apart from byte 0 alone.
constexpr uint8_t kKindError = '!';
// Writer and reader share these tags, so a changed letter makes frames unreadable to a peer still
// using the old one. Integer and Int64 differ in tag as well as width: ReadInteger on a value from
// WriteInt64 fails at the tag instead of taking half of it.
constexpr uint8_t kTagInteger = 'i';
constexpr uint8_t kTagString = 's';
constexpr uint8_t kTagFloat = 'f';
constexpr uint8_t kTagBinary = 'x';
constexpr uint8_t kTagBoolean = 'b';
constexpr uint8_t kTagParameters = 'p';
constexpr uint8_t kTagGuid = 'g';
constexpr uint8_t kTagVariant = 'v';
constexpr uint8_t kTagInt64 = 'l';
constexpr uint8_t kTagBytes = 'y';
constexpr uint8_t kTagEnd = 'E';

// Arrays of arrays of Variants nest; the depth is bounded so a hostile frame cannot exhaust the stack.
constexpr int kMaxVariantDepth = 32;
// The reader tests the dimension count against this before it reads any bounds, which keeps the
// bounds of one array within 64 * 8 = 512 bytes.
constexpr int32_t kMaxDimensions = 64;

// Makes a tag byte readable in error texts: printable ASCII appears as itself, so 0x69 gives i,
// and anything else as two hex digits, so 0x0A gives $0A.
vcl::String TagText(uint8_t ATag) {
  if (ATag >= 0x20 && ATag < 0x7F) return vcl::String(1, static_cast<char16_t>(ATag));
  static const char16_t kHex[] = u"0123456789ABCDEF";
  return vcl::String(u"$") + kHex[ATag >> 4] + kHex[ATag & 15];
}

// Being noreturn, it can end a branch of a function that returns a value, as the default case of
// the reader's VariantBody does.
[[noreturn]] void Malformed(const vcl::String& AWhat) { throw ETCPError(u"Malformed backend message: " + AWhat); }

// Both VariantBody methods use this test to choose between raw bytes and element-by-element form.
// The two sides must agree, or the reader would take the bytes of an array for type words.
bool IsByteArray(vcl::TVarType AType) { return (AType & vcl::varTypeMask) == vcl::varByte; }

}  // namespace

// ---- writer ----

TQvStreamTCPWriter::TQvStreamTCPWriter(vcl::TStream& AStream) : FStream(AStream) { BeginWrite(); }

void TQvStreamTCPWriter::BeginWrite() {
  FBuffer.clear();
  FBuffer.push_back(kKindMessage);
}

void TQvStreamTCPWriter::EndWrite() { Tag(kTagEnd); }

// Does not add the end tag, so EndWrite or HandleException has to come first. WriteInteger(7) and
// EndWrite give a payload of 1 + 5 + 1 = 7 bytes, sent as an 11-byte frame.
void TQvStreamTCPWriter::Send() {
  if (FBuffer.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw ETCPError(u"Backend message too large to send");
  const int32_t len = static_cast<int32_t>(FBuffer.size());
  FStream.WriteBuffer(&len, 4);
  FStream.WriteBuffer(FBuffer.data(), len);
  // Reached only when both writes succeeded: if the stream raises, the total stays as it was and
  // the message remains in FBuffer.
  FBytesSent += 4 + static_cast<int64_t>(len);
  BeginWrite();
}

void TQvStreamTCPWriter::Tag(uint8_t ATag) { FBuffer.push_back(ATag); }

void TQvStreamTCPWriter::Raw(const void* AData, size_t ACount) {
  // Lets callers pass a null pointer with a zero count, as WriteBinary permits for an empty block.
  if (ACount == 0) return;
  const auto* p = static_cast<const uint8_t*>(AData);
  FBuffer.insert(FBuffer.end(), p, p + ACount);
}

void TQvStreamTCPWriter::StringBody(const vcl::String& AValue) {
  // The limit is half the Int32 maximum because each unit takes two bytes; 1073741823 units make
  // 2147483646 bytes, which still fits. The count sent is in units, not bytes: "Hi" becomes the
  // count 2 and then 4 bytes.
  if (AValue.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2))
    throw ETCPError(u"Text too long for a backend message");
  Int32(static_cast<int32_t>(AValue.size()));
  // UTF-16 code units, little-endian (the host order of every supported platform).
  Raw(AValue.data(), AValue.size() * 2);
}

void TQvStreamTCPWriter::WriteInteger(int32_t AValue) {
  Tag(kTagInteger);
  Int32(AValue);
}

void TQvStreamTCPWriter::WriteString(const vcl::String& AValue) {
  Tag(kTagString);
  StringBody(AValue);
}

void TQvStreamTCPWriter::WriteFloat(double AValue) {
  Tag(kTagFloat);
  Raw(&AValue, 8);
}

void TQvStreamTCPWriter::WriteBinary(const void* AData, int32_t ADataSize) {
  VCL_ASSERT(ADataSize >= 0 && (ADataSize == 0 || AData != nullptr));
  Tag(kTagBinary);
  Int32(ADataSize);
  Raw(AData, static_cast<size_t>(ADataSize));
}

void TQvStreamTCPWriter::WriteBoolean(bool AValue) {
  Tag(kTagBoolean);
  FBuffer.push_back(AValue ? 1 : 0);
}

void TQvStreamTCPWriter::WriteParameters(const core::TQvParameters& AParams) {
  // Serialised and measured before the tag goes out, so a failure here leaves the pending message
  // as it was.
  const vcl::TBytes bytes = AParams.SaveToBytes();
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw ETCPError(u"Parameters too large for a backend message");
  Tag(kTagParameters);
  Int32(static_cast<int32_t>(bytes.size()));
  Raw(bytes.data(), bytes.size());
}

void TQvStreamTCPWriter::WriteGuid(const vcl::TGUID& AValue) {
  Tag(kTagGuid);
  // Field by field, 16 bytes in all; ReadGuid takes the fields in the same order and widths.
  Raw(&AValue.D1, 4);
  Raw(&AValue.D2, 2);
  Raw(&AValue.D3, 2);
  Raw(AValue.D4, 8);
}

// The tag is already in the buffer when VariantBody refuses a value, and parts of an array may be
// too. After such an ETCPError the pending message is incomplete: drop it with BeginWrite or
// replace it with HandleException.
void TQvStreamTCPWriter::WriteOleVariant(const vcl::Variant& AValue) {
  Tag(kTagVariant);
  VariantBody(AValue, 0);
}

// Writes the type word and then the value. An array has its type, dimension count, a low and high
// bound per dimension, and then the elements; nested Variants carry no tag of their own. The
// reader's VariantBody mirrors this layout, so a change to one needs the same change in the other.
void TQvStreamTCPWriter::VariantBody(const vcl::Variant& AValue, int ADepth) {
  using namespace vcl;
  // The outermost value has depth 0, so depths 0 to 32 pass. The reader applies the same limit,
  // which keeps it from refusing nesting that was accepted here.
  if (ADepth > kMaxVariantDepth) throw ETCPError(u"Variant arrays nested too deeply for a backend message");
  const TVarType type = AValue.VarType();
  if (type & varArray) {
    const TVarType elem = type & varTypeMask;
    const Integer dims = VarArrayDimCount(AValue);
    Raw(&type, 2);
    Int32(dims);
    int64_t count = 1;
    for (Integer d = 1; d <= dims; ++d) {
      const Integer lo = VarArrayLowBound(AValue, d), hi = VarArrayHighBound(AValue, d);
      Int32(lo);
      Int32(hi);
      // The element count is the product of the dimension lengths: bounds 0..2 and 1..4 give 3 * 4
      // = 12. Widening hi first keeps the subtraction from overflowing Int32.
      count *= static_cast<int64_t>(hi) - lo + 1;
    }
    // An empty array ends after its bounds; the reader likewise stops there when its count is 0.
    if (count <= 0) return;
    Variant& v = const_cast<Variant&>(AValue);  // locking does not change the value
    void* data = VarArrayLock(v);
    // Unlocks on every way out, including an ETCPError raised by a nested element.
    vcl::TScopeExit unlock([&] { VarArrayUnlock(v); });
    if (IsByteArray(elem)) {
      Raw(data, static_cast<size_t>(count));
    } else {
      const Variant* items = static_cast<const Variant*>(data);
      // Each element repeats its own type word, so three Integers take 3 * (2 + 4) = 18 bytes,
      // where three bytes in the raw form take 3. Elements go in storage order, whatever the
      // number of dimensions.
      for (int64_t i = 0; i < count; ++i) VariantBody(items[i], ADepth + 1);
    }
    return;
  }
  // Each case writes the type word itself, so an unsupported type raises before any of its body is
  // written.
  switch (type) {
    case varEmpty:
    case varNull:
      Raw(&type, 2);
      return;
    case varSmallint: { Raw(&type, 2); const int16_t x = static_cast<int16_t>(AValue.AsInteger()); Raw(&x, 2); return; }
    case varShortInt: { Raw(&type, 2); const int8_t x = static_cast<int8_t>(AValue.AsInteger()); Raw(&x, 1); return; }
    case varByte: { Raw(&type, 2); const uint8_t x = static_cast<uint8_t>(AValue.AsInteger()); Raw(&x, 1); return; }
    case varWord: { Raw(&type, 2); const uint16_t x = static_cast<uint16_t>(AValue.AsInteger()); Raw(&x, 2); return; }
    case varInteger: { Raw(&type, 2); const int32_t x = AValue.AsInteger(); Raw(&x, 4); return; }
    // Goes through Int64 because values up to 4294967295 do not fit a signed 32-bit integer.
    case varLongWord: { Raw(&type, 2); const uint32_t x = static_cast<uint32_t>(AValue.AsInt64()); Raw(&x, 4); return; }
    case varInt64: { Raw(&type, 2); const int64_t x = AValue.AsInt64(); Raw(&x, 8); return; }
    case varUInt64: { Raw(&type, 2); const uint64_t x = AValue.AsUInt64(); Raw(&x, 8); return; }
    case varSingle: { Raw(&type, 2); const float x = static_cast<float>(AValue.AsDouble()); Raw(&x, 4); return; }
    case varDouble: { Raw(&type, 2); const double x = AValue.AsDouble(); Raw(&x, 8); return; }
    // Sent as the Int64 that holds the amount, which avoids rounding through a floating-point
    // value.
    case varCurrency: { Raw(&type, 2); const int64_t x = AValue.AsCurrency(); Raw(&x, 8); return; }
    case varDate: { Raw(&type, 2); const double x = AValue.AsDateTime(); Raw(&x, 8); return; }
    case varBoolean: { Raw(&type, 2); const uint8_t x = AValue.AsBoolean() ? 1 : 0; Raw(&x, 1); return; }
    case varOleStr:
    case varUString:
      Raw(&type, 2);
      StringBody(AValue.AsString());
      return;
    // The bytes travel unconverted together with their code page, so the reader can rebuild the
    // same kind of string.
    case varString: {
      const std::string& bytes = AValue.AnsiBytes();
      if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw ETCPError(u"Text too long for a backend message");
      Raw(&type, 2);
      const Word cp = AValue.AnsiCodePage();
      Raw(&cp, 2);
      Int32(static_cast<int32_t>(bytes.size()));
      Raw(bytes.data(), bytes.size());
      return;
    }
    default:
      throw ETCPError(u"A Variant of type " + VarTypeAsText(type) + u" cannot be sent to the backend");
  }
}

void TQvStreamTCPWriter::WriteInt64(int64_t AValue) {
  Tag(kTagInt64);
  Raw(&AValue, 8);
}

void TQvStreamTCPWriter::WriteBytes(const vcl::TBytes& AValue) {
  if (AValue.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw ETCPError(u"Data too large for a backend message");
  Tag(kTagBytes);
  Int32(static_cast<int32_t>(AValue.size()));
  Raw(AValue.data(), AValue.size());
}

// Yields a finished frame, end tag included, so the caller only has to call Send; a further
// EndWrite would leave a byte unread and make the peer's checks fail. ReadException relies on the
// order class name, then message.
void TQvStreamTCPWriter::HandleException(const std::exception& E) {
  vcl::String cls = u"Exception", msg;
  if (const auto* ve = dynamic_cast<const vcl::Exception*>(&E)) {
    cls = ve->ClassName();
    msg = ve->Message();
  } else {
    const char* w = E.what();
    // The encoding of what() is unknown, so each byte outside ASCII becomes a question mark; a
    // two-byte UTF-8 letter gives two of them.
    for (const char* p = w; p && *p; ++p) msg.push_back(static_cast<unsigned char>(*p) < 0x80 ? *p : u'?');
  }
  FBuffer.clear();
  FBuffer.push_back(kKindError);
  WriteString(cls);
  WriteString(msg);
  EndWrite();
}

int32_t TQvStreamTCPWriter::GetBytesSent() {
  return static_cast<int32_t>(std::min<int64_t>(FBytesSent, std::numeric_limits<int32_t>::max()));
}

// ---- reader ----

TQvStreamTCPReader::TQvStreamTCPReader(vcl::TStream& AStream) : FStream(AStream) {}

void TQvStreamTCPReader::BeginRead() {
  // The old frame goes first, so that if the header or body cannot be read, later reads report
  // that no message is being read instead of returning old values.
  FFrame.clear();
  FPos = 0;
  int32_t len = 0;
  if (FStream.Read(&len, 4) != 4) throw ETCPDisconnected(u"The backend connection was closed");
  if (len <= 0 || len > MaxFrameSize) Malformed(u"frame length " + vcl::IntToStr(len));
  const int64_t size = FStream.Size();
  // When the stream knows its size, a length it cannot satisfy is refused before the buffer is
  // allocated: a header of 1000 with 10 bytes left raises at once. A negative size means unknown,
  // and then only MaxFrameSize limits the allocation.
  if (size >= 0 && len > size - FStream.Position())
    throw ETCPDisconnected(u"The backend connection was closed inside a message");
  FFrame.resize(static_cast<size_t>(len));
  if (FStream.Read(FFrame.data(), len) != len) {
    FFrame.clear();
    throw ETCPDisconnected(u"The backend connection was closed inside a message");
  }
  FBytesRecv += 4 + static_cast<int64_t>(len);
  if (FFrame[0] != kKindMessage && FFrame[0] != kKindError) Malformed(u"frame kind " + TagText(FFrame[0]));
  // Skips the kind byte, leaving FPos on the first tag.
  FPos = 1;
}

void TQvStreamTCPReader::EndRead() {
  // With no frame held this does nothing, so a second call is harmless.
  if (FFrame.empty()) return;
  if (FPos != FFrame.size()) Malformed(vcl::IntToStr(static_cast<int64_t>(Remaining())) + u" bytes left unread");
  FFrame.clear();
  FPos = 0;
}

void TQvStreamTCPReader::ReadException() {
  // Call it straight after BeginRead, while FPos is still at the first value. The peer's class
  // name survives only as text: the exception raised here is an ETCPError whatever the original
  // was.
  if (FFrame.empty() || FFrame[0] != kKindError) return;
  const vcl::String cls = ReadString();
  const vcl::String msg = ReadString();
  throw ETCPError(cls + u": " + msg);
}

void TQvStreamTCPReader::Raw(void* AData, size_t ACount) {
  // Compares with what remains instead of adding to FPos, so a huge count cannot wrap around. This
  // keeps FPos within the frame, which Remaining depends on for its subtraction.
  if (ACount > Remaining()) Malformed(u"value runs past the end of the message");
  if (ACount) std::memcpy(AData, FFrame.data() + FPos, ACount);
  FPos += ACount;
}

// Moves past the tag only when it matches; on a mismatch the position stays on the tag that was
// found.
void TQvStreamTCPReader::Expect(uint8_t ATag) {
  if (FFrame.empty()) throw ETCPError(u"No backend message is being read");
  if (Remaining() == 0) Malformed(u"expected " + TagText(ATag) + u", found the end of the message");
  const uint8_t found = FFrame[FPos];
  if (found != ATag) Malformed(u"expected " + TagText(ATag) + u", found " + TagText(found));
  ++FPos;
}

int32_t TQvStreamTCPReader::Int32() {
  int32_t v = 0;
  Raw(&v, 4);
  return v;
}

int32_t TQvStreamTCPReader::Count(size_t AItemSize) {
  const int32_t n = Int32();
  if (n < 0) Malformed(u"negative count " + vcl::IntToStr(n));
  // Multiplied in 64 bits so the product cannot overflow. A string claiming 1000000 units with 50
  // bytes left fails here, before StringBody allocates it.
  if (static_cast<uint64_t>(n) * AItemSize > Remaining()) Malformed(u"count runs past the end of the message");
  return n;
}

vcl::String TQvStreamTCPReader::StringBody() {
  const int32_t n = Count(2);
  vcl::String s(static_cast<size_t>(n), u'\0');
  Raw(s.data(), static_cast<size_t>(n) * 2);
  return s;
}

int32_t TQvStreamTCPReader::ReadInteger() {
  Expect(kTagInteger);
  return Int32();
}

vcl::String TQvStreamTCPReader::ReadString() {
  Expect(kTagString);
  return StringBody();
}

double TQvStreamTCPReader::ReadFloat() {
  Expect(kTagFloat);
  double v = 0;
  Raw(&v, 8);
  return v;
}

void TQvStreamTCPReader::ReadBinary(void* AData, int32_t ADataSize) {
  VCL_ASSERT(ADataSize >= 0 && (ADataSize == 0 || AData != nullptr));
  Expect(kTagBinary);
  const int32_t n = Count(1);
  // A longer block would overrun the caller's buffer and a shorter one would leave part of it
  // unset, so both are refused.
  if (n != ADataSize)
    Malformed(u"binary block of " + vcl::IntToStr(n) + u" bytes where " + vcl::IntToStr(ADataSize) + u" were expected");
  Raw(AData, static_cast<size_t>(n));
}

bool TQvStreamTCPReader::ReadBoolean() {
  Expect(kTagBoolean);
  uint8_t b = 0;
  Raw(&b, 1);
  if (b > 1) Malformed(u"Boolean value " + vcl::IntToStr(b));
  return b != 0;
}

void TQvStreamTCPReader::ReadParameters(core::TQvParameters& AParams) {
  Expect(kTagParameters);
  const int32_t n = Count(1);
  vcl::TBytes bytes(FFrame.begin() + static_cast<std::ptrdiff_t>(FPos),
                    FFrame.begin() + static_cast<std::ptrdiff_t>(FPos + static_cast<size_t>(n)));
  // Count has already proved that these bytes exist. FPos moves before the load, so it stands at
  // the next value even if LoadFromBytes raises.
  FPos += static_cast<size_t>(n);
  AParams.LoadFromBytes(bytes);
}

vcl::TGUID TQvStreamTCPReader::ReadGuid() {
  Expect(kTagGuid);
  vcl::TGUID g{};
  Raw(&g.D1, 4);
  Raw(&g.D2, 2);
  Raw(&g.D3, 2);
  Raw(g.D4, 8);
  return g;
}

vcl::Variant TQvStreamTCPReader::ReadOleVariant() {
  Expect(kTagVariant);
  return VariantBody(0);
}

vcl::Variant TQvStreamTCPReader::VariantBody(int ADepth) {
  using namespace vcl;
  if (ADepth > kMaxVariantDepth) Malformed(u"Variant arrays nested too deeply");
  TVarType type = 0;
  Raw(&type, 2);
  if (type & varArray) {
    const TVarType elem = type & varTypeMask;
    // Refuses flag bits other than the array flag, since the writer's format gives them no
    // meaning.
    if ((type & ~(varArray | varTypeMask)) != 0) Malformed(u"Variant type " + IntToStr(type));
    const int32_t dims = Int32();
    if (dims < 1 || dims > kMaxDimensions) Malformed(u"Variant array of " + IntToStr(dims) + u" dimensions");
    std::vector<Integer> bounds;
    int64_t count = 1;
    for (int32_t d = 0; d < dims; ++d) {
      const int32_t lo = Int32(), hi = Int32();
      const int64_t len = static_cast<int64_t>(hi) - lo + 1;
      // A length of 0 is valid and means an empty dimension, such as bounds 0..-1; only a high
      // bound further below the low one is refused.
      if (len < 0) Malformed(u"Variant array bounds");
      // Cannot overflow: the count so far is at most the bytes left in a frame, under 2^28, and
      // one length is at most 2^32.
      count *= len;
      // Every element takes at least one byte: more elements than bytes left cannot be right.
      if (count > static_cast<int64_t>(Remaining())) Malformed(u"Variant array runs past the end of the message");
      bounds.push_back(lo);
      bounds.push_back(hi);
    }
    Variant result;
    try {
      result = VarArrayCreate(std::span<const Integer>(bounds), elem);
    } catch (const vcl::EVariantError&) {
      Malformed(u"Variant array of type " + VarTypeAsText(type));
    }
    if (count == 0) return result;
    if (IsByteArray(elem)) {
      {
        // The inner block releases the lock before the array is returned.
        void* data = VarArrayLock(result);
        vcl::TScopeExit unlock([&] { VarArrayUnlock(result); });
        Raw(data, static_cast<size_t>(count));
      }
      return result;
    }
    // Elements are collected here first, so the array is not locked while nested reads may raise.
    std::vector<Variant> items;
    items.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
      Variant v = VariantBody(ADepth + 1);
      // Each element arrives with its own type, which need not be that of the array, so it is
      // converted to the declared element type, or the frame is refused if that fails.
      if (elem != varVariant) {
        try {
          v = VarAsType(v, elem);
        } catch (const vcl::EVariantError&) {
          Malformed(u"Variant array element of type " + VarTypeAsText(v.VarType()));
        }
      }
      items.push_back(std::move(v));
    }
    Variant* data = static_cast<Variant*>(VarArrayLock(result));
    for (int64_t i = 0; i < count; ++i) data[i] = std::move(items[static_cast<size_t>(i)]);
    VarArrayUnlock(result);
    return result;
  }
  switch (type) {
    case varEmpty: return Unassigned();
    case varNull: return Null();
    case varSmallint: { int16_t x; Raw(&x, 2); return Variant(x); }
    case varShortInt: { int8_t x; Raw(&x, 1); return Variant(x); }
    case varByte: { uint8_t x; Raw(&x, 1); return Variant(x); }
    case varWord: { uint16_t x; Raw(&x, 2); return Variant(x); }
    case varInteger: { int32_t x; Raw(&x, 4); return Variant(x); }
    case varLongWord: { uint32_t x; Raw(&x, 4); return Variant(x); }
    case varInt64: { int64_t x; Raw(&x, 8); return Variant(x); }
    case varUInt64: { uint64_t x; Raw(&x, 8); return Variant(x); }
    case varSingle: { float x; Raw(&x, 4); return Variant(x); }
    case varDouble: { double x; Raw(&x, 8); return Variant(x); }
    case varCurrency: { int64_t x; Raw(&x, 8); return Variant::FromCurrency(x); }
    case varDate: { double x; Raw(&x, 8); return Variant::FromDateTime(x); }
    case varBoolean: {
      uint8_t x;
      Raw(&x, 1);
      // The writer emits only 0 or 1, so another value shows a damaged or mismatched frame.
      if (x > 1) Malformed(u"Boolean value " + IntToStr(x));
      return Variant(x != 0);
    }
    case varOleStr: return Variant::FromOleStr(StringBody());
    case varUString: return Variant(StringBody());
    case varString: {
      Word cp = 0;
      Raw(&cp, 2);
      const int32_t n = Count(1);
      std::string bytes(reinterpret_cast<const char*>(FFrame.data() + FPos), static_cast<size_t>(n));
      FPos += static_cast<size_t>(n);
      return Variant::FromAnsi(std::move(bytes), cp);
    }
    // A value of unknown type has an unknown length, so it cannot be skipped and the whole read
    // fails.
    default:
      Malformed(u"Variant type " + IntToStr(type));
  }
}

int64_t TQvStreamTCPReader::ReadInt64() {
  Expect(kTagInt64);
  int64_t v = 0;
  Raw(&v, 8);
  return v;
}

void TQvStreamTCPReader::ReadEndTag() { Expect(kTagEnd); }

vcl::TBytes TQvStreamTCPReader::ReadBytes() {
  Expect(kTagBytes);
  const int32_t n = Count(1);
  vcl::TBytes bytes(static_cast<size_t>(n));
  Raw(bytes.data(), bytes.size());
  return bytes;
}

// Reports 2147483647 once the total passes it, instead of turning negative; FBytesRecv itself goes
// on counting in 64 bits.
int32_t TQvStreamTCPReader::GetBytesRecv() {
  return static_cast<int32_t>(std::min<int64_t>(FBytesRecv, std::numeric_limits<int32_t>::max()));
}

bool TQvStreamTCPReader::CanRead(int32_t /*ATimeout*/) {
  const int64_t size = FStream.Size();
  // Four bytes are the length header only, so true does not promise that the whole frame is there.
  // A stream of unknown size also answers true, and BeginRead then finds out.
  return size < 0 || size - FStream.Position() >= 4;
}

// AWrite supplies only the values, since the end tag and the sending are done here. If it writes
// nothing, the result is 6 bytes: the length 2, the kind and the end tag. If it raises, the
// exception passes through and no frame is returned.
vcl::TBytes WriteFrame(const std::function<void(IQvTCPWriter&)>& AWrite) {
  // Declared before the writer, which keeps a reference to it, so that it is destroyed after it.
  vcl::TBytesStream stream;
  auto w = vcl::New<TQvStreamTCPWriter>(stream);
  w->BeginWrite();
  AWrite(*w);
  w->EndWrite();
  w->Send();
  return stream.Bytes();
}

}  // namespace backend
