// The result records that the evaluators return instead of raising, and the record methods that
// turn a result into what a control shows: a text, a number, a percentage, a colour or a condition
// state, "*****" for data the user may not see, or an exception when the caller wants one.
//
//   TQvEvalDisplayResult r = evaluator.EvalDisplay(u"Price*Quantity", u"0.00");
//   vcl::String text;
//   r.ResultString(text);       // the value, "*****", or the error's message
//
// Each method takes its output as an out parameter and returns a copy of the record, so calls can be
// chained on a returned result. Plain values; nothing here is shared.
#pragma once

#include <cstdint>
#include <exception>

#include "base/Types.h"
#include "base/Utf.h"
#include "business/DataProtection.h"
#include "core/QvError.h"

namespace business {

/// "*****": what is shown instead of a value that data protection hides.
inline constexpr const char16_t* SDataProtectionMask = u"*****";

/// How an evaluation failed (one byte).
enum TQvEvalErrorType : uint8_t { QvEvETNone = 0, QvEvETDataProtection = 1, QvEvETException = 2 };
/// The state of an evaluated condition (one byte).
enum TQvEvaluationConditionResult : uint8_t { QvECRFalse = 0, QvECRTrue = 1, QvECRError = 2, QvECRDataProtection = 3 };

/// A condition's value or why there is none. With QvEvETNone the data hold the value and the
/// message is empty; otherwise the message holds the failure and the data their reset values.
struct TQvEvalConditionResult {
  bool Data = false;
  TQvEvalErrorType ExceptionType = QvEvETNone;
  vcl::String ExceptionError;

  /// True, False, QvECRDataProtection or QvECRError.
  TQvEvalConditionResult Result(TQvEvaluationConditionResult& AValue) const;
  /// The message for data protection and for an exception; empty on success.
  TQvEvalConditionResult ErrorMessage(vcl::String& AErrorMessage) const;
  /// The message only for an exception; empty for data protection and success.
  TQvEvalConditionResult ErrorMessagePassDataProtection(vcl::String& AErrorMessage) const;
};

/// A display expression's text and value (numbers and date-times in DataExt).
struct TQvEvalDisplayResult {
  vcl::String Data;
  bool DataBool = false;
  double DataExt = 0;
  TQvEvalErrorType ExceptionType = QvEvETNone;
  vcl::String ExceptionError;
  vcl::Integer ExceptionCode = 0;
  bool DataIsString = false;

  /// A copy whose Data is "*****" for data protection and the message for an exception.
  TQvEvalDisplayResult Result(TQvEvalDisplayResult& AValue) const;
  /// Data, "*****" or the message.
  TQvEvalDisplayResult ResultString(vcl::String& AValue) const;
  /// DataExt on success, else 0.
  TQvEvalDisplayResult ResultExtend(double& AValue) const;
  /// A copy whose Data is DataExt formatted with ADisplayMask on success; on failure DataExt 0 and
  /// Data "*****" or the message.
  TQvEvalDisplayResult ResultDateTime(TQvEvalDisplayResult& AValue, const vcl::String& ADisplayMask) const;
  /// A copy whose Data is DataExt * 100 as "%10.0f%%" trimmed ("26%") on success; on failure as
  /// ResultDateTime.
  TQvEvalDisplayResult ResultPercent(TQvEvalDisplayResult& AValue) const;
  /// DataExt truncated on success; white ($FFFFFF) on any failure.
  TQvEvalDisplayResult ResultBackColor(vcl::Integer& AValue) const;
  TQvEvalDisplayResult ErrorMessage(vcl::String& AErrorMessage) const;
  TQvEvalDisplayResult ErrorMessagePassDataProtection(vcl::String& AErrorMessage) const;
  /// QvECRTrue on success, else QvECRDataProtection or QvECRError.
  TQvEvalDisplayResult EvaluateResult(TQvEvaluationConditionResult& AValue) const;
  bool IsError() const { return ExceptionType != QvEvETNone; }
  /// Raises core::QvError (code 0) with the message on any failure.
  void RaiseError() const;
  /// Raises core::QvError (code 0) with the message for an exception only.
  void RaiseErrorExceptDataProtection() const;
};

/// The outcome of an expression whose value went into an output parameter.
struct TQvEvalQRAExecutiveResult {
  TQvEvalErrorType ExceptionType = QvEvETNone;
  vcl::String ExceptionError;

  TQvEvaluationConditionResult Status() const;
  TQvEvalQRAExecutiveResult ErrorMessage(vcl::String& AErrorMessage) const;
  TQvEvalQRAExecutiveResult ErrorMessagePassDataProtection(vcl::String& AErrorMessage) const;
};

/// A numeric expression's value.
struct TQvEvalAmountResult {
  double Data = 0;
  TQvEvalErrorType ExceptionType = QvEvETNone;
  vcl::String ExceptionError;

  TQvEvaluationConditionResult Status() const;
  /// Data on success, else 0.
  TQvEvalAmountResult Result(double& AValue) const;
  TQvEvalAmountResult ErrorMessage(vcl::String& AErrorMessage) const;
  TQvEvalAmountResult ErrorMessagePassDataProtection(vcl::String& AErrorMessage) const;
};

/// The one mapping of a failed evaluation onto its result, for every evaluator that answers with a
/// result record instead of raising. Call it inside a catch block: it rethrows the exception being
/// handled to tell its kind. The result is reset; then EDataProtection is a data-protection failure
/// (QvEvETDataProtection), any other exception of the platform or of the C++ run-time a failure
/// (QvEvETException), each with its message, and a core::QvError also leaves its code in a result
/// that keeps one (ExceptionCode). An exception of no such kind passes on.
template <class TResult>
void SetEvalFailure(TResult& AResult) {
  try {
    throw;
  } catch (const EDataProtection& e) {
    AResult = {};
    AResult.ExceptionType = QvEvETDataProtection;
    AResult.ExceptionError = e.Message();
  } catch (const core::QvError& e) {
    AResult = {};
    AResult.ExceptionType = QvEvETException;
    AResult.ExceptionError = e.Message();
    if constexpr (requires { AResult.ExceptionCode; }) AResult.ExceptionCode = e.ErrorCode();
  } catch (const vcl::Exception& e) {
    AResult = {};
    AResult.ExceptionType = QvEvETException;
    AResult.ExceptionError = e.Message();
  } catch (const std::exception& e) {
    AResult = {};
    AResult.ExceptionType = QvEvETException;
    AResult.ExceptionError = vcl::Utf8ToString(e.what());
  }
}

}  // namespace business
