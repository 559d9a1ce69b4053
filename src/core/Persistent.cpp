// Persistent objects, the persistent-class registry and the object stream.
#include "core/Persistent.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "vcl/Exceptions.h"

namespace core {

namespace {

struct RegistryEntry {
  vcl::Integer ClassID;
  vcl::TClass Class;
};

std::shared_mutex& RegistryLock() {
  static std::shared_mutex lock;
  return lock;
}
std::vector<RegistryEntry>& Registry() {
  static std::vector<RegistryEntry> registry;
  return registry;
}

[[noreturn]] void RaiseNotRegistered() { throw QvError(qeClassNotRegistered, SQvClassNotRegistered, esFatal); }

constexpr vcl::Int64 CopyBufSize = 0x100000;

}  // namespace

// ---- registry ------------------------------------------------------------------------------------

void RegisterPersistentClass(vcl::Integer AClassID, vcl::TClass AClass) {
  VCL_ASSERT(AClass != nullptr && AClass->InheritsFrom(TQvPersistent::StaticClass()));
  std::unique_lock guard(RegistryLock());
  Registry().push_back({AClassID, AClass});
}

void UnRegisterPersistentClass(vcl::TClass AClass) {
  std::unique_lock guard(RegistryLock());
  auto& r = Registry();
  r.erase(std::remove_if(r.begin(), r.end(), [AClass](const RegistryEntry& e) { return e.Class == AClass; }),
          r.end());
}

vcl::TClass GetPersistentClass(vcl::Integer AClassID) {
  std::shared_lock guard(RegistryLock());
  for (const RegistryEntry& e : Registry())
    if (e.ClassID == AClassID) return e.Class;
  return nullptr;
}

bool TryGetPersistentClassID(vcl::TClass AClass, vcl::Integer& AClassID) {
  std::shared_lock guard(RegistryLock());
  for (const RegistryEntry& e : Registry())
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

void TQvPersistent::Loaded() { fState &= static_cast<TQvPersistentState>(~psLoading); }

void TQvPersistent::SaveToStream(vcl::TStream& AStream) const {
  TQvWriter writer(AStream, QvObjectStreamBufSize);
  try {
    writer.WriteObject(*this);
  } catch (...) {
    try {
      writer.FlushBuffer();  // what enclosing objects wrote before the failure reaches the stream
    } catch (...) {
    }
    throw;
  }
  writer.FlushBuffer();
}

void TQvPersistent::LoadFromStream(vcl::TStream& AStream) {
  // a stream that cannot tell its size (a decompression stream) is read and fails if it is short
  const vcl::Int64 size = AStream.Size();
  if (size >= 0 && AStream.Position() >= size - 1) return;
  TQvReader reader(AStream, QvObjectStreamBufSize);
  reader.ReadRootObject(this);
}

vcl::TBytes TQvPersistent::SaveToBytes() const {
  qrl::TQRLMemoryStream m;
  SaveToStream(m);
  return m.ToBytes();
}

void TQvPersistent::LoadFromBytes(const vcl::TBytes& ABytes) {
  qrl::TQRLMemoryStream m(ABytes);
  LoadFromStream(m);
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
  fLoaded.clear();
  TQvPersistent* root = ReadObject(Obj);
  // Loaded may not throw away the list under us: walk a copy
  const std::vector<TQvPersistent*> loaded = std::move(fLoaded);
  fLoaded.clear();
  try {
    for (TQvPersistent* o : loaded) o->Loaded();
  } catch (...) {
    if (root != Obj) delete root;
    throw;
  }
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
  const size_t mark = fLoaded.size();
  try {
    fLoaded.push_back(result);
    result->fState |= psLoading;
    result->ReadData(*this);
  } catch (...) {
    // objects read after this one are this one's own (or already freed)
    fLoaded.resize(mark);
    if (result != Obj) delete result;
    throw;
  }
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
      try {
        WriteBuffer(data, n);
      } catch (...) {
        vcl::VarArrayUnlock(v);
        throw;
      }
      vcl::VarArrayUnlock(v);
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
  try {
    ReadBuffer(data, n);
  } catch (...) {
    vcl::VarArrayUnlock(Value);
    throw;
  }
  vcl::VarArrayUnlock(Value);
  SetPosition(0);
}

TQvPersistent* TQvVariantStream::ReadObject(TQvPersistent* Obj) {
  TQvReader reader(*this, QvObjectStreamBufSize);
  return reader.ReadRootObject(Obj);
}

void TQvVariantStream::WriteObject(const TQvPersistent& Obj) {
  TQvWriter writer(*this, QvObjectStreamBufSize);
  try {
    writer.WriteObject(Obj);
  } catch (...) {
    try {
      writer.FlushBuffer();
    } catch (...) {
    }
    throw;
  }
  writer.FlushBuffer();
}

void TQvVariantStream::LoadFromStream(vcl::TStream& Stream) {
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
  const auto* data = static_cast<const vcl::Byte*>(Memory());
  for (vcl::Int64 at = 0; at < size; at += CopyBufSize)
    Stream.WriteBuffer(data + at, std::min(CopyBufSize, size - at));
}

void TQvVariantStream::LoadFromFile(const vcl::String& FileName) {
  vcl::TFileStream file(FileName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
  LoadFromStream(file);
}

}  // namespace core
