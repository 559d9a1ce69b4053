// The reference host's rolls: validation by code, look-up by identifier, suggestions by typed
// words, and the context's roll factory.
#include "refhost/RefRoll.h"

#include <gtest/gtest.h>

#include "base/Utf.h"
#include "core/Params.h"

namespace {

using vcl::String;

// Gives the trace labels and the text comparisons below a plain std::string to work with.
std::string Utf8Of(const String& AS) { return vcl::StringToUtf8(AS); }

// Walks the list's own cursor, so the list is left at its end: a caller that then wants an item
// must call First() again.
std::vector<String> Captions(const vcl::IPtr<dynsql::IQvWhispererItems>& AItems) {
  std::vector<String> captions;
  for (AItems->First(); !AItems->Eof(); AItems->Next()) captions.push_back(AItems->GetItem()->GetCaption());
  return captions;
}

// Every row marked found resolves to the same record, 0000000008, so the identifier check is a
// constant; a found row for another bank would need its own expected identifier.
TEST(RefRollTest, TheBanksRollValidatesCodesAndLooksUpIdentifiers) {
  auto roll = refhost::NewBanksRoll();
  ASSERT_GT(roll->RowCount(), 30);
  struct Case {
    dynsql::TQvValidate type;
    const char16_t* id;
    const char16_t* text;
    const char16_t* textField;
    bool found;
    // Compared only when found is true; the refused rows leave it empty.
    const char16_t* answerText;
  };
  // An exact match ignores outer blanks (" 0800 " gives "0800") but not a missing digit: "080"
  // fails, while "08" succeeds as a part. vkList answers false even for a known code.
  const Case cases[] = {
      {dynsql::vkFindExact, u"", u"0800", u"", true, u"0800"},
      {dynsql::vkFindExact, u"", u" 0800 ", u"Code", true, u"0800"},
      {dynsql::vkFindExact, u"", u"080", u"", false, u""},
      {dynsql::vkFindExact, u"", u"ceska sporitelna", u"Name", true, u"Česká spořitelna"},
      {dynsql::vkFindPart, u"", u"08", u"", true, u"0800"},
      {dynsql::vkFindPart, u"", u"99", u"", false, u""},
      {dynsql::vkLookUp, u"0000000008", u"", u"Name", true, u"Česká spořitelna"},
      {dynsql::vkLookUp, u"0000000000", u"", u"", false, u""},
      {dynsql::vkList, u"", u"0800", u"", false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8Of(String(c.text)) + "/" + Utf8Of(c.id));
    core::TQvParameters params;
    params.GetOrCreateParam(core::dtString, u"_ID")->SetAsString(c.id);
    params.GetOrCreateParam(core::dtString, u"_Text")->SetAsString(c.text);
    // An empty textField leaves the parameter out altogether, which exercises the roll's default
    // field: "0800" is then matched and answered as a code.
    if (*c.textField) params.GetOrCreateParam(core::dtString, u"_TextField")->SetAsString(c.textField);
    EXPECT_EQ(roll->DeprecatedValidate(c.type, &params, dynsql::pmNone), c.found);
    if (c.found) {
      EXPECT_EQ(Utf8Of(params.ParamAsString(u"_Text", u"")), Utf8Of(c.answerText));
      EXPECT_EQ(params.ParamAsString(u"_ID", u""), u"0000000008");
    }
  }
}

TEST(RefRollTest, SuggestionsMatchCodesAndNameWordsWithoutDiacriticsAndStopAtTheLimit) {
  auto banks = refhost::NewBanksRoll();
  auto items = banks->GetWhispererItems(u"08", false, nullptr);
  EXPECT_EQ(Captions(items), (std::vector<String>{u"0800  Česká spořitelna"}));
  // Captions() ran the cursor to the end, so it has to go back before GetItem().
  items->First();
  EXPECT_EQ(items->GetItem()->GetHaderCaption(), u"Banky") << "the first item carries the roll's name";
  EXPECT_EQ(items->GetItem()->GetSecondaryRow(), u"GIBACZPX");
  EXPECT_EQ(Captions(banks->GetWhispererItems(u"SPOR", false, nullptr)),
            (std::vector<String>{u"0800  Česká spořitelna", u"0900  Slovenská sporiteľňa"}))
      << "a word of the name, diacritics and letter case ignored";
  // "komercni" alone would not decide it; "sk" matches the "(SK)" in the name.
  EXPECT_EQ(Captions(banks->GetWhispererItems(u"komercni sk", false, nullptr)),
            (std::vector<String>{u"8100  Komerční banka (SK)"}))
      << "every typed word must occur";
  // Blanks hold no word to search for, and that yields no suggestions rather than all rows.
  EXPECT_TRUE(Captions(banks->GetWhispererItems(u"  ", false, nullptr)).empty());

  auto big = refhost::NewGeneratedRoll(2000);
  EXPECT_EQ(Captions(big->GetWhispererItems(u"0", false, nullptr)).size(),
            static_cast<size_t>(refhost::TRefRoll::kMaxSuggestions))
      << "2000 codes start with 0; the list stops at the limit";
  // With the second argument true the same search stops at its first hit.
  EXPECT_EQ(Captions(big->GetWhispererItems(u"0", true, nullptr)), (std::vector<String>{u"000001  Položka 1"}));
  EXPECT_EQ(Captions(big->GetWhispererItems(u"polozka 1999", false, nullptr)),
            (std::vector<String>{u"001999  Položka 1999"}));
}

TEST(RefRollTest, TheContextHandsOutTheRollsItWasGiven) {
  auto host = vcl::New<refhost::TRefRollContext>();
  auto banks = refhost::NewBanksRoll();
  host->AddRoll(refhost::kBanksRollClassID, banks.As<dynsql::IQvRoll>());
  vcl::IPtr<dynsql::IQvRollFactory> factory;
  ASSERT_TRUE(vcl::Supports(host.As<core::IQvContext>().get(), factory));
  // Comparing interface pointers proves that the very object registered comes back.
  EXPECT_EQ(factory->GetRoll(refhost::kBanksRollClassID, 0).get(), banks.As<dynsql::IQvRoll>().get());
  EXPECT_THROW(factory->GetRoll(refhost::kCountriesRollClassID, 0), vcl::Exception);
  // Two calls were made, but the one that threw is not counted.
  EXPECT_EQ(host->RollRequests(), 1);
}

}  // namespace
