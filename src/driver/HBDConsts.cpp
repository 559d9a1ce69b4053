// Home-banking vocabulary shared by the drivers.
#include "driver/HBDConsts.h"


#include "base/Exceptions.h"
#include "data/XML.h"
#include "driver/DriverTexts.h"

namespace hbd {

namespace {

// Ties the driver to its country: it maps the country to a code, compares it with the platform's
// localization, holds the country's banks and settles questions about payment types. The list
// below is filled by InitializeHBDConstsUnit and emptied by FinalizeHBDConstsUnit; HBDCountryBanks
// hands out a reference to it, so iterators taken from it must not outlive the finalization.
TQvHBDBankArray gCountryBanks;

}  // namespace

vcl::String HBDCountryCode(TQvHBDCountry ACountry) {
  switch (ACountry) {
    case hcCzech:
      return u"CZ";
    case hcSlovak:
      return u"SK";
    case hcSwitzer:
      return u"CH";
  }
  // Reached only by a value without a case above; a new country needs its own case here and in
  // ListOf.
  vcl::AssertFailed(SCountryNotHandled, __FILE__, __LINE__);
}

bool CFxHBDriverCommon::IsDriverUsedInHomeLand() {
  return IsDriverUsedInHomeLand(qrl::CFxLocalization::Localization);
}

bool CFxHBDriverCommon::IsDriverUsedInHomeLand(qrl::CFxLocalization::TKind ALocalization) {
  switch (ALocalization) {
    case qrl::CFxLocalization::lkCzech:
      return HBDCountry() == hcCzech;
    case qrl::CFxLocalization::lkSlovak:
      return HBDCountry() == hcSlovak;
    case qrl::CFxLocalization::lkSwitzer:
      return HBDCountry() == hcSwitzer;
  }
  vcl::AssertFailed(qrl::CFxLocalization::UnknownLocalizationText(), __FILE__, __LINE__);
}

bool CFxHBDriverCommon::LocalPaymentAccordingDriver(core::TQvPaymentOrderType APaymentType,
                                                    bool& AIsLocalPayment) {
  if (APaymentType == core::potAutomatic) return true;
  AIsLocalPayment = APaymentType == core::potLocal;
  return false;
}

bool CFxHBDriverCommon::IsThereAutomaticPaymentType(const vcl::IPtr<data::IQvXMLDOMDocument>& AXMLDoc) {
  if (!AXMLDoc) return false;
  const vcl::IPtr<data::IQvXMLDOMDocument> rows = AXMLDoc->Clone();
  if (!rows->FindElement(u"Rows", false, 1) || !rows->HasSubElements()) return false;
  // The check for sub-elements above guarantees a first row, so the loop may read before it
  // advances.
  rows->OpenFirstChild();
  do {
    if (rows->ReadAsInteger(u"PaymentType", 0) == 0) return true;
  } while (rows->NextElement());
  return false;
}

const TQvHBDBankArray& HBDCountryBanks() { return gCountryBanks; }

void InitializeHBDConstsUnit() {
  // Starts empty because BanksForCountry leaves its argument alone for an unknown code; moving the
  // finished list in replaces the old one, so a repeated call adds no duplicates.
  TQvHBDBankArray banks;
  CFxHBDBankCommon::BanksForCountry(HBDCountryCode(CFxHBDriverCommon::HBDCountry()), banks);
  gCountryBanks = std::move(banks);
}

void FinalizeHBDConstsUnit() { gCountryBanks.clear(); }

}  // namespace hbd
