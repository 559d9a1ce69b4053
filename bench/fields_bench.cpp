// Field tables against hand-written serializers of the same fields: a command's fields written to and
// read from the backend's stream transport, once through the class's field table (TWireFields) and
// once through code that names each field, as the serializers did before the tables. Both make the
// same calls in the same order; the target: the table costs no more than the hand-written code
// (within 10 %).
#include <benchmark/benchmark.h>

#include <vector>

#include "backend/CommandTypes.h"
#include "backend/DbCommands.h"
#include "backend/Repos.h"
#include "base/Streams.h"

namespace {

using namespace backend;
using vcl::IPtr;
using vcl::String;

const vcl::TGUID kClass = vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}");

// ---- the baseline: the fields of the two commands, named by hand ----

/// Serialize and Deserialize are virtual, as they are for the commands.
struct THandCmd {
  virtual ~THandCmd() = default;
  virtual void Serialize(IQvTCPWriter& w) const = 0;
  virtual void Deserialize(IQvTCPReader& r) = 0;
};

struct THandLoadEntity : THandCmd {
  vcl::TGUID PersistClassId{};
  String ObjId;
  bool Cached = false;
  void Serialize(IQvTCPWriter& w) const override {
    w.WriteGuid(PersistClassId);
    w.WriteString(ObjId);
    w.WriteBoolean(Cached);
  }
  void Deserialize(IQvTCPReader& r) override {
    PersistClassId = r.ReadGuid();
    ObjId = r.ReadString();
    Cached = r.ReadBoolean();
  }
};

struct THandWriteValue : THandCmd {
  TQvRootKey Root = TQvRootKey::ROOT;
  std::vector<String> Path;
  String Name;
  vcl::Variant Value;
  void Serialize(IQvTCPWriter& w) const override {
    w.WriteInteger(static_cast<int32_t>(Root));
    w.WriteInteger(static_cast<int32_t>(Path.size()));
    for (const String& p : Path) w.WriteString(p);
    w.WriteString(Name);
    w.WriteOleVariant(Value);
  }
  void Deserialize(IQvTCPReader& r) override {
    const int32_t root = r.ReadInteger();
    if (root < 0 || root > static_cast<int32_t>(TQvRootKey::CLASSES_ROOT)) throw vcl::EReadError(u"root");
    Root = static_cast<TQvRootKey>(root);
    const int32_t n = ReadWireCount(r);
    std::vector<String> path;
    for (int32_t i = 0; i < n; ++i) path.push_back(r.ReadString());
    Path = std::move(path);
    Name = r.ReadString();
    Value = r.ReadOleVariant();
  }
};

IPtr<ICmd> LoadEntity() { return TLoadEntityCmd::New(kClass, u"0000000042", true); }
IPtr<ICmd> WriteValue() {
  return TWriteReposValueCmd::New(TQvRootKey::ROOT, {u"PERSISTENCE", u"CLASSES"}, u"Count", vcl::Variant(42));
}
THandLoadEntity HandLoadEntity() {
  THandLoadEntity c;
  c.PersistClassId = kClass;
  c.ObjId = u"0000000042";
  c.Cached = true;
  return c;
}
THandWriteValue HandWriteValue() {
  THandWriteValue c;
  c.Path = {u"PERSISTENCE", u"CLASSES"};
  c.Name = u"Count";
  c.Value = vcl::Variant(42);
  return c;
}

/// The object behind a call the compiler cannot see through, so that its virtual calls stay virtual.
template <class T>
[[gnu::noinline]] T* Opaque(T* AObject) {
  benchmark::ClobberMemory();
  return AObject;
}

// ---- writing ----

template <class T>
void Write(benchmark::State& state, const T& AObject) {
  vcl::TBytesStream sink;
  auto w = vcl::New<TQvStreamTCPWriter>(sink);
  for (auto _ : state) {
    w->BeginWrite();
    AObject->Serialize(*w);
    benchmark::DoNotOptimize(w->Pending().data());
  }
}

void BM_FieldTable_WriteLoadEntity(benchmark::State& state) { Write(state, LoadEntity()); }
void BM_HandWritten_WriteLoadEntity(benchmark::State& state) {
  const THandLoadEntity c = HandLoadEntity();
  Write(state, Opaque(&c));  // called through its base, as a command is
}
void BM_FieldTable_WriteReposValue(benchmark::State& state) { Write(state, WriteValue()); }
void BM_HandWritten_WriteReposValue(benchmark::State& state) {
  const THandWriteValue c = HandWriteValue();
  Write(state, Opaque(&c));
}

// ---- reading ----

template <class T>
void Read(benchmark::State& state, const vcl::TBytes& AFrame, T& AObject) {
  T* target = Opaque(&AObject);
  vcl::TBytesStream source(AFrame);
  auto r = vcl::New<TQvStreamTCPReader>(source);
  for (auto _ : state) {
    source.SetPosition(0);
    r->BeginRead();
    target->Deserialize(*r);
    r->ReadEndTag();
    r->EndRead();
  }
}

template <class T>
vcl::TBytes FrameOf(T& AObject) {
  return WriteFrame([&](IQvTCPWriter& w) { AObject.Serialize(w); });
}

void BM_FieldTable_ReadLoadEntity(benchmark::State& state) {
  const IPtr<ICmd> cmd = LoadEntity();
  Read(state, FrameOf(*cmd), *cmd);
}
void BM_HandWritten_ReadLoadEntity(benchmark::State& state) {
  THandLoadEntity c = HandLoadEntity();
  Read<THandCmd>(state, FrameOf(c), c);
}
void BM_FieldTable_ReadReposValue(benchmark::State& state) {
  const IPtr<ICmd> cmd = WriteValue();
  Read(state, FrameOf(*cmd), *cmd);
}
void BM_HandWritten_ReadReposValue(benchmark::State& state) {
  THandWriteValue c = HandWriteValue();
  Read<THandCmd>(state, FrameOf(c), c);
}

}  // namespace

BENCHMARK(BM_HandWritten_WriteLoadEntity);
BENCHMARK(BM_FieldTable_WriteLoadEntity);
BENCHMARK(BM_HandWritten_ReadLoadEntity);
BENCHMARK(BM_FieldTable_ReadLoadEntity);
BENCHMARK(BM_HandWritten_WriteReposValue);
BENCHMARK(BM_FieldTable_WriteReposValue);
BENCHMARK(BM_HandWritten_ReadReposValue);
BENCHMARK(BM_FieldTable_ReadReposValue);

BENCHMARK_MAIN();
