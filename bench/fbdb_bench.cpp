// The database commands on the embedded engine against the same SQL run directly through the client
// library, on 100 000 entities: inserting them all in one transaction, and loading them one by one.
// Each pair differs only in the path the statement takes; the target is at most 1.5 times the
// baseline's time. The table is made anew on a fresh attachment, so nothing an earlier benchmark
// left keeps it in use: they run in any order (--benchmark_enable_random_interleaving).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "backend/CommandTypes.h"
#include "backend/DbCommands.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "firebird/FbClient.h"
#include "firebird/FbService.h"
#include "firebird/FbSession.h"
#include "runtime/QvApplicationContext.h"

namespace {

using namespace backend;
using fbdb::FbCheck;
using fbdb::FbClient;
using vcl::IPtr;
using vcl::String;

// Every row is written with VER = 1, so this is also the sum of versions that the load benchmarks
// check against.
constexpr int kEntities = 100000;
const vcl::TGUID kClass = vcl::GuidOf("{6C1B0E52-3F2A-4D71-9B8C-5A4E3D2C1B0A}");

// Left-pads with zeros to the ten characters of the ID column: 42 gives "0000000042". AN must not
// be negative; a positive int has at most ten digits, so the padding length cannot wrap below
// zero.
std::string IdOf(int AN) {
  std::string digits = std::to_string(AN);
  return std::string(10 - digits.size(), '0') + digits;
}

/// One database with the table T, the session, the service and the descriptor of T.
struct TBench {
  std::filesystem::path Dir;
  fbdb::TFbConnectParams Params;
  IPtr<fbdb::TFbConnection> Connection;
  IPtr<fbdb::TFbDbSession> Session;
  IPtr<fbdb::TFbService> Service;
  IPtr<qrl::TQvApplicationContext> AppContext;
  std::unique_ptr<TQvPersistSQLClassDescriptor> Descriptor;

  TBench() {
    core::InitializeParamsUnit();
    InitializeBackendTypesUnit();
    InitializeBackendDbUnit();
    // mkdtemp replaces the X characters in place, so after the call the pattern holds the name of
    // the folder it created.
    std::string pattern = (std::filesystem::temp_directory_path() / "fbdb_bench.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw vcl::Exception(u"no temporary folder");
    Dir = pattern;
    Params.Database = vcl::Utf8ToString((Dir / "bench.fdb").string());
    fbdb::TFbConnection::Create(Params);  // detached again at once: Clear attaches
    AppContext = vcl::New<qrl::TQvApplicationContext>();
    Descriptor = std::make_unique<TQvPersistSQLClassDescriptor>(vcl::IPtr<qrl::IQvApplicationContext>(AppContext));
    // The column order matters: both load benchmarks read VER by its position, index 1.
    Descriptor->SetCmdSelect(u"SELECT ID, VER, NAME FROM T WHERE ID=:ID");
    Descriptor->SetCmdInsert(u"INSERT INTO T (ID, VER, NAME) VALUES (:ID, :VER, :NAME)");
    Descriptor->SetCmdAllIDs(u"SELECT COUNT(*) FROM T");
    // Comes last because Clear registers the descriptor with the new session and opens the
    // database by Params.
    Clear();
  }
  void AddClass() {
    // The deleter does nothing because the unique_ptr in Descriptor stays the owner. Each Clear
    // can thus drop a session and register the same descriptor with the next one.
    Session->AddPersistClass(
        kClass, qrl::TRc<TQvPersistSQLClassDescriptor>::New(Descriptor.get(), [](TQvPersistSQLClassDescriptor*) {}),
        nullptr);
  }
  ~TBench() {
    // Releases in reverse order of construction: the service was built on the session and the
    // session on the connection. The descriptor goes only after the session that was given its
    // bare pointer, and the folder last, once the database is no longer used from here.
    Service = nullptr;
    Session = nullptr;
    Connection = nullptr;
    Descriptor.reset();
    vcl::IPtr<qrl::IQvApplicationContext>(AppContext).As<qrl::IQvDisposable>()->Dispose();
    std::filesystem::remove_all(Dir);
  }
  /// A new, empty table T (the old rows leave no garbage for the next run to collect) on a fresh
  /// attachment with a fresh session and service: nothing an earlier benchmark left (the session's
  /// statements, the connection's reading transaction) keeps T in use, whichever ran before.
  void Clear() {
    Service = nullptr;
    Session = nullptr;
    Connection = nullptr;
    Connection = fbdb::TFbConnection::Open(Params);
    // RECREATE drops the table if it exists and creates it either way, so the same statement
    // serves the first call on an empty database.
    Connection->ExecuteImmediate(u"RECREATE TABLE T (ID VARCHAR(10) NOT NULL PRIMARY KEY, VER INTEGER NOT NULL, "
                                 u"NAME VARCHAR(40))");
    Session = vcl::New<fbdb::TFbDbSession>(Connection);
    AddClass();
    Service = vcl::New<fbdb::TFbService>(Session);
  }
  // Reads Service at each call, so it keeps working after Clear has replaced it.
  IPtr<IMsg> Run(const IPtr<ICmd>& ACmd) { return Service->Execute(ACmd, {}); }
};

// One database shared by all benchmarks, created on the first call. A reference to it stays good
// across Clear, but a connection handle taken from it does not.
TBench& Bench() {
  static TBench bench;
  return bench;
}

/// The direct path's statement: a prepared statement of the client library with its descriptors.
struct TDirect {
  isc_stmt_handle Statement = 0;
  // Raw bytes, because an XSQLDA is a header followed by a variable number of column entries; InDa
  // and OutDa view them as that structure.
  std::vector<char> In, Out;
  XSQLDA* InDa() { return reinterpret_cast<XSQLDA*>(In.data()); }
  XSQLDA* OutDa() { return reinterpret_cast<XSQLDA*>(Out.data()); }

