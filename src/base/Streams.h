// The class library's stream family: the TStream contract and the memory, byte-array, handle and
// file streams built on it.
//
// Contract shared by every stream:
//   Read/Write move up to the requested count and return the count moved (0 at the end or on error);
//   ReadBuffer/WriteBuffer move the whole count or raise EReadError/EWriteError;
//   Seek(offset, origin) returns the new position; positions and sizes are 64-bit.
//
//   vcl::TMemoryStream m;
//   m.WriteData<int32_t>(42);
//   m.SetPosition(0);
//   int32_t v = 0;
//   m.ReadBufferData(v);
//
// Streams are not shared between threads unless the caller locks them.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/Object.h"
#include "base/Types.h"

namespace vcl {

/// Where a seek offset counts from.
enum TSeekOrigin : uint8_t { soBeginning = 0, soCurrent = 1, soEnd = 2 };

/// The older numeric origins of Seek(offset, Word).
constexpr Word soFromBeginning = 0;
constexpr Word soFromCurrent = 1;
constexpr Word soFromEnd = 2;

/// File modes of TFileStream: one access value, optionally one share value and fmExclusive.
constexpr Word fmOpenRead = 0x0000;
constexpr Word fmOpenWrite = 0x0001;
constexpr Word fmOpenReadWrite = 0x0002;
constexpr Word fmExclusive = 0x0004;  ///< with fmCreate: fail when the file already exists
constexpr Word fmShareCompat = 0x0000;
constexpr Word fmShareExclusive = 0x0010;
constexpr Word fmShareDenyWrite = 0x0020;
constexpr Word fmShareDenyRead = 0x0030;
constexpr Word fmShareDenyNone = 0x0040;
constexpr Word fmCreate = 0xFF00;

/// The abstract stream.
class TStream : public TObject {
  VCL_CLASS(TStream, TObject)
 public:
  ~TStream() override = default;

  /// Reads up to `Count` bytes into `Buffer` and returns how many were read: fewer at the end of the
  /// data, 0 at or past the end, for a negative count or on an error of the device.
  virtual Integer Read(void* Buffer, Integer Count) = 0;

  /// Writes up to `Count` bytes and returns how many were written (0 for a negative count or when
  /// nothing could be written).
  virtual Integer Write(const void* Buffer, Integer Count) = 0;

  /// Moves the position and returns the new one. Moving past the end is allowed (reads then give 0,
  /// a write extends the stream). A stream that cannot seek returns -1 or raises.
  virtual Int64 Seek(Int64 Offset, TSeekOrigin Origin) = 0;

  /// Seek with a numeric origin (soFromBeginning, soFromCurrent, soFromEnd). Other values raise
  /// EStreamError.
  Int64 Seek(Int64 Offset, Word Origin);

  /// Reads exactly `Count` bytes (several Read calls when needed); raises EReadError
  /// "Stream read error" when the data ends first. The bytes read before the failure stay in Buffer
  /// and the position stays after them. Count <= 0 reads nothing.
  void ReadBuffer(void* Buffer, Int64 Count);

  /// Writes exactly `Count` bytes; raises EWriteError "Stream write error" when the stream takes
  /// fewer. Count <= 0 writes nothing.
  void WriteBuffer(const void* Buffer, Int64 Count);

  /// Copies `Count` bytes from `Source` at its position to this stream and returns the count copied.
  /// Count <= 0 copies the whole of `Source` from its beginning (Source's position is set to 0
  /// first). Raises EReadError when `Source` has fewer bytes, EWriteError when this stream takes fewer;
  /// what was copied before stays written.
  Int64 CopyFrom(TStream& Source, Int64 Count);

  /// The position (bytes from the beginning).
  Int64 Position() { return Seek(0, soCurrent); }
  void SetPosition(Int64 Value) { Seek(Value, soBeginning); }

  /// The size in bytes. The base version seeks to the end and back.
  virtual Int64 Size();

  /// Sets the size; what lies beyond a smaller size is lost. Each stream states where the position
  /// ends up. A stream that cannot change its size raises EStreamError
  /// "Cannot change the size of this stream" (the base stream and TCustomMemoryStream).
  virtual void SetSize(Int64 NewSize);

  /// Reads a fixed-size value in its memory form; returns the bytes read (sizeof(T) unless the data
  /// ended). The value keeps its earlier bytes where nothing was read.
  template <class T>
  Integer ReadData(T& Value) {
    static_assert(std::is_trivially_copyable_v<T>, "ReadData needs a fixed-size value");
    return Read(&Value, static_cast<Integer>(sizeof(T)));
  }

