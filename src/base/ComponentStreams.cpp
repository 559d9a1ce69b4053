// The class library's binary component stream over the reflection registry.
#include "base/ComponentStreams.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/Rtti.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"

namespace vcl {

namespace {

// The deepest nesting of collections a stream may have. ReadCollection compares before it counts
// itself in, so 32 levels are read and the 33rd is refused; this bounds the recursion a stream can
// cause.
constexpr Integer kMaxDepth = 32;

/// The registrations of classes that stream as sub-objects, entered by the layers above; each runs
/// once, before the first property is written or read after it was entered.
struct BuiltInRegistrations {
  std::mutex Lock;
  // Lets RegisterBuiltIns return without taking Lock in the usual case that nothing is waiting.
  // Changed only while Lock is held, so it cannot end up false with an entry still in Pending.
  std::atomic<bool> HasPending{false};
  std::vector<void (*)()> Pending;
};

// Built on the first call, so a static initializer of another source file can enter a registration
// whatever the order of initialization.
BuiltInRegistrations& TheBuiltIns() {
  static BuiltInRegistrations* registrations = new BuiltInRegistrations;  // entered from static initializers
  return *registrations;
}

// Called at the start of WriteProperties and ReadProperty. The registrations run while Lock is
// held, and the mutex is not recursive, so a registration must neither enter another one nor
// stream an object.
void RegisterBuiltIns() {
  BuiltInRegistrations& r = TheBuiltIns();
  if (!r.HasPending.load(std::memory_order_acquire)) return;
  std::lock_guard lock(r.Lock);
  while (!r.Pending.empty()) {
    void (*registration)() = r.Pending.back();
    // Taken off before it runs, so a registration that throws is not run a second time; those
    // still in the list run on the next call.
    r.Pending.pop_back();
    registration();
  }
  // Cleared only after the last registration has finished. A thread arriving earlier still sees
  // true and waits for the lock instead of streaming with half of the rules entered.
  r.HasPending.store(false, std::memory_order_release);
}

struct RulesRegistry {
  std::shared_mutex Lock;
  std::map<TClass, TStreamingRules> Rules;
};

RulesRegistry& TheRules() {
  static RulesRegistry* registry = new RulesRegistry;  // looked up until the process ends
  return *registry;
}

/// The rules of `cls` itself (not its ancestors); empty rules when it has none.
TStreamingRules OwnRules(TClass ACls) {
  RulesRegistry& r = TheRules();
  std::shared_lock lock(r.Lock);
  auto it = r.Rules.find(ACls);
  // A copy, so the caller runs the rule's functions without holding the lock and a rule may itself
  // call RegisterStreaming or stream other objects.
  return it == r.Rules.end() ? TStreamingRules{} : it->second;
}

/// The nearest class's rule picked by `part`.
template <class Part>
auto NearestRule(TClass ACls, Part APart) -> std::remove_reference_t<decltype(std::declval<TStreamingRules&>().*APart)> {
  for (TClass c = ACls; c; c = c->Parent) {
    TStreamingRules rules = OwnRules(c);
    if (rules.*APart) return rules.*APart;
  }
  return {};
}

/// The nearest class's collection rules (all four parts from one class).
bool CollectionRules(TClass ACls, TStreamingRules& AOut) {
  for (TClass c = ACls; c; c = c->Parent) {
    TStreamingRules rules = OwnRules(c);
    if (rules.IsCollection()) {
      AOut = std::move(rules);
      return true;
    }
  }
  return false;
}

/// A string list streams its lines as the property "Strings": a list of strings.
void DefineStrings(TStrings& AList, TFiler& Filer) {
  // The last argument tells the filer whether there is anything to write: a list without lines has
  // no data.
  Filer.DefineProperty(
      u"Strings",
      [&AList](TReader& R) {
        AList.BeginUpdate();
        // Ends the update also when a read throws, so the list is not left in its updating state.
        // The old lines are gone by then, and those read so far stay.
        TScopeExit end([&] { AList.EndUpdate(); });
        AList.Clear();
        R.ReadListBegin();
        while (!R.EndOfList()) AList.Add(R.ReadString());
        R.ReadListEnd();
      },
      [&AList](TWriter& W) {
        W.WriteListBegin();
        for (Integer i = 0; i < AList.Count(); ++i) W.WriteString(AList.Strings(i));
        W.WriteListEnd();
      },
      AList.Count() > 0);
}

// Serves both directions: a writer is offered every defined property, a reader looks for the one
// named by SetPropName. The chain is gathered from the class upwards and walked backwards, so
// ancestors' rules run before those of descendants.
void RunDefineProperties(TObject& Instance, TFiler& Filer) {
  if (auto* list = dynamic_cast<TStrings*>(&Instance)) DefineStrings(*list, Filer);
  std::vector<TClass> chain;
  for (TClass c = Instance.ClassType(); c; c = c->Parent) chain.push_back(c);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    TStreamingRules rules = OwnRules(*it);
    if (rules.DefineProperties) rules.DefineProperties(Instance, Filer);
  }
}

bool IsBooleanType(PTypeInfo AT) { return AT == TypeInfoBoolean(); }

/// The element names of a set value.
std::vector<String> SetNames(PTypeInfo ASetType, Int64 AValue) {
  std::vector<String> names;
  const PTypeInfo comp = ASetType->CompType;
  for (Integer i = 0; i < 64; ++i)
    if ((static_cast<uint64_t>(AValue) >> i) & 1u) {
      String n = comp ? GetEnumName(comp, i) : String();
      if (n.empty()) throw EWriteError(u"Invalid property value");
      names.push_back(std::move(n));
    }
  return names;
}

// The root of the stream being written or read: components are referred to by name within it.
thread_local TComponent* tRoot = nullptr;
// The collections being read inside one another.
thread_local Integer tDepth = 0;

[[noreturn]] void NoProperty(const String& APath) { throw EReadError(u"Property " + APath + u" does not exist"); }
// Callers rely on this not returning: the code after a check such as "if (!obj) BadValue();" uses
// obj without testing it again.
[[noreturn]] void BadValue() { throw EReadError(u"Invalid property value"); }

/// A reference to AComponent by name, seen from the root: its own name when the root owns it,
/// "Owner.Name" further out; empty for a component without name.
String ReferenceName(const TComponent& AComponent) {
  // Tested before the root is, so a root without a name has no reference either, and WriteProperty
  // then leaves the property out.
  if (AComponent.Name().empty()) return {};
  if (&AComponent == tRoot) return u"Owner";
  if (AComponent.Owner() == tRoot || !AComponent.Owner() || AComponent.Owner()->Name().empty())
    return AComponent.Name();
  return AComponent.Owner()->Name() + u"." + AComponent.Name();
}

// Looks only at the components the root owns directly, comparing names exactly, case included; the
// first match wins. "Owner" means the root even if an owned component has that name.
TComponent* FindReference(const String& AName) {
  if (!tRoot) return nullptr;
  if (AName == u"Owner") return tRoot;
  for (Integer i = 0; i < tRoot->ComponentCount(); ++i) {
    TComponent* c = tRoot->Components(i);
    if (c->Name() == AName) return c;
  }
  return nullptr;
}

// Decides whether to leave a property out before writing its name, because a name must be followed
// by a value. The full name is the path plus the property's own: "Title." and "Caption" give
// "Title.Caption".
void WriteProperty(TWriter& W, TObject& Instance, PPropInfo P) {
  const PTypeInfo t = P->PropType;
  const String name = W.PropPath() + P->Name;
  switch (t->Kind) {
    case tkInteger: case tkChar: case tkWChar: case tkEnumeration: case tkSet: {
      if (!P->SetOrd) return;  // a read-only value cannot be read back
      const Int64 v = GetOrdProp(Instance, P);
      // A value left out is not reset on reading: the object read into keeps what it holds, so
      // both sides match only if it still has the default.
      if (P->Default != TPropInfo::NoDefault && v == P->Default) return;
      W.WriteStr(name);
      if (t->Kind == tkInteger) W.WriteInteger(v);
      else if (t->Kind == tkSet) W.WriteSet(SetNames(t, v));
      else if (IsBooleanType(t)) W.WriteBoolean(v != 0);
      else if (t->Kind == tkEnumeration) {
        const String ident = GetEnumName(t, static_cast<Integer>(v));
        if (ident.empty()) throw EWriteError(u"Invalid property value");
        W.WriteIdent(ident);
      } else {
        W.WriteString(String(1, static_cast<Char>(v)));
      }
      return;
    }
    case tkInt64: {
      if (!P->SetOrd) return;
      const Int64 v = GetOrdProp(Instance, P);
      if (P->Default != TPropInfo::NoDefault && v == P->Default) return;
      W.WriteStr(name);
      W.WriteInteger(v);
      return;
    }
    case tkFloat: {
      if (!P->SetFloat) return;
      const double v = GetFloatProp(Instance, P);
      if (v == 0) return;
      W.WriteStr(name);
      W.WriteFloat(v);
      return;
    }
    case tkString: case tkLString: case tkWString: case tkUString: {
      if (!P->SetStr) return;
      const String v = GetStrProp(Instance, P);
      if (v.empty()) return;
      W.WriteStr(name);
      W.WriteString(v);
      return;
    }
    case tkClass: {
      TObject* obj = GetObjectProp(Instance, P);
      if (!obj) return;
      // Components are written by name and never descended into; any other object is written out
      // in place.
      if (auto* comp = dynamic_cast<TComponent*>(obj)) {
        const String ref = ReferenceName(*comp);
        if (ref.empty()) return;
        W.WriteStr(name);
        W.WriteIdent(ref);
        return;
      }
      const String saved = W.PropPath();
      // Nested objects extend the path further, so it is saved first and put back for the
      // properties that follow.
      W.SetPropPath(name + u".");
      WriteProperties(W, *obj);
      W.SetPropPath(saved);
      TStreamingRules coll;
      if (CollectionRules(obj->ClassType(), coll)) {
        W.WriteStr(name);
        // Names inside a collection are relative to the item, because ReadCollection hands each
        // item to ReadProperty as the instance. With the path kept, an item's "Caption" would be
        // looked up as "Columns.Caption" on the item.
        W.SetPropPath(u"");
        WriteCollection(W, *obj);
        W.SetPropPath(saved);
      }
      return;
    }
    default:
      return;  // Variants and methods are not streamed
  }
}

// The counterpart of WriteProperty. The property's kind decides which value is expected, and a
// property without the needed setter is refused before its value is read.
void ReadValueInto(TReader& R, TObject& Obj, PPropInfo P) {
  const PTypeInfo t = P->PropType;
  switch (t->Kind) {
    case tkInteger: case tkInt64:
      if (!P->SetOrd) BadValue();
      SetOrdProp(Obj, P, t->Kind == tkInteger ? R.ReadInteger() : R.ReadInt64());
      return;
    case tkChar: case tkWChar: {
      if (!P->SetOrd) BadValue();
      const String s = R.ReadString();
      // Exactly one UTF-16 unit is accepted; an empty or longer string is an error, not cut short.
      if (s.size() != 1) BadValue();
      SetOrdProp(Obj, P, s[0]);
      return;
    }
    case tkEnumeration: {
      if (!P->SetOrd) BadValue();
      if (IsBooleanType(t)) return SetOrdProp(Obj, P, R.ReadBoolean() ? 1 : 0);
      const Integer v = GetEnumValue(t, R.ReadIdent());
      if (v < 0) BadValue();
      SetOrdProp(Obj, P, v);
      return;
    }
    case tkSet: {
      if (!P->SetOrd || !t->CompType) BadValue();
      uint64_t bits = 0;
      for (const String& n : R.ReadSet()) {
        const Integer v = GetEnumValue(t->CompType, n);
        // The bound keeps the shift below within the 64 bits of the mask; a negative value means
        // the name is unknown.
        if (v < 0 || v >= 64) BadValue();
        bits |= uint64_t(1) << v;
      }
      SetOrdProp(Obj, P, static_cast<Int64>(bits));
      return;
    }
    case tkFloat:
      if (!P->SetFloat) BadValue();
      SetFloatProp(Obj, P, R.ReadFloat());
      return;
    case tkString: case tkLString: case tkWString: case tkUString:
      if (!P->SetStr) BadValue();
      SetStrProp(Obj, P, R.ReadString());
      return;
    case tkClass: {
      // Only looks at the tag, which ReadCollection or ReadIdent then consumes. A collection is
      // filled in the object the property already holds, so it needs an existing object but no
      // setter; a reference needs the setter.
      const TValueType next = R.NextValue();
      if (next == TValueType::vaCollection) {
        TObject* obj = GetObjectProp(Obj, P);
        if (!obj) BadValue();
        return ReadCollection(R, *obj);
      }
      if (!P->SetOrd) BadValue();
      const String ref = R.ReadIdent();
      // WriteProperty leaves null references out, so this serves streams that spell them out.
      if (ref == u"nil") return SetObjectProp(Obj, P, nullptr);
      TComponent* c = FindReference(ref);
      if (!c) BadValue();
      SetObjectProp(Obj, P, c);
      return;
    }
    default:
      BadValue();
  }
}

// Follows the dotted name one object at a time. For "Title.Caption" the first round finds the dot
// at 5, moves to the object held by "Title" and starts again at 6; the second finds no dot and
// reads the value into "Caption".
void ReadPropertyAt(TReader& R, TObject& Instance, const String& APath) {
  TObject* obj = &Instance;
  size_t start = 0;
  for (;;) {
    const size_t dot = APath.find(u'.', start);
    const String part = APath.substr(start, dot == String::npos ? String::npos : dot - start);
    // Refuses an empty name and forms such as ".A", "A." and "A..B".
    if (part.empty()) NoProperty(APath);
    PPropInfo p = GetPropInfo(obj, part);
    if (dot == String::npos) {
      if (p) return ReadValueInto(R, *obj, p);
      // Not published, so the last part is offered to the defined properties. A published property
      // of the same name therefore takes precedence.
      R.SetPropName(part);
      RunDefineProperties(*obj, R);
      if (!R.PropHandled()) NoProperty(APath);
      return;
    }
    if (!p || p->PropType->Kind != tkClass) NoProperty(APath);
    obj = GetObjectProp(*obj, p);
    // A path may not lead through a component: the writer stores those as references, and going on
    // would change the properties of a different component.
    if (!obj || dynamic_cast<TComponent*>(obj)) NoProperty(APath);
    start = dot + 1;
  }
}

String DisplayName(const TObject& Instance) {
  if (auto* c = dynamic_cast<const TComponent*>(&Instance); c && !c->Name().empty()) return c->Name();
  return Instance.ClassName();
}

}  // namespace

