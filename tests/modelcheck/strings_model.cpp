// The string list with data values (qrl::TQvStrings<int>) against a model: entries of a string and a
// value, each value stored at a place that says how old it is (a value added later stands after
// the ones before it; a deleted value's place is closed up; a replacement of every line gives line
// i place i and the empty value). Sorted lists keep their lines in CompareStrings order and refuse
// or ignore an equal line by Duplicates; a sort may put equal lines in any order, so after one the
// model takes the order the list chose once it has checked that the list is sorted and holds the
// same entries. A change handler reads every entry: each change it is told of shows every line with
// its value, and a step that changes the lines tells it once.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "ModelCheck.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "runtime/QvStrings.h"

namespace strings_model {

using namespace modelcheck;
using A = const TArgs&;

const std::vector<std::u16string>& Texts() {
  static const std::vector<std::u16string> values{u"a",   u"A",   u"b",   u"B", u"c",
                                                  u"a=1", u"a=2", u"A=1", u"",  u"a b"};
  return values;
}
const std::vector<std::u16string>& Names() {
  static const std::vector<std::u16string> values{u"a", u"A", u"b", u"x"};
  return values;
}
const std::vector<std::u16string>& ValueTexts() {
  static const std::vector<std::u16string> values{u"", u"1", u"2"};
  return values;
}
constexpr int kValues = 5;   // data values 0 .. 4
constexpr int kIndexes = 7;  // indexes -1 .. 5 where -1 means something, else 0 .. 6

/// A text and the lines it gives (line breaks CR LF, LF or CR; a break at the end adds no line).
struct TLinesText {
  std::u16string Text;
  std::vector<std::u16string> Lines;
};
const std::vector<TLinesText>& LineTexts() {
  static const std::vector<TLinesText> values{{u"a\r\nb\r\nc\r\n", {u"a", u"b", u"c"}},
                                              {u"b\na\nA", {u"b", u"a", u"A"}},
                                              {u"a=1\rb=2\r\n", {u"a=1", u"b=2"}},
                                              {u"", {}},
                                              {u"c\r\nc\r\n", {u"c", u"c"}},
                                              {u"\r\n", {u""}}};
  return values;
}
/// A comma text and its fields (blanks separate too; quotes keep them).
const std::vector<TLinesText>& CommaTexts() {
  static const std::vector<TLinesText> values{{u"a,b,c", {u"a", u"b", u"c"}},
                                              {u"\"a b\",c", {u"a b", u"c"}},
                                              {u"b,a,B", {u"b", u"a", u"B"}},
                                              {u"a,,a", {u"a", u"", u"a"}},
                                              {u"x y", {u"x", u"y"}}};
  return values;
}

std::string Text(const std::u16string& AText) { return vcl::StringToUtf8(AText); }
std::string Lit(const std::u16string& AText) { return Literal(AText); }

/// The list, with the place of each line's value readable (the model follows the places).
class TCheckStrings : public qrl::TQvStrings<int> {
 public:
  size_t StoredAt(vcl::Integer AIndex) {
    return static_cast<size_t>(reinterpret_cast<intptr_t>(Items().Objects(AIndex))) - 1;
  }
};

struct TEntry {
  std::u16string Str;
  int Data = 0;
  size_t Stored = 0;  // the place of its value: the older, the lower
  bool operator==(const TEntry&) const = default;
};

const char* DupName(vcl::TDuplicates AValue) {
  return AValue == vcl::dupIgnore ? "ignore" : AValue == vcl::dupAccept ? "accept" : "error";
}

class TStringsSubject : public TSubject {
 public:
  TStringsSubject() : List(vcl::New<TCheckStrings>()) {
    List->SetOnChange(vcl::TNotifyEvent(this, &TStringsSubject::Changed));
  }

  vcl::IPtr<TCheckStrings> List;
  // What the change handler saw: how often it was told during the step, and the entries it read.
  int Events = 0;
  std::string Seen;

  // ---- the model
  std::vector<TEntry> Entries;
  bool Sorted = false;
  vcl::TDuplicates Dups = vcl::dupIgnore;
  bool CaseSensitive = false;

