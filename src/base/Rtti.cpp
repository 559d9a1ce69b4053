// The reflection registry and property access by name.
#include "base/Rtti.h"

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace vcl {

namespace {

bool SameAsciiText(StringView a, StringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](Char c) { return c >= u'A' && c <= u'Z' ? static_cast<Char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

String Trimmed(StringView s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return String(s.substr(b, e - b));
}

struct ClassEntry {
  std::vector<TPropInfo> Properties;
  std::vector<TClass> Attributes;
};

struct TRttiRegistry {
  std::shared_mutex Lock;
  std::map<TClass, std::unique_ptr<ClassEntry>> Classes;
  std::map<TClass, std::unique_ptr<TTypeInfo>> ClassTypes;
};

TRttiRegistry& TheRegistry() {
  static TRttiRegistry* registry = new TRttiRegistry;  // lives as long as the process: looked up until the end
  return *registry;
}

PTypeInfo MakeBuiltIn(TTypeKind kind, const char16_t* name, std::vector<String> enumNames = {}) {
  auto* info = new TTypeInfo;
  info->Kind = kind;
  info->Name = name;
  info->EnumNames = std::move(enumNames);
  return info;
}

[[noreturn]] void RaiseBadType(PPropInfo prop) {
  throw EPropertyConvertError(u"Invalid property type: " + (prop->PropType ? prop->PropType->Name : String()));
}

[[noreturn]] void RaiseReadOnly(PPropInfo prop) {
  throw EPropertyError(u"Property " + prop->Name + u" is read-only");
}

[[noreturn]] void RaiseBadElement(StringView name) {
  throw EPropertyConvertError(u"Invalid property element: " + String(name));
}

bool IsOrdinalKind(TTypeKind kind) {
  return kind == tkInteger || kind == tkChar || kind == tkWChar || kind == tkEnumeration || kind == tkSet ||
         kind == tkInt64 || kind == tkClass;
}

TTypeKind KindOf(PPropInfo prop) { return prop->PropType ? prop->PropType->Kind : tkUnknown; }

bool IsStringKind(TTypeKind kind) {
  return kind == tkString || kind == tkLString || kind == tkWString || kind == tkUString;
}

bool IsBooleanType(PTypeInfo type) { return type == TypeInfoBoolean(); }

PPropInfo FindLocked(TRttiRegistry& r, TClass cls, StringView name) {
  for (TClass c = cls; c != nullptr; c = c->Parent) {
    auto it = r.Classes.find(c);
    if (it == r.Classes.end()) continue;
    for (const TPropInfo& p : it->second->Properties)
      if (SameAsciiText(p.Name, name)) return &p;
  }
  return nullptr;
}

PPropInfo Require(const TObject& instance, StringView name) {
  PPropInfo prop = GetPropInfo(&instance, name);
  if (prop == nullptr) throw EPropertyError(u"Property " + String(name) + u" does not exist");
  return prop;
}

}  // namespace

PTypeInfo TypeInfoInteger() {
  static PTypeInfo info = MakeBuiltIn(tkInteger, u"Integer");
  return info;
}
PTypeInfo TypeInfoInt64() {
  static PTypeInfo info = MakeBuiltIn(tkInt64, u"Int64");
  return info;
}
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

PTypeInfo ClassTypeInfo(TClass cls) {
  TRttiRegistry& r = TheRegistry();
  std::unique_lock<std::shared_mutex> guard(r.Lock);
  std::unique_ptr<TTypeInfo>& slot = r.ClassTypes[cls];
  if (!slot) {
    slot = std::make_unique<TTypeInfo>();
    slot->Kind = tkClass;
    slot->Name = cls ? cls->ClassName() : String(u"TObject");
    slot->ClassType = cls;
  }
  return slot.get();
}

void RegisterPublished(TClass cls, std::vector<TPropInfo> properties, std::vector<TClass> attributes) {
  if (cls == nullptr) throw EArgumentException(u"No class to register");
  for (size_t i = 0; i < properties.size(); ++i) {
    if (properties[i].Name.empty() || properties[i].PropType == nullptr)
      throw EArgumentException(u"A published property of " + cls->ClassName() + u" has no name or type");
    for (size_t j = 0; j < i; ++j)
      if (SameAsciiText(properties[i].Name, properties[j].Name))
        throw EArgumentException(u"Property " + properties[i].Name + u" of " + cls->ClassName() + u" declared twice");
  }
  auto entry = std::make_unique<ClassEntry>();
  entry->Properties = std::move(properties);
  entry->Attributes = std::move(attributes);
  TRttiRegistry& r = TheRegistry();
  std::unique_lock<std::shared_mutex> guard(r.Lock);
  r.Classes[cls] = std::move(entry);
}

void UnregisterPublished(TClass cls) {
  TRttiRegistry& r = TheRegistry();
  std::unique_lock<std::shared_mutex> guard(r.Lock);
  r.Classes.erase(cls);
}

bool HasTypeInfo(TClass cls) {
  TRttiRegistry& r = TheRegistry();
  std::shared_lock<std::shared_mutex> guard(r.Lock);
  for (TClass c = cls; c != nullptr; c = c->Parent)
    if (r.Classes.count(c) != 0) return true;
  return false;
}

PPropInfo GetPropInfo(TClass cls, StringView name) {
  TRttiRegistry& r = TheRegistry();
  std::shared_lock<std::shared_mutex> guard(r.Lock);
  return FindLocked(r, cls, name);
}

PPropInfo GetPropInfo(const TObject* instance, StringView name) {
  return instance == nullptr ? nullptr : GetPropInfo(instance->ClassType(), name);
}

std::vector<PPropInfo> GetPropList(TClass cls) {
  std::vector<TClass> chain;
  for (TClass c = cls; c != nullptr; c = c->Parent) chain.insert(chain.begin(), c);
  TRttiRegistry& r = TheRegistry();
  std::shared_lock<std::shared_mutex> guard(r.Lock);
  std::vector<PPropInfo> list;
  for (TClass c : chain) {
    auto it = r.Classes.find(c);
    if (it == r.Classes.end()) continue;
    for (const TPropInfo& p : it->second->Properties) {
      bool known = false;
      for (PPropInfo q : list) known = known || SameAsciiText(q->Name, p.Name);
      if (!known) list.push_back(FindLocked(r, cls, p.Name));
    }
  }
  return list;
}

std::vector<TClass> GetClassAttributes(TClass cls) {
  TRttiRegistry& r = TheRegistry();
  std::shared_lock<std::shared_mutex> guard(r.Lock);
  auto it = r.Classes.find(cls);
  return it == r.Classes.end() ? std::vector<TClass>() : it->second->Attributes;
}

String GetEnumName(PTypeInfo typeInfo, Integer value) {
  if (typeInfo == nullptr || typeInfo->Kind != tkEnumeration || value < 0 ||
      static_cast<size_t>(value) >= typeInfo->EnumNames.size())
    return String();
  return typeInfo->EnumNames[static_cast<size_t>(value)];
}

Integer GetEnumValue(PTypeInfo typeInfo, StringView name) {
  if (typeInfo == nullptr || typeInfo->Kind != tkEnumeration) return -1;
  for (size_t i = 0; i < typeInfo->EnumNames.size(); ++i)
    if (SameAsciiText(typeInfo->EnumNames[i], name)) return static_cast<Integer>(i);
  return -1;
}

String SetToString(PTypeInfo setType, Int64 value, bool brackets) {
  String text;
  const PTypeInfo elements = setType ? setType->CompType : nullptr;
  if (elements != nullptr)
    for (size_t i = 0; i < elements->EnumNames.size() && i < 64; ++i)
      if ((static_cast<UInt64>(value) >> i) & 1u) {
        if (!text.empty()) text += u',';
        text += elements->EnumNames[i];
      }
  return brackets ? u"[" + text + u"]" : text;
}

Int64 StringToSet(PTypeInfo setType, StringView text) {
  const PTypeInfo elements = setType ? setType->CompType : nullptr;
  String body = Trimmed(text);
  if (!body.empty() && body.front() == u'[') body.erase(0, 1);
  if (!body.empty() && body.back() == u']') body.pop_back();
  UInt64 value = 0;
  size_t start = 0;
  while (start <= body.size()) {
    size_t comma = body.find(u',', start);
    if (comma == String::npos) comma = body.size();
    const String name = Trimmed(StringView(body).substr(start, comma - start));
    if (!name.empty()) {
      const Integer ordinal = GetEnumValue(elements, name);
      if (ordinal < 0 || ordinal >= 64) RaiseBadElement(name);
      value |= UInt64{1} << ordinal;
    }
    start = comma + 1;
  }
  return static_cast<Int64>(value);
}

Int64 GetOrdProp(const TObject& instance, PPropInfo prop) {
  if (!prop->GetOrd || !IsOrdinalKind(KindOf(prop))) RaiseBadType(prop);
  return prop->GetOrd(instance);
}

void SetOrdProp(TObject& instance, PPropInfo prop, Int64 value) {
  if (!prop->GetOrd || !IsOrdinalKind(KindOf(prop))) RaiseBadType(prop);
  if (!prop->SetOrd) RaiseReadOnly(prop);
  if (KindOf(prop) == tkClass) return SetObjectProp(instance, prop, reinterpret_cast<TObject*>(static_cast<intptr_t>(value)));
  prop->SetOrd(instance, value);
}

String GetStrProp(const TObject& instance, PPropInfo prop) {
  if (!prop->GetStr || !IsStringKind(KindOf(prop))) RaiseBadType(prop);
  return prop->GetStr(instance);
}

void SetStrProp(TObject& instance, PPropInfo prop, const String& value) {
  if (!prop->GetStr || !IsStringKind(KindOf(prop))) RaiseBadType(prop);
  if (!prop->SetStr) RaiseReadOnly(prop);
  prop->SetStr(instance, value);
}

Double GetFloatProp(const TObject& instance, PPropInfo prop) {
  if (!prop->GetFloat || KindOf(prop) != tkFloat) RaiseBadType(prop);
  return prop->GetFloat(instance);
}

void SetFloatProp(TObject& instance, PPropInfo prop, Double value) {
  if (!prop->GetFloat || KindOf(prop) != tkFloat) RaiseBadType(prop);
  if (!prop->SetFloat) RaiseReadOnly(prop);
  prop->SetFloat(instance, value);
}

TObject* GetObjectProp(const TObject& instance, PPropInfo prop) {
  if (!prop->GetOrd || KindOf(prop) != tkClass) RaiseBadType(prop);
  return reinterpret_cast<TObject*>(static_cast<intptr_t>(prop->GetOrd(instance)));
}

void SetObjectProp(TObject& instance, PPropInfo prop, TObject* value) {
  if (!prop->GetOrd || KindOf(prop) != tkClass) RaiseBadType(prop);
  if (!prop->SetOrd) RaiseReadOnly(prop);
  if (value != nullptr && prop->PropType->ClassType != nullptr && !value->InheritsFrom(prop->PropType->ClassType))
    RaiseBadType(prop);
  prop->SetOrd(instance, static_cast<Int64>(reinterpret_cast<intptr_t>(value)));
}

String GetEnumProp(const TObject& instance, PPropInfo prop) {
  if (KindOf(prop) != tkEnumeration) RaiseBadType(prop);
  return GetEnumName(prop->PropType, static_cast<Integer>(GetOrdProp(instance, prop)));
}

void SetEnumProp(TObject& instance, PPropInfo prop, StringView value) {
  if (KindOf(prop) != tkEnumeration) RaiseBadType(prop);
  const Integer ordinal = GetEnumValue(prop->PropType, Trimmed(value));
  if (ordinal < 0) RaiseBadElement(value);
  SetOrdProp(instance, prop, ordinal);
}

String GetSetProp(const TObject& instance, PPropInfo prop, bool brackets) {
  if (KindOf(prop) != tkSet) RaiseBadType(prop);
  return SetToString(prop->PropType, GetOrdProp(instance, prop), brackets);
}

void SetSetProp(TObject& instance, PPropInfo prop, StringView value) {
  if (KindOf(prop) != tkSet) RaiseBadType(prop);
  SetOrdProp(instance, prop, StringToSet(prop->PropType, value));
}

std::any GetMethodProp(const TObject& instance, PPropInfo prop) {
  if (!prop->GetMethod || KindOf(prop) != tkMethod) RaiseBadType(prop);
  return prop->GetMethod(instance);
}

void SetMethodProp(TObject& instance, PPropInfo prop, const std::any& value) {
  if (!prop->GetMethod || KindOf(prop) != tkMethod) RaiseBadType(prop);
  if (!prop->SetMethod) RaiseReadOnly(prop);
  prop->SetMethod(instance, value);
}

Variant GetVariantProp(const TObject& instance, PPropInfo prop) {
  if (!prop->GetVariant || KindOf(prop) != tkVariant) RaiseBadType(prop);
  return prop->GetVariant(instance);
}

void SetVariantProp(TObject& instance, PPropInfo prop, const Variant& value) {
  if (!prop->GetVariant || KindOf(prop) != tkVariant) RaiseBadType(prop);
  if (!prop->SetVariant) RaiseReadOnly(prop);
  prop->SetVariant(instance, value);
}

Variant GetPropValue(const TObject& instance, StringView name, bool preferStrings) {
  PPropInfo prop = Require(instance, name);
  switch (KindOf(prop)) {
    case tkInteger:
    case tkChar:
    case tkWChar:
      return Variant(static_cast<Integer>(GetOrdProp(instance, prop)));
    case tkInt64:
      return Variant(GetOrdProp(instance, prop));
    case tkEnumeration:
      if (IsBooleanType(prop->PropType)) return Variant(GetOrdProp(instance, prop) != 0);
      if (preferStrings) return Variant(GetEnumProp(instance, prop));
      return Variant(static_cast<Integer>(GetOrdProp(instance, prop)));
    case tkSet:
      if (preferStrings) return Variant(GetSetProp(instance, prop));
      return Variant(GetOrdProp(instance, prop));
    case tkFloat:
      return Variant(GetFloatProp(instance, prop));
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      return Variant(GetStrProp(instance, prop));
    case tkVariant:
      return GetVariantProp(instance, prop);
    case tkClass:
      return Variant(GetOrdProp(instance, prop));
    default:
      RaiseBadType(prop);
  }
}

void SetPropValue(TObject& instance, StringView name, const Variant& value) {
  PPropInfo prop = Require(instance, name);
  switch (KindOf(prop)) {
    case tkInteger:
    case tkChar:
    case tkWChar:
      return SetOrdProp(instance, prop, value.AsInteger());
    case tkInt64:
      return SetOrdProp(instance, prop, value.AsInt64());
    case tkEnumeration:
      if (value.VarType() == varBoolean) return SetOrdProp(instance, prop, value.AsBoolean() ? 1 : 0);
      if (VarIsStr(value)) return SetEnumProp(instance, prop, value.AsString());
      return SetOrdProp(instance, prop, value.AsInteger());
    case tkSet:
      if (VarIsStr(value)) return SetSetProp(instance, prop, value.AsString());
      return SetOrdProp(instance, prop, value.AsInt64());
    case tkFloat:
      return SetFloatProp(instance, prop, value.AsDouble());
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      return SetStrProp(instance, prop, value.AsString());
    case tkVariant:
      return SetVariantProp(instance, prop, value);
    default:
      RaiseBadType(prop);
  }
}

}  // namespace vcl
