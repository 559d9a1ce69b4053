// The data store: records, the method table, the replay and its clean-up, threads.
#include "profiler/ProfilerDataStore.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include "ProfilerFixture.h"
#include "base/Utf.h"
#include "profiler/ProfilerMethodStatistics.h"
#include "profiler/WriteBufferedStream.h"

namespace profiler {
namespace {

using testing::TOutput;

/// A store whose events go to a memory stream the test can measure.
class TMemoryDataStore : public TQvProfilerDataStore {
 public:
  vcl::TMemoryStream* Memory = nullptr;

 protected:
  std::unique_ptr<vcl::TStream> CreateStream() override {
    auto stream = std::make_unique<vcl::TMemoryStream>();
    Memory = stream.get();
    return stream;
  }
};

vcl::IPtr<TMemoryDataStore> NewMemoryStore() {
  auto store = vcl::New<TMemoryDataStore>();
  store->Init();
  store->Open();
  return store;
}

TEST(TQvProfilerDataStoreTest, RecordSizes) {
  auto store = NewMemoryStore();
  const uint32_t id = store->GetMethodID(u"BO", u"TX", u"Save", 7);
  store->EnterProc(id, 7, 100, nullptr);
  EXPECT_EQ(store->Memory->Size(), 14);
  const vcl::String names[] = {u"a"};
  const vcl::String one = u"1";
  const vcl::TVarRec values[] = {one};
  store->ExitProc(id, 7, 150, TQvMethodData::New(names, values));
  EXPECT_EQ(store->Memory->Size(), 14 + 31);
  store->Dispose();
}

TEST(TQvProfilerDataStoreTest, IdentifiersAreTheCrcOfTheKeyPerThread) {
  auto store = NewMemoryStore();
  const uint32_t a = store->GetMethodID(u"BO", u"TX", u"Save", 1234);
  EXPECT_EQ(a, CFxProfilerFunc::MethodHash(u"1234BOTXSave"));
  EXPECT_EQ(store->GetMethodID(u"BO", u"TX", u"Save", 1234), a);
  EXPECT_NE(store->GetMethodID(u"BO", u"TX", u"Save", 1235), a);
  EXPECT_EQ(store->MethodsList().GetCount(), 2);
  store->Dispose();
}

struct TCollisionRow {
  const char16_t *Area1, *Class1, *Method1, *Area2, *Class2, *Method2;
};

// Methods whose identifiers would coincide keep their own identifiers and their own statistics.
TEST(TQvProfilerDataStoreTest, CollidingMethodsStayApartThroughTheExport) {
  static const TCollisionRow rows[] = {
      {u"BO", u"TX", u"Save", u"BOT", u"X", u"Save"},           // the same plain key
      {u"BO", u"TX", u"M9449444", u"BO", u"TX", u"M62002000"},  // different keys, one CRC
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << "second method " << vcl::StringToUtf8(row.Method2));
    auto store = NewMemoryStore();
    const uint32_t id1 = store->GetMethodID(row.Area1, row.Class1, row.Method1, 1);
    const uint32_t id2 = store->GetMethodID(row.Area2, row.Class2, row.Method2, 1);
    ASSERT_EQ(TOutput::CallData(row.Area1, row.Class1, row.Method1, 1)->GetHash(ogbAreaClassMethod),
              TOutput::CallData(row.Area2, row.Class2, row.Method2, 1)->GetHash(ogbAreaClassMethod));
    EXPECT_NE(id1, id2);
    store->EnterProc(id1, 1, 10, nullptr);
    store->ExitProc(id1, 1, 20, nullptr);
    store->EnterProc(id2, 1, 30, nullptr);
    store->ExitProc(id2, 1, 60, nullptr);
    TOutput out;
    store->Export(out.Output.As<vcl::IInterface>(), ogbAreaClassMethod);
    ASSERT_EQ(out->GetCount(), 2);
    EXPECT_EQ(out.Stat(row.Method1, 1, row.Area1, row.Class1)->GetWithChildren(), 10);
    EXPECT_EQ(out.Stat(row.Method2, 1, row.Area2, row.Class2)->GetWithChildren(), 30);
    store->Dispose();
  }
}

TEST(TQvProfilerDataStoreTest, ExportReplaysThenEmptiesTheStore) {
  auto store = NewMemoryStore();
  const uint32_t id = store->GetMethodID(u"BO", u"TX", u"Save", 1);
  const vcl::String names[] = {u"a=b"};
  const vcl::String value = u"c";
  const vcl::TVarRec values[] = {value};
  store->EnterProc(id, 1, 10, TQvMethodData::New(names, values));
  store->ExitProc(id, 1, 25, nullptr);
  {
    TOutput out;
    store->Export(out.Output.As<vcl::IInterface>(), ogbAreaClassMethod);
    auto stat = out.Stat(u"Save");
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->GetNumberOfCalls(), 1);
    EXPECT_EQ(stat->GetWithChildren(), 15);
    // The name with "=" comes back split at its first "=".
    auto md = static_cast<TQvMethodStatistics*>(stat.get())->MinCallEnterMD();
    ASSERT_TRUE(md);
    EXPECT_EQ(md->GetName(0), u"a");
    EXPECT_EQ(md->GetValue(0), u"b=c");
  }
  EXPECT_EQ(store->Memory->Size(), 0);
  EXPECT_EQ(store->MethodsList().GetCount(), 0);
  EXPECT_THROW(store->MethodsList().GetCallData(id), EProfiler);
  // An empty store gives only the end; a known method registers again afterwards.
  {
    TOutput out;
    store->Export(out.Output.As<vcl::IInterface>(), ogbAreaClassMethod);
    EXPECT_EQ(out->GetCount(), 0);
  }
  EXPECT_EQ(store->GetMethodID(u"BO", u"TX", u"Save", 1), id);
  store->Dispose();
}

