// An in-memory repository store for the tests, reached as the client storage (IQvComStorage) or as a
// session's ReposStorage. Keys and values keep their insertion order; names compare ignoring ASCII case.
// Every call is logged ("OpenKey \A", "ReadData X", ...) and single keys can be made to refuse opening.
// A service factory hands out the shared storage over a store, and a fixture base loads the
// descriptor units that the class descriptors need, once per test suite.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "backend/Context.h"
#include "backend/Descriptor.h"
#include "backend/PersistDescriptor.h"
#include "backend/ServiceFactory.h"
#include "backend/iComStorage.h"
#include "base/Classes.h"
#include "base/SysUtils.h"
#include "core/Params.h"
#include "core/Persistent.h"

namespace backend::test {

// A tree of keys for each root, plus one current position made of FRoot and FPath. The position
// belongs to the store and not to a storage, so storages over the same store move each other's
// current key.
class TMemoryStore {
 public:
  struct TValue {
    vcl::String Name;
    vcl::Variant Data;
    TQvStorageDataType Type;
  };
  // Sub-keys are held by pointer, so a TNode keeps its address while its siblings come and go.
  // Values lie in the vector itself; a pointer to one holds only until a value is added to the
  // node or removed from it.
  struct TNode {
    vcl::String Name;
    std::vector<std::unique_ptr<TNode>> Keys;
    std::vector<TValue> Values;

    TNode* Child(const vcl::String& AName) const {
      for (const auto& k : Keys)
        if (vcl::SameText(k->Name, AName)) return k.get();
      return nullptr;
    }
    TValue* Value(const vcl::String& AName) {
      for (auto& v : Values)
        if (vcl::SameText(v.Name, AName)) return &v;
      return nullptr;
    }
  };

  // The storage doubles add to this list in the order of their calls. What a test does on the
  // store directly is not recorded.
  std::vector<vcl::String> Calls;
  /// Paths ("\A\B", as Path() gives them) whose opening fails.
  std::set<vcl::String> Refused;
  /// Paths whose reading fails half-way: an open that reaches one stands on it and raises.
  std::set<vcl::String> Broken;
  // Makes RemoveKey answer false before it looks for the key, so nothing in the tree changes.
  bool RefuseDelete = false;
  vcl::TGUID Timestamp{};

  // Arrays are sorted out first, so an array counts as binary whatever its elements are. A variant
  // type without a case of its own gives qvUnknown.
  static TQvStorageDataType TypeOf(const vcl::Variant& AV) {
    if (vcl::VarIsArray(AV)) return TQvStorageDataType::qvBinary;
    switch (vcl::VarType(AV)) {
      case vcl::varBoolean: return TQvStorageDataType::qvBoolean;
      case vcl::varCurrency: return TQvStorageDataType::qvCurrency;
      case vcl::varDate: return TQvStorageDataType::qvDateTime;
      case vcl::varDouble: return TQvStorageDataType::qvFloat;
      case vcl::varInteger: return TQvStorageDataType::qvInteger;
      case vcl::varString: return TQvStorageDataType::qvAnsiString;
      case vcl::varUString:
      case vcl::varOleStr: return TQvStorageDataType::qvString;
      default: return TQvStorageDataType::qvUnknown;
    }
  }

  // ---- navigation ----

