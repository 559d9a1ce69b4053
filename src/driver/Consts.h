// The driver's constants unit: the six character encodings of bank files with their code pages, and
// the constant texts the driver's dialogs and the business modules show (data-type captions, what
// happens to a processed statement file, the undetermined value, tax-base corrections, reporting
// kinds).
//
// The code page of hbdWINDOWS_1250 is the process default 8-bit code page; it is 0 until the unit's
// initialization (InitializeConstsUnit, run after the runtime library's encoding unit) copies the
// default into the table.
//
//   hbd::HBDEncodingCodePage(hbd::hbdCP_852);    // 852
//   hbd::HBDEncodingName(hbd::hbdUTF_8);         // "hbdUTF_8"
#pragma once

#include <array>

#include "base/Types.h"

namespace hbd {

/// The encodings a bank file may be written or read in. Stored in the properties blob by ordinal
/// (`ExportEncoding`, `ImportEncoding`, `SEPAOrderEncoding`); never reorder.
enum TQvHBDEncoding : vcl::Byte {
  hbdWINDOWS_1250 = 0,  ///< the process default 8-bit code page (1250)
  hbdUTF_8 = 1,         ///< 65001, without a byte-order mark
  hbdISO_8859_2 = 2,    ///< 28592
  hbdCP_852 = 3,        ///< 852
  hbdCP_895 = 4,        ///< 895, the platform's Kamenický table
  hbdUTF_16 = 5,        ///< 1200, UTF-16LE
};

inline constexpr TQvHBDEncoding HBDEncodingLow = hbdWINDOWS_1250;
inline constexpr TQvHBDEncoding HBDEncodingHigh = hbdUTF_16;
inline constexpr int HBDEncodingCount = 6;

/// True when AOrdinal names one of the six encodings.
constexpr bool IsHBDEncodingOrdinal(vcl::Int64 AOrdinal) {
  return AOrdinal >= HBDEncodingLow && AOrdinal <= HBDEncodingHigh;
}

/// The value name of the encoding ("hbdWINDOWS_1250" ... "hbdUTF_16"). Raises
/// vcl::EArgumentOutOfRangeException for a value outside the enumeration.
vcl::String HBDEncodingName(TQvHBDEncoding AEncoding);

/// The code page of the encoding, from the unit's table: 0 for hbdWINDOWS_1250 until the unit is
/// initialized, the default 8-bit code page after. Raises vcl::EArgumentOutOfRangeException for a
/// value outside the enumeration.
vcl::Integer HBDEncodingCodePage(TQvHBDEncoding AEncoding);

// ---- constant texts ----

/// Captions of the parameter data types, in the order text, integer, Boolean, float, money, date,
/// time, date and time, long text.
inline constexpr std::array<const char16_t*, 9> SDataTypeCaptions = {
    u"Text", u"Celé číslo", u"Ano/Ne", u"Desetinné číslo", u"Peníze",
    u"Datum", u"Čas", u"Datum a čas", u"Dlouhý text"};

/// What happens to a statement file after it was processed, indexed by the blob's
/// `StatementFileAfterProcess` (0 keep, 1 move to the chosen folder, 2 delete).
inline constexpr std::array<const char16_t*, 3> SStatementFileAfterProcess = {
    u"Ponechat v původní složce", u"Přesunout do vybrané složky", u"Smazat"};

/// The undetermined value of a choice.
inline constexpr const char16_t* SUndetermined = u"Neurčen";

/// The four kinds of tax-base correction.
inline constexpr std::array<const char16_t*, 4> STaxBaseCorrections = {
    u"Oprava daně u dlužníků v insolvenčním řízení",
    u"Zaplacení po opravě daně u dlužníků v insolvenčním řízení",
    u"Oprava základu daně u nedobytných pohledávek",
    u"Dodatečná oprava základu daně u nedobytných pohledávek"};

/// The reporting kinds.
inline constexpr std::array<const char16_t*, 7> SReportingKinds = {
    u"Nevykazovat", u"Odeslání", u"Změna odběratele", u"Vrácení", u"Oprava", u"Nedefinováno",
    u"Vrácení nebo oprava"};

/// Load-time work: copies the process default 8-bit code page into the entry of hbdWINDOWS_1250.
/// Runs after the runtime library's encoding unit (qrl::InitializeEncodingUnit).
void InitializeConstsUnit();
/// Unload-time work: the entry of hbdWINDOWS_1250 goes back to 0.
void FinalizeConstsUnit();

}  // namespace hbd