void AddStreamingRegistration(void (*ARegistration)()) {
  if (!ARegistration) throw EArgumentException(u"A registration is needed");
  BuiltInRegistrations& r = TheBuiltIns();
  std::lock_guard lock(r.Lock);
  r.Pending.push_back(ARegistration);
  r.HasPending.store(true, std::memory_order_release);
}

void RegisterStreaming(TClass ACls, TStreamingRules ARules) {
  if (!ACls) throw EArgumentException(u"A class is needed");
  RulesRegistry& r = TheRules();
  std::unique_lock lock(r.Lock);
  // Replaces the whole set of rules; parts left empty in ARules do not keep their earlier
  // functions.
  r.Rules[ACls] = std::move(ARules);
}

void UnregisterStreaming(TClass ACls) {
  RulesRegistry& r = TheRules();
  std::unique_lock lock(r.Lock);
  r.Rules.erase(ACls);
}

void WriteProperties(TWriter& AWriter, TObject& Instance) {
  RegisterBuiltIns();
  // A property without a Stored rule counts as stored.
  for (PPropInfo p : GetPropList(Instance.ClassType()))
    if (!p->Stored || p->Stored(Instance)) WriteProperty(AWriter, Instance, p);
  RunDefineProperties(Instance, AWriter);
}

// Two items give the collection tag, then twice a list begin, the item's properties and a list
// end, then the final list end. An empty collection is the tag and that last end alone.
void WriteCollection(TWriter& AWriter, TObject& ACollection) {
  TStreamingRules rules;
  if (!CollectionRules(ACollection.ClassType(), rules)) throw EWriteError(u"Invalid property value");
  AWriter.WriteValue(TValueType::vaCollection);
  const Integer n = rules.ItemCount(ACollection);
  for (Integer i = 0; i < n; ++i) {
    AWriter.WriteListBegin();
    WriteProperties(AWriter, *rules.Item(ACollection, i));
    AWriter.WriteListEnd();
  }
  AWriter.WriteListEnd();
}

