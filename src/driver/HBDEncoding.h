// Conversion of bank files between UTF-16 and the encoding a driver's settings choose, and the
// encoding lists of the drivers' properties dialogs.
//
// The export encoding of a payment file comes from the properties blob: code page 1250 unless the
// SEPA keys or the driver's own encoding choice (`SupportEncoding` with `ExportEncoding`) say
// otherwise. The import encoding of a statement file is the caller's unless `SupportEncoding` with
// `ImportEncoding` chooses another.
//
//   vcl::TBytes line = qrl::QRLEncoding::Convert(u"Příkaz\r\n", 1200);
//   vcl::TBytes out = hbd::CFxHBDEncoding::PaymentOrderConvertCharSet(line, &params);  // 1250 bytes
#pragma once

#include "base/Types.h"
#include "driver/Consts.h"

namespace vcl {
class TStrings;
}

namespace core {
class TQvParameters;
}

namespace hbd {

class CFxHBDEncoding {
 public:
  CFxHBDEncoding() = delete;

  /// Appends the names of the six encodings without their "hbd" prefix, in ordinal order:
  /// "WINDOWS_1250", "UTF_8", "ISO_8859_2", "CP_852", "CP_895", "UTF_16"; the list's position n
  /// then stands for ordinal n (of an empty list). Raises vcl::EAssertionFailed "Assertion failure"
  /// for a value name without that prefix.
  static void FillList(vcl::TStrings& AList);

  /// The encoding a payment file is written in by the settings AHBDParams (nullptr: no settings):
  /// hbdWINDOWS_1250; hbdUTF_8 when `SEPACheckEncoding` exists, and then the ordinal in
  /// `SEPAOrderEncoding` when that exists too; without `SEPAOrderEncoding`, `ExportEncoding` when
  /// `SupportEncoding` is True and `ExportEncoding` exists. The first entry of a name counts.
  /// Raises vcl::EArgumentOutOfRangeException naming the value when the chosen ordinal is no
  /// encoding (nothing is written then), and the parameter tree's error for a value that is no
  /// integer or Boolean.
  static TQvHBDEncoding PaymentOrderEncoding(const core::TQvParameters* AHBDParams);

  /// The bytes of a piece of a payment file, given as UTF-16LE bytes (without a byte-order mark),
  /// in the encoding PaymentOrderEncoding chooses: unchanged for hbdUTF_16, otherwise converted,
  /// characters the target lacks replaced as the platform's conversion does (best fit or "?").
  /// UTF-8 is written without a byte-order mark. Raises as PaymentOrderEncoding.
  static vcl::TBytes PaymentOrderConvertCharSet(const vcl::TBytes& AContentUTF16,
                                                const core::TQvParameters* AHBDParams);

  /// The encoding a statement file is read in: AHBDEncoding, unless `SupportEncoding` and
  /// `ImportEncoding` both exist and `SupportEncoding` is True, when it is `ImportEncoding`.
  /// Raises as PaymentOrderEncoding.
  static TQvHBDEncoding BankStatementEncoding(const core::TQvParameters* AHBDParams, TQvHBDEncoding AHBDEncoding);

  /// The bytes of a statement file as UTF-16LE: unchanged when BankStatementEncoding gives
  /// hbdUTF_16, otherwise decoded from that encoding (a byte-order mark is not removed). Raises as
  /// PaymentOrderEncoding.
  static vcl::TBytes BankStatementConvertCharSet(const vcl::TBytes& AContent, const core::TQvParameters* AHBDParams,
                                                 TQvHBDEncoding AHBDEncoding);

 private:
  static vcl::TBytes ConvertCharSet(const vcl::TBytes& ABytes, TQvHBDEncoding AFrom, TQvHBDEncoding ATo);
};

}  // namespace hbd
