// The platform's own exception.
//
// QvError carries a numeric error code (also kept as the help context), a severity, the text of the
// exception a conversion started from, a "known" flag and an extended text that callers attach.
// Other exceptions are turned into a QvError by the conversion constructors, so that a caller sees one
// kind of failure:
//
//   try { ... } catch (const std::exception& e) {
//     throw core::QvError::Convert(e);          // code 0, "Nastala chyba (EConvertError): ..."
//   }
//
//   throw core::QvError(core::qeClassNotRegistered, core::SQvClassNotRegistered, core::esFatal);
#pragma once

#include <exception>
#include <initializer_list>

#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/Types.h"
#include "core/CoreTexts.h"

namespace core {

/// How serious a platform error is.
enum TQvErrorSeverity : uint8_t { esInformational = 0, esSerious = 1, esFatal = 2 };

/// Error codes that the object model, persistence and the parameter tree raise.
enum : vcl::Integer {
  qeConverted = 0,                 ///< any foreign exception converted
  qeNotSupported = 9,              ///< an operation the parameter's data type does not support
  qeOleError = 10,                 ///< an OLE error without a help context
  qeUnsupportedParamType = 1300,   ///< no parameter class for a data type
  qeParamAssign = 1301,            ///< a parameter assigned from an object that is no parameter
  qeClassNotRegistered = 1750,     ///< a class number or class missing from the persistent registry
  qeWrongStreamClass = 1751,       ///< the object stream holds another class than the object loaded
  qeAssignNotImplemented = 1752,   ///< Assign of a persistent class that does not override it
  qeIntegerRange = 12200,          ///< an Int64 value that does not fit a 32-bit parameter
};

/// The platform error.
class QvError : public vcl::Exception {
 public:
  /// Code (also the help context), message and severity; Known false, ExtendedText and
  /// OriginalMessage empty, no source exception.
  QvError(vcl::Integer AErrCode, const vcl::String& AMessage, TQvErrorSeverity ASeverity);
  QvError(const QvError&) = default;
  QvError& operator=(const QvError&) = default;
  ~QvError() override;

  /// `AMessage` formatted with `AParams` (vcl::Format); when formatting fails the unformatted text is
  /// the message. Never raises a formatting error.
  static QvError CreateFmt(vcl::Integer AErrCode, const vcl::String& AMessage, TQvErrorSeverity ASeverity,
                           std::initializer_list<vcl::TVarRec> AParams);

  /// A new error with the code, message and severity given, made from `E`: OriginalMessage is the
  /// source text of `E` (see SourceText); when `E` is a QvError its Known and ExtendedText are copied.
  static QvError ConvertTo(const std::exception& E, vcl::Integer AErrCode, const vcl::String& AMessage,
                           TQvErrorSeverity ASeverity);
  /// ConvertTo with the message formatted as CreateFmt does.
  static QvError ConvertToFmt(const std::exception& E, vcl::Integer AErrCode, const vcl::String& AMessage,
                              TQvErrorSeverity ASeverity, std::initializer_list<vcl::TVarRec> AParams);

  /// A QvError made from any exception:
  /// - an OLE error (EOleError or a descendant): code = its help context and its message, or code 10
  ///   and "Chyba OLE <message>" when the help context is 0; severity esFatal;
  /// - a QvError: its code, message and severity;
  /// - anything else: code 0, "Nastala chyba (<class name>): <message>", severity esFatal.
  /// Exceptions that are not the class library's are named by their C++ type (std::bad_alloc reads as
  /// EOutOfMemory).
  static QvError Convert(const std::exception& E);
  /// Convert of the exception being handled (inside a catch block); a thrown value that is no
  /// std::exception is named "Exception" with the message "Unknown exception".
  static QvError ConvertCurrent();

  /// The source text of an exception: a QvError's OriginalMessage (empty for one created directly),
  /// any other exception's message.
  static vcl::String SourceText(const std::exception& E);
  /// The class library's class name of an exception (its exact class for the class library's own).
  static vcl::String ExceptionClassName(const std::exception& E);
  /// The message of any exception (UTF-16).
  static vcl::String ExceptionMessage(const std::exception& E);

  vcl::String ClassName() const override { return u"QvError"; }

  vcl::Integer ErrorCode() const noexcept { return FErrorCode; }
  /// Sets the code and the help context.
  void SetErrorCode(vcl::Integer Value) noexcept;
  TQvErrorSeverity Severity() const noexcept { return FSeverity; }
  const vcl::String& OriginalMessage() const noexcept { return FOriginalMessage; }
  void SetOriginalMessage(vcl::String Value) { FOriginalMessage = std::move(Value); }
  bool Known() const noexcept { return FKnown; }
  void SetKnown(bool Value) noexcept { FKnown = Value; }
  const vcl::String& ExtendedText() const noexcept { return FExtendedText; }
  void SetExtendedText(vcl::String Value) { FExtendedText = std::move(Value); }
  /// True exactly for the codes 12 and 21, whatever the severity.
  bool IsFatal() const noexcept { return FErrorCode == 12 || FErrorCode == 21; }
  /// The exception a conversion started from; a reference only, valid while that exception lives
  /// (inside the handler that converted it). Null for errors created directly.
  const std::exception* SourceException() const noexcept { return FSourceException; }

 protected:
  /// Runs last in every constructor of QvError; empty. (A descendant's own constructor runs after it
  /// and is the place for work of the descendant.)
  virtual void AfterCreate() {}

 private:
  vcl::Integer FErrorCode = 0;
  TQvErrorSeverity FSeverity = esInformational;
  vcl::String FOriginalMessage;
  bool FKnown = false;
  vcl::String FExtendedText;
  const std::exception* FSourceException = nullptr;
};

/// A platform error that the error log does not record by default.
class QvHiddenError : public QvError {
 public:
  using QvError::QvError;
  explicit QvHiddenError(const QvError& E) : QvError(E) {}
  vcl::String ClassName() const override { return u"QvHiddenError"; }
};

}  // namespace core
