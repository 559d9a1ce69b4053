// The key index (business::TQvIndex) against a model: entries of a key and a data reference, kept
// in the order they were added until the index is built, then in key order (the key compare of the
// index's key type), equal keys by data reference; a build may nest and sorts once at its end; the
// position of the last search or walk, which deletes do not move. A unique index refuses a key it
// holds once built, and a build that met a key twice leaves it empty and unbuilt. Entries whose key
// and reference both compare equal may stand in either order: the model checks the index's order
// and then takes it over. Steps the index checks internally (searching an unbuilt index, walking
// without a position, changing the key type or the duplicate rule at the wrong time, a build closed
// that was never opened) are drawn and left out there.
#include <algorithm>

#include "ModelCheck.h"
#include "base/Utf.h"
#include "business/KeyIndexes.h"

namespace keyindex_model {

using namespace modelcheck;
using business::TQvIndex;
using A = const TArgs&;

const std::vector<std::u16string>& Keys() {
  static const std::vector<std::u16string> values{u"A", u"a", u"B", u"AB", u"10", u"9", u"", u"-1"};
  return values;
}
const std::vector<qrl::TQvKeyDataType>& KeyTypes() {
  static const std::vector<qrl::TQvKeyDataType> values{qrl::ktString, qrl::ktASCIIString, qrl::ktInteger,
                                                       qrl::ktFloat};
  return values;
}
const char* KeyTypeName(int AI) {
  static const char* const names[] = {"qrl::ktString", "qrl::ktASCIIString", "qrl::ktInteger",
                                      "qrl::ktFloat"};
  return names[AI];
}
constexpr int kRefs = 4;
const std::u16string& KeyAt(int AI) { return Keys()[static_cast<size_t>(AI)]; }
std::string Text(const std::u16string& AText) { return vcl::StringToUtf8(AText); }
std::string Lit(const std::u16string& AText) { return Literal(AText); }
std::string FlagsText(int AFlags) {
  return AFlags == 0   ? "0"
         : AFlags == 1 ? "qrl::sfPartial"
         : AFlags == 2 ? "qrl::sfApprox"
                       : "qrl::sfPartial | qrl::sfApprox";
}

struct TEntry {
  std::u16string Key;
  int64_t Ref = 0;
  bool operator==(const TEntry&) const = default;
};

/// Records what Iterate hands out.
struct TRecorder {
  std::vector<TEntry> Seen;
  std::vector<vcl::Integer> Positions;
  void Visit(vcl::String& AKey, int64_t& ADataRef, const void*, vcl::Integer AWaitWinPos) {
    Seen.push_back({AKey, ADataRef});
    Positions.push_back(AWaitWinPos);
  }
};

std::string EntriesText(const std::vector<TEntry>& AEntries) {
  std::string s;
  for (const TEntry& e : AEntries) s += "\"" + Text(e.Key) + "\"/" + std::to_string(e.Ref) + " ";
  return s;
}

class TIndexSubject : public TSubject {
 public:
  TIndexSubject() : Index(false) {}

  TQvIndex Index;

  // ---- the model
  std::vector<TEntry> Entries;
  bool Built = false;
  int Building = 0;
  bool Dups = true;       // the rule in force
  bool SavedDups = true;  // the rule a build restores
  int KeyType = 0;        // place in KeyTypes()
  int Position = -1;

