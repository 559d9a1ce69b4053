// The platform's thin adapter over digests and checksums, and its light byte scrambler for passwords
// kept in configuration and database fields.
//
//   QALCrypt      scrambles and unscrambles bytes (an obfuscation, not encryption)
//   QALPassword   stored passwords as hexadecimal text: scramble, unscramble, compare
//   QALCRC32      the standard CRC-32 (zlib's), whole or chained block by block
//   QALShaHash    SHA-1, SHA-2, SHA-3 and MD5 digests (OpenSSL) of bytes, texts and streams
//
//   vcl::TBytes d = qrl::QALShaHash::HashOfString(u"abc", qrl::aSHA256);   // 32 raw bytes
//   vcl::String stored = qrl::QALPassword::Scramble(u"heslo");             // differs every time
//
// All operations may be called from any thread; the scrambler's salt and the stored password's tail
// come from the class library's process-wide random generator.
#pragma once

#include <memory>

#include "base/Exceptions.h"
#include "base/Types.h"

namespace vcl {
class TStream;
}

namespace qrl {

/// Scrambled bytes: one leading salt byte, then one byte per data byte.
class QALCrypt {
 public:
  QALCrypt() = delete;

  /// A random salt byte ("0".."9", "A".."Z") followed by the scrambled AData; Length(AData) + 1 bytes.
  static vcl::TBytes Encrypt(const vcl::TBytes& AData);
  /// The bytes Encrypt scrambled, without the salt byte; empty for empty input.
  static vcl::TBytes Decrypt(const vcl::TBytes& AData);
};

/// Stored password text: upper-case hexadecimal of the scrambled password bytes (code page 1250) and 4
/// random bytes, 2 × (characters + 5) digits.
class QALPassword {
 public:
  QALPassword() = delete;

  /// The stored text of APassword; the same password scrambles differently each time. Characters that
  /// code page 1250 lacks are stored as its replacement character.
  static vcl::String Scramble(const vcl::String& APassword);
  /// The password back from stored text ("" when the text is shorter than its random tail). Raises
  /// the hexadecimal conversion error (class name "EHexadecimalConversion") "Řetězec obsahuje neplatné
  /// hexadecimální znaky." for a character that is no hexadecimal digit; a trailing odd digit is
  /// ignored.
  static vcl::String Unscramble(const vcl::String& AHexPassword);
  /// True when both stored texts hold exactly the same password (case-sensitive); their random parts do
  /// not matter. Raises as Unscramble.
  static bool Verify(const vcl::String& AScrambledPwd1, const vcl::String& AScrambledPwd2);
};

/// The standard CRC-32 (IEEE 802.3: reflected polynomial 0xEDB88320, register preset to all ones,
/// result inverted).
class QALCRC32 {
 public:
  QALCRC32() = delete;

  /// The CRC-32 of ABufSize bytes at ABuffer; 0 for no bytes. A negative size counts as 0; a null
  /// buffer with a positive size fails an assertion.
  static vcl::Cardinal Calc(const void* ABuffer, vcl::Integer ABufSize);
  static vcl::Cardinal Calc(const vcl::TBytes& ABuffer);
  /// The CRC-32 of ASize bytes at ABuffer, of any size; 0 for no bytes.
  static vcl::Cardinal CalcBytes(const void* ABuffer, size_t ASize);
  /// The CRC-32 of the text's UTF-16 bytes (2 per character, little-endian).
  static vcl::Cardinal Calc(vcl::StringView ABuffer);
  /// The raw register after feeding the bytes into a register holding AStart, with neither preset nor
  /// final inversion: start a chain with 0xFFFFFFFF and invert its last result.
  static vcl::Cardinal CalcEx(const void* ABuffer, vcl::Integer ABufSize, vcl::Cardinal AStart);
  /// The register fed from AStart, then inverted; with AStart 0xFFFFFFFF it equals Calc. Takes buffers
  /// of any size.
  static vcl::Cardinal CalcSameAsPHP(const void* ABuffer, vcl::Integer ABufSize, vcl::Cardinal AStart);
};

/// The digest algorithms, in their stored order.
enum TShaHashAlgoritm : uint8_t {
  aSHA1,
  aSHA256,
  aSHA384,
  aSHA512,
  aMD5,
  aSHA3_224,
  aSHA3_256,
  aSHA3_384,
  aSHA3_512,
  aHMAC_SHA256,  ///< not supported by the digests here
  aHMAC_SHA512,  ///< not supported by the digests here
};

/// Raised for an algorithm the digests do not support.
class EQALShaHash : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EQALShaHash"; }

