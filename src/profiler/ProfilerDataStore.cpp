// The profiler's data store and its event stream.
#include "profiler/ProfilerDataStore.h"

#include <cstring>

#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "base/ThreadLocal.h"
#include "os/FileSys.h"
#include "profiler/HelperTStream.h"
#include "profiler/ProfilerMethodCallData.h"
#include "profiler/WriteBufferedStream.h"
#include "runtime/QRLFile.h"

namespace profiler {

namespace {

constexpr uint8_t kTagEnd = 1;
constexpr uint8_t kTagEnter = 2;
constexpr uint8_t kTagExit = 3;
constexpr uint8_t kTagNoData = 4;
constexpr uint8_t kTagData = 5;

// The fewest bytes one stored pair takes: two empty strings.
constexpr vcl::Int64 kMinPairSize = 8;

}  // namespace

// ---- TQvMethodData

vcl::IPtr<IQvMethodData> TQvMethodData::New(std::span<const vcl::String> ANames,
                                            std::span<const vcl::TVarRec> AValues) {
  if (AValues.size() < ANames.size()) throw vcl::EArgumentException(u"Method data: fewer values than names.");
  auto data = vcl::New<TQvMethodData>();
  for (size_t i = 0; i < ANames.size(); ++i) {
    const vcl::TVarRec& v = AValues[i];
    vcl::String text;
    switch (v.VType) {
      case vcl::vtInteger:
        text = vcl::IntToStr(v.VInteger);
        break;
      case vcl::vtInt64:
        text = vcl::IntToStr(v.VInt64);
        break;
      case vcl::vtUInt64:
        text = vcl::UIntToStr(v.VUInt64);
        break;
      case vcl::vtBoolean:
        text = v.VBoolean ? u"1" : u"0";
        break;
      case vcl::vtUnicodeString:
        text.assign(v.VText, v.VLength);
        break;
      default:
        vcl::AssertFailed(vcl::IntToStr(static_cast<vcl::Integer>(v.VType)), __FILE__, __LINE__);
    }
    data->FValues.push_back(ANames[i] + u"=" + text);
  }
  return data;
}

const vcl::String& TQvMethodData::Line(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= GetCount())
    throw vcl::EStringListError(vcl::Format(u"List index out of bounds (%d)", {AIndex}));
  return FValues[static_cast<size_t>(AIndex)];
}

vcl::String TQvMethodData::GetText() {
  vcl::String text;
  for (const auto& line : FValues) text.append(line).append(u"\r\n");
  return text;
}

vcl::String TQvMethodData::GetName(int32_t AIndex) {
  const vcl::String& line = Line(AIndex);
  const auto eq = line.find(u'=');
  return eq == vcl::String::npos ? line : line.substr(0, eq);
}

vcl::String TQvMethodData::GetValue(int32_t AIndex) {
  const vcl::String& line = Line(AIndex);
  const auto eq = line.find(u'=');
  return eq == vcl::String::npos ? vcl::String() : line.substr(eq + 1);
}

void TQvMethodData::WriteToStream(vcl::TStream& AStream) {
  AStream.WriteBufferData<uint8_t>(DataVersion);
  AStream.WriteBufferData(GetCount());
  for (int32_t i = 0; i < GetCount(); ++i) {
    TStreamHelper::WriteUnicodeString(AStream, GetName(i));
    TStreamHelper::WriteUnicodeString(AStream, GetValue(i));
  }
}

void TQvMethodData::ReadFromStream(vcl::TStream& AStream) {
  uint8_t version = 0;
  AStream.ReadBufferData(version);
  CFxProfilerFunc::CheckDataVersion(version, DataVersion);
  int32_t count = 0;
  AStream.ReadBufferData(count);
  TStreamHelper::CheckRemaining(AStream, count, kMinPairSize);
  for (int32_t i = 0; i < count; ++i) {
    vcl::String name = TStreamHelper::ReadUnicodeString(AStream);
    vcl::String value = TStreamHelper::ReadUnicodeString(AStream);
    FValues.push_back(name + u"=" + value);
  }
}

// ---- TQvMethodHashList

