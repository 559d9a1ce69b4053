// The class library's exception family.
//
// Every exception carries a message (UTF-16), a help context and its exact class name, which
// messages and the platform error's conversion of foreign exceptions show. what() gives the message
// as UTF-8 for code that only knows std::exception.
//
// Assertions are always on: VCL_ASSERT(cond) and VCL_ASSERT_MSG(cond, msg) raise EAssertionFailed whose
// message names the source unit and the line, "Assertion failed (Unit.cpp, line 12)" or
// "<msg> (Unit.cpp, line 12)".
#pragma once

#include <exception>
#include <string>

#include "base/Types.h"

namespace vcl {

class Exception : public std::exception {
 public:
  explicit Exception(String AMessage = String(), Integer AHelpContext = 0);
  ~Exception() override;

  /// The message as given (UTF-16).
  const String& Message() const noexcept { return FMessage; }
  void SetMessage(String AMessage);
  Integer HelpContext() const noexcept { return FHelpContext; }
  void SetHelpContext(Integer AValue) noexcept { FHelpContext = AValue; }

  /// The exact class name, as the class library names it ("EConvertError").
  virtual String ClassName() const { return u"Exception"; }

  /// The message as UTF-8.
  const char* what() const noexcept override { return FUtf8.c_str(); }

 private:
  String FMessage;
  std::string FUtf8;
  Integer FHelpContext = 0;
};

#define VCL_DECLARE_EXCEPTION(Name, Parent)                  \
  class Name : public Parent {                               \
   public:                                                   \
    using Parent::Parent;                                    \
    ::vcl::String ClassName() const override { return u"" #Name; } \
  }

VCL_DECLARE_EXCEPTION(EAbort, Exception);
VCL_DECLARE_EXCEPTION(EConvertError, Exception);
VCL_DECLARE_EXCEPTION(EArgumentException, Exception);
VCL_DECLARE_EXCEPTION(EArgumentOutOfRangeException, EArgumentException);
VCL_DECLARE_EXCEPTION(EArgumentNilException, EArgumentException);
VCL_DECLARE_EXCEPTION(EListError, Exception);
VCL_DECLARE_EXCEPTION(EStringListError, Exception);
VCL_DECLARE_EXCEPTION(EAssertionFailed, Exception);
VCL_DECLARE_EXCEPTION(EInvalidCast, Exception);
VCL_DECLARE_EXCEPTION(EIntfCastError, Exception);
VCL_DECLARE_EXCEPTION(EInvalidOperation, Exception);
VCL_DECLARE_EXCEPTION(EInvalidPointer, Exception);
VCL_DECLARE_EXCEPTION(EOutOfMemory, Exception);
VCL_DECLARE_EXCEPTION(EStreamError, Exception);
VCL_DECLARE_EXCEPTION(EReadError, EStreamError);
VCL_DECLARE_EXCEPTION(EWriteError, EStreamError);
VCL_DECLARE_EXCEPTION(EFCreateError, EStreamError);
VCL_DECLARE_EXCEPTION(EFOpenError, EStreamError);
VCL_DECLARE_EXCEPTION(EFilerError, EStreamError);
VCL_DECLARE_EXCEPTION(EClassNotFound, EFilerError);
VCL_DECLARE_EXCEPTION(EExternal, Exception);
VCL_DECLARE_EXCEPTION(EIntError, EExternal);
VCL_DECLARE_EXCEPTION(EDivByZero, EIntError);
VCL_DECLARE_EXCEPTION(ERangeError, EIntError);
VCL_DECLARE_EXCEPTION(EIntOverflow, EIntError);
VCL_DECLARE_EXCEPTION(EMathError, EExternal);
VCL_DECLARE_EXCEPTION(EInvalidOp, EMathError);
VCL_DECLARE_EXCEPTION(EZeroDivide, EMathError);
VCL_DECLARE_EXCEPTION(EOverflow, EMathError);
VCL_DECLARE_EXCEPTION(EUnderflow, EMathError);
VCL_DECLARE_EXCEPTION(ENotImplemented, Exception);
VCL_DECLARE_EXCEPTION(ENotSupportedException, Exception);
VCL_DECLARE_EXCEPTION(EThread, Exception);
VCL_DECLARE_EXCEPTION(EVariantError, Exception);
VCL_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError);
VCL_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError);
VCL_DECLARE_EXCEPTION(EVariantInvalidOpError, EVariantError);
VCL_DECLARE_EXCEPTION(EVariantInvalidArgError, EVariantError);
VCL_DECLARE_EXCEPTION(EVariantBadVarTypeError, EVariantError);
VCL_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError);
VCL_DECLARE_EXCEPTION(EVariantArrayLockedError, EVariantError);
VCL_DECLARE_EXCEPTION(EVariantNotAnArrayError, EVariantError);
VCL_DECLARE_EXCEPTION(EVariantArrayCreateError, EVariantError);
VCL_DECLARE_EXCEPTION(EVariantUnexpectedError, EVariantError);
VCL_DECLARE_EXCEPTION(EEncodingError, Exception);
VCL_DECLARE_EXCEPTION(EInOutError, Exception);
VCL_DECLARE_EXCEPTION(EOleError, Exception);  ///< an OLE automation error; its help context may carry a code
VCL_DECLARE_EXCEPTION(EAbstractError, Exception);  ///< an abstract method was called

/// The operating system's error: the message is the system's error text, ErrorCode its number.
class EOSError : public Exception {
 public:
  explicit EOSError(String AMessage = String(), Integer AErrorCode = 0)
      : Exception(std::move(AMessage)), ErrorCode(AErrorCode) {}
  String ClassName() const override { return u"EOSError"; }
  Integer ErrorCode = 0;
};

/// Gives up the step at hand without an error for the user: raises EAbort ("Operation aborted"), which
/// the message loop and the callers that expect it pass over in silence.
[[noreturn]] void Abort();

/// Raises EAssertionFailed: "<message> (<unit>, line <line>)"; an empty message reads "Assertion failed".
/// The unit is the file name of `file` without its folders.
[[noreturn]] void AssertFailed(StringView AMessage, const char* AFile, int ALine);

}  // namespace vcl

#define VCL_ASSERT(cond) \
  do { if (!(cond)) ::vcl::AssertFailed(::vcl::StringView(), __FILE__, __LINE__); } while (0)
#define VCL_ASSERT_MSG(cond, msg) \
  do { if (!(cond)) ::vcl::AssertFailed((msg), __FILE__, __LINE__); } while (0)
