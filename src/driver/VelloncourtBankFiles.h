// The two file formats of the Velloncourt Bank driver, as pure text routines: the lines of the
// payment file (".EIB", quoted comma-separated fields) and the lines of the statement file ("*.TXT",
// 35 fields separated by ";"), the payment file's name and its publication under that name.
//
// The driver's export and import (VelloncourtBank.h) read the host's documents and the settings and
// call these; nothing here touches the properties blob or the XML documents.
//
//   vcl::String line;
//   hbd::CFxVelloncourtBankFiles::AppendDomesticLine(line, 1, fields);     // "0000000001","...",...
//   std::vector<std::u16string_view> pieces;
//   hbd::CFxVelloncourtBankFiles::SplitStatementLine(u"\"1\";\"a;b\"", pieces);   // 2 pieces
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Streams.h"
#include "base/Types.h"

namespace hbd {

/// The values of one payment as the payment file needs them, taken from the host's document and
/// with the accounts split into their parts. The texts are views of text kept by the caller (the
/// host's document itself, so that a huge value is never copied); the lines drop their diacritics
/// as they are written.
struct TQvVelloncourtPayment {
  vcl::Int64 Hundredths = 0;            ///< the amount in hundredths
  vcl::StringView OrderingNumber;       ///< ordering account: number (10 digits)
  vcl::StringView OrderingPrefix;       ///< ordering account: prefix (6 digits)
  vcl::StringView TargetPrefix;         ///< payee's account: prefix (6 digits)
  vcl::StringView TargetNumber;         ///< payee's account: number (10 digits)
  vcl::StringView TargetBankCode;       ///< payee's account: bank code (4 digits)
  vcl::StringView TargetBankAccount;    ///< payee's account as the host wrote it
  vcl::StringView TargetBankName;
  vcl::StringView ConstSymbolCode;
  vcl::StringView VarSymbol;
  vcl::StringView CurrencyCode;
  vcl::StringView CompanyName;
  vcl::StringView CompanyStreet;
  vcl::StringView CompanyCity;
  vcl::StringView CompanyCountry;
  vcl::StringView ForeignIssue;
  vcl::TDateTime SentDate = 0;
};

/// Where the lines of the payment file go: a growing text, or a writer that hands them on in
/// pieces. A huge field reaches it in pieces too, so a line is never held whole.
class IQvPaymentLineSink {
 public:
  /// Takes the next piece of text.
  virtual void Put(vcl::StringView AText) = 0;
  /// Takes the next piece of text made of ASCII characters only, one byte each (by default
  /// widened and handed to Put).
  virtual void PutAscii(std::string_view ABytes);

 protected:
  ~IQvPaymentLineSink() = default;
};

/// The fields of one statement line, cut at the separators that stand outside quoted fields.
using TQvStatementPieces = std::vector<std::u16string_view>;

class CFxVelloncourtBankFiles {
 public:
  CFxVelloncourtBankFiles() = delete;

  /// The number of fields of a statement line.
  static constexpr int StatementFieldCount = 35;
  /// The index of the type field among the pieces of a statement line.
  static constexpr int StatementTypeIndex = 18;
  /// The most characters a statement line may have (bytes of the file where it is read as bytes).
  /// A line is 35 short fields, a few hundred characters; a longer one is refused, and a line
  /// without an end is not held beyond this.
  static constexpr size_t MaxStatementLineLength = size_t{1} << 20;
  /// The number of payment files one prefix may have on one day (01 to 99).
  static constexpr int MaxFilesPerDay = 99;

  // ---- payment file ----

  /// AText made safe for one quoted field: a double quote becomes an apostrophe, CR, LF and TAB a
  /// blank, so a field can neither end early nor break its line.
  static vcl::String CleanField(vcl::StringView AText);
  /// Appends `"` + CleanField(AText) + `"` to ALine, preceded by "," unless ALine is empty.
  static void AppendField(vcl::String& ALine, vcl::StringView AText);
  /// The amount in hundredths: AAmount × 100 rounded to the nearest integer, halves to even.
  /// Raises vcl::EInvalidOp for an amount that does not fit (NaN, infinite, beyond 64 bits).
  static vcl::Int64 AmountToHundredths(vcl::Extended AAmount);
  /// "yyyymmdd" of ADate (0 gives "18991230").
  static vcl::String DateYYYYMMDD(vcl::TDateTime ADate);
  /// The domestic line of 15 fields, with CR LF, appended to ALine. ALineNumber counts from 1. The
  /// payment's texts are written without diacritics.
  static void AppendDomesticLine(vcl::String& ALine, vcl::Integer ALineNumber, const TQvVelloncourtPayment& APayment);
  static void AppendDomesticLine(IQvPaymentLineSink& ALine, vcl::Integer ALineNumber,
                                 const TQvVelloncourtPayment& APayment);
  /// The foreign line of 23 fields, with CR LF, appended to ALine (the amount in words as it is,
  /// the payment's texts without diacritics).
  static void AppendForeignLine(vcl::String& ALine, vcl::Integer ALineNumber, const TQvVelloncourtPayment& APayment);
  static void AppendForeignLine(IQvPaymentLineSink& ALine, vcl::Integer ALineNumber,
                                const TQvVelloncourtPayment& APayment);
  /// True when AKind asks for foreign lines: "Z" after upper-casing (so also "z").
  static bool IsForeignKind(vcl::StringView AKind);

