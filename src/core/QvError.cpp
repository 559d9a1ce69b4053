// The platform's own exception and the conversion of foreign exceptions.
#include "core/QvError.h"

#include <cxxabi.h>

#include <cstdlib>
#include <new>
#include <typeinfo>

#include "base/Utf.h"
#include "core/CoreTexts.h"

namespace core {

namespace {

// The catch-all keeps a bad pattern or argument from replacing the error being built; the text
// then comes back with its placeholders unfilled.
vcl::String SafeFormat(const vcl::String& AMessage, std::initializer_list<vcl::TVarRec> AParams) {
  try {
    return vcl::Format(AMessage, AParams);
  } catch (...) {
    return AMessage;
  }
}

}  // namespace

// The code also goes to the base class as the help context, so the two start equal. Called from
// here, AfterCreate resolves to QvError's own version, because a descendant's part is not
// constructed yet.
QvError::QvError(vcl::Integer AErrCode, const vcl::String& AMessage, TQvErrorSeverity ASeverity)
    : vcl::Exception(AMessage, AErrCode), FErrorCode(AErrCode), FSeverity(ASeverity) {
  AfterCreate();
}

QvError::~QvError() = default;

void QvError::SetErrorCode(vcl::Integer Value) noexcept {
  FErrorCode = Value;
  SetHelpContext(Value);
}

QvError QvError::CreateFmt(vcl::Integer AErrCode, const vcl::String& AMessage, TQvErrorSeverity ASeverity,
                           std::initializer_list<vcl::TVarRec> AParams) {
  return QvError(AErrCode, SafeFormat(AMessage, AParams), ASeverity);
}

QvError QvError::ConvertTo(const std::exception& E, vcl::Integer AErrCode, const vcl::String& AMessage,
                           TQvErrorSeverity ASeverity) {
  QvError result(AErrCode, AMessage, ASeverity);
  // Borrowed pointer: copies of the result share it, and none may follow it once E is gone.
  result.FSourceException = &E;
  // For a QvError this takes its OriginalMessage, not its Message, so a foreign text "x" is still
  // "x" after a second conversion.
  result.FOriginalMessage = SourceText(E);
  if (auto* q = dynamic_cast<const QvError*>(&E)) {
    result.FKnown = q->FKnown;
    result.FExtendedText = q->FExtendedText;
  }
  return result;
}

QvError QvError::ConvertToFmt(const std::exception& E, vcl::Integer AErrCode, const vcl::String& AMessage,
                              TQvErrorSeverity ASeverity, std::initializer_list<vcl::TVarRec> AParams) {
  return ConvertTo(E, AErrCode, SafeFormat(AMessage, AParams), ASeverity);
}

// The specific types are tested first, since the general case would replace their codes with
// qeConverted. The result is a plain QvError by value, so a QvHiddenError passed in loses its
// class.
QvError QvError::Convert(const std::exception& E) {
  if (auto* ole = dynamic_cast<const vcl::EOleError*>(&E)) {
    if (ole->HelpContext() != 0) return ConvertTo(E, ole->HelpContext(), ole->Message(), esFatal);
    return ConvertTo(E, qeOleError, SafeFormat(SQvOleError, {ole->Message()}), esFatal);
  }
  if (auto* q = dynamic_cast<const QvError*>(&E)) return ConvertTo(E, q->FErrorCode, q->Message(), q->FSeverity);
  return ConvertTo(E, qeConverted,
                   SafeFormat(SQvConvertedPattern, {vcl::String(SQvErrorOccurred), ExceptionClassName(E),
                                                    ExceptionMessage(E)}),
                   esFatal);
}

QvError QvError::ConvertCurrent() {
  try {
    // Rethrowing gives the active exception a type to catch; with none active, the language calls
    // std::terminate.
    throw;
  } catch (const std::exception& e) {
    QvError result = Convert(e);
    result.FSourceException = nullptr;  // the caught object ends with this handler
    return result;
  } catch (...) {
    const vcl::Exception unknown(u"Unknown exception");
    QvError result = Convert(unknown);
    result.FSourceException = nullptr;
    return result;
  }
}

vcl::String QvError::SourceText(const std::exception& E) {
  if (auto* q = dynamic_cast<const QvError*>(&E)) return q->FOriginalMessage;
  return ExceptionMessage(E);
}

vcl::String QvError::ExceptionClassName(const std::exception& E) {
  if (auto* v = dynamic_cast<const vcl::Exception*>(&E)) return v->ClassName();
  if (dynamic_cast<const std::bad_alloc*>(&E)) return u"EOutOfMemory";
  // Through a reference to a polymorphic class, typeid yields the thrown object's dynamic type.
  const char* mangled = typeid(E).name();
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free below; on failure it returns
  // null, which free accepts, and the mangled name is used.
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  vcl::String name = vcl::Utf8ToString(status == 0 && demangled ? demangled : mangled);
  std::free(demangled);
  return name;
}

vcl::String QvError::ExceptionMessage(const std::exception& E) {
  if (auto* v = dynamic_cast<const vcl::Exception*>(&E)) return v->Message();
  if (dynamic_cast<const std::bad_alloc*>(&E)) return u"Out of memory";
  return vcl::Utf8ToString(E.what());
}

}  // namespace core
