// The moniker package (business::TQvMonikerPackage) with its indexes, against a model: entries under
// cookies that are never given twice, each with an OID and either no keys or the two keys of the
// package's definition (Code, a text that may repeat; Amount, an integer that is unique, where no
// empty value is filed); the OID
// index (unique, exact) and the two key indexes, each holding (key, cookie) in key order and then
// cookie order. An index is built when first asked for, and every change keeps the built ones
// current; a change a unique index refuses is refused as a whole and leaves the package as it was
// (a refused add burns its cookie), and a build that meets an OID twice leaves the package
// unindexed. The moniker window holds at most three monikers and trims back
// to one, keeping a moniker the caller still holds. What the check reads asks for every index, so
// each index is built from the step after the package is indexed; one that cannot be built (a
// unique key met twice) is asked again after every step. Printed steps are for the Packages
// fixture of tests/business/MonikerPackagesTest.cpp.
#include <algorithm>
#include <map>
#include <optional>

#include "ModelCheck.h"
#include "base/Utf.h"
#include "business/CollectionDoubles.h"
#include "business/MonikerPackages.h"

namespace package_model {

using namespace modelcheck;
using business::TQvIndex;

const std::vector<std::u16string>& Oids() {
  static const std::vector<std::u16string> values{u"1", u"2", u"3", u"4", u"5", u"6"};
  return values;
}
const std::vector<std::u16string>& Codes() {
  static const std::vector<std::u16string> values{u"", u"a", u"A", u"b", u"ab"};
  return values;
}
const std::vector<std::u16string>& Amounts() {
  static const std::vector<std::u16string> values{u"", u"1", u"2", u"10", u"01", u"-3"};
  return values;
}
/// The keys the business object of an OID gives (PopulateKeys, AddMoniker).
std::vector<std::u16string> ObjectKeys(const std::u16string& AOID) {
  static const std::map<std::u16string, std::vector<std::u16string>> keys{
      {u"1", {u"a", u"1"}}, {u"2", {u"B", u"2"}},   {u"3", {u"b", u"10"}},
      {u"4", {u"", u"01"}}, {u"5", {u"ab", u"-3"}}, {u"6", {u"A", u"2"}}};
  return keys.at(AOID);
}

std::string Text(const std::u16string& AText) { return vcl::StringToUtf8(AText); }

constexpr int kIndexes = 3;  // the OID index and the two key indexes

/// An index of the model: its entries and whether they are built.
struct TModelIndex {
  bool Active = false;
  std::vector<std::pair<std::u16string, long>> Entries;
};

struct TEntry {
  std::u16string OID;
  std::vector<std::u16string> Keys;  // empty: no keys
};

class TPackageSubject : public TSubject {
 public:
  TPackageSubject() {
    business::test::AddKeys(Package.GetKeysDefinition(), {{u"Code", u"A.Code", business::ktString, 0},
                                                          {u"Amount", u"A.Amount", business::ktInteger,
                                                           business::KeyFlag(business::kfUnique)}});
    Package.MaxMonikers = 3;
    Package.MinMonikers = 1;
    Package.OnGetBusinessObject = {this, &TPackageSubject::GetObject};
    Order[0] = std::make_unique<TQvIndex>(true);
    Order[0]->SetKeyDataType(business::ktASCIIString);
    Order[1] = std::make_unique<TQvIndex>(false);
    Order[2] = std::make_unique<TQvIndex>(false);
    Order[2]->SetKeyDataType(business::ktInteger);
  }

  business::TQvMonikerPackage Package;
  vcl::IPtr<business::IQvBusinessMoniker> Held;

  // ---- the model
  std::vector<std::optional<TEntry>> Slots;
  bool Indexed = false;
  int IndexCount = 0;
  TModelIndex Indexes[kIndexes];
  std::vector<long> Opened;  // cookies holding a moniker, oldest first
  long HeldCookie = -1;      // the cookie whose moniker the caller holds
  /// Key comparisons as the package's indexes make them (a function of two texts).
  std::unique_ptr<TQvIndex> Order[kIndexes];