  int Order(const std::u16string& AA, const std::u16string& AB) const {
    return CaseSensitive ? vcl::AnsiCompareStr(AA, AB) : vcl::AnsiCompareText(AA, AB);
  }
  vcl::Integer Count() const { return static_cast<vcl::Integer>(Entries.size()); }
  bool Valid(vcl::Integer AIndex) const { return AIndex >= 0 && AIndex < Count(); }
  /// The first line equal to AText; -1 when none.
  vcl::Integer IndexOf(const std::u16string& AText) const {
    for (vcl::Integer i = 0; i < Count(); ++i)
      if (Order(Entries[static_cast<size_t>(i)].Str, AText) == 0) return i;
    return -1;
  }
  vcl::Integer IndexOfName(const std::u16string& AName) const {
    for (vcl::Integer i = 0; i < Count(); ++i) {
      const std::u16string& s = Entries[static_cast<size_t>(i)].Str;
      const size_t p = s.find(u'=');
      if (p != std::u16string::npos && Order(s.substr(0, p), AName) == 0) return i;
    }
    return -1;
  }
  vcl::Integer IndexOfData(int AValue) const {
    vcl::Integer best = -1;
    for (vcl::Integer i = 0; i < Count(); ++i) {
      const TEntry& e = Entries[static_cast<size_t>(i)];
      if (e.Data == AValue && (best < 0 || e.Stored < Entries[static_cast<size_t>(best)].Stored)) best = i;
    }
    return best;
  }
  /// Adds a line as AddData does; false when a sorted list refusing duplicates holds it. AIndex gets
  /// the line's index, or -1 when an ignored line gave no definite one.
  bool ModelAdd(const std::u16string& AText, int AData, vcl::Integer& AIndex) {
    AIndex = Count();
    if (Sorted) {
      AIndex = 0;
      while (AIndex < Count() && Order(Entries[static_cast<size_t>(AIndex)].Str, AText) < 0) ++AIndex;
      if (AIndex < Count() && Order(Entries[static_cast<size_t>(AIndex)].Str, AText) == 0) {
        if (Dups == vcl::dupError) return false;
        if (Dups == vcl::dupIgnore) {
          AIndex = -1;
          return true;
        }
      }
    }
    Entries.insert(Entries.begin() + AIndex, TEntry{AText, AData, Entries.size()});
    return true;
  }
  void ModelDelete(vcl::Integer AIndex) {
    const size_t gone = Entries[static_cast<size_t>(AIndex)].Stored;
    Entries.erase(Entries.begin() + AIndex);
    for (TEntry& e : Entries)
      if (e.Stored > gone) --e.Stored;
  }
  /// The lines replaced by ALines as the text forms do: added one by one (a sorted list refusing a
  /// duplicate stops there); false when one was refused. Every line then holds the empty value.
  bool ModelReplace(const std::vector<std::u16string>& ALines) {
    Entries.clear();
    bool taken = true;
    vcl::Integer at = 0;
    for (const std::u16string& line : ALines)
      if (!ModelAdd(line, 0, at)) {
        taken = false;
        break;
      }
    for (size_t i = 0; i < Entries.size(); ++i) Entries[i] = {Entries[i].Str, 0, i};
    return taken;
  }
  /// After a sort: the list must hold the model's entries in CompareStrings order; equal lines may
  /// stand in any order, which the model then takes over.
  void TakeSortedOrder() {
    std::vector<TEntry> real = RealEntries();
    for (size_t i = 1; i < real.size(); ++i)
      if (Order(real[i - 1].Str, real[i].Str) > 0)
        Mismatch("not sorted", Text(real[i - 1].Str) + " before " + Text(real[i].Str));
    auto key = [](const TEntry& AE) { return std::make_tuple(AE.Str, AE.Data, AE.Stored); };
    auto byKey = [&](const TEntry& AA, const TEntry& AB) { return key(AA) < key(AB); };
    std::vector<TEntry> a = Entries, b = real;
    std::sort(a.begin(), a.end(), byKey);
    std::sort(b.begin(), b.end(), byKey);
    if (a != b) Mismatch("entries changed by the sort", EntriesText(Entries) + " / " + EntriesText(real));
    Entries = real;
  }

  // ---- reading the list
  std::vector<TEntry> RealEntries() {
    std::vector<TEntry> r;
    for (vcl::Integer i = 0; i < List->GetCount(); ++i)
      r.push_back({List->GetString(i), List->GetDataValue(i), List->StoredAt(i)});
    return r;
  }
  static std::string EntriesText(const std::vector<TEntry>& AEntries) {
    std::string s;
    for (const TEntry& e : AEntries) s += "\"" + Text(e.Str) + "\"(" + std::to_string(e.Data) + ") ";
    return s;
  }
  std::string RealText() {
    std::string s;
    const qrl::TArray<vcl::String> strings = List->ToStringArray();
    const qrl::TArray<int> values = List->ToDataValuesArray();
    if (strings.size() != values.size()) return "(" + std::to_string(values.size()) + " values)";
    for (size_t i = 0; i < strings.size(); ++i)
      s += "\"" + Text(strings[i]) + "\"(" + std::to_string(values[i]) + ") ";
    return s;
  }
  void Changed(vcl::TObject*) {
    ++Events;
    Seen = RealText();
  }