  /// APrefix + MM + DD + NN + ".EIB" for the month and day of ADate and ANumber (1 to 99).
  static vcl::String PaymentFileName(vcl::StringView APrefix, vcl::TDateTime ADate, vcl::Integer ANumber);
  /// What CheckFilePrefix finds wrong with a file-name prefix.
  enum class TPrefixFault { None, Character, Start };
  /// A file-name prefix is ASCII letters, digits, "-" and "_" (Character otherwise) and starts with
  /// a letter or a digit (Start otherwise); an empty prefix is fine. A path delimiter or ".." would
  /// leave the export folder; a shell character, a blank, a newline or a control character, or a
  /// leading "-" (read as an option), would reach a program that is handed the file's name.
  /// Inline: the host program checks a prefix it is given by this same rule.
  static constexpr TPrefixFault CheckFilePrefix(std::u16string_view APrefix) {
    const auto alphanumeric = [](char16_t AC) {
      return (AC >= u'A' && AC <= u'Z') || (AC >= u'a' && AC <= u'z') || (AC >= u'0' && AC <= u'9');
    };
    for (const char16_t c : APrefix)
      if (!alphanumeric(c) && c != u'-' && c != u'_') return TPrefixFault::Character;
    if (!APrefix.empty() && !alphanumeric(APrefix[0])) return TPrefixFault::Start;
    return TPrefixFault::None;
  }
  /// CheckFilePrefix finds nothing wrong.
  static bool IsSafeFilePrefix(vcl::StringView APrefix) { return CheckFilePrefix(APrefix) == TPrefixFault::None; }
  /// Why APrefix cannot start a payment file's name: the prefix refused, then the whole rule; empty
  /// when CheckFilePrefix finds nothing wrong. What the visual export and the properties dialog tell.
  static vcl::String PrefixRefusal(vcl::StringView APrefix);
  /// AFolder trimmed, with "/" added unless it is empty or ends with one.
  static vcl::String FolderWithDelimiter(vcl::StringView AFolder);

  // ---- statement file ----

  /// The quoting rule of a statement line, for a double quote met while a quote is open (AQuoted)
  /// or not: a quote opens a quoted field only as the field's first character (AFieldStart) and
  /// closes it only right before a ";" or the line's end (ABeforeFieldEnd); any other quote is a
  /// character of the field (`"Monitor 24" LCD"` is one field). True when the quote opens or closes.
  static constexpr bool QuoteTurns(bool AQuoted, bool AFieldStart, bool ABeforeFieldEnd) {
    return AQuoted ? ABeforeFieldEnd : AFieldStart;
  }
  /// Cuts ALine into APieces at every ";" that stands outside quoted fields (QuoteTurns); a ";" at
  /// the very end adds no empty piece. The pieces point into ALine.
  static void SplitStatementLine(std::u16string_view ALine, TQvStatementPieces& APieces);
  /// APiece without its first and last character (the quotes around it); empty below two characters.
  static std::u16string_view Unquote(std::u16string_view APiece);
  /// An unquoted own-account field padded on the left with "0" to 20 characters (a longer one keeps
  /// its first 20).
  static vcl::String OwnBankAccount(std::u16string_view AField);
  /// "N" for an unquoted credit field "D" or "RD", "A" for anything else.
  static vcl::String Credit(std::u16string_view AField);
  /// The unquoted amount field (hundredths with leading "+", "-", "0" and blank characters, the
  /// blanks of an amount aligned to the right) as a decimal number with "." and no thousands
  /// separator: "+0012345" gives "123.45", "12300" gives "123", "5" gives "0.05", "   +152300"
  /// gives "1523"; nothing left after the leading characters gives "0". Raises
  /// vcl::EConvertError for any other character and for more than 64 bits.
  static vcl::String Amount(std::u16string_view AField);
  /// The room FormatAmount needs: the digits of 2^63 / 100, the point and two decimals.
  static constexpr size_t AmountUnits = 24;
  /// Amount written into AOut, without a string of its own: a view of the start of AOut. Raises as
  /// Amount.
  static std::u16string_view FormatAmount(std::u16string_view AField, char16_t (&AOut)[AmountUnits]);
  /// Credit as a view of a constant text.
  static std::u16string_view CreditCode(std::u16string_view AField);
  /// The type field of the pieces when they are a transaction line: 35 pieces and the unquoted
  /// type field "1" to "6". Otherwise AReason says why not ("...", the type quoted as QuotedValue
  /// quotes it) and the result is False.
  static bool IsTransactionLine(const TQvStatementPieces& APieces, vcl::String& AReason);
  /// A value is quoted in a message up to this many characters.
  static constexpr size_t QuotedValueLength = 40;
  /// AText as a message quotes it: cut after QuotedValueLength characters (before a character
  /// whose two units the cut would part), with "...".
  static vcl::String QuotedValue(vcl::StringView AText);