  void SetRoot(TQvRootKey ARoot) {
    // The number of the root is the index into FRoots and has to lie between 0 and 3. Choosing a
    // root also goes to its top.
    FRoot = static_cast<size_t>(ARoot);
    FPath.clear();
  }
  vcl::String Path() const {
    vcl::String s;
    for (const auto& n : FPath) s += u"\\" + n;
    return s.empty() ? vcl::String(u"\\") : s;
  }
  /// Opens AKey (absolute or relative), creating missing keys with ACreate. A failure leaves the current
  /// key as it was.
  bool Open(const vcl::String& AKey, bool ACreate) {
    // The walk starts at the root with the full path, even for a relative key. FPath is replaced
    // only at the end, which keeps the current key on a refusal. Keys created on the way stay,
    // though: with "\A\B" refused, creating it still leaves a new A.
    std::vector<vcl::String> path = Resolve(AKey);
    vcl::String text;
    TNode* node = &FRoots[FRoot];
    // The loop below does not run for the top key, so its refusal is checked here. Refusing "\"
    // does not stop the opening of keys below it.
    if (path.empty() && Refused.count(u"\\")) return false;
    for (const auto& name : path) {
      // The path is built from the names as the caller wrote them and looked up in the sets as it
      // is, without SameText. A test has to enter a path in the spelling that the code under test
      // uses.
      text += u"\\" + name;
      if (Refused.count(text)) return false;
      if (Broken.count(text)) {
        // The distance from the start of the vector is the index of the name reached. For "\A\B\C"
        // with "\A\B" broken it is 1, so FPath becomes A, B before the error is raised.
        FPath.assign(path.begin(), path.begin() + (&name - path.data()) + 1);
        throw vcl::Exception(u"The key " + text + u" cannot be read");
      }
      TNode* next = node->Child(name);
      if (!next) {
        if (!ACreate) return false;
        node->Keys.push_back(std::make_unique<TNode>());
        node->Keys.back()->Name = name;
        next = node->Keys.back().get();
      }
      node = next;
    }
    FPath = std::move(path);
    return true;
  }
  // Looks up a key without creating it or moving to it, and pays no heed to Refused and Broken, so
  // a test can look at keys that cannot be opened. An empty key gives the current one.
  TNode* Find(const vcl::String& AKey) {
    TNode* node = &FRoots[FRoot];
    for (const auto& name : Resolve(AKey)) {
      node = node->Child(name);
      if (!node) return nullptr;
    }
    return node;
  }
  // The node is looked up anew from the path each time, so no pointer to a deleted node is kept.
  // The current key must still exist: leave a key before deleting it or one above it.
  TNode& Current() { return *Find(vcl::String(u"\\").append(JoinPath())); }
  void Up() {
    if (!FPath.empty()) FPath.pop_back();
  }
  /// Deletes the key AName (a sub-key name or a path, absolute or relative).
  bool RemoveKey(const vcl::String& AName) {
    // Deletes the key with everything below it. A missing parent or key gives false, and so does
    // the top itself, which has no name to be found by.
    if (RefuseDelete) return false;
    vcl::String parentPath = AName, name = AName;
    while (!name.empty() && name.back() == u'\\') name.pop_back();
    const size_t slash = name.rfind(u'\\');
    if (slash != vcl::String::npos) {
      // The backslash stays on the parent's path. For "\A" the parent is then "\", the top, and
      // not an empty text, which below stands for the current key. "\A\B" splits into "\A\" and
      // "B".
      parentPath = name.substr(0, slash + 1);
      name = name.substr(slash + 1);
    } else {
      parentPath.clear();
    }
    TNode* parent = parentPath.empty() ? &Current() : Find(parentPath);
    if (!parent) return false;
    auto& keys = parent->Keys;
    for (auto it = keys.begin(); it != keys.end(); ++it)
      if (vcl::SameText((*it)->Name, name)) {
        // Erasing makes the iterator invalid, so the loop is left at once. The node owns its
        // sub-keys, and they go with it.
        keys.erase(it);
        return true;
      }
    return false;
  }

  /// Gives the key AOldName (a sub-key name or a path, absolute or relative) the name ANewName, as a
  /// storage renames a key in place: a current key at or below it follows it to its new name.
  bool RenameKey(const vcl::String& AOldName, const vcl::String& ANewName) {
    const std::vector<vcl::String> path = Resolve(AOldName);
    // A path that resolves to no names is the top, which cannot be renamed; a missing key ends the
    // same way.
    TNode* node = path.empty() ? nullptr : Find(u"\\" + JoinNames(path));
    if (!node) return false;
    TNode* parent = path.size() == 1 ? &FRoots[FRoot] : Find(u"\\" + JoinNames({path.begin(), path.end() - 1}));
    // A sibling that already has the new name blocks the renaming. The comparison ignores case, so
    // a change of nothing but case finds the key itself and is turned down too.
    if (parent->Child(ANewName)) return false;
    node->Name = ANewName;
    // The current key is kept as names, so a renamed key on its path has to be changed there as
    // well, or Current would no longer find it. With "\A\B\C" current, renaming "\A\B" to D gives
    // "\A\D\C".
    if (FPath.size() >= path.size() &&
        std::equal(path.begin(), path.end(), FPath.begin(), [](const vcl::String& AL, const vcl::String& AR) {
          return vcl::SameText(AL, AR);
        }))
      FPath[path.size() - 1] = ANewName;
    return true;
  }

