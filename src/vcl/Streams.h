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
#include <type_traits>

#include "vcl/Object.h"
#include "vcl/Types.h"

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
  /// permission bits are kept; a symbolic link at that name is replaced by the file). Refused like an
  /// opener while a stream of the process denies writing to the file. Raises
  /// EFCreateError (with the OS text) when the file cannot be made, EWriteError when writing fails.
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

}  // namespace vcl