uint32_t TQvMethodHashList::GetMethodID(const vcl::String& AArea, const vcl::String& AClass,
                                        const vcl::String& AMethod, uint32_t AThreadID) {
  // The identity key keeps methods apart whose plain keys run together ("BO"+"TX" and "BOT"+"X").
  // Built in a buffer of the thread, so that a known method costs no allocation (behind a thread
  // key: a C++ thread_local with a destructor would keep the module from unloading).
  static vcl::TThreadLocal<vcl::String> tKey;
  vcl::String& key = tKey.Get();
  key.clear();
  TQvProfilerMathodCallData::AppendKey(key, AThreadID, AArea, AClass, AMethod, ogbAreaClassMethod);
  std::lock_guard<std::mutex> lock(FCriticalSection);
  if (auto it = FHashList.find(key); it != FHashList.end()) return it->second;
  auto data = TQvProfilerMathodCallData::New(AArea, AClass, AMethod, AThreadID);
  uint32_t id = data->GetHash(ogbAreaClassMethod);
  // Two methods whose keys give one CRC: the later one takes the next free identifier.
  while (FReverseHashList.count(id)) ++id;
  FHashList.emplace(key, id);
  FReverseHashList.emplace(id, data);
  FData.push_back(std::move(data));
  return id;
}

vcl::IPtr<IQvProfilerMathodCallData> TQvMethodHashList::GetCallData(uint32_t AMethodID) {
  std::lock_guard<std::mutex> lock(FCriticalSection);
  auto it = FReverseHashList.find(AMethodID);
  if (it == FReverseHashList.end()) throw EProfiler(u"Cannot find method!");
  return it->second;
}

void TQvMethodHashList::Clear() {
  std::lock_guard<std::mutex> lock(FCriticalSection);
  FHashList.clear();
  FReverseHashList.clear();
  FData.clear();
}

int32_t TQvMethodHashList::GetCount() {
  std::lock_guard<std::mutex> lock(FCriticalSection);
  return static_cast<int32_t>(FData.size());
}

vcl::IPtr<IQvProfilerMathodCallData> TQvMethodHashList::GetItem(int32_t AIndex) {
  std::lock_guard<std::mutex> lock(FCriticalSection);
  if (AIndex < 0 || AIndex >= static_cast<int32_t>(FData.size()))
    throw vcl::EListError(vcl::Format(u"List index out of bounds (%d)", {AIndex}));
  return FData[static_cast<size_t>(AIndex)];
}

// ---- TQvProfilerDataStore

TQvProfilerDataStore::~TQvProfilerDataStore() { Dispose(); }

void TQvProfilerDataStore::Init() { FMethodsList = std::make_unique<TQvMethodHashList>(); }

void TQvProfilerDataStore::Open() {
  std::lock_guard<std::mutex> lock(FCriticalSection);
  if (FStream || FDisposed) return;
  FStream = CreateStream();
  FBuffered = dynamic_cast<TQRLWriteBufferedStream*>(FStream.get());
  FWritten = 0;
}

std::unique_ptr<vcl::TStream> TQvProfilerDataStore::CreateStream() {
  vcl::String name;
  if (qrl::QRLTempFunc::CreateTempFile(name)) {
    try {
      auto file = std::make_unique<vcl::TFileStream>(name, vcl::fmCreate | vcl::fmShareDenyWrite);
      FTempFileName = name;
      return std::make_unique<TQRLWriteBufferedStream>(file.release());
    } catch (const vcl::EStreamError&) {
      // The file cannot be opened after all: the events go to memory.
      try {
        os::FileSys::DeleteFile(name);
      } catch (const vcl::Exception&) {
      }
    }
  }
  return std::make_unique<vcl::TMemoryStream>();
}

void TQvProfilerDataStore::Clear() {
  {
    std::lock_guard<std::mutex> lock(FCriticalSection);
    if (FBuffered) {
      try {
        FBuffered->Clear();
      } catch (const vcl::Exception&) {
        // The held bytes could not be written, and they were to go anyway.
        FBuffered->Stream()->SetSize(0);
      }
    } else if (FStream) {
      FStream->SetSize(0);
    }
    FWritten = 0;
  }
  FMethodsList->Clear();
}

void TQvProfilerDataStore::Dispose() {
  std::unique_ptr<vcl::TStream> stream;
  {
    std::lock_guard<std::mutex> lock(FCriticalSection);
    FDisposed = true;
    FBuffered = nullptr;
    stream = std::move(FStream);
  }
  stream.reset();  // a buffered stream flushes and closes its file
  if (!FTempFileName.empty()) {
    try {
      os::FileSys::DeleteFile(FTempFileName);
    } catch (const vcl::Exception&) {
      // A temporary file that cannot be deleted stays; nothing else depends on it.
    }
    FTempFileName.clear();
  }
  FProfilerOutput = nullptr;
}

uint32_t TQvProfilerDataStore::GetMethodID(const vcl::String& AArea, const vcl::String& AClass,
                                           const vcl::String& AMethod, uint32_t AThreadID) {
  return FMethodsList->GetMethodID(AArea, AClass, AMethod, AThreadID);
}