  /// Writes a fixed-size value in its memory form; returns the bytes written.
  template <class T>
  Integer WriteData(const T& Value) {
    static_assert(std::is_trivially_copyable_v<T>, "WriteData needs a fixed-size value");
    return Write(&Value, static_cast<Integer>(sizeof(T)));
  }

  /// As ReadData, raising EReadError when the whole value is not there.
  template <class T>
  void ReadBufferData(T& Value) {
    static_assert(std::is_trivially_copyable_v<T>, "ReadBufferData needs a fixed-size value");
    ReadBuffer(&Value, static_cast<Int64>(sizeof(T)));
  }

  /// As WriteData, raising EWriteError when the whole value could not be written.
  template <class T>
  void WriteBufferData(const T& Value) {
    static_assert(std::is_trivially_copyable_v<T>, "WriteBufferData needs a fixed-size value");
    WriteBuffer(&Value, static_cast<Int64>(sizeof(T)));
  }

 protected:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
};

/// The bytes from the stream's position to its end: none at or past the end or before the
/// beginning; -1 for a stream that learns its end only by reading (Size() below 0, a decompression
/// stream).
Int64 StreamRemaining(TStream& Stream);

/// After a read that gave fewer bytes than asked (but some): whether the stream may give more. A
/// stream may give fewer bytes than asked before its end (a pipe, a device); one that knows its size
/// and stands at its end has no more, and one that cannot tell is read on until a read gives nothing.
bool StreamMayGiveMore(TStream& Stream);

/// Up to `Limit` bytes from the stream's position, fewer where it ends first; the stream is left
/// after them. Nothing is allocated for bytes the stream does not have: where its size is not known
/// the block grows with the bytes that come.
TBytes ReadStreamUpTo(TStream& Stream, Int64 Limit);

/// The bytes from the stream's position to its end (none from a position at or past the end or
/// before the beginning); the stream is left after them. Raises EReadError "Stream read error" when
/// the stream gives fewer bytes than its size promised.
TBytes ReadStreamRest(TStream& Stream);

/// A stream over a block of memory that a descendant provides (SetPointer). Reading and seeking
/// only; seeking is never clamped.
class TCustomMemoryStream : public TStream {
  VCL_CLASS(TCustomMemoryStream, TStream)
 public:
  /// Copies min(Count, Size - Position) bytes; 0 when the position or the count is negative or the
  /// position is at or past the end.
  Integer Read(void* Buffer, Integer Count) override;
  /// Beginning sets the position to Offset, current adds it, end sets it to Size + Offset. No
  /// clamping: a negative or too large position makes reads return 0.
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  using TStream::Seek;
  /// The base memory stream cannot be written: returns 0.
  Integer Write(const void* Buffer, Integer Count) override;
  Int64 Size() override { return FSize; }

  /// Writes all the data to `Stream` (WriteBuffer), whatever the position; nothing when empty.
  virtual void SaveToStream(TStream& Stream);
  /// Writes all the data to the file `FileName`, replacing it. The data go to a temporary file in the
  /// same folder that is renamed into place, so a failure leaves the old file as it was (its
  /// permission bits are kept; a symbolic link at that name is followed, and the file it leads to
  /// is the one replaced). Refused like an opener while a stream of the process denies writing to
  /// the file. Raises
  /// EFCreateError (with the OS text) when the file cannot be made, for links that lead round in a
  /// loop, and "Not a regular file" for a pipe, socket or device at the name (left in place);
  /// EWriteError when writing fails.
  void SaveToFile(const String& FileName);

  /// The data; owned by the stream, valid until the next change of its size. Null when empty.
  void* Memory() const noexcept { return FMemory; }

 protected:
  TCustomMemoryStream() = default;
  /// Sets the block and its size; the position is not touched.
  void SetPointer(void* Ptr, Int64 Size) noexcept {
    FMemory = static_cast<Byte*>(Ptr);
    FSize = Size;
  }
  Int64 FPosition = 0;

 private:
  Byte* FMemory = nullptr;
  Int64 FSize = 0;
};

/// A growable stream in memory. The capacity grows in steps of 8 KiB (and by at least a quarter of
/// itself when a write outgrows it), bytes of a gap left by writing or sizing past the end read as 0.
class TMemoryStream : public TCustomMemoryStream {
  VCL_CLASS(TMemoryStream, TCustomMemoryStream)
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;

