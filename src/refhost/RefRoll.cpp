// The reference host's rolls.
#include "refhost/RefRoll.h"

#include <algorithm>

#include "base/Classes.h"
#include "base/Format.h"
#include "base/SysUtils.h"
#include "businessui/QALStrings.h"
#include "core/Params.h"
#include "driver/HBD.h"
#include "refhost/RefHostTexts.h"
#include "runtime/QRLEncoding.h"
#include "runtime/QRLRegEx.h"
#include "runtime/QRLString.h"

namespace refhost {

namespace {

/// A suggestion with a caption and a second row.
class TRefWhispererItem : public dynsql::TQvWhispererItem {
  // The caption and detail are fixed at construction; an item with an empty detail reports no
  // second row.
  VCL_CLASS(TRefWhispererItem, dynsql::TQvWhispererItem)
 public:
  TRefWhispererItem(const vcl::String& AID, vcl::String ACaption, vcl::String ASecondaryRow,
                    const vcl::String& AHaderCaption)
      : dynsql::TQvWhispererItem(AID, AHaderCaption),
        FCaption(std::move(ACaption)),
        FSecondaryRow(std::move(ASecondaryRow)) {}
  vcl::String GetCaption() override { return FCaption; }
  vcl::String GetSecondaryRow() override { return FSecondaryRow; }
  bool GetHasSecondaryRow() override { return !FSecondaryRow.empty(); }
  vcl::String GetClassIdentification() override { return u"TRefWhispererItem"; }

