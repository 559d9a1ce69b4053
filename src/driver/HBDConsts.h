// Home-banking vocabulary shared by the drivers: the country a driver is made for, the banks of that
// country, the choice between a domestic and a foreign payment, and the SEPA setting texts of the
// drivers' dialogs.
//
// This driver is made for the Czech Republic; the platform beneath it is built for the Slovak
// localization, so the driver does not count as used in its home land.
//
//   hbd::CFxHBDriverCommon::HBDCountry();            // hcCzech
//   hbd::HBDCountryBanks().size();                    // 34, once the unit is initialized
#pragma once

#include <array>

#include "base/Interface.h"
#include "base/Types.h"
#include "core/BusinessConstants.h"
#include "driver/DriverTexts.h"
#include "driver/HBD.h"
#include "runtime/QRLEncoding.h"

namespace data {
struct IQvXMLDOMDocument;
}

namespace hbd {

/// The countries home-banking drivers are made for.
enum TQvHBDCountry : vcl::Byte { hcCzech, hcSlovak, hcSwitzer };

/// "CZ", "SK" or "CH". Raises vcl::EAssertionFailed "Neošetřena vidlička po rozšířeni typu
/// TQvHBDCountry" for a value outside the enumeration.
vcl::String HBDCountryCode(TQvHBDCountry ACountry);

/// What drivers of all banks share.
class CFxHBDriverCommon {
 public:
  CFxHBDriverCommon() = delete;

  /// The country this driver is made for: hcCzech.
  static TQvHBDCountry HBDCountry() { return hcCzech; }

  /// True when the platform's national localization is the driver's country: False here (a Czech
  /// driver on the Slovak build).
  static bool IsDriverUsedInHomeLand();
  /// As above for the localization ALocalization: lkCzech counts for hcCzech, lkSlovak for
  /// hcSlovak, lkSwitzer for hcSwitzer. Any other value raises vcl::EAssertionFailed with
  /// "Unknown national localization <country code of the build>".
  static bool IsDriverUsedInHomeLand(qrl::CFxLocalization::TKind ALocalization);

  /// Whether the driver has to decide between a domestic and a foreign payment: True for
  /// potAutomatic (AIsLocalPayment untouched); for potLocal and potForeign False, with
  /// AIsLocalPayment set to whether the type is potLocal.
  static bool LocalPaymentAccordingDriver(core::TQvPaymentOrderType APaymentType, bool& AIsLocalPayment);

  /// True when a row of the payment-order document leaves the payment type to the driver: the
  /// document element's first `Rows` child has a child whose `PaymentType` reads as 0 (a missing
  /// `PaymentType` counts as 0). False without `Rows`, with an empty `Rows`, or for nullptr. The
  /// document's own cursor does not move (a clone walks the rows).
  static bool IsThereAutomaticPaymentType(const vcl::IPtr<data::IQvXMLDOMDocument>& AXMLDoc);
};

/// The banks of the driver's country (BanksForCountry of its code), filled when the unit is
/// initialized; empty before.
const TQvHBDBankArray& HBDCountryBanks();

// ---- SEPA setting texts, each list indexed from 0 ----

/// The message versions of SEPA payment orders.
inline constexpr std::array<const char16_t*, 3> SSEPAPaymentOrderVersions = {
    u"pain.001.001.02", u"pain.001.001.03", u"pain.001.001.09"};

/// Load-time work: fills HBDCountryBanks. Runs after InitializeHBDUnit.
void InitializeHBDConstsUnit();
/// Unload-time work: empties HBDCountryBanks.
void FinalizeHBDConstsUnit();

}  // namespace hbd
