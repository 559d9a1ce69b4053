/*
 * Ties the exception objects of scripts to the native exception classes. One static table gives
 * the name, the parent and a throwing function of each native class: registration makes script
 * classes from it, and a raise looks the object's class name up in it to throw the matching C++
 * type. A process-wide set of live objects, under a mutex, lets property accessors and the raise
 * check a pointer before following it. The class tests climb from ancestor to ancestor by name,
 * through the script's classes and, for handler matching, also through the table.
 */
#include "script/ScriptExceptions.h"

#include <mutex>
#include <unordered_set>

#include "base/SysUtils.h"
#include "script/Script.h"
#include "script/ScriptClasses.h"

namespace script {

namespace {

using vcl::String;

/// An exception class of scripts: its class record and how the class library raises it.
struct TKnownClass {
  const char16_t* Name;
  const char16_t* Parent;  // null for Exception itself
  void (*Raise)(const String&);  // raises, never returns
};

// Each instantiation fixes the static type of the throw, so a native catch clause for E or its
// bases sees the real class although the table holds plain function pointers.
template <class E>
void RaiseAs(const String& AMessage) {
  throw E(AMessage);
}

// The order matters: ClassInfos looks for a parent among earlier rows only, so a child placed
// before its parent would get TObject as its parent. Exception must stay first, because row 0 is
// the fallback class of NewExceptionObject and the one that gets the Message and ClassName
// members.
const TKnownClass kKnown[] = {
    {u"Exception", nullptr, RaiseAs<vcl::Exception>},
    {u"EAbort", u"Exception", RaiseAs<vcl::EAbort>},
    {u"EConvertError", u"Exception", RaiseAs<vcl::EConvertError>},
    {u"EArgumentException", u"Exception", RaiseAs<vcl::EArgumentException>},
    {u"EArgumentOutOfRangeException", u"EArgumentException", RaiseAs<vcl::EArgumentOutOfRangeException>},
    {u"EListError", u"Exception", RaiseAs<vcl::EListError>},
    {u"EInvalidCast", u"Exception", RaiseAs<vcl::EInvalidCast>},
    {u"EInvalidOperation", u"Exception", RaiseAs<vcl::EInvalidOperation>},
    {u"EOutOfMemory", u"Exception", RaiseAs<vcl::EOutOfMemory>},
    {u"ENotSupportedException", u"Exception", RaiseAs<vcl::ENotSupportedException>},
    {u"EStreamError", u"Exception", RaiseAs<vcl::EStreamError>},
    {u"EExternal", u"Exception", RaiseAs<vcl::EExternal>},
    {u"EIntError", u"EExternal", RaiseAs<vcl::EIntError>},
    {u"EDivByZero", u"EIntError", RaiseAs<vcl::EDivByZero>},
    {u"ERangeError", u"EIntError", RaiseAs<vcl::ERangeError>},
    {u"EIntOverflow", u"EIntError", RaiseAs<vcl::EIntOverflow>},
    {u"EMathError", u"EExternal", RaiseAs<vcl::EMathError>},
    {u"EInvalidOp", u"EMathError", RaiseAs<vcl::EInvalidOp>},
    {u"EZeroDivide", u"EMathError", RaiseAs<vcl::EZeroDivide>},
    {u"EOverflow", u"EMathError", RaiseAs<vcl::EOverflow>},
    {u"EVariantError", u"Exception", RaiseAs<vcl::EVariantError>},
    {u"EVariantTypeCastError", u"EVariantError", RaiseAs<vcl::EVariantTypeCastError>},
    {u"EVariantOverflowError", u"EVariantError", RaiseAs<vcl::EVariantOverflowError>},
    {u"EVariantInvalidOpError", u"EVariantError", RaiseAs<vcl::EVariantInvalidOpError>},
    {u"EVariantBadIndexError", u"EVariantError", RaiseAs<vcl::EVariantBadIndexError>},
    {u"EVariantNotAnArrayError", u"EVariantError", RaiseAs<vcl::EVariantNotAnArrayError>},
    {u"EStringListError", u"Exception", RaiseAs<vcl::EStringListError>},
    {u"EAssertionFailed", u"Exception", RaiseAs<vcl::EAssertionFailed>},
    {u"EInOutError", u"Exception", RaiseAs<vcl::EInOutError>},
    {u"EOSError", u"Exception", RaiseAs<vcl::EOSError>},
    {u"EReadError", u"EStreamError", RaiseAs<vcl::EReadError>},
    {u"EWriteError", u"EStreamError", RaiseAs<vcl::EWriteError>},
};
constexpr size_t kKnownCount = sizeof(kKnown) / sizeof(kKnown[0]);

/// The class records of the known classes, in the order of kKnown; each parent before its children.
const vcl::TClassInfo* ClassInfos() {
  // Built once, on first use, and kept until the process ends: script classes and exception
  // objects hold addresses of these records, and the records point at one another.
  static const auto* infos = [] {
    auto* a = new vcl::TClassInfo[kKnownCount];
    for (size_t i = 0; i < kKnownCount; ++i) {
      vcl::TClass parent = vcl::TObject::StaticClass();
      // For EDivByZero (row 13) the search finds EIntError in row 12, whose own parent is
      // EExternal in row 11. Exception has no parent name and keeps TObject.
      for (size_t k = 0; k < i; ++k)
        if (kKnown[i].Parent && String(kKnown[k].Name) == kKnown[i].Parent) parent = &a[k];
      a[i] = vcl::TClassInfo{kKnown[i].Name, parent, nullptr};
    }
    return a;
  }();
  return infos;
}

const TKnownClass* Known(const String& AName) {
  for (const TKnownClass& k : kKnown)
    if (vcl::SameText(k.Name, AName)) return &k;
  return nullptr;
}

/// The exception objects alive, so that a reference to one already freed is refused, not followed.
std::mutex& LiveLock() {
  // A local static exists from its first use, so the lock is ready even for an object made during
  // static initialization.
  static std::mutex m;
  return m;
}
std::unordered_set<const vcl::TObject*>& Live() {
  static std::unordered_set<const vcl::TObject*> live;
  return live;
}

// The address is looked up before anything is read through it, so a stale pointer gives null. The
// cast is right for a pointer found in the set, since only the TfsExceptionObject constructor
// inserts there.
TfsExceptionObject* LiveObject(vcl::TObject* AObject) {
  if (!AObject) return nullptr;
  std::lock_guard<std::mutex> lock(LiveLock());
  return Live().count(AObject) ? static_cast<TfsExceptionObject*>(AObject) : nullptr;
}

/// The ancestor's name of an exception class: from the script's class, else the class library's family.
String ParentName(TfsScript* AScript, const String& AName) {
  // The script's own class wins over the table. A name known to neither gets Exception as its
  // parent, and Exception itself gives an empty name, which ends the climbing loops.
  if (AScript)
    if (TfsClassVariable* cls = AScript->FindClass(AName)) return cls->Ancestor();
  if (const TKnownClass* k = Known(AName)) return k->Parent ? String(k->Parent) : String();
  return vcl::SameText(AName, u"Exception") ? String() : String(u"Exception");
}

}  // namespace

/// The exception objects a host's scripts created and did not raise; freed with the host's classes.
class TfsExceptionPool {
 public:
  // When the last owner lets the pool go, the objects' weak pointers to it have already expired,
  // so their destructors do not erase from it. The loop runs over a local list, which no
  // destructor can change.
  ~TfsExceptionPool() {
    std::vector<TfsExceptionObject*> objects;
    objects.swap(Objects);
    for (TfsExceptionObject* o : objects) delete o;
  }
  std::vector<TfsExceptionObject*> Objects;
};

// The pool owns its objects, so an object refers back weakly; a shared pointer would keep both
// alive in a cycle. FPooled is stored apart because it must still answer once the pool is gone.
TfsExceptionObject::TfsExceptionObject(vcl::TClass AClass, const String& AMessage, std::shared_ptr<TfsExceptionPool> APool)
    : FClass(AClass), FMessage(AMessage), FPool(APool), FPooled(APool != nullptr) {
  if (APool) APool->Objects.push_back(this);
  std::lock_guard<std::mutex> lock(LiveLock());
  Live().insert(this);
}

TfsExceptionObject::~TfsExceptionObject() {
  // An object freed early, by a raise, takes itself off the pool's list, otherwise the pool would
  // delete it a second time.
  if (auto pool = FPool.lock()) std::erase(pool->Objects, this);
  std::lock_guard<std::mutex> lock(LiveLock());
  Live().erase(this);
}

// The constructors registered here share one pool, and their captured pointers keep it alive, so
// it goes when the last of them is destroyed.
void RegisterExceptionClasses(TfsScript* AScript) {
  auto pool = std::make_shared<TfsExceptionPool>();
  const vcl::TClassInfo* infos = ClassInfos();
  for (size_t i = 0; i < kKnownCount; ++i) {
    // A name the script already has is skipped whole, constructor and members included.
    if (AScript->Find(kKnown[i].Name)) continue;
    vcl::TClass info = &infos[i];
    TfsClassVariable* cls = AScript->AddClass(info, kKnown[i].Parent ? String(kKnown[i].Parent) : String(u"TObject"),
                                              String(), false);
    // Every class has its own constructor: the object it makes is of that very class.
    cls->AddConstructor(u"constructor Create(Msg: String)",
                        [info, pool](vcl::TObject*, vcl::TClass, const String&, TfsMethodHelper* AC) {
                          // The pool becomes the owner here, so an object the script merely
                          // forgets is still freed.
                          return ObjectRef(new TfsExceptionObject(info, vcl::VarToStr(AC->Params(0)), pool));
                        });
    // Message and ClassName are added to Exception alone; the other classes name it as their
    // ancestor, directly or through their parents.
    if (i != 0) continue;
    cls->AddProperty(
        u"Message", u"String",
        [](vcl::TObject* AO, vcl::TClass, const String&, TfsPropertyHelper*) {
          // A script variable may still refer to an object that a raise has freed.
          TfsExceptionObject* e = LiveObject(AO);
          if (!e) throw vcl::Exception(u"Invalid exception object");
          return vcl::Variant(e->Message());
        },
        [](vcl::TObject* AO, vcl::TClass, const String&, const vcl::Variant& AV, TfsPropertyHelper*) {
          TfsExceptionObject* e = LiveObject(AO);
          if (!e) throw vcl::Exception(u"Invalid exception object");
          e->SetMessage(vcl::VarToStr(AV));
        });
    cls->AddMethod(u"function ClassName: String", [](vcl::TObject* AO, vcl::TClass, const String&, TfsMethodHelper*) {
      TfsExceptionObject* e = LiveObject(AO);
      if (!e) throw vcl::Exception(u"Invalid exception object");
      return vcl::Variant(e->ClassName());
    });
  }
}

// An EDivByZero meets a handler for EExternal on the third name: EDivByZero, EIntError, EExternal.
// A class known nowhere is matched by its own name and by Exception. The guard ends the climb
// after 100 names should the script's ancestors form a cycle.
bool ExceptionClassMatches(TfsScript* AScript, const String& AClassName, const String& AHandlerClass) {
  String name = AClassName;
  for (int guard = 0; !name.empty() && guard < 100; ++guard) {
    if (vcl::SameText(name, AHandlerClass)) return true;
    name = ParentName(AScript, name);
  }
  return false;
}

// Stricter than ExceptionClassMatches: the climb uses script classes only, so a name the script
// does not know gives False instead of counting as a descendant of Exception.
bool IsExceptionClass(TfsScript* AScript, const String& AClassName) {
  String name = AClassName;
  for (int guard = 0; !name.empty() && guard < 100; ++guard) {
    if (vcl::SameText(name, u"Exception")) return true;
    TfsClassVariable* cls = AScript ? AScript->FindClass(name) : nullptr;
    if (!cls) return false;
    name = cls->Ancestor();
  }
  return false;
}

std::unique_ptr<TfsExceptionObject> NewExceptionObject(TfsScript* AScript, const String& AClassName,
                                                       const String& AMessage) {
  // The nearest class that scripts know: the error's own when registered.
  String name = AClassName;
  vcl::TClass cls = &ClassInfos()[0];
  for (int guard = 0; !name.empty() && guard < 100; ++guard) {
    if (TfsClassVariable* item = AScript ? AScript->FindClass(name) : nullptr) {
      // A class found under the name that does not descend from Exception is passed over and the
      // climb goes on; if none fits, the record of Exception chosen above stays.
      if (IsExceptionClass(AScript, item->TypeName())) {
        cls = item->ClassRef();
        break;
      }
    }
    name = ParentName(AScript, name);
  }
  // Made without a pool, so Pooled is False and RaiseExceptionObject leaves the object to its
  // owner.
  return std::make_unique<TfsExceptionObject>(cls, AMessage);
}

void RaiseExceptionObject(vcl::TObject* AObject) {
  TfsExceptionObject* e = LiveObject(AObject);
  if (!e) throw vcl::Exception(u"Exception object expected");
  // Name and message are copied out first, since the object may be deleted before the throw.
  String name = e->ClassName();
  String message = e->Message();
  // An object made by a constructor is the raise's to free; a handler's object stays its handler's.
  if (e->Pooled()) delete e;
  // Raise throws, so the line after it is reached only for a class that the table lacks.
  if (const TKnownClass* k = Known(name)) k->Raise(message);
  throw EScriptException(name, message);
}

// Cuts at the first marker, with the blank line before it; a message without the marker comes back
// unchanged.
String PlainMessage(const String& AMessage) {
  auto cut = AMessage.find(u"\r\n\r\nscripting callstack:");
  return cut == String::npos ? AMessage : AMessage.substr(0, cut);
}

}  // namespace script