struct TBadStreamRow {
  std::vector<uint8_t> Bytes;  // appended after one good enter record
  const char16_t* Message;     // null: the stream read error
};

TEST(TQvProfilerDataStoreTest, BadRecordsFailTheExportAndStillEmptyTheStore) {
  const std::vector<TBadStreamRow> rows = {
      {{9}, u"Profiler stream: Unexpected TransmitTag 9 Position: 15 Data size: 16"},
      {{2, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 4}, u"Cannot find method!"},
      {{3, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 6}, nullptr},  // identifier patched below
      {{3}, nullptr},
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(r);
    auto store = NewMemoryStore();
    const uint32_t id = store->GetMethodID(u"BO", u"TX", u"Save", 1);
    store->EnterProc(id, 1, 10, nullptr);
    std::vector<uint8_t> bytes = rows[r].Bytes;
    const char16_t* message = rows[r].Message;
    if (r == 2) {
      std::memcpy(&bytes[1], &id, 4);
      message = u"Data nejsou konzistentní.";
    }
    store->Memory->WriteBuffer(bytes.data(), static_cast<vcl::Int64>(bytes.size()));
    TOutput out;
    try {
      store->Export(out.Output.As<vcl::IInterface>(), ogbAreaClassMethod);
      ADD_FAILURE() << "exported";
    } catch (const EProfiler& e) {
      ASSERT_TRUE(message);
      EXPECT_EQ(e.Message(), message);
    } catch (const vcl::EReadError&) {
      EXPECT_FALSE(message);
    }
    EXPECT_EQ(store->Memory->Size(), 0);
    EXPECT_EQ(store->MethodsList().GetCount(), 0);
    store->Dispose();
  }
}

TEST(TQvProfilerDataStoreTest, TemporaryFileIsDeletedOnDispose) {
  auto store = vcl::New<TQvProfilerDataStore>();
  store->Init();
  store->Open();
  const vcl::String name = store->TempFileName();
  ASSERT_FALSE(name.empty());
  EXPECT_TRUE(std::filesystem::exists(vcl::StringToUtf8(name)));
  const uint32_t id = store->GetMethodID(u"BO", u"TX", u"Save", 1);
  for (int i = 0; i < 2000; ++i) {  // more than one buffer
    store->EnterProc(id, 1, 10 * i, nullptr);
    store->ExitProc(id, 1, 10 * i + 3, nullptr);
  }
  {
    TOutput out;
    store->Export(out.Output.As<vcl::IInterface>(), ogbAreaClassMethod);
    EXPECT_EQ(out.Stat(u"Save")->GetNumberOfCalls(), 2000);
    EXPECT_EQ(out.Stat(u"Save")->GetWithChildren(), 6000);
  }
  store->Dispose();
  EXPECT_FALSE(std::filesystem::exists(vcl::StringToUtf8(name)));
  // After Dispose events are dropped, not written to a freed stream.
  EXPECT_NO_THROW(store->EnterProc(id, 1, 1, nullptr));
  store->Open();
  EXPECT_TRUE(store->TempFileName().empty());
}