 private:
  vcl::String FCaption;
  vcl::String FSecondaryRow;
};

// Splits on the space character alone, so tabs, hyphens and commas stay inside a word. Runs of
// spaces and spaces at either end yield no empty words, and a text of spaces gives an empty list.
std::vector<vcl::String> WordsOf(const vcl::String& AKey) {
  std::vector<vcl::String> words;
  vcl::String word;
  for (vcl::Char c : AKey) {
    if (c == u' ') {
      if (!word.empty()) words.push_back(std::move(word));
      // The move leaves word valid but with unspecified content, so it must be cleared before it
      // collects the next word.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// An empty "_TextField" counts as a missing one; both fall back to "Code".
vcl::String TextFieldOf(const core::TQvParameters* AParams) {
  const vcl::String field = AParams->ParamAsString(u"_TextField", u"");
  return field.empty() ? vcl::String(u"Code") : field;
}

void SetString(core::TQvParameters* AParams, vcl::StringView AName, const vcl::String& AValue) {
  AParams->GetOrCreateParam(core::dtString, AName)->SetAsString(AValue);
}

// Pads to ten digits: 8 becomes "0000000008". The min keeps the unsigned subtraction from wrapping
// when the text is longer than ten characters.
vcl::String IDOfOrdinal(vcl::Integer AOrdinal) {
  vcl::String id = vcl::IntToStr(AOrdinal);
  return vcl::String(10 - std::min<size_t>(id.size(), 10), u'0') + id;
}

}  // namespace

// Builds every index once. They hold row numbers, not copies of the rows, so FRows must not be
// reordered, extended or cut afterwards without rebuilding them.
TRefRoll::TRefRoll(const vcl::TGUID& AClassID, vcl::String ADescription, std::vector<TRefRollRow> ARows)
    : FClassID(AClassID), FDescription(std::move(ADescription)), FRows(std::move(ARows)) {
  FSearchText.reserve(FRows.size());
  FByCode.reserve(FRows.size());
  for (vcl::Integer i = 0; i < RowCount(); ++i) {
    const TRefRollRow& row = FRows[static_cast<size_t>(i)];
    // emplace keeps the existing entry, so of two rows with the same identifier the first one is
    // found.
    FByID.emplace(row.ID, i);
    FByCode.emplace_back(KeyOf(row.Code), i);
    // One entry per word: "Česká republika" is filed under both CESKA and REPUBLIKA with the same
    // row number.
    for (vcl::String& word : WordsOf(KeyOf(row.Name))) FByNameWord.emplace_back(std::move(word), i);
    // The spaces between the fields keep a typed word, which never holds a space, from matching
    // across the end of one field and the start of the next.
    FSearchText.push_back(KeyOf(row.Code + u" " + row.Name + u" " + row.Detail));
  }
  // Pairs compare by key, then by row number, so equal keys stay in row order. VisitPrefix needs
  // this sorting for its binary search.
  std::stable_sort(FByCode.begin(), FByCode.end());
  std::stable_sort(FByNameWord.begin(), FByNameWord.end());
}

// Stored texts and searched texts must both pass through here; a raw text compared with a key
// would miss on case or diacritics.
vcl::String TRefRoll::KeyOf(vcl::StringView AText) {
  return vcl::AnsiUpperCase(qrl::QRLEncoding::RemoveDiacritics(AText));
}

template <class F>
void TRefRoll::VisitPrefix(const TIndex& AIndex, const vcl::String& APrefix, F AVisit) {
  // Row numbers start at 0, so -1 sorts before every entry with the same key and the search lands
  // on the first of them. Keys sharing a prefix lie side by side, which lets the loop stop at the
  // first mismatch.
  auto it = std::lower_bound(AIndex.begin(), AIndex.end(), std::make_pair(APrefix, vcl::Integer(-1)));
  for (; it != AIndex.end() && it->first.compare(0, APrefix.size(), APrefix) == 0; ++it)
    if (!AVisit(it->second)) return;
}

vcl::Integer TRefRoll::IndexOfID(vcl::StringView AID) const {
  auto it = FByID.find(vcl::String(AID));
  return it == FByID.end() ? -1 : it->second;
}

// A row out of range reads as empty, so callers may pass on the -1 of IndexOfID unchecked.
vcl::String TRefRoll::FieldOf(vcl::Integer ARow, vcl::StringView AFieldName) const {
  if (ARow < 0 || ARow >= RowCount()) return {};
  const TRefRollRow& row = FRows[static_cast<size_t>(ARow)];
  if (vcl::SameText(AFieldName, u"ID")) return row.ID;
  if (vcl::SameText(AFieldName, u"Code")) return row.Code;
  if (vcl::SameText(AFieldName, u"Name")) return row.Name;
  if (vcl::SameText(AFieldName, u"Detail")) return row.Detail;
  return {};
}

// Null here means "not in this roll": an empty or unknown identifier counts as null just as
// GetNullID's value does.
bool TRefRoll::IsNullID(const vcl::String& AID) { return IndexOfID(AID) < 0; }

// AKey must already be in key form. "Code" goes through the sorted index, other fields are scanned
// in row order. The difference shows with prefixes: among the countries, "C" on "Code" gives CH,
// the lowest key, although CZ is the earlier row.
vcl::Integer TRefRoll::FindRow(vcl::StringView AFieldName, const vcl::String& AKey, bool APrefix) const {
  if (vcl::SameText(AFieldName, u"Code")) {
    vcl::Integer found = -1;
    VisitPrefix(FByCode, AKey, [&](vcl::Integer ARow) {
      // The index offers prefix matches, so an exact search passes over longer codes: True means
      // go on, False ends the visit.
      if (!APrefix && KeyOf(FRows[static_cast<size_t>(ARow)].Code) != AKey) return true;
      found = ARow;
      return false;
    });
    return found;
  }
  for (vcl::Integer i = 0; i < RowCount(); ++i) {
    const vcl::String key = KeyOf(FieldOf(i, AFieldName));
    if (APrefix ? key.compare(0, AKey.size(), AKey) == 0 : key == AKey) return i;
  }
  return -1;
}

// Writes the result into the caller's own parameters despite the const. "_Text" takes the row's
// spelling, so a typed "cz" comes back as "CZ". A negative row leaves the parameters untouched;
// any other must be below RowCount.
bool TRefRoll::Answer(const TParams* AParams, vcl::Integer ARow) const {
  if (ARow < 0) return false;
  auto* params = const_cast<TParams*>(AParams);
  SetString(params, u"_ID", FRows[static_cast<size_t>(ARow)].ID);
  SetString(params, u"_Text", FieldOf(ARow, TextFieldOf(AParams)));
  return true;
}

bool TRefRoll::DeprecatedValidate(dynsql::TQvValidate AType, TParams* AParams,
                                  dynsql::TQvPrefillingMethod APrefilling) {
  if (!AParams) return false;
  switch (AType) {
    case dynsql::vkFindExact: return FindExact(AParams);
    case dynsql::vkLookUp: return LookUp(AParams);
    case dynsql::vkFindPart: return FindPart(AParams);
    case dynsql::vkPrefill: return Prefill(AParams, APrefilling);
    default: return false;
  }
}

// The two lists run in parallel, name and caption at the same position, so a new field belongs in
// both. Either list may be null.
void TRefRoll::EditableFields(vcl::TStrings* ANames, vcl::TStrings* AValues) {
  if (ANames) {
    ANames->Add(u"Code");
    ANames->Add(u"Name");
  }
  if (AValues) {
    AValues->Add(SCodeCaption);
    AValues->Add(SNameCaption);
  }
}

// One identifier is answered directly; a list separated by ";" is resolved piece by piece. With an
// unknown piece the list form returns False but still writes the texts of the known ones, whereas
// an unknown single identifier leaves "_Text" as it was.
bool TRefRoll::LookUp(const TParams* AParams) {
  ++FSearchCount;
  if (!AParams) return false;
  const vcl::String id = AParams->ParamAsString(u"_ID", u"");
  if (id.find(u';') == vcl::String::npos) return Answer(AParams, IndexOfID(id));
  // Several records: their texts in order, joined by commas.
  vcl::String rest = id, texts;
  bool all = true;
  while (!rest.empty()) {
    const vcl::Integer row = IndexOfID(qrl::QRLString::TrapStr(rest, u';'));
    if (row < 0) {
      all = false;
      continue;
    }
    if (!texts.empty()) texts += u",";
    // Quoting a text that itself holds a comma or an apostrophe keeps it distinguishable from the
    // commas that join the items.
    texts += qrl::QRLString::SysQuotedStrWhenContainsChars(FieldOf(row, TextFieldOf(AParams)), u",'");
  }
  SetString(const_cast<TParams*>(AParams), u"_Text", texts);
  return all;
}

vcl::String TRefRoll::LookUp(const vcl::String& AID, const vcl::String& AFieldName, const TParams*) {
  return FieldOf(IndexOfID(AID), AFieldName);
}

// AResult is overwritten in either case, with an empty text for an unknown identifier. The return
// value speaks of the row alone: a known row with an unknown field gives True and an empty text.
bool TRefRoll::LookUp(const vcl::String& AID, const vcl::String& AFieldName, vcl::String& AResult, const TParams*) {
  const vcl::Integer row = IndexOfID(AID);
  AResult = FieldOf(row, AFieldName);
  return row >= 0;
}

bool TRefRoll::LookUp(const vcl::String& AID, const TParams*) { return IndexOfID(AID) >= 0; }

// In the multi-choice form the parameters are written only after every item is resolved, so a
// failure leaves them unchanged. In the countries roll the items CZ and SK give "_ID"
// "0000000001;0000000002" and "_Text" "CZ,SK".
bool TRefRoll::FindExact(const TParams* AParams) {
  ++FSearchCount;
  if (!AParams) return false;
  const vcl::String text = vcl::Trim(AParams->ParamAsString(u"_Text", u""));
  if (text.empty()) return false;
  if (!AParams->ParamAsBoolean(u"_MultiChoice", false))
    return Answer(AParams, FindRow(TextFieldOf(AParams), KeyOf(text), false));
  // A multi-choice text: every item must be known; the identifiers are joined by ";".
  qrl::TQvRegEx regEx;
  vcl::String rest = text, ids, texts;
  while (!vcl::Trim(rest).empty()) {
    const vcl::String before = rest;
    const vcl::String item = businessui::QALToken::GetTokenFromMultiChoiceText(rest, regEx);
    // A call that takes nothing off rest would repeat forever, so it ends the search as a failure.
    if (rest == before) return false;
    if (item.empty()) continue;
    const vcl::Integer row = FindRow(TextFieldOf(AParams), KeyOf(item), false);
    if (row < 0) return false;
    ids += (ids.empty() ? u"" : u";") + FRows[static_cast<size_t>(row)].ID;
    texts += (texts.empty() ? u"" : u",") +
             qrl::QRLString::SysQuotedStrWhenContainsChars(FieldOf(row, TextFieldOf(AParams)), u",'");
  }
  if (ids.empty()) return false;
  auto* params = const_cast<TParams*>(AParams);
  SetString(params, u"_ID", ids);
  SetString(params, u"_Text", texts);
  return true;
}

// A miss returns the null identifier, not an empty text. AValue is not trimmed here, unlike
// "_Text" in the parameter form.
vcl::String TRefRoll::FindExact(const vcl::String& AFieldName, const vcl::String& AValue, TParams*) {
  const vcl::Integer row = FindRow(AFieldName, KeyOf(AValue), false);
  return row < 0 ? GetNullID() : FRows[static_cast<size_t>(row)].ID;
}

// The number is compared as text, not by value, so leading zeros in a field count.
vcl::String TRefRoll::FindExact(const vcl::String& AFieldName, double AValue, const TParams* AParams) {
  return FindExact(AFieldName, vcl::FloatToStr(AValue), const_cast<TParams*>(AParams));
}

bool TRefRoll::FindPart(const TParams* AParams) {
  ++FSearchCount;
  if (!AParams) return false;
  const vcl::String text = AParams->ParamAsString(u"_Text", u"");
  // An empty prefix would match the first row, so it is refused here.
  if (text.empty()) return false;
  return Answer(AParams, FindRow(TextFieldOf(AParams), KeyOf(text), true));
}

bool TRefRoll::Prefill(const TParams* AParams, dynsql::TQvPrefillingMethod APrefilling) {
  if (!AParams) return false;
  if (!vcl::Trim(AParams->ParamAsString(u"_Text", u"")).empty()) return FindExact(AParams);
  // With no text, the single row is taken only under pmOnlyIfOne; otherwise the parameters stay as
  // they are.
  return APrefilling == dynsql::pmOnlyIfOne && RowCount() == 1 && Answer(AParams, 0);
}

// The first typed word picks candidates from the indexes; the remaining words may occur anywhere
// in the row's search text. So "slo eur" finds Slovakia by its name and currency, while "eur"
// alone finds no country, as no code or name word starts with it.
vcl::IPtr<dynsql::IQvWhispererItems> TRefRoll::GetWhispererItems(const vcl::String& AValue, bool AOnlyFirstItem,
                                                                  const vcl::IPtr<business::IQvBusinessObject>&) {
  ++FSearchCount;
  auto items = vcl::New<dynsql::TQvWhispererItems>();
  const std::vector<vcl::String> words = WordsOf(KeyOf(AValue));
  if (words.empty()) return items;
  const size_t limit = AOnlyFirstItem ? 1 : static_cast<size_t>(kMaxSuggestions);
  std::vector<vcl::Integer> found;
  // Returns True to continue the visit and False once the limit is reached.
  auto take = [&](vcl::Integer ARow) {
    // A row can turn up repeatedly: "s" meets both SPOJENE and STATY of the same country, and a
    // code match may return as a name match.
    if (std::find(found.begin(), found.end(), ARow) != found.end()) return true;
    const vcl::String& text = FSearchText[static_cast<size_t>(ARow)];
    for (const vcl::String& w : words)
      if (text.find(w) == vcl::String::npos) return true;
    found.push_back(ARow);
    return found.size() < limit;
  };
  VisitPrefix(FByCode, words.front(), take);
  // take tests the limit only after adding a row, so a second pass over a full list could exceed
  // it.
  if (found.size() < limit) VisitPrefix(FByNameWord, words.front(), take);
  for (size_t i = 0; i < found.size(); ++i) {
    const TRefRollRow& row = FRows[static_cast<size_t>(found[i])];
    items->Add(vcl::New<TRefWhispererItem>(row.ID, row.Code + u"  " + row.Name, row.Detail,
                                           i == 0 ? FDescription : vcl::String()));
  }
  return items;
}

void TRefRoll::ConfigWhisperer(const vcl::String& ATextFieldToWhispererSource, const TParams*) {
  FWhispererTextField = ATextFieldToWhispererSource;
}

// Appends to AList without clearing it; with AApostrophes each identifier is wrapped as
// '0000000001'.
void TRefRoll::GetIDs(const TParams*, vcl::TStrings* AList, bool AApostrophes) {
  if (!AList) return;
  for (const TRefRollRow& row : FRows) AList->Add(AApostrophes ? u"'" + row.ID + u"'" : row.ID);
}

void TRefRoll::GetIDs(const vcl::String& AFieldName, const vcl::String& AFieldValue, const TParams*,
                      vcl::TStringList* AIDs) {
  if (!AIDs) return;
  const vcl::String key = KeyOf(AFieldValue);
  for (vcl::Integer i = 0; i < RowCount(); ++i)
    if (KeyOf(FieldOf(i, AFieldName)) == key) AIDs->Add(FRows[static_cast<size_t>(i)].ID);
}

// The identifier comes from the bank's enumeration value, not its position in the result, so
// skipped banks leave gaps and do not shift the others.
std::vector<TRefRollRow> BankRollRows() {
  std::vector<TRefRollRow> rows;
  for (int b = hbd::HBDBankLow + 1; b <= hbd::HBDBankHigh; ++b) {
    const auto bank = static_cast<hbd::TQvHBDBank>(b);
    const vcl::String code = hbd::HBDBankCode(bank);
    if (code.empty() || code == u"XXXX") continue;
    rows.push_back({IDOfOrdinal(b), code, hbd::HBDBankName(bank), hbd::HBDBankBIC(bank)});
  }
  return rows;
}

TRefRollRow GeneratedRollRow(vcl::Integer AOrdinal) {
  vcl::String code = vcl::IntToStr(AOrdinal);
  // The test also guards the unsigned subtraction. Ordinal 42 gives "000042"; 1234567 keeps its
  // seven digits.
  if (code.size() < 6) code.insert(0, 6 - code.size(), u'0');
  return {IDOfOrdinal(AOrdinal), code, SGeneratedItemName + vcl::IntToStr(AOrdinal),
          SGeneratedItemDetail + vcl::IntToStr(AOrdinal)};
}

vcl::IPtr<TRefRoll> NewBanksRoll() {
  return vcl::New<TRefRoll>(kBanksRollClassID, SBanksRollCaption, BankRollRows());
}

vcl::IPtr<TRefRoll> NewCountriesRoll() {
  struct TCountry {
    const char16_t *Code, *Name, *Currency;
  };
  static constexpr TCountry kCountries[] = {
      {u"CZ", u"Česká republika", u"CZK"}, {u"SK", u"Slovenská republika", u"EUR"},
      {u"DE", u"Německo", u"EUR"},         {u"AT", u"Rakousko", u"EUR"},
      {u"PL", u"Polsko", u"PLN"},          {u"HU", u"Maďarsko", u"HUF"},
      {u"CH", u"Švýcarsko", u"CHF"},       {u"GB", u"Spojené království", u"GBP"},
      {u"US", u"Spojené státy americké", u"USD"},
  };
  std::vector<TRefRollRow> rows;
  vcl::Integer ordinal = 0;
  // Identifiers follow the table order from 1, so inserting or moving a country changes the
  // identifiers of those after it; appending does not.
  for (const TCountry& c : kCountries) rows.push_back({IDOfOrdinal(++ordinal), c.Code, c.Name, c.Currency});
  return vcl::New<TRefRoll>(kCountriesRollClassID, SCountriesRollCaption, std::move(rows));
}

vcl::IPtr<TRefRoll> NewGeneratedRoll(vcl::Integer ARowCount) {
  std::vector<TRefRollRow> rows;
  // A negative count would turn into a huge size in the cast; clamped to 0, it yields an empty
  // roll.
  rows.reserve(static_cast<size_t>(std::max<vcl::Integer>(ARowCount, 0)));
  for (vcl::Integer i = 1; i <= ARowCount; ++i) rows.push_back(GeneratedRollRow(i));
  return vcl::New<TRefRoll>(kGeneratedRollClassID, SGeneratedRollCaption, std::move(rows));
}

// Repeated requests for a class share the same roll object, along with its search count and site.
// A failed request raises before it is counted.
vcl::IPtr<dynsql::IQvRoll> TRefRollContext::GetRoll(const vcl::TGUID& AClassID, vcl::Integer) {
  auto it = FRolls.find(AClassID);
  if (it == FRolls.end()) throw vcl::Exception(vcl::Format(SRollClassMissing, {vcl::GUIDToString(AClassID)}));
  ++FRollRequests;
  return it->second;
}

}  // namespace refhost