  /// Writes at the position, growing the stream when needed, and returns Count; 0 when the position
  /// or the count is negative. Raises EStreamError "Out of memory while expanding memory stream" when
  /// the memory cannot grow.
  Integer Write(const void* Buffer, Integer Count) override;
  /// Sets the size (and the capacity); a position beyond the new size moves to the end.
  void SetSize(Int64 NewSize) override;
  /// Room for `Count` bytes at the position, for a writer that fills them in place: the stream
  /// grows (without geometric slack) to reach position + Count where it is shorter, a gap before
  /// the position reading as 0; the grown bytes are not cleared, so the caller writes every one
  /// of them or sets the size back. Returns where the room starts, valid until the next change of
  /// the capacity; the position is not moved. Raises as Write when the position is negative or
  /// the memory cannot grow.
  Byte* WriteRoom(Int64 Count);

  /// Frees the memory: size, position and capacity 0.
  void Clear();
  /// Replaces the content with the whole of `Stream` (read from its beginning with ReadBuffer); the
  /// own position stays unless it lay beyond the new size (it then moves to the end).
  void LoadFromStream(TStream& Stream);
  /// LoadFromStream of the file opened for reading with writing denied to others. Raises EFOpenError.
  void LoadFromFile(const String& FileName);

  /// Bytes allocated.
  Int64 Capacity() const noexcept { return FCapacity; }
  /// Sets the capacity (rounded as Realloc does); a capacity below the size is raised to the size.
  void SetCapacity(Int64 NewCapacity);

  /// The largest size a memory stream can take (1 TiB); growing beyond it raises the out-of-memory
  /// error without trying to allocate.
  static constexpr Int64 MaxSize = Int64(1) << 40;

 protected:
  /// Gives memory for `NewCapacity` bytes and returns it (null for 0): a positive capacity that
  /// differs from the size is rounded up to a multiple of 8192. Raises EStreamError
  /// "Out of memory while expanding memory stream". A descendant may keep its data elsewhere.
  virtual void* Realloc(Int64& NewCapacity);

 private:
  void GrowTo(Int64 NeededSize, bool Geometric);
  /// Extends the stream to reach position + Count where it is shorter (GrowTo with `AGeometric`),
  /// a gap before the position reading as 0, and returns where position points. The position is
  /// not negative, nor is Count; raises the out-of-memory error beyond MaxSize.
  Byte* Reserve(Int64 Count, bool AGeometric);
  void ApplyCapacity(Int64 NewCapacity);
  Int64 FCapacity = 0;
};

/// A memory stream made from and read out as a byte array.
class TBytesStream : public TMemoryStream {
  VCL_CLASS(TBytesStream, TMemoryStream)
 public:
  TBytesStream() = default;
  /// A stream holding a copy of `ABytes`, positioned at 0.
  explicit TBytesStream(const TBytes& ABytes);

  /// A copy of the data: exactly Size() bytes (never the spare capacity).
  TBytes Bytes() const;
};

/// A stream over an open POSIX file descriptor, which it does not own.
class THandleStream : public TStream {
  VCL_CLASS(THandleStream, TStream)
 public:
  explicit THandleStream(int AHandle) : FHandle(AHandle) {}

  /// read(2) until Count bytes or the end; 0 on an error of the device.
  Integer Read(void* Buffer, Integer Count) override;
  /// write(2) until Count bytes; returns what was written before an error.
  Integer Write(const void* Buffer, Integer Count) override;
  /// lseek(2); -1 when the descriptor cannot seek there (a negative position, a pipe).
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  using TStream::Seek;
  /// Truncates or extends the file to `NewSize` and leaves the position at `NewSize`. Raises EOSError
  /// when the file cannot be resized.
  void SetSize(Int64 NewSize) override;

  int Handle() const noexcept { return FHandle; }