/// Limits the size of the files the process writes, as a full disk would (the signal of an overlong
/// write ignored, so that the write fails instead), for one scope.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t ABytes) {
    getrlimit(RLIMIT_FSIZE, &FOld);
    FOldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = FOld;
    limit.rlim_cur = ABytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldSignal);
  }

 private:
  rlimit FOld{};
  void (*FOldSignal)(int) = nullptr;
};

// A record whose write fails half-way through (the file may grow no more) is reported to the
// recording call, and the event file stays whole: once there is room again, the run exports with
// the records written after the failure and those before it that reached the file.
TEST(TQvProfilerDataStoreTest, AWriteThatFailsHalfWayLeavesTheEventFileWhole) {
  auto store = vcl::New<TQvProfilerDataStore>();
  store->Init();
  store->Open();
  ASSERT_FALSE(store->TempFileName().empty());
  const uint32_t before = store->GetMethodID(u"BO", u"TX", u"Before", 1);
  const uint32_t after = store->GetMethodID(u"BO", u"TX", u"After", 1);
  const vcl::String names[] = {u"data"};
  const vcl::String value(301, u'x');
  const vcl::TVarRec values[] = {value};
  const auto md = TQvMethodData::New(names, values);
  int pairs = 0;
  bool failed = false;
  {
    const TFileSizeLimit limit(100000);
    try {
      for (; pairs < 10000; ++pairs) {
        store->EnterProc(before, 1, 10 * pairs, md);
        store->ExitProc(before, 1, 10 * pairs + 3, nullptr);
      }
    } catch (const vcl::EWriteError&) {
      failed = true;
    }
  }
  ASSERT_TRUE(failed) << "the size limit stopped no write";
  for (int i = 0; i < 50; ++i) {
    store->EnterProc(after, 1, 1000000 + 10 * i, nullptr);
    store->ExitProc(after, 1, 1000000 + 10 * i + 5, nullptr);
  }
  TOutput out;
  store->Export(out.Output.As<vcl::IInterface>(), ogbAreaClassMethod);
  const auto afterStat = out.Stat(u"After");
  ASSERT_TRUE(afterStat);
  EXPECT_EQ(afterStat->GetNumberOfCalls(), 50);
  const auto beforeStat = out.Stat(u"Before");
  ASSERT_TRUE(beforeStat);
  EXPECT_GT(beforeStat->GetNumberOfCalls(), 100);
  EXPECT_LE(beforeStat->GetNumberOfCalls(), pairs);
  store->Dispose();
}

// Threads write while another disposes the store: every record is whole and nothing is used after
// it is freed (run under the address and thread sanitizers).
TEST(TQvProfilerDataStoreTest, WritersRaceWithExportAndDispose) {
  auto store = NewMemoryStore();
  constexpr int kThreads = 4;
  constexpr int kPairs = 3000;
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const uint32_t thread = static_cast<uint32_t>(t + 1);
      const uint32_t id = store->GetMethodID(u"BO", u"TX", u"Run", thread);
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kPairs; ++i) {
        store->EnterProc(id, thread, 2 * i, nullptr);
        store->ExitProc(id, thread, 2 * i + 1, nullptr);
      }
    });
  }
  go = true;
  for (auto& t : threads) t.join();
  {
    TOutput out;
    store->Export(out.Output.As<vcl::IInterface>(), ogbAreaClassMethod);
    ASSERT_EQ(out->GetCount(), kThreads);
    for (int t = 1; t <= kThreads; ++t) EXPECT_EQ(out.Stat(u"Run", static_cast<uint32_t>(t))->GetNumberOfCalls(), kPairs);
  }
  // Now dispose while writers run.
  std::atomic<int> started{0};
  threads.clear();
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const uint32_t id = store->GetMethodID(u"BO", u"TX", u"Run", static_cast<uint32_t>(t));
      ++started;
      for (int i = 0; i < kPairs; ++i) store->EnterProc(id, 0, i, nullptr);
    });
  }
  while (started < kThreads) std::this_thread::yield();
  store->Dispose();
  for (auto& t : threads) t.join();
}

}  // namespace
}  // namespace profiler
