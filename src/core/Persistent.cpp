// Persistent objects, the persistent-class registry and the object stream.
#include "core/Persistent.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/ThreadLocal.h"

namespace core {

namespace {

struct RegistryEntry {
  vcl::Integer ClassID;
  vcl::TClass Class;
};

// The registry changes only while units register their classes, but is read for every object
// streamed. Readers take the current snapshot without a lock; registration builds a new snapshot
// under the writers' lock and publishes it. Replaced snapshots are kept until the process ends, as
// a reader may still be walking one.
using Snapshot = std::vector<RegistryEntry>;

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}
std::atomic<const Snapshot*>& Current() {
  static std::atomic<const Snapshot*> current{nullptr};
  return current;
}
std::vector<std::unique_ptr<const Snapshot>>& Snapshots() {
  static std::vector<std::unique_ptr<const Snapshot>> all;
  return all;
}

// Called with the writers' lock held.
void Publish(Snapshot ANext) {
  auto& all = Snapshots();
  all.push_back(std::make_unique<const Snapshot>(std::move(ANext)));
  Current().store(all.back().get(), std::memory_order_release);
}

const Snapshot* Registry() noexcept { return Current().load(std::memory_order_acquire); }

[[noreturn]] void RaiseNotRegistered() { throw QvError(qeClassNotRegistered, SQvClassNotRegistered, esFatal); }

constexpr vcl::Int64 CopyBufSize = 0x100000;

}  // namespace

// ---- registry ------------------------------------------------------------------------------------

void RegisterPersistentClass(vcl::Integer AClassID, vcl::TClass AClass) {
  VCL_ASSERT(AClass != nullptr && AClass->InheritsFrom(TQvPersistent::StaticClass()));
  std::lock_guard guard(RegistryLock());
  const Snapshot* cur = Registry();
  Snapshot next = cur ? *cur : Snapshot();
  next.push_back({AClassID, AClass});
  Publish(std::move(next));
}

void UnRegisterPersistentClass(vcl::TClass AClass) {
  std::lock_guard guard(RegistryLock());
  const Snapshot* cur = Registry();
  if (!cur) return;
  Snapshot next = *cur;
  next.erase(std::remove_if(next.begin(), next.end(), [AClass](const RegistryEntry& AE) { return AE.Class == AClass; }),
             next.end());
  Publish(std::move(next));
}

vcl::TClass GetPersistentClass(vcl::Integer AClassID) {
  if (const Snapshot* r = Registry())
    for (const RegistryEntry& e : *r)
      if (e.ClassID == AClassID) return e.Class;
  return nullptr;
}

bool TryGetPersistentClassID(vcl::TClass AClass, vcl::Integer& AClassID) {
  if (const Snapshot* r = Registry())
    for (const RegistryEntry& e : *r)
      if (e.Class == AClass) {
        AClassID = e.ClassID;
        return true;
      }
  return false;
}

vcl::Integer GetPersistentClassID(vcl::TClass AClass) {
  vcl::Integer id = 0;
  if (!TryGetPersistentClassID(AClass, id)) RaiseNotRegistered();
  return id;
}

// ---- TQvPersistent -------------------------------------------------------------------------------

void TQvPersistent::Assign(const TQvPersistent* /*Source*/) {
  throw QvError(qeAssignNotImplemented, SQvAssignNotImplemented, esFatal);
}

void TQvPersistent::Loaded() { FState &= static_cast<TQvPersistentState>(~psLoading); }

void TQvPersistent::SaveToStream(vcl::TStream& AStream) const {
  TQvWriter writer(AStream, QvObjectStreamBufSize);
  // What enclosing objects wrote before a failure reaches the stream all the same.
  vcl::TScopeExit flush([&] { writer.FlushBuffer(); });
  writer.WriteObject(*this);
}

void TQvPersistent::LoadFromStream(vcl::TStream& AStream) {
  // a stream that cannot tell its size (a decompression stream) is read and fails if it is short
  const vcl::Int64 size = AStream.Size();
  if (size >= 0 && AStream.Position() >= size - 1) return;
  TQvReader reader(AStream, QvObjectStreamBufSize);
  reader.ReadRootObject(this);
}

namespace {

/// A write-only stream that appends to a byte array, growing it geometrically.
class TBytesSink final : public vcl::TStream {
 public:
  explicit TBytesSink(vcl::TBytes& ABytes) : FBytes(ABytes) {}
  vcl::Integer Read(void*, vcl::Integer) override { return 0; }
  vcl::Integer Write(const void* Buffer, vcl::Integer Count) override {
    if (Count <= 0) return 0;
    const auto* p = static_cast<const vcl::Byte*>(Buffer);
    FBytes.insert(FBytes.end(), p, p + Count);
    return Count;
  }
  vcl::Int64 Seek(vcl::Int64 Offset, vcl::TSeekOrigin Origin) override {
    // an append-only sink: the position is always its end
    const auto size = static_cast<vcl::Int64>(FBytes.size());
    const vcl::Int64 target = Origin == vcl::soBeginning ? Offset : size + Offset;
    if (target != size) throw vcl::EStreamError(u"Stream seek error");
    return size;
  }
  vcl::Int64 Size() override { return static_cast<vcl::Int64>(FBytes.size()); }