void TQvProfilerDataStore::WriteRecord(uint8_t ATag, uint32_t AMethodID, int64_t APerfCntr,
                                       const vcl::IPtr<IQvMethodData>& AMD) {
  // The record is made whole first and written in one piece, so that the stream never takes part of it.
  vcl::Byte head[14];
  head[0] = ATag;
  std::memcpy(head + 1, &AMethodID, 4);
  std::memcpy(head + 5, &APerfCntr, 8);
  head[13] = AMD ? kTagData : kTagNoData;
  vcl::TMemoryStream withData;
  if (AMD) {
    withData.WriteBuffer(head, sizeof head);
    AMD.As<IQvProfilerStream>()->WriteToStream(withData);
  }
  const void* record = AMD ? withData.Memory() : head;
  const vcl::Int64 size = AMD ? withData.Size() : vcl::Int64(sizeof head);

  std::lock_guard<std::mutex> lock(FCriticalSection);
  if (!FStream) return;
  // The bytes of whole records that the stream read back holds. The buffer is flushed only between
  // records: a record that does not fit the room left goes after a flush, and one larger than the
  // buffer straight to the file, so the file always ends with a whole record.
  vcl::Int64 whole = FBuffered ? FWritten - FBuffered->BufferPosition() : FStream->Position();
  try {
    if (FBuffered && size > FBuffered->BufferSize() - FBuffered->BufferPosition()) {
      FBuffered->Flush();
      whole = FWritten;
    }
    FStream->WriteBuffer(record, size);
  } catch (...) {
    // A failed write (a failed flush empties the buffer) leaves part of it in the file: cut back to
    // the last whole record, where the next record then starts.
    try {
      vcl::TStream* read = FBuffered ? FBuffered->Stream() : FStream.get();
      read->SetSize(whole);
      read->SetPosition(whole);
      FWritten = whole;
    } catch (const vcl::Exception&) {
      // The stream cannot even be cut back; the write's own failure is the one reported.
    }
    throw;
  }
  FWritten += size;
}

void TQvProfilerDataStore::EnterProc(uint32_t AMethodID, uint32_t, int64_t APerfCntr,
                                     const vcl::IPtr<IQvMethodData>& AMD) {
  WriteRecord(kTagEnter, AMethodID, APerfCntr, AMD);
}

void TQvProfilerDataStore::ExitProc(uint32_t AMethodID, uint32_t, int64_t APerfCntr,
                                    const vcl::IPtr<IQvMethodData>& AMD) {
  WriteRecord(kTagExit, AMethodID, APerfCntr, AMD);
}

void TQvProfilerDataStore::Replay(vcl::TStream& AStream, IQvProfilerOutputExport& AOutput) {
  for (;;) {
    uint8_t tag = 0;
    AStream.ReadBufferData(tag);
    if (tag == kTagEnd) return;
    if (tag != kTagEnter && tag != kTagExit) {
      const vcl::Int64 position = AStream.Position();
      throw EProfiler(vcl::Format(u"Profiler stream: Unexpected TransmitTag %d Position: %d Data size: %d",
                                  {static_cast<int32_t>(tag), position, AStream.Size()}));
    }
    uint32_t id = 0;
    AStream.ReadBufferData(id);
    auto data = FMethodsList->GetCallData(id);
    int64_t counter = 0;
    AStream.ReadBufferData(counter);
    uint8_t dataTag = 0;
    AStream.ReadBufferData(dataTag);
    vcl::IPtr<IQvMethodData> md;
    if (dataTag == kTagData) {
      auto read = vcl::New<TQvMethodData>();
      read->ReadFromStream(AStream);
      md = read;
    } else if (dataTag != kTagNoData) {
      throw EProfiler(SDataNotConsistent);
    }
    if (tag == kTagEnter)
      AOutput.EnterProc(data, counter, md);
    else
      AOutput.ExitProc(data, counter, md);
  }
}

void TQvProfilerDataStore::Export(const vcl::IPtr<vcl::IInterface>& ADestination, TQvOutputGroupBy) {
  VCL_ASSERT(ADestination);
  auto output = ADestination.As<IQvProfilerOutputExport>();
  // Successful or not, the export empties the store.
  vcl::TScopeExit cleanup([this] {
    FProfilerOutput = nullptr;
    Clear();
  });
  vcl::TStream* source = nullptr;
  {
    std::lock_guard<std::mutex> lock(FCriticalSection);
    if (FStream) {
      FStream->WriteBufferData(kTagEnd);
      source = FBuffered ? FBuffered->Stream() : FStream.get();
      source->SetPosition(0);
    }
  }
  FProfilerOutput = output;
  if (source) Replay(*source, *output);
  output->End();
}

}  // namespace profiler