 protected:
  int FHandle;
};

/// A stream over a file it opens by name and closes when destroyed.
///
/// Modes: fmCreate creates the file or empties an existing one, open for reading and writing (with
/// fmExclusive it fails when the file exists); otherwise fmOpenRead, fmOpenWrite or fmOpenReadWrite
/// opens an existing file. The share value says what other openers may do while this stream is open:
/// fmShareDenyNone anything, fmShareDenyWrite read only, fmShareDenyRead write only,
/// fmShareExclusive and fmShareCompat nothing. Within the process this is enforced exactly, both
/// ways (an opener is refused when its own access is denied by a present stream, or when it denies
/// the access a present stream has); other processes see it through advisory flock(2) locks only.
class TFileStream : public THandleStream {
  VCL_CLASS(TFileStream, THandleStream)
 public:
  /// Opens or creates `AFileName` (see the class). `Rights` are the permission bits of a created
  /// file; 0 means 0666, both less the process's umask.
  /// Raises EFCreateError "Cannot create file \"<full path>\". <OS text>" (fmCreate) or EFOpenError
  /// "Cannot open file \"<full path>\". <OS text>" (other modes); a share conflict reads
  /// "Device or resource busy", a folder "Is a directory". fmCreate empties a file only after the
  /// share check passed.
  TFileStream(const String& AFileName, Word Mode, Cardinal Rights = 0);
  ~TFileStream() override;

  /// The name as given to the constructor.
  const String& FileName() const noexcept { return FFileName; }

 private:
  String FFileName;
  uint64_t FShareId = 0;
};

// ---- the filer: typed values in the class library's binary property-value encoding -------------

/// The one-byte tags of the binary property-value encoding.
enum class TValueType : Byte {
  vaNull = 0x00, vaList = 0x01, vaInt8 = 0x02, vaInt16 = 0x03, vaInt32 = 0x04, vaExtended = 0x05,
  vaString = 0x06, vaIdent = 0x07, vaFalse = 0x08, vaTrue = 0x09, vaBinary = 0x0A, vaSet = 0x0B,
  vaLString = 0x0C, vaNil = 0x0D, vaCollection = 0x0E, vaSingle = 0x0F, vaCurrency = 0x10, vaDate = 0x11,
  vaWString = 0x12, vaInt64 = 0x13, vaUTF8String = 0x14, vaDouble = 0x15,
};

/// The ten bytes of the 80-bit extended-precision form of `Value`: 8 bytes of significand with the
/// integer bit explicit (little-endian), then the sign in the top bit and the 15-bit exponent
/// (bias 16383). Exact for every double, subnormals included; NaN keeps its payload and is quiet.
void DoubleToExtended80(double Value, Byte (&Out)[10]) noexcept;
/// The double nearest to the 80-bit value (ties to even); too large values give infinity, too small
/// ones zero or a subnormal; unnormals are read by their value.
double Extended80ToDouble(const Byte (&In)[10]) noexcept;

class TReader;
class TWriter;
/// Reads the value of a property an object defines itself (TFiler::DefineProperty).
using TReaderProc = std::function<void(TReader&)>;
/// Writes the value of a property an object defines itself.
using TWriterProc = std::function<void(TWriter&)>;
/// Reads or writes the bytes of a binary property (TFiler::DefineBinaryProperty).
using TStreamProc = std::function<void(TStream&)>;

/// The four bytes that open a binary component stream: "TPF0".
inline constexpr char FilerSignature[4] = {'T', 'P', 'F', '0'};

/// The common base of TReader and TWriter: a stream and a buffer over it.
class TFiler : public TObject {
  VCL_CLASS(TFiler, TObject)
 public:
  TFiler(TStream& Stream, Integer BufSize);
  ~TFiler() override;
  TStream& Stream() const noexcept { return *FStream; }

  /// Offers a property whose value the object writes and reads itself, from an object's
  /// DefineProperties while a component stream runs. A writer writes the name (after the current
  /// property path) and calls WriteData when HasData is set; a reader calls ReadData when Name is
  /// the property it is reading. A filer that streams no components ignores it.
  virtual void DefineProperty(StringView Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                              bool HasData) {}
  /// The same for a property held as raw bytes: written as a binary value (tag 0x0A, a 32-bit byte
  /// count, the bytes WriteData put into a memory stream); ReadData gets a memory stream holding
  /// exactly those bytes.
  virtual void DefineBinaryProperty(StringView Name, const TStreamProc& ReadData, const TStreamProc& WriteData,
                                    bool HasData) {}

 protected:
  TStream* FStream;
  Byte* FBuffer;
  Integer FBufSize;
  Integer FBufPos = 0;
  Integer FBufEnd = 0;
};

/// Reads typed values from a stream through a read-ahead buffer.
///
/// The reader reads the stream ahead in blocks of the buffer size. When it is destroyed (or at
/// FlushBuffer) it moves the stream position back to just after the last byte it consumed, so the
/// stream can be read further.
///
/// Every length or count read from the stream is checked against the bytes that remain before
/// anything is allocated: a negative or impossible one raises EReadError "Stream read error", as does
/// the end of the data in the middle of a value. A tag that does not fit the value expected raises
/// EReadError "Invalid property value".
class TReader : public TFiler {
  VCL_CLASS(TReader, TFiler)
 public:
  TReader(TStream& Stream, Integer BufSize);
  /// Gives back the bytes read ahead (never raises).
  ~TReader() override;

