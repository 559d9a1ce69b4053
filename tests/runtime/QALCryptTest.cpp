/*
 * Verifies the digests, the CRC-32 and the password scrambling against known values and by round
 * trips. Digest tests feed the same data as bytes, as a string and as a stream and expect one
 * result, including for streams that deliver it in small pieces. The CRC tests cover whole buffers
 * and values chained from one part to the next. Scrambling is salted at random, so those tests
 * compare decoded data or retry until two results differ, never expecting a fixed output.
 */
#include "runtime/QALCrypt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "base/Streams.h"
#include "base/Utf.h"

namespace qrl {
namespace {

using vcl::String;
using vcl::TBytes;

// Writes the high half of a byte first, in lower case, to match the form of the expected digests.
std::string Hex(const TBytes& AB) {
  static const char kDigits[] = "0123456789abcdef";
  std::string r;
  for (uint8_t c : AB) {
    r += kDigits[c >> 4];
    r += kDigits[c & 15];
  }
  return r;
}

// Leaves out the terminating zero, which would otherwise be hashed too.
TBytes Ascii(const char* AS) { return TBytes(AS, AS + std::strlen(AS)); }

// ---------------------------------------------------------------------------------------------
// Digests: the published vectors, the same as `openssl dgst`
// ---------------------------------------------------------------------------------------------

struct DigestRow {
  TShaHashAlgoritm algorithm;
  const char* abc;    // digest of the three bytes "abc"
  const char* empty;  // digest of no bytes
};

class DigestTest : public ::testing::TestWithParam<DigestRow> {};

TEST_P(DigestTest, BytesStringsAndStreamsAgree) {
  const DigestRow& row = GetParam();
  EXPECT_EQ(Hex(QALShaHash::HashOfBytes(Ascii("abc"), row.algorithm)), row.abc);
  // The string and byte forms agree because these letters take one byte each in the code page used
  // for strings.
  EXPECT_EQ(Hex(QALShaHash::HashOfString(u"abc", row.algorithm)), row.abc);
  vcl::TBytesStream stream(Ascii("abc"));
  stream.SetPosition(2);  // the whole stream counts, wherever it stands
  EXPECT_EQ(Hex(QALShaHash::HashOfStream(stream, row.algorithm)), row.abc);
  EXPECT_EQ(Hex(QALShaHash::HashOfBytes({}, row.algorithm)), row.empty);
  vcl::TMemoryStream none;
  EXPECT_EQ(Hex(QALShaHash::HashOfStream(none, row.algorithm)), row.empty);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, DigestTest,
    ::testing::Values(
        DigestRow{aSHA1, "a9993e364706816aba3e25717850c26c9cd0d89d", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        DigestRow{aSHA256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
                  "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        DigestRow{aSHA384,
                  "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7",
                  "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
        DigestRow{aSHA512,
                  "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
                  "454d4423643ce80e2a9ac94fa54ca49f",
                  "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f"
                  "63b931bd47417a81a538327af927da3e"},
        DigestRow{aMD5, "900150983cd24fb0d6963f7d28e17f72", "d41d8cd98f00b204e9800998ecf8427e"},
        DigestRow{aSHA3_224, "e642824c3f8cf24ad09234ee7d3c766fc9a3a5168d0c94ad73b46fdf",
                  "6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7"},
        DigestRow{aSHA3_256, "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532",
                  "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a"},
        DigestRow{aSHA3_384,
                  "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf0e49be4b298d88cea927ac7f539f1edf228376d25",
                  "0c63a75b845e4f7d01107d852e4c2485c51a50aaaa94fc61995e71bbee983a2ac3713831264adb47fb6bd1e058d5f004"},
        DigestRow{aSHA3_512,
                  "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c91a7ec57647e3934"
                  "057340b4cf408d5a56592f8274eec53f0",
                  "a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a615b2123af1f5f94c11e3e9402c3ac558"
                  "f500199d95b6d3e301758586281dcd26"}));

TEST(Digest, StringsAreHashedInCodePage1250) {
  // The bytes 50 F8 ED 6C 69 9A of "Příliš" in code page 1250.
  EXPECT_EQ(Hex(QALShaHash::HashOfString(u"Příliš", aSHA256)),
            "1ae745622a6e6e0d8252bf4204848eeed22510429e19ce2f97561c9fd78a699a");
  // A character the page lacks is hashed as "?".
  EXPECT_EQ(QALShaHash::HashOfString(u"a€b", aMD5), QALShaHash::HashOfBytes(TBytes{'a', 0x80, 'b'}, aMD5));
  EXPECT_EQ(QALShaHash::HashOfString(u"a中b", aMD5), QALShaHash::HashOfString(u"a?b", aMD5));
  // The emoji is two UTF-16 units but is replaced by a single question mark, not by two.
  EXPECT_EQ(QALShaHash::HashOfString(u"a😀b", aMD5), QALShaHash::HashOfString(u"a?b", aMD5));
}

// A memory stream that counts the reads made on it.
class TCountingStream : public vcl::TMemoryStream {
 public:
  // Counts calls, not bytes, then lets the memory stream do the reading.
  vcl::Integer Read(void* Buffer, vcl::Integer Count) override {
    ++Reads;
    return vcl::TMemoryStream::Read(Buffer, Count);
  }
  int Reads = 0;
};

TEST(Digest, StreamsAreReadInBlocks) {
  static const struct {
    // The expected count is size / 65536 + 1. A full last block costs one more read, so 65535
    // bytes take 1 read, 65536 take 2, and 3 * 65536 + 5 take 4. An empty stream is still read
    // once.
    size_t size;
    int reads;
  } kRows[] = {{0, 1}, {1, 1}, {65535, 1}, {65536, 2}, {65537, 2}, {3 * 65536 + 5, 4}};
  for (const auto& row : kRows) {
    TBytes data(row.size);
    // The multiplication alone repeats every 256 bytes. The shifted term adds 128 from one
    // 65536-byte block to the next, so neighbouring blocks differ and swapping or repeating them
    // would change the digest.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    TCountingStream s;
    // Writing leaves the position at the end, so the hash has to start again from the beginning by
    // itself.
    s.WriteBuffer(data.data(), static_cast<vcl::Int64>(data.size()));
    EXPECT_EQ(QALShaHash::HashOfStream(s, aSHA512), QALShaHash::HashOfBytes(data, aSHA512)) << row.size;
    EXPECT_EQ(s.Reads, row.reads) << row.size;
  }
}

// A stream may give fewer bytes than asked before its end (a pipe, a device): the digest is of
// all its bytes, not of the first read.
TEST(Digest, AStreamThatGivesAFewBytesAReadIsHashedWhole) {
  class TTrickleStream : public vcl::TMemoryStream {
   public:
    vcl::Integer Read(void* Buffer, vcl::Integer Count) override {
      return vcl::TMemoryStream::Read(Buffer, std::min<vcl::Integer>(Count, 1000));
    }
  };
  // Covers no data, just under one read, exactly one read, and 70 short reads that also pass the
  // 65536-byte block size.
  for (const size_t size : {size_t(0), size_t(999), size_t(1000), size_t(70000)}) {
    TBytes data(size);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
    TTrickleStream s;
    s.WriteBuffer(data.data(), static_cast<vcl::Int64>(data.size()));
    EXPECT_EQ(QALShaHash::HashOfStream(s, aSHA256), QALShaHash::HashOfBytes(data, aSHA256)) << size;
  }
}

TEST(Digest, EnginesRestartAfterFinalize) {
  // The argument is the digest length in bytes: 32 bytes give the 64 hexadecimal digits expected
  // below.
  QALShaHash::TSHA3Hash e(32);
  for (int round = 0; round < 2; ++round) {
    // Clears what the previous round left behind; the second round gives the same digest only if
    // it does.
    e.Initialize();
    e.Hash("a", 1);
    // Feeding "a" and then "bc" must equal hashing "abc" at once, so the engine carries partial
    // input between calls.
    e.Hash("bc", 2);
    EXPECT_EQ(Hex(e.Finalize()), "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532");
  }
  QALShaHash::TSHA2Hash sha224(QALShaHash::TSHA2Hash::SHA224);
  sha224.Initialize();
  sha224.Hash("abc", 3);
  EXPECT_EQ(Hex(sha224.Finalize()), "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7");
  // SHA-3 has digests of 28, 32, 48 and 64 bytes, so 20 is refused in the constructor.
  EXPECT_THROW(QALShaHash::TSHA3Hash(20), vcl::EArgumentOutOfRangeException);
}

TEST(Digest, UnsupportedAlgorithms) {
  // The cast lets through numbers that have no digest here; the number must appear in the message.
  for (int a : {10, 11, 12, 255}) {
    try {
      QALShaHash::HashOfBytes(Ascii("abc"), static_cast<TShaHashAlgoritm>(a));
      // Records the failure and goes on, so the remaining numbers are still tried.
      ADD_FAILURE() << a;
    } catch (const EQALShaHash& e) {
      EXPECT_EQ(e.Message(), u"Nepodporovaný algoritmus(" + vcl::Utf8ToString(std::to_string(a)) + u")");
    }
  }
  vcl::TMemoryStream s;
  EXPECT_THROW(QALShaHash::HashOfStream(s, aHMAC_SHA512), EQALShaHash);
}

// ---------------------------------------------------------------------------------------------
// CRC-32
// ---------------------------------------------------------------------------------------------

TEST(CRC32, CheckValuesAndChaining) {
  const TBytes digits = Ascii("123456789");
  EXPECT_EQ(QALCRC32::Calc(digits), 0xCBF43926u);
  EXPECT_EQ(QALCRC32::Calc(digits.data(), 9), 0xCBF43926u);
  EXPECT_EQ(QALCRC32::Calc(TBytes{}), 0u);
  EXPECT_EQ(QALCRC32::Calc(nullptr, 0), 0u);
  // A zero or negative length gives 0 without touching the buffer, so null is accepted with 0.
  // Null with a positive length fails an assertion, as the last check of this test shows.
  EXPECT_EQ(QALCRC32::Calc(digits.data(), -3), 0u);
  EXPECT_EQ(QALCRC32::Calc(u"A"), 0xA8BB6CBBu);  // the bytes 41 00
  EXPECT_EQ(QALCRC32::Calc(u"Žluť"), 0xB85A6067u);
  EXPECT_EQ(QALCRC32::Calc(String()), 0u);

  // CalcEx works on the running value, neither setting its start nor inverting its end. The caller
  // starts with all ones, passes r1 on to the second part, and inverts the last result to get the
  // usual CRC.
  const vcl::Cardinal r1 = QALCRC32::CalcEx(digits.data(), 4, 0xFFFFFFFFu);
  const vcl::Cardinal r2 = QALCRC32::CalcEx(digits.data() + 4, 5, r1);
  EXPECT_EQ(~r2, 0xCBF43926u);
  // With no bytes the running value comes back unchanged, so empty parts can be chained.
  EXPECT_EQ(QALCRC32::CalcEx(digits.data(), 0, 0x12345678u), 0x12345678u);

  EXPECT_EQ(QALCRC32::CalcSameAsPHP(digits.data(), 9, 0xFFFFFFFFu), 0xCBF43926u);
  // Takes the same running value as CalcEx but inverts the result itself, so it can finish a chain
  // and must not be used in the middle of one.
  EXPECT_EQ(QALCRC32::CalcSameAsPHP(digits.data() + 4, 5, r1), 0xCBF43926u);
  EXPECT_THROW(QALCRC32::Calc(nullptr, 5), vcl::EAssertionFailed);
}

TEST(CRC32, ThePHPFormTakesLongBuffers) {
  // Beyond the 32768 bytes an earlier form could index.
  TBytes data(100000);
  // A period of 251 does not line up with block sizes that are powers of two.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 251);
  EXPECT_EQ(QALCRC32::Calc(data), 0xB353B8FAu);
  EXPECT_EQ(QALCRC32::CalcSameAsPHP(data.data(), static_cast<vcl::Integer>(data.size()), 0xFFFFFFFFu), 0xB353B8FAu);
}

// ---------------------------------------------------------------------------------------------
// Scrambler and stored passwords
// ---------------------------------------------------------------------------------------------

TEST(Scrambler, RoundTripsAndSalts) {
  // Holds every byte value once, so the round trip covers the full range.
  const TBytes all = [] {
    TBytes b(256);
    for (int i = 0; i < 256; ++i) b[i] = static_cast<uint8_t>(i);
    return b;
  }();
  for (const TBytes& data : {TBytes{}, TBytes{0}, Ascii("secret"), all}) {
    const TBytes s = QALCrypt::Encrypt(data);
    // The output is one byte longer than the data, so even empty data gives one byte.
    ASSERT_EQ(s.size(), data.size() + 1);
    EXPECT_EQ(QALCrypt::Decrypt(s), data);
  }
  EXPECT_TRUE(QALCrypt::Decrypt({}).empty());
  // The scrambled bytes are not the data, and differ with the salt.
  bool saltsDiffer = false;
  const TBytes first = QALCrypt::Encrypt(Ascii("secret"));
  // The salt is random and two calls may happen to pick the same one, so a single comparison could
  // fail by chance; up to 50 attempts are allowed.
  for (int i = 0; i < 50 && !saltsDiffer; ++i) saltsDiffer = QALCrypt::Encrypt(Ascii("secret")) != first;
  EXPECT_TRUE(saltsDiffer);
  EXPECT_NE(TBytes(first.begin() + 1, first.end()), Ascii("secret"));
}

TEST(Password, ScrambleUnscrambleVerify) {
  for (const String& pwd : {String(), String(u"a"), String(u"Heslo123"), String(u"žluťoučký kůň"),
                            String(u"\u0001\u02D9\u20AC"), String(1000, u'x')}) {
    const String s1 = QALPassword::Scramble(pwd);
    // A password is stored as one byte per character plus five more, each byte as two digits:
    // "Heslo123" gives 2 * (8 + 5) = 26, an empty password 10.
    EXPECT_EQ(s1.size(), 2 * (pwd.size() + 5));
    for (vcl::Char c : s1) EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'));
    EXPECT_EQ(QALPassword::Unscramble(s1), pwd);
    String s2;
    for (int i = 0; i < 50 && (s2.empty() || s2 == s1); ++i) s2 = QALPassword::Scramble(pwd);
    EXPECT_NE(s1, s2);
    // Verify takes two scrambled texts and compares the passwords inside them, so the texts
    // themselves may differ.
    EXPECT_TRUE(QALPassword::Verify(s1, s2));
  }
  EXPECT_FALSE(QALPassword::Verify(QALPassword::Scramble(u"Heslo"), QALPassword::Scramble(u"heslo")));
  // Lower-case digits and a trailing odd digit are accepted.
  String lower = QALPassword::Scramble(u"abc");
  // Adding 32 turns the letters A to F into a to f; the digits stay.
  for (auto& c : lower) c = (c >= u'A' && c <= u'F') ? static_cast<vcl::Char>(c + 32) : c;
  EXPECT_EQ(QALPassword::Unscramble(lower + u"7"), u"abc");
  // Text shorter than the random tail holds nothing.
  EXPECT_EQ(QALPassword::Unscramble(u""), u"");
  // Eight digits make four bytes, fewer than the five that scrambling adds.
  EXPECT_EQ(QALPassword::Unscramble(u"01020304"), u"");
  // A character the page lacks is stored as "?".
  EXPECT_EQ(QALPassword::Unscramble(QALPassword::Scramble(u"a中b")), u"a?b");
}

TEST(Password, InvalidHexadecimalText) {
  // The bad character is a letter past F, a space, or the very first one.
  for (const String& text : {String(u"0G0000000000"), String(u"00 000000000"), String(u"zz")}) {
    try {
      QALPassword::Unscramble(text);
      ADD_FAILURE() << vcl::StringToUtf8(text);
    } catch (const vcl::Exception& e) {
      // Checked by name because the catch takes the base class.
      EXPECT_EQ(e.ClassName(), u"EHexadecimalConversion");
      EXPECT_EQ(e.Message(), u"Řetězec obsahuje neplatné hexadecimální znaky.");
    }
  }
  // Malformed text makes Verify throw instead of returning false, so callers must be ready for an
  // exception.
  EXPECT_ANY_THROW(QALPassword::Verify(QALPassword::Scramble(u"x"), u"xyz0"));
}

}  // namespace
}  // namespace qrl