 private:
  vcl::TBytes& FBytes;
};

// SaveToBytes collects into a scratch array of the thread that keeps its memory between saves (up
// to a limit), and hands out an exact copy: one allocation of the final size per save. A save made
// from within another one (an object saving a part of itself to bytes) gets an array of its own.
constexpr size_t ScratchKeepLimit = size_t(4) << 20;
// Behind a thread key: a thread_local array would keep the module loaded once a thread saved.
vcl::TThreadLocal<vcl::TBytes> tScratch;
thread_local bool tScratchBusy = false;

/// A read-only stream over bytes owned elsewhere.
class TBytesView final : public vcl::TCustomMemoryStream {
 public:
  explicit TBytesView(const vcl::TBytes& ABytes) {
    SetPointer(const_cast<vcl::Byte*>(ABytes.data()), static_cast<vcl::Int64>(ABytes.size()));
  }
};

}  // namespace

vcl::TBytes TQvPersistent::SaveToBytes() const {
  if (tScratchBusy) {
    vcl::TBytes own;
    TBytesSink sink(own);
    SaveToStream(sink);
    return own;
  }
  vcl::TBytes& scratch = tScratch.Get();
  struct Release {
    vcl::TBytes& Scratch;
    ~Release() {
      Scratch.clear();
      if (Scratch.capacity() > ScratchKeepLimit) vcl::TBytes().swap(Scratch);
      tScratchBusy = false;
    }
  } release{scratch};
  tScratchBusy = true;
  scratch.clear();
  TBytesSink sink(scratch);
  SaveToStream(sink);
  return vcl::TBytes(scratch.begin(), scratch.end());
}

void TQvPersistent::LoadFromBytes(const vcl::TBytes& ABytes) {
  TBytesView view(ABytes);
  LoadFromStream(view);
}

vcl::Variant TQvPersistent::SaveToVariant() const {
  TQvVariantStream s;
  s.WriteObject(*this);
  vcl::Variant result;
  s.WriteToVariant(result);
  return result;
}

void TQvPersistent::LoadFromVariant(const vcl::Variant& AValue) {
  TQvVariantStream s;
  if (s.ReadFromVariant(AValue) > 0) s.ReadObject(this);
}

// ---- TQvReader, TQvWriter ------------------------------------------------------------------------

TQvPersistent* TQvReader::ReadRootObject(TQvPersistent* Obj) {
  FLoaded.clear();
  TQvPersistent* root = ReadObject(Obj);
  // Loaded may not throw away the list under us: walk a copy
  const std::vector<TQvPersistent*> loaded = std::move(FLoaded);
  FLoaded.clear();
  vcl::TScopeExit freeRoot([&] {
    if (root != Obj) delete root;
  });
  for (TQvPersistent* o : loaded) o->Loaded();
  freeRoot.Dismiss();
  return root;
}

TQvPersistent* TQvReader::ReadObject(TQvPersistent* Obj) {
  const vcl::Integer classID = ReadInteger();
  const vcl::TClass cls = GetPersistentClass(classID);
  if (cls == nullptr) RaiseNotRegistered();
  TQvPersistent* result = Obj;
  if (Obj != nullptr) {
    if (Obj->ClassType() != cls)
      throw QvError::CreateFmt(qeWrongStreamClass, SQvWrongStreamClass, esFatal,
                               {Obj->ClassName(), cls->ClassName()});
  } else {
    if (cls->Factory == nullptr) RaiseNotRegistered();
    result = static_cast<TQvPersistent*>(cls->Factory());
  }
  const size_t mark = FLoaded.size();
  vcl::TScopeExit dropResult([&] {
    // objects read after this one are this one's own (or already freed)
    FLoaded.resize(mark);
    if (result != Obj)
      delete result;
    else
      Obj->FState &= static_cast<TQvPersistentState>(~psLoading);  // Loaded will not come for it
  });
  FLoaded.push_back(result);
  result->FState |= psLoading;
  result->ReadData(*this);
  dropResult.Dismiss();
  return result;
}

void TQvWriter::WriteObject(const TQvPersistent& Obj) {
  WriteInteger(GetPersistentClassID(Obj.ClassType()));
  Obj.WriteData(*this);
}

// ---- TQvVariantStream ----------------------------------------------------------------------------