  // ---- values ----

  void Put(const vcl::String& AName, const vcl::Variant& AData) { PutTyped(AName, AData, TypeOf(AData)); }
  // An existing value gets new data and a new type but keeps its place and the spelling of its
  // name. A new one goes to the end, which gives the insertion order.
  void PutTyped(const vcl::String& AName, const vcl::Variant& AData, TQvStorageDataType AType) {
    TNode& node = Current();
    if (TValue* v = node.Value(AName)) {
      v->Data = AData;
      v->Type = AType;
    } else {
      node.Values.push_back({AName, AData, AType});
    }
  }
  // A missing value reads as Unassigned and raises nothing; ValueExists of the storages tells the
  // two cases apart.
  vcl::Variant Get(const vcl::String& AName) {
    TValue* v = Current().Value(AName);
    return v ? v->Data : vcl::Unassigned();
  }
  bool Remove(const vcl::String& AName) {
    auto& values = Current().Values;
    for (auto it = values.begin(); it != values.end(); ++it)
      if (vcl::SameText(it->Name, AName)) {
        values.erase(it);
        return true;
      }
    return false;
  }
  void KeyNames(vcl::TStrings& AList) {
    AList.Clear();
    for (const auto& k : Current().Keys) AList.Add(k->Name);
  }
  void ValueNames(vcl::TStrings& AList) {
    AList.Clear();
    for (const auto& v : Current().Values) AList.Add(v.Name);
  }

  /// Writes AName at an absolute key of a root as an object stream written by AWrite.
  void SeedStream(TQvRootKey ARoot, const vcl::String& AKey, const vcl::String& AName,
                  const std::function<void(core::TQvWriter&)>& AWrite) {
    core::TQvVariantStream s;
    {
      // The inner block destroys the writer before the bytes are taken from the stream, so that
      // nothing it still holds back is missing from them.
      core::TQvWriter w(s, 4096);
      AWrite(w);
    }
    vcl::Variant bytes;
    s.WriteToVariant(bytes);
    Seed(ARoot, AKey, AName, bytes);
  }

  /// Writes a value at an absolute key of a root, creating the key; the current key stays.
  void Seed(TQvRootKey ARoot, const vcl::String& AKey, const vcl::String& AName, const vcl::Variant& AData) {
    // Root and path are saved before SetRoot clears the path, and put back directly instead of by
    // Open, so the way back cannot be refused and creates nothing.
    const size_t root = FRoot;
    const auto path = FPath;
    SetRoot(ARoot);
    Open(AKey, true);
    // With an empty value name only the key is made.
    if (!AName.empty()) Put(AName, AData);
    FRoot = root;
    FPath = path;
  }

 private:
  vcl::String JoinPath() const { return JoinNames(FPath); }
  // The names are joined without a leading backslash, A and B to "A\B". Callers put one in front
  // to get an absolute path.
  static vcl::String JoinNames(const std::vector<vcl::String>& ANames) {
    vcl::String s;
    for (const auto& n : ANames) s += (s.empty() ? u"" : u"\\") + n;
    return s;
  }
  // Gives the full list of names for a key. One that starts with a backslash begins at the top,
  // any other continues the current path: with "\A" current, "B\C" gives A, B, C and "\B\" gives
  // just B. Empty parts are skipped.
  std::vector<vcl::String> Resolve(const vcl::String& AKey) const {
    std::vector<vcl::String> path;
    if (AKey.empty() || AKey.front() != u'\\') path = FPath;
    vcl::String part;
    // The added backslash closes the last part, which would otherwise be left in the variable.
    for (char16_t c : AKey + u"\\") {
      if (c == u'\\') {
        if (!part.empty()) path.push_back(part);
        part.clear();
      } else {
        part += c;
      }
    }
    return path;
  }