  std::vector<std::string> Observe() override {
    std::vector<std::string> lines;
    lines.push_back(std::string("Flags: sorted=") + (List->GetSorted() ? "1" : "0") + " duplicates=" +
                    DupName(List->GetDuplicates()) + " case=" + (List->GetCaseSensitive() ? "1" : "0"));
    lines.push_back("Entries: " + RealText());
    std::string indexOf = "IndexOf:";
    for (const std::u16string& t : Texts()) {
      vcl::Integer i = List->IndexOf(t);
      // A sorted list finds any of its equal lines: the first of them is the one shown.
      if (List->GetSorted())
        while (i > 0 && Order(List->GetString(i - 1), t) == 0) --i;
      indexOf += " " + std::to_string(i);
    }
    lines.push_back(indexOf);
    std::string names = "IndexOfName:";
    for (const std::u16string& n : Names()) names += " " + std::to_string(List->IndexOfName(n));
    lines.push_back(names);
    std::string data = "IndexOfData:";
    for (int v = 0; v < kValues; ++v) data += " " + std::to_string(List->IndexOfData(v));
    lines.push_back(data);
    lines.push_back("Text: " + vcl::StringToUtf8(List->GetTextStr()));
    return lines;
  }
  std::vector<std::string> Expected() override {
    std::vector<std::string> lines;
    lines.push_back(std::string("Flags: sorted=") + (Sorted ? "1" : "0") + " duplicates=" + DupName(Dups) +
                    " case=" + (CaseSensitive ? "1" : "0"));
    lines.push_back("Entries: " + EntriesText(Entries));
    std::string indexOf = "IndexOf:";
    for (const std::u16string& t : Texts()) indexOf += " " + std::to_string(IndexOf(t));
    lines.push_back(indexOf);
    std::string names = "IndexOfName:";
    for (const std::u16string& n : Names()) names += " " + std::to_string(IndexOfName(n));
    lines.push_back(names);
    std::string data = "IndexOfData:";
    for (int v = 0; v < kValues; ++v) data += " " + std::to_string(IndexOfData(v));
    lines.push_back(data);
    std::u16string text;
    for (const TEntry& e : Entries) text += e.Str + u"\r\n";
    lines.push_back("Text: " + Text(text));
    return lines;
  }

