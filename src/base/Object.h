// TObject: the root class, with a class-info record (exact class name, parent, factory) that class
// registries, messages and streaming use in place of the class library's class references.
//
//   class TQvThing : public vcl::TObject {
//     VCL_CLASS(TQvThing, vcl::TObject)
//    public:
//     ...
//   };
//
// VCL_CLASS declares StaticClass() and overrides ClassType(); the access after it is public.
//
// Classes that must be found by name (streaming, scripting) are entered in the process-wide class
// registry with RegisterClass, usually from their unit's initialization, and taken out again with
// UnRegisterClass in its finalization.
#pragma once

#include <type_traits>

#include "base/Types.h"

namespace vcl {

class TObject;
struct TClassInfo;
/// A class reference: the class-info record of a class, never null for a live class.
using TClass = const TClassInfo*;
using TObjectFactory = TObject* (*)();

struct TClassInfo {
  const char16_t* Name;   ///< exact class name, "TQvParameters"
  TClass Parent;          ///< the class it derives from; null for TObject
  TObjectFactory Factory; ///< creates an instance with the default constructor; null when there is none

  /// True when this class is `other` or derives from it.
  bool InheritsFrom(TClass AOther) const noexcept {
    for (TClass c = this; c; c = c->Parent)
      if (c == AOther) return true;
    return false;
  }
  String ClassName() const { return String(Name); }
};

namespace detail {
template <class T>
constexpr TObjectFactory FactoryOf() {
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
    return []() -> TObject* { return new T(); };
  else
    return nullptr;
}
}  // namespace detail

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;

  static TClass StaticClass() {
    static const TClassInfo info{u"TObject", nullptr, nullptr};
    return &info;
  }
  /// The class-info record of the object's actual class.
  virtual TClass ClassType() const { return StaticClass(); }
  /// The exact class name of the object's actual class.
  String ClassName() const { return ClassType()->ClassName(); }
  bool InheritsFrom(TClass ACls) const noexcept { return ClassType()->InheritsFrom(ACls); }
};

/// Enters `cls` in the process-wide class registry under its class name. Registering the same class
/// again does nothing; registering another class under a name already taken (the comparison ignores
/// the case of ASCII letters) raises EFilerError "A class named <name> already exists".
void RegisterClass(TClass ACls);

/// Takes `cls` out of the class registry; a class that is not registered is ignored.
void UnRegisterClass(TClass ACls);

/// The registered class of that name (ASCII case ignored), or null when there is none.
TClass GetClass(StringView AClassName);

/// The registered class of that name (ASCII case ignored); raises EClassNotFound
/// "Class <name> not found" when there is none.
TClass FindClass(StringView AClassName);

}  // namespace vcl

#define VCL_CLASS(Name, Parent)                                                         \
 public:                                                                                \
  static ::vcl::TClass StaticClass() {                                                  \
    static const ::vcl::TClassInfo info{u"" #Name, Parent::StaticClass(),               \
                                        ::vcl::detail::FactoryOf<Name>()};              \
    return &info;                                                                       \
  }                                                                                     \
  ::vcl::TClass ClassType() const override { return StaticClass(); }
