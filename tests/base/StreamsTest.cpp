/*
 * Tests the stream classes over memory, files and bare handles. The memory tests use bytes with a
 * known pattern, so position, size and content can be checked after reads, writes, seeks, resizes
 * and copies. The file tests work in a temporary folder and cover open modes, error texts, sharing
 * between streams and with other processes, large offsets and saving through links. Read and Write
 * report a shortfall by their result, whereas ReadBuffer and WriteBuffer raise. The parameterized
 * tests take their rows from the tables that follow them.
 */
#include "base/Streams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "PipeWaiters.h"
#include "TempDirFixture.h"
#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysError.h"
#include "base/Utf.h"

namespace {

using vcl::Int64;
using vcl::Integer;
using vcl::String;
using vcl::TBytes;

// The byte at offset p is p + 1, cut to 8 bits: offset 254 holds 255 and offset 255 holds 0. From
// there the pattern repeats every 256 bytes.
TBytes Range(int AN) {
  TBytes b(static_cast<size_t>(AN));
  for (int i = 0; i < AN; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1);
  return b;
}

// Copies the whole content without moving the position. An emptied stream has a null memory
// pointer, which gives an empty result.
TBytes Content(vcl::TMemoryStream& AM) {
  const auto* p = static_cast<const uint8_t*>(AM.Memory());
  return p ? TBytes(p, p + AM.Size()) : TBytes();
}

std::string Utf8(const String& AS) { return vcl::StringToUtf8(AS); }

// A read-only stream over a fixed block, as descendants of the custom memory stream make them.
class TFixedStream : public vcl::TCustomMemoryStream {
 public:
  // SetPointer must follow the move into FData, and take its size from there, because AData no
  // longer holds the bytes.
  explicit TFixedStream(TBytes AData) : FData(std::move(AData)) { SetPointer(FData.data(), static_cast<Int64>(FData.size())); }

