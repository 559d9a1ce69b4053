// The profile file: saving a run, reading it back, and refusing damaged files.
#include <gtest/gtest.h>

#include <filesystem>

#include "ProfilerFixture.h"
#include "TestTempFolder.h"
#include "base/Utf.h"
#include "profiler/HelperTStream.h"

namespace profiler {
namespace {

using testing::TTestHandler;

// Copies the stream's whole content whatever its current position, so it can be called straight
// after writing.
vcl::TBytes Bytes(vcl::TMemoryStream& AStream) {
  const auto* p = static_cast<const vcl::Byte*>(AStream.Memory());
  return vcl::TBytes(p, p + AStream.Size());
}

// A temporary folder that hands out its paths as vcl::String; the tests turn them back into UTF-8
// for std::filesystem.
struct TTempFolder : mirvanetest::TempFolder {
  TTempFolder() : mirvanetest::TempFolder("profiler-test-") {}
  vcl::String File(const char* AName) const { return vcl::Utf8ToString(Native(AName)); }
};

// Records a fixed run with given counters instead of clock readings. On thread 1 Save lasts from
// 100 to 400 and encloses Load from 150 to 250; on thread 2 Run lasts from 500 to 900. That makes
// three methods in two areas. The store stays open and undisposed for the caller.
vcl::IPtr<TTestHandler> HandlerWithRun() {
  auto store = vcl::New<TQvProfilerDataStore>();
  store->Init();
  store->Open();
  auto handler = vcl::New<TTestHandler>(store);
  const uint32_t a = store->GetMethodID(u"BO", u"TX", u"Save", 1);
  const uint32_t b = store->GetMethodID(u"BO", u"TX", u"Load", 1);
  const uint32_t c = store->GetMethodID(u"SCR", u"TS", u"Run", 2);
  store->EnterProc(a, 1, 100, nullptr);
  store->EnterProc(b, 1, 150, nullptr);
  store->ExitProc(b, 1, 250, nullptr);
  store->ExitProc(a, 1, 400, nullptr);
  store->EnterProc(c, 2, 500, nullptr);
  store->ExitProc(c, 2, 900, nullptr);
  return handler;
}

TEST(ProfileFileTest, AnEmptyRunSavesSixtySixBytes) {
  TTempFolder folder;
  auto store = vcl::New<TQvProfilerDataStore>();
  store->Init();
  auto handler = vcl::New<TTestHandler>(store);
  const vcl::String name = folder.File("empty.ap");
  CFxProfilerOutputStatistic::SaveToFile(handler, name);
  // A text is a four-byte length and its bytes: 4 + 13 for the header and 4 + 3 for the trailer.
  // Three empty blocks of 14 bytes lie between them, so 17 + 42 + 7 = 66.
  EXPECT_EQ(std::filesystem::file_size(vcl::StringToUtf8(name)), 66u);
  auto results = CFxProfilerOutputStatistic::LoadFromFile(name, handler);
  EXPECT_EQ(results.ByArea.As<IQvMethodsList>()->GetCount(), 0);
  EXPECT_EQ(results.ByArea->GetPerformanceFrequency(), 1000000);
  store->Dispose();
}

TEST(ProfileFileTest, SavedRunReadsBackThreeWaysAndWritesTheSameBytes) {
  TTempFolder folder;
  auto handler = HandlerWithRun();
  const vcl::String name = folder.File("run.ap");
  CFxProfilerOutputStatistic::SaveToFile(handler, name);
  EXPECT_EQ(handler->Store->MethodsList().GetCount(), 0);  // the store is empty after saving
  auto results = CFxProfilerOutputStatistic::LoadFromFile(name, handler);
  auto byMethod = results.ByAreaClassMethod.As<IQvMethodsList>();
  auto byAreaMethod = results.ByAreaMethod.As<IQvMethodsList>();
  auto byArea = results.ByArea.As<IQvMethodsList>();
  EXPECT_EQ(byMethod->GetCount(), 3);
  EXPECT_EQ(byAreaMethod->GetCount(), 3);
  EXPECT_EQ(byArea->GetCount(), 2);
  // The key must be built with the same grouping as the list that is searched, otherwise the entry
  // is not found.
  auto save = results.ByAreaClassMethod.As<IQvMethodsListInternals>()->FindKey(
      testing::TOutput::CallData(u"BO", u"TX", u"Save", 1)->GetKey(ogbAreaClassMethod));
  ASSERT_TRUE(save);
  // Save took 400 - 100 = 300; without the 100 spent in Load, 200 remain as its own time.
  EXPECT_EQ(save->GetWithChildren(), 300);
  EXPECT_EQ(save->GetWithoutChildren(), 200);
  EXPECT_EQ(save->GetChildrenCalls()->GetCount(), 1);
  auto bo = results.ByArea.As<IQvMethodsListInternals>()->FindKey(
      testing::TOutput::CallData(u"BO", u"", u"", 1)->GetKey(ogbArea));
  ASSERT_TRUE(bo);
  // Save and Load fall together under the area, one call each.
  EXPECT_EQ(bo->GetNumberOfCalls(), 2);
  EXPECT_EQ(bo->GetGroupBy(), ogbArea);

  vcl::TMemoryStream file, again;
  file.LoadFromFile(name);
  // The three results must go in the order in which the file holds them, or the bytes differ even
  // though each block is right.
  CFxProfilerOutputStatistic::WriteResults(again, *results.ByAreaClassMethod, *results.ByAreaMethod, *results.ByArea);
  EXPECT_EQ(Bytes(again), Bytes(file));
}

// Builds a file of its parts: header, three blocks (each given as raw bytes), trailer.
vcl::TBytes FileOf(const vcl::String& AHeader, const std::vector<vcl::TBytes>& ABlocks, bool ATrailer = true) {
  // Without the trailer a row can end early or bring its own wrong one as a last block.
  vcl::TMemoryStream m;
  TStreamHelper::WriteUTF8String(m, AHeader);
  for (const auto& block : ABlocks) m.WriteBuffer(block.data(), static_cast<vcl::Int64>(block.size()));
  if (ATrailer) TStreamHelper::WriteUTF8String(m, u"EOF");
  return Bytes(m);
}

// The frequency is stored low byte first: 64 + 66 * 256 + 15 * 65536 = 1,000,000. The last five
// bytes are the list's version and its count of 0.
const vcl::TBytes kEmptyV2 = {2, 64, 66, 15, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};  // frequency 1,000,000
// The older block has no frequency; the list's version and count follow the block's version
// directly.
const vcl::TBytes kEmptyV1 = {1, 1, 0, 0, 0, 0};

struct TDamagedRow {
  const char* Name;
  vcl::TBytes Data;
  // NotProfile and Consistency both arrive as EProfiler and differ by the message; Version and
  // ReadError have exception types of their own.
  enum { Loads, NotProfile, ReadError, Version, Consistency } Outcome;
};

TEST(ProfileFileTest, DamagedFilesAreRefusedWithTheirError) {
  // A block whose single statistic nests children deeper than any run produces.
  vcl::TBytes deep = {2, 64, 66, 15, 0, 0, 0, 0, 0};
  // Each round adds 5 + 2 + 16 + 28 = 51 bytes, and the next round's list stands where the
  // children of this statistic are read. The data stops after the 40th level without a further
  // list, so the reader has to refuse the depth before it gets there; otherwise the row would end
  // in a read error.
  for (int level = 0; level < 40; ++level) {
    deep.insert(deep.end(), {1, 1, 0, 0, 0});                                 // a list of one
    deep.insert(deep.end(), {1, 2});      // statistic, call data
    // Four bytes of length for each of the three strings and four for the thread.
    deep.insert(deep.end(), 16, 0);       // three empty strings, thread 0
    deep.insert(deep.end(), 28, 0);                                           // counters
  }
  // The count and string rows promise far more than the data holds: 0x7FFFFFFF entries with none
  // behind them must end in a read error, while four 0xFF bytes are -1 and are refused as
  // inconsistent.
  const std::vector<TDamagedRow> rows = {
      {"good", FileOf(u"ZEFA profiler", {kEmptyV2, kEmptyV2, kEmptyV2}), TDamagedRow::Loads},
      {"version-1 block", FileOf(u"ZEFA profiler", {kEmptyV1, kEmptyV2, kEmptyV1}), TDamagedRow::Loads},
      {"header case", FileOf(u"ZEFA Profiler", {kEmptyV2, kEmptyV2, kEmptyV2}), TDamagedRow::NotProfile},
      {"no trailer", FileOf(u"ZEFA profiler", {kEmptyV2, kEmptyV2, kEmptyV2}, false), TDamagedRow::ReadError},
      {"wrong trailer", FileOf(u"ZEFA profiler", {kEmptyV2, kEmptyV2, kEmptyV2, {3, 0, 0, 0, 'E', 'O', 'X'}}, false),
       TDamagedRow::NotProfile},
      {"version 3", FileOf(u"ZEFA profiler", {{3}}), TDamagedRow::Version},
      {"list version 0", FileOf(u"ZEFA profiler", {{1, 0}}), TDamagedRow::Version},
      {"huge count", FileOf(u"ZEFA profiler", {{1, 1, 0xFF, 0xFF, 0xFF, 0x7F}}), TDamagedRow::ReadError},
      {"negative count", FileOf(u"ZEFA profiler", {{1, 1, 0xFF, 0xFF, 0xFF, 0xFF}}), TDamagedRow::Consistency},
      {"huge string", {0xFF, 0xFF, 0xFF, 0x7F, 'Z'}, TDamagedRow::ReadError},
      {"deep nesting", FileOf(u"ZEFA profiler", {deep}), TDamagedRow::Consistency},
      {"empty", {}, TDamagedRow::ReadError},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    vcl::TBytesStream in(row.Data);
    try {
      // The name is used for the error text, which the NotProfile rows compare; no handler is
      // needed for reading.
      auto results = CFxProfilerOutputStatistic::LoadFromStream(in, u"x.ap", nullptr);
      EXPECT_EQ(row.Outcome, TDamagedRow::Loads);
    } catch (const EProfilerDataVersion&) {
      // This handler stands ahead of the one for EProfiler so that a version error is told apart
      // from the other profiler errors.
      EXPECT_EQ(row.Outcome, TDamagedRow::Version);
    } catch (const EProfiler& e) {
      if (row.Outcome == TDamagedRow::NotProfile) {
        EXPECT_EQ(e.Message(), u"Zdá se, že soubor x.ap neobsahuje profilovací údaje.");
      } else {
        // Also reached when a row that should load or fail in another way raises EProfiler; the
        // message is then shown.
        EXPECT_EQ(row.Outcome, TDamagedRow::Consistency) << vcl::StringToUtf8(e.Message());
      }
    } catch (const vcl::EReadError&) {
      EXPECT_EQ(row.Outcome, TDamagedRow::ReadError);
    }
  }
}

// The replay empties the data store: a target that cannot be made must fail before it, so that
// the run can still be saved somewhere else.
TEST(ProfileFileTest, ATargetThatCannotBeMadeKeepsTheRunForAnotherTry) {
  TTempFolder folder;
  // A folder that bears the target's name, so that no file can be made there.
  std::filesystem::create_directories(vcl::StringToUtf8(folder.File("folder.ap")));
  for (const char* target : {"no-such-folder/run.ap", "folder.ap"}) {
    SCOPED_TRACE(target);
    // A new run for each target, because the successful save further down empties the store.
    auto handler = HandlerWithRun();
    EXPECT_THROW(CFxProfilerOutputStatistic::SaveToFile(handler, folder.File(target)), vcl::EOSError);
    EXPECT_EQ(handler->Store->MethodsList().GetCount(), 3) << "the run is still recorded";
    const vcl::String good = folder.File("good.ap");
    // The same handler as in the failed attempt: the second save must find the run complete.
    CFxProfilerOutputStatistic::SaveToFile(handler, good);
    auto results = CFxProfilerOutputStatistic::LoadFromFile(good, handler);
    EXPECT_EQ(results.ByAreaClassMethod.As<IQvMethodsList>()->GetCount(), 3);
    EXPECT_EQ(results.ByArea.As<IQvMethodsList>()->GetCount(), 2);
    handler->Store->Dispose();
  }
}

}  // namespace
}  // namespace profiler
