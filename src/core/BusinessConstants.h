// Business constants shared by the business modules: the kind of a payment order, the stamp
// interface of the creation and correction extensions, and the localized code lists (employment
// relations, contract durations, VAT rate names, simple-bookkeeping income and expense categories)
// whose content depends on the national localization the platform is built for.
//
//   const core::TQvLocalizedCodeLists& lists = core::LocalizedCodeLists();
//   lists.VATRateNamesCount;          // 2 in the Slovak build
//   lists.SimpleExpenseCodes.back();  // "111"
#pragma once

#include <array>
#include <vector>

#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "runtime/QRLEncoding.h"

namespace core {

/// The kind of a payment order: decided automatically, local or foreign.
enum TQvPaymentOrderType { potAutomatic, potLocal, potForeign };

/// The date-time stamp of an object (its creation or its last correction). The identifier is this
/// system's own.
class IQvCreatedAt : public vcl::IInterface {
 public:
  static constexpr vcl::TGUID IID = vcl::GuidOf("{ACDB28F0-272D-4075-8A6A-CA3D874481F5}");
  virtual vcl::TDateTime GetCreatedAt() = 0;
  virtual void SetCreatedAt(vcl::TDateTime AValue) = 0;
};

/// The code lists whose texts depend on the national localization.
struct TQvLocalizedCodeLists {
  /// Employment relation types, codes 0 to 9 ("0 - ...").
  std::array<vcl::String, 10> EmploymentRelationTypes;
  /// Contract durations.
  std::vector<vcl::String> ContractDurations;
  /// The number of VAT rates in use, and their names (the unused ones empty).
  vcl::Integer VATRateNamesCount = 0;
  std::array<vcl::String, 6> VATRateNames;
  /// Simple-bookkeeping income categories: texts and their codes, in parallel.
  std::vector<vcl::String> SimpleIncomeTexts;
  std::vector<vcl::String> SimpleIncomeCodes;
  /// Simple-bookkeeping expense categories: texts and their codes, in parallel.
  std::vector<vcl::String> SimpleExpenseTexts;
  std::vector<vcl::String> SimpleExpenseCodes;
  /// The fixed array of the eight basic expense texts, as the localization reads them.
  std::array<vcl::String, 8> ExpenseTexts;
};

/// The code lists for the localization `AKind`. Raises vcl::EAssertionFailed with
/// qrl::CFxLocalization::UnknownLocalizationText() for a kind other than lkCzech, lkSlovak and
/// lkSwitzer.
TQvLocalizedCodeLists BuildLocalizedCodeLists(qrl::CFxLocalization::TKind AKind);

/// The code lists of the localization this build is for (qrl::CFxLocalization::Localization),
/// built once on first use (the unit's start-up asks for them) and never changed afterwards. Safe
/// from any thread.
const TQvLocalizedCodeLists& LocalizedCodeLists();

/// Start-up work of this unit: builds the localized code lists.
void InitializeBusinessConstantsUnit();

}  // namespace core
