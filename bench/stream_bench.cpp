// zlib through the runtime library's streams against zlib's own one-call routines on the same 8 MB
// of text in the same run, and the object stream's reader and writer on a tree of 10 000 nodes.
#include <zlib.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/HierarchicalPersistent.h"
#include "runtime/QRLStream.h"
#include "runtime/QRLZLib.h"

namespace {

constexpr size_t kSize = 8 * 1024 * 1024;

// Built once, on the first call, and then shared, so callers fetch it before their timed loop.
// Each round adds the 86-byte line and one digit, 87 bytes in all. The last round starts below
// kSize and so ends at most at kSize + 86, which the reservation covers without a reallocation.
// Here 96,421 rounds give 8,388,627 bytes, and the resize cuts the last 19.
const vcl::TBytes& Text() {
  static const vcl::TBytes bytes = [] {
    const std::string line =
        "\"1\",\"20240115\",\"CZK\",\"1250.50\",\"123456789/0800\",\"Platba za fakturu 2024-0017\",\"0308\"\r\n";
    vcl::TBytes all;
    all.reserve(kSize + line.size());
    for (unsigned i = 0; all.size() < kSize; ++i) {
      all.insert(all.end(), line.begin(), line.end());
      all.push_back(static_cast<vcl::Byte>('0' + i % 10));
    }
    all.resize(kSize);
    return all;
  }();
  return bytes;
}

// Packed with the same arguments as the timed Compress. Both unpacking benchmarks read these same
// bytes, so their times differ only by the unpacking code.
const vcl::TBytes& Packed() {
  static const vcl::TBytes packed = [] {
    qrl::TQRLMemoryStream src(Text()), dst;
    qrl::QRLZLibFunc::Compress(&src, &dst, 0, 2);
    return dst.ToBytes();
  }();
  return packed;
}

void BM_Baseline_compress2(benchmark::State& state) {
  const vcl::TBytes& text = Text();
  std::vector<Bytef> out(compressBound(text.size()));
  for (auto _ : state) {
    // The length is in-out: it goes in as the buffer's capacity and comes back as the packed size,
    // so it must be set again on each pass.
    uLongf len = out.size();
    compress2(out.data(), &len, text.data(), text.size(), Z_DEFAULT_COMPRESSION);
    benchmark::DoNotOptimize(len);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Baseline_compress2)->Unit(benchmark::kMillisecond);

void BM_QRLZLibFunc_Compress(benchmark::State& state) {
  const vcl::TBytes& text = Text();
  for (auto _ : state) {
    // Both streams are built and destroyed inside the timed pass, whereas the baseline reuses one
    // buffer allocated beforehand.
    qrl::TQRLMemoryStream src(text), dst;
    benchmark::DoNotOptimize(qrl::QRLZLibFunc::Compress(&src, &dst, 0, 2));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_QRLZLibFunc_Compress)->Unit(benchmark::kMillisecond);

void BM_Baseline_uncompress(benchmark::State& state) {
  const vcl::TBytes& packed = Packed();
  std::vector<Bytef> out(kSize);
  for (auto _ : state) {
    uLongf len = out.size();
    uncompress(out.data(), &len, packed.data(), packed.size());
    benchmark::DoNotOptimize(len);
  }
  // The rate counts unpacked bytes, which keeps it comparable with the compression figures.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(BM_Baseline_uncompress)->Unit(benchmark::kMillisecond);

void BM_QRLZLibFunc_Decompress(benchmark::State& state) {
  const vcl::TBytes& packed = Packed();
  for (auto _ : state) {
    qrl::TQRLMemoryStream src(packed), dst;
    benchmark::DoNotOptimize(qrl::QRLZLibFunc::Decompress(&src, &dst, 0));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(BM_QRLZLibFunc_Decompress)->Unit(benchmark::kMillisecond);

class TBenchNode : public core::TQvHierarchicalPersistent {
  VCL_CLASS(TBenchNode, core::TQvHierarchicalPersistent)
 public:
  vcl::String Name;
  double Value = 0;
  // Must read in the order WriteData writes: name, value, then members. A field added to one needs
  // the same place in the other.
  void ReadData(core::TQvReader& R) override {
    Name = R.ReadString();
    Value = R.ReadFloat();
    ReadMembers(R);
  }
  void WriteData(core::TQvWriter& W) const override {
    W.WriteString(Name);
    W.WriteFloat(Value);
    WriteMembers(W);
  }
};

// Registers the class before any node is saved or loaded; both object stream benchmarks get here
// first through this call. Under the root stand 100 groups and 100 * 99 = 9,900 leaves, 10,000
// nodes in all. The tree is kept until the process ends.
const TBenchNode& Tree() {
  static TBenchNode* root = [] {
    core::RegisterPersistentClass(990001, TBenchNode::StaticClass());
    auto* r = new TBenchNode;
    for (int i = 0; i < 100; ++i) {
      auto* group = new TBenchNode;
      group->Name = u"Skupina " + std::u16string(1, char16_t(u'A' + i % 26));
      r->AddMember(group);
      for (int j = 0; j < 99; ++j) {
        auto* leaf = new TBenchNode;
        leaf->Name = u"Položka";
        // Differs from leaf to leaf: i = 2, j = 4 gives 201.33.
        leaf->Value = i * 100.0 + j / 3.0;
        group->AddMember(leaf);
      }
    }
    return r;
  }();
  return *root;
}

void BM_ObjectStream_Write10000Nodes(benchmark::State& state) {
  const TBenchNode& tree = Tree();
  for (auto _ : state) benchmark::DoNotOptimize(tree.SaveToBytes());
}
BENCHMARK(BM_ObjectStream_Write10000Nodes)->Unit(benchmark::kMillisecond);

void BM_ObjectStream_Read10000Nodes(benchmark::State& state) {
  // Saved once outside the loop, so only loading is timed, along with building and destroying the
  // copy.
  const vcl::TBytes bytes = Tree().SaveToBytes();
  for (auto _ : state) {
    TBenchNode copy;
    copy.LoadFromBytes(bytes);
    benchmark::DoNotOptimize(copy.Count());
  }
}
BENCHMARK(BM_ObjectStream_Read10000Nodes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