vcl::Integer TQvVariantStream::ReadFromVariant(const vcl::Variant& Value) {
  vcl::Integer n = 0;
  const bool isArray = (Value.VarType() & vcl::varArray) != 0 && vcl::VarArrayDimCount(Value) >= 1;
  if (isArray) {
    const vcl::Integer low = vcl::VarArrayLowBound(Value, 1);
    const vcl::Integer high = vcl::VarArrayHighBound(Value, 1);
    n = high >= low ? high - low + 1 : 0;
  }
  SetSize(n);
  SetPosition(0);
  if (n > 0) {
    vcl::Variant& v = const_cast<vcl::Variant&>(Value);
    if ((Value.VarType() & vcl::varTypeMask) == vcl::varByte && vcl::VarArrayDimCount(Value) == 1) {
      void* data = vcl::VarArrayLock(v);
      vcl::TScopeExit unlock([&] { vcl::VarArrayUnlock(v); });
      WriteBuffer(data, n);
    } else {
      const vcl::Integer low = vcl::VarArrayLowBound(Value, 1);
      for (vcl::Integer i = 0; i < n; ++i) {
        const vcl::Byte b = static_cast<vcl::Byte>(vcl::VarArrayGet(Value, {low + i}).AsInteger());
        WriteBuffer(&b, 1);
      }
    }
    SetPosition(0);
  }
  return n;
}

void TQvVariantStream::WriteToVariant(vcl::Variant& Value) {
  const vcl::Int64 n = Size();
  SetPosition(0);
  if (n == 0) {
    Value.Clear();
    return;
  }
  if (n > INT32_MAX) throw vcl::EStreamError(u"Stream too large for a variant array");
  const vcl::Integer count = static_cast<vcl::Integer>(n);
  if ((Value.VarType() & vcl::varArray) != 0 && (Value.VarType() & vcl::varTypeMask) == vcl::varByte &&
      vcl::VarArrayDimCount(Value) == 1 && vcl::VarArrayLowBound(Value, 1) == 0) {
    vcl::VarArrayRedim(Value, count - 1);
  } else {
    Value = vcl::VarArrayCreate({0, count - 1}, vcl::varByte);
  }
  void* data = vcl::VarArrayLock(Value);
  {
    vcl::TScopeExit unlock([&] { vcl::VarArrayUnlock(Value); });
    ReadBuffer(data, n);
  }
  SetPosition(0);
}

TQvPersistent* TQvVariantStream::ReadObject(TQvPersistent* Obj) {
  TQvReader reader(*this, QvObjectStreamBufSize);
  return reader.ReadRootObject(Obj);
}

void TQvVariantStream::WriteObject(const TQvPersistent& Obj) {
  TQvWriter writer(*this, QvObjectStreamBufSize);
  // What was written reaches the stream even when writing fails part way.
  vcl::TScopeExit flush([&] { writer.FlushBuffer(); });
  writer.WriteObject(Obj);
}

void TQvVariantStream::LoadFromStream(vcl::TStream& Stream) {
  if (&Stream == this) {
    // From itself: the whole content as it was, written at the position it had.
    const vcl::Int64 at = Position();
    const auto* data = static_cast<const vcl::Byte*>(Memory());
    const std::vector<vcl::Byte> copy(data, data + Size());
    SetPosition(at);
    if (!copy.empty()) WriteBuffer(copy.data(), static_cast<vcl::Int64>(copy.size()));
    return;
  }
  Stream.SetPosition(0);
  std::vector<vcl::Byte> buffer(static_cast<size_t>(CopyBufSize));
  for (;;) {
    const vcl::Integer got = Stream.Read(buffer.data(), static_cast<vcl::Integer>(CopyBufSize));
    if (got <= 0) break;
    WriteBuffer(buffer.data(), got);
  }
}

void TQvVariantStream::SaveToStream(vcl::TStream& Stream) {
  const vcl::Int64 size = Size();
  if (&Stream == this) {
    // Into itself: the stream moves its memory as it grows, so each step is taken aside first.
    std::vector<vcl::Byte> buffer(static_cast<size_t>(std::min(CopyBufSize, size)));
    for (vcl::Int64 at = 0; at < size; at += CopyBufSize) {
      const vcl::Int64 n = std::min(CopyBufSize, size - at);
      std::memcpy(buffer.data(), static_cast<const vcl::Byte*>(Memory()) + at, static_cast<size_t>(n));
      WriteBuffer(buffer.data(), n);
    }
    return;
  }
  const auto* data = static_cast<const vcl::Byte*>(Memory());
  for (vcl::Int64 at = 0; at < size; at += CopyBufSize)
    Stream.WriteBuffer(data + at, std::min(CopyBufSize, size - at));
}

void TQvVariantStream::LoadFromFile(const vcl::String& FileName) {
  vcl::TFileStream file(FileName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
  LoadFromStream(file);
}

}  // namespace core
