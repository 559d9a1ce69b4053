// The reflection registry and property access by name.
#include "base/Rtti.h"

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "base/Component.h"
#include "base/Exceptions.h"
#include "base/ModuleInit.h"

namespace vcl {

namespace {

// Property, enumeration and set element names are all matched here. Only A..Z are folded, so
// letters beyond ASCII must match exactly.
bool SameAsciiText(StringView AA, StringView AB) {
  if (AA.size() != AB.size()) return false;
  for (size_t i = 0; i < AA.size(); ++i) {
    auto lower = [](Char AC) { return AC >= u'A' && AC <= u'Z' ? static_cast<Char>(AC + 32) : AC; };
    if (lower(AA[i]) != lower(AB[i])) return false;
  }
  return true;
}

// Cuts every character up to and including the space from both ends, so tabs and line breaks go
// too. Text of nothing but blanks gives an empty string.
String Trimmed(StringView AS) {
  size_t b = 0, e = AS.size();
  while (b < e && AS[b] <= u' ') ++b;
  while (e > b && AS[e - 1] <= u' ') --e;
  return String(AS.substr(b, e - b));
}

// What one class declares itself. Inherited properties are not copied in; look-ups walk the Parent
// chain instead.
struct ClassEntry {
  std::vector<TPropInfo> Properties;
  std::vector<TClass> Attributes;
};

// Both maps hold their records through unique_ptr, so a record keeps its address while other
// classes are entered or removed. Callers hold plain pointers into them after the lock is
// released.
struct TRttiRegistry {
  // Every component carries type information, as every persistent class of the class library
  // does: asking a component for a property it does not publish answers "none".
  TRttiRegistry() { Classes[TComponent::StaticClass()] = std::make_unique<ClassEntry>(); }
  // Guards both maps. It is not recursive, so code that holds it calls FindLocked and not
  // GetPropInfo.
  std::shared_mutex Lock;
  std::map<TClass, std::unique_ptr<ClassEntry>> Classes;
  // Filled on demand by ClassTypeInfo and untouched by UnregisterPublished, so a property's type
  // stays valid after its class entry is gone.
  std::map<TClass, std::unique_ptr<TTypeInfo>> ClassTypes;
};

// Lives as long as the process (looked up until the end), or until the module's release.
TRttiRegistry& TheRegistry() { return ModuleLifetime<TRttiRegistry>(); }

// The built-in types' information, kept until the module's release.
struct TBuiltInTypes {
  std::mutex Lock;
  // The vector may move its unique_ptrs as it grows, but the records they own stay where they are.
  std::vector<std::unique_ptr<TTypeInfo>> Made;
};

// Each call makes a new record, also for a name already made. The callers below keep the result in
// a static so that there is one record per type.
PTypeInfo MakeBuiltIn(TTypeKind AKind, const char16_t* AName, std::vector<String> AEnumNames = {}) {
  auto info = std::make_unique<TTypeInfo>();
  info->Kind = AKind;
  info->Name = AName;
  info->EnumNames = std::move(AEnumNames);
  TBuiltInTypes& kept = ModuleLifetime<TBuiltInTypes>();
  std::lock_guard<std::mutex> guard(kept.Lock);
  kept.Made.push_back(std::move(info));
  return kept.Made.back().get();
}

// A property without a type gives an empty type name in the message instead of a null access.
[[noreturn]] void RaiseBadType(PPropInfo AProp) {
  throw EPropertyConvertError(u"Invalid property type: " + (AProp->PropType ? AProp->PropType->Name : String()));
}

[[noreturn]] void RaiseReadOnly(PPropInfo AProp) {
  throw EPropertyError(u"Property " + AProp->Name + u" is read-only");
}

[[noreturn]] void RaiseBadElement(StringView AName) {
  throw EPropertyConvertError(u"Invalid property element: " + String(AName));
}

// tkClass counts as ordinal because an object property travels through GetOrd and SetOrd as the
// number of its reference.
bool IsOrdinalKind(TTypeKind AKind) {
  return AKind == tkInteger || AKind == tkChar || AKind == tkWChar || AKind == tkEnumeration || AKind == tkSet ||
         AKind == tkInt64 || AKind == tkClass;
}

// A missing type reads as tkUnknown, which no typed reader or writer accepts, so such a property
// ends in RaiseBadType.
TTypeKind KindOf(PPropInfo AProp) { return AProp->PropType ? AProp->PropType->Kind : tkUnknown; }

bool IsStringKind(TTypeKind AKind) {
  return AKind == tkString || AKind == tkLString || AKind == tkWString || AKind == tkUString;
}

// Compares record addresses, not names: an enumeration described by another record is not Boolean,
// even if it has the same value names.
bool IsBooleanType(PTypeInfo AType) { return AType == TypeInfoBoolean(); }

// The caller holds the registry lock. The search goes from the class up to its root, so a
// descendant's declaration hides an ancestor's of the same name. Classes without an entry are
// passed over, not taken as the end of the chain.
PPropInfo FindLocked(TRttiRegistry& AR, TClass ACls, StringView AName) {
  for (TClass c = ACls; c != nullptr; c = c->Parent) {
    auto it = AR.Classes.find(c);
    if (it == AR.Classes.end()) continue;
    for (const TPropInfo& p : it->second->Properties)
      if (SameAsciiText(p.Name, AName)) return &p;
  }
  return nullptr;
}

// Turns the null answer of GetPropInfo into an exception, so that the access by name below can use
// the record unchecked.
PPropInfo Require(const TObject& AInstance, StringView AName) {
  PPropInfo prop = GetPropInfo(&AInstance, AName);
  if (prop == nullptr) throw EPropertyError(u"Property " + String(AName) + u" does not exist");
  return prop;
}

}  // namespace

// The local static is initialized once, also when several threads call first. Every later call
// returns the same address, on which comparisons such as IsBooleanType rely; the other built-in
// types work the same way.
PTypeInfo TypeInfoInteger() {
  static PTypeInfo info = MakeBuiltIn(tkInteger, u"Integer");
  return info;
}
PTypeInfo TypeInfoInt64() {
  static PTypeInfo info = MakeBuiltIn(tkInt64, u"Int64");
  return info;
}
// The order of the names sets the ordinals, False 0 and True 1. Having two names also makes
// SetOrdProp refuse a 2.
PTypeInfo TypeInfoBoolean() {
  static PTypeInfo info = MakeBuiltIn(tkEnumeration, u"Boolean", {u"False", u"True"});
  return info;
}
PTypeInfo TypeInfoDouble() {
  static PTypeInfo info = MakeBuiltIn(tkFloat, u"Double");
  return info;
}
PTypeInfo TypeInfoString() {
  static PTypeInfo info = MakeBuiltIn(tkUString, u"string");
  return info;
}
PTypeInfo TypeInfoVariant() {
  static PTypeInfo info = MakeBuiltIn(tkVariant, u"Variant");
  return info;
}
PTypeInfo TypeInfoChar() {
  static PTypeInfo info = MakeBuiltIn(tkWChar, u"Char");
  return info;
}
PTypeInfo TypeInfoMethod() {
  static PTypeInfo info = MakeBuiltIn(tkMethod, u"TMethod");
  return info;
}

// Takes the lock exclusively even for a record that exists, since the map access may insert one. A
// null class gets a record named TObject with no ClassType, and SetObjectProp then checks no
// class.
PTypeInfo ClassTypeInfo(TClass ACls) {
  TRttiRegistry& r = TheRegistry();
  std::unique_lock<std::shared_mutex> guard(r.Lock);
  std::unique_ptr<TTypeInfo>& slot = r.ClassTypes[ACls];
  if (!slot) {
    slot = std::make_unique<TTypeInfo>();
    slot->Kind = tkClass;
    slot->Name = ACls ? ACls->ClassName() : String(u"TObject");
    slot->ClassType = ACls;
  }
  return slot.get();
}

// Everything is checked and built before the lock is taken, so a refused registration leaves an
// earlier entry as it was. Names are compared only within this class; repeating an ancestor's name
// is allowed and overrides it.
void RegisterPublished(TClass ACls, std::vector<TPropInfo> AProperties, std::vector<TClass> AAttributes) {
  if (ACls == nullptr) throw EArgumentException(u"No class to register");
  for (size_t i = 0; i < AProperties.size(); ++i) {
    if (AProperties[i].Name.empty() || AProperties[i].PropType == nullptr)
      throw EArgumentException(u"A published property of " + ACls->ClassName() + u" has no name or type");
    for (size_t j = 0; j < i; ++j)
      if (SameAsciiText(AProperties[i].Name, AProperties[j].Name))
        throw EArgumentException(u"Property " + AProperties[i].Name + u" of " + ACls->ClassName() + u" declared twice");
  }
  auto entry = std::make_unique<ClassEntry>();
  entry->Properties = std::move(AProperties);
  entry->Attributes = std::move(AAttributes);
  TRttiRegistry& r = TheRegistry();
  std::unique_lock<std::shared_mutex> guard(r.Lock);
  // Replacing an entry destroys the old one, and with it every PPropInfo handed out for that
  // class.
  r.Classes[ACls] = std::move(entry);
}

// Destroys the property records too, so no PPropInfo of this class may be used afterwards.
// Descendants lose the inherited properties at once, as look-ups read the chain anew.
void UnregisterPublished(TClass ACls) {
  TRttiRegistry& r = TheRegistry();
  std::unique_lock<std::shared_mutex> guard(r.Lock);
  r.Classes.erase(ACls);
}

// An entry counts even when it publishes nothing, which is how the empty one made for TComponent
// covers its descendants.
bool HasTypeInfo(TClass ACls) {
  TRttiRegistry& r = TheRegistry();
  std::shared_lock<std::shared_mutex> guard(r.Lock);
  for (TClass c = ACls; c != nullptr; c = c->Parent)
    if (r.Classes.count(c) != 0) return true;
  return false;
}

// The pointer outlives the shared lock taken here. It stays usable only until the declaring class
// is registered again or unregistered.
PPropInfo GetPropInfo(TClass ACls, StringView AName) {
  TRttiRegistry& r = TheRegistry();
  std::shared_lock<std::shared_mutex> guard(r.Lock);
  return FindLocked(r, ACls, AName);
}

PPropInfo GetPropInfo(const TObject* AInstance, StringView AName) {
  return AInstance == nullptr ? nullptr : GetPropInfo(AInstance->ClassType(), AName);
}

std::vector<PPropInfo> GetPropList(TClass ACls) {
  std::vector<TClass> chain;
  // Inserting at the front turns the walk from class to root into an order from root to class,
  // which puts the ancestors' properties first.
  for (TClass c = ACls; c != nullptr; c = c->Parent) chain.insert(chain.begin(), c);
  TRttiRegistry& r = TheRegistry();
  std::shared_lock<std::shared_mutex> guard(r.Lock);
  std::vector<PPropInfo> list;
  for (TClass c : chain) {
    auto it = r.Classes.find(c);
    if (it == r.Classes.end()) continue;
    for (const TPropInfo& p : it->second->Properties) {
      bool known = false;
      for (PPropInfo q : list) known = known || SameAsciiText(q->Name, p.Name);
      // The name's place comes from the ancestor, the record from the most derived class. If a
      // parent declares Caption and Align and the child Caption and Hint, the list is the child's
      // Caption, the parent's Align, then Hint.
      if (!known) list.push_back(FindLocked(r, ACls, p.Name));
    }
  }
  return list;
}

// Returns a copy made under the lock, so the result stays valid when the class is unregistered
// later.
std::vector<TClass> GetClassAttributes(TClass ACls) {
  TRttiRegistry& r = TheRegistry();
  std::shared_lock<std::shared_mutex> guard(r.Lock);
  auto it = r.Classes.find(ACls);
  return it == r.Classes.end() ? std::vector<TClass>() : it->second->Attributes;
}

// Negative values are refused before the cast to size_t. The empty result is the same for a wrong
// type and for a value out of range.
String GetEnumName(PTypeInfo ATypeInfo, Integer AValue) {
  if (ATypeInfo == nullptr || ATypeInfo->Kind != tkEnumeration || AValue < 0 ||
      static_cast<size_t>(AValue) >= ATypeInfo->EnumNames.size())
    return String();
  return ATypeInfo->EnumNames[static_cast<size_t>(AValue)];
}

Integer GetEnumValue(PTypeInfo ATypeInfo, StringView AName) {
  if (ATypeInfo == nullptr || ATypeInfo->Kind != tkEnumeration) return -1;
  for (size_t i = 0; i < ATypeInfo->EnumNames.size(); ++i)
    if (SameAsciiText(ATypeInfo->EnumNames[i], AName)) return static_cast<Integer>(i);
  return -1;
}

// Element i is shown when bit i is set: 5 is binary 101, so with elements a, b, c the text is
// "a,c". Bits without a name are left out, and a set type without CompType gives no names.
String SetToString(PTypeInfo ASetType, Int64 AValue, bool ABrackets) {
  String text;
  const PTypeInfo elements = ASetType ? ASetType->CompType : nullptr;
  if (elements != nullptr)
    for (size_t i = 0; i < elements->EnumNames.size() && i < 64; ++i)
      if ((static_cast<UInt64>(AValue) >> i) & 1u) {
        if (!text.empty()) text += u',';
        text += elements->EnumNames[i];
      }
  return ABrackets ? u"[" + text + u"]" : text;
}

// The reverse of SetToString: "[a, c]" with elements a, b, c sets bits 0 and 2 and gives 5. Each
// bracket is optional by itself, and a repeated name changes nothing.
Int64 StringToSet(PTypeInfo ASetType, StringView AText) {
  const PTypeInfo elements = ASetType ? ASetType->CompType : nullptr;
  String body = Trimmed(AText);
  if (!body.empty() && body.front() == u'[') body.erase(0, 1);
  if (!body.empty() && body.back() == u']') body.pop_back();
  UInt64 value = 0;
  size_t start = 0;
  // With <= an empty body or a trailing comma gives one last empty piece, which is skipped. The
  // loop ends because start then becomes body.size() + 1.
  while (start <= body.size()) {
    size_t comma = body.find(u',', start);
    if (comma == String::npos) comma = body.size();
    const String name = Trimmed(StringView(body).substr(start, comma - start));
    if (!name.empty()) {
      const Integer ordinal = GetEnumValue(elements, name);
      // The result has 64 bits, so an element with ordinal 64 or more cannot be held. Without an
      // element type GetEnumValue gives -1, and any name is refused here.
      if (ordinal < 0 || ordinal >= 64) RaiseBadElement(name);
      value |= UInt64{1} << ordinal;
    }
    start = comma + 1;
  }
  return static_cast<Int64>(value);
}

// Also serves object properties, whose number is the object's address. The kind is tested as well
// as the accessor, so a record with only one of them right is refused.
Int64 GetOrdProp(const TObject& AInstance, PPropInfo AProp) {
  if (!AProp->GetOrd || !IsOrdinalKind(KindOf(AProp))) RaiseBadType(AProp);
  return AProp->GetOrd(AInstance);
}

void SetOrdProp(TObject& AInstance, PPropInfo AProp, Int64 AValue) {
  // The getter is tested for writing too, so a property of the wrong kind is reported as a bad
  // type before a missing setter is reported as read-only.
  if (!AProp->GetOrd || !IsOrdinalKind(KindOf(AProp))) RaiseBadType(AProp);
  if (!AProp->SetOrd) RaiseReadOnly(AProp);
  switch (KindOf(AProp)) {
    case tkClass:
      // A number names no object: only 0, no object, is taken (SetObjectProp stores objects).
      if (AValue != 0) RaiseBadType(AProp);
      return SetObjectProp(AInstance, AProp, nullptr);
    case tkEnumeration: {
      // The value must name one of the enumeration's values, as the class library checks it.
      const size_t count = AProp->PropType->EnumNames.size();
      // For Boolean, count is 2, so 0 and 1 pass while 2 and -1 raise. An enumeration type without
      // names is not checked.
      if (count > 0 && (AValue < 0 || static_cast<uint64_t>(AValue) >= count))
        throw ERangeError(u"Range check error");
      break;
    }
    // Integers, characters and sets go to the setter without a range check.
    default:
      break;
  }
  AProp->SetOrd(AInstance, AValue);
}

String GetStrProp(const TObject& AInstance, PPropInfo AProp) {
  if (!AProp->GetStr || !IsStringKind(KindOf(AProp))) RaiseBadType(AProp);
  return AProp->GetStr(AInstance);
}

void SetStrProp(TObject& AInstance, PPropInfo AProp, const String& AValue) {
  if (!AProp->GetStr || !IsStringKind(KindOf(AProp))) RaiseBadType(AProp);
  if (!AProp->SetStr) RaiseReadOnly(AProp);
  AProp->SetStr(AInstance, AValue);
}

Double GetFloatProp(const TObject& AInstance, PPropInfo AProp) {
  if (!AProp->GetFloat || KindOf(AProp) != tkFloat) RaiseBadType(AProp);
  return AProp->GetFloat(AInstance);
}

void SetFloatProp(TObject& AInstance, PPropInfo AProp, Double AValue) {
  if (!AProp->GetFloat || KindOf(AProp) != tkFloat) RaiseBadType(AProp);
  if (!AProp->SetFloat) RaiseReadOnly(AProp);
  AProp->SetFloat(AInstance, AValue);
}

// Turns the number back into the TObject pointer from which the getter made by Bind produced it.
// An empty property gives null.
TObject* GetObjectProp(const TObject& AInstance, PPropInfo AProp) {
  if (!AProp->GetOrd || KindOf(AProp) != tkClass) RaiseBadType(AProp);
  return reinterpret_cast<TObject*>(static_cast<intptr_t>(AProp->GetOrd(AInstance)));
}

void SetObjectProp(TObject& AInstance, PPropInfo AProp, TObject* AValue) {
  if (!AProp->GetOrd || KindOf(AProp) != tkClass) RaiseBadType(AProp);
  if (!AProp->SetOrd) RaiseReadOnly(AProp);
  // Objects of the class itself or of a descendant pass. Null skips the check and clears the
  // property, and a type without a class takes any object.
  if (AValue != nullptr && AProp->PropType->ClassType != nullptr && !AValue->InheritsFrom(AProp->PropType->ClassType))
    RaiseBadType(AProp);
  // The number must come from a TObject pointer and not from a derived one: the setter made by
  // Bind reads it back as TObject* and then casts down to the property's own type.
  AProp->SetOrd(AInstance, static_cast<Int64>(reinterpret_cast<intptr_t>(AValue)));
}

// A stored value that has no name gives empty text rather than an exception.
String GetEnumProp(const TObject& AInstance, PPropInfo AProp) {
  if (KindOf(AProp) != tkEnumeration) RaiseBadType(AProp);
  return GetEnumName(AProp->PropType, static_cast<Integer>(GetOrdProp(AInstance, AProp)));
}

void SetEnumProp(TObject& AInstance, PPropInfo AProp, StringView AValue) {
  if (KindOf(AProp) != tkEnumeration) RaiseBadType(AProp);
  // Blanks around the name are ignored for the look-up, but the message for an unknown name shows
  // the text as it was given.
  const Integer ordinal = GetEnumValue(AProp->PropType, Trimmed(AValue));
  if (ordinal < 0) RaiseBadElement(AValue);
  SetOrdProp(AInstance, AProp, ordinal);
}

String GetSetProp(const TObject& AInstance, PPropInfo AProp, bool ABrackets) {
  if (KindOf(AProp) != tkSet) RaiseBadType(AProp);
  return SetToString(AProp->PropType, GetOrdProp(AInstance, AProp), ABrackets);
}

// The text is parsed before SetOrdProp runs, so an unknown element is reported even when the
// property is read-only.
void SetSetProp(TObject& AInstance, PPropInfo AProp, StringView AValue) {
  if (KindOf(AProp) != tkSet) RaiseBadType(AProp);
  SetOrdProp(AInstance, AProp, StringToSet(AProp->PropType, AValue));
}

std::any GetMethodProp(const TObject& AInstance, PPropInfo AProp) {
  if (!AProp->GetMethod || KindOf(AProp) != tkMethod) RaiseBadType(AProp);
  return AProp->GetMethod(AInstance);
}

// Only the property's kind is checked here. Whether the handler has the right signature is found
// out in the setter made by Bind, which raises when the std::any holds another TMethod type.
void SetMethodProp(TObject& AInstance, PPropInfo AProp, const std::any& AValue) {
  if (!AProp->GetMethod || KindOf(AProp) != tkMethod) RaiseBadType(AProp);
  if (!AProp->SetMethod) RaiseReadOnly(AProp);
  AProp->SetMethod(AInstance, AValue);
}

Variant GetVariantProp(const TObject& AInstance, PPropInfo AProp) {
  if (!AProp->GetVariant || KindOf(AProp) != tkVariant) RaiseBadType(AProp);
  return AProp->GetVariant(AInstance);
}

void SetVariantProp(TObject& AInstance, PPropInfo AProp, const Variant& AValue) {
  if (!AProp->GetVariant || KindOf(AProp) != tkVariant) RaiseBadType(AProp);
  if (!AProp->SetVariant) RaiseReadOnly(AProp);
  AProp->SetVariant(AInstance, AValue);
}

// Chooses the reader by the property's kind; the typed reader then checks the accessor again.
// APreferStrings matters only for enumerations and sets.
Variant GetPropValue(const TObject& AInstance, StringView AName, bool APreferStrings) {
  PPropInfo prop = Require(AInstance, AName);
  switch (KindOf(prop)) {
    case tkInteger:
    case tkChar:
    case tkWChar:
      // Characters come out as their code, so u'A' gives 65.
      return Variant(static_cast<Integer>(GetOrdProp(AInstance, prop)));
    case tkInt64:
      return Variant(GetOrdProp(AInstance, prop));
    case tkEnumeration:
      // Tested before APreferStrings, so a Boolean stays a Boolean and never becomes the text
      // "True".
      if (IsBooleanType(prop->PropType)) return Variant(GetOrdProp(AInstance, prop) != 0);
      if (APreferStrings) return Variant(GetEnumProp(AInstance, prop));
      return Variant(static_cast<Integer>(GetOrdProp(AInstance, prop)));
    case tkSet:
      if (APreferStrings) return Variant(GetSetProp(AInstance, prop));
      return Variant(GetOrdProp(AInstance, prop));
    case tkFloat:
      return Variant(GetFloatProp(AInstance, prop));
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      return Variant(GetStrProp(AInstance, prop));
    case tkVariant:
      return GetVariantProp(AInstance, prop);
    case tkClass:
      return Variant(GetOrdProp(AInstance, prop));
    // Method properties end here, as a Variant is not used to carry a handler; GetMethodProp reads
    // them.
    default:
      RaiseBadType(prop);
  }
}

// The kind of the property decides how the Variant is converted, and the typed writers then apply
// their own checks for range and read-only.
void SetPropValue(TObject& AInstance, StringView AName, const Variant& AValue) {
  PPropInfo prop = Require(AInstance, AName);
  switch (KindOf(prop)) {
    case tkInteger:
    case tkChar:
    case tkWChar:
      return SetOrdProp(AInstance, prop, AValue.AsInteger());
    case tkInt64:
      return SetOrdProp(AInstance, prop, AValue.AsInt64());
    case tkEnumeration:
      // A Boolean is taken for any enumeration as ordinal 0 or 1. Text goes by value name, so
      // "True" sets a Boolean property to 1 through GetEnumValue.
      if (AValue.VarType() == varBoolean) return SetOrdProp(AInstance, prop, AValue.AsBoolean() ? 1 : 0);
      if (VarIsStr(AValue)) return SetEnumProp(AInstance, prop, AValue.AsString());
      return SetOrdProp(AInstance, prop, AValue.AsInteger());  // refused unless it names a value
    case tkSet:
      // Text is read as element names, anything else as the bit mask itself: "a,c" and 5 set the
      // same elements of a, b, c.
      if (VarIsStr(AValue)) return SetSetProp(AInstance, prop, AValue.AsString());
      return SetOrdProp(AInstance, prop, AValue.AsInt64());
    case tkFloat:
      return SetFloatProp(AInstance, prop, AValue.AsDouble());
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      return SetStrProp(AInstance, prop, VarToStr(AValue));  // Null reads as empty text
    case tkVariant:
      return SetVariantProp(AInstance, prop, AValue);
    // Object properties are refused here along with methods, whatever the Variant holds; they are
    // set with SetObjectProp and SetMethodProp.
    default:
      RaiseBadType(prop);
  }
}

}  // namespace vcl
