// The class library's stream family.
#include "base/Streams.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/CodePages.h"
#include "base/Exceptions.h"
#include "base/SysError.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "os/system/SysFile.h"
#include "os/system/SysProcess.h"
#include "os/system/SysReplacingFile.h"

namespace vcl {

namespace {

// Moves bytes between memory, file handles and typed values. Read and Write may transfer less than
// asked, and ReadBuffer, WriteBuffer and CopyFrom turn them into transfers that finish or raise. A
// file stream has to enter a mutex-guarded table of open files before its file is emptied, and it
// leaves the table when destroyed. TReader and TWriter put a byte buffer in front of a stream and
// code most values as a type byte followed by data. Until FlushBuffer runs, the stream's own
// position is therefore ahead of a reader and behind a writer.
constexpr Int64 MemoryDelta = 8192;
constexpr const char16_t* SMemoryStreamError = u"Out of memory while expanding memory stream";

[[noreturn]] void RaiseOutOfMemory() { throw EStreamError(SMemoryStreamError); }

// ---- share modes -------------------------------------------------------------------------------
//
// Every open TFileStream of the process is listed with the access it has and the access it lets
// others have; an opener is refused when either side denies the other's access.

// TFileStream's own failure code (no system code) for a name that is no plain file (a pipe, socket
// or device): it is refused with "Not a regular file", without waiting for a pipe's other end.
constexpr int kNotAPlainFile = -1;

String FileErrorText(int AErr) { return AErr == kNotAPlainFile ? String(u"Not a regular file") : SysErrorMessage(AErr); }

// A file is identified by device and inode, so two different paths to one file still meet in the
// table. An Id of 0 marks an entry that was not registered.
struct ShareEntry {
  uint64_t Id;
  uint64_t Dev;
  uint64_t Ino;
  bool Read, Write;            // access of the stream
  bool ShareRead, ShareWrite;  // access it allows others
};

// A local static is built on first use, so a stream opened during static initialisation finds it
// ready.
std::mutex& ShareLock() {
  static std::mutex lock;
  return lock;
}
// Callers hold ShareLock for as long as they use the returned reference.
std::vector<ShareEntry>& ShareTable() {
  static std::vector<ShareEntry> table;
  return table;
}
// Starts at 1, which leaves 0 free to mean "not registered".
std::atomic<uint64_t> NextShareId{1};

// The test is symmetric, so the order of opening does not matter. A reader that denies writing and
// a writer that shares everything conflict, because the writer's Write meets the reader's false
// ShareWrite.
bool Conflicts(const ShareEntry& AA, const ShareEntry& AB) {
  return (AA.Read && !AB.ShareRead) || (AA.Write && !AB.ShareWrite) || (AB.Read && !AA.ShareRead) ||
         (AB.Write && !AA.ShareWrite);
}

// Adds the entry when no open stream conflicts with it; returns false otherwise.
bool RegisterShare(ShareEntry& AEntry) {
  // The search and the insertion share one lock; otherwise two conflicting openers could both pass
  // the search.
  std::lock_guard<std::mutex> guard(ShareLock());
  for (const ShareEntry& other : ShareTable())
    if (other.Dev == AEntry.Dev && other.Ino == AEntry.Ino && Conflicts(AEntry, other)) return false;
  // The Id is written into the caller's entry only on success, so a refused entry keeps its 0.
  AEntry.Id = NextShareId.fetch_add(1);
  ShareTable().push_back(AEntry);
  return true;
}

// An Id of 0 does nothing, which lets the failure path of the file stream call this whether or not
// it got as far as registering.
void UnregisterShare(uint64_t AId) {
  if (AId == 0) return;
  std::lock_guard<std::mutex> guard(ShareLock());
  auto& table = ShareTable();
  table.erase(std::remove_if(table.begin(), table.end(), [AId](const ShareEntry& AE) { return AE.Id == AId; }),
              table.end());
}

// True when some open stream of the process denies writing to the file.
bool WriteDenied(uint64_t ADev, uint64_t AIno) {
  std::lock_guard<std::mutex> guard(ShareLock());
  for (const ShareEntry& e : ShareTable())
    if (e.Dev == ADev && e.Ino == AIno && !e.ShareWrite) return true;
  return false;
}

// The advisory lock other processes see: none when everything is shared, shared when only reading
// is going on and writing is denied, exclusive otherwise. False when no lock is needed.
bool LockFor(const ShareEntry& AE, os::sys::TFileLock& AKind) {
  if (AE.ShareRead && AE.ShareWrite) return false;
  // Opening for reading with writing denied gives Shared; opening for reading and writing with the
  // same share mode gives Exclusive.
  AKind = AE.ShareRead && !AE.Write ? os::sys::TFileLock::Shared : os::sys::TFileLock::Exclusive;
  return true;
}

int CloseFd(int AFd) { return os::sys::CloseFile(AFd); }

std::string PathBytes(const String& AFileName) { return StringToUtf8(AFileName); }

// Declared ahead because the error messages of SaveToFile and TFileStream need it before its
// definition further down.
String ExpandFileName(const String& FileName);

}  // namespace

// ---- TStream -----------------------------------------------------------------------------------

Int64 TStream::Seek(Int64 Offset, Word Origin) {
  switch (Origin) {
    case soFromBeginning: return Seek(Offset, soBeginning);
    case soFromCurrent: return Seek(Offset, soCurrent);
    case soFromEnd: return Seek(Offset, soEnd);
    default: throw EStreamError(u"Invalid seek origin");
  }
}

// Loops because one Read may return less than asked. A Count of 0 or less does nothing. When the
// stream ends early the bytes already read stay consumed and the buffer is partly filled.
void TStream::ReadBuffer(void* Buffer, Int64 Count) {
  auto* p = static_cast<Byte*>(Buffer);
  while (Count > 0) {
    // Read takes a 32-bit count, so a larger request is split into pieces of at most INT_MAX
    // bytes.
    const Integer chunk = static_cast<Integer>(std::min<Int64>(Count, INT_MAX));
    const Integer got = Read(p, chunk);
    // No progress has to end the loop, or it would spin for ever at the end of the stream.
    if (got <= 0) throw EReadError(u"Stream read error");
    p += got;
    Count -= got;
  }
}

// The counterpart of ReadBuffer: short writes are continued, and a write that makes no progress
// raises. What was written before the failure stays in the stream.
void TStream::WriteBuffer(const void* Buffer, Int64 Count) {
  auto* p = static_cast<const Byte*>(Buffer);
  while (Count > 0) {
    const Integer chunk = static_cast<Integer>(std::min<Int64>(Count, INT_MAX));
    const Integer put = Write(p, chunk);
    if (put <= 0) throw EWriteError(u"Stream write error");
    p += put;
    Count -= put;
  }
}

// Returns -1 when the size is unknown. A position outside the data gives 0: with size 100 and
// position 120 the answer is 0, not -20.
Int64 StreamRemaining(TStream& Stream) {
  const Int64 size = Stream.Size();
  if (size < 0) return -1;
  const Int64 position = Stream.Position();
  return position < 0 || position >= size ? 0 : size - position;
}

// Only a known remainder of 0 gives false; the -1 of an unknown size counts as "may give more".
bool StreamMayGiveMore(TStream& Stream) {
  try {
    return StreamRemaining(Stream) != 0;
  } catch (const Exception&) {
    return true;  // a stream that cannot tell its size or position
  }
}

// Returns at most Limit bytes. Reaching the end sooner is no error here and only makes the result
// shorter; a Limit of 0 or less gives an empty result.
TBytes ReadStreamUpTo(TStream& Stream, Int64 Limit) {
  const Int64 left = StreamRemaining(Stream);
  const bool known = left >= 0;
  if (known) Limit = std::min(Limit, left);
  constexpr Int64 FirstBlock = 65536;
  TBytes result;
  Int64 got = 0;
  while (got < Limit) {
    // With a known size the buffer is sized once. Otherwise it grows to 65536, 131072, 262144 and
    // so on as data arrive, so a huge Limit does not cause a huge allocation up front.
    const Int64 room = known ? Limit : std::min(Limit, std::max(FirstBlock, got * 2));
    result.resize(static_cast<size_t>(room));
    while (got < room) {
      const Integer n = Stream.Read(result.data() + got, static_cast<Integer>(std::min<Int64>(room - got, INT_MAX)));
      if (n <= 0) break;
      got += n;
    }
    if (got < room) break;  // the end of the stream
  }
  // Cuts off the room that was allocated but not filled.
  result.resize(static_cast<size_t>(got));
  return result;
}

// With a known size, fewer bytes than promised raise. With an unknown size the data simply end
// where Read stops giving any, so a read failure looks like the end.
TBytes ReadStreamRest(TStream& Stream) {
  const Int64 left = StreamRemaining(Stream);
  TBytes bytes = ReadStreamUpTo(Stream, left >= 0 ? left : std::numeric_limits<Int64>::max());
  if (left >= 0 && static_cast<Int64>(bytes.size()) < left) throw EReadError(u"Stream read error");
  return bytes;
}

// A Count of 0 or less means the whole source from its start, and rewinds it; a positive Count
// copies from the source's current position. The result is the full count, since a shortfall
// raises.
Int64 TStream::CopyFrom(TStream& Source, Int64 Count) {
  if (Count <= 0) {
    Source.SetPosition(0);
    Count = Source.Size();
    // Covers both an empty source and one whose size comes back negative.
    if (Count <= 0) return 0;
  }
  if (&Source == this) {
    // Reading and writing move the stream's one position: written block by block, each block would
    // land on bytes not read yet. The bytes are read whole first and written where reading ended.
    const Int64 left = StreamRemaining(*this);
    // Checked before the allocation below, so a Count beyond the data raises without reserving
    // memory for it.
    if (left >= 0 && left < Count) throw EReadError(u"Stream read error");
    TBytes bytes(static_cast<size_t>(Count));
    ReadBuffer(bytes.data(), Count);
    WriteBuffer(bytes.data(), Count);
    return Count;
  }
  constexpr Int64 MaxBufSize = 0x10000;
  // A copy of 100000 bytes uses a 65536-byte buffer and runs in blocks of 65536 and 34464; a
  // smaller copy allocates only its own size.
  std::vector<Byte> buffer(static_cast<size_t>(std::min(Count, MaxBufSize)));
  const Int64 result = Count;
  while (Count > 0) {
    const Int64 n = std::min<Int64>(Count, static_cast<Int64>(buffer.size()));
    Source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    Count -= n;
  }
  return result;
}

// Finds the size by seeking to the end and then back to where the stream stood. When Seek reports
// -1 for the end, that -1 is returned, and StreamRemaining takes it as an unknown size.
Int64 TStream::Size() {
  const Int64 pos = Seek(0, soCurrent);
  const Int64 end = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return end;
}

void TStream::SetSize(Int64) { throw EStreamError(u"Cannot change the size of this stream"); }

// ---- TCustomMemoryStream -----------------------------------------------------------------------

Integer TCustomMemoryStream::Read(void* Buffer, Integer Count) {
  // Seek can leave the position before the start or past the end; both give 0 here, and the
  // subtraction below stays positive.
  if (FPosition < 0 || Count <= 0 || FPosition >= FSize) return 0;
  const Int64 n = std::min<Int64>(Count, FSize - FPosition);
  std::memcpy(Buffer, FMemory + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return static_cast<Integer>(n);
}

// The target is not clamped to the data. Reads outside the data return 0, and a TMemoryStream
// write past the end fills the gap with zeros.
Int64 TCustomMemoryStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  Int64 base = 0;
  switch (Origin) {
    case soBeginning: base = 0; break;
    case soCurrent: base = FPosition; break;
    case soEnd: base = FSize; break;
    default: throw EStreamError(u"Invalid seek origin");
  }
  Int64 target = 0;
  // On overflow the old position is kept and -1 is returned.
  if (__builtin_add_overflow(base, Offset, &target)) return -1;
  FPosition = target;
  return FPosition;
}

// Accepts nothing, so WriteBuffer on such a stream raises EWriteError.
Integer TCustomMemoryStream::Write(const void*, Integer) { return 0; }

// Saves from the first byte whatever the current position is, and leaves that position alone.
void TCustomMemoryStream::SaveToStream(TStream& Stream) {
  if (FSize > 0) Stream.WriteBuffer(FMemory, FSize);
}

// Checks the target, writes everything to a TReplacingFile, closes it and only then installs it; a
// failure at one of these steps raises before the next is taken.
void TCustomMemoryStream::SaveToFile(const String& FileName) {
  const std::string target = PathBytes(FileName);
  auto createError = [&](int AErr) -> EFCreateError {
    return EFCreateError(u"Cannot create file \"" + ExpandFileName(FileName) + u"\". " + FileErrorText(AErr));
  };

  os::sys::FileStat old;
  const bool exists = os::sys::StatPath(target.c_str(), old) == 0;
  if (exists && old.IsDirectory) throw createError(EISDIR);
  // A pipe, socket or device is no file to replace, as for the file stream.
  if (exists && !old.IsRegular) throw createError(kNotAPlainFile);
  // Replacing the file counts as writing to it, so it is refused while a file stream of this
  // process denies writing.
  if (exists && WriteDenied(old.Device, old.Inode)) throw createError(EBUSY);

  os::sys::TReplacingFile file;
  if (const int err = file.Create(target, 0666)) throw createError(err);
  // The new file takes over the permissions of the one it replaces. The result is not checked, so
  // a failure here does not stop the save.
  if (exists) os::sys::SetFilePermissions(file.Handle(), old.Permissions);
  THandleStream out(file.Handle());
  SaveToStream(out);
  // Closing comes before Install and is checked, so a file whose close failed is not put in place.
  if (file.Close(true) != 0) throw EWriteError(u"Stream write error");
  if (const int err = file.Install(true)) throw createError(err);
}

// ---- TMemoryStream -----------------------------------------------------------------------------

TMemoryStream::~TMemoryStream() { Clear(); }

// Returns the block for the wanted capacity and rounds NewCapacity up to a multiple of 8192: 10000
// becomes 16384. A request equal to the current size is left exact, which allows trimming. The
// fields are not changed here; ApplyCapacity stores the result.
void* TMemoryStream::Realloc(Int64& NewCapacity) {
  if (NewCapacity < 0 || NewCapacity > MaxSize) RaiseOutOfMemory();
  if (NewCapacity > 0 && NewCapacity != Size())
    NewCapacity = (NewCapacity + (MemoryDelta - 1)) & ~(MemoryDelta - 1);
  if (NewCapacity == FCapacity) return Memory();
  // Zero is handled by free, since what realloc does with a size of 0 differs between libraries.
  if (NewCapacity == 0) {
    std::free(Memory());
    return nullptr;
  }
  void* block = std::realloc(Memory(), static_cast<size_t>(NewCapacity));
  // A failed realloc leaves the old block valid and nothing has been stored yet, so the stream
  // keeps its contents when this raises.
  if (block == nullptr) RaiseOutOfMemory();
  return block;
}

// Raises the request to at least the current size, so setting the capacity cannot cut off data.
void TMemoryStream::SetCapacity(Int64 NewCapacity) { ApplyCapacity(std::max(NewCapacity, Size())); }

void TMemoryStream::ApplyCapacity(Int64 NewCapacity) {
  Int64 capacity = NewCapacity;
  void* block = Realloc(capacity);
  // The size is cut to the new capacity, which keeps it from reaching beyond the block. Realloc
  // may raise, so both fields are set after it.
  SetPointer(block, std::min(Size(), capacity));
  FCapacity = capacity;
}

// Does nothing while the capacity suffices; Size itself is left to the caller.
void TMemoryStream::GrowTo(Int64 NeededSize, bool Geometric) {
  if (NeededSize > MaxSize) RaiseOutOfMemory();
  if (NeededSize <= FCapacity) return;
  Int64 wanted = NeededSize;
  // Growing by at least a quarter keeps many small writes from reallocating each time. With a
  // capacity of 81920 and 81921 bytes needed, 102400 is asked for and Realloc rounds it to 106496.
  if (Geometric) wanted = std::max(wanted, std::min(MaxSize, FCapacity + FCapacity / 4));
  SetCapacity(wanted);
}

// Makes Count bytes at the current position part of the stream and returns their address. The
// position does not move, and newly added bytes from there on are uninitialised until the caller
// fills them. The address holds only until the block is next resized.
Byte* TMemoryStream::Reserve(Int64 Count, bool AGeometric) {
  // Compared by subtraction because FPosition + Count could overflow.
  if (FPosition > MaxSize - Count) RaiseOutOfMemory();
  const Int64 end = FPosition + Count;
  const Int64 oldSize = Size();
  if (end > oldSize) {
    GrowTo(end, AGeometric);
    auto* mem = static_cast<Byte*>(Memory());
    // After a seek past the end, the bytes between the old end and the position would otherwise be
    // whatever the allocator left there.
    if (FPosition > oldSize) std::memset(mem + oldSize, 0, static_cast<size_t>(FPosition - oldSize));
    SetPointer(mem, end);
  }
  return static_cast<Byte*>(Memory()) + FPosition;
}

// Buffer must not point into this stream's own block, because Reserve may move the block before
// the copy is made.
Integer TMemoryStream::Write(const void* Buffer, Integer Count) {
  if (FPosition < 0 || Count <= 0) return 0;
  std::memcpy(Reserve(Count, true), Buffer, static_cast<size_t>(Count));
  FPosition += Count;
  return Count;
}

// Grows only to the size needed, apart from the rounding in Realloc, for callers that know the
// length beforehand. The caller fills the bytes and moves the position itself.
Byte* TMemoryStream::WriteRoom(Int64 Count) {
  if (FPosition < 0 || Count < 0) RaiseOutOfMemory();
  return Reserve(Count, false);
}

// Growth adds zero bytes; shrinking drops the tail and may release memory. The position is pulled
// back only if it would lie past the new end.
void TMemoryStream::SetSize(Int64 NewSize) {
  if (NewSize < 0) throw EStreamError(u"Cannot change the size of this stream");
  if (NewSize > MaxSize) RaiseOutOfMemory();
  const Int64 oldSize = Size();
  if (NewSize > oldSize) {
    ApplyCapacity(NewSize);
    auto* mem = static_cast<Byte*>(Memory());
    std::memset(mem + oldSize, 0, static_cast<size_t>(NewSize - oldSize));
    SetPointer(mem, NewSize);
  } else if (NewSize < oldSize) {
    ApplyCapacity(NewSize);
    // Needed because the capacity is rounded. Shrinking 20000 bytes to 10000 leaves a capacity of
    // 16384, and ApplyCapacity alone would set the size to 16384.
    SetPointer(Memory(), NewSize);
  }
  if (FPosition > NewSize) FPosition = NewSize;
}

// Goes to ApplyCapacity directly, as the destructor relies on this to free the block. The position
// returns to 0.
void TMemoryStream::Clear() {
  SetPointer(Memory(), 0);
  ApplyCapacity(0);
  FPosition = 0;
}

// Replaces the contents with the whole source, read from its start. A source that reports a
// negative size makes SetSize raise before anything is read.
void TMemoryStream::LoadFromStream(TStream& Stream) {
  Stream.SetPosition(0);
  const Int64 count = Stream.Size();
  SetSize(count);
  if (count != 0) Stream.ReadBuffer(Memory(), count);
}

void TMemoryStream::LoadFromFile(const String& FileName) {
  // Denying writes keeps other file streams of the process from changing the file between taking
  // its size and reading it.
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

// ---- TBytesStream ------------------------------------------------------------------------------

TBytesStream::TBytesStream(const TBytes& ABytes) {
  if (!ABytes.empty()) {
    SetSize(static_cast<Int64>(ABytes.size()));
    std::memcpy(Memory(), ABytes.data(), ABytes.size());
  }
}

// Returns a copy, independent of the stream's block. The cast is there because Size is not a const
// method.
TBytes TBytesStream::Bytes() const {
  const auto* mem = static_cast<const Byte*>(Memory());
  const Int64 size = const_cast<TBytesStream*>(this)->Size();
  return mem ? TBytes(mem, mem + size) : TBytes();
}

// ---- THandleStream -----------------------------------------------------------------------------

Integer THandleStream::Read(void* Buffer, Integer Count) {
  // A system error and the end of the file both return 0, so callers cannot tell them apart and
  // ReadBuffer raises EReadError for either.
  if (Count <= 0) return 0;
  size_t got = 0;
  return os::sys::ReadFile(FHandle, Buffer, static_cast<size_t>(Count), got) == 0 ? static_cast<Integer>(got) : 0;
}

// Returns what was written even when the system reported an error. WriteBuffer then tries the rest
// and raises once nothing more goes through.
Integer THandleStream::Write(const void* Buffer, Integer Count) {
  if (Count <= 0) return 0;
  size_t done = 0;
  os::sys::WriteFile(FHandle, Buffer, static_cast<size_t>(Count), done);  // a failure shows as a short count
  return static_cast<Integer>(done);
}

Int64 THandleStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  os::sys::TSeekFrom from = os::sys::TSeekFrom::Begin;
  switch (Origin) {
    case soBeginning: from = os::sys::TSeekFrom::Begin; break;
    case soCurrent: from = os::sys::TSeekFrom::Current; break;
    case soEnd: from = os::sys::TSeekFrom::End; break;
    default: throw EStreamError(u"Invalid seek origin");
  }
  int64_t position = -1;
  os::sys::SeekFile(FHandle, Offset, from, position);  // -1 on failure
  return static_cast<Int64>(position);
}

void THandleStream::SetSize(Int64 NewSize) {
  if (NewSize < 0) RaiseLastOSError(EINVAL);
  if (const int err = os::sys::TruncateFile(FHandle, NewSize)) RaiseLastOSError(err);
  // Leaves the position at the new end, whereas TMemoryStream::SetSize moves it only when it lies
  // beyond the end.
  Seek(NewSize, soBeginning);
}

// ---- TFileStream -------------------------------------------------------------------------------

TFileStream::TFileStream(const String& AFileName, Word Mode, Cardinal Rights)
    : THandleStream(-1), FFileName(AFileName) {
  // The whole fmCreate pattern has to be present; a mode that has only some of its bits is an
  // open.
  const bool create = (Mode & fmCreate) == fmCreate;
  // Raises on every path, so the code after a call to it does not run.
  auto fail = [&](int AErr) {
    const String text = u"\". " + FileErrorText(AErr);
    if (create) throw EFCreateError(u"Cannot create file \"" + ExpandFileName(AFileName) + text);
    throw EFOpenError(u"Cannot open file \"" + ExpandFileName(AFileName) + text);
  };

  // Starts with Id 0 and with nothing shared; the switch below only adds permissions.
  ShareEntry share{};
  const Word access = Mode & 0x0003;
  if (create) {
    share.Read = share.Write = true;
  } else {
    // The two access bits can also hold 3, which is none of the open modes.
    if (access == 3) fail(EINVAL);
    share.Read = access != fmOpenWrite;
    share.Write = access != fmOpenRead;
  }
  switch (Mode & 0x00F0) {
    // Compatibility mode is treated as exclusive: both share flags stay false.
    case fmShareCompat:
    case fmShareExclusive: break;
    case fmShareDenyWrite: share.ShareRead = true; break;
    case fmShareDenyRead: share.ShareWrite = true; break;
    case fmShareDenyNone: share.ShareRead = share.ShareWrite = true; break;
    default: fail(EINVAL);
  }

  const std::string path = PathBytes(AFileName);
  unsigned flags = 0;
  if (create) {
    // Emptied only after the share check, so a refused opener cannot destroy another's data.
    flags = os::sys::ofReadWrite | os::sys::ofCreate | ((Mode & fmExclusive) ? os::sys::ofExclusive : 0u);
  } else {
    // Without the flag the open of a pipe would wait for its other end; the flag changes nothing
    // for a plain file, and the kind is checked on the open file below.
    flags = (share.Read && share.Write ? os::sys::ofReadWrite : share.Write ? os::sys::ofWrite : os::sys::ofRead) |
            os::sys::ofNonBlock;
  }
  // Zero stands for the default 0666; other values are cut to the twelve permission bits.
  const uint32_t rights = Rights == 0 ? 0666 : (Rights & 07777);
  int fd = -1;
  if (const int openError = os::sys::OpenFile(path.c_str(), flags, rights, fd))
    fail(openError == ENXIO && !create ? kNotAPlainFile : openError);  // a pipe nobody reads

  os::sys::FileStat st;
  // Kind and identity are taken from the open descriptor, so they describe the file that was
  // really opened even if the path has changed meanwhile.
  int err = os::sys::StatFile(fd, st);
  if (err == 0) {
    if (st.IsDirectory) {
      err = EISDIR;
    } else if (!st.IsRegular) {
      err = kNotAPlainFile;  // a pipe, socket or device: no file to read, write or empty
    } else {
      share.Dev = st.Device;
      share.Ino = st.Inode;
      if (!RegisterShare(share)) err = EBUSY;
    }
  }
  os::sys::TFileLock lock{};
  if (err == 0 && LockFor(share, lock)) {
    // The lock covers other processes, as the table covers only this one. The attempt does not
    // wait, and a lock held elsewhere is reported as EBUSY, like a conflict in the table.
    err = os::sys::TryLockFile(fd, lock);
    if (err == EWOULDBLOCK) err = EBUSY;
  }
  // Runs only once both the table and the lock have let this opener in. With fmExclusive the file
  // was just created, so there is nothing to cut.
  if (err == 0 && create && !(Mode & fmExclusive)) err = os::sys::TruncateFile(fd, 0);
  if (err != 0) {
    // The destructor does not run when a constructor raises, so the entry and the descriptor are
    // released here.
    UnregisterShare(share.Id);
    CloseFd(fd);
    fail(err);
  }
  FHandle = fd;
  FShareId = share.Id;
}

TFileStream::~TFileStream() {
  // The entry goes while the descriptor is still open, so the table does not name an inode that
  // the system may already have given to another file.
  UnregisterShare(FShareId);
  if (FHandle >= 0) CloseFd(FHandle);
}

// ---- file names --------------------------------------------------------------------------------

namespace {

// The name made absolute against the current folder, "." and ".." steps removed (for messages).
String ExpandFileName(const String& FileName) {
  if (FileName.empty()) return String();
  std::string path = StringToUtf8(FileName);
  // Works on the text alone: from /home/x, the name ../y becomes /home/x/../y and then /home/y.
  // Symbolic links are not followed.
  if (path[0] != '/') path = os::sys::CurrentDirectory() + "/" + path;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    if (part == "..") {
      // A ".." at the root has nothing to remove and is ignored.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    start = slash + 1;
  }
  if (parts.empty()) return String(u"/");
  std::string result;
  for (const std::string& part : parts) result.append("/").append(part);
  return Utf8ToString(result);
}

}  // namespace

// ---- 80-bit extended form ----------------------------------------------------------------------

void DoubleToExtended80(double Value, Byte (&Out)[10]) noexcept {
  uint64_t bits = 0;
  std::memcpy(&bits, &Value, 8);
  const bool negative = (bits >> 63) != 0;
  const int exp11 = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
  uint64_t significand = 0;
  int exp15 = 0;
  if (exp11 == 0x7FF) {
    exp15 = 0x7FFF;
    // The wide format stores the leading one bit that a double only implies. It goes to bit 63,
    // and the 52 fraction bits move up by 11 to sit right below it.
    significand = (uint64_t(1) << 63) | (fraction << 11);
    if (fraction != 0) significand |= uint64_t(1) << 62;  // a NaN stays a quiet NaN
  } else if (exp11 == 0) {
    if (fraction != 0) {  // subnormal double: normal in the wider exponent range
      // The smallest subnormal has fraction 1, so top is 0, the exponent field becomes 15309 and
      // the one bit moves to bit 63.
      const int top = 63 - __builtin_clzll(fraction);  // 0..51
      exp15 = top - 1074 + 16383;
      significand = fraction << (63 - top);
    }
  } else {
    // Replaces the bias 1023 by 16383. For 1.0 the field goes from 1023 to 16383, and the ten
    // bytes end in 80 FF 3F after seven zeros.
    exp15 = exp11 - 1023 + 16383;
    significand = (uint64_t(1) << 63) | (fraction << 11);
  }
  // Shifting instead of copying puts the low byte first on any host.
  for (int i = 0; i < 8; ++i) Out[i] = static_cast<Byte>(significand >> (8 * i));
  const uint16_t se = static_cast<uint16_t>((negative ? 0x8000 : 0) | exp15);
  Out[8] = static_cast<Byte>(se & 0xFF);
  Out[9] = static_cast<Byte>(se >> 8);
}

double Extended80ToDouble(const Byte (&In)[10]) noexcept {
  uint64_t m = 0;
  for (int i = 7; i >= 0; --i) m = (m << 8) | In[i];
  const uint16_t se = static_cast<uint16_t>(In[8] | (In[9] << 8));
  const bool negative = (se & 0x8000) != 0;
  const int exp15 = se & 0x7FFF;
  double result;
  if (exp15 == 0x7FFF) {
    // The shift drops the explicit integer bit; if nothing else is set the value is an infinity.
    if ((m << 1) == 0) {
      result = std::numeric_limits<double>::infinity();
    } else {  // NaN: keep the top of the payload
      uint64_t bits = (uint64_t(0x7FF) << 52) | ((m >> 11) & ((uint64_t(1) << 52) - 1));
      // The quiet bit also keeps the result a NaN when the kept part of the payload is zero.
      bits |= uint64_t(1) << 51;
      std::memcpy(&result, &bits, 8);
    }
  } else if (m == 0) {
    result = 0.0;
  } else {
    // value = m * 2^(E - 63); a zero exponent field means E = -16382 without an integer bit
    const int E = (exp15 == 0 ? 1 : exp15) - 16383;
    // Counting the leading zeros also handles a significand whose top bit is not set.
    const int topExp = E - __builtin_clzll(m);  // exponent of the leading one bit
    // A value just below 2^1024 passes this test and can still round up to infinity in the next
    // branch.
    if (topExp > 1023) {
      result = std::numeric_limits<double>::infinity();
    } else if (topExp >= -1022) {
      // (double)m rounds to 53 bits (to nearest, ties to even); the scaling is then exact
      result = std::ldexp(static_cast<double>(m), E - 63);
    } else {
      // subnormal result: round to a multiple of 2^-1074 by hand, ties to even
      const int shift = -1011 - E;  // bits of m below 2^-1074
      // q counts units of 2^-1074. The value is m * 2^(E - 63), so m has to move right by -1011 -
      // E bits; for m = 2^63 and E = -1074 that is 63, and q is 1.
      uint64_t q;
      if (shift <= 0) {
        q = m << (-shift);
      } else if (shift > 64) {
        // Less than half of the smallest unit is left, so it rounds to zero.
        q = 0;
      } else {
        // Shifting a 64-bit value by 64 is undefined in C++, so that case is spelled out here and
        // in the next line.
        const uint64_t kept = shift == 64 ? 0 : m >> shift;
        const uint64_t rest = shift == 64 ? m : m & ((uint64_t(1) << shift) - 1);
        const uint64_t half = uint64_t(1) << (shift - 1);
        q = kept;
        // Rounding up may carry q to 2^52, which is then the smallest normal double and still
        // comes out right.
        if (rest > half || (rest == half && (kept & 1) != 0)) ++q;
      }
      result = std::ldexp(static_cast<double>(q), -1074);
    }
  }
  // The sign is applied last, so a negative zero keeps it.
  return negative ? -result : result;
}

// ---- TFiler, TReader, TWriter ------------------------------------------------------------------

namespace {
constexpr const char16_t* SReadError = u"Stream read error";
constexpr const char16_t* SInvalidPropertyValue = u"Invalid property value";
}  // namespace

// A size of 0 or less falls back to 4096, so the buffer has room for at least one byte.
TFiler::TFiler(TStream& Stream, Integer BufSize)
    : FStream(&Stream), FBuffer(nullptr), FBufSize(BufSize > 0 ? BufSize : 4096) {
  FBuffer = new Byte[static_cast<size_t>(FBufSize)];
}

TFiler::~TFiler() { delete[] FBuffer; }

// Notes the stream's position and end so that Remaining need not ask the stream again. An
// FStreamEnd of -1 means the length is unknown, and FStreamPos is then not kept up to date.
TReader::TReader(TStream& Stream, Integer BufSize) : TFiler(Stream, BufSize) {
  try {
    FStreamPos = Stream.Position();
    FStreamEnd = Stream.Size();
    if (FStreamPos < 0 || FStreamEnd < 0) FStreamEnd = -1;
  } catch (const Exception&) {
    FStreamEnd = -1;  // a stream that cannot tell its size: lengths are checked as data arrive
  }
}

// Gives unread bytes back to the stream. Exceptions are swallowed because one leaving a destructor
// would end the program.
TReader::~TReader() {
  try {
    FlushBuffer();
  } catch (...) {
  }
}

void TReader::ReadError() { throw EReadError(SReadError); }
void TReader::PropValueError() { throw EReadError(SInvalidPropertyValue); }

// Overwrites the buffer, so it may be called only when all its bytes are used up. False means that
// no more data came.
bool TReader::ReadBuf() {
  const Integer got = FStream->Read(FBuffer, FBufSize);
  FBufPos = 0;
  FBufEnd = got > 0 ? got : 0;
  if (FBufEnd > 0 && FStreamEnd >= 0) FStreamPos += FBufEnd;
  return FBufEnd > 0;
}

// Moves the stream back over what was read ahead, so that other code can go on where this reader
// stopped. With 4096 bytes buffered and 100 used, it seeks by -3996.
void TReader::FlushBuffer() {
  const Integer unread = FBufEnd - FBufPos;
  // Emptied before the seek, so if Seek raises, the destructor does not repeat it.
  FBufPos = FBufEnd = 0;
  if (unread != 0) {
    FStream->Seek(-static_cast<Int64>(unread), soCurrent);
    if (FStreamEnd >= 0) FStreamPos -= unread;
  }
}

Int64 TReader::Remaining() {
  if (FStreamEnd < 0) return -1;
  // Unread buffer bytes plus what the stream still holds. With an end at 10000, 4096 bytes fetched
  // and 100 used, that is 3996 + 5904 = 9900.
  return (FBufEnd - FBufPos) + std::max<Int64>(0, FStreamEnd - FStreamPos);
}

Int64 TReader::Position() { return FStream->Position() - (FBufEnd - FBufPos); }

// Takes what the buffer holds, refills it and repeats, so a value may straddle two fills. It
// raises when the data run out, with the first part already copied.
void TReader::ReadSlow(void* Buf, Int64 Count) {
  auto* out = static_cast<Byte*>(Buf);
  while (Count > 0) {
    if (FBufPos == FBufEnd && !ReadBuf()) ReadError();
    const Int64 n = std::min<Int64>(Count, FBufEnd - FBufPos);
    std::memcpy(out, FBuffer + FBufPos, static_cast<size_t>(n));
    FBufPos += static_cast<Integer>(n);
    out += n;
    Count -= n;
  }
}

// Rejects a count from the data before memory is allocated for it. When the length is unknown,
// only negative counts are caught.
void TReader::CheckCountSlow(Int64 Count, Int64 MinBytesPerItem) {
  if (Count < 0) ReadError();
  if (MinBytesPerItem <= 0) return;
  const Int64 left = Remaining();
  // Dividing avoids the overflow that Count * MinBytesPerItem could cause. With 10 bytes left and
  // 4 per item, at most 2 items pass.
  if (left >= 0 && Count > left / MinBytesPerItem) ReadError();
}

Integer TReader::ReadCount(Int64 MinBytesPerItem) {
  int32_t n = 0;
  Read(&n, 4);
  CheckCount(n, MinBytesPerItem);
  return n;
}

std::string TReader::ReadCheckedBytes(Int64 Count) {
  CheckCount(Count, 1);
  std::string bytes;
  if (Remaining() >= 0) {
    // CheckCount has already shown that this many bytes are there, so a single allocation is
    // enough.
    bytes.resize(static_cast<size_t>(Count));
    Read(bytes.data(), Count);
    return bytes;
  }
  // size unknown: grow only as the data really arrive
  constexpr Int64 Chunk = 65536;
  // A false length of two billion thus costs one 64 KB block before Read raises, not the full
  // allocation.
  while (Count > 0) {
    const Int64 n = std::min(Count, Chunk);
    const size_t at = bytes.size();
    bytes.resize(at + static_cast<size_t>(n));
    Read(bytes.data() + at, n);
    Count -= n;
  }
  return bytes;
}

String TReader::ReadAnsiText(Int64 Count, Integer CodePage) {
  CheckCount(Count, 1);
  // Text that does not lie wholly in the buffer is collected first, so that a multi-byte character
  // is not cut at a refill.
  if (Count > FBufEnd - FBufPos) return TEncoding::Shared(CodePage).GetString(ReadCheckedBytes(Count));
  // decoded straight from the buffer; the code pages of the stream agree with ASCII below 0x80
  const Byte* p = FBuffer + FBufPos;
  const auto n = static_cast<size_t>(Count);
  size_t i = 0;
  while (i < n && p[i] < 0x80) ++i;
  // Plain ASCII is widened byte by byte and needs no decoder.
  String text = i == n ? String(p, p + n) : TEncoding::Shared(CodePage).GetString(p, n);
  FBufPos += static_cast<Integer>(Count);
  return text;
}

// Looks at the next type byte without using it up, so the reading method that follows can read it
// again.
TValueType TReader::NextValue() {
  const TValueType v = ReadValue();
  --FBufPos;  // the byte just read is still in the buffer
  return v;
}

void TReader::CheckValue(TValueType Value) {
  if (ReadValue() != Value) {
    // Puts the type byte back before raising, so the position stays at the value that did not fit.
    // The default branches of the other read methods do the same.
    --FBufPos;
    PropValueError();
  }
}

// The signed locals extend the sign of the shorter forms. A vaInt64 value is refused; ReadInt64
// takes it.
Integer TReader::ReadInteger() {
  switch (ReadValue()) {
    case TValueType::vaInt8: { int8_t v; Read(&v, 1); return v; }
    case TValueType::vaInt16: { int16_t v; Read(&v, 2); return v; }
    case TValueType::vaInt32: { int32_t v; Read(&v, 4); return v; }
    default:
      --FBufPos;
      PropValueError();
  }
}

Int64 TReader::ReadInt64() {
  // Only peeks, because ReadInteger reads the type byte itself.
  if (NextValue() == TValueType::vaInt64) {
    ReadValue();
    int64_t v;
    Read(&v, 8);
    return v;
  }
  return ReadInteger();
}

bool TReader::ReadBoolean() {
  switch (ReadValue()) {
    case TValueType::vaFalse: return false;
    case TValueType::vaTrue: return true;
    default:
      --FBufPos;
      PropValueError();
  }
}

// Integers are accepted too. Those beyond 2^53 may be rounded, as a double has 53 significant
// bits.
double TReader::ReadFloat() {
  const TValueType v = NextValue();
  if (v == TValueType::vaExtended) {
    ReadValue();
    Byte ext[10];
    Read(ext, 10);
    return Extended80ToDouble(ext);
  }
  if (v == TValueType::vaDouble) {
    ReadValue();
    double d;
    Read(&d, 8);
    return d;
  }
  return static_cast<double>(ReadInt64());
}

// Accepts the four forms that WriteString produces. Lengths count bytes, except for vaWString,
// where they count UTF-16 units.
String TReader::ReadString() {
  switch (ReadValue()) {
    case TValueType::vaString: {
      Byte n = 0;
      Read(&n, 1);
      return ReadAnsiText(n, 0);
    }
    case TValueType::vaLString: {
      int32_t n = 0;
      Read(&n, 4);
      return ReadAnsiText(n, kSystemAnsiCodePage);
    }
    case TValueType::vaUTF8String: {
      int32_t n = 0;
      Read(&n, 4);
      CheckCount(n, 1);
      if (n <= FBufEnd - FBufPos) {  // decoded straight from the buffer
        const auto* p = reinterpret_cast<const char*>(FBuffer + FBufPos);
        String text = Utf8ToString(std::string_view(p, static_cast<size_t>(n)));
        FBufPos += n;
        return text;
      }
      return Utf8ToString(ReadCheckedBytes(n));
    }
    case TValueType::vaWString: {
      int32_t n = 0;
      Read(&n, 4);
      // Each unit takes two bytes, so the count is checked against half of what is left before the
      // text is allocated.
      CheckCount(n, 2);
      String text(static_cast<size_t>(n), u'\0');
      Read(text.data(), Int64(n) * 2);
      if constexpr (std::endian::native == std::endian::big)
        for (auto& c : text) c = static_cast<Char>((c >> 8) | (c << 8));
      return text;
    }
    default:
      --FBufPos;
      PropValueError();
  }
}

void TReader::ReadListBegin() { CheckValue(TValueType::vaList); }
void TReader::ReadListEnd() { CheckValue(TValueType::vaNull); }
// Only peeks, so ReadListEnd still has to be called to use up the end mark.
bool TReader::EndOfList() { return NextValue() == TValueType::vaNull; }

TWriter::TWriter(TStream& Stream, Integer BufSize) : TFiler(Stream, BufSize) {}

// A failed write is swallowed here; a caller that has to know about it calls FlushBuffer before
// the writer is destroyed.
TWriter::~TWriter() {
  try {
    FlushBuffer();
  } catch (...) {
  }
}

void TWriter::FlushBuffer() {
  const Integer n = FBufPos;
  // Reset before the write, so bytes whose write raised are dropped and not sent again by the
  // destructor.
  FBufPos = 0;
  if (n > 0) FStream->WriteBuffer(FBuffer, n);
}

Int64 TWriter::Position() { return FStream->Position() + FBufPos; }

// The buffer is flushed only when it is full and more bytes are waiting, so a write that just
// fills it stays pending.
void TWriter::WriteSlow(const void* Buf, Int64 Count) {
  const auto* in = static_cast<const Byte*>(Buf);
  while (Count > 0) {
    if (FBufPos == FBufSize) FlushBuffer();
    const Int64 n = std::min<Int64>(Count, FBufSize - FBufPos);
    std::memcpy(FBuffer + FBufPos, in, static_cast<size_t>(n));
    FBufPos += static_cast<Integer>(n);
    in += n;
    Count -= n;
  }
}

// Uses the shortest form that holds the value: 100 takes vaInt8, 200 takes vaInt16 and 40000 takes
// vaInt32.
void TWriter::WriteInteger(Integer Value) {
  if (Value >= -128 && Value <= 127) {
    WriteValue(TValueType::vaInt8);
    WriteRaw(static_cast<int8_t>(Value));
  } else if (Value >= -32768 && Value <= 32767) {
    WriteValue(TValueType::vaInt16);
    WriteRaw(static_cast<int16_t>(Value));
  } else {
    WriteValue(TValueType::vaInt32);
    WriteRaw(static_cast<int32_t>(Value));
  }
}

void TWriter::WriteInteger(Int64 Value) {
  // Values in the 32-bit range take the shorter forms, which ReadInteger can read as well.
  if (Value >= INT32_MIN && Value <= INT32_MAX) {
    WriteInteger(static_cast<Integer>(Value));
  } else {
    WriteValue(TValueType::vaInt64);
    WriteRaw(static_cast<int64_t>(Value));
  }
}

void TWriter::WriteBoolean(bool Value) { WriteValue(Value ? TValueType::vaTrue : TValueType::vaFalse); }

// The ten-byte form holds a double exactly, so ReadFloat gets the same number back.
void TWriter::WriteFloat(double Value) {
  WriteValue(TValueType::vaExtended);
  Byte ext[10];
  DoubleToExtended80(Value, ext);
  Write(ext, 10);
}

namespace {

/// The UTF-8 length of `Value` as StringToUtf8 gives it (an unpaired surrogate takes the three bytes
/// of U+FFFD), whether any unit lies outside ASCII and whether any surrogate stands unpaired.
size_t Utf8Length(StringView Value, bool& NonAscii, bool& LoneSurrogate) noexcept {
  const size_t n = Value.size();
  size_t len = 0;
  bool high = false;
  bool lone = false;
  for (size_t i = 0; i < n; ++i) {
    const Char c = Value[i];
    if (c < 0x80) {
      ++len;
      continue;
    }
    high = true;
    if (c < 0x800) {
      // A lead unit counts as half of a pair only if a trail unit follows; the pair takes four
      // bytes and both units are passed over.
      len += 2;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && Value[i + 1] >= 0xDC00 && Value[i + 1] <= 0xDFFF) {
      len += 4;
      ++i;
    } else {
      if (c >= 0xD800 && c <= 0xDFFF) lone = true;
      len += 3;
    }
  }
  NonAscii = high;
  LoneSurrogate = lone;
  return len;
}

}  // namespace

// Picks the form by size and content. "abc" goes as vaString; U+00E9 alone needs 2 bytes either
// way and goes as vaWString; "a" followed by U+00E9 needs 3 bytes against 4 and goes as
// vaUTF8String. An empty text meets 0 >= 0 and goes as vaWString with length 0.
void TWriter::WriteString(StringView Value) {
  const size_t units = Value.size();
  if (units > static_cast<size_t>(INT32_MAX) / 2)
    throw EWriteError(u"Stream write error");  // a length that the 32-bit field cannot carry
  bool nonAscii = false;
  bool loneSurrogate = false;
  const size_t bytes = Utf8Length(Value, nonAscii, loneSurrogate);
  if (bytes > static_cast<size_t>(INT32_MAX)) throw EWriteError(u"Stream write error");
  // UTF-8 has no form for a surrogate without its partner: such a text goes as UTF-16, unit for
  // unit, or it would come back with a replacement character in its place.
  if (bytes >= 2 * units || loneSurrogate) {
    WriteValue(TValueType::vaWString);
    WriteRaw(static_cast<int32_t>(units));
    if constexpr (std::endian::native == std::endian::little) {
      Write(Value.data(), static_cast<Int64>(units) * 2);
    } else {
      for (Char c : Value) WriteRaw(static_cast<uint16_t>((c >> 8) | (c << 8)));
    }
    return;
  }
  if (nonAscii) {
    WriteValue(TValueType::vaUTF8String);
    WriteRaw(static_cast<int32_t>(bytes));
  } else if (bytes <= 255) {
    // The length of vaString is a single byte, so longer ASCII text needs the 32-bit length of
    // vaLString.
    WriteValue(TValueType::vaString);
    WriteRaw(static_cast<Byte>(bytes));
  } else {
    WriteValue(TValueType::vaLString);
    WriteRaw(static_cast<int32_t>(bytes));
  }
  if (!nonAscii) {
    // ASCII: one byte per unit, narrowed straight into the buffer a block at a time
    size_t at = 0;
    while (at < units) {
      if (FBufPos == FBufSize) FlushBuffer();
      const size_t n = std::min(units - at, static_cast<size_t>(FBufSize - FBufPos));
      Byte* out = FBuffer + FBufPos;
      for (size_t k = 0; k < n; ++k) out[k] = static_cast<Byte>(Value[at + k]);
      FBufPos += static_cast<Integer>(n);
      at += n;
    }
    return;
  }
  // The encoder below needs all its room in one piece, so the buffer is emptied first. Text longer
  // than the whole buffer is encoded in a separate string.
  if (bytes > static_cast<size_t>(FBufSize - FBufPos)) {
    FlushBuffer();
    if (bytes > static_cast<size_t>(FBufSize)) {
      const std::string utf8 = StringToUtf8(Value);
      Write(utf8.data(), static_cast<Int64>(utf8.size()));
      return;
    }
  }
  PutUtf8(Value, FBuffer + FBufPos);  // exactly `bytes` bytes
  // Advances by the length counted beforehand, so Utf8Length has to agree with PutUtf8 for every
  // text that gets here.
  FBufPos += static_cast<Integer>(bytes);
}

void TWriter::WriteListBegin() { WriteValue(TValueType::vaList); }
void TWriter::WriteListEnd() { WriteValue(TValueType::vaNull); }

}  // namespace vcl

