// The evaluators' result records.
#include "business/EvalObjResultTypes.h"

#include "base/Format.h"
#include "base/Math.h"
#include "base/SysUtils.h"
#include "core/QvError.h"
#include "runtime/QRLDateTime.h"

namespace business {

using vcl::String;

namespace {

// Success maps to QvECRTrue without any look at the value, so a caller whose value can itself be
// false has to test that first. Any type other than none and data protection ends as QvECRError.
TQvEvaluationConditionResult Status(TQvEvalErrorType AType) {
  return AType == QvEvETNone ? QvECRTrue : AType == QvEvETDataProtection ? QvECRDataProtection : QvECRError;
}
String Message(TQvEvalErrorType AType, const String& AError) { return AType == QvEvETNone ? String() : AError; }
// Data protection gives an empty text here, just as success does, so an empty message alone does
// not prove that the evaluation succeeded.
String MessagePass(TQvEvalErrorType AType, const String& AError) {
  return AType == QvEvETException ? AError : String();
}
// The text shown for a failed result.
String FailureText(TQvEvalErrorType AType, const String& AError) {
  // For data protection the mask replaces AError, so the exception's own message does not reach
  // the displayed text.
  return AType == QvEvETDataProtection ? String(SDataProtectionMask) : AError;
}

}  // namespace

TQvEvalConditionResult TQvEvalConditionResult::Result(TQvEvaluationConditionResult& AValue) const {
  // Data is consulted before Status is called, because Status would report a successful false as
  // QvECRTrue.
  AValue = ExceptionType == QvEvETNone ? (Data ? QvECRTrue : QvECRFalse) : Status(ExceptionType);
  return *this;
}
TQvEvalConditionResult TQvEvalConditionResult::ErrorMessage(String& AErrorMessage) const {
  AErrorMessage = Message(ExceptionType, ExceptionError);
  return *this;
}
TQvEvalConditionResult TQvEvalConditionResult::ErrorMessagePassDataProtection(String& AErrorMessage) const {
  AErrorMessage = MessagePass(ExceptionType, ExceptionError);
  return *this;
}

TQvEvalDisplayResult TQvEvalDisplayResult::Result(TQvEvalDisplayResult& AValue) const {
  AValue = *this;
  // Only the text is replaced: AValue keeps its ExceptionType and so still answers true to
  // IsError.
  if (IsError()) AValue.Data = FailureText(ExceptionType, ExceptionError);
  return *this;
}
TQvEvalDisplayResult TQvEvalDisplayResult::ResultString(String& AValue) const {
  AValue = IsError() ? FailureText(ExceptionType, ExceptionError) : Data;
  return *this;
}
TQvEvalDisplayResult TQvEvalDisplayResult::ResultExtend(double& AValue) const {
  // A failure and a genuine zero both give 0; IsError tells them apart.
  AValue = IsError() ? 0 : DataExt;
  return *this;
}
TQvEvalDisplayResult TQvEvalDisplayResult::ResultDateTime(TQvEvalDisplayResult& AValue,
                                                          const String& ADisplayMask) const {
  AValue = *this;
  if (IsError()) {
    AValue.DataExt = 0;
    AValue.Data = FailureText(ExceptionType, ExceptionError);
  } else {
    AValue.Data = qrl::CFxDateTime::FormatDateTime(ADisplayMask, DataExt);
  }
  return *this;
}
TQvEvalDisplayResult TQvEvalDisplayResult::ResultPercent(TQvEvalDisplayResult& AValue) const {
  AValue = *this;
  if (IsError()) {
    AValue.DataExt = 0;
    AValue.Data = FailureText(ExceptionType, ExceptionError);
  } else {
    // The width of 10 pads short numbers with leading blanks, which Trim removes: 0.256 becomes
    // 25.6, is rounded to 26 and ends as "26%". AValue.DataExt keeps the unscaled 0.256.
    AValue.Data = vcl::Trim(vcl::Format(u"%10.0f%%", {DataExt * 100}));
  }
  return *this;
}
TQvEvalDisplayResult TQvEvalDisplayResult::ResultBackColor(vcl::Integer& AValue) const {
  // A number no 64-bit integer holds is no colour: white, as for a failure.
  vcl::Int64 colour = 0;
  // The order of the tests matters: a failed result skips the conversion, and colour is read only
  // once TryTrunc has succeeded. For example, 255.9 gives 255.
  AValue = !IsError() && vcl::TryTrunc(DataExt, colour) ? static_cast<vcl::Integer>(colour) : 0xFFFFFF;
  return *this;
}
TQvEvalDisplayResult TQvEvalDisplayResult::ErrorMessage(String& AErrorMessage) const {
  AErrorMessage = Message(ExceptionType, ExceptionError);
  return *this;
}
TQvEvalDisplayResult TQvEvalDisplayResult::ErrorMessagePassDataProtection(String& AErrorMessage) const {
  AErrorMessage = MessagePass(ExceptionType, ExceptionError);
  return *this;
}
TQvEvalDisplayResult TQvEvalDisplayResult::EvaluateResult(TQvEvaluationConditionResult& AValue) const {
  // DataBool plays no part, so an expression that evaluated to false still yields QvECRTrue here.
  AValue = Status(ExceptionType);
  return *this;
}
void TQvEvalDisplayResult::RaiseError() const {
  // Data protection raises too, and the exception carries the stored message, not the mask.
  if (IsError()) throw core::QvError(0, ExceptionError, core::esFatal);
}
void TQvEvalDisplayResult::RaiseErrorExceptDataProtection() const {
  // A data-protection failure returns normally, so a caller that goes on to use the value still
  // has to check IsError.
  if (ExceptionType == QvEvETException) throw core::QvError(0, ExceptionError, core::esFatal);
}

// The namespace qualifier is required: inside the class the member Status hides the helper of the
// same name, and the member takes no argument.
TQvEvaluationConditionResult TQvEvalQRAExecutiveResult::Status() const { return business::Status(ExceptionType); }
TQvEvalQRAExecutiveResult TQvEvalQRAExecutiveResult::ErrorMessage(String& AErrorMessage) const {
  AErrorMessage = Message(ExceptionType, ExceptionError);
  return *this;
}
TQvEvalQRAExecutiveResult TQvEvalQRAExecutiveResult::ErrorMessagePassDataProtection(String& AErrorMessage) const {
  AErrorMessage = MessagePass(ExceptionType, ExceptionError);
  return *this;
}

TQvEvaluationConditionResult TQvEvalAmountResult::Status() const { return business::Status(ExceptionType); }
TQvEvalAmountResult TQvEvalAmountResult::Result(double& AValue) const {
  // Since 0 is also a valid amount, Status is what separates a failure from a real zero.
  AValue = ExceptionType == QvEvETNone ? Data : 0;
  return *this;
}
TQvEvalAmountResult TQvEvalAmountResult::ErrorMessage(String& AErrorMessage) const {
  AErrorMessage = Message(ExceptionType, ExceptionError);
  return *this;
}
TQvEvalAmountResult TQvEvalAmountResult::ErrorMessagePassDataProtection(String& AErrorMessage) const {
  AErrorMessage = MessagePass(ExceptionType, ExceptionError);
  return *this;
}

}  // namespace business