  /// The key compare of the current key type (the index's own: the compare functions of the key
  /// types are not this check's subject).
  int Cmp(const std::u16string& AA, const std::u16string& AB) {
    return static_cast<int>(Index.KeyCompare(AA, AB));
  }
  bool Partial(int AFlags) { return (AFlags & qrl::sfPartial) != 0 && KeyType < 2; }
  int Before(const TEntry& AA, const TEntry& AB) {
    const int c = Cmp(AA.Key, AB.Key);
    return c != 0 ? c : AA.Ref < AB.Ref ? -1 : AA.Ref > AB.Ref ? 1 : 0;
  }
  /// After a sort: the index must hold the model's entries in key order (equal keys by reference);
  /// entries equal in both may stand in any order, which the model then takes over.
  void TakeSortedOrder() {
    const std::vector<TEntry> real = RealEntries();
    for (size_t i = 1; i < real.size(); ++i)
      if (Before(real[i - 1], real[i]) > 0) Mismatch("not in key order", EntriesText({real[i - 1], real[i]}));
    auto byText = [](const TEntry& AA, const TEntry& AB) {
      return std::tie(AA.Key, AA.Ref) < std::tie(AB.Key, AB.Ref);
    };
    std::vector<TEntry> a = Entries, b = real;
    std::sort(a.begin(), a.end(), byText);
    std::sort(b.begin(), b.end(), byText);
    if (a != b) Mismatch("entries changed by the sort", EntriesText(Entries) + "/ " + EntriesText(real));
    Entries = real;
  }
  std::vector<TEntry> RealEntries() {
    TRecorder r;
    Index.Iterate(business::TQvIndexIterateProc(&r, &TRecorder::Visit), false, nullptr);
    return r.Seen;
  }
  /// The first entry whose key (its first characters, as long as AKey, with APartial) compares
  /// equal; with AApprox and none, the first whose key compares greater; -1 when none.
  int Search(const std::u16string& AKey, bool APartial, bool AApprox) {
    auto cmp = [&](const TEntry& AE) {
      return Cmp(APartial && AE.Key.size() > AKey.size() ? AE.Key.substr(0, AKey.size()) : AE.Key, AKey);
    };
    for (size_t i = 0; i < Entries.size(); ++i)
      if (cmp(Entries[i]) == 0) return static_cast<int>(i);
    if (AApprox)
      for (size_t i = 0; i < Entries.size(); ++i)
        if (cmp(Entries[i]) > 0) return static_cast<int>(i);
    return -1;
  }
  /// Adds as AddKey does; false when a unique built index holds the key.
  bool ModelAdd(const std::u16string& AKey, int64_t ARef) {
    if (!Built) {
      Entries.push_back({AKey, ARef});
      return true;
    }
    if (!Dups && Search(AKey, false, false) >= 0) return false;
    size_t at = 0;
    while (at < Entries.size() && Before(Entries[at], {AKey, ARef}) < 0) ++at;
    Entries.insert(Entries.begin() + static_cast<std::ptrdiff_t>(at), {AKey, ARef});
    return true;
  }
  /// Deletes as DeleteKey does (the index is built).
  bool ModelDelete(const std::u16string& AKey, int64_t ARef) {
    for (size_t i = 0; i < Entries.size(); ++i)
      if (Cmp(Entries[i].Key, AKey) == 0 && Entries[i].Ref == ARef) {
        Entries.erase(Entries.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
      }
    return false;
  }

  std::vector<std::string> Observe() override {
    std::vector<std::string> lines;
    lines.push_back(std::string("State: built=") + (Index.Builded() ? "1" : "0") +
                    " duplicates=" + (Index.GetAllowDuplicates() ? "1" : "0") +
                    " keytype=" + std::to_string(static_cast<int>(Index.GetKeyDataType())) + " position=" +
                    std::to_string(Index.Position()) + " count=" + std::to_string(Index.Count()));
    lines.push_back("Entries: " + EntriesText(RealEntries()));
    TRecorder down;
    Index.Iterate(business::TQvIndexIterateProc(&down, &TRecorder::Visit), true, nullptr);
    std::reverse(down.Seen.begin(), down.Seen.end());
    lines.push_back("Descending, reversed: " + EntriesText(down.Seen));
    return lines;
  }
  std::vector<std::string> Expected() override {
    std::vector<std::string> lines;
    lines.push_back(std::string("State: built=") + (Built ? "1" : "0") + " duplicates=" + (Dups ? "1" : "0") +
                    " keytype=" + std::to_string(static_cast<int>(KeyTypes()[static_cast<size_t>(KeyType)])) +
                    " position=" + std::to_string(Position) + " count=" + std::to_string(Entries.size()));
    lines.push_back("Entries: " + EntriesText(Entries));
    lines.push_back("Descending, reversed: " + EntriesText(Entries));
    return lines;
  }

  /// What a search or walk gave against the model's answer (AAt the entry, -1 none).
  void CheckFound(const std::string& AWhat, int AAt, bool AResult, const vcl::String& AKey, int64_t ARef,
                  bool AKeyShown = true) {
    Check<bool>(AWhat + " answered", AAt >= 0, AResult);
    const TEntry want = AAt >= 0 ? Entries[static_cast<size_t>(AAt)] : TEntry{u"", -1};
    Check<int64_t>(AWhat + " gave the reference", want.Ref, ARef);
    if (AKeyShown) Check<std::string>(AWhat + " gave the key", Text(want.Key), Text(AKey));
  }
};

using S = TIndexSubject;

std::vector<TOperation<S>> Operations() {
  const int keys = static_cast<int>(Keys().size());
  return {
      {"BeginBuild",
       3,
       {},
       [](S& AS, A) {
         if (AS.Built) return;  // asserted
         if (AS.Building++ == 0) {
           AS.SavedDups = AS.Dups;
           AS.Dups = true;
         }
         AS.MustDo([&] { AS.Index.BeginBuild(); });
       },
       [](A) { return std::string("if (!index.Builded()) index.BeginBuild();"); }},
      {"EndBuild",
       3,
       {},
       [](S& AS, A) {
         if (AS.Built || AS.Building == 0) return;  // asserted, or no build to close
         if (--AS.Building > 0) {
           AS.MustDo([&] { AS.Index.EndBuild(); });
           return;
         }
         AS.Dups = AS.SavedDups;
         bool twice = false;
         for (size_t i = 0; i < AS.Entries.size() && !AS.Dups; ++i)
           for (size_t k = i + 1; k < AS.Entries.size(); ++k)
             if (AS.Cmp(AS.Entries[i].Key, AS.Entries[k].Key) == 0) twice = true;
         if (twice) {
           AS.Entries.clear();
           AS.Position = -1;
           AS.MustRefuseAfterModel([&] { AS.Index.EndBuild(); });
           return;
         }
         AS.Built = true;
         AS.MustDo([&] { AS.Index.EndBuild(); });
         AS.TakeSortedOrder();
       },
       [](A) { return std::string("if (Building(index)) index.EndBuild();"); }},
      {"AddKey",
       10,
       {keys, kRefs},
       [](S& AS, A AArgs) {
         const std::u16string& key = KeyAt(AArgs[0]);
         if (!AS.ModelAdd(key, AArgs[1])) {
           AS.MustRefuse([&] { AS.Index.AddKey(key, AArgs[1]); });
           return;
         }
         AS.MustDo([&] { AS.Index.AddKey(key, AArgs[1]); });
         if (AS.Built) AS.TakeSortedOrder();
       },
       [](A AArgs) {
         return "index.AddKey(" + Lit(KeyAt(AArgs[0])) + ", " + std::to_string(AArgs[1]) + ");";
       }},
      {"SeekKey",
       4,
       {keys},
       [](S& AS, A AArgs) {
         if (!AS.Built) return;  // asserted
         const std::u16string& key = KeyAt(AArgs[0]);
         const int at = AS.Search(key, false, false);
         if (at >= 0) AS.Position = at;
         int64_t ref = 99;
         bool r = false;
         AS.MustDo([&] { r = AS.Index.SeekKey(key, ref); });
         AS.CheckFound("SeekKey", at, r, u"", ref, false);
       },
       [](A AArgs) { return "if (index.Builded()) index.SeekKey(" + Lit(KeyAt(AArgs[0])) + ", ref);"; }},
      {"SeekKeyEx",
       4,
       {keys, 4},
       [](S& AS, A AArgs) {
         if (!AS.Built) return;  // asserted
         const std::u16string& key = KeyAt(AArgs[0]);
         const int at = AS.Search(key, AS.Partial(AArgs[1]), (AArgs[1] & qrl::sfApprox) != 0);
         if (at >= 0) AS.Position = at;
         int64_t ref = 99;
         vcl::String found = u"?";
         bool r = false;
         AS.MustDo(
             [&] { r = AS.Index.SeekKeyEx(key, found, ref, static_cast<qrl::TQvSeekFlags>(AArgs[1])); });
         AS.CheckFound("SeekKeyEx", at, r, found, ref);
       },
       [](A AArgs) {
         return "if (index.Builded()) index.SeekKeyEx(" + Lit(KeyAt(AArgs[0])) + ", found, ref, " +
                FlagsText(AArgs[1]) + ");";
       }},
      {"SeekNextKey",
       3,
       {keys, 4},
       [](S& AS, A AArgs) {
         if (AS.Position < 0) return;  // asserted
         const std::u16string& key = KeyAt(AArgs[0]);
         int at = -1;
         if (AS.Position < static_cast<int>(AS.Entries.size()) - 1) {
           at = ++AS.Position;
           if ((AArgs[1] & qrl::sfApprox) == 0) {
             std::u16string k = AS.Entries[static_cast<size_t>(at)].Key;
             if (AS.Partial(AArgs[1]) && k.size() > key.size()) k = k.substr(0, key.size());
             if (AS.Cmp(key, k) != 0) at = -1;
           }
         }
         int64_t ref = 99;
         vcl::String found = u"?";
         bool r = false;
         AS.MustDo(
             [&] { r = AS.Index.SeekNextKey(key, found, ref, static_cast<qrl::TQvSeekFlags>(AArgs[1])); });
         AS.CheckFound("SeekNextKey", at, r, found, ref);
       },
       [](A AArgs) {
         return "if (index.Position() >= 0) index.SeekNextKey(" + Lit(KeyAt(AArgs[0])) + ", found, ref, " +
                FlagsText(AArgs[1]) + ");";
       }},
      {"FirstOrLastKey",
       3,
       {2},
       [](S& AS, A AArgs) {
         const int n = static_cast<int>(AS.Entries.size());
         AS.Position = n == 0 ? -1 : AArgs[0] == 0 ? 0 : n - 1;
         int64_t ref = 99;
         vcl::String key = u"?";
         bool r = false;
         AS.MustDo([&] { r = AArgs[0] == 0 ? AS.Index.FirstKey(key, ref) : AS.Index.LastKey(key, ref); });
         AS.CheckFound(AArgs[0] == 0 ? "FirstKey" : "LastKey", AS.Position, r, key, ref);
       },
       [](A AArgs) {
         return std::string(AArgs[0] == 0 ? "index.FirstKey(key, ref);" : "index.LastKey(key, ref);");
       }},
      {"NextOrPrevKey",
       6,
       {2},
       [](S& AS, A AArgs) {
         if (AS.Position < 0) return;  // asserted
         const int n = static_cast<int>(AS.Entries.size());
         int at = -1;
         if (AArgs[0] == 0 && AS.Position < n - 1) at = ++AS.Position;
         // Deletes leave the position where it was, also beyond the last entry: a step back from
         // just past the end comes to the last entry, from further out it finds none.
         if (AArgs[0] == 1 && AS.Position > 0 && AS.Position <= n) at = --AS.Position;
         int64_t ref = 99;
         vcl::String key = u"?";
         bool r = false;
         AS.MustDo([&] { r = AArgs[0] == 0 ? AS.Index.NextKey(key, ref) : AS.Index.PrevKey(key, ref); });
         AS.CheckFound(AArgs[0] == 0 ? "NextKey" : "PrevKey", at, r, key, ref);
       },
       [](A AArgs) {
         return std::string(AArgs[0] == 0 ? "if (index.Position() >= 0) index.NextKey(key, ref);"
                                          : "if (index.Position() >= 0) index.PrevKey(key, ref);");
       }},
      {"DeleteKey",
       4,
       {keys, kRefs},
       [](S& AS, A AArgs) {
         if (!AS.Built) return;  // an unsorted index cannot be searched (asserted)
         const std::u16string& key = KeyAt(AArgs[0]);
         const bool deleted = AS.ModelDelete(key, AArgs[1]);
         bool r = false;
         AS.MustDo([&] { r = AS.Index.DeleteKey(key, AArgs[1]); });
         Check<bool>("DeleteKey answered", deleted, r);
       },
       [](A AArgs) {
         return "if (index.Builded()) index.DeleteKey(" + Lit(KeyAt(AArgs[0])) + ", " +
                std::to_string(AArgs[1]) + ");";
       }},
      {"ChangeKey",
       3,
       {keys, kRefs, keys},
       [](S& AS, A AArgs) {
         if (!AS.Built) return;  // an unsorted index cannot be searched (asserted)
         const std::u16string& key = KeyAt(AArgs[0]);
         const std::u16string& to = KeyAt(AArgs[2]);
         auto run = [&] { return AS.Index.ChangeKey(key, AArgs[1], to); };
         // A pair the index does not hold answers false; a unique index refuses a new key that
         // another entry holds, before anything is removed.
         int pair = -1, held = 0;
         for (size_t i = 0; i < AS.Entries.size(); ++i) {
           const TEntry& e = AS.Entries[i];
           if (pair < 0 && AS.Cmp(e.Key, key) == 0 && e.Ref == AArgs[1])
             pair = static_cast<int>(i);
           else if (AS.Cmp(e.Key, to) == 0)
             ++held;
         }
         if (!AS.Dups && pair >= 0 && held > 0) {
           AS.MustRefuse([&] { run(); });
           return;
         }
         const bool changed = AS.ModelDelete(key, AArgs[1]);
         if (changed) AS.ModelAdd(to, AArgs[1]);
         bool r = false;
         AS.MustDo([&] { r = run(); });
         Check<bool>("ChangeKey answered", changed, r);
         AS.TakeSortedOrder();
       },
       [](A AArgs) {
         return "if (index.Builded()) index.ChangeKey(" + Lit(KeyAt(AArgs[0])) + ", " +
                std::to_string(AArgs[1]) + ", " + Lit(KeyAt(AArgs[2])) + ");";
       }},
      {"Clear",
       1,
       {2},
       [](S& AS, A AArgs) {
         AS.Entries.clear();
         AS.Built = false;
         AS.Position = -1;
         if (AArgs[0] == 1) {
           if (AS.Building > 0) AS.Dups = AS.SavedDups;
           AS.Building = 0;
         }
         AS.MustDo([&] {
           if (AArgs[0] == 0)
             AS.Index.Clear();
           else
             AS.Index.AbortBuild();
         });
       },
       [](A AArgs) { return std::string(AArgs[0] == 0 ? "index.Clear();" : "index.AbortBuild();"); }},
      {"SetAllowDuplicates",
       2,
       {2},
       [](S& AS, A AArgs) {
         if (AS.Building > 0) return;  // asserted
         AS.Dups = AArgs[0] == 1;
         AS.MustDo([&] { AS.Index.SetAllowDuplicates(AArgs[0] == 1); });
       },
       [](A AArgs) {
         return std::string("if (!Building(index)) index.SetAllowDuplicates(") +
                (AArgs[0] ? "true" : "false") + ");";
       }},
      {"SetKeyDataType",
       2,
       {static_cast<int>(KeyTypes().size())},
       [](S& AS, A AArgs) {
         if (AS.Building > 0 || AS.Built) return;  // asserted
         AS.KeyType = AArgs[0];
         AS.MustDo([&] { AS.Index.SetKeyDataType(KeyTypes()[static_cast<size_t>(AArgs[0])]); });
       },
       [](A AArgs) {
         return std::string("if (!Building(index) && !index.Builded()) index.SetKeyDataType(") +
                KeyTypeName(AArgs[0]) + ");";
       }},
  };
}

const char* const kPreamble =
    "business::TQvIndex index(false);\n"
    "vcl::String key, found;\n"
    "int64_t ref = 0;\n"
    "// Building(index): a build is open";

const TRegistration kKeyIndex{MakeCheck<TIndexSubject>("keyindex", 300, 40, kPreamble, Operations())};

}  // namespace keyindex_model
