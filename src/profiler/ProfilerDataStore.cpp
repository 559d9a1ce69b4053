// The profiler's data store and its event stream.
#include "profiler/ProfilerDataStore.h"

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
    data->fValues.push_back(ANames[i] + u"=" + text);
  }
  return data;
}

const vcl::String& TQvMethodData::Line(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= GetCount())
    throw vcl::EStringListError(vcl::Format(u"List index out of bounds (%d)", {AIndex}));
  return fValues[static_cast<size_t>(AIndex)];
}

vcl::String TQvMethodData::GetText() {
  vcl::String text;
  for (const auto& line : fValues) text.append(line).append(u"\r\n");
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
    fValues.push_back(name + u"=" + value);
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
  std::lock_guard<std::mutex> lock(fCriticalSection);
  if (auto it = fHashList.find(key); it != fHashList.end()) return it->second;
  auto data = TQvProfilerMathodCallData::New(AArea, AClass, AMethod, AThreadID);
  uint32_t id = data->GetHash(ogbAreaClassMethod);
  // Two methods whose keys give one CRC: the later one takes the next free identifier.
  while (fReverseHashList.count(id)) ++id;
  fHashList.emplace(key, id);
  fReverseHashList.emplace(id, data);
  fData.push_back(std::move(data));
  return id;
}

vcl::IPtr<IQvProfilerMathodCallData> TQvMethodHashList::GetCallData(uint32_t AMethodID) {
  std::lock_guard<std::mutex> lock(fCriticalSection);
  auto it = fReverseHashList.find(AMethodID);
  if (it == fReverseHashList.end()) throw EProfiler(u"Cannot find method!");
  return it->second;
}

void TQvMethodHashList::Clear() {
  std::lock_guard<std::mutex> lock(fCriticalSection);
  fHashList.clear();
  fReverseHashList.clear();
  fData.clear();
}

int32_t TQvMethodHashList::GetCount() {
  std::lock_guard<std::mutex> lock(fCriticalSection);
  return static_cast<int32_t>(fData.size());
}

vcl::IPtr<IQvProfilerMathodCallData> TQvMethodHashList::GetItem(int32_t AIndex) {
  std::lock_guard<std::mutex> lock(fCriticalSection);
  if (AIndex < 0 || AIndex >= static_cast<int32_t>(fData.size()))
    throw vcl::EListError(vcl::Format(u"List index out of bounds (%d)", {AIndex}));
  return fData[static_cast<size_t>(AIndex)];
}

// ---- TQvProfilerDataStore

TQvProfilerDataStore::~TQvProfilerDataStore() { Dispose(); }

void TQvProfilerDataStore::Init() { fMethodsList = std::make_unique<TQvMethodHashList>(); }

void TQvProfilerDataStore::Open() {
  std::lock_guard<std::mutex> lock(fCriticalSection);
  if (!fStream && !fDisposed) fStream = CreateStream();
}

std::unique_ptr<vcl::TStream> TQvProfilerDataStore::CreateStream() {
  vcl::String name;
  if (qrl::QRLTempFunc::CreateTempFile(name)) {
    try {
      auto file = std::make_unique<vcl::TFileStream>(name, vcl::fmCreate | vcl::fmShareDenyWrite);
      fTempFileName = name;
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
    std::lock_guard<std::mutex> lock(fCriticalSection);
    if (auto* buffered = dynamic_cast<TQRLWriteBufferedStream*>(fStream.get()))
      buffered->Clear();
    else if (fStream)
      fStream->SetSize(0);
  }
  fMethodsList->Clear();
}

void TQvProfilerDataStore::Dispose() {
  std::unique_ptr<vcl::TStream> stream;
  {
    std::lock_guard<std::mutex> lock(fCriticalSection);
    fDisposed = true;
    stream = std::move(fStream);
  }
  stream.reset();  // a buffered stream flushes and closes its file
  if (!fTempFileName.empty()) {
    try {
      os::FileSys::DeleteFile(fTempFileName);
    } catch (const vcl::Exception&) {
      // A temporary file that cannot be deleted stays; nothing else depends on it.
    }
    fTempFileName.clear();
  }
  fProfilerOutput = nullptr;
}

uint32_t TQvProfilerDataStore::GetMethodID(const vcl::String& AArea, const vcl::String& AClass,
                                           const vcl::String& AMethod, uint32_t AThreadID) {
  return fMethodsList->GetMethodID(AArea, AClass, AMethod, AThreadID);
}

void TQvProfilerDataStore::WriteRecord(uint8_t ATag, uint32_t AMethodID, int64_t APerfCntr,
                                       const vcl::IPtr<IQvMethodData>& AMD) {
  std::lock_guard<std::mutex> lock(fCriticalSection);
  if (!fStream) return;
  fStream->WriteBufferData(ATag);
  fStream->WriteBufferData(AMethodID);
  fStream->WriteBufferData(APerfCntr);
  if (!AMD) {
    fStream->WriteBufferData(kTagNoData);
    return;
  }
  fStream->WriteBufferData(kTagData);
  AMD.As<IQvProfilerStream>()->WriteToStream(*fStream);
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
    auto data = fMethodsList->GetCallData(id);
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
    fProfilerOutput = nullptr;
    Clear();
  });
  vcl::TStream* source = nullptr;
  {
    std::lock_guard<std::mutex> lock(fCriticalSection);
    if (fStream) {
      fStream->WriteBufferData(kTagEnd);
      auto* buffered = dynamic_cast<TQRLWriteBufferedStream*>(fStream.get());
      source = buffered ? buffered->Stream() : fStream.get();
      source->SetPosition(0);
    }
  }
  fProfilerOutput = output;
  if (source) Replay(*source, *output);
  output->End();
}

}  // namespace profiler
