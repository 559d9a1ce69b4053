// The banks for which home-banking drivers exist: the enumeration with the display name, the
// national bank code and the BIC of each bank, and the lists of banks by country.
//
// The tables are constants except two entries set when the module loads (InitializeHBDUnit): the
// display name of hbbNone, and the BIC of hbbExpobank_CZ, which is the older "SOLACZPP" when the
// module loads before 7 June 2015.
//
//   hbd::HBDBankCode(hbd::hbbVelloncourt_CZ);                     // "5940"
//   hbd::CFxHBDBankCommon::IsBankForCountry(u"CZ", hbd::hbbKB_CZ); // true
#pragma once

#include <vector>

#include "base/Types.h"

namespace hbd {

/// The banks of the home-banking drivers. A driver reports its bank by ordinal; never reorder.
enum TQvHBDBank : vcl::Byte {
  hbbNone, hbbABN_CZ, hbbUniCredit_CZ, hbbBNP_CZ, hbbCiti_CZ, hbbComm_CZ, hbbVelloncourt_CZ,
  hbbCEB_CZ, hbbCS_CZ, hbbCSOB_CZ, hbbDeut_CZ, hbbEBanka_CZ, hbbGECB_CZ, hbbING_CZ, hbbInter_CZ,
  hbbKB_CZ, hbbKoB_CZ, hbbPB_CZ, hbbJT_CZ, hbbPMB_CZ, hbbRaiff_CZ, hbbSocie_CZ, hbbUnion_CZ,
  hbbSber_CZ, hbbZIBA_CZ, hbbOTP_SK, hbbCNB_CZ, hbbBNPParibas_CZ, hbbSlSp_SK, hbbUni_SK,
  hbbIstro_SK, hbbCSOB_SK, hbbING_SK, hbbKB_SK, hbbExpobank_CZ, hbbTatra_SK, hbbVUB_SK,
  hbbLUBA_SK, hbbOberbank_CZ, hbbCiti_SK, hbbHVB_SK, hbbUniCredit_SK, hbbFio_CZ, hbbDexia_SK,
  hbbWaldViertler_CZ, hbbVUB_CZ, hbbHSBC_CZ, hbbSber_SK, hbbmBank_CZ, hbbERBBank_CZ,
  hbbPPFBank_CZ, hbbCitfin_CZ, hbbPrimaBanka_SK, hbbEquaBank_CZ, hbbCreditSuisse_CH, hbbUBS_CH,
  hbbPostFinance_CH, hbbCantonalBank_CH, hbbBTV_AT, hbbFio_SK,
};

inline constexpr TQvHBDBank HBDBankLow = hbbNone;
inline constexpr TQvHBDBank HBDBankHigh = hbbFio_SK;
inline constexpr int HBDBankCount = 60;

/// A list of banks.
using TQvHBDBankArray = std::vector<TQvHBDBank>;

/// The display name of the bank ("<Žádná>" for hbbNone once the unit is initialized, empty
/// before). Raises vcl::EArgumentOutOfRangeException for a value outside the enumeration.
vcl::String HBDBankName(TQvHBDBank ABank);
/// The national bank code ("5940"; "XXXX" for hbbBNP_CZ; empty for banks without one). Raises as
/// HBDBankName.
vcl::String HBDBankCode(TQvHBDBank ABank);
/// The BIC ("VNBKCZPP"; empty for banks without one). Raises as HBDBankName.
vcl::String HBDBankBIC(TQvHBDBank ABank);

/// Bank lists by country.
class CFxHBDBankCommon {
 public:
  CFxHBDBankCommon() = delete;

  /// Sets ABanks to the banks of the country code ACountry, compared exactly: "CZ" (34 banks),
  /// "SK" (15) or "CH" (5), in the table's order. For any other code ABanks stays as it was.
  static void BanksForCountry(vcl::StringView ACountry, TQvHBDBankArray& ABanks);

  /// True when ABank is in the list of ACountry (False for a country without a list).
  static bool IsBankForCountry(vcl::StringView ACountry, TQvHBDBank ABank);
};

/// Load-time work: the display name of hbbNone, and the BIC of hbbExpobank_CZ by today's date
/// (vcl::Date, so a test can fix the day).
void InitializeHBDUnit();
/// Unload-time work: both entries go back to their state before the initialization.
void FinalizeHBDUnit();

}  // namespace hbd
