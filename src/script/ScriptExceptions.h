// Exception objects in scripts: the classes Exception, EConvertError, EDivByZero, ... registered as
// script classes (constructor Create(Msg), property Message, method ClassName), the raise of such
// an object and the class test of an except part's handlers ("on E: EConvertError do").
//
// A script raises an object: the object's class and message become a class-library exception of
// that class (the class library's own class where it has one, so native callers catch it by type),
// and the object is freed. An error caught by a handler is seen by the handler as a new exception
// object of the error's class, freed when the handler ends. Objects a script creates and never
// raises are freed with the host's registrations.
//
// Classes are matched by name through the script classes' ancestors and, for errors that native
// code raised, through the class library's exception family; an error class known to neither is
// taken as a direct descendant of Exception.
#pragma once

#include <memory>
#include <vector>

#include "base/Exceptions.h"
#include "base/Object.h"

namespace script {

class TfsScript;

/// An error of a class known only to scripts.
class EScriptException : public vcl::Exception {
 public:
  EScriptException(const vcl::String& AClassName, const vcl::String& AMessage)
      : vcl::Exception(AMessage), FClassName(AClassName) {}
  vcl::String ClassName() const override { return FClassName; }

 private:
  vcl::String FClassName;
};

class TfsExceptionPool;

/// An exception object of a script: its class (one of the registered exception classes) and message.
class TfsExceptionObject : public vcl::TObject {
 public:
  TfsExceptionObject(vcl::TClass AClass, const vcl::String& AMessage, std::shared_ptr<TfsExceptionPool> APool = nullptr);
  ~TfsExceptionObject() override;
  vcl::TClass ClassType() const override { return FClass; }
  const vcl::String& Message() const { return FMessage; }
  void SetMessage(const vcl::String& AValue) { FMessage = AValue; }
  /// Made by a script's constructor (freed when raised or with the host), not for a handler.
  bool Pooled() const { return FPooled; }

 private:
  vcl::TClass FClass;
  vcl::String FMessage;
  std::weak_ptr<TfsExceptionPool> FPool;
  bool FPooled;
};

/// Registers the exception classes into AScript (each once; the ones present are kept).
void RegisterExceptionClasses(TfsScript* AScript);

/// True when an error of class AClassName is of class AHandlerClass or descends from it.
bool ExceptionClassMatches(TfsScript* AScript, const vcl::String& AClassName, const vcl::String& AHandlerClass);

/// True when the script class AClassName is Exception or descends from it.
bool IsExceptionClass(TfsScript* AScript, const vcl::String& AClassName);

/// A new exception object for a caught error (AClassName, AMessage), of the nearest registered class;
/// the caller owns it.
std::unique_ptr<TfsExceptionObject> NewExceptionObject(TfsScript* AScript, const vcl::String& AClassName,
                                                       const vcl::String& AMessage);

/// Raises the error of AObject (freeing it). Raises vcl::Exception "Exception object expected" when
/// AObject is not an exception object.
[[noreturn]] void RaiseExceptionObject(vcl::TObject* AObject);

/// AMessage without the scripting call stack that the designators append.
vcl::String PlainMessage(const vcl::String& AMessage);

}  // namespace script