  TDirect(isc_db_handle* ADb, isc_tr_handle* ATx, const char* ASQL, short AInCount, short AOutCount) {
    ISC_STATUS_ARRAY status{};
    const auto& fb = FbClient();
    In.assign(XSQLDA_LENGTH(AInCount), 0);
    // XSQLDA already declares one entry, so at least one is kept even for a statement without
    // result columns, such as the INSERT with AOutCount 0.
    Out.assign(XSQLDA_LENGTH(std::max<short>(AOutCount, 1)), 0);
    InDa()->version = OutDa()->version = SQLDA_VERSION1;
    InDa()->sqln = AInCount;
    OutDa()->sqln = std::max<short>(AOutCount, 1);
    fb.isc_dsql_allocate_statement(status, ADb, &Statement);
    FbCheck(status);
    // Preparing also describes the result columns into OutDa, whose version and sqln must
    // therefore be set beforehand. The parameters need the separate describe call below, which can
    // run only on a prepared statement.
    fb.isc_dsql_prepare(status, ATx, &Statement, 0, ASQL, SQL_DIALECT_V6, OutDa());
    FbCheck(status);
    fb.isc_dsql_describe_bind(status, &Statement, SQLDA_VERSION1, InDa());
    FbCheck(status);
  }
  // Drops the statement altogether, not just its cursor. The status is ignored, so nothing is
  // thrown from the destructor.
  ~TDirect() {
    ISC_STATUS_ARRAY status{};
    FbClient().isc_dsql_free_statement(status, &Statement, DSQL_drop);
  }
};

isc_tr_handle StartDirect(isc_db_handle* ADb, bool AWrite) {
  const char tpb[] = {isc_tpb_version3, static_cast<char>(AWrite ? isc_tpb_write : isc_tpb_read),
                      isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};
  // Laid out as the client library reads a transaction's entry: database handle, length of the
  // parameter block, address of the block. One such entry is passed because the transaction spans
  // one database.
  struct {
    isc_db_handle* Db;
    long Length;
    const char* Tpb;
  } teb{ADb, sizeof tpb, tpb};
  ISC_STATUS_ARRAY status{};
  isc_tr_handle tx = 0;
  FbClient().isc_start_multiple(status, &tx, 1, &teb);
  FbCheck(status);
  return tx;
}

/// Fills the table with kEntities rows when it does not hold them yet.
void EnsureFilled() {
  TBench& b = Bench();
  // Rows left by either insert benchmark serve as well, since both write the same IDs and
  // versions. Any other count, including a partial fill, leads to a new table filled in one
  // transaction.
  if (b.Run(TEntityCountCmd::New(kClass)).As<IValueMsg>()->Value().AsInteger() == kEntities) return;
  b.Clear();
  b.Run(TStartTransactionCmd::New(TQvTransactionType::taReadCommited));
  for (int i = 0; i < kEntities; ++i) {
    auto* p = new TQvInputRowBuffer();
    p->NewStrData(u"ID", vcl::Utf8ToString(IdOf(i + 1)));
    p->NewIntData(u"VER", 1);
    p->NewStrData(u"NAME", u"Jméno");
    b.Run(TInsertEntityCmd::New(kClass, qrl::TRc<TQvInputRowBuffer>::New(p)));
  }
  b.Run(TCommitTransactionCmd::New());
}

void BM_Direct_Insert(benchmark::State& state) {
  TBench& b = Bench();
  for (auto _ : state) {
    state.PauseTiming();
    b.Clear();
    // Taken only after Clear, which replaces the connection and with it the handle.
    isc_db_handle* db = b.Connection->Handle();
    state.ResumeTiming();
    isc_tr_handle tx = StartDirect(db, true);
    {
      // The enclosing block drops the statement before the transaction is committed.
      TDirect insert(db, &tx, "INSERT INTO T (ID, VER, NAME) VALUES (?, ?, ?)", 3, 0);
      XSQLDA* in = insert.InDa();
      short nulls[3] = {0, 0, 0};
      // Declared outside the loop because the descriptor points into their buffers, which must
      // live through execute. They are still rebuilt for each row, as the commands' path also
      // builds its values per row.
      std::string id, name;
      ISC_LONG ver = 1;
      for (int i = 0; i < kEntities; ++i) {
        id = IdOf(i + 1);
        name = vcl::StringToUtf8(u"Jméno");
        // The low bit marks the value as nullable, which makes the engine consult sqlind; the
        // indicators stay 0, meaning not null. SQL_TEXT carries no length prefix, so sqllen gives
        // the length in bytes: 6 for the name, whose é takes two in UTF-8.
        in->sqlvar[0].sqltype = SQL_TEXT | 1;
        in->sqlvar[0].sqldata = id.data();
        in->sqlvar[0].sqllen = static_cast<short>(id.size());
        in->sqlvar[1].sqltype = SQL_LONG | 1;
        in->sqlvar[1].sqldata = reinterpret_cast<char*>(&ver);
        in->sqlvar[1].sqllen = 4;
        in->sqlvar[2].sqltype = SQL_TEXT | 1;
        in->sqlvar[2].sqldata = name.data();
        in->sqlvar[2].sqllen = static_cast<short>(name.size());
        for (short k = 0; k < 3; ++k) in->sqlvar[k].sqlind = &nulls[k];
        ISC_STATUS_ARRAY status{};
        FbClient().isc_dsql_execute(status, &tx, &insert.Statement, SQLDA_VERSION1, in);
        FbCheck(status);
      }
    }
    ISC_STATUS_ARRAY status{};
    // The commit is inside the measured time here and in the commands' variant.
    FbClient().isc_commit_transaction(status, &tx);
    FbCheck(status);
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}

void BM_Commands_Insert(benchmark::State& state) {
  TBench& b = Bench();
  for (auto _ : state) {
    state.PauseTiming();
    // Recreating the table is kept out of the measured time, and every pass inserts into an empty
    // table, so the IDs never collide with the previous pass.
    b.Clear();
    state.ResumeTiming();
    b.Run(TStartTransactionCmd::New(TQvTransactionType::taReadCommited));
    for (int i = 0; i < kEntities; ++i) {
      auto* p = new TQvInputRowBuffer();
      p->NewStrData(u"ID", vcl::Utf8ToString(IdOf(i + 1)));
      p->NewIntData(u"VER", 1);
      p->NewStrData(u"NAME", u"Jméno");
      b.Run(TInsertEntityCmd::New(kClass, qrl::TRc<TQvInputRowBuffer>::New(p)));
    }
    b.Run(TCommitTransactionCmd::New());
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}

void BM_Direct_Load(benchmark::State& state) {
  EnsureFilled();
  TBench& b = Bench();
  // Must follow EnsureFilled, which may open a new connection.
  isc_db_handle* db = b.Connection->Handle();
  for (auto _ : state) {
    isc_tr_handle tx = StartDirect(db, false);
    {
      TDirect select(db, &tx, "SELECT ID, VER, NAME FROM T WHERE ID=?", 1, 3);
      XSQLDA* out = select.OutDa();
      std::vector<std::vector<char>> data(3);
      short nulls[3] = {0, 0, 0};
      for (short k = 0; k < 3; ++k) {
        XSQLVAR& v = out->sqlvar[k];
        // sqllen covers only the characters of a VARCHAR, while the fetched value starts with a
        // two-byte length: a described length of 10 needs 12 bytes.
        data[k].assign(static_cast<size_t>(v.sqllen) + 2, 0);
        v.sqldata = data[k].data();
        v.sqlind = &nulls[k];
        v.sqltype = static_cast<short>(v.sqltype | 1);
      }
      XSQLDA* in = select.InDa();
      short inNull = 0;
      std::string id;
      int64_t versions = 0;
      for (int i = 0; i < kEntities; ++i) {
        // Assigned anew for each row, so the pointer and length below are set again in case the
        // string's buffer moved.
        id = IdOf(i + 1);
        in->sqlvar[0].sqltype = SQL_TEXT | 1;
        in->sqlvar[0].sqldata = id.data();
        in->sqlvar[0].sqllen = static_cast<short>(id.size());
        in->sqlvar[0].sqlind = &inNull;
        ISC_STATUS_ARRAY status{};
        FbClient().isc_dsql_execute(status, &tx, &select.Statement, SQLDA_VERSION1, in);
        FbCheck(status);
        // Zero means a row was fetched. A missing ID adds nothing to the sum and is caught by the
        // check after the loop.
        if (FbClient().isc_dsql_fetch(status, &select.Statement, SQLDA_VERSION1, out) == 0) {
          ISC_LONG ver;
          // Copied out because a char buffer promises no alignment for an ISC_LONG.
          std::memcpy(&ver, data[1].data(), sizeof ver);
          versions += ver;
        }
        // Closes the cursor but keeps the statement prepared; without it the next execute would
        // meet a cursor that is still open.
        FbClient().isc_dsql_free_statement(status, &select.Statement, DSQL_close);
      }
      if (versions != kEntities) state.SkipWithError("rows missing");
    }
    ISC_STATUS_ARRAY status{};
    FbClient().isc_commit_transaction(status, &tx);
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}

void BM_Commands_Load(benchmark::State& state) {
  EnsureFilled();
  TBench& b = Bench();
  for (auto _ : state) {
    int64_t versions = 0;
    for (int i = 0; i < kEntities; ++i) {
      const IPtr<ILoadEntityMsg> msg =
          b.Run(TLoadEntityCmd::New(kClass, vcl::Utf8ToString(IdOf(i + 1)), false)).As<ILoadEntityMsg>();
      // Index 1 is VER in the descriptor's SELECT. Summing it uses each loaded row and shows at
      // the end whether all 100 000 came back.
      versions += msg->Row()->Get()->GetIntData(1);
    }
    if (versions != kEntities) state.SkipWithError("rows missing");
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}

// A fixed count replaces the library's own choice of iterations: three passes handle 300 000 rows
// in each benchmark.
BENCHMARK(BM_Direct_Insert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Commands_Insert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Direct_Load)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Commands_Load)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Written out instead of BENCHMARK_MAIN() so that the client unit can be finalized after the
// benchmarks have run.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fbdb::FinalizeFbClientUnit();
  return 0;
}