  std::array<TNode, 4> FRoots;
  size_t FRoot = 0;
  std::vector<vcl::String> FPath;
};

/// The client storage over a store.
class TComStorageDouble : public vcl::TInterfacedObject, public IQvComStorage, public IQvSharedComStorage {
  VCL_CLASS(TComStorageDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvComStorage, IQvSharedComStorage)
 public:
  explicit TComStorageDouble(std::shared_ptr<TMemoryStore> AStore) : S(std::move(AStore)) {}
  // Public, so a test that holds the storage can reach the store behind it.
  std::shared_ptr<TMemoryStore> S;
  // Switches for one storage only, unlike Refused and Broken, which act on all storages over the
  // store. Those that raise after moving the current key let a test see how the caller copes with
  // a call that failed but took effect.
  bool FailClose = false;
  bool RefuseCloseStorage = false;
  bool FailCloseStorage = false;
  bool FailCloseKey = false;
  bool FailSetRootKey = false;
  /// Runs before ReadValuesEx does anything (a test's way to make it fail).
  std::function<void()> BeforeReadValuesEx;

  // Here and in the one-line methods below the comma operator logs the call first and then gives
  // the answer, so a call is in the log even if the work after it fails.
  vcl::String Get_CurrentMachine() override { return Log(u"Get_CurrentMachine"), u"STROJ"; }
  vcl::String Get_CurrentPath() override { return Log(u"Get_CurrentPath"), S->Path(); }
  vcl::String Get_CurrentUser() override { return Log(u"Get_CurrentUser"), u"uzivatel"; }
  vcl::String Get_FileName() override { return Log(u"Get_FileName"), u"repos.dat"; }
  void Set_RootKey(TQvRootKey ARootKey) override {
    Log(u"Set_RootKey " + vcl::IntToStr(static_cast<int>(ARootKey)));
    S->SetRoot(ARootKey);
    if (FailSetRootKey) throw vcl::Exception(u"The root key cannot be read");  // after switching
  }
  void Close() override {
    Log(u"Close");
    if (FailClose) throw vcl::EInvalidOperation(u"close failed");
  }
  void CloseKey() override {
    Log(u"CloseKey");
    S->Open(u"\\", false);
    if (FailCloseKey) throw vcl::Exception(u"The top key cannot be read");  // after going to the top
  }
  bool CloseStorage() override {
    Log(u"CloseStorage");
    if (RefuseCloseStorage) return false;  // the current key stays
    S->Up();
    if (FailCloseStorage) throw vcl::Exception(u"The parent key cannot be read");  // after going up
    return true;
  }
  bool CreateKey(const vcl::String& AKey) override {
    Log(u"CreateKey " + AKey);
    // Opening is the store's only way to create a key, and it moves there. The old path is opened
    // again afterwards, so the current key stays. A key that already exists also gives true.
    const vcl::String path = S->Path();
    const bool ok = S->Open(AKey, true);
    S->Open(path, false);
    return ok;
  }
  bool DeleteKey(const vcl::String& AKey) override { return Log(u"DeleteKey " + AKey), S->RemoveKey(AKey); }
  bool DeleteValue(const vcl::String& AName) override { return Log(u"DeleteValue " + AName), S->Remove(AName); }
  bool GetDataInfo(const vcl::String& AValueName, vcl::Variant& AValue) override {
    Log(u"GetDataInfo " + AValueName);
    // For a missing value the answer is false and AValue stays as it was. Otherwise it gets the
    // type's number and the same 7 that GetDataSize reports for any value.
    TMemoryStore::TValue* v = S->Current().Value(AValueName);
    if (!v) return false;
    AValue = vcl::VarArrayOf({vcl::Variant(static_cast<int32_t>(v->Type)), vcl::Variant(int32_t{7})});
    return true;
  }
  vcl::Integer GetDataSize(const vcl::String& AValueName) override { return Log(u"GetDataSize " + AValueName), 7; }
  TQvStorageDataType GetDataType(const vcl::String& AValueName) override {
    Log(u"GetDataType " + AValueName);
    TMemoryStore::TValue* v = S->Current().Value(AValueName);
    return v ? v->Type : TQvStorageDataType::qvUnknown;
  }
  bool GetKeyInfo(vcl::Variant& AValue) override {
    Log(u"GetKeyInfo");
    TMemoryStore::TNode& n = S->Current();
    // Only the first and the third element are real, the numbers of sub-keys and of values. The
    // others are constants that a test can recognise by their place.
    AValue = vcl::VarArrayOf({static_cast<int32_t>(n.Keys.size()), 11, static_cast<int32_t>(n.Values.size()), 12, 13});
    return true;
  }
  void GetKeyNames(vcl::TStrings& AStrings) override { Log(u"GetKeyNames"), S->KeyNames(AStrings); }
  void GetValueNames(vcl::TStrings& AStrings) override { Log(u"GetValueNames"), S->ValueNames(AStrings); }
  bool HasSubKeys() override { return Log(u"HasSubKeys"), !S->Current().Keys.empty(); }
  // The look-up ignores Refused and Broken, so a key may exist here and still fail to open.
  bool KeyExists(const vcl::String& AKey) override { return Log(u"KeyExists " + AKey), S->Find(AKey) != nullptr; }
  bool LoadKey(const vcl::String& AFileName) override { return Log(u"LoadKey " + AFileName), true; }
  bool LockKey(bool& AWasUnLocked) override {
    Log(u"LockKey");
    AWasUnLocked = true;
    return true;
  }
  // Like LoadKey, SaveKey and RenameValue, this only logs the call and reports success; the store
  // stays as it is.
  bool MoveKey(const vcl::String& AnOldName, const vcl::String& ANewName, bool) override {
    return Log(u"MoveKey " + AnOldName + u" " + ANewName), true;
  }
  void Open(const vcl::String& AMachineName, const vcl::String& AUserName) override {
    Log(u"Open " + AMachineName + u" " + AUserName);
  }
  bool OpenKey(const vcl::String& AKey, bool ACanCreate) override {
    Log(u"OpenKey " + AKey);
    return S->Open(AKey, ACanCreate);
  }
  vcl::Variant ReadData(const vcl::String& AName) override { return Log(u"ReadData " + AName), S->Get(AName); }
  void ReadValues(const vcl::String& ANames, vcl::Variant& AValues) override {
    Log(u"ReadValues " + ANames);
    AValues = Values(ANames);
  }
  // Opens the key, reads the named values and, unless AStayIn is set, returns to the former key.
  // When the key cannot be opened, AValues is left alone and so is the current key.
  bool ReadValuesEx(const vcl::String& AKey, bool ACanCreate, bool AStayIn, const vcl::String& ANames,
                    vcl::Variant& AValues) override {
    Log(u"ReadValuesEx " + AKey);
    if (BeforeReadValuesEx) BeforeReadValuesEx();
    const vcl::String path = S->Path();
    if (!S->Open(AKey, ACanCreate)) return false;
    AValues = Values(ANames);
    if (!AStayIn) S->Open(path, false);
    return true;
  }
  bool RenameStorage(const vcl::String& AnOldName, const vcl::String& ANewName) override {
    return Log(u"RenameStorage " + AnOldName + u" " + ANewName), S->RenameKey(AnOldName, ANewName);
  }
  bool RenameValue(const vcl::String& AnOldName, const vcl::String& ANewName) override {
    return Log(u"RenameValue " + AnOldName + u" " + ANewName), true;
  }
  bool SaveKey(const vcl::String& AFileName) override { return Log(u"SaveKey " + AFileName), true; }
  bool UnLockKey() override { return Log(u"UnLockKey"), true; }
  bool ValueExists(const vcl::String& AName) override {
    return Log(u"ValueExists " + AName), S->Current().Value(AName) != nullptr;
  }
  void WriteData(const vcl::String& AName, const vcl::Variant& ABuffer) override {
    Log(u"WriteData " + AName);
    S->Put(AName, ABuffer);
  }
  void WriteValues(const vcl::String& ANames, const vcl::Variant& AValues) override {
    Log(u"WriteValues " + ANames);
    PutValues(ANames, AValues);
  }
  // The counterpart of ReadValuesEx, with the same rules for the current key. Nothing is written
  // unless the key could be opened.
  bool WriteValuesEx(const vcl::String& AKey, bool ACanCreate, bool AStayIn, const vcl::String& ANames,
                     const vcl::Variant& AValues) override {
    Log(u"WriteValuesEx " + AKey);
    const vcl::String path = S->Path();
    if (!S->Open(AKey, ACanCreate)) return false;
    PutValues(ANames, AValues);
    if (!AStayIn) S->Open(path, false);
    return true;
  }