  bool Valid(long ACookie) const {
    return ACookie >= 0 && ACookie < static_cast<long>(Slots.size()) && Slots[static_cast<size_t>(ACookie)];
  }
  TEntry& At(long ACookie) { return *Slots[static_cast<size_t>(ACookie)]; }
  /// What an index files an entry under: the OID, or the key (empty without keys).
  std::u16string KeyOf(int AIndex, long ACookie) {
    const TEntry& e = At(ACookie);
    if (AIndex == 0) return e.OID;
    return e.Keys.empty() ? std::u16string() : e.Keys[static_cast<size_t>(AIndex - 1)];
  }
  bool Same(int AIndex, const std::u16string& AA, const std::u16string& AB) const {
    return Order[AIndex]->KeyCompare(AA, AB) == 0;
  }
  bool Unique(int AIndex) const { return AIndex != 1; }
  /// Whether an index files a key: a unique key index files no empty value.
  bool Files(int AIndex, const std::u16string& AKey) const {
    return AIndex == 0 || !Unique(AIndex) || !AKey.empty();
  }
  /// Moves an entry of a key index from AOld to ANew (filed when it was not, taken out for a value
  /// the index does not file).
  void Move(int AIndex, const std::u16string& AOld, const std::u16string& ANew, long ACookie) {
    Remove(AIndex, AOld, ACookie);
    if (Files(AIndex, ANew)) Indexes[AIndex].Entries.emplace_back(ANew, ACookie);
  }
  /// Whether a unique index holds AKey for a cookie other than ASkip.
  bool Collides(int AIndex, const std::u16string& AKey, long ASkip = -1) const {
    if (!Unique(AIndex)) return false;
    for (const auto& [key, cookie] : Indexes[AIndex].Entries)
      if (cookie != ASkip && Same(AIndex, key, AKey)) return true;
    return false;
  }
  bool Remove(int AIndex, const std::u16string& AKey, long ACookie) {
    auto& entries = Indexes[AIndex].Entries;
    for (auto it = entries.begin(); it != entries.end(); ++it)
      if (it->second == ACookie && Same(AIndex, it->first, AKey)) {
        entries.erase(it);
        return true;
      }
    return false;
  }
  /// Builds an index from every entry; false (left empty and unbuilt) when a unique one meets a key
  /// twice.
  bool Load(int AIndex) {
    TModelIndex& index = Indexes[AIndex];
    index = {};
    for (long c = 0; c < static_cast<long>(Slots.size()); ++c) {
      if (!Valid(c)) continue;
      const std::u16string key = KeyOf(AIndex, c);
      if (!Files(AIndex, key)) continue;
      if (Collides(AIndex, key)) {
        index = {};
        return false;
      }
      index.Entries.emplace_back(key, c);
    }
    index.Active = true;
    return true;
  }
  /// The indexes the check's reading builds.
  void BuildAsked() {
    if (!Indexed) return;
    for (int i = 0; i < IndexCount; ++i)
      if (!Indexes[i].Active) Load(i);
  }
  void Close(long ACookie) { Opened.erase(std::remove(Opened.begin(), Opened.end(), ACookie), Opened.end()); }
  void DropEntry(long ACookie) {
    if (Indexed) {
      if (Indexes[0].Active && Remove(0, At(ACookie).OID, ACookie))
        for (int i = 1; i < IndexCount; ++i)
          if (Indexes[i].Active) Remove(i, KeyOf(i, ACookie), ACookie);
    }
    Close(ACookie);
    if (HeldCookie == ACookie) HeldCookie = -1;
    Slots[static_cast<size_t>(ACookie)].reset();
  }
  /// A moniker made for the entry; the window trimmed (the newest and the held one stay).
  void OpenMoniker(long ACookie) {
    if (std::find(Opened.begin(), Opened.end(), ACookie) == Opened.end()) Opened.push_back(ACookie);
    size_t at = 0;
    if (static_cast<long>(Opened.size()) <= Package.MaxMonikers) return;
    while (at < Opened.size() && static_cast<long>(Opened.size()) > Package.MinMonikers) {
      if (Opened[at] == ACookie || Opened[at] == HeldCookie) {
        ++at;
        continue;
      }
      Opened.erase(Opened.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }

  // ---- the real side
  std::vector<std::string> Observe() override {
    std::vector<std::string> lines;
    lines.push_back("Count: " + std::to_string(Package.Count()));
    lines.push_back("Used: " + std::to_string(Package.UsedItemCount()));
    lines.push_back(std::string("Indexed: ") + (Package.Indexed() ? "yes" : "no"));
    lines.push_back("IndexCount: " + std::to_string(Package.IndexCount()));
    std::string entries;
    for (vcl::Integer c = Package.GetFirstCookie(); c >= 0; c = Package.GetNextCookie(c)) {
      entries += std::to_string(c) + "=" + Text(Package.GetOID(c));
      bool keyless = false;
      try {
        keyless = Package.GetKey(c, 2).empty();  // an entry with keys has two
      } catch (const vcl::Exception&) {
      }
      if (!keyless) entries += "[" + Text(Package.GetKey(c, 0)) + "|" + Text(Package.GetKey(c, 1)) + "]";
      entries += " ";
    }
    lines.push_back("Entries: " + entries);
    std::string opened;
    for (vcl::Integer c : Package.Opened())
      opened += std::to_string(c) + (Package.HoldsMoniker(c) ? " " : "? ");
    lines.push_back("Monikers: " + opened);
    if (Package.Indexed())
      for (vcl::Integer i = 0; i < Package.IndexCount(); ++i) {
        std::string text;
        try {
          business::TQvPackageIndex* index = Package.GetIndex(i);
          vcl::String key;
          int64_t ref;
          for (bool ok = index->FirstKey(key, ref); ok; ok = index->NextKey(key, ref))
            text += "(" + Text(key) + "," + std::to_string(ref) + ") ";
        } catch (const vcl::Exception&) {
          text = "not built";
        }
        lines.push_back("Index " + std::to_string(i) + ": " + text);
      }
    return lines;
  }
  std::vector<std::string> Expected() override {
    BuildAsked();
    std::vector<std::string> lines;
    lines.push_back("Count: " + std::to_string(Slots.size()));
    lines.push_back("Used: " + std::to_string(std::count_if(Slots.begin(), Slots.end(),
                                                            [](const auto& AS) { return AS.has_value(); })));
    lines.push_back(std::string("Indexed: ") + (Indexed ? "yes" : "no"));
    lines.push_back("IndexCount: " + std::to_string(IndexCount));
    std::string entries;
    for (long c = 0; c < static_cast<long>(Slots.size()); ++c) {
      if (!Valid(c)) continue;
      const TEntry& e = At(c);
      entries += std::to_string(c) + "=" + Text(e.OID);
      if (!e.Keys.empty()) entries += "[" + Text(e.Keys[0]) + "|" + Text(e.Keys[1]) + "]";
      entries += " ";
    }
    lines.push_back("Entries: " + entries);
    std::string opened;
    for (long c : Opened) opened += std::to_string(c) + " ";
    lines.push_back("Monikers: " + opened);
    if (Indexed)
      for (int i = 0; i < IndexCount; ++i) {
        std::string text;
        if (!Indexes[i].Active) {
          text = "not built";
        } else {
          auto entries = Indexes[i].Entries;
          std::stable_sort(entries.begin(), entries.end(), [&](const auto& AA, const auto& AB) {
            const vcl::Integer c = Order[i]->KeyCompare(AA.first, AB.first);
            return c != 0 ? c < 0 : AA.second < AB.second;
          });
          for (const auto& [key, cookie] : entries)
            text += "(" + Text(key) + "," + std::to_string(cookie) + ") ";
        }
        lines.push_back("Index " + std::to_string(i) + ": " + text);
      }
    return lines;
  }

 private:
  void GetObject(const vcl::String& AOID, vcl::IPtr<business::IQvBusinessObject>& AObject) {
    auto o = vcl::New<business::test::TKeyedObjectDouble>();
    o->OID = AOID;
    for (const std::u16string& k : ObjectKeys(AOID)) o->Keys.push_back(k);
    AObject = vcl::IPtr<business::IQvBusinessObject>(o.get());
  }
};

using S = TPackageSubject;
using A = const TArgs&;

std::string Lit(const std::u16string& AText) { return Literal(AText); }

/// Adds an entry on the model: the OID first (a unique index refuses a present OID), then the keys
/// into the built key indexes (AKeys empty: the empty key into those that take repeated keys).
/// False when refused (the cookie is burned).
bool ModelAdd(S& AS, const std::u16string& AOID, const std::vector<std::u16string>& AKeys) {
  const long cookie = static_cast<long>(AS.Slots.size());
  if (AS.Indexed) {
    AS.BuildAsked();
    if (!AS.Indexes[0].Active || AS.Collides(0, AOID)) {
      AS.Slots.emplace_back();
      return false;
    }
    for (int i = 1; i < AS.IndexCount; ++i) {
      const std::u16string key = AKeys.empty() ? std::u16string() : AKeys[static_cast<size_t>(i - 1)];
      if (!AS.Indexes[i].Active || !AS.Files(i, key)) continue;
      if (AS.Collides(i, key)) {
        AS.Slots.emplace_back();
        for (int j = 1; j < i; ++j)  // what was filed goes again
          if (AS.Indexes[j].Active)
            AS.Remove(j, AKeys.empty() ? u"" : AKeys[static_cast<size_t>(j - 1)], cookie);
        return false;
      }
      AS.Indexes[i].Entries.emplace_back(key, cookie);
    }
    AS.Indexes[0].Entries.emplace_back(AOID, cookie);
  }
  AS.Slots.push_back(TEntry{AOID, AKeys});
  return true;
}

std::vector<TOperation<S>> Operations() {
  const int oids = static_cast<int>(Oids().size());
  const int codes = static_cast<int>(Codes().size());
  const int amounts = static_cast<int>(Amounts().size());
  return {
      {"AddOID",
       4,
       {oids},
       [](S& AS, A AArgs) {
         const std::u16string& oid = Oids()[static_cast<size_t>(AArgs[0])];
         vcl::Integer cookie = -1;
         if (!ModelAdd(AS, oid, {})) {
           AS.MustRefuseAfterModel([&] { AS.Package.Add(oid); });
           return;
         }
         AS.MustDo([&] { cookie = AS.Package.Add(oid); });
         Check<long>("the new cookie", static_cast<long>(AS.Slots.size()) - 1, cookie);
       },
       [](A AArgs) {
         return "package.Add(vcl::String(" + Lit(Oids()[static_cast<size_t>(AArgs[0])]) + "));";
       }},
      {"AddRow",
       6,
       {oids, codes, amounts, 3},
       [](S& AS, A AArgs) {
         const std::u16string& oid = Oids()[static_cast<size_t>(AArgs[0])];
         const std::vector<std::u16string> keys{Codes()[static_cast<size_t>(AArgs[1])],
                                                Amounts()[static_cast<size_t>(AArgs[2])]};
         std::vector<vcl::String> row{keys[0], keys[1]};
         row.insert(row.begin() + AArgs[3], oid);
         vcl::Integer cookie = -1;
         if (!ModelAdd(AS, oid, keys)) {
           AS.MustRefuseAfterModel([&] { AS.Package.Add(row, AArgs[3]); });
           return;
         }
         AS.MustDo([&] { cookie = AS.Package.Add(row, AArgs[3]); });
         Check<long>("the new cookie", static_cast<long>(AS.Slots.size()) - 1, cookie);
       },
       [](A AArgs) {
         std::vector<std::string> row{Lit(Codes()[static_cast<size_t>(AArgs[1])]),
                                      Lit(Amounts()[static_cast<size_t>(AArgs[2])])};
         row.insert(row.begin() + AArgs[3], Lit(Oids()[static_cast<size_t>(AArgs[0])]));
         return "package.Add({" + row[0] + ", " + row[1] + ", " + row[2] + "}, " + std::to_string(AArgs[3]) +
                ");";
       }},
      {"AddMoniker",
       2,
       {oids},
       [](S& AS, A AArgs) {
         const std::u16string& oid = Oids()[static_cast<size_t>(AArgs[0])];
         auto object = vcl::New<business::test::TKeyedObjectDouble>();
         object->OID = oid;
         for (const std::u16string& k : ObjectKeys(oid)) object->Keys.push_back(k);
         const vcl::IPtr<business::IQvBusinessMoniker> moniker = object->CreateMoniker();
         const long cookie = static_cast<long>(AS.Slots.size());
         AS.BuildAsked();
         const bool oidTaken = AS.Indexed && AS.Collides(0, oid);
         if (!ModelAdd(AS, oid, ObjectKeys(oid))) {
           if (!oidTaken) {  // the entry held the moniker while its keys were asked for
             AS.OpenMoniker(cookie);
             AS.Close(cookie);
           }
           AS.MustRefuseAfterModel([&] { AS.Package.Add(moniker); });
           return;
         }
         AS.MustDo([&] { AS.Package.Add(moniker); });
         AS.OpenMoniker(cookie);
       },
       [](A AArgs) {
         return "package.Add(ObjectOf(" + Lit(Oids()[static_cast<size_t>(AArgs[0])]) + ")->CreateMoniker());";
       }},
      {"Delete",
       3,
       {8},
       [](S& AS, A AArgs) {
         const long c = AArgs[0];
         AS.BuildAsked();
         const bool refuse = !AS.Valid(c) || (AS.Indexed && !AS.Indexes[0].Active);
         AS.Attempt(refuse, [&] { AS.Package.Delete(c); });
         if (!refuse) AS.DropEntry(c);
       },
       [](A AArgs) { return "package.Delete(" + std::to_string(AArgs[0]) + ");"; }},
      {"Clear",
       1,
       {},
       [](S& AS, A) {
         AS.MustDo([&] { AS.Package.Clear(); });
         AS.Slots.clear();
         AS.Opened.clear();
         AS.HeldCookie = -1;
         if (!AS.Indexed) AS.IndexCount = 0;
         for (TModelIndex& i : AS.Indexes) i = {};
         AS.Indexed = false;
       },
       [](A) { return std::string("package.Clear();"); }},
      {"SetOID",
       3,
       {8, oids},
       [](S& AS, A AArgs) {
         const long c = AArgs[0];
         const std::u16string& oid = Oids()[static_cast<size_t>(AArgs[1])];
         auto real = [&] { AS.Package.SetOID(c, oid); };
         if (!AS.Valid(c)) return AS.MustRefuse(real);
         if (AS.At(c).OID == oid) return AS.MustDo(real);
         if (AS.Indexed) {
           if (!AS.Indexes[0].Active || AS.Collides(0, oid, c)) return AS.MustRefuse(real);
           AS.Remove(0, AS.At(c).OID, c);
           AS.Indexes[0].Entries.emplace_back(oid, c);
         }
         AS.MustDo(real);
         AS.At(c).OID = oid;
         AS.Close(c);
         if (AS.HeldCookie == c) AS.HeldCookie = -1;
       },
       [](A AArgs) {
         return "package.SetOID(" + std::to_string(AArgs[0]) + ", " +
                Lit(Oids()[static_cast<size_t>(AArgs[1])]) + ");";
       }},
      {"SetKey",
       4,
       {8, 3, amounts},
       [](S& AS, A AArgs) {
         const long c = AArgs[0];
         const int k = AArgs[1];
         const std::u16string value =
             (k == 0 ? Codes()
                     : Amounts())[static_cast<size_t>(AArgs[2]) % (k == 0 ? Codes() : Amounts()).size()];
         auto real = [&] { AS.Package.SetKey(c, k, value); };
         if (!AS.Valid(c) || AS.At(c).Keys.empty() || k >= 2) return AS.MustRefuse(real);
         std::u16string& key = AS.At(c).Keys[static_cast<size_t>(k)];
         if (key == value) return AS.MustDo(real);
         const int i = k + 1;
         if (AS.Indexed && i < AS.IndexCount && AS.Indexes[i].Active) {
           if (AS.Files(i, value) && AS.Collides(i, value, c)) return AS.MustRefuse(real);
           AS.Move(i, key, value, c);
         }
         AS.MustDo(real);
         key = value;
       },
       [](A AArgs) {
         const int k = AArgs[1];
         const auto& values = k == 0 ? Codes() : Amounts();
         return "package.SetKey(" + std::to_string(AArgs[0]) + ", " + std::to_string(k) + ", " +
                Lit(values[static_cast<size_t>(AArgs[2]) % values.size()]) + ");";
       }},
      {"PopulateKeys",
       2,
       {8},
       [](S& AS, A AArgs) {
         // The entry's object gives its keys; a key index moves the entry to them (one that did not
         // hold it takes it).
         const long c = AArgs[0];
         auto real = [&] { AS.Package.PopulateKeys(c, false); };
         if (!AS.Valid(c)) return AS.MustRefuse(real);
         const std::vector<std::u16string> keys = ObjectKeys(AS.At(c).OID);
         AS.BuildAsked();
         AS.OpenMoniker(c);  // the object is asked through the entry's moniker
         if (AS.Indexed) {
           for (size_t k = 0; k < keys.size(); ++k) {
             const int i = static_cast<int>(k) + 1;
             if (i < AS.IndexCount && AS.Indexes[i].Active && AS.Files(i, keys[k]) &&
                 AS.Collides(i, keys[k], c)) {
               AS.MustRefuseAfterModel(real);
               return;
             }
           }
           for (size_t k = 0; k < keys.size(); ++k) {
             const int i = static_cast<int>(k) + 1;
             if (i >= AS.IndexCount || !AS.Indexes[i].Active) continue;
             const std::u16string old = AS.KeyOf(i, c);
             if (old == keys[k]) continue;
             AS.Move(i, old, keys[k], c);
           }
         }
         AS.MustDo(real);
         AS.At(c).Keys = keys;
       },
       [](A AArgs) { return "package.PopulateKeys(" + std::to_string(AArgs[0]) + ", false);"; }},
      {"RebuildIndexes",
       3,
       {},
       [](S& AS, A) {
         for (TModelIndex& i : AS.Indexes) i = {};
         AS.IndexCount = kIndexes;
         AS.Indexed = true;
         if (!AS.Load(0)) {  // an OID met twice: the package stays unindexed
           AS.Indexed = false;
           return AS.MustRefuseAfterModel([&] { AS.Package.RebuildIndexes(); });
         }
         AS.MustDo([&] { AS.Package.RebuildIndexes(); });
       },
       [](A) { return std::string("package.RebuildIndexes();"); }},
      {"DeactivateIndexes",
       1,
       {},
       [](S& AS, A) {
         AS.MustDo([&] { AS.Package.DeactivateIndexes(); });
         AS.Indexed = false;
       },
       [](A) { return std::string("package.DeactivateIndexes();"); }},
      {"GetIndex",
       1,
       {5},
       [](S& AS, A AArgs) {
         const int i = AArgs[0] - 1;
         AS.BuildAsked();
         const bool refuse = !AS.Indexed || i < 0 || i >= AS.IndexCount || !AS.Indexes[i].Active;
         AS.Attempt(refuse, [&] { AS.Package.GetIndex(i); });
       },
       [](A AArgs) { return "package.GetIndex(" + std::to_string(AArgs[0] - 1) + ");"; }},
      {"GetMoniker",
       3,
       {8, 2},
       [](S& AS, A AArgs) {
         const long c = AArgs[0];
         const bool hold = AArgs[1] == 1;
         AS.Attempt(!AS.Valid(c), [&] {
           vcl::IPtr<business::IQvBusinessMoniker> m = AS.Package.GetMoniker(c);
           if (hold) AS.Held = m;
         });
         if (!AS.Valid(c)) return;
         AS.OpenMoniker(c);
         if (hold) AS.HeldCookie = c;
       },
       [](A AArgs) {
         return std::string(AArgs[1] ? "held = " : "") + "package.GetMoniker(" + std::to_string(AArgs[0]) +
                ");";
       }},
      {"Release",
       1,
       {},
       [](S& AS, A) {
         AS.MustDo([&] { AS.Held = nullptr; });
         AS.HeldCookie = -1;
       },
       [](A) { return std::string("held = nullptr;"); }},
  };
}

const char* const kPreamble =
    "TwoKeys(true);  // Code (text), Amount (integer, unique)\n"
    "package.MaxMonikers = 3;\n"
    "package.MinMonikers = 1;\n"
    "vcl::IPtr<IQvBusinessMoniker> held;  // objects[oid]->Keys as ObjectKeys in package_model.cpp";

const TRegistration kPackage{MakeCheck<TPackageSubject>("package", 1200, 50, kPreamble, Operations())};

}  // namespace package_model
