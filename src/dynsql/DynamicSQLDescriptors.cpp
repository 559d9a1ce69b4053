// The dynamic-SQL descriptor, its description objects and stored form, the localization texts, the
// JOIN binding and the checks of a dataset's SQL.
#include "dynsql/DynamicSQLDescriptors.h"

#include <algorithm>
#include <cstring>

#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "core/CFxString.h"
#include "dynsql/SqlTokenizer.h"
#include "runtime/QRLString.h"
#include "runtime/QvLogs.h"

namespace dynsql {

namespace {

// Keeps the description of a dynamic SQL with its conditions, datasets and sort keys, moves it to
// and from a stored form, and examines the SQL texts it holds. The lists own their items; callers
// get plain pointers that stay valid until the item is deleted or its list is cleared or replaced.
// Conditions and keys refer to a dataset by index, so deleting a dataset renumbers them.
// ReadFields and WriteFields must keep the same order of values, and the version read decides
// which later additions are expected. A JOIN text is parsed only when its binding is asked for.
constexpr const char16_t* kCodes[] = {u"CZ", u"SK", u"CH"};

// Bounds-checked access behind the indexed getters. The negative test comes before the cast to
// size_t, which would turn -1 into a huge index. With three items 0 to 2 are accepted and 3 raises
// EListError.
template <class T>
T* At(const std::vector<std::unique_ptr<T>>& AList, vcl::Integer AIndex) {
  if (AIndex < 0 || AIndex >= static_cast<vcl::Integer>(AList.size()))
    throw vcl::EListError(u"List index out of bounds (" + vcl::IntToStr(AIndex) + u")");
  return AList[static_cast<size_t>(AIndex)].get();
}

// Destroys the item along with its place in the list, so AItem dangles afterwards and later items
// move down by one index. A pointer that is not in this list raises EListError.
template <class T>
void Remove(std::vector<std::unique_ptr<T>>& AList, const T* AItem) {
  auto it = std::find_if(AList.begin(), AList.end(), [&](const auto& AP) { return AP.get() == AItem; });
  if (it == AList.end()) throw vcl::EListError(u"Item not found");
  AList.erase(it);
}

// The returned pointer survives growth of the vector, since only the unique_ptr is moved and the
// object stays where it is. The list remains the owner.
template <class T>
T* Append(std::vector<std::unique_ptr<T>>& AList, std::unique_ptr<T> AItem) {
  AList.push_back(std::move(AItem));
  return AList.back().get();
}

// Counts and lengths of a stored form are checked against what the stream can hold before anything
// is made of them.
vcl::Integer ReadCount(core::TQvReader& Reader) {
  const vcl::Integer n = Reader.ReadInteger();
  // A negative count would otherwise pass for an empty list, because the reading loops run while i
  // < n, and a damaged form would be read on.
  if (n < 0) throw vcl::EReadError(u"Stream read error");
  return n;
}

// Looks at the type of the next value without consuming it, which lets ReadFields recognise an
// optional boolean.
bool NextIsBoolean(core::TQvReader& Reader) {
  const vcl::TValueType t = Reader.NextValue();
  return t == vcl::TValueType::vaFalse || t == vcl::TValueType::vaTrue;
}

}  // namespace

// ---- localizations ----

TLegislatives LegislativesFromText(const vcl::String& AText) {
  TLegislatives set;
  // Empty text means no restriction, so every code is set; LegislativesToText turns the full set
  // back into empty text.
  if (AText.empty()) return set.set();
  vcl::Integer pos = 1;
  for (;;) {
    // The position is passed by reference and carries the place from field to field; an empty
    // field ends the loop.
    const vcl::String field = core::NextField(AText, u",", pos);
    if (field.empty()) break;
    size_t code = 0;
    while (code < std::size(kCodes) && !vcl::AnsiSameText(field, kCodes[code])) ++code;
    VCL_ASSERT_MSG(code < std::size(kCodes), u"Unknown localization code " + field);
    // The bit number is the code's place in kCodes, letter case ignored, so "sk" sets bit 1.
    // Reordering the table would move the bits.
    set.set(code);
  }
  return set;
}

vcl::String LegislativesToText(const TLegislatives& ASet) {
  if (ASet.all()) return {};
  vcl::String text;
  // Codes come out in table order whatever order they were read in, so "CH,CZ" is written back
  // with CZ first.
  for (size_t code = 0; code < std::size(kCodes); ++code)
    if (ASet.test(code)) text = core::AppendStr(text, kCodes[code], u",", true);
  return text;
}

// ---- JOIN binding ----

bool TQvSQLJoin::FindParentBinding(const vcl::String& AFragment, TQvSQLJoinBindingResult& ABindingResult) {
  qrl::CFxLog::Log(qrl::DataProtectionReportExport, qrl::llDebug, u"Parse SQL JOIN Fragment: \"" + AFragment + u"\"");
  ABindingResult = {};
  try {
    // Up to ON the walk only looks for the joined alias; after it, names fill the parts. In JOIN
    // Firms F ON F.ID = A.Firm_ID the own alias is F and the parts are F, ID, A and Firm_ID. As
    // parts[0] is the own alias, the binding is alias A with field Firm_ID.
    vcl::String ownAlias, foundField, foundAlias;
    vcl::String parts[4];
    size_t n = 0;
    bool inOn = false;
    // A comparison read as parts[0].parts[1] = parts[2].parts[3]: the side that is not the joined
    // alias is the parent.
    auto resolve = [&] {
      foundField.clear();
      const vcl::String own = vcl::AnsiUpperCase(ownAlias);
      if (own == vcl::AnsiUpperCase(parts[0])) {
        foundField = parts[3];
        foundAlias = parts[2];
      } else if (own == vcl::AnsiUpperCase(parts[2])) {
        foundField = parts[1];
        foundAlias = parts[0];
      }
    };
    bool fifthName = false;
    for (auto t = TQvSqlTokenizer::New(AFragment); !t->Eof() && !fifthName; t->Next()) {
      const TQvSqlToken kind = t->GetCurrent().GetToken();
      if (inOn && kind != nstWhiteSpace) {
        if (kind == nstAnd || kind == nstOr) {
          // AND or OR closes a comparison. A later one closed the same way replaces this result,
          // and resetting n lets the next names overwrite the parts from the start.
          resolve();
          n = 0;
        } else if (kind == nstIdent || kind == nstString) {
          if (n > 3) {  // a fifth name in one comparison: no binding
            foundField.clear();
            foundAlias.clear();
            for (auto& p : parts) p.clear();
            fifthName = true;
          } else {
            // Names and string literals take the next place alike, so F.Hidden = 'N' fills three
            // of the four.
            parts[n++] = t->GetCurrent().GetValue();
          }
        } else if (kind == nstParameter) {
          // A parameter stands for an alias and a field; where fewer than two places are left it
          // takes those that are.
          for (size_t i = 0; i < 2 && n < 4; ++i) parts[n++].clear();
        }
      } else if (!inOn && kind == nstIdent) {
        // Each identifier before ON overwrites the one before it, so the last remains: the alias
        // where there is one, otherwise the table name.
        ownAlias = t->GetCurrent().GetValue();
      } else if (!inOn && kind == nstOn) {
        inOn = true;
      }
    }
    // The last comparison has no AND or OR behind it and is resolved here, but only when no field
    // is left from the ones before. In F.ID = A.Firm_ID AND F.Hidden = 'N' the first has already
    // given Firm_ID, so the second is not used.
    if (!fifthName && qrl::QRLString::IsBlank(foundField)) resolve();
    ABindingResult = {foundAlias, foundField};
    // True means the fragment was read without an exception, not that a parent was found; the
    // binding may still be empty.
    return true;
  } catch (const std::exception&) {
    ABindingResult = {};
    qrl::CFxLog::Log(qrl::DataProtectionReportExport, qrl::llException, u"Parse SQL JOIN Error.");
    return false;
  }
}

// ---- aliases, datasets, conditions ----

void TQvDynamicSQLAliasDesc::SetJoinSQL(const vcl::String& AValue) {
  FJoinSQL = AValue;
  // The binding belongs to the old text, so the flag and the result are dropped together and the
  // next SQLJoinBinding call parses anew.
  FTryMakeMater = false;
  FSQLJoinBinding = {};
}

// Parses on first use and keeps the answer until SetJoinSQL. A blank text counts as done, with an
// empty binding. After a failed parse FTryMakeMater stays false, so each further call parses and
// logs again.
TQvSQLJoinBindingResult TQvDynamicSQLAliasDesc::SQLJoinBinding() {
  if (!FTryMakeMater) {
    if (qrl::QRLString::IsBlank(FJoinSQL))
      FTryMakeMater = true;
    else
      FTryMakeMater = TQvSQLJoin::FindParentBinding(FJoinSQL, FSQLJoinBinding);
  }
  return FSQLJoinBinding;
}

TQvDynamicSQLFieldDesc* TQvDynamicSQLDatasetDesc::Fields(vcl::Integer AIndex) const { return At(FFields, AIndex); }
TQvDynamicSQLAliasDesc* TQvDynamicSQLDatasetDesc::Aliases(vcl::Integer AIndex) const {
  return At(FAliases, AIndex);
}

TQvDynamicSQLFieldDesc* TQvDynamicSQLDatasetDesc::NewField() {
  auto field = std::make_unique<TQvDynamicSQLFieldDesc>();
  // A random start value that the caller is expected to replace. ReadFields appends its fields
  // directly, without this step, because the stored expression is assigned at once.
  field->Expression = qrl::QRLString::Random(8);
  return Append(FFields, std::move(field));
}

void TQvDynamicSQLDatasetDesc::DeleteField(TQvDynamicSQLFieldDesc* AField) { Remove(FFields, AField); }

TQvDynamicSQLAliasDesc* TQvDynamicSQLDatasetDesc::NewAlias() {
  return Append(FAliases, std::make_unique<TQvDynamicSQLAliasDesc>());
}

void TQvDynamicSQLDatasetDesc::DeleteAlias(TQvDynamicSQLAliasDesc* AAlias) { Remove(FAliases, AAlias); }

// Letter case is ignored and the first match in list order wins when names repeat; the result is
// null when none matches.
TQvDynamicSQLFieldDesc* TQvDynamicSQLDatasetDesc::FieldByName(const vcl::String& AName) const {
  for (const auto& f : FFields)
    if (vcl::AnsiSameText(f->FieldName, AName)) return f.get();
  return nullptr;
}

bool TQvDynamicSQLDatasetDesc::MatchingJoinWhereMarks() const {
  struct TMarks {
    bool Join = false, Where = false;
  };
  // One entry per top-level FROM, so each SELECT of a UNION is judged on its own. In SELECT X FROM
  // A {JOIN} {WHERE} UNION SELECT X FROM B {JOIN} the second entry has no Where and the answer is
  // false.
  std::vector<TMarks> sets;
  vcl::Integer depth = 0;
  for (auto t = TQvSqlTokenizer::New(SQL); !t->Eof(); t->Next()) {
    const TQvSqlToken kind = t->GetCurrent().GetToken();
    // The depth keeps subselects out: a FROM or a mark inside parentheses does not count for the
    // outer SELECT.
    if (kind == nstLeftParen) {
      ++depth;
    } else if (kind == nstRightParen) {
      --depth;
    } else if (depth == 0 && kind == nstFrom) {
      sets.push_back({});
    } else if (depth == 0 && kind == nstReplacement2 && !sets.empty()) {
      // A mark belongs to the FROM seen last; one that stands before the first FROM has no entry
      // to go to and is passed over.
      const vcl::String& v = t->GetCurrent().GetValue();
      if (vcl::AnsiSameText(v, u"{WHERE}") || vcl::AnsiSameText(v, u"{ANDWHERE}"))
        sets.back().Where = true;
      else if (vcl::AnsiSameText(v, u"{JOIN}"))
        sets.back().Join = true;
    }
  }
  // An SQL without a top-level FROM has no entries, and all_of over an empty range is true.
  return std::all_of(sets.begin(), sets.end(), [](const TMarks& AM) { return AM.Join && AM.Where; });
}

// Lists the parameter names of the SQL, separated by commas, in order of first appearance. For A =
// :ID AND B = ':X' AND C = :ID the literal is skipped and the repeat dropped, which leaves "ID".
// Repeats are compared with letter case, so :ID and :Id are both listed.
vcl::String TQvDynamicSQLDatasetDesc::MasterFields() const {
  auto isNameChar = [](char16_t AC) {
    return AC == u'$' || (AC >= u'0' && AC <= u'9') || (AC >= u'A' && AC <= u'Z') || AC == u'_' || (AC >= u'a' && AC <= u'z');
  };
  // The end of the literal, quoted name or comment that starts at AAt (npos when none starts there,
  // the text's length when it runs to the end): a colon inside one is no parameter.
  auto skipped = [this](size_t AAt) -> size_t {
    const vcl::String& sql = SQL;
    const char16_t c = sql[AAt];
    if (c == u'\'' || c == u'"') {
      const size_t close = sql.find(c, AAt + 1);  // a doubled quote closes and opens again
      return close == vcl::String::npos ? sql.size() : close + 1;
    }
    if (c == u'/' && AAt + 1 < sql.size() && sql[AAt + 1] == u'*') {
      const size_t close = sql.find(u"*/", AAt + 2);
      return close == vcl::String::npos ? sql.size() : close + 2;
    }
    if (c == u'-' && AAt + 1 < sql.size() && sql[AAt + 1] == u'-') {
      const size_t close = sql.find_first_of(u"\r\n", AAt + 2);  // the engine ends one at either
      return close == vcl::String::npos ? sql.size() : close + 1;
    }
    return vcl::String::npos;
  };
  std::vector<vcl::String> names;
  vcl::String result;
  size_t i = 0;
  // Stops only at characters that can begin a parameter, a literal, a quoted name or a comment.
  // Each pass leaves i beyond the place it stopped at, which guarantees the loop ends.
  while ((i = SQL.find_first_of(u":'\"/-", i)) != vcl::String::npos) {
    if (SQL[i] != u':') {
      const size_t end = skipped(i);
      // A lone slash or minus starts nothing, so the walk steps over that single character.
      i = end == vcl::String::npos ? i + 1 : end;
      continue;
    }
    size_t j = i + 1;
    while (j < SQL.size() && isNameChar(SQL[j])) ++j;
    // A colon without a name behind it adds nothing, and a double colon is passed over as a whole.
    if (j > i + 1) {
      vcl::String name = SQL.substr(i + 1, j - i - 1);
      if (std::find(names.begin(), names.end(), name) == names.end()) {
        result += (names.empty() ? u"" : u",") + name;
        names.push_back(std::move(name));
      }
    }
    // A colon right after a name is passed over (":A:B" names only A); a quote or comment there
    // starts what it starts.
    i = j < SQL.size() && SQL[j] == u':' ? j + 1 : j;
  }
  return result;
}

TQvDynamicSQLConditionKindParamDesc* TQvDynamicSQLConditionDesc::GetKindParams(TQvDynSQLConditionKind AKind) const {
  for (const auto& k : FKindParams)
    if (k->Kind() == AKind) return k.get();
  return nullptr;
}

// Gives back the existing entry when the kind already has one, so a condition holds at most one
// per kind. WriteFields relies on this, as it looks up a single entry for each kind.
TQvDynamicSQLConditionKindParamDesc* TQvDynamicSQLConditionDesc::NewKindParams(TQvDynSQLConditionKind AKind) {
  if (auto* k = GetKindParams(AKind)) return k;
  return Append(FKindParams, std::make_unique<TQvDynamicSQLConditionKindParamDesc>(AKind));
}

// ---- the common dynamic descriptor ----

void TQvCustomDynamicDescriptor::ClearData() {
  TQvPersistCustomDescriptor::ClearData();
  FSystem = false;
  FNationalLocalization.clear();
}

// Sets the members while it reads, which is why the descendant saves both values before this call
// and restores them on failure. The localization is expected only from version 2 on.
void TQvCustomDynamicDescriptor::ReadFields(core::TQvReader& Reader) {
  FSystem = Reader.ReadBoolean();
  if (ReadVersion() >= 2) FNationalLocalization = Reader.ReadString();
}

void TQvCustomDynamicDescriptor::WriteFields(core::TQvWriter& Writer) const {
  Writer.WriteBoolean(FSystem);
  Writer.WriteString(FNationalLocalization);
}

// ---- the dynamic-SQL descriptor ----

TQvDynamicSQLDescriptor::TQvDynamicSQLDescriptor(TAppContext AAppContext)
    : TQvCustomDynamicDescriptor(std::move(AAppContext)) {}

TQvDynamicSQLDescriptor::~TQvDynamicSQLDescriptor() = default;

TQvDynamicSQLConditionDesc* TQvDynamicSQLDescriptor::Conditions(vcl::Integer AIndex) const {
  return At(FConditions, AIndex);
}
TQvDynamicSQLDatasetDesc* TQvDynamicSQLDescriptor::DataSets(vcl::Integer AIndex) const {
  return At(FDataSets, AIndex);
}
TQvDynamicSQLKeyDesc* TQvDynamicSQLDescriptor::Keys(vcl::Integer AIndex) const { return At(FKeys, AIndex); }

TQvDynamicSQLDatasetDesc* TQvDynamicSQLDescriptor::NewDataSet() {
  auto ds = std::make_unique<TQvDynamicSQLDatasetDesc>();
  // A random name keeps two new datasets from sharing an empty one, which DataSetByName could not
  // tell apart. New conditions and keys get a random ID in the same way.
  ds->Name = qrl::QRLString::Random(8);
  return Append(FDataSets, std::move(ds));
}

TQvDynamicSQLConditionDesc* TQvDynamicSQLDescriptor::NewCondition() {
  auto c = std::make_unique<TQvDynamicSQLConditionDesc>();
  c->ID = qrl::QRLString::Random(8);
  return Append(FConditions, std::move(c));
}

TQvDynamicSQLKeyDesc* TQvDynamicSQLDescriptor::NewKey() {
  auto k = std::make_unique<TQvDynamicSQLKeyDesc>();
  k->ID = qrl::QRLString::Random(8);
  return Append(FKeys, std::move(k));
}

// Conditions and keys hold dataset indexes, which shift when an entry is erased. Deleting index 1
// of three turns a reference to 2 into 1, leaves 0 alone and sends a reference to 1 itself to
// dataset 0.
void TQvDynamicSQLDescriptor::DeleteDataSet(TQvDynamicSQLDatasetDesc* ADataSet) {
  auto it = std::find_if(FDataSets.begin(), FDataSets.end(), [&](const auto& AP) { return AP.get() == ADataSet; });
  if (it == FDataSets.end()) throw vcl::EListError(u"Item not found");
  const vcl::Integer index = static_cast<vcl::Integer>(it - FDataSets.begin());
  FDataSets.erase(it);
  auto renumber = [index](vcl::Integer& ADataSetIndex) {
    // The two tests cannot both apply: a reference just reset to 0 is never greater than the
    // index, which is at least 0.
    if (ADataSetIndex == index) ADataSetIndex = 0;
    if (ADataSetIndex > index) --ADataSetIndex;
  };
  for (auto& c : FConditions) renumber(c->DataSet);
  for (auto& k : FKeys) renumber(k->DataSet);
}

void TQvDynamicSQLDescriptor::DeleteCondition(TQvDynamicSQLConditionDesc* ACondition) {
  Remove(FConditions, ACondition);
}

void TQvDynamicSQLDescriptor::DeleteKey(TQvDynamicSQLKeyDesc* AKey) { Remove(FKeys, AKey); }

TQvDynamicSQLConditionDesc* TQvDynamicSQLDescriptor::GetCondition(const vcl::String& AName) const {
  for (const auto& c : FConditions)
    if (vcl::AnsiSameText(c->ID, AName)) return c.get();
  return nullptr;
}

// Unlike conditions and datasets, a key is matched with letter case and only within its dataset,
// so two datasets may each have a key of the same ID.
TQvDynamicSQLKeyDesc* TQvDynamicSQLDescriptor::GetKey(const vcl::String& AName, vcl::Integer ADataSet) const {
  for (const auto& k : FKeys)
    if (k->ID == AName && k->DataSet == ADataSet) return k.get();
  return nullptr;
}

TQvDynamicSQLDatasetDesc* TQvDynamicSQLDescriptor::DataSetByName(const vcl::String& AName) const {
  for (const auto& d : FDataSets)
    if (vcl::AnsiSameText(d->Name, AName)) return d.get();
  return nullptr;
}

// Destroys the items, so pointers obtained earlier from Conditions, DataSets or Keys dangle
// afterwards.
void TQvDynamicSQLDescriptor::ClearLists() {
  FConditions.clear();
  FDataSets.clear();
  FKeys.clear();
}

void TQvDynamicSQLDescriptor::ClearData() {
  TQvCustomDynamicDescriptor::ClearData();
  ClearLists();
}

void TQvDynamicSQLDescriptor::ReadFields(core::TQvReader& Reader) {
  // The whole stored form is read before anything changes: a form that breaks off or holds a wrong
  // value leaves the descriptor as it was, with the very items a caller may hold.
  const bool system = System();
  // The inherited ReadFields overwrites these two members directly, so their old values are kept
  // here and the guard puts them back when a read below throws.
  const vcl::String localization = NationalLocalization();
  vcl::TScopeExit keepOwn([&] {
    SetSystem(system);
    SetNationalLocalization(localization);
  });
  TQvCustomDynamicDescriptor::ReadFields(Reader);
  const vcl::Integer version = ReadVersion();
  const vcl::String name = Reader.ReadString();
  vcl::TGUID controller{};
  // The GUID is taken as raw bytes, so its size and layout must be those that WriteFields stored.
  Reader.Read(&controller, sizeof(controller));
  // Recognised by the type of the next value, not by the version: a form without this flag
  // continues with the condition count, an integer, and the flag is then false.
  const bool singleKeys = NextIsBoolean(Reader) ? Reader.ReadBoolean() : false;
  decltype(FConditions) conditions;
  decltype(FDataSets) dataSets;
  decltype(FKeys) keys;

  for (vcl::Integer i = 0, n = ReadCount(Reader); i < n; ++i) {
    auto* c = Append(conditions, std::make_unique<TQvDynamicSQLConditionDesc>());
    c->ID = Reader.ReadString();
    c->DataSet = Reader.ReadInteger();
    c->ParentID = Reader.ReadString();
    const vcl::Integer dataType = Reader.ReadInteger();
    // Checked before the cast, so a number outside the range of condition types never becomes an
    // enum value.
    if (dataType < ctString || dataType > ctDynUserSQL) throw vcl::EReadError(u"Invalid property value");
    c->DataType = static_cast<TQvDynamicConditionDataType>(dataType);
    if (version <= 5) Reader.ReadString();  // a text older versions kept; dropped
    c->SpecialSubtype = Reader.ReadInteger();
    c->Caption = Reader.ReadString();
    c->Params.SetTextStr(Reader.ReadString());
    c->Template = Reader.ReadString();
    c->Alias = Reader.ReadString();
    if (version >= 2) c->NationalLocalization = Reader.ReadString();
    Reader.ReadListBegin();
    // The kinds are stored without a count and run to the end-of-list mark. For a kind that comes
    // twice NewKindParams returns the same entry, and the later text replaces the earlier.
    while (!Reader.EndOfList()) {
      const vcl::Integer kind = Reader.ReadInteger();
      if (kind < ckUnknown || kind > ckNull) throw vcl::EReadError(u"Invalid property value");
      c->NewKindParams(static_cast<TQvDynSQLConditionKind>(kind))->SQL().SetTextStr(Reader.ReadString());
    }
    Reader.ReadListEnd();
  }

  for (vcl::Integer i = 0, n = ReadCount(Reader); i < n; ++i) {
    auto* d = Append(dataSets, std::make_unique<TQvDynamicSQLDatasetDesc>());
    d->Name = Reader.ReadString();
    d->SQL = Reader.ReadString();
    d->Master = Reader.ReadString();
    d->DisplayLabel = Reader.ReadString();
    if (version >= 2) d->NationalLocalization = Reader.ReadString();
    for (vcl::Integer j = 0, m = ReadCount(Reader); j < m; ++j) {
      auto* a = d->NewAlias();
      a->Alias = Reader.ReadString();
      a->CLSID = Reader.ReadString();
      a->Prefix = Reader.ReadString();
      a->Description = Reader.ReadString();
      // This only stores the text; no parsing happens during loading, so a malformed JOIN cannot
      // make the reading fail.
      if (version >= 5) a->SetJoinSQL(Reader.ReadString());
    }
    for (vcl::Integer j = 0, m = ReadCount(Reader); j < m; ++j) {
      auto* f = Append(d->FFields, std::make_unique<TQvDynamicSQLFieldDesc>());
      f->Expression = Reader.ReadString();
      f->FieldName = Reader.ReadString();
      f->DisplayLabel = Reader.ReadString();
      f->PackedCLSID = Reader.ReadString();
      f->FieldSize = Reader.ReadInteger();
      const vcl::Integer dataType = Reader.ReadInteger();
      if (dataType < 0 || dataType > 255) throw vcl::EReadError(u"Invalid property value");
      f->DataType = static_cast<core::TQvDataType>(dataType);
      if (version >= 2) f->NationalLocalization = Reader.ReadString();
    }
  }

  for (vcl::Integer i = 0, n = ReadCount(Reader); i < n; ++i) {
    auto* k = Append(keys, std::make_unique<TQvDynamicSQLKeyDesc>());
    k->ID = Reader.ReadString();
    k->SQL = Reader.ReadString();
    k->DataSet = Reader.ReadInteger();
    k->DisplayLabel = Reader.ReadString();
    if (version >= 2) k->NationalLocalization = Reader.ReadString();
    if (version >= 3) k->Hidden = Reader.ReadBoolean();
  }
  // Nothing is read beyond this point, so the guard is released and the collected values take
  // over. The former items are destroyed here, and pointers to them end with them.
  keepOwn.Dismiss();
  FName = name;
  FControllerCLSID = controller;
  FSingleKeys = singleKeys;
  FConditions = std::move(conditions);
  FDataSets = std::move(dataSets);
  FKeys = std::move(keys);
}

// Writes the newest layout without version tests, in exactly the order ReadFields expects. The
// form must be marked as version 6 or later: for 5 and below the reader expects one more text
// after a condition's data type and would lose its place. A value added here needs its counterpart
// there, behind a version test.
void TQvDynamicSQLDescriptor::WriteFields(core::TQvWriter& Writer) const {
  TQvCustomDynamicDescriptor::WriteFields(Writer);
  Writer.WriteString(FName);
  Writer.Write(&FControllerCLSID, sizeof(FControllerCLSID));
  Writer.WriteBoolean(FSingleKeys);

  Writer.WriteInteger(ConditionCount());
  for (const auto& c : FConditions) {
    Writer.WriteString(c->ID);
    Writer.WriteInteger(c->DataSet);
    Writer.WriteString(c->ParentID);
    Writer.WriteInteger(static_cast<vcl::Integer>(c->DataType));
    Writer.WriteInteger(c->SpecialSubtype);
    Writer.WriteString(c->Caption);
    Writer.WriteString(c->Params.Text());
    Writer.WriteString(c->Template);
    Writer.WriteString(c->Alias);
    Writer.WriteString(c->NationalLocalization);
    Writer.WriteListBegin();
    // Goes through the kinds in enum order, not in the order they were created, so equal contents
    // are written alike. The bounds are the same ones ReadFields accepts.
    for (int kind = ckUnknown; kind <= ckNull; ++kind)
      if (const auto* k = c->GetKindParams(static_cast<TQvDynSQLConditionKind>(kind))) {
        Writer.WriteInteger(kind);
        Writer.WriteString(k->SQL().Text());
      }
    Writer.WriteListEnd();
  }

  Writer.WriteInteger(DataSetCount());
  for (const auto& d : FDataSets) {
    Writer.WriteString(d->Name);
    Writer.WriteString(d->SQL);
    Writer.WriteString(d->Master);
    Writer.WriteString(d->DisplayLabel);
    Writer.WriteString(d->NationalLocalization);
    Writer.WriteInteger(d->AliasCount());
    for (const auto& a : d->FAliases) {
      Writer.WriteString(a->Alias);
      Writer.WriteString(a->CLSID);
      Writer.WriteString(a->Prefix);
      Writer.WriteString(a->Description);
      Writer.WriteString(a->JoinSQL());
    }
    Writer.WriteInteger(d->FieldCount());
    for (const auto& f : d->FFields) {
      Writer.WriteString(f->Expression);
      Writer.WriteString(f->FieldName);
      Writer.WriteString(f->DisplayLabel);
      Writer.WriteString(f->PackedCLSID);
      Writer.WriteInteger(f->FieldSize);
      Writer.WriteInteger(static_cast<vcl::Integer>(f->DataType));
      Writer.WriteString(f->NationalLocalization);
    }
  }

  Writer.WriteInteger(KeyCount());
  for (const auto& k : FKeys) {
    Writer.WriteString(k->ID);
    Writer.WriteString(k->SQL);
    Writer.WriteInteger(k->DataSet);
    Writer.WriteString(k->DisplayLabel);
    Writer.WriteString(k->NationalLocalization);
    Writer.WriteBoolean(k->Hidden);
  }
}

// Ties the stored class ID to the descriptor class; it has to run before anything looks the class
// up by that ID.
void InitializeDynamicSQLDescriptorsUnit() {
  core::RegisterPersistentClass(kDynamicSQLDescriptorID, TQvDynamicSQLDescriptor::StaticClass());
}

// Undoes the registration above, by class rather than by ID, and belongs after the last use of the
// registered class.
void FinalizeDynamicSQLDescriptorsUnit() { core::UnRegisterPersistentClass(TQvDynamicSQLDescriptor::StaticClass()); }

}  // namespace dynsql