 private:
  void Log(const vcl::String& ACall) { S->Calls.push_back(ACall); }
  // Takes a list such as "A;B" apart. The added semicolon closes the last name, and empty parts
  // are dropped, so "A;;B" gives two names and not three.
  static std::vector<vcl::String> Split(const vcl::String& ANames) {
    std::vector<vcl::String> names;
    vcl::String part;
    for (char16_t c : ANames + u";") {
      if (c == u';') {
        if (!part.empty()) names.push_back(part);
        part.clear();
      } else {
        part += c;
      }
    }
    return names;
  }
  // The result has one element for each name, in the same order. A missing value keeps its place
  // as Unassigned, so later values do not move up.
  vcl::Variant Values(const vcl::String& ANames) {
    std::vector<vcl::Variant> values;
    for (const auto& n : Split(ANames)) values.push_back(S->Get(n));
    return vcl::VarArrayOf(std::span<const vcl::Variant>(values));
  }
  void PutValues(const vcl::String& ANames, const vcl::Variant& AValues) {
    const auto names = Split(ANames);
    // Values are matched to names by position, counted from 0, so AValues needs at least as many
    // elements as there are names that are not empty.
    for (size_t i = 0; i < names.size(); ++i) S->Put(names[i], vcl::VarArrayGet(AValues, {static_cast<int>(i)}));
  }
};

/// A session's repository storage over a store.
class TReposStorageDouble : public vcl::TInterfacedObject, public ReposStorage {
  // Works on the same kind of store as TComStorageDouble but through the session's interface, so a
  // test can prepare and check both in the same way.
  VCL_CLASS(TReposStorageDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, ReposStorage)
 public:
  explicit TReposStorageDouble(std::shared_ptr<TMemoryStore> AStore) : S(std::move(AStore)) {}
  std::shared_ptr<TMemoryStore> S;

