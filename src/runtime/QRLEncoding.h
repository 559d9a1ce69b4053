// The platform's code pages and encodings: the process default 8-bit code page, the national
// localization, the Kamenický page 895, and the QRLEncoding toolkit every reader and writer of
// bank files, XML and object streams creates its encodings with.
//
// Encodings returned by `NewEncoding` are new objects the caller owns (std::unique_ptr); the shared
// 1250 and ASCII encodings are process-wide and never freed by callers.
//
//   auto enc = qrl::QRLEncoding::NewEncoding(895);
//   vcl::TBytes b = enc->GetBytes(u"Čeština");          // 80 65 A8 74 69 6E 61
//   vcl::String plain = qrl::QRLEncoding::RemoveDiacritics(u"Žluťoučký kůň");   // "Zlutoucky kun"
#pragma once

#include <array>
#include <bitset>
#include <memory>
#include <mutex>

#include "base/AnsiString.h"
#include "base/CodePages.h"
#include "base/Exceptions.h"
#include "base/Types.h"

namespace vcl {
class TStream;
}

namespace qrl {

/// The national localization the platform is built for.
class CFxLocalization {
 public:
  // A whole int underneath: a kind read from outside may be none of these, and is refused as such.
  enum TKind : int { lkCzech = 0, lkSlovak = 1, lkSwitzer = 2 };
  using TKindSet = std::bitset<3>;

  /// The kind this build is for: lkSlovak.
  static constexpr TKind Localization = lkSlovak;
  /// The 8-bit code page of every localization: 1250.
  static constexpr vcl::Integer DefaultAnsiCodePage = 1250;

  /// "CZ", "SK" or "CH".
  static vcl::String CountryCodeOf(TKind AKind);
  /// The country code of `Localization`: "SK".
  static vcl::String CountryCode() { return CountryCodeOf(Localization); }
  /// "Unknown national localization SK": the assertion text of code without a case for the build.
  static vcl::String UnknownLocalizationText();
};

/// An 8-bit string in code page 1250 whatever the process default is. Keep `codePage` at 1250.
struct TQvAnsiString : vcl::AnsiString {
  TQvAnsiString() { codePage = CFxLocalization::DefaultAnsiCodePage; }
  explicit TQvAnsiString(std::string ABytes) : TQvAnsiString() { bytes = std::move(ABytes); }
  /// The text in code page 1250 (best fit or "?" for what 1250 lacks).
  static TQvAnsiString FromString(vcl::StringView AText);
};

/// Every failure of the encoding toolkit except the normalization error.
class EQRLEncoding : public vcl::Exception {
 public:
  using Exception::Exception;
  vcl::String ClassName() const override { return u"EQRLEncoding"; }
};

/// A table-driven single-byte encoding: bytes 00-7F are ASCII, bytes 80-FF come from `GetCharTable`.
/// A character the table lacks is written as `FallbackByte`.
class TQvCustomEncoding : public vcl::TEncoding {
 public:
  using TCharTable = std::array<vcl::Char, 128>;

  vcl::Integer GetMaxByteCount(vcl::Integer ACharCount) const override { return ACharCount; }
  vcl::Integer GetMaxCharCount(vcl::Integer AByteCount) const override { return AByteCount; }
  bool IsSingleByte() const override { return true; }

  /// Fills entry i with the character of byte 0x80 + i.
  virtual void GetCharTable(TCharTable& ATable) const = 0;
  /// The byte written for a character the table lacks: the best-fit byte (the base letter of the
  /// character's canonical decomposition when the table holds it), otherwise "?". A surrogate pair
  /// arrives as one code point.
  virtual vcl::Byte FallbackByte(char32_t ACodePoint) const;

 protected:
  void Encode(const vcl::Char* AChars, size_t ACount, std::string& AOut) const override;
  void Decode(const uint8_t* ABytes, size_t ACount, vcl::String& AOut) const override;