  /// Raises EQALShaHash "Nepodporovaný algoritmus(<ordinal>)".
  [[noreturn]] static void UnsupportedHashAlgorithm(TShaHashAlgoritm AAlgorithm);
};

class QALShaHash {
 public:
  QALShaHash() = delete;

  /// A digest engine: Initialize, then Hash any number of times, then Finalize for the raw digest.
  /// Finalize leaves the engine to be initialized again before further use.
  class TSHAHash {
   public:
    TSHAHash(const TSHAHash&) = delete;
    TSHAHash& operator=(const TSHAHash&) = delete;
    virtual ~TSHAHash();

    /// Starts a new digest.
    virtual void Initialize();
    /// Feeds ACount bytes at ABuffer.
    virtual void Hash(const void* ABuffer, vcl::Cardinal ACount);
    /// The raw digest of everything fed since Initialize.
    virtual vcl::TBytes Finalize();

   protected:
    /// An engine over the named digest of the crypto library ("SHA1", "SHA2-256", ...).
    explicit TSHAHash(const char* ADigestName);

   private:
    struct TContext;
    std::unique_ptr<TContext> FContext;
  };

  class TSHA1Hash : public TSHAHash {
   public:
    TSHA1Hash();
  };

  class TSHA2Hash : public TSHAHash {
   public:
    enum TSHA2Version : uint8_t { SHA224, SHA256, SHA384, SHA512, SHA512_224, SHA512_256 };
    explicit TSHA2Hash(TSHA2Version AHashVersion);
    TSHA2Version HashVersion() const { return FHashVersion; }

   private:
    TSHA2Version FHashVersion;
  };

  class TMD5Hash : public TSHAHash {
   public:
    TMD5Hash();
  };

  class TSHA3Hash : public TSHAHash {
   public:
    /// AHashLength: 28, 32, 48 or 64 bytes; any other length raises EArgumentOutOfRangeException.
    explicit TSHA3Hash(vcl::Integer AHashLength);
    vcl::Integer HashLength() const { return FHashLength; }

   private:
    vcl::Integer FHashLength;
  };

  /// The size of the blocks HashOfStream reads: 65536 bytes.
  static vcl::Integer StreamBlockSize() { return 65536; }

  /// The raw digest (not hexadecimal) of ABytes. Raises EQALShaHash for the HMAC algorithms and any
  /// value outside the enumeration.
  static vcl::TBytes HashOfBytes(const vcl::TBytes& ABytes, TShaHashAlgoritm AAlgorithm);
  /// The digest of the text's bytes in code page 1250 (characters outside it become its replacement).
  static vcl::TBytes HashOfString(const vcl::String& AString, TShaHashAlgoritm AAlgorithm);
  /// The digest of the whole stream: its position is set to 0, then blocks of StreamBlockSize bytes are
  /// read until a read gives fewer. The stream is left at its end.
  static vcl::TBytes HashOfStream(vcl::TStream& AStream, TShaHashAlgoritm AAlgorithm);

  /// A new engine for the algorithm (the caller owns it). Raises EQALShaHash as HashOfBytes.
  static std::unique_ptr<TSHAHash> CreateEngine(TShaHashAlgoritm AAlgorithm);
};

}  // namespace qrl
