// The arithmetic of indivisible quantities: a store card may say that a unit is sold only in
// multiples of some quantity (0.5 kg, a box of 12). Quantities are compared as whole millionths.
//
//   CFxIndivisibleQuantity::TestForIndivisibleQuantity(2.5, 0.5, 1);                // true
//   CFxIndivisibleQuantity::RoundForIndivisibleQuantity(2.4, 0.5, 1, qrl::ctUp);    // 2.5
//
// Two validations plug into document rows (order and invoice lines) as validation extensions:
// one checks the row's quantity against the indivisible quantity its store card sets for the unit,
// the other that the total price agrees with unit price times quantity.
#pragma once

#include <vector>

#include "base/Types.h"
#include "business/BusObjExt.h"
#include "business/BusinessTexts.h"
#include "runtime/QRLFloat.h"

namespace business {

class CFxIndivisibleQuantity {
 public:
  CFxIndivisibleQuantity() = delete;
  /// Whether AQuantity is a whole multiple of AIndivisibleQuantity × AUnitRate. True when either is
  /// zero at three decimal places. A product below half a millionth (while neither is zero) cannot
  /// be tested: EArgumentOutOfRangeException naming both values.
  static bool TestForIndivisibleQuantity(double AQuantity, double AIndivisibleQuantity, double AUnitRate);
  /// AQuantity moved to a multiple of AIndivisibleQuantity × AUnitRate: ctUp to the next one, ctDown
  /// to the previous one, ctArithmetic to the nearer one (a half goes up); the result rounded to six
  /// decimal places. Unchanged for ctNone, for a zero indivisible quantity or unit rate (at three
  /// places), and for a quantity that already fits or is not positive. A product below half a
  /// millionth raises as TestForIndivisibleQuantity does; ctArithmeticSK is not a rounding for
  /// quantities: EAssertionFailed.
  static double RoundForIndivisibleQuantity(double AQuantity, double AIndivisibleQuantity, double AUnitRate,
                                            qrl::TQvRoundTypes AType);
};

// ---- what the validations need of the row and its surroundings ----

/// On the row: records a validation message for a field.
struct IQvValidationErrorSink : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{A2284DF5-9307-4565-A85C-CDE5AD35D662}");
  virtual void AddFieldError(vcl::Integer ACode, const vcl::String& AFormat, const std::vector<vcl::String>& AArgs) = 0;

 protected:
  ~IQvValidationErrorSink() = default;
};

/// Optional on the row: whether its quantities are tested at all.
struct IQvIndivisibleQuantityControl : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{D71D4CC8-BC1D-459C-B06E-7CF7D2E0C80A}");
  virtual bool GetTestActive() = 0;

 protected:
  ~IQvIndivisibleQuantityControl() = default;
};

/// On a store card: the indivisible quantity of each unit.
struct IQvStoreCardUnits : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{275BF642-297F-11D3-9052-005004746B42}");
  virtual double GetIndivisibleQuantity(const vcl::String& AUnit) = 0;

 protected:
  ~IQvStoreCardUnits() = default;
};

/// On rows and headers: puts a field's value into a parameter.
struct IQvFieldValueReader : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{978983EE-A77E-486D-8F3B-3E4E7FEDFBE3}");
  virtual void ReadFieldValue(vcl::Integer ACode, core::TQvParameter* AParam, bool AIgnoreDataProtection) = 0;

 protected:
  ~IQvFieldValueReader() = default;
};

/// Marks a row that computes its own total.
struct IQvExactTotalPrice : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{3CACBCF2-56BD-4F5F-B86E-823CABFAB8BA}");

 protected:
  ~IQvExactTotalPrice() = default;
};

struct IQvExactTotalPriceSource : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{65D2126D-9AE1-4117-9634-AC52A2968699}");
  virtual double GetExactTotalPrice() = 0;

 protected:
  ~IQvExactTotalPriceSource() = default;
};

/// Optional on a header object that is itself a row of another header.
struct IQvNestedDataRow : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{B32A8579-5497-4E87-AB00-F24A742DCE8B}");
  virtual vcl::IPtr<IQvBusinessMoniker> GetOwnHeader() = 0;

 protected:
  ~IQvNestedDataRow() = default;
};

/// The company parameter that switches the indivisible-quantity test off (0: on).
inline constexpr vcl::TGUID kIndivisibleQuantityTestParameter =
    vcl::GuidOf("{687E45B7-F12A-43A5-826D-9D7014C91B25}");

/// Checks a row's quantity against the indivisible quantity of its unit on its store card. Rows
/// with a row-type field are checked only for row type 3. The store card's answer is cached for
/// the last store card, unit and unit rate.
class TQvIndivisibleQuantityValidationExtension : public vcl::TInterfacedObject, public IQvBOValidationExtension {
  VCL_CLASS(TQvIndivisibleQuantityValidationExtension, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvBOValidationExtension)
 public:
  /// AObj is the row (not counted). A blank AValidationMessage takes SIndivisibleQuantityMessage.
  TQvIndivisibleQuantityValidationExtension(vcl::IInterface* AObj, const vcl::String& AQuantityField,
                                            const vcl::String& AStoreCardField, const vcl::String& AQUnitField,
                                            const vcl::String& AUnitRateField, const vcl::String& ARowTypeField,
                                            const vcl::String& AValidationMessage);
  bool Validate() override { return true; }
  bool FieldValidate(vcl::Integer ACode) override;

 private:
  bool TestApplies();
  vcl::IInterface* FObj;
  vcl::String FQuantityField;
  vcl::Integer FFldQuantity = 0;
  vcl::String FStoreCardField, FQUnitField, FUnitRateField, FRowTypeField;
  vcl::Integer FFldRowType = 0;
  vcl::String FStoreCard_ID = u"0000000000";
  vcl::String FQUnit;
  double FUnitRate = 0;
  double FIndivisibleQuantity = 0;
  vcl::String FValidationMessage;
};

/// Checks that a new or changed row's total price is its unit price times its quantity (in the
/// unit of the unit rate), rounded as the row's header asks.
class TQvTotalPriceValidationExtension : public vcl::TInterfacedObject, public IQvBOValidationExtension {
  VCL_CLASS(TQvTotalPriceValidationExtension, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvBOValidationExtension)
 public:
  /// AObj is the row (not counted); it must have the fields "TotalPrice", "UnitPrice", "Quantity",
  /// "UnitRate" and "QUnit" (assertion).
  explicit TQvTotalPriceValidationExtension(vcl::IInterface* AObj);
  bool Validate() override { return true; }
  bool FieldValidate(vcl::Integer ACode) override;

 private:
  /// The row's header object now (its own header for a nested one); null without a header.
  vcl::IPtr<IQvBusinessObject> HeaderObject();
  double RoundByHeader(double AValue);
  double ReadFloat(vcl::Integer ACode);
  vcl::IInterface* FObj;
  vcl::Integer FFldTotalPrice = 0, FFldUnitPrice = 0, FFldQuantity = 0, FFldUnitRate = 0;
  bool FLoadedHeaderFieldCodePricePrecision = false;
  vcl::Integer FFldHeaderPricePrecision = -1;
  vcl::Integer FFldTotalPricePrecision = 0, FFldUnitPricePrecision = 0, FFldQuantityPrecision = 0,
               FFldUnitRatePrecision = 0;
};

}  // namespace business