  /// Reads exactly Count bytes; EReadError "Stream read error" when they are not there.
  void Read(void* Buf, Int64 Count) {
    if (Count > 0 && Count <= static_cast<Int64>(FBufEnd - FBufPos)) {
      std::memcpy(Buf, FBuffer + FBufPos, static_cast<size_t>(Count));
      FBufPos += static_cast<Integer>(Count);
    } else {
      ReadSlow(Buf, Count);
    }
  }
  /// Reads the next tag.
  TValueType ReadValue() {
    if (FBufPos < FBufEnd) return static_cast<TValueType>(FBuffer[FBufPos++]);
    Byte tag = 0;
    ReadSlow(&tag, 1);
    return static_cast<TValueType>(tag);
  }
  /// The next tag without consuming it.
  TValueType NextValue();
  /// Raises "Invalid property value" unless the next tag is `Value`, which it consumes.
  void CheckValue(TValueType Value);
  /// Tags 0x02, 0x03, 0x04 (sign-extended).
  Integer ReadInteger();
  /// 0x13 or any of the 32-bit forms.
  Int64 ReadInt64();
  /// 0x08 or 0x09.
  bool ReadBoolean();
  /// 0x05 (80-bit), 0x15 (double) or any integer form, converted.
  double ReadFloat();
  /// 0x06 and 0x0C (8-bit text in the process's code page, 1250), 0x12 (UTF-16LE), 0x14 (UTF-8).
  String ReadString();
  /// 0x01.
  void ReadListBegin();
  /// 0x00.
  void ReadListEnd();
  /// True when the next tag is the end of a list (0x00); consumes nothing.
  bool EndOfList();
  /// Reads a count or length: a 32-bit signed value in raw form. Negative, or more than the bytes that
  /// remain allow at `MinBytesPerItem` bytes each, raises "Stream read error".
  Integer ReadCount(Int64 MinBytesPerItem);
  /// Raises "Stream read error" when `Count` items of `MinBytesPerItem` bytes cannot remain
  /// (a negative count included); used before allocating for a count read elsewhere.
  void CheckCount(Int64 Count, Int64 MinBytesPerItem) {
    // what fits in the bytes already buffered needs no look at the stream
    const Int64 avail = FBufEnd - FBufPos;
    if (Count >= 0 && Count <= avail && (MinBytesPerItem <= 1 || Count <= avail / MinBytesPerItem)) return;
    CheckCountSlow(Count, MinBytesPerItem);
  }
  /// Bytes that remain (buffered plus the rest of the stream); -1 when the stream's size is unknown.
  Int64 Remaining();
  /// The position in the stream of the next byte to be consumed.
  Int64 Position();
  /// Moves the stream position back to the next byte to be consumed and empties the buffer.
  void FlushBuffer();

  // ---- the component stream's parts ----

  /// Reads the four signature bytes; EReadError "Invalid stream format" unless they are "TPF0".
  void ReadSignature();
  /// A short string without tag: a length byte and that many bytes of UTF-8.
  String ReadStr();
  /// 0x07 and its short string, or the words 0x0D "nil", 0x08 "False", 0x09 "True", 0x00 "Null".
  String ReadIdent();
  /// 0x0B and the element names up to the empty one.
  std::vector<String> ReadSet();
  /// 0x0A: a 32-bit byte count (checked against what remains) and the bytes, into AStream.
  void ReadBinary(TStream& AStream);
  /// Calls ReadData when Name is the property being read (SetPropName) and notes that it was
  /// handled.
  void DefineProperty(StringView Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(StringView Name, const TStreamProc& ReadData, const TStreamProc& WriteData,
                            bool HasData) override;
  /// The name (the last part of the dotted path) of the property being read; clears the handled
  /// mark.
  void SetPropName(StringView AName) {
    FPropName = String(AName);
    FPropHandled = false;
  }
  /// Whether a DefineProperty or DefineBinaryProperty read the property named by SetPropName.
  bool PropHandled() const noexcept { return FPropHandled; }

 protected:
  /// Reads `Count` bytes of a length read from the stream; checks it first.
  std::string ReadCheckedBytes(Int64 Count);
  [[noreturn]] static void ReadError();
  [[noreturn]] static void PropValueError();

 private:
  void ReadSlow(void* Buf, Int64 Count);
  void CheckCountSlow(Int64 Count, Int64 MinBytesPerItem);
  /// Text of `Count` 8-bit bytes in `CodePage`; the count is checked first.
  String ReadAnsiText(Int64 Count, Integer CodePage);
  bool ReadBuf();
  Int64 FStreamEnd = -1;  // the stream's size when the reader was made, -1 when unknown
  Int64 FStreamPos = 0;   // the stream position after the bytes in the buffer
  String FPropName;
  bool FPropHandled = false;
};

/// Writes typed values to a stream through a buffer.
///
/// The buffered bytes reach the stream when the buffer fills, at FlushBuffer and when the writer is
/// destroyed. FlushBuffer raises EWriteError "Stream write error" when the stream takes fewer bytes;
/// the destructor flushes too but cannot report, so callers flush explicitly before it.
class TWriter : public TFiler {
  VCL_CLASS(TWriter, TFiler)
 public:
  TWriter(TStream& Stream, Integer BufSize);
  /// Flushes what is buffered; a failure is swallowed (call FlushBuffer first to see it).
  ~TWriter() override;