void ReadProperty(TReader& AReader, TObject& Instance) {
  RegisterBuiltIns();
  const String path = AReader.ReadStr();
  // Inside a collection the failure passes through unwrapped, so the message is prefixed once, by
  // the root's property: "Error reading Grid1.Columns: Invalid property value", not once per
  // level.
  if (tDepth > 0) return ReadPropertyAt(AReader, Instance, path);
  try {
    ReadPropertyAt(AReader, Instance, path);
  } catch (const Exception& e) {
    throw EReadError(u"Error reading " + DisplayName(Instance) + u"." + path + u": " + e.Message());
  }
}

void ReadCollection(TReader& AReader, TObject& ACollection) {
  TStreamingRules rules;
  if (!CollectionRules(ACollection.ClassType(), rules)) BadValue();
  if (tDepth >= kMaxDepth) throw EReadError(u"Objects nested too deeply");
  ++tDepth;
  // Also runs when a read throws, so the count is right again by the time the outermost
  // ReadProperty handles the error.
  TScopeExit leave([] { --tDepth; });
  AReader.CheckValue(TValueType::vaCollection);
  // Done only after the tag was checked: a value that is no collection leaves the old items in
  // place.
  rules.ClearItems(ACollection);
  while (!AReader.EndOfList()) {
    const TValueType v = AReader.NextValue();
    if (v == TValueType::vaInt8 || v == TValueType::vaInt16 || v == TValueType::vaInt32)
      AReader.ReadInteger();  // an item index some writers put first; not needed
    AReader.ReadListBegin();
    TObject* item = rules.AddItem(ACollection);
    while (!AReader.EndOfList()) ReadProperty(AReader, *item);
    AReader.ReadListEnd();
  }
  AReader.ReadListEnd();
}

