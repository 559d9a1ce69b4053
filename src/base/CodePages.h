// Code pages and the TEncoding family of the class-library substitute.
//
// An encoding turns UTF-16 text into bytes (GetBytes) and bytes into text (GetString), and knows its
// code page, its preamble (byte-order mark) and whether it is single-byte. The pages the bank files
// use are built in as tables: 1250 (Windows Central European), 852 (DOS Latin 2), 28592 (ISO-8859-2)
// and 20127 (US-ASCII); the Unicode pages 1200, 1201, 65000 and 65001 are coded by hand or through
// the C library; every other code page goes through the C library's iconv.
//
// Conversion rules, the same for every page:
//   - decoding never fails: a byte sequence the page does not define becomes U+FFFD, except the
//     bytes 80 to 9F that a Windows single-byte page (874, 1250 to 1258) leaves undefined (81 83 88
//     90 98 in 1250, 98 in 1251, 81 8D 8F 90 9D in 1252, ...): these become the C1 control of the
//     same number, U+0081..., as Windows reads them, and that control is written back as the byte;
//   - encoding never fails: a character the page lacks becomes its best-fit character (the base
//     letter of its canonical decomposition, "à" -> "a") when the page holds that, else "?";
//     one "?" per code point, surrogate pairs included.
//
//   auto enc = vcl::TEncoding::GetEncoding(1250);      // caller owns it
//   vcl::TBytes b = enc->GetBytes(u"Čeština");         // C8 65 9A 74 69 6E 61
//   vcl::String s = vcl::TEncoding::UTF8().GetString(bytes);   // shared, never freed
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>
#include <string_view>

#include "base/Types.h"

namespace vcl {

/// The code page the machine reports as its Windows ANSI code page. Linux has none; the platform is
/// built for Czech Windows, so this is 1250. `TEncoding::GetEncoding(0)` means this page.
constexpr Word kSystemAnsiCodePage = 1250;

/// The byte the encoders write for a character a page cannot hold and has no best fit for.
constexpr char kReplacementByte = '?';

class TEncoding {
 public:
  virtual ~TEncoding();
  TEncoding(const TEncoding&) = delete;
  TEncoding& operator=(const TEncoding&) = delete;

  /// The bytes of `text` in this encoding, without a preamble. Never raises for bad text.
  TBytes GetBytes(StringView AText) const;
  /// Appends the bytes of `text` to `out` (no preamble); the fast form for 8-bit strings.
  void GetBytes(StringView AText, std::string& AOut) const;
  /// The text of `size` bytes at `data`; a leading byte-order mark is decoded like any character.
  String GetString(const uint8_t* AData, size_t ASize) const;
  String GetString(const TBytes& ABytes) const { return GetString(ABytes.data(), ABytes.size()); }
  String GetString(std::string_view ABytes) const {
    return GetString(reinterpret_cast<const uint8_t*>(ABytes.data()), ABytes.size());
  }
  /// The text of `bytes` into `out`, which keeps its memory: decoding many pieces one after the
  /// other into one string allocates only when a piece is longer than any before.
  void GetString(std::string_view ABytes, String& AOut) const {
    AOut.clear();
    if (!ABytes.empty()) Decode(reinterpret_cast<const uint8_t*>(ABytes.data()), ABytes.size(), AOut);
  }

  /// The number of bytes GetBytes would give.
  Integer GetByteCount(StringView AText) const;
  /// The number of UTF-16 code units GetString would give.
  Integer GetCharCount(const TBytes& ABytes) const;
  /// Upper bounds for buffer sizing.
  virtual Integer GetMaxByteCount(Integer ACharCount) const = 0;
  virtual Integer GetMaxCharCount(Integer AByteCount) const = 0;

  /// The Windows code page number (1250, 65001, ...).
  virtual Cardinal CodePage() const = 0;
  /// A human-readable name, as the system names the page.
  virtual String EncodingName() const = 0;
  /// The byte-order mark: FF FE for 1200, FE FF for 1201, EF BB BF for 65001, empty otherwise.
  virtual TBytes GetPreamble() const { return {}; }
  /// True for pages with one byte per character.
  virtual bool IsSingleByte() const { return false; }
  /// A new encoding of the same kind; the caller owns it.
  virtual std::unique_ptr<TEncoding> Clone() const = 0;

  /// A new encoding for the code page; the caller owns it. 0 means `kSystemAnsiCodePage`.
  /// Raises EEncodingError when neither the built-in tables nor iconv know the page.
  static std::unique_ptr<TEncoding> GetEncoding(Integer ACodePage);
  /// A new encoding by name ("utf-8", "windows-1250", "ibm852", "iso-8859-2", "us-ascii", ...),
  /// matched without regard to case. Raises EEncodingError for an unknown name.
  static std::unique_ptr<TEncoding> GetEncoding(StringView AEncodingName);
  /// The code page a name stands for, 0 when the name is unknown.
  static Integer CodePageOfName(StringView AEncodingName);

