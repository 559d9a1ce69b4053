// Digests through OpenSSL, CRC-32 through zlib (each library loaded on its first use), and the
// platform's own byte scrambler.
#include "runtime/QALCrypt.h"

#include <openssl/evp.h>

#include <cstring>

#include "base/CodePages.h"
#include "base/Format.h"
#include "base/LazyLibrary.h"
#include "base/Math.h"
#include "base/Streams.h"
#include "runtime/QRLZLibLibrary.h"
#include "runtime/RuntimeTexts.h"

namespace qrl {

namespace {

// ---------------------------------------------------------------------------------------------
// Helpers: random characters, hexadecimal text, code page 1250
// ---------------------------------------------------------------------------------------------

class EHexadecimalConversion : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EHexadecimalConversion"; }
};

// A character from "0".."9", "A".."Z", drawn with the class library's generator.
char RandomChar() {
  const vcl::Integer v = vcl::Random(36);
  // 0 to 9 give the digits and 10 to 35 the letters, so 10 is "A" and 35 is "Z".
  return static_cast<char>(v < 10 ? '0' + v : 'A' + (v - 10));
}

vcl::String BinToHex(const vcl::TBytes& AData) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  vcl::String r;
  r.reserve(AData.size() * 2);
  for (uint8_t b : AData) {
    // High half first, the order HexToBin reads back: 0x4F becomes "4F".
    r += kDigits[b >> 4];
    r += kDigits[b & 15];
  }
  return r;
}

// Accepts both letter cases, although BinToHex writes capitals only; -1 marks a character that is
// not a hexadecimal digit.
int HexDigit(vcl::Char AC) {
  if (AC >= u'0' && AC <= u'9') return AC - u'0';
  if (AC >= u'a' && AC <= u'f') return AC - u'a' + 10;
  if (AC >= u'A' && AC <= u'F') return AC - u'A' + 10;
  return -1;
}