 private:
  const vcl::TSingleByteCodec& Codec() const;
  mutable std::once_flag FOnce;
  mutable std::unique_ptr<vcl::TSingleByteCodec> FCodec;
};

/// Code page 895, Kamenický: Czech and Slovak letters at 80-AF, the PC box-drawing and
/// mathematical characters above.
class TQvEncodingCP895 : public TQvCustomEncoding {
 public:
  vcl::Cardinal CodePage() const override { return 895; }
  /// "895   (Kamenicky)" (three blanks).
  vcl::String EncodingName() const override { return u"895   (Kamenicky)"; }
  std::unique_ptr<vcl::TEncoding> Clone() const override { return std::make_unique<TQvEncodingCP895>(); }
  void GetCharTable(TCharTable& ATable) const override;
};

/// The code page the statement import and other plain-text importers read with; 1250 at start-up.
extern vcl::Integer DefaultImportCodePage;

class QRLEncoding {
 public:
  QRLEncoding() = delete;

  /// A new encoding for the code page (895: Kamenický; 0: the machine's ANSI page; others as
  /// vcl::TEncoding::GetEncoding). Raises EQRLEncoding "Není možné vytvořit třídu pro kódovou
  /// stránku %d. [%s]" when the page is unknown.
  static std::unique_ptr<vcl::TEncoding> NewEncoding(vcl::Integer ACodePage);
  /// A new encoding by name: "895   (Kamenicky)" or a name the class library knows ("utf-8",
  /// "windows-1250", ...). Raises EQRLEncoding naming the encoding for an unknown name.
  static std::unique_ptr<vcl::TEncoding> NewEncoding(vcl::StringView AEncodingName);

  /// Decoded with `source`, encoded with `destination`; no preamble added or removed.
  static vcl::TBytes Convert(const vcl::TBytes& ABytes, const vcl::TEncoding& ASource,
                             const vcl::TEncoding& ADestination);
  /// As above with encodings created by `NewEncoding` (raises its EQRLEncoding).
  static vcl::TBytes Convert(const vcl::TBytes& ABytes, vcl::Integer ASourceCodePage,
                             vcl::Integer ADestinationCodePage);
  /// The text in the code page (1200: its UTF-16LE bytes). Code page -1 is a programming error
  /// (EAssertionFailed); an unknown page raises EQRLEncoding.
  static vcl::TBytes Convert(vcl::StringView AText, vcl::Integer ADestinationCodePage);
  /// The text in the encoding.
  static vcl::TBytes Convert(vcl::StringView AText, const vcl::TEncoding& AEncoding);

  /// Writes the byte-order mark of the code page's encoding (1200: FF FE, 1201: FE FF, 65001:
  /// EF BB BF; nothing for every other page) at the start of `stream`. Raises EQRLEncoding when the
  /// stream is null or not at position 0, or when the code page is unknown.
  static void WritePreamble(vcl::TStream* AStream, vcl::Integer ACodePage);

  /// The console's OEM code page as the system records it; -1 when not available, which is always
  /// the case on this system (a console here has no OEM code page).
  static vcl::Integer ConsoleCodePage();

  /// The text as it survives code page 1250: composed to NFC, then encoded and decoded with 1250,
  /// so "c" + combining caron becomes "č" and what 1250 cannot hold becomes its best fit or "?".
  /// Raises vcl::Exception "Chyba při normalizaci řetězce, kód: %d" when normalization fails.
  static vcl::String CorrectToAnsiCharacters(vcl::StringView AText);
  /// The text without diacritical marks: canonical decomposition, then every non-spacing mark
  /// dropped. "Žluťoučký kůň" -> "Zlutoucky kun"; "ß", "ł" and "Ł" (no decomposition) stay.
  /// Raises vcl::EOSError when the decomposition fails.
  static vcl::String RemoveDiacritics(vcl::StringView AText);

  /// The shared encoding of code page 1250; never free it.
  static const vcl::TEncoding& GetAnsiEncoding();
  /// The shared 7-bit ASCII encoding (20127); never free it.
  static const vcl::TEncoding& GetASCIIEncoding();
};

/// Load-time work of this unit, first of the runtime library: the process default 8-bit code page
/// becomes 1250, the shared 1250 encoding is created and `DefaultImportCodePage` set to 1250.
void InitializeEncodingUnit();
/// Unload-time work (the shared encodings live to the end of the process; nothing to free).
void FinalizeEncodingUnit();

}  // namespace qrl