 private:
  // Owns the block that the base class points into, so it must not be resized while the stream is
  // in use.
  TBytes FData;
};

// ---- memory streams: reading, seeking, writing --------------------------------------------------

struct ReadRow {
  Int64 position;
  Integer count;
  Integer expectRead;
  Int64 expectPosition;
};

class MemoryStreamRead : public ::testing::TestWithParam<ReadRow> {};

// With 10 bytes, a read of 5 from position 8 gives 2 and stops at 10. When nothing can be read the
// position stays where it was set, even past the end or under 0.
TEST_P(MemoryStreamRead, MovesWhatIsThereAndNoMore) {
  const ReadRow& row = GetParam();
  vcl::TBytesStream s(Range(10));
  s.SetPosition(row.position);
  uint8_t buffer[32] = {};
  EXPECT_EQ(s.Read(buffer, row.count), row.expectRead);
  EXPECT_EQ(s.Position(), row.expectPosition);
  // By the pattern of Range the byte read from offset p is p + 1.
  for (Integer i = 0; i < row.expectRead; ++i) EXPECT_EQ(buffer[i], row.position + i + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryStreamRead,
                         ::testing::Values(ReadRow{0, 4, 4, 4},      // inside the data
                                           ReadRow{8, 5, 2, 10},     // partial read at the end
                                           ReadRow{10, 1, 0, 10},    // at the end
                                           ReadRow{25, 3, 0, 25},    // past the end
                                           ReadRow{-3, 3, 0, -3},    // a negative position
                                           ReadRow{2, -1, 0, 2},     // a negative count
                                           ReadRow{2, 0, 0, 2}));

struct SeekRow {
  Int64 offset;
  vcl::TSeekOrigin origin;
  Int64 expect;
};

class MemoryStreamSeek : public ::testing::TestWithParam<SeekRow> {};

// From position 4, -9 relative to the current one gives -5, and 5 past the end of 10 bytes gives
// 15. Neither is pulled back into the data, and the size does not change.
TEST_P(MemoryStreamSeek, IsNeverClamped) {
  const SeekRow& row = GetParam();
  vcl::TBytesStream s(Range(10));
  s.SetPosition(4);
  EXPECT_EQ(s.Seek(row.offset, row.origin), row.expect);
  EXPECT_EQ(s.Position(), row.expect);
  EXPECT_EQ(s.Size(), 10);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryStreamSeek,
                         ::testing::Values(SeekRow{3, vcl::soBeginning, 3}, SeekRow{3, vcl::soCurrent, 7},
                                           SeekRow{-2, vcl::soEnd, 8}, SeekRow{5, vcl::soEnd, 15},
                                           SeekRow{-9, vcl::soCurrent, -5}, SeekRow{100, vcl::soBeginning, 100}));

// The numeric constants pick another overload of Seek. The three steps build on one another: 2
// from the start, 2 more to 4, then one before the end at 9. A number that is no origin raises.
TEST(MemoryStream, NumericOriginsMatchTheEnumeration) {
  vcl::TBytesStream s(Range(10));
  EXPECT_EQ(s.Seek(2, vcl::soFromBeginning), 2);
  EXPECT_EQ(s.Seek(2, vcl::soFromCurrent), 4);
  EXPECT_EQ(s.Seek(-1, vcl::soFromEnd), 9);
  EXPECT_THROW(s.Seek(0, vcl::Word(7)), vcl::EStreamError);
}

TEST(MemoryStream, WritingPastTheEndFillsTheGapWithZeros) {
  vcl::TMemoryStream s;
  // Moving past the end allocates nothing; the stream grows when the byte is written.
  s.SetPosition(10);
  const uint8_t byte = 0xAB;
  EXPECT_EQ(s.Write(&byte, 1), 1);
  EXPECT_EQ(s.Size(), 11);
  EXPECT_EQ(s.Position(), 11);
  // Memory is taken in steps of 8192 bytes, so 11 bytes already reserve a full step.
  EXPECT_EQ(s.Capacity(), 8192);
  TBytes expect(11, 0);
  expect[10] = 0xAB;
  EXPECT_EQ(Content(s), expect);

  // A zero-length or negative write changes nothing, even past the end.
  s.SetPosition(50);
  EXPECT_EQ(s.Write(&byte, 0), 0);
  EXPECT_EQ(s.Write(&byte, -4), 0);
  s.SetPosition(-1);
  EXPECT_EQ(s.Write(&byte, 1), 0);
  EXPECT_EQ(s.Size(), 11);
}

// 20000 bytes need three steps of 8192, which is 24576; the test pins just the multiple and the
// lower bound.
TEST(MemoryStream, OverwritesInsideAndGrowsInSteps) {
  vcl::TMemoryStream s;
  const TBytes data = Range(20000);
  s.WriteBuffer(data.data(), 20000);
  EXPECT_EQ(s.Capacity() % 8192, 0);
  EXPECT_GE(s.Capacity(), 20000);
  s.SetPosition(5);
  const uint8_t patch[3] = {9, 9, 9};
  s.WriteBuffer(patch, 3);
  // Writing inside the data replaces bytes and moves the position from 5 to 8, but does not
  // lengthen the stream.
  EXPECT_EQ(s.Size(), 20000);
  EXPECT_EQ(s.Position(), 8);
  TBytes expect = data;
  expect[5] = expect[6] = expect[7] = 9;
  EXPECT_EQ(Content(s), expect);
}

// Room written in place: the stream reaches position + count (a gap before the position is 0),
// keeps what lies inside, and moves nothing; a negative position or count is refused.
TEST(MemoryStream, WriteRoomGivesPlaceAtThePositionWithoutMovingIt) {
  vcl::TMemoryStream s;
  const TBytes data = Range(100);
  s.WriteBuffer(data.data(), 100);
  s.SetPosition(90);
  uint8_t* room = s.WriteRoom(20);
  EXPECT_EQ(s.Size(), 110);
  EXPECT_EQ(s.Position(), 90);
  // The room is the stream's own memory and not a buffer to be copied in later, so what is written
  // there is content at once.
  EXPECT_EQ(room, static_cast<uint8_t*>(s.Memory()) + 90);
  EXPECT_EQ(room[0], data[90]);  // inside: what was there stays
  for (int i = 0; i < 20; ++i) room[i] = 7;
  s.SetPosition(120);
  // The pointer is taken anew, since growing may move the memory and leave the earlier one
  // dangling.
  room = s.WriteRoom(2);
  room[0] = room[1] = 8;
  TBytes expect = data;
  // The stream now ends at 120 + 2 = 122; offsets 110 to 119 were skipped and must read as zeros.
  expect.resize(122, 0);
  for (int i = 90; i < 110; ++i) expect[i] = 7;
  expect[120] = expect[121] = 8;
  EXPECT_EQ(Content(s), expect);
  s.SetPosition(5);
  s.WriteRoom(10);  // all inside: nothing grows
  EXPECT_EQ(s.Size(), 122);
  EXPECT_THROW(s.WriteRoom(-1), vcl::EStreamError);
  // WriteRoom raises for a negative position, where Write merely returns 0: its caller is about to
  // write through the pointer and needs a real place.
  s.SetPosition(-1);
  EXPECT_THROW(s.WriteRoom(1), vcl::EStreamError);
}

// The stream starts with 10 bytes; expectPosition is the smaller of the old position and the new
// size.
struct SetSizeRow {
  Int64 position;
  Int64 newSize;
  Int64 expectPosition;
};

class MemoryStreamSetSize : public ::testing::TestWithParam<SetSizeRow> {};

TEST_P(MemoryStreamSetSize, MovesOnlyAPositionBeyondTheNewEnd) {
  const SetSizeRow& row = GetParam();
  vcl::TBytesStream s(Range(10));
  s.SetPosition(row.position);
  s.SetSize(row.newSize);
  EXPECT_EQ(s.Size(), row.newSize);
  EXPECT_EQ(s.Position(), row.expectPosition);
  const TBytes bytes = s.Bytes();
  ASSERT_EQ(static_cast<Int64>(bytes.size()), row.newSize);
  // The first 10 bytes keep their pattern as far as they still fit, and bytes added by growing
  // must be zero.
  for (Int64 i = 0; i < row.newSize; ++i) EXPECT_EQ(bytes[i], i < 10 ? i + 1 : 0) << i;
  if (row.newSize == 0) {
    // Size 0 gives the memory back, whereas shrinking to another size makes no promise about the
    // capacity here.
    EXPECT_EQ(s.Capacity(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryStreamSetSize,
                         ::testing::Values(SetSizeRow{8, 4, 4},    // shrinking past the position
                                           SetSizeRow{3, 4, 3},    // shrinking before it
                                           SetSizeRow{7, 0, 0},    // emptied: memory freed
                                           SetSizeRow{10, 30, 10}, // growing: zeros, position stays
                                           SetSizeRow{40, 30, 30}));

TEST(MemoryStream, ClearFreesEverything) {
  vcl::TBytesStream s(Range(100));
  s.SetPosition(50);
  s.Clear();
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.Capacity(), 0);
  EXPECT_EQ(s.Memory(), nullptr);
}

TEST(MemoryStream, GrowingBeyondTheLimitIsAnOutOfMemoryError) {
  vcl::TMemoryStream s;
  const uint8_t byte = 1;
  // Setting the position is allowed even at the limit; it is the write that would need one byte
  // more than MaxSize.
  s.SetPosition(vcl::TMemoryStream::MaxSize);
  try {
    s.Write(&byte, 1);
    FAIL() << "no error";
  } catch (const vcl::EStreamError& e) {
    EXPECT_EQ(Utf8(e.Message()), "Out of memory while expanding memory stream");
  }
  EXPECT_THROW(s.SetSize(vcl::TMemoryStream::MaxSize + 1), vcl::EStreamError);
  // Neither failed attempt may have changed the stream.
  EXPECT_EQ(s.Size(), 0);
  // Position plus 4 would overflow Int64 and could turn negative, so the limit check must not rest
  // on that plain sum.
  s.SetPosition(INT64_MAX - 1);
  EXPECT_THROW(s.Write(&byte, 4), vcl::EStreamError);
}

TEST(MemoryStream, BytesStreamGivesExactlyTheData) {
  vcl::TBytesStream s(Range(3));
  EXPECT_EQ(s.Position(), 0);
  s.Seek(0, vcl::soEnd);
  // On a little-endian machine 0x0504 is stored as the bytes 4 and 5, which continue the pattern
  // 1, 2, 3.
  s.WriteData<uint16_t>(0x0504);
  EXPECT_EQ(s.Bytes(), (TBytes{1, 2, 3, 4, 5}));
  // The spare capacity must not show up in Bytes, which ends at the size.
  EXPECT_GT(s.Capacity(), 5);
  EXPECT_TRUE(vcl::TBytesStream().Bytes().empty());
}

// ---- the TStream contract ----------------------------------------------------------------------

TEST(Stream, ReadBufferRaisesWhenTheDataEnds) {
  vcl::TBytesStream s(Range(6));
  s.SetPosition(2);
  uint8_t buffer[8] = {};
  try {
    s.ReadBuffer(buffer, 8);
    FAIL() << "no error";
  } catch (const vcl::EReadError& e) {
    EXPECT_EQ(Utf8(e.Message()), "Stream read error");
    EXPECT_EQ(Utf8(e.ClassName()), "EReadError");
  }
  // What was there was read.
  EXPECT_EQ(s.Position(), 6);
  EXPECT_EQ(buffer[0], 3);
  EXPECT_EQ(buffer[3], 6);
  // Asking for nothing succeeds even at the end of the data.
  EXPECT_NO_THROW(s.ReadBuffer(buffer, 0));
}

// Write on a fixed block returns 0 without an error; WriteBuffer is what turns that shortfall into
// an exception. Resizing is refused outright.
TEST(Stream, WriteBufferRaisesWhenTheStreamTakesNothing) {
  TFixedStream s(Range(4));
  const uint8_t byte = 1;
  EXPECT_EQ(s.Write(&byte, 1), 0);
  try {
    s.WriteBuffer(&byte, 1);
    FAIL() << "no error";
  } catch (const vcl::EWriteError& e) {
    EXPECT_EQ(Utf8(e.Message()), "Stream write error");
  }
  EXPECT_THROW(s.SetSize(2), vcl::EStreamError);
  EXPECT_EQ(s.Size(), 4);
}

TEST(Stream, FixedSizeValuesRoundTrip) {
  vcl::TMemoryStream s;
  EXPECT_EQ(s.WriteData<int32_t>(-7), 4);
  EXPECT_EQ(s.WriteData<double>(2.5), 8);
  s.WriteBufferData<uint8_t>(9);
  s.SetPosition(0);
  int32_t i = 0;
  double d = 0;
  uint8_t b = 0;
  EXPECT_EQ(s.ReadData(i), 4);
  s.ReadBufferData(d);
  EXPECT_EQ(s.ReadData(b), 1);
  EXPECT_EQ(i, -7);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(b, 9);
  // At the end: ReadData reports the shortfall, ReadBufferData raises.
  s.SetPosition(11);
  int32_t partial = 0;
  // The three values took 4 + 8 + 1 = 13 bytes, so from 11 there are 2 left of the 4 wanted.
  EXPECT_EQ(s.ReadData(partial), 2);
  s.SetPosition(11);
  EXPECT_THROW(s.ReadBufferData(partial), vcl::EReadError);
}

// A count of 0 or less means the whole source, whatever its position, so sourcePosition matters
// just for positive counts.
struct CopyRow {
  Int64 sourcePosition;
  Int64 count;
  Int64 expectCopied;
  Int64 expectFirst;  // value of the first byte copied
};

class StreamCopyFrom : public ::testing::TestWithParam<CopyRow> {};

TEST_P(StreamCopyFrom, CopiesFromThePositionOrTheWholeSource) {
  const CopyRow& row = GetParam();
  vcl::TBytesStream source(Range(100000));
  source.SetPosition(row.sourcePosition);
  vcl::TMemoryStream dest;
  EXPECT_EQ(dest.CopyFrom(source, row.count), row.expectCopied);
  ASSERT_EQ(dest.Size(), row.expectCopied);
  const TBytes got = Content(dest);
  const TBytes all = Range(100000);
  // expectFirst - 1 is the offset of the first byte copied: for 11 the copy starts at offset 10,
  // and after 5 bytes the source stands at 15.
  EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin() + (row.expectFirst - 1)));
  EXPECT_EQ(source.Position(), row.expectFirst - 1 + row.expectCopied);
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamCopyFrom,
                         ::testing::Values(CopyRow{100000, 0, 100000, 1},  // count 0: all, from the start
                                           CopyRow{500, -1, 100000, 1},    // negative as 0
                                           CopyRow{10, 5, 5, 11},
                                           CopyRow{1, 70000, 70000, 2}));  // more than one buffer

TEST(Stream, CopyFromAShortSourceRaisesAndKeepsWhatWasCopied) {
  vcl::TBytesStream source(Range(4));
  vcl::TMemoryStream dest;
  // A positive count is a demand, so a source that ends early raises. Count 0 asks for what there
  // is, and an empty source then gives 0 without an error.
  EXPECT_THROW(dest.CopyFrom(source, 10), vcl::EReadError);
  vcl::TBytesStream empty;
  EXPECT_EQ(dest.CopyFrom(empty, 0), 0);
}

// A stream copied into itself: the bytes read land after them, none written over before it is read.
TEST(Stream, CopyFromItselfWritesTheBytesAsTheyWere) {
  // The larger size takes more than one buffer and makes the stream grow while it is being read,
  // so a pointer or size remembered from the start would be out of date.
  for (const int size : {100, 100000}) {
    const TBytes data = Range(size);
    vcl::TMemoryStream s;
    s.WriteBuffer(data.data(), static_cast<Int64>(size));
    // The position is at the end after the write. Count 0 reads from the start but appends after
    // the existing bytes, so reading and writing need separate positions within the one stream.
    EXPECT_EQ(s.CopyFrom(s, 0), static_cast<Int64>(size)) << size;
    TBytes twice = data;
    twice.insert(twice.end(), data.begin(), data.end());
    EXPECT_EQ(Content(s), twice) << size;
    EXPECT_EQ(s.Position(), static_cast<Int64>(2 * size));
  }
}

// Loading takes the whole source although it stands at 6. The position 5 still lies within the 8
// new bytes and stays; with 3 bytes it is cut to 3, and with none to 0.
TEST(MemoryStream, LoadFromStreamKeepsThePositionWhenItStillFits) {
  vcl::TBytesStream source(Range(8));
  source.SetPosition(6);
  vcl::TMemoryStream m;
  m.SetSize(20);
  m.SetPosition(5);
  m.LoadFromStream(source);
  EXPECT_EQ(Content(m), Range(8));
  EXPECT_EQ(m.Position(), 5);
  vcl::TBytesStream small(Range(3));
  m.LoadFromStream(small);
  EXPECT_EQ(m.Position(), 3);
  vcl::TBytesStream none;
  m.LoadFromStream(none);
  EXPECT_EQ(m.Size(), 0);
  EXPECT_EQ(m.Position(), 0);
}

// The position is neither the starting point of the save nor changed by it.
TEST(MemoryStream, SaveToStreamWritesAllWhateverThePosition) {
  vcl::TBytesStream m(Range(5));
  m.SetPosition(3);
  vcl::TMemoryStream out;
  m.SaveToStream(out);
  EXPECT_EQ(Content(out), Range(5));
  EXPECT_EQ(m.Position(), 3);
}

// ---- handle and file streams -------------------------------------------------------------------

using FileStreams = vcltest::TempDirTest;

TEST_F(FileStreams, CreateWriteReopenRead) {
  {
    vcl::TFileStream f(Path("a.bin"), vcl::fmCreate);
    f.WriteBuffer("hello world", 11);
    EXPECT_EQ(f.Size(), 11);
    EXPECT_EQ(Utf8(f.FileName()), (FDir / "a.bin").string());
  }
  // The block above has closed the creating stream, and with it the hold on the file, before this
  // one opens it.
  vcl::TFileStream f(Path("a.bin"), vcl::fmOpenRead | vcl::fmShareDenyWrite);
  char buffer[16] = {};
  f.SetPosition(6);
  EXPECT_EQ(f.Read(buffer, 16), 5);  // partial read at the end
  EXPECT_EQ(std::string(buffer, 5), "world");
  EXPECT_EQ(f.Read(buffer, 16), 0);
  EXPECT_EQ(f.Seek(100, vcl::soBeginning), 100);  // past the end is allowed
  EXPECT_EQ(f.Read(buffer, 1), 0);
  // Position 100 less 200 would be negative. A file stream refuses that with -1 and stays at 100,
  // unlike a memory stream, which accepts negative positions.
  EXPECT_EQ(f.Seek(-200, vcl::soCurrent), -1);    // before the beginning is not
  EXPECT_EQ(f.Position(), 100);
  // Writing to a file opened for reading is reported as 0 bytes written, and WriteBuffer makes an
  // exception of it.
  EXPECT_EQ(f.Write("x", 1), 0);                  // read-only
  EXPECT_THROW(f.WriteBuffer("x", 1), vcl::EWriteError);
}

TEST_F(FileStreams, CreateEmptiesAnExistingFileAndExclusiveCreateRefusesIt) {
  Put("b.txt", "old content");
  { vcl::TFileStream f(Path("b.txt"), vcl::fmCreate); }
  EXPECT_EQ(Read("b.txt"), "");
  Put("b.txt", "old content");
  // With fmExclusive an existing file is an error, and it must be refused before the file is
  // emptied.
  EXPECT_THROW(vcl::TFileStream(Path("b.txt"), vcl::fmCreate | vcl::fmExclusive), vcl::EFCreateError);
  EXPECT_EQ(Read("b.txt"), "old content");
  { vcl::TFileStream f(Path("new.txt"), vcl::fmCreate | vcl::fmExclusive); }
  EXPECT_TRUE(std::filesystem::exists(FDir / "new.txt"));
}

TEST_F(FileStreams, CreatedFilesGetTheRightsAskedFor) {
  // The mask is fixed so that the expected 0644 does not depend on the user's settings. It applies
  // to the whole process, so it is put back as soon as the files are made.
  const mode_t old = ::umask(022);
  { vcl::TFileStream f(Path("default"), vcl::fmCreate); }
  { vcl::TFileStream f(Path("private"), vcl::fmCreate, 0600); }
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat((FDir / "default").c_str(), &st), 0);
  // st_mode also holds the file type, which 0777 masks out.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(::stat((FDir / "private").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// One refused open. create selects both the exception class and the verb of the message, and
// osText is the system's own wording.
struct OpenErrorRow {
  const char* name;  // below the test folder; "" = the folder itself
  vcl::Word mode;
  bool create;
  const char* osText;
};

class FileStreamErrors : public FileStreams, public ::testing::WithParamInterface<OpenErrorRow> {};

TEST_P(FileStreamErrors, NameTheFullPathAndTheSystemText) {
  const OpenErrorRow& row = GetParam();
  // The message gives the normalized absolute path: "sub/../missing.txt" must appear as
  // "missing.txt" in the test folder, although there is no "sub".
  const std::string full = row.name[0] ? (FDir / row.name).lexically_normal().string() : FDir.string();
  const String name = row.name[0] ? Path(row.name) : vcl::Utf8ToString(FDir.string());
  try {
    vcl::TFileStream f(name, row.mode);
    FAIL() << "no error";
  } catch (const vcl::EStreamError& e) {
    EXPECT_EQ(Utf8(e.ClassName()), row.create ? "EFCreateError" : "EFOpenError");
    const std::string verb = row.create ? "Cannot create file \"" : "Cannot open file \"";
    EXPECT_EQ(Utf8(e.Message()), verb + full + "\". " + row.osText);
  }
}

// In the last row the file does not exist either, yet the message is about the invalid mode, so
// the mode is checked before the file is looked for.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileStreamErrors,
    ::testing::Values(OpenErrorRow{"missing.txt", vcl::fmOpenRead, false, "No such file or directory"},
                      OpenErrorRow{"sub/../missing.txt", vcl::fmOpenReadWrite, false, "No such file or directory"},
                      OpenErrorRow{"no/such/folder.txt", vcl::fmCreate, true, "No such file or directory"},
                      OpenErrorRow{"", vcl::fmOpenRead, false, "Is a directory"},
                      OpenErrorRow{"", vcl::fmCreate, true, "Is a directory"},
                      OpenErrorRow{"x.txt", vcl::Word(vcl::fmOpenRead | 0x0003), false, "Invalid argument"}));

// A pipe in place of a file is refused at once, whatever the mode and whoever opens it (the
// loaders of string lists and memory streams among them), instead of waiting for its other end.
TEST_F(FileStreams, APipeIsRefusedWithoutWaitingForItsOtherEnd) {
  const std::string full = (FDir / "pipe").string();
  mvtest::TPipeWaiters pipe(full);
  ASSERT_TRUE(pipe.Made());
  struct Row {
    const char* what;
    // Deferred so that the open happens inside the try; the objects made in it are destroyed
    // before the row ends.
    std::function<void()> open;
    const char* verb;
  };
  const String name = Path("pipe");
  // The last four rows reach the file through other classes. Loading reports "open" and saving
  // "create", the same as the file stream's own modes.
  const Row rows[] = {
      {"read", [&] { vcl::TFileStream f(name, vcl::fmOpenRead | vcl::fmShareDenyNone); }, "open"},
      {"write", [&] { vcl::TFileStream f(name, vcl::fmOpenWrite); }, "open"},
      {"read and write", [&] { vcl::TFileStream f(name, vcl::fmOpenReadWrite); }, "open"},
      {"create", [&] { vcl::TFileStream f(name, vcl::fmCreate); }, "create"},
      {"memory stream", [&] { vcl::TMemoryStream().LoadFromFile(name); }, "open"},
      {"string list", [&] { vcl::TStringList().LoadFromFile(name); }, "open"},
      {"memory stream save", [&] { vcl::TBytesStream(Range(3)).SaveToFile(name); }, "create"},
      {"string list save", [&] { vcl::TStringList().SaveToFile(name); }, "create"},
  };
  for (const Row& row : rows) {
    try {
      row.open();
      ADD_FAILURE() << row.what << ": no error";
    } catch (const vcl::EStreamError& e) {
      EXPECT_EQ(Utf8(e.Message()), std::string("Cannot ") + row.verb + " file \"" + full + "\". Not a regular file")
          << row.what;
    }
  }
  pipe.Stop();
  // The waiters are stopped first, so the count is final when it is read.
  EXPECT_EQ(pipe.ReadersWaited(), 0);
  // The two save rows must not have replaced the pipe with a regular file.
  EXPECT_TRUE(std::filesystem::is_fifo(full));
}

TEST_F(FileStreams, ARelativeNameIsExpandedInTheMessage) {
  const auto cwd = std::filesystem::current_path();
  // The current folder belongs to the whole process, so it has to be restored below. The missing
  // error is noted with ADD_FAILURE, since FAIL would return before that.
  std::filesystem::current_path(FDir);
  try {
    vcl::TFileStream f(u"./sub/../gone.txt", vcl::fmOpenRead);
    ADD_FAILURE() << "no error";
  } catch (const vcl::EFOpenError& e) {
    EXPECT_EQ(Utf8(e.Message()), "Cannot open file \"" + (FDir / "gone.txt").string() + "\". No such file or directory");
  }
  std::filesystem::current_path(cwd);
}

// Two opens of one file within this process; secondOpens tells whether the second succeeds while
// the first is still open.
struct ShareRow {
  vcl::Word first;
  vcl::Word second;
  bool secondOpens;
};

class FileStreamSharing : public FileStreams, public ::testing::WithParamInterface<ShareRow> {};

TEST_P(FileStreamSharing, RefusesWhatAnOpenStreamDenies) {
  const ShareRow& row = GetParam();
  Put("s.txt", "shared data");
  {
    vcl::TFileStream first(Path("s.txt"), row.first);
    if (row.secondOpens) {
      // The temporary closes again at once, so it does not disturb the later check.
      EXPECT_NO_THROW(vcl::TFileStream(Path("s.txt"), row.second));
    } else {
      try {
        vcl::TFileStream second(Path("s.txt"), row.second);
        ADD_FAILURE() << "opened";
      } catch (const vcl::EStreamError& e) {
        // This is the system's text for EBUSY; just that part is looked for, as the verb depends
        // on the mode.
        EXPECT_NE(Utf8(e.Message()).find("Device or resource busy"), std::string::npos) << Utf8(e.Message());
      }
    }
    // A refused create empties nothing.
    if ((row.second & vcl::fmCreate) == vcl::fmCreate && !row.secondOpens) {
      // Creating must not empty the file until the sharing check has passed; truncating as part of
      // the open would already have lost the data.
      EXPECT_EQ(Read("s.txt"), "shared data");
    }
  }
  // Once the first is closed, the second opens.
  EXPECT_NO_THROW(vcl::TFileStream(Path("s.txt"), row.second));
}

using namespace vcl;
// Both sides must agree: the first stream's share mode has to allow the second's access, and the
// second's has to allow the first's. In the fourth row the first permits readers, but the second
// denies writing to a file already open for writing, so it is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileStreamSharing,
    ::testing::Values(ShareRow{fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
                      ShareRow{fmOpenRead | fmShareDenyWrite, fmOpenReadWrite | fmShareDenyNone, false},
                      ShareRow{fmOpenReadWrite | fmShareDenyWrite, fmOpenRead | fmShareDenyNone, true},
                      ShareRow{fmOpenReadWrite | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, false},
                      ShareRow{fmOpenRead | fmShareDenyNone, fmOpenWrite | fmShareDenyNone, true},
                      ShareRow{fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, false},
                      ShareRow{fmOpenRead, fmOpenRead | fmShareDenyNone, false},  // compatibility = exclusive
                      ShareRow{fmOpenRead | fmShareDenyNone, fmCreate, false},
                      ShareRow{fmOpenWrite | fmShareDenyRead, fmOpenRead | fmShareDenyNone, false}));

// otherLock is the flock request another process makes while a stream with this mode is open, and
// otherGetsIt whether it is granted.
struct FlockRow {
  vcl::Word mode;
  int otherLock;       // what another process asks for
  bool otherGetsIt;
};

class FileStreamAdvisoryLock : public FileStreams, public ::testing::WithParamInterface<FlockRow> {};

TEST_P(FileStreamAdvisoryLock, IsWhatAnotherProcessSees) {
  const FlockRow& row = GetParam();
  Put("p.txt", "x");
  vcl::TFileStream held(Path("p.txt"), row.mode);
  // Built before the fork, so the child needs nothing but system calls.
  const std::string path = (FDir / "p.txt").string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {  // plain system calls only: the child asks for the lock as any program would
    // The child opens the file afresh: an flock belongs to the open file, so the inherited
    // descriptor would share the parent's lock instead of competing with it. Its exit code is 0
    // for a lock granted, 1 for refused, 2 for another error and 3 for a failed open.
    const int fd = ::open(path.c_str(), O_RDONLY);
    ::_exit(fd < 0 ? 3 : ::flock(fd, row.otherLock | LOCK_NB) == 0 ? 0 : errno == EWOULDBLOCK ? 1 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Codes 2 and 3 match neither expectation, so a child that could not ask for the lock fails the
  // test instead of passing as a refusal.
  EXPECT_EQ(WEXITSTATUS(status), row.otherGetsIt ? 0 : 1);
}

// Reading with fmShareDenyWrite lets another process have a shared lock but not an exclusive one.
// With write access the same share mode refuses even the shared lock, and fmShareDenyNone leaves
// an exclusive lock obtainable.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileStreamAdvisoryLock,
    ::testing::Values(FlockRow{vcl::fmOpenReadWrite | vcl::fmShareExclusive, LOCK_SH, false},
                      FlockRow{vcl::fmOpenRead | vcl::fmShareDenyWrite, LOCK_SH, true},
                      FlockRow{vcl::fmOpenRead | vcl::fmShareDenyWrite, LOCK_EX, false},
                      FlockRow{vcl::fmOpenReadWrite | vcl::fmShareDenyWrite, LOCK_SH, false},
                      FlockRow{vcl::fmOpenReadWrite | vcl::fmShareDenyNone, LOCK_EX, true},
                      FlockRow{vcl::fmCreate, LOCK_SH, false}));

TEST_F(FileStreams, LargeOffsetsWork) {
  constexpr Int64 Far = (Int64(3) << 30) + 17;  // past 2 GiB and 32 bits of unsigned
  {
    vcl::TFileStream f(Path("big.bin"), vcl::fmCreate);
    // The offset is 3221225489, more than a signed 32-bit number holds. Seeking there writes
    // nothing, so on file systems with sparse files the test takes little disk space.
    EXPECT_EQ(f.Seek(Far, vcl::soBeginning), Far);
    f.WriteBufferData<uint32_t>(0xCAFEBABE);
    EXPECT_EQ(f.Size(), Far + 4);
    EXPECT_EQ(f.Position(), Far + 4);
  }
  vcl::TFileStream f(Path("big.bin"), vcl::fmOpenReadWrite | vcl::fmShareExclusive);
  EXPECT_EQ(f.Size(), Far + 4);
  // The file is Far + 4 bytes long, so 4 before its end is where the value was written.
  EXPECT_EQ(f.Seek(-4, vcl::soEnd), Far);
  uint32_t v = 0;
  f.ReadBufferData(v);
  EXPECT_EQ(v, 0xCAFEBABEu);
  // Resizing a handle stream leaves the position at the new size.
  f.SetSize(Far - 1);
  EXPECT_EQ(f.Size(), Far - 1);
  EXPECT_EQ(f.Position(), Far - 1);
  f.SetSize(3);
  EXPECT_EQ(f.Position(), 3);
  EXPECT_EQ(std::filesystem::file_size(FDir / "big.bin"), 3u);
}

TEST_F(FileStreams, SetSizeOfAReadOnlyFileIsAnOSError) {
  Put("r.txt", "abc");
  vcl::TFileStream f(Path("r.txt"), vcl::fmOpenRead | vcl::fmShareDenyNone);
  try {
    // A refused write merely returns 0, but a refused resize has no result to report it by and
    // raises with the system's error code.
    f.SetSize(1);
    FAIL() << "no error";
  } catch (const vcl::EOSError& e) {
    EXPECT_NE(e.ErrorCode, 0);
    EXPECT_EQ(Utf8(e.Message()).rfind("System Error.  Code: ", 0), 0u);
  }
  EXPECT_EQ(Read("r.txt"), "abc");
}

TEST_F(FileStreams, MemoryStreamFileRoundTrip) {
  vcl::TBytesStream m(Range(300));
  m.SaveToFile(Path("m.bin"));
  vcl::TMemoryStream back;
  back.LoadFromFile(Path("m.bin"));
  EXPECT_EQ(Content(back), Range(300));
  // Saving again replaces the file and leaves nothing else behind.
  vcl::TBytesStream small(Range(2));
  small.SaveToFile(Path("m.bin"));
  back.LoadFromFile(Path("m.bin"));
  EXPECT_EQ(Content(back), Range(2));
  // One entry means that the second save replaced the file in place and left no temporary file in
  // the folder.
  EXPECT_EQ(EntryCount(), 1u);
  EXPECT_THROW(back.LoadFromFile(Path("none.bin")), vcl::EFOpenError);
}

// A name that is a symbolic link (relative, to another link, or to a file not made yet): the file
// it leads to takes the data and the links stay links.
TEST_F(FileStreams, SaveToFileThroughALinkWritesTheFileItLeadsTo) {
  std::filesystem::create_directory(FDir / "real");
  Put("real/data.bin", "old");
  // A relative target counts from the folder of the link and not from the current one. "second"
  // leads to "first" and so to the data file, which makes a chain of two.
  std::filesystem::create_symlink("real/data.bin", FDir / "first");
  std::filesystem::create_symlink(FDir / "first", FDir / "second");
  std::filesystem::create_symlink("real/made.bin", FDir / "dangling");
  vcl::TBytesStream m(Range(5));
  for (const char* link : {"first", "second"}) {
    m.SaveToFile(Path(link));
    EXPECT_TRUE(std::filesystem::is_symlink(FDir / link)) << link;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(FDir / "first"));
  // The data arrived behind the links; a save that renamed a new file over the link would have
  // left "old" here.
  EXPECT_EQ(Read("real/data.bin"), "\x01\x02\x03\x04\x05");
  // The target does not exist yet, so saving has to make it at the place the link names.
  m.SaveToFile(Path("dangling"));
  EXPECT_TRUE(std::filesystem::is_symlink(FDir / "dangling"));
  EXPECT_EQ(Read("real/made.bin"), "\x01\x02\x03\x04\x05");

  // Links that lead round in a loop lead to no file: refused as the file stream refuses them, and
  // the links stay links with nothing written beside them.
  std::filesystem::create_symlink("loop2", FDir / "loop1");
  std::filesystem::create_symlink("loop1", FDir / "loop2");
  // Counted once the links exist, so a file left behind by a refused save would show as an extra
  // entry.
  const size_t entries = EntryCount();
  for (const char* link : {"loop1", "loop2"}) {
    // Both ways of creating must fail with the same class and text, so a caller need not know
    // which one was used.
    for (const bool asFileStream : {false, true}) {
      try {
        if (asFileStream)
          vcl::TFileStream(Path(link), vcl::fmCreate);
        else
          m.SaveToFile(Path(link));
        ADD_FAILURE() << link << ": no error";
      } catch (const vcl::EFCreateError& e) {
        EXPECT_EQ(Utf8(e.Message()), "Cannot create file \"" + (FDir / link).string() +
                                         "\". Too many levels of symbolic links")
            << link << (asFileStream ? " (file stream)" : "");
      }
      EXPECT_TRUE(std::filesystem::is_symlink(FDir / link)) << link;
    }
  }
  EXPECT_EQ(EntryCount(), entries);
}

TEST_F(FileStreams, SaveToFileThatCannotBeWrittenKeepsTheOldFile) {
  Put("keep.txt", "precious");
  vcl::TBytesStream m(Range(10));
  {
    vcl::TFileStream reader(Path("keep.txt"), vcl::fmOpenRead | vcl::fmShareDenyWrite);
    // The open reader denies writing, so the save must be refused before anything takes the place
    // of the old file.
    EXPECT_THROW(m.SaveToFile(Path("keep.txt")), vcl::EFCreateError);
  }
  EXPECT_EQ(Read("keep.txt"), "precious");
  try {
    m.SaveToFile(Path("no/folder/x.bin"));
    FAIL() << "no error";
  } catch (const vcl::EFCreateError& e) {
    EXPECT_EQ(Utf8(e.Message()),
              "Cannot create file \"" + (FDir / "no/folder/x.bin").string() + "\". No such file or directory");
  }
  // Just keep.txt is left: neither refused save left a temporary file behind.
  EXPECT_EQ(EntryCount(), 1u);
}

TEST(HandleStream, ReadBufferGathersPartialReadsOfAPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The pauses make it likely that a single read returns just a part, such as "abc", so ReadBuffer
  // must go on reading until it has 3 + 2 + 1 = 6 bytes.
  std::thread writer([&] {
    for (const char* piece : {"abc", "de", "f"}) {
      ASSERT_EQ(::write(fds[1], piece, std::strlen(piece)), static_cast<ssize_t>(std::strlen(piece)));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(fds[1]);
  });
  vcl::THandleStream in(fds[0]);
  char buffer[8] = {};
  in.ReadBuffer(buffer, 6);
  EXPECT_EQ(std::string(buffer, 6), "abcdef");
  EXPECT_EQ(in.Seek(0, vcl::soCurrent), -1);  // a pipe cannot seek
  // A read of an empty pipe waits while its write end is open; it returns 0 once the writer has
  // closed that end.
  EXPECT_EQ(in.Read(buffer, 8), 0);           // end of data
  writer.join();
  ::close(fds[0]);
}

}  // namespace