  /// Raw bytes, no tag.
  void Write(const void* Buf, Int64 Count) {
    if (Count > 0 && Count <= static_cast<Int64>(FBufSize - FBufPos)) {
      std::memcpy(FBuffer + FBufPos, Buf, static_cast<size_t>(Count));
      FBufPos += static_cast<Integer>(Count);
    } else {
      WriteSlow(Buf, Count);
    }
  }
  void WriteValue(TValueType Value) { WriteRaw(static_cast<Byte>(Value)); }
  /// 0x02 for -128..127, 0x03 for -32768..32767, else 0x04.
  void WriteInteger(Integer Value);
  /// A value in the 32-bit range as WriteInteger, otherwise 0x13.
  void WriteInteger(Int64 Value);
  void WriteBoolean(bool Value);
  /// 0x05 and the 80-bit form.
  void WriteFloat(double Value);
  /// 0x12 with UTF-16LE when the UTF-8 form is not shorter than the UTF-16 form (the empty string
  /// included); else 0x14 with UTF-8 when any byte is 0x80 or above; else 0x06 (up to 255 bytes) or
  /// 0x0C.
  void WriteString(StringView Value);
  void WriteListBegin();
  void WriteListEnd();
  /// A 32-bit count in raw form (no tag).
  void WriteCount(Integer Value) { Write(&Value, 4); }
  /// Hands the buffered bytes to the stream; EWriteError when it takes fewer.
  void FlushBuffer();
  /// The stream position after everything written so far.
  Int64 Position();

  // ---- the component stream's parts ----

  /// "TPF0".
  void WriteSignature() { Write(FilerSignature, 4); }
  /// A short string without tag: a length byte and the UTF-8 bytes; EWriteError for more than 255.
  void WriteStr(StringView Value);
  /// 0x07 and the short string, except the words nil, False, True and Null (ASCII case ignored),
  /// which are their own tags (0x0D, 0x08, 0x09, 0x00).
  void WriteIdent(StringView Ident);
  /// 0x0B, each element name as a short string, then the empty one.
  void WriteSet(const std::vector<String>& Names);
  /// 0x0A, the 32-bit count and the bytes WriteData puts into a memory stream.
  void WriteBinary(const TStreamProc& WriteData);
  /// Writes the property's name after the current property path, then WriteData, when HasData.
  void DefineProperty(StringView Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(StringView Name, const TStreamProc& ReadData, const TStreamProc& WriteData,
                            bool HasData) override;
  /// The prefix of property names written now ("Title." while the properties of a column's title
  /// are written); empty at an object's own properties.
  const String& PropPath() const noexcept { return FPropPath; }
  void SetPropPath(StringView AValue) { FPropPath = String(AValue); }

 private:
  void WriteSlow(const void* Buf, Int64 Count);
  template <class T>
  void WriteRaw(T Value) {
    if (FBufSize - FBufPos >= static_cast<Integer>(sizeof(T))) {
      std::memcpy(FBuffer + FBufPos, &Value, sizeof(T));
      FBufPos += static_cast<Integer>(sizeof(T));
    } else {
      WriteSlow(&Value, sizeof(T));
    }
  }
  String FPropPath;
};

}  // namespace vcl