  bool DeleteKey(const vcl::String& AName) override { return Log(u"DeleteKey " + AName), S->RemoveKey(AName); }
  bool OpenKey(const vcl::String& AKey, bool ACanCreate) override {
    // A " +" in the log marks an opening that may create the key. TComStorageDouble leaves this
    // out, so expected logs differ between the two.
    Log(u"OpenKey " + AKey + (ACanCreate ? u" +" : u""));
    return S->Open(AKey, ACanCreate);
  }
  void CloseKey() override {
    Log(u"CloseKey");
    S->Open(u"\\", false);
  }
  bool KeyExists(const vcl::String& AName) override { return Log(u"KeyExists " + AName), S->Find(AName) != nullptr; }
  vcl::Variant ReadData(const vcl::String& AName) override { return Log(u"ReadData " + AName), S->Get(AName); }
  void DeleteValue(const vcl::String& AName) override {
    Log(u"DeleteValue " + AName);
    // The store's answer is dropped, as this interface returns none. Deleting a missing value
    // passes without a sign.
    S->Remove(AName);
  }
  TQvStorageDataType GetDataType(const vcl::String& AName) override {
    Log(u"GetDataType " + AName);
    TMemoryStore::TValue* v = S->Current().Value(AName);
    return v ? v->Type : TQvStorageDataType::qvUnknown;
  }
  void GetKeyNames(vcl::TStrings& AList) override { Log(u"GetKeyNames"), S->KeyNames(AList); }
  void GetValueNames(vcl::TStrings& AList) override { Log(u"GetValueNames"), S->ValueNames(AList); }
  bool ValueExists(const vcl::String& AName) override {
    return Log(u"ValueExists " + AName), S->Current().Value(AName) != nullptr;
  }
  void WriteData(const vcl::String& AName, const vcl::Variant& AValue) override {
    Log(u"WriteData " + AName);
    S->Put(AName, AValue);
  }
  vcl::String GetCurrentPath() override { return Log(u"GetCurrentPath"), S->Path(); }
  void SetRootKey(TQvRootKey ARoot) override {
    Log(u"SetRootKey " + vcl::IntToStr(static_cast<int>(ARoot)));
    S->SetRoot(ARoot);
  }
  void SetTimestamp(const vcl::TGUID& AValue) override {
    Log(u"SetTimestamp");
    // Kept in the store and not in the storage, so it can still be read when the storage is gone.
    S->Timestamp = AValue;
  }