// ---- the component stream's parts ----------------------------------------------------------------

namespace vcl {

namespace {

constexpr const char16_t* SInvalidStreamFormat = u"Invalid stream format";

}  // namespace

void TReader::ReadSignature() {
  char sig[4];
  Read(sig, 4);
  // The four bytes are used up even when they do not match.
  if (std::memcmp(sig, FilerSignature, 4) != 0) throw EReadError(SInvalidStreamFormat);
}

// Reads a bare name with no type byte: one length byte, then up to 255 bytes of UTF-8.
String TReader::ReadStr() {
  Byte n = 0;
  Read(&n, 1);
  if (n == 0) return {};
  return Utf8ToString(ReadCheckedBytes(n));
}

// Undoes WriteIdent, which stores a few words as a type byte alone; those come back in the fixed
// spelling given here.
String TReader::ReadIdent() {
  switch (ReadValue()) {
    case TValueType::vaIdent: return ReadStr();
    case TValueType::vaNil: return u"nil";
    case TValueType::vaFalse: return u"False";
    case TValueType::vaTrue: return u"True";
    case TValueType::vaNull: return u"Null";
    default:
      --FBufPos;
      PropValueError();
  }
}

std::vector<String> TReader::ReadSet() {
  CheckValue(TValueType::vaSet);
  std::vector<String> names;
  for (;;) {
    String name = ReadStr();
    // An empty name is the end mark of the set and is not one of its elements.
    if (name.empty()) return names;
    names.push_back(std::move(name));
  }
}

// All bytes are read before the first is written, so AStream receives nothing when the data fall
// short.
void TReader::ReadBinary(TStream& AStream) {
  CheckValue(TValueType::vaBinary);
  const Integer n = ReadCount(1);
  const std::string bytes = ReadCheckedBytes(n);
  AStream.WriteBuffer(bytes.data(), n);
}

// Runs ReadData only for the property now being read, and only once: FPropHandled is set first and
// turns later calls away.
void TReader::DefineProperty(StringView Name, const TReaderProc& ReadData, const TWriterProc&, bool) {
  if (FPropHandled || !ReadData || Name != FPropName) return;
  FPropHandled = true;
  ReadData(*this);
}

void TReader::DefineBinaryProperty(StringView Name, const TStreamProc& ReadData, const TStreamProc&, bool) {
  if (FPropHandled || !ReadData || Name != FPropName) return;
  FPropHandled = true;
  // The callback gets its own stream holding just this block, so reading too little or too much
  // cannot shift the reader's position.
  TMemoryStream bytes;
  ReadBinary(bytes);
  bytes.SetPosition(0);
  ReadData(bytes);
}

void TWriter::WriteStr(StringView Value) {
  const std::string bytes = StringToUtf8(String(Value));
  // The limit counts UTF-8 bytes, not characters: 200 times U+00E9 is 400 bytes and is refused.
  if (bytes.size() > 255) throw EWriteError(u"Stream write error");
  const Byte n = static_cast<Byte>(bytes.size());
  Write(&n, 1);
  Write(bytes.data(), n);
}

// The special words are matched without regard to case, so "true" is read back as "True".
void TWriter::WriteIdent(StringView Ident) {
  if (SameText(Ident, u"NIL")) return WriteValue(TValueType::vaNil);
  if (SameText(Ident, u"FALSE")) return WriteValue(TValueType::vaFalse);
  if (SameText(Ident, u"TRUE")) return WriteValue(TValueType::vaTrue);
  if (SameText(Ident, u"NULL")) return WriteValue(TValueType::vaNull);
  WriteValue(TValueType::vaIdent);
  WriteStr(Ident);
}

// The names must not be empty, because ReadSet would take an empty one for the end mark.
void TWriter::WriteSet(const std::vector<String>& Names) {
  WriteValue(TValueType::vaSet);
  for (const String& n : Names) WriteStr(n);
  WriteStr(u"");
}

// The data are gathered in memory first because their length goes before them. Too large a block
// raises before anything reaches the output.
void TWriter::WriteBinary(const TStreamProc& WriteData) {
  TMemoryStream bytes;
  WriteData(bytes);
  if (bytes.Size() > std::numeric_limits<Integer>::max()) throw EWriteError(u"Stream write error");
  WriteValue(TValueType::vaBinary);
  WriteCount(static_cast<Integer>(bytes.Size()));
  Write(bytes.Memory(), bytes.Size());
}

// Writes the name with FPropPath in front and lets WriteData add the value. Without data nothing
// is written, not even the name.
void TWriter::DefineProperty(StringView Name, const TReaderProc&, const TWriterProc& WriteData, bool HasData) {
  if (!HasData || !WriteData) return;
  WriteStr(FPropPath + String(Name));
  WriteData(*this);
}

// Like DefineProperty, but WriteData fills a stream whose contents WriteBinary stores as one block
// with its length.
void TWriter::DefineBinaryProperty(StringView Name, const TStreamProc&, const TStreamProc& WriteData,
                                   bool HasData) {
  if (!HasData || !WriteData) return;
  WriteStr(FPropPath + String(Name));
  WriteBinary(WriteData);
}

}  // namespace vcl