  /// Runs a step that the model says must succeed; the handler must have been told at most
  /// AMostEvents times (at least once when AChanges), and what it saw last is what the list holds.
  void Step(const std::function<void()>& AAction, int AMostEvents, bool AChanges) {
    Events = 0;
    MustDo(AAction);
    AfterStep(AMostEvents, AChanges);
  }
  void AfterStep(int AMostEvents, bool AChanges) {
    if (Events > AMostEvents)
      Mismatch("the change handler told too often", std::to_string(Events) + " times");
    if (AChanges && Events == 0) Mismatch("the change handler not told", "");
    if (Events > 0) Check<std::string>("what the change handler saw last", RealText(), Seen);
  }
  /// A step refused after it changed the lines (a text form stopped by a duplicate).
  void RefusedAfterModel(const std::function<void()>& AAction) {
    Events = 0;
    MustRefuseAfterModel(AAction);
    AfterStep(1, false);
  }
};

using S = TStringsSubject;

std::vector<TOperation<S>> Operations() {
  const int texts = static_cast<int>(Texts().size());
  const int names = static_cast<int>(Names().size());
  const int valueTexts = static_cast<int>(ValueTexts().size());
  const int lineTexts = static_cast<int>(LineTexts().size());
  const int commaTexts = static_cast<int>(CommaTexts().size());
  auto text = [](int AI) { return Texts()[static_cast<size_t>(AI)]; };
  auto index = [](int AI) { return static_cast<vcl::Integer>(AI - 1); };
  return {
      {"AddData",
       8,
       {texts, kValues},
       [text](S& AS, A AArgs) {
         vcl::Integer expected = -1, r = -1;
         const size_t before = AS.Entries.size();
         if (!AS.ModelAdd(text(AArgs[0]), AArgs[1], expected)) {
           AS.MustRefuse([&] { AS.List->AddData(text(AArgs[0]), AArgs[1]); });
           return;
         }
         AS.Step([&] { r = AS.List->AddData(text(AArgs[0]), AArgs[1]); }, 1, AS.Entries.size() != before);
         if (expected >= 0)
           Check<long>("the index AddData gave", expected, r);
         else if (r < 0 || r >= AS.Count() || AS.Order(AS.List->GetString(r), text(AArgs[0])) != 0)
           Mismatch("the index AddData gave", "no equal line at " + std::to_string(r));
       },
       [text](A AArgs) {
         return "list->AddData(" + Lit(text(AArgs[0])) + ", " + std::to_string(AArgs[1]) + ");";
       }},
      {"InsertData",
       3,
       {kIndexes, texts, kValues},
       [text, index](S& AS, A AArgs) {
         const vcl::Integer at = index(AArgs[0]);
         if (AS.Sorted || at < 0 || at > AS.Count()) {
           AS.MustRefuse([&] { AS.List->InsertData(at, text(AArgs[1]), AArgs[2]); });
           return;
         }
         AS.Entries.insert(AS.Entries.begin() + at, TEntry{text(AArgs[1]), AArgs[2], AS.Entries.size()});
         AS.Step([&] { AS.List->InsertData(at, text(AArgs[1]), AArgs[2]); }, 1, true);
       },
       [text, index](A AArgs) {
         return "list->InsertData(" + std::to_string(index(AArgs[0])) + ", " + Lit(text(AArgs[1])) + ", " +
                std::to_string(AArgs[2]) + ");";
       }},
      {"Delete",
       5,
       {kIndexes},
       [index](S& AS, A AArgs) {
         const vcl::Integer at = index(AArgs[0]);
         if (!AS.Valid(at)) {
           AS.MustRefuse([&] { AS.List->Delete(at); });
           return;
         }
         AS.ModelDelete(at);
         AS.Step([&] { AS.List->Delete(at); }, 1, true);
       },
       [index](A AArgs) { return "list->Delete(" + std::to_string(index(AArgs[0])) + ");"; }},
      {"Exchange",
       2,
       {kIndexes, kIndexes},
       [index](S& AS, A AArgs) {
         // Exchanging lines of a sorted list breaks its order, which every search relies on: the
         // caller's affair, left out here.
         if (AS.Sorted) return;
         const vcl::Integer a = index(AArgs[0]), b = index(AArgs[1]);
         if (!AS.Valid(a) || !AS.Valid(b)) {
           AS.MustRefuse([&] { AS.List->Exchange(a, b); });
           return;
         }
         std::swap(AS.Entries[static_cast<size_t>(a)], AS.Entries[static_cast<size_t>(b)]);
         AS.Step([&] { AS.List->Exchange(a, b); }, 1, a != b);
       },
       [index](A AArgs) {
         return "if (!list->GetSorted()) list->Exchange(" + std::to_string(index(AArgs[0])) + ", " +
                std::to_string(index(AArgs[1])) + ");";
       }},
      {"Move",
       2,
       {kIndexes, kIndexes},
       [index](S& AS, A AArgs) {
         const vcl::Integer from = index(AArgs[0]), to = index(AArgs[1]);
         if (from == to) {
           AS.Step([&] { AS.List->Move(from, to); }, 0, false);
           return;
         }
         if (AS.Sorted || !AS.Valid(from) || !AS.Valid(to)) {
           AS.MustRefuse([&] { AS.List->Move(from, to); });
           return;
         }
         const TEntry moved = AS.Entries[static_cast<size_t>(from)];
         AS.Entries.erase(AS.Entries.begin() + from);
         AS.Entries.insert(AS.Entries.begin() + to, moved);
         AS.Step([&] { AS.List->Move(from, to); }, 1, true);
       },
       [index](A AArgs) {
         return "list->Move(" + std::to_string(index(AArgs[0])) + ", " + std::to_string(index(AArgs[1])) +
                ");";
       }},
      {"SetString",
       3,
       {kIndexes, texts},
       [text, index](S& AS, A AArgs) {
         const vcl::Integer at = index(AArgs[0]);
         if (AS.Sorted || !AS.Valid(at)) {
           AS.MustRefuse([&] { AS.List->SetString(at, text(AArgs[1])); });
           return;
         }
         AS.Entries[static_cast<size_t>(at)].Str = text(AArgs[1]);
         AS.Step([&] { AS.List->SetString(at, text(AArgs[1])); }, 1, false);
       },
       [text, index](A AArgs) {
         return "list->SetString(" + std::to_string(index(AArgs[0])) + ", " + Lit(text(AArgs[1])) + ");";
       }},
      {"SetDataValue",
       3,
       {kIndexes, kValues},
       [index](S& AS, A AArgs) {
         const vcl::Integer at = index(AArgs[0]);
         if (!AS.Valid(at)) {
           AS.MustRefuse([&] { AS.List->SetDataValue(at, AArgs[1]); });
           return;
         }
         AS.Entries[static_cast<size_t>(at)].Data = AArgs[1];
         AS.Step([&] { AS.List->SetDataValue(at, AArgs[1]); }, 0, false);
       },
       [index](A AArgs) {
         return "list->SetDataValue(" + std::to_string(index(AArgs[0])) + ", " + std::to_string(AArgs[1]) +
                ");";
       }},
      {"SetSorted",
       3,
       {2},
       [](S& AS, A AArgs) {
         const bool sorts = AArgs[0] == 1 && !AS.Sorted;
         AS.Step([&] { AS.List->SetSorted(AArgs[0] == 1); }, 1, false);
         AS.Sorted = AArgs[0] == 1;
         if (sorts) AS.TakeSortedOrder();
       },
       [](A AArgs) { return std::string("list->SetSorted(") + (AArgs[0] ? "true" : "false") + ");"; }},
      {"SetDuplicates",
       2,
       {3},
       [](S& AS, A AArgs) {
         const auto d = static_cast<vcl::TDuplicates>(AArgs[0]);
         AS.Step([&] { AS.List->SetDuplicates(d); }, 0, false);
         AS.Dups = d;
       },
       [](A AArgs) {
         return std::string("list->SetDuplicates(vcl::dup") +
                (AArgs[0] == vcl::dupIgnore   ? "Ignore"
                 : AArgs[0] == vcl::dupAccept ? "Accept"
                                              : "Error") +
                ");";
       }},
      {"SetCaseSensitive",
       2,
       {2},
       [](S& AS, A AArgs) {
         const bool sorts = AS.Sorted && AS.CaseSensitive != (AArgs[0] == 1);
         AS.Step([&] { AS.List->SetCaseSensitive(AArgs[0] == 1); }, 1, false);
         AS.CaseSensitive = AArgs[0] == 1;
         if (sorts) AS.TakeSortedOrder();
       },
       [](A AArgs) { return std::string("list->SetCaseSensitive(") + (AArgs[0] ? "true" : "false") + ");"; }},
      {"Sort",
       1,
       {},
       [](S& AS, A) {
         AS.Step([&] { AS.List->Sort(); }, 1, false);
         if (!AS.Sorted) {
           // Sorted stays as it was: the lines are in order now, yet a later Add appends.
           const bool was = AS.Sorted;
           AS.Sorted = true;
           AS.TakeSortedOrder();
           AS.Sorted = was;
         }
       },
       [](A) { return std::string("list->Sort();"); }},
      {"SetTextStr",
       2,
       {lineTexts},
       [](S& AS, A AArgs) {
         const TLinesText& t = LineTexts()[static_cast<size_t>(AArgs[0])];
         if (!AS.ModelReplace(t.Lines))
           AS.RefusedAfterModel([&] { AS.List->SetTextStr(t.Text); });
         else
           AS.Step([&] { AS.List->SetTextStr(t.Text); }, 1, false);
       },
       [](A AArgs) {
         return "list->SetTextStr(" + Lit(LineTexts()[static_cast<size_t>(AArgs[0])].Text) + ");";
       }},
      {"LoadFromStream",
       2,
       {lineTexts},
       [](S& AS, A AArgs) {
         const TLinesText& t = LineTexts()[static_cast<size_t>(AArgs[0])];
         const std::string bytes = Text(t.Text);
         vcl::TBytesStream stream(vcl::TBytes(bytes.begin(), bytes.end()));
         if (!AS.ModelReplace(t.Lines))
           AS.RefusedAfterModel([&] { AS.List->LoadFromStream(stream); });
         else
           AS.Step([&] { AS.List->LoadFromStream(stream); }, 1, false);
       },
       [](A AArgs) {
         return "LoadText(*list, " + Lit(LineTexts()[static_cast<size_t>(AArgs[0])].Text) +
                ");  // LoadFromStream of its bytes";
       }},
      {"SetCommaText",
       2,
       {commaTexts},
       [](S& AS, A AArgs) {
         const TLinesText& t = CommaTexts()[static_cast<size_t>(AArgs[0])];
         if (!AS.ModelReplace(t.Lines))
           AS.RefusedAfterModel([&] { AS.List->SetCommaText(t.Text); });
         else
           AS.Step([&] { AS.List->SetCommaText(t.Text); }, 1, false);
       },
       [](A AArgs) {
         return "list->SetCommaText(" + Lit(CommaTexts()[static_cast<size_t>(AArgs[0])].Text) + ");";
       }},
      {"SetValue",
       3,
       {names, valueTexts},
       [](S& AS, A AArgs) {
         const std::u16string& name = Names()[static_cast<size_t>(AArgs[0])];
         const std::u16string& value = ValueTexts()[static_cast<size_t>(AArgs[1])];
         const vcl::Integer i = AS.IndexOfName(name);
         auto run = [&] { AS.List->SetValue(name, value); };
         if (value.empty()) {
           if (i >= 0) AS.ModelDelete(i);
           AS.Step(run, 1, i >= 0);
         } else if (i < 0) {
           vcl::Integer at = -1;
           if (!AS.ModelAdd(name + u"=" + value, 0, at))
             AS.MustRefuse(run);
           else
             AS.Step(run, 1, at >= 0);
         } else if (AS.Sorted) {
           AS.MustRefuse(run);
         } else {
           AS.Entries[static_cast<size_t>(i)].Str = name + u"=" + value;
           AS.Step(run, 1, false);
         }
       },
       [](A AArgs) {
         return "list->SetValue(" + Lit(Names()[static_cast<size_t>(AArgs[0])]) + ", " +
                Lit(ValueTexts()[static_cast<size_t>(AArgs[1])]) + ");";
       }},
      {"SetValueFromIndex",
       2,
       {kIndexes, valueTexts},
       [index](S& AS, A AArgs) {
         const vcl::Integer at = index(AArgs[0]);
         const std::u16string& value = ValueTexts()[static_cast<size_t>(AArgs[1])];
         auto run = [&] { AS.List->SetValueFromIndex(at, value); };
         if (value.empty()) {
           if (at < 0) {
             AS.Step(run, 0, false);
           } else if (!AS.Valid(at)) {
             AS.MustRefuse(run);
           } else {
             AS.ModelDelete(at);
             AS.Step(run, 1, true);
           }
           return;
         }
         if (at < 0) {
           vcl::Integer added = -1;
           if (!AS.ModelAdd(u"=" + value, 0, added))
             AS.MustRefuse(run);
           else
             AS.Step(run, 1, added >= 0);
           return;
         }
         if (AS.Sorted || !AS.Valid(at)) {
           AS.MustRefuse(run);
           return;
         }
         std::u16string& s = AS.Entries[static_cast<size_t>(at)].Str;
         const size_t p = s.find(u'=');
         s = (p == std::u16string::npos ? std::u16string() : s.substr(0, p)) + u"=" + value;
         AS.Step(run, 1, false);
       },
       [index](A AArgs) {
         return "list->SetValueFromIndex(" + std::to_string(index(AArgs[0])) + ", " +
                Lit(ValueTexts()[static_cast<size_t>(AArgs[1])]) + ");";
       }},
      {"AddItself",
       1,
       {},
       [](S& AS, A) {
         // The entries it holds now, each added once more with its value.
         const std::vector<TEntry> now = AS.Entries;
         bool taken = true;
         vcl::Integer at = -1;
         for (const TEntry& e : now)
           if (!AS.ModelAdd(e.Str, e.Data, at)) {
             taken = false;
             break;
           }
         auto run = [&] { AS.List->AddGenericStrings(AS.List); };
         if (!taken)
           AS.RefusedAfterModel(run);
         else
           AS.Step(run, 1, false);
       },
       [](A) { return std::string("list->AddGenericStrings(list);"); }},
      {"Clear",
       1,
       {},
       [](S& AS, A) {
         const bool had = !AS.Entries.empty();
         AS.Entries.clear();
         AS.Step([&] { AS.List->Clear(); }, 1, had);
       },
       [](A) { return std::string("list->Clear();"); }},
  };
}

const char* const kPreamble =
    "vcl::IPtr<qrl::IQvStrings<int>> list = qrl::CFxCollectionsFactory<int>::NewStrings();\n"
    "// its OnChange reads every entry";

const TRegistration kStrings{MakeCheck<TStringsSubject>("strings", 600, 40, kPreamble, Operations())};

}  // namespace strings_model