  /// Shared encodings: process-wide, read-only, usable from any thread; never free them.
  static const TEncoding& ASCII();             ///< 20127
  static const TEncoding& UTF7();              ///< 65000
  static const TEncoding& UTF8();              ///< 65001
  static const TEncoding& Unicode();           ///< 1200, UTF-16LE
  static const TEncoding& BigEndianUnicode();  ///< 1201, UTF-16BE
  /// The shared encoding of any code page (0 = `kSystemAnsiCodePage`), created on first use and
  /// kept for the life of the process. Raises EEncodingError for an unknown page.
  static const TEncoding& Shared(Integer ACodePage);

  /// Decodes with `source` and encodes with `destination`; no preamble is added or removed.
  static TBytes Convert(const TEncoding& ASource, const TEncoding& ADestination, const TBytes& ABytes);

 protected:
  TEncoding() = default;
  /// Appends the bytes of `count` code units at `chars` to `out`.
  virtual void Encode(const Char* AChars, size_t ACount, std::string& AOut) const = 0;
  /// Appends the text of `count` bytes at `bytes` to `out`.
  virtual void Decode(const uint8_t* ABytes, size_t ACount, String& AOut) const = 0;
};

/// A single-byte code page as a pair of tables: byte -> character and character -> byte.
/// Encoding writes, for a character held at several bytes, the lowest of them.
class TSingleByteCodec {
 public:
  /// `table` gives the character of every byte; it is copied.
  explicit TSingleByteCodec(const std::array<Char, 256>& ATable);

  Char CharOf(uint8_t AByte) const { return FForward[AByte]; }
  /// The byte holding `codePoint`, or -1 when the page lacks it.
  int ByteOf(char32_t ACodePoint) const;
  /// The best-fit byte for a character the page lacks (the base letter of its canonical
  /// decomposition when the page holds it), else `kReplacementByte`.
  uint8_t BestFitByte(char32_t ACodePoint) const;

  void Decode(const uint8_t* ABytes, size_t ACount, String& AOut) const;
  /// Encodes; each code point the page lacks is handed to `fallback` (a surrogate pair as one
  /// code point, a lone surrogate as itself), which gives the byte to write.
  template <class Fallback>
  void Encode(const Char* AChars, size_t ACount, std::string& AOut, Fallback&& AFallback) const;
  void Encode(const Char* AChars, size_t ACount, std::string& AOut) const {
    Encode(AChars, ACount, AOut, [this](char32_t ACp) { return BestFitByte(ACp); });
  }

 private:
  /// The byte of a character; 0 = not held (except for U+0000).
  static uint8_t Reverse(const std::array<uint16_t, 256>& APageOf, const std::array<uint8_t, 256>* APages, Char AC) {
    return APages[APageOf[AC >> 8]][AC & 0xFF];
  }

  std::array<Char, 256> FForward;
  // The reverse table in pages of 256 characters: the page of each high byte (0: the empty page,
  // all zero), then the pages themselves. A page holds its characters in a handful of pages.
  std::array<uint16_t, 256> FReversePageOf{};
  std::vector<std::array<uint8_t, 256>> FReversePages;
  bool FAsciiCompatible = true;  // bytes 00-7F map to U+0000-U+007F
};

/// The encoding of a code page that is neither UTF-7, UTF-8 nor UTF-16: a built-in table for 1250,
/// 852, 28592 and 20127, iconv for every other page.
class TMBCSEncoding : public TEncoding {
 public:
  /// Raises EEncodingError when the page is unknown. 0 means `kSystemAnsiCodePage`.
  explicit TMBCSEncoding(Integer ACodePage);
  ~TMBCSEncoding() override;

  Integer GetMaxByteCount(Integer ACharCount) const override;
  Integer GetMaxCharCount(Integer AByteCount) const override;
  Cardinal CodePage() const override { return FCodePage; }
  String EncodingName() const override;
  bool IsSingleByte() const override { return FCodec != nullptr; }
  std::unique_ptr<TEncoding> Clone() const override;

 protected:
  void Encode(const Char* AChars, size_t ACount, std::string& AOut) const override;
  void Decode(const uint8_t* ABytes, size_t ACount, String& AOut) const override;

 private:
  Cardinal FCodePage;
  const TSingleByteCodec* FCodec = nullptr;  // shared built-in table, or null for iconv
  std::string FIconvName;
  uint32_t FHoles = 0;  // the undefined bytes 80-9F of a Windows page read as C1 controls, bit 0 = 80
  bool FWindowsPage = false;  // a Windows single-byte page through iconv (874, 1251 to 1258)
};

class TUTF8Encoding : public TEncoding {
 public:
  Integer GetMaxByteCount(Integer ACharCount) const override { return (ACharCount + 1) * 3; }
  Integer GetMaxCharCount(Integer AByteCount) const override { return AByteCount + 1; }
  Cardinal CodePage() const override { return 65001; }
  String EncodingName() const override { return u"65001  (UTF-8)"; }
  TBytes GetPreamble() const override { return {0xEF, 0xBB, 0xBF}; }
  std::unique_ptr<TEncoding> Clone() const override { return std::make_unique<TUTF8Encoding>(); }