void WriteComponent(TStream& AStream, TComponent& AComponent) {
  TWriter w(AStream, 4096);
  TComponent* savedRoot = tRoot;
  tRoot = &AComponent;
  TScopeExit restore([&] { tRoot = savedRoot; });
  w.WriteSignature();
  w.WriteStr(AComponent.ClassName());
  w.WriteStr(AComponent.Name());
  WriteProperties(w, AComponent);
  // Both ends are needed even though no children are written: ReadComponent expects the end of the
  // properties and then the end of an empty list of children.
  w.WriteListEnd();  // the properties
  w.WriteListEnd();  // the children
  w.FlushBuffer();
}

void ReadComponent(TStream& AStream, TComponent& AInstance) {
  {
    TReader r(AStream, 4096);
    TComponent* savedRoot = tRoot;
    const Integer savedDepth = tDepth;
    tRoot = &AInstance;
    // Starts from zero so that a component read from within a collection of another stream gets
    // the full depth and its own error prefix.
    tDepth = 0;
    TScopeExit restore([&] {
      tRoot = savedRoot;
      tDepth = savedDepth;
    });
    r.ReadSignature();
    const Byte first = static_cast<Byte>(r.NextValue());
    // Optional prefix before the class name. The byte was only looked at, so ReadValue consumes
    // it; with 0xF2 a position follows and is skipped, with 0xF1 none does.
    if ((first & 0xF0) == 0xF0) {  // filer flags: inherited, child position, inline
      r.ReadValue();
      if (first & 0x02) r.ReadInteger();
    }
    const String className = r.ReadStr();
    // Checked before anything in AInstance changes, so a stream of another class leaves it
    // untouched.
    if (!SameText(className, AInstance.ClassName())) throw EReadError(u"Invalid stream format");
    const String name = r.ReadStr();
    if (AInstance.Name().empty() && !name.empty()) AInstance.SetName(name);
    while (!r.EndOfList()) ReadProperty(r, AInstance);
    r.ReadListEnd();
    if (!r.EndOfList()) throw EReadError(u"Invalid stream format");  // children are not streamed
    r.ReadListEnd();
  }
  // Runs after the block above has closed, with the reader gone and the previous root and depth
  // restored, so the rule may stream components itself. It is not reached when reading failed.
  if (auto loaded = NearestRule(AInstance.ClassType(), &TStreamingRules::Loaded)) loaded(AInstance);
}

}  // namespace vcl