  /// Replaces every character that an XML 1.0 document cannot carry by a blank, in place: the
  /// control characters below U+0020 other than TAB, LF and CR (NUL among them), U+FFFE, U+FFFF and
  /// a surrogate without its partner. Returns how many were replaced (0 leaves AText as it was).
  static size_t ReplaceNonXmlCharacters(vcl::String& AText);

  /// The lines of AText (CR LF, CR or LF end a line; a last line without an end counts), as views
  /// into AText.
  static void SplitLines(std::u16string_view AText, std::vector<std::u16string_view>& ALines);
  /// The same for the bytes of a file in a single-byte code page (CR and LF are the same bytes).
  static void SplitLines(std::string_view ABytes, std::vector<std::string_view>& ALines);
};

/// A payment file being written: a new file under a temporary name in the export folder, buffered,
/// published under its final name only when complete and only when that name is still free. When
/// the object ends without Publish, the temporary file is removed. The temporary file is held under
/// an exclusive advisory lock (flock) from its creation until it is published or removed, so a
/// file of a writer that was killed is told from a live one: RemoveStaleFiles removes it.
class TQvPaymentFileWriter {
 public:
  /// The temporary files are named TempPrefix + 10 random characters + TempSuffix.
  static constexpr const char16_t* TempPrefix = u".payment-";
  static constexpr const char16_t* TempSuffix = u".tmp";

  /// Removes the temporary files in AFolder (as for the constructor) that no live writer holds,
  /// left by writers that were killed; returns how many went. Never raises: one that cannot be
  /// removed stays for the next call.
  static vcl::Integer RemoveStaleFiles(const vcl::String& AFolder);

  /// Creates the temporary file exclusively in AFolder (which ends with "/" or is empty for the
  /// current folder). Raises vcl::EFCreateError (or vcl::EOSError) when it cannot be created.
  explicit TQvPaymentFileWriter(const vcl::String& AFolder);
  /// Removes the temporary file unless it was published.
  ~TQvPaymentFileWriter();
  TQvPaymentFileWriter(const TQvPaymentFileWriter&) = delete;
  TQvPaymentFileWriter& operator=(const TQvPaymentFileWriter&) = delete;

  /// Appends ABytes to the file. Raises vcl::EWriteError with the system's reason in Czech ("Na
  /// disku není volné místo.", SystemErrorReason) when the file takes fewer bytes.
  void Write(std::string_view ABytes);
  /// Writes what is buffered and flushes to disk; nothing more can be written, but the file stays
  /// held until Publish or the end of the object. Raises as Write.
  void Close();
  /// Gives the closed file the name AFolder + AFileName when no file of that name exists (checked
  /// and renamed in one step). True when published; False when the name is taken (the file stays
  /// temporary). Once published the folder is synced, so the name survives a power loss. Other
  /// failures raise vcl::EOSError. Closes the file first when still open.
  bool Publish(const vcl::String& AFileName);
  /// The temporary file's full name.
  const vcl::String& TempName() const { return FTempName; }

 private:
  void Flush();
  void WriteOut(std::string_view ABytes);

  vcl::String FFolder;
  vcl::String FTempName;
  std::unique_ptr<vcl::TFileStream> FStream;
  std::string FBuffer;
  int64_t FWritten = 0;         // bytes handed to the system
  int64_t FWritingBack = 0;     // of those, the bytes whose way to the device has started
  bool FClosed = false;
  bool FPublished = false;
  int FSignalSlot = -1;  // where a signal that ends the process finds the temporary file to remove
};

}  // namespace hbd