 private:
  void Log(const vcl::String& ACall) { S->Calls.push_back(ACall); }
};

/// The local storage source and pool of a context: hands out storages over one store and counts them.
class TStoragePoolDouble : public vcl::TInterfacedObject, public LocalStoragePool, public LocalStorageSource {
  VCL_CLASS(TStoragePoolDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, LocalStoragePool, LocalStorageSource)
 public:
  explicit TStoragePoolDouble(std::shared_ptr<TMemoryStore> AStore) : FStore(std::move(AStore)) {}
  // Comparing the two numbers shows whether the storages handed out were also given back.
  int HandedOut = 0, TakenBack = 0;
  // The newest storage, kept so that a test can set its failure switches after the code under test
  // has fetched it. The reference also keeps that storage alive.
  vcl::IPtr<TComStorageDouble> Last;
  // Each call makes a new storage, yet all of them share the keys, the current position and the
  // call log of the one store.
  vcl::IPtr<IQvComStorage> Get() override {
    ++HandedOut;
    Last = vcl::New<TComStorageDouble>(FStore);
    return Last;
  }
  // A returned storage is only counted. It is neither closed nor handed out again.
  void Put(const vcl::IPtr<IQvComStorage>&) override { ++TakenBack; }
  // Source and pool are the same object, so registering it as the source is enough for a context
  // to reach the pool.
  vcl::IPtr<LocalStoragePool> GetLocalStoragePool() override { return vcl::IPtr<LocalStoragePool>(this); }

 private:
  std::shared_ptr<TMemoryStore> FStore;
};

/// Hands out the shared storage (CLSID_SharedComStorage) over AStore, a store of its own, so that
/// tests see which storage was written; nothing else.
class TSharedFactoryDouble : public vcl::TInterfacedObject, public BackendServiceFactory {
  VCL_CLASS(TSharedFactoryDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, BackendServiceFactory)
 public:
  explicit TSharedFactoryDouble(std::shared_ptr<TMemoryStore> AStore) : FStore(std::move(AStore)) {}
  vcl::IPtr<vcl::IInterface> CreateObject(const vcl::TGUID& ACLSID) override {
    // Any other class identifier gets a null pointer and no error.
    if (ACLSID != CLSID_SharedComStorage) return nullptr;
    return vcl::IPtr<IQvComStorage>(vcl::New<TComStorageDouble>(FStore));
  }

 private:
  std::shared_ptr<TMemoryStore> FStore;
};

/// A test suite whose tests write and read persistence class descriptors: the parameter, descriptor
/// and persistence descriptor units are loaded before its first test and unloaded after its last.
class DescriptorUnitsTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, not for each test. The parameter unit comes first and the
  // persistence descriptors last; the teardown takes the two descriptor units down in reverse
  // order. A derived fixture that declares its own version of either function has to call this
  // one.
  static void SetUpTestSuite() {
    core::InitializeParamsUnit();
    InitializeBackendDescriptorUnit();
    InitializeBackendPersistDescriptorUnit();
  }
  static void TearDownTestSuite() {
    FinalizeBackendPersistDescriptorUnit();
    FinalizeBackendDescriptorUnit();
  }
};

}  // namespace backend::test