// Length div 2 bytes; a trailing odd digit is ignored.
vcl::TBytes HexToBin(const vcl::String& AHex) {
  vcl::TBytes r(AHex.size() / 2);
  for (size_t i = 0; i < r.size(); ++i) {
    const int hi = HexDigit(AHex[2 * i]), lo = HexDigit(AHex[2 * i + 1]);
    // Checked before the digits are combined, since a -1 would otherwise be merged into the byte
    // as if it were a value.
    if (hi < 0 || lo < 0) throw EHexadecimalConversion(SInvalidHexChars);
    r[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return r;
}

// Code page 1250 whatever the process default is; a character the page lacks becomes its best fit
// or "?", and decoding never fails.
const vcl::TEncoding& CodePage1250() {
  // Created on the first call and kept, so the returned reference stays valid between calls.
  static const std::unique_ptr<vcl::TEncoding> encoding = vcl::TEncoding::GetEncoding(1250);
  return *encoding;
}

// ---------------------------------------------------------------------------------------------
// The scrambler's register: state' = (state + scrambled byte) * M + A, 16 bits.
// ---------------------------------------------------------------------------------------------

constexpr uint16_t kScrambleSeed = 0x6B3D;
// Encrypt and Decrypt must step the register with the same numbers; changing one makes text
// scrambled earlier unreadable.
constexpr uint16_t kScrambleMul = 0x9E35;
constexpr uint16_t kScrambleAdd = 0x4A17;

uint16_t NextState(uint16_t AState, uint8_t AScrambled) {
  // The sum can reach 65535 + 255 = 65790, and its product with the multiplier exceeds a signed
  // 32-bit integer but fits an unsigned one, hence the cast before multiplying.
  return static_cast<uint16_t>((static_cast<uint32_t>(AState + AScrambled) * kScrambleMul + kScrambleAdd) & 0xFFFF);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// QALCrypt, QALPassword
// ---------------------------------------------------------------------------------------------

vcl::TBytes QALCrypt::Encrypt(const vcl::TBytes& AData) {
  vcl::TBytes r;
  r.reserve(AData.size() + 1);
  uint16_t state = kScrambleSeed;
  auto put = [&](uint8_t AB) {
    // Only the register's high byte masks the data: with a state of 0x1234, the byte 0x41 becomes
    // 0x41 ^ 0x12 = 0x53.
    const uint8_t s = static_cast<uint8_t>(AB ^ (state >> 8));
    r.push_back(s);
    // The register advances by the scrambled byte, not the plain one, because that is the byte
    // Decrypt has in hand when it repeats the step.
    state = NextState(state, s);
  };
  // A random first byte alters the register for everything after it, so the same data can scramble
  // to different results. The output is one byte longer than the input.
  put(static_cast<uint8_t>(RandomChar()));
  for (uint8_t b : AData) put(b);
  return r;
}

vcl::TBytes QALCrypt::Decrypt(const vcl::TBytes& AData) {
  vcl::TBytes r;
  // Without this return, size() - 1 below would wrap round to a huge reservation.
  if (AData.empty()) return r;
  r.reserve(AData.size() - 1);
  uint16_t state = kScrambleSeed;
  for (size_t i = 0; i < AData.size(); ++i) {
    const uint8_t s = AData[i];
    // The first byte is Encrypt's random character and is dropped, yet the register must still
    // step over it or every later byte would decode wrongly.
    if (i > 0) r.push_back(static_cast<uint8_t>(s ^ (state >> 8)));
    state = NextState(state, s);
  }
  return r;
}

vcl::String QALPassword::Scramble(const vcl::String& APassword) {
  vcl::TBytes bytes = QALCrypt::Encrypt(CodePage1250().GetBytes(APassword));
  // These four characters are added after Encrypt and are not masked; Unscramble cuts them off
  // before decrypting. A password of 3 bytes thus gives 1 + 3 + 4 = 8 bytes, or 16 hexadecimal
  // digits.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(RandomChar()));
  return BinToHex(bytes);
}

vcl::String QALPassword::Unscramble(const vcl::String& AHexPassword) {
  vcl::TBytes bytes = HexToBin(AHexPassword);
  // Input of four bytes or fewer leaves nothing to decrypt and yields an empty password instead of
  // a negative size.
  bytes.resize(bytes.size() > 4 ? bytes.size() - 4 : 0);
  return CodePage1250().GetString(QALCrypt::Decrypt(bytes));
}

bool QALPassword::Verify(const vcl::String& AScrambledPwd1, const vcl::String& AScrambledPwd2) {
  // The scrambled texts cannot be compared directly, because their random characters may differ
  // for the same password.
  return Unscramble(AScrambledPwd1) == Unscramble(AScrambledPwd2);
}

// ---------------------------------------------------------------------------------------------
// QALCRC32: zlib's crc32 presets and inverts, so the raw register R is ~crc32(~R, ...).
// ---------------------------------------------------------------------------------------------

namespace {

vcl::Cardinal Crc(vcl::Cardinal AStart, const void* ABuffer, vcl::Integer ABufSize) {
  // An empty or negative size returns the start value unchanged, without loading zlib or looking
  // at the pointer.
  if (ABufSize <= 0) return AStart;
  // zlib answers a null buffer with 0, which would pass for a real checksum.
  VCL_ASSERT(ABuffer != nullptr);
  return static_cast<vcl::Cardinal>(
      ZLib().crc32_z(AStart, static_cast<const Bytef*>(ABuffer), static_cast<size_t>(ABufSize)));
}

}  // namespace

// Starting from 0 gives the usual CRC-32: the nine ASCII bytes "123456789" yield 0xCBF43926.
vcl::Cardinal QALCRC32::Calc(const void* ABuffer, vcl::Integer ABufSize) { return Crc(0, ABuffer, ABufSize); }

vcl::Cardinal QALCRC32::Calc(const vcl::TBytes& ABuffer) { return CalcBytes(ABuffer.data(), ABuffer.size()); }

// Takes the size as size_t, so arrays longer than an Integer can count are covered in one call.
// The empty case returns early because an empty array's data pointer may be null.
vcl::Cardinal QALCRC32::CalcBytes(const void* ABuffer, size_t ASize) {
  if (ASize == 0) return 0;
  return static_cast<vcl::Cardinal>(ZLib().crc32_z(0, static_cast<const Bytef*>(ABuffer), ASize));
}

vcl::Cardinal QALCRC32::Calc(vcl::StringView ABuffer) {
  uLong crc = 0;
  if (ABuffer.empty()) return 0;
  const TZLibFunctions& zlib = ZLib();
  for (vcl::Char c : ABuffer) {
    // Each UTF-16 unit is fed low byte first whatever the machine's byte order, so u"A" counts as
    // the bytes 0x41, 0x00 and its checksum differs from that of the single byte 0x41.
    const Bytef le[2] = {static_cast<Bytef>(c & 0xFF), static_cast<Bytef>(c >> 8)};
    crc = zlib.crc32_z(crc, le, 2);
  }
  return static_cast<vcl::Cardinal>(crc);
}

// Takes and returns the raw register, so a result can be passed as AStart for the next block.
// Starting from 0xFFFFFFFF, "123456789" gives 0x340BC6D9, the complement of what Calc returns. An
// empty block gives AStart back.
vcl::Cardinal QALCRC32::CalcEx(const void* ABuffer, vcl::Integer ABufSize, vcl::Cardinal AStart) {
  return ~Crc(~AStart, ABuffer, ABufSize);
}

// Only the start is inverted, so 0xFFFFFFFF gives the same result as Calc. To continue over
// another block, pass the complement of the previous result.
vcl::Cardinal QALCRC32::CalcSameAsPHP(const void* ABuffer, vcl::Integer ABufSize, vcl::Cardinal AStart) {
  return Crc(~AStart, ABuffer, ABufSize);
}

// ---------------------------------------------------------------------------------------------
// Digests
// ---------------------------------------------------------------------------------------------

void EQALShaHash::UnsupportedHashAlgorithm(TShaHashAlgoritm AAlgorithm) {
  throw EQALShaHash(vcl::Format(SUnsupportedHashAlgorithm, {static_cast<vcl::Integer>(AAlgorithm)}));
}

// Named, not anonymous: the digest engine's context (a member type) holds these functions.
namespace qalcrypt {

// The build passes the crypto library's file name (its soname) as it found it.
#ifndef MIRVANE_CRYPTO_LIBRARY
#error "MIRVANE_CRYPTO_LIBRARY (the file name of the crypto library) is not defined"
#endif

// One list both declares the members of TCryptoFunctions and names the functions to load, so the
// two cannot drift apart; a further function needs an entry here only.
#define QRL_CRYPTO_FUNCTIONS(X) \
  X(EVP_DigestFinal_ex)         \
  X(EVP_DigestInit_ex)          \
  X(EVP_DigestUpdate)           \
  X(EVP_MD_CTX_free)            \
  X(EVP_MD_CTX_new)             \
  X(EVP_MD_get0_name)           \
  X(EVP_MD_get_size)            \
  X(EVP_get_digestbyname)

// The crypto library's digest functions; the library is loaded by the first digest engine.
struct TCryptoFunctions {
// decltype takes the exact signature from the OpenSSL header without evaluating the name, so the
// declaration itself needs no link to the library.
#define QRL_CRYPTO_MEMBER(name) decltype(&::name) name;
  QRL_CRYPTO_FUNCTIONS(QRL_CRYPTO_MEMBER)
#undef QRL_CRYPTO_MEMBER
};

// Raises ELibraryNotLoaded when the library cannot be loaded; the next call tries again.
const TCryptoFunctions& Crypto() {
  // A local static whose initialiser throws stays uninitialised, which is what makes a retry
  // possible; after a success every engine shares this one table.
  static const TCryptoFunctions functions =
      VCL_LOAD_LAZY_FUNCTIONS(TCryptoFunctions, QRL_CRYPTO_FUNCTIONS, MIRVANE_CRYPTO_LIBRARY);
  return functions;
}

}  // namespace qalcrypt

// Owns Ctx, while Digest and the function table are borrowed and not released here.
struct QALShaHash::TSHAHash::TContext {
  const qalcrypt::TCryptoFunctions& Crypto;
  const EVP_MD* Digest = nullptr;
  EVP_MD_CTX* Ctx = nullptr;
  explicit TContext(const qalcrypt::TCryptoFunctions& ACrypto) : Crypto(ACrypto) {}
  // Ctx may still be null when construction failed; OpenSSL's free function accepts that.
  ~TContext() { Crypto.EVP_MD_CTX_free(Ctx); }
};

namespace {

[[noreturn]] void RaiseDigestFailure(const char* AName) {
  throw EQALShaHash(vcl::Format(u"Digest %s failed", {vcl::String(AName, AName + std::strlen(AName))}));
}

}  // namespace

QALShaHash::TSHAHash::TSHAHash(const char* ADigestName) : FContext(std::make_unique<TContext>(qalcrypt::Crypto())) {
  FContext->Digest = FContext->Crypto.EVP_get_digestbyname(ADigestName);
  FContext->Ctx = FContext->Crypto.EVP_MD_CTX_new();
  // Throwing here skips the engine's own destructor, but FContext is already built and releases
  // whatever was allocated. The message uses the requested name because Digest may be null.
  if (!FContext->Digest || !FContext->Ctx) RaiseDigestFailure(ADigestName);
}

// Defined here because the unique_ptr needs the complete TContext to delete it.
QALShaHash::TSHAHash::~TSHAHash() = default;

// Must come before the first Hash, and again after Finalize if the engine is to be reused; it
// discards any digest in progress.
void QALShaHash::TSHAHash::Initialize() {
  const qalcrypt::TCryptoFunctions& crypto = FContext->Crypto;
  if (crypto.EVP_DigestInit_ex(FContext->Ctx, FContext->Digest, nullptr) != 1)
    RaiseDigestFailure(crypto.EVP_MD_get0_name(FContext->Digest));
}

// Successive calls continue one message, so hashing "ab" and then "c" equals hashing "abc".
void QALShaHash::TSHAHash::Hash(const void* ABuffer, vcl::Cardinal ACount) {
  if (ACount == 0) return;
  const qalcrypt::TCryptoFunctions& crypto = FContext->Crypto;
  if (crypto.EVP_DigestUpdate(FContext->Ctx, ABuffer, ACount) != 1)
    RaiseDigestFailure(crypto.EVP_MD_get0_name(FContext->Digest));
}

vcl::TBytes QALShaHash::TSHAHash::Finalize() {
  const qalcrypt::TCryptoFunctions& crypto = FContext->Crypto;
  // The buffer must hold the whole digest before OpenSSL writes into it, for example 32 bytes for
  // SHA-256.
  vcl::TBytes r(static_cast<size_t>(crypto.EVP_MD_get_size(FContext->Digest)));
  unsigned int n = 0;
  if (crypto.EVP_DigestFinal_ex(FContext->Ctx, r.data(), &n) != 1)
    RaiseDigestFailure(crypto.EVP_MD_get0_name(FContext->Digest));
  r.resize(n);
  return r;
}

QALShaHash::TSHA1Hash::TSHA1Hash() : TSHAHash("SHA1") {}

namespace {

// Returns the name OpenSSL looks the digest up by. It runs before the base constructor, so a value
// outside the enumeration raises before the library is loaded.
const char* SHA2Name(QALShaHash::TSHA2Hash::TSHA2Version AVersion) {
  switch (AVersion) {
    case QALShaHash::TSHA2Hash::SHA224: return "SHA224";
    case QALShaHash::TSHA2Hash::SHA256: return "SHA256";
    case QALShaHash::TSHA2Hash::SHA384: return "SHA384";
    case QALShaHash::TSHA2Hash::SHA512: return "SHA512";
    case QALShaHash::TSHA2Hash::SHA512_224: return "SHA512-224";
    case QALShaHash::TSHA2Hash::SHA512_256: return "SHA512-256";
  }
  throw vcl::EArgumentOutOfRangeException(u"Argument out of range");
}

// The length is in bytes, while the name carries bits: 28 * 8 = 224.
const char* SHA3Name(vcl::Integer ALength) {
  switch (ALength) {
    case 28: return "SHA3-224";
    case 32: return "SHA3-256";
    case 48: return "SHA3-384";
    case 64: return "SHA3-512";
  }
  throw vcl::EArgumentOutOfRangeException(u"Argument out of range");
}

}  // namespace

QALShaHash::TSHA2Hash::TSHA2Hash(TSHA2Version AHashVersion)
    : TSHAHash(SHA2Name(AHashVersion)), FHashVersion(AHashVersion) {}

QALShaHash::TMD5Hash::TMD5Hash() : TSHAHash("MD5") {}

QALShaHash::TSHA3Hash::TSHA3Hash(vcl::Integer AHashLength) : TSHAHash(SHA3Name(AHashLength)), FHashLength(AHashLength) {}

// The caller owns the engine and must call Initialize before feeding it.
std::unique_ptr<QALShaHash::TSHAHash> QALShaHash::CreateEngine(TShaHashAlgoritm AAlgorithm) {
  switch (AAlgorithm) {
    case aSHA1: return std::make_unique<TSHA1Hash>();
    case aSHA256: return std::make_unique<TSHA2Hash>(TSHA2Hash::SHA256);
    case aSHA384: return std::make_unique<TSHA2Hash>(TSHA2Hash::SHA384);
    case aSHA512: return std::make_unique<TSHA2Hash>(TSHA2Hash::SHA512);
    case aMD5: return std::make_unique<TMD5Hash>();
    case aSHA3_224: return std::make_unique<TSHA3Hash>(28);
    case aSHA3_256: return std::make_unique<TSHA3Hash>(32);
    case aSHA3_384: return std::make_unique<TSHA3Hash>(48);
    case aSHA3_512: return std::make_unique<TSHA3Hash>(64);
    default: break;
  }
  // Does not return, so the function needs no result after it.
  EQALShaHash::UnsupportedHashAlgorithm(AAlgorithm);
}

vcl::TBytes QALShaHash::HashOfBytes(const vcl::TBytes& ABytes, TShaHashAlgoritm AAlgorithm) {
  auto engine = CreateEngine(AAlgorithm);
  engine->Initialize();
  // Fed in pieces that fit the engine's 32-bit count.
  for (size_t done = 0; done < ABytes.size();) {
    // At most 1 GiB per call: 2.5 GiB goes in as three pieces. An empty array skips the loop and
    // gives the digest of an empty message.
    const size_t n = std::min<size_t>(ABytes.size() - done, 0x40000000u);
    engine->Hash(ABytes.data() + done, static_cast<vcl::Cardinal>(n));
    done += n;
  }
  return engine->Finalize();
}

vcl::TBytes QALShaHash::HashOfString(const vcl::String& AString, TShaHashAlgoritm AAlgorithm) {
  // The digest covers the code page 1250 bytes, so it matches other programs only if they encode
  // the text alike: "ą" is the single byte 0xB9 here, but two bytes in UTF-8.
  return HashOfBytes(CodePage1250().GetBytes(AString), AAlgorithm);
}

vcl::TBytes QALShaHash::HashOfStream(vcl::TStream& AStream, TShaHashAlgoritm AAlgorithm) {
  auto engine = CreateEngine(AAlgorithm);
  engine->Initialize();
  // The whole stream is hashed wherever its position stood, and the caller's position is not
  // restored.
  AStream.SetPosition(0);
  const vcl::Integer block = StreamBlockSize();
  vcl::TBytes buffer(static_cast<size_t>(block));
  for (;;) {
    const vcl::Integer n = AStream.Read(buffer.data(), block);
    // Feeds the bytes before testing for the end, so a short last block is still counted. A stream
    // of exactly two blocks ends on a third read that returns 0.
    if (n > 0) engine->Hash(buffer.data(), static_cast<vcl::Cardinal>(n));
    // A stream may give fewer bytes than asked before its end (a pipe, a device).
    if (n < block && (n <= 0 || !vcl::StreamMayGiveMore(AStream))) break;
  }
  return engine->Finalize();
}

}  // namespace qrl