 protected:
  void Encode(const Char* AChars, size_t ACount, std::string& AOut) const override;
  void Decode(const uint8_t* ABytes, size_t ACount, String& AOut) const override;
};

/// UTF-7 through iconv; no preamble.
class TUTF7Encoding : public TEncoding {
 public:
  Integer GetMaxByteCount(Integer ACharCount) const override { return ACharCount * 3 + 2; }
  Integer GetMaxCharCount(Integer AByteCount) const override { return AByteCount; }
  Cardinal CodePage() const override { return 65000; }
  String EncodingName() const override { return u"65000  (UTF-7)"; }
  std::unique_ptr<TEncoding> Clone() const override { return std::make_unique<TUTF7Encoding>(); }

 protected:
  void Encode(const Char* AChars, size_t ACount, std::string& AOut) const override;
  void Decode(const uint8_t* ABytes, size_t ACount, String& AOut) const override;
};

/// UTF-16LE (1200). An odd trailing byte decodes as U+FFFD.
class TUnicodeEncoding : public TEncoding {
 public:
  Integer GetMaxByteCount(Integer ACharCount) const override { return (ACharCount + 1) * 2; }
  Integer GetMaxCharCount(Integer AByteCount) const override { return AByteCount / 2 + 2; }
  Cardinal CodePage() const override { return 1200; }
  String EncodingName() const override { return u"1200  (Unicode)"; }
  TBytes GetPreamble() const override { return {0xFF, 0xFE}; }
  std::unique_ptr<TEncoding> Clone() const override { return std::make_unique<TUnicodeEncoding>(); }

 protected:
  void Encode(const Char* AChars, size_t ACount, std::string& AOut) const override;
  void Decode(const uint8_t* ABytes, size_t ACount, String& AOut) const override;
};

/// UTF-16BE (1201). An odd trailing byte decodes as U+FFFD.
class TBigEndianUnicodeEncoding : public TUnicodeEncoding {
 public:
  Cardinal CodePage() const override { return 1201; }
  String EncodingName() const override { return u"1201  (Unicode - Big-Endian)"; }
  TBytes GetPreamble() const override { return {0xFE, 0xFF}; }
  std::unique_ptr<TEncoding> Clone() const override {
    return std::make_unique<TBigEndianUnicodeEncoding>();
  }

 protected:
  void Encode(const Char* AChars, size_t ACount, std::string& AOut) const override;
  void Decode(const uint8_t* ABytes, size_t ACount, String& AOut) const override;
};

/// The character table of a single-byte page whose bytes 00-7F are US-ASCII and whose bytes 80-FF
/// are `upper`.
constexpr std::array<Char, 256> AsciiCodePageTable(const std::array<Char, 128>& AUpper) {
  std::array<Char, 256> table{};
  for (size_t b = 0; b < 0x80; ++b) table[b] = static_cast<Char>(b);
  for (size_t i = 0; i < 0x80; ++i) table[0x80 + i] = AUpper[i];
  return table;
}

/// The built-in character table of a single-byte page (1250, 852, 28592, 20127), null for others.
const std::array<Char, 256>* BuiltInCodePageTable(Integer ACodePage);

// ---- template definition ----

template <class Fallback>
void TSingleByteCodec::Encode(const Char* AChars, size_t ACount, std::string& AOut,
                              Fallback&& AFallback) const {
  const size_t start = AOut.size();
  AOut.resize(start + ACount);
  char* dst = AOut.data() + start;
  size_t written = 0;
  const std::array<uint8_t, 256>* pages = FReversePages.data();
  for (size_t i = 0; i < ACount; ++i) {
    if (FAsciiCompatible) {
      // Runs of ASCII, sixteen characters at a time (a loop the compiler makes vector code of).
      while (i + 16 <= ACount) {
        Char any = 0;
        for (size_t k = 0; k < 16; ++k) any |= AChars[i + k];
        if (any >= 0x80) break;
        for (size_t k = 0; k < 16; ++k) dst[written + k] = static_cast<char>(AChars[i + k]);
        i += 16;
        written += 16;
      }
      if (i == ACount) break;
    }
    const Char c = AChars[i];
    if (c < 0x80 && FAsciiCompatible) {
      dst[written++] = static_cast<char>(c);
      continue;
    }
    const uint8_t b = Reverse(FReversePageOf, pages, c);
    if (b != 0 || c == 0) {
      dst[written++] = static_cast<char>(b);
      continue;
    }
    char32_t cp = c;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < ACount && AChars[i + 1] >= 0xDC00 && AChars[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (AChars[i + 1] - 0xDC00);
      ++i;
    }
    dst[written++] = static_cast<char>(AFallback(cp));
  }
  AOut.resize(start + written);
}

}  // namespace vcl
