/*
 * Tests and rounds quantities against a step, and validates the quantity and total price of a
 * document row. The step is the indivisible quantity times the unit rate, taken in whole
 * millionths so that the remainder is integer arithmetic. The two validation extensions, created
 * by the factory functions at the end, hold an uncounted pointer to their row and ask it for
 * interfaces when they need them. FieldValidate passes a field code other than its own, reads the
 * row's current values, and on a mismatch records a message on the row and returns false.
 */
#include "business/IndivisibleQuantity.h"

#include <cmath>
#include <memory>

#include "backend/DbOp.h"
#include "business/BusinessData.h"
#include "business/BusinessTexts.h"
#include "business/ObjectSpaces.h"
#include "core/CoreFunc.h"
#include "core/MixFunc.h"
#include "core/Qorva.h"

#include "base/Exceptions.h"
#include "base/FloatFormat.h"
#include "base/Format.h"
#include "base/Math.h"

namespace business {

namespace {

using qrl::QRLFloat;

// A value as whole millionths; one that no 64-bit integer holds raises EInvalidOp (Trunc).
vcl::Int64 Millionths(double AValue) { return vcl::Trunc(QRLFloat::RoundArithmetic(AValue * 1000000.0, 0)); }

// Zero in either factor, at three decimal places, lifts the restriction. Callers ask this before
// computing a step, so an unset quantity or rate never reaches the step-too-small error.
bool NoRestriction(double AIndivisibleQuantity, double AUnitRate) {
  return QRLFloat::IsZero(AIndivisibleQuantity, 3) || QRLFloat::IsZero(AUnitRate, 3);
}

// A step of no whole millionths cannot be divided by: the store card's setting is unusable.
[[noreturn]] void StepTooSmall(double AIndivisibleQuantity, double AUnitRate) {
  throw vcl::EArgumentOutOfRangeException(vcl::Format(
      SIndivisibleStepTooSmall, {vcl::FloatToStr(AIndivisibleQuantity), vcl::FloatToStr(AUnitRate)}));
}

// The remainder of AQuantity by AStep, with the sign of AQuantity. A step of minus one divides every
// quantity, the lowest 64-bit one included, whose quotient the processor cannot hold.
vcl::Int64 Remainder(vcl::Int64 AQuantity, vcl::Int64 AStep) { return AStep == -1 ? 0 : AQuantity % AStep; }

}  // namespace

bool CFxIndivisibleQuantity::TestForIndivisibleQuantity(double AQuantity, double AIndivisibleQuantity,
                                                        double AUnitRate) {
  if (NoRestriction(AIndivisibleQuantity, AUnitRate)) return true;
  // The product is rounded to millionths once, after multiplying: 0.5 at rate 1 gives 500000, and
  // a quantity of 2.5 gives 2500000, which leaves no remainder. A negative multiple such as -2.5
  // fits too.
  const vcl::Int64 step = Millionths(AIndivisibleQuantity * AUnitRate);
  // Both factors can pass the zero test while their product still rounds to no millionths; the
  // remainder below would then divide by zero.
  if (step == 0) StepTooSmall(AIndivisibleQuantity, AUnitRate);
  return Remainder(Millionths(AQuantity), step) == 0;
}

double CFxIndivisibleQuantity::RoundForIndivisibleQuantity(double AQuantity, double AIndivisibleQuantity,
                                                           double AUnitRate, qrl::TQvRoundTypes AType) {
  // These exits come before the assertion, so even ctArithmeticSK returns the quantity unchanged
  // when there is no restriction.
  if (AType == qrl::ctNone || NoRestriction(AIndivisibleQuantity, AUnitRate)) return AQuantity;
  VCL_ASSERT_MSG(AType != qrl::ctArithmeticSK, u"Unsupported rounding of an indivisible quantity");
  const vcl::Int64 q = vcl::Trunc(QRLFloat::RoundDown(QRLFloat::RoundArithmetic(AQuantity * 1000000.0, 0), 0));
  const vcl::Int64 u =
      vcl::Trunc(QRLFloat::RoundDown(QRLFloat::RoundArithmetic(AIndivisibleQuantity * AUnitRate, 6) * 1000000.0, 0));
  if (u == 0) StepTooSmall(AIndivisibleQuantity, AUnitRate);
  // For 2.4 with a step of 0.5, q is 2400000, u is 500000 and r is 400000: ctUp adds the missing
  // 100000 millionths and gives 2.5, ctDown takes r away and gives 2.0.
  const vcl::Int64 r = Remainder(q, u);
  // The remainder carries the sign of the quantity, so this one test covers both a quantity that
  // fits and a negative one.
  if (r <= 0) return AQuantity;
  bool up = AType == qrl::ctUp;
  // The half is taken as a double, since an integer half of an odd step would be cut: for u = 5
  // the limit is 2.5, so r = 2 goes down and r = 3 goes up.
  if (AType == qrl::ctArithmetic) up = QRLFloat::GreaterOrEqual(static_cast<double>(r), u / 2.0, 1);
  const double moved = up ? AQuantity + static_cast<double>(u - r) / 1000000.0
                          : AQuantity - static_cast<double>(r) / 1000000.0;
  // Adding or subtracting the difference in binary floating point can leave noise in the last
  // digits; rounding to six places brings the result back to whole millionths.
  return QRLFloat::RoundArithmetic(moved, 6);
}

// ---- the validations ----

namespace {

// Null when the object does not support I, so callers can use the result as a test for optional
// interfaces.
template <class I>
vcl::IPtr<I> As(vcl::IInterface* AObj) {
  vcl::IPtr<I> result;
  vcl::Supports<I>(AObj, result);
  return result;
}

vcl::IPtr<IQvBusinessData> DataOf(vcl::IInterface* AObj) {
  vcl::IPtr<IQvBusinessData> data = As<IQvBusinessData>(AObj);
  VCL_ASSERT_MSG(data, u"The row has no field data");
  return data;
}

vcl::IPtr<IQvBusinessObject> ObjectOf(vcl::IInterface* AObj) {
  vcl::IPtr<IQvBusinessObject> object = As<IQvBusinessObject>(AObj);
  VCL_ASSERT_MSG(object, u"The row is no business object");
  return object;
}

void AddFieldError(vcl::IInterface* AObj, vcl::Integer ACode, const vcl::String& AFormat,
                   const std::vector<vcl::String>& AArgs) {
  vcl::IPtr<IQvValidationErrorSink> sink = As<IQvValidationErrorSink>(AObj);
  VCL_ASSERT_MSG(sink, u"The row records no validation messages");
  sink->AddFieldError(ACode, AFormat, AArgs);
}

}  // namespace

TQvIndivisibleQuantityValidationExtension::TQvIndivisibleQuantityValidationExtension(
    vcl::IInterface* AObj, const vcl::String& AQuantityField, const vcl::String& AStoreCardField,
    const vcl::String& AQUnitField, const vcl::String& AUnitRateField, const vcl::String& ARowTypeField,
    const vcl::String& AValidationMessage)
    : FObj(AObj),
      FQuantityField(AQuantityField),
      FStoreCardField(AStoreCardField),
      FQUnitField(AQUnitField),
      FUnitRateField(AUnitRateField),
      FRowTypeField(ARowTypeField) {
  // The row is kept as a plain pointer and must outlive this extension.
  VCL_ASSERT(AObj);
  vcl::IPtr<IQvBusinessData> data = DataOf(AObj);
  FFldQuantity = data->GetFieldCode(AQuantityField);
  // Code 0 stands for "no row type to check"; FieldValidate then tests every row whatever its
  // type.
  FFldRowType = ARowTypeField.empty() ? 0 : data->GetFieldCode(ARowTypeField);
  FValidationMessage = vcl::Trim(AValidationMessage).empty() ? vcl::String(SIndivisibleQuantityMessage) : AValidationMessage;
}

// The row's own control decides first and alone. Without it the company parameter is asked, where
// 0 means tested and any other value switches the test off.
bool TQvIndivisibleQuantityValidationExtension::TestApplies() {
  if (vcl::IPtr<IQvIndivisibleQuantityControl> control = As<IQvIndivisibleQuantityControl>(FObj))
    return control->GetTestActive();
  vcl::IPtr<IQvObtainObjectSpace> obtain = As<IQvObtainObjectSpace>(FObj);
  vcl::IPtr<core::IQvCompanyCache> company;
  if (obtain && vcl::Supports<core::IQvCompanyCache>(obtain->GetObjectSpace(), company))
    return company->GetParameterValue(kIndivisibleQuantityTestParameter) == 0;
  return true;  // no company to ask: the parameter's default, tested
}

bool TQvIndivisibleQuantityValidationExtension::FieldValidate(vcl::Integer ACode) {
  if (ACode != FFldQuantity) return true;
  vcl::IPtr<IQvBusinessObject> row = ObjectOf(FObj);
  if (FFldRowType != 0 && row->GetFieldValueAsInteger(FRowTypeField) != 3) return true;
  if (!TestApplies()) return true;

  const vcl::String storeCard = row->GetFieldValueAsString(FStoreCardField);
  const vcl::String unit = row->GetFieldValueAsString(FQUnitField);
  const double rate = row->GetFieldValueAsFloat(FUnitRateField);
  vcl::IPtr<IQvBusinessData> data = DataOf(FObj);
  const vcl::Integer storeCardCode = data->GetFieldCode(FStoreCardField);
  // The three values form the cache key. The rate is compared at three places only, so a smaller
  // change keeps the cached quantity. The initial key goes with a quantity of 0, which means no
  // restriction.
  if (storeCard != FStoreCard_ID || unit != FQUnit || !qrl::QRLFloat::Equal(rate, FUnitRate, 3)) {
    vcl::IPtr<IQvBusinessMoniker> card = data->ResolveReference(storeCardCode);
    VCL_ASSERT_MSG(card, u"The store card of the row cannot be resolved");
    // A row without a store card has no restriction (0), never the last card's.
    double indivisible = 0;
    if (!card->GetIsNull()) {
      vcl::IPtr<IQvStoreCardUnits> units;
      VCL_ASSERT_MSG(vcl::Supports<IQvStoreCardUnits>(card->GetBusinessObject(), units), u"No units on the store card");
      indivisible = units->GetIndivisibleQuantity(unit);
    }
    // The cache is written only after every lookup has succeeded. If one raises, the old key and
    // its quantity stay together, and the next validation asks again.
    FIndivisibleQuantity = indivisible;
    FStoreCard_ID = storeCard;
    FQUnit = unit;
    FUnitRate = rate;
  }
  // The row's current rate is used here, not the cached one, which may differ beyond the third
  // decimal place.
  if (CFxIndivisibleQuantity::TestForIndivisibleQuantity(row->GetFieldValueAsFloat(FQuantityField),
                                                         FIndivisibleQuantity, rate))
    return true;
  // The card is resolved again because a cache hit skips the lookup above, and the message needs
  // its display name. A null card gave 0 and has already passed the test.
  vcl::IPtr<IQvBusinessMoniker> card = data->ResolveReference(storeCardCode);
  VCL_ASSERT_MSG(card && !card->GetIsNull(), u"The store card of the row cannot be resolved");
  AddFieldError(FObj, ACode, FValidationMessage,
                {core::FormatFloatThousands(FIndivisibleQuantity, 13, 2), unit, card->GetDisplayName()});
  return false;
}

TQvTotalPriceValidationExtension::TQvTotalPriceValidationExtension(vcl::IInterface* AObj) : FObj(AObj) {
  VCL_ASSERT(AObj);
  vcl::IPtr<IQvBusinessData> data = DataOf(AObj);
  // Returns the field's code and hands its precision back through APrecision; a missing field
  // fails at construction rather than in a later validation.
  auto code = [&](const char16_t* AName, vcl::Integer& APrecision) {
    const TQvBusinessFieldDescRecord desc = data->GetFieldDescription(AName);
    VCL_ASSERT_MSG(desc.Code != 0, vcl::String(u"The row has no field ") + AName);
    APrecision = desc.Precision;
    return desc.Code;
  };
  FFldTotalPrice = code(u"TotalPrice", FFldTotalPricePrecision);
  FFldUnitPrice = code(u"UnitPrice", FFldUnitPricePrecision);
  FFldQuantity = code(u"Quantity", FFldQuantityPrecision);
  FFldUnitRate = code(u"UnitRate", FFldUnitRatePrecision);
  vcl::Integer unused = 0;
  // Only the presence of QUnit is checked; its text is read by name for the error message.
  code(u"QUnit", unused);
}

double TQvTotalPriceValidationExtension::ReadFloat(vcl::Integer ACode) {
  vcl::IPtr<IQvFieldValueReader> reader = As<IQvFieldValueReader>(FObj);
  VCL_ASSERT_MSG(reader, u"The row gives no field values");
  std::unique_ptr<core::TQvParameter> param(core::TQvParameter::CreateFromDataType(core::dtFloat, u"V"));
  reader->ReadFieldValue(ACode, param.get(), false);
  return param->AsFloat();
}

// A header that is itself a nested row is replaced by its own header, one level up. If that one is
// missing or null, the first header stays.
vcl::IPtr<IQvBusinessObject> TQvTotalPriceValidationExtension::HeaderObject() {
  vcl::IPtr<IQvDataRow> row = As<IQvDataRow>(FObj);
  VCL_ASSERT_MSG(row, u"The row is no data row");
  vcl::IPtr<IQvBusinessMoniker> header = row->GetHeader();
  if (!header || header->GetIsNull()) return nullptr;
  vcl::IPtr<IQvBusinessObject> object = header->GetBusinessObject();
  if (vcl::IPtr<IQvNestedDataRow> nested = As<IQvNestedDataRow>(vcl::Identity(object.get()))) {
    vcl::IPtr<IQvBusinessMoniker> own = nested->GetOwnHeader();
    if (own && !own->GetIsNull()) object = own->GetBusinessObject();
  }
  return object;
}

double TQvTotalPriceValidationExtension::RoundByHeader(double AValue) {
  // The header is asked of the row every time, not kept: it is the row's to hold and to let go.
  const vcl::IPtr<IQvBusinessObject> header = HeaderObject();
  if (!FLoadedHeaderFieldCodePricePrecision) {
    // Without a header yet the product is not rounded; the rule is resolved once a header exists.
    if (!header) return AValue;
    vcl::IPtr<IQvBusinessData> headerData;
    // Only the field code is kept. 0 records that the header has no such field or no field data,
    // and later products then stay unrounded.
    FFldHeaderPricePrecision =
        vcl::Supports<IQvBusinessData>(header, headerData) ? headerData->GetFieldCode(u"PricePrecision") : 0;
    FLoadedHeaderFieldCodePricePrecision = true;
  }
  if (FFldHeaderPricePrecision == 0 || !header) return AValue;
  vcl::IPtr<IQvFieldValueReader> reader;
  VCL_ASSERT_MSG(vcl::Supports<IQvFieldValueReader>(header, reader), u"The header gives no field values");
  std::unique_ptr<core::TQvParameter> param(core::TQvParameter::CreateFromDataType(core::dtInteger, u"P"));
  // The setting is read on every call, so a change on the header counts at the next validation.
  reader->ReadFieldValue(FFldHeaderPricePrecision, param.get(), false);
  return core::RoundBySetting(AValue, param->AsInteger());
}

bool TQvTotalPriceValidationExtension::FieldValidate(vcl::Integer ACode) {
  if (ACode != FFldTotalPrice) return true;
  vcl::IPtr<IQvBusinessObject> row = ObjectOf(FObj);
  if (!(row->GetState() & (ObjectState(osNew) | ObjectState(osUpdated)))) return true;
  if (!row->IsFieldChange(std::vector<vcl::Integer>{FFldTotalPrice, FFldUnitPrice, FFldUnitRate, FFldQuantity}))
    return true;
  const double total = ReadFloat(FFldTotalPrice);
  const double unit = ReadFloat(FFldUnitPrice);
  const double quantity = ReadFloat(FFldQuantity);
  const double rate = ReadFloat(FFldUnitRate);
  const bool unitIsZero = qrl::QRLFloat::IsZero(unit, FFldUnitPricePrecision);
  // A row that supplies its own exact total is accepted when the two agree at two places;
  // otherwise it still has to pass the product check below.
  if (!unitIsZero && As<IQvExactTotalPrice>(FObj)) {
    vcl::IPtr<IQvExactTotalPriceSource> source = As<IQvExactTotalPriceSource>(FObj);
    if (source && qrl::QRLFloat::Equal(source->GetExactTotalPrice(), total, 2)) return true;
  }
  // With a unit price of zero, any total is accepted.
  if (unitIsZero) return true;
  // A unit rate of zero converts nothing; the rate's own validation reports it.
  if (qrl::QRLFloat::IsZero(rate, FFldUnitRatePrecision > 0 ? FFldUnitRatePrecision : 6)) return true;
  const vcl::Integer d = qrl::QRLFloat::DecimalPlacesCount(rate);
  // Quantity 10 at unit rate 2.5 gives a base of 4; at a unit price of 12 the expected total is
  // 48. The base is rounded before it is multiplied, to the quantity's precision less the decimal
  // places of the rate.
  const double base = qrl::QRLFloat::RoundArithmetic(quantity / rate, FFldQuantityPrecision - d);
  const double computed = RoundByHeader(unit * base);
  if (qrl::QRLFloat::Equal(computed, total, FFldTotalPricePrecision)) return true;
  // The message shows the quantity converted by the unit rate, as used in the product, not the
  // quantity entered in the row.
  AddFieldError(FObj, FFldTotalPrice, vcl::String(STotalPriceMessage),
                {core::FormatFloatThousands(total, 15, FFldTotalPricePrecision),
                 core::FormatFloatThousands(unit, 15, FFldUnitPricePrecision),
                 core::FormatFloatThousands(quantity / rate, 15, FFldQuantityPrecision - d),
                 row->GetFieldValueAsString(u"QUnit")});
  return false;
}

// ---- the factory functions of CFxBOExt ----

vcl::IPtr<IQvBOValidationExtension> CFxBOExt::IndivisibleQuantityValidation(
    const vcl::IPtr<IQvBusinessObject>& AObj, const vcl::String& AQuantityField, const vcl::String& AStoreCardField,
    const vcl::String& AQUnitField, const vcl::String& AUnitRateField, const vcl::String& ARowTypeField,
    const vcl::String& AValidationMessage) {
  return vcl::New<TQvIndivisibleQuantityValidationExtension>(vcl::Identity(AObj.get()), AQuantityField,
                                                             AStoreCardField, AQUnitField, AUnitRateField,
                                                             ARowTypeField, AValidationMessage);
}

// The extension does not keep the row alive: it gets the row's identity pointer and adds no
// reference.
vcl::IPtr<IQvBOValidationExtension> CFxBOExt::TotalPriceValidation(const vcl::IPtr<IQvBusinessObject>& AObj) {
  return vcl::New<TQvTotalPriceValidationExtension>(vcl::Identity(AObj.get()));
}

}  // namespace business
