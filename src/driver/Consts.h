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
#include "driver/DriverTexts.h"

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

/// The value names of the encodings, by ordinal. Inline, so that a host can name the encodings of
/// the settings without the driver's code.
inline constexpr std::array<const char16_t*, HBDEncodingCount> HBDEncodingNames = {
    u"hbdWINDOWS_1250", u"hbdUTF_8", u"hbdISO_8859_2", u"hbdCP_852", u"hbdCP_895", u"hbdUTF_16"};

/// The value name of the encoding ("hbdWINDOWS_1250" ... "hbdUTF_16"). Raises
/// vcl::EArgumentOutOfRangeException for a value outside the enumeration.
vcl::String HBDEncodingName(TQvHBDEncoding AEncoding);

/// The code page of the encoding, from the unit's table: 0 for hbdWINDOWS_1250 until the unit is
/// initialized, the default 8-bit code page after. Raises vcl::EArgumentOutOfRangeException for a
/// value outside the enumeration.
vcl::Integer HBDEncodingCodePage(TQvHBDEncoding AEncoding);

/// Load-time work: copies the process default 8-bit code page into the entry of hbdWINDOWS_1250.
/// Runs after the runtime library's encoding unit (qrl::InitializeEncodingUnit).
void InitializeConstsUnit();
/// Unload-time work: the entry of hbdWINDOWS_1250 goes back to 0.
void FinalizeConstsUnit();

}  // namespace hbd
