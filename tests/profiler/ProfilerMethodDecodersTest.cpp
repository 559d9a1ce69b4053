// The method decoders of the "PA", "SRV" and TCP areas: which texts decode and into which parts,
// the last split winning, action and command numbers that are no Integer, and the interfaces
// each decoder answers.
#include "profiler/ProfilerMethodDecoders.h"

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <random>

#include "base/SysUtils.h"
#include "base/Utf.h"
#include "runtime/QRLRegEx.h"

namespace profiler {
namespace {

// Feeds method texts to the three decoders and compares the parts they answer. Most cases are
// table rows run through one parameterised test per decoder, which checks the result of Decode
// first and reads the parts only when the text decodes. Separate tests cover very long data, a
// random comparison with the regular expression engine, and the state a decoder keeps between
// calls. Names and parts are mostly compared as UTF-8, which keeps failure messages readable. The
// constant here is the character that separates parameters within one text.
const vcl::String kRS(1, vcl::Char(30));

// One row serves both action decoders. When decodes is false, the fields after it are fillers that
// no test reads.
struct ActionRow {
  const char* name;
  vcl::String text;
  bool decodes;
  vcl::String base;
  bool object;
  vcl::Integer index;
  // Compared for the PSA decoder only; the SRV rows leave it empty even where the text has
  // parameters.
  vcl::String params;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing row would be shown as
// raw bytes.
void PrintTo(const ActionRow& ARow, std::ostream* AOs) { *AOs << ARow.name; }

class PSADecoder : public ::testing::TestWithParam<ActionRow> {};

TEST_P(PSADecoder, SplitsTheMethodText) {
  const ActionRow& row = GetParam();
  vcl::IPtr<IQvPSAMethodDecoder> decoder = vcl::New<TQvPSAMethodDecoder>();
  // A fatal check, because the parts below mean nothing when the outcome already differs.
  ASSERT_EQ(decoder->Decode(row.text), row.decodes);
  if (!row.decodes) return;
  EXPECT_EQ(vcl::StringToUtf8(decoder->GetBaseMethod()), vcl::StringToUtf8(row.base));
  EXPECT_EQ(decoder->IsObjectAction(), row.object);
  EXPECT_EQ(decoder->GetActionIndex(), row.index);
  EXPECT_EQ(vcl::StringToUtf8(decoder->GetParams()), vcl::StringToUtf8(row.params));
}

// Decoding and number conversion are separate steps. "Load?O99999999999" fits the pattern and
// decodes, but the number exceeds the Integer range, so the index is -1. The row names become part
// of the test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Rows, PSADecoder,
    ::testing::Values(
        ActionRow{"ObjectAction", u"Load?O12a=1", true, u"Load", true, 12, u"a=1"},
        ActionRow{"ClassActionNoParams", u"Save?C3", true, u"Save", false, 3, u""},
        ActionRow{"ParamsWithSeparator", u"Run?C7a=1" + kRS + u"b=2", true, u"Run", false, 7, u"a=1" + kRS + u"b=2"},
        // The last "?" followed by O or C and digits counts; earlier ones belong to the method.
        ActionRow{"LastSuffixWins", u"A?O1x?C22y", true, u"A?O1x", false, 22, u"y"},
        // Line breaks in the parameters and the method are part of the groups.
        ActionRow{"LineBreaks", u"Lo\r\nad?O5a=1\r\nb=2", true, u"Lo\r\nad", true, 5, u"a=1\r\nb=2"},
        ActionRow{"LowerCaseLetterIsNoAction", u"Load?o12", false, u"", false, 0, u""},
        ActionRow{"NoSuffix", u"Load", false, u"", false, 0, u""},
        ActionRow{"NoDigits", u"Load?Oabc", false, u"", false, 0, u""},
        ActionRow{"NumberTooLarge", u"Load?O99999999999", true, u"Load", true, -1, u""},
        ActionRow{"EmptyMethod", u"?C1", true, u"", false, 1, u""}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

class SRVDecoder : public ::testing::TestWithParam<ActionRow> {};

// Unlike the PSA decoder, this one also accepts a text without an action suffix: the whole text is
// then the base method, with index -1 and no object action.
TEST_P(SRVDecoder, SplitsTheMethodText) {
  const ActionRow& row = GetParam();
  vcl::IPtr<IQvMethodDecoder> decoder = vcl::New<TQvSRVMethodDecoder>();
  ASSERT_EQ(decoder->Decode(row.text), row.decodes);
  if (!row.decodes) return;
  EXPECT_EQ(vcl::StringToUtf8(decoder->GetBaseMethod()), vcl::StringToUtf8(row.base));
  EXPECT_EQ(decoder->IsObjectAction(), row.object);
  EXPECT_EQ(decoder->GetActionIndex(), row.index);
}

// In "ReadNext?X4" the letter is neither O nor C, so the suffix is not split off and stays in the
// base method.
INSTANTIATE_TEST_SUITE_P(
    Rows, SRVDecoder,
    ::testing::Values(
        ActionRow{"PlainCall", u"Load", true, u"Load", false, -1, u""},
        ActionRow{"ClassAction", u"Execute?C3", true, u"Execute", false, 3, u""},
        ActionRow{"ObjectActionWithParams", u"BatchExecute?O4x=1", true, u"BatchExecute", true, 4, u""},
        ActionRow{"BrokenSuffixIsPlain", u"ReadNext?X4", true, u"ReadNext?X4", false, -1, u""},
        ActionRow{"MultiLinePlain", u"Lo\nad", true, u"Lo\nad", false, -1, u""},
        // An empty base before a suffix gives the whole text of the second alternative: nothing.
        ActionRow{"EmptyBaseWithSuffix", u"?C3", true, u"", false, 3, u""},
        // The expression never matches an empty text.
        ActionRow{"Empty", u"", false, u"", false, 0, u""}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

// A text has the form object?method?number?data. The expected objectMethod holds the first two
// parts joined by a dot.
struct TCPRow {
  const char* name;
  vcl::String text;
  bool decodes;
  vcl::String objectMethod;
  vcl::Integer command;
  vcl::String commandName;
  vcl::String data;
};

void PrintTo(const TCPRow& ARow, std::ostream* AOs) { *AOs << ARow.name; }

class TCPDecoder : public ::testing::TestWithParam<TCPRow> {};

TEST_P(TCPDecoder, SplitsTheMethodText) {
  const TCPRow& row = GetParam();
  vcl::IPtr<IQvTCPMethodDecoder> decoder = vcl::New<TQvTCPMethodDecoder>();
  ASSERT_EQ(decoder->Decode(row.text), row.decodes);
  if (!row.decodes) return;
  EXPECT_EQ(vcl::StringToUtf8(decoder->GetObjectMethod()), vcl::StringToUtf8(row.objectMethod));
  EXPECT_EQ(decoder->GetCommand(), row.command);
  EXPECT_EQ(vcl::StringToUtf8(decoder->GetCommandName()), vcl::StringToUtf8(row.commandName));
  EXPECT_EQ(vcl::StringToUtf8(decoder->GetData()), vcl::StringToUtf8(row.data));
}

// In "A?B?1?C?D?2?EE" the last number between question marks is 2, so D is the method, EE the
// data, and all of "A?B?1?C" the object. 4294967299 is 2^32 + 3: cut to 32 bits it would pass for
// command 3, so the row expects -1 and "Unknown".
INSTANTIATE_TEST_SUITE_P(
    Rows, TCPDecoder,
    ::testing::Values(
        TCPRow{"CallMethod", u"Obj?Call?3?00414243", true, u"Obj.Call", 3, u"CallMethod", u"00414243"},
        TCPRow{"NoData", u"Obj?Ping?5?", true, u"Obj.Ping", 5, u"Ping", u""},
        TCPRow{"UnknownCommand", u"Obj?Call?9?00", true, u"Obj.Call", 9, u"Unknown", u"00"},
        TCPRow{"CommandTooLarge", u"Obj?Call?4294967299?00", true, u"Obj.Call", -1, u"Unknown", u"00"},
        // The greedy groups take the last possible split.
        TCPRow{"LastSplitWins", u"A?B?1?C?D?2?EE", true, u"A?B?1?C.D", 2, u"DropObject", u"EE"},
        TCPRow{"NoCommand", u"Obj?Call", false, u"", 0, u"", u""},
        TCPRow{"CommandNotANumber", u"Obj?Call?x?00", false, u"", 0, u"", u""}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

// A payload of megabytes decodes like a short one, its data whole.
TEST(TCPDecoderLongData, MegabytesOfDataDecode) {
  const vcl::String data(6 * 1024 * 1024, u'A');  // 3 MB in hexadecimal
  vcl::IPtr<IQvTCPMethodDecoder> decoder = vcl::New<TQvTCPMethodDecoder>();
  ASSERT_TRUE(decoder->Decode(u"Obj?Call?3?" + data));
  EXPECT_EQ(vcl::StringToUtf8(decoder->GetObjectMethod()), "Obj.Call");
  EXPECT_EQ(decoder->GetCommand(), 3);
  // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
  EXPECT_TRUE(decoder->GetData() == data);
  // The split is the last possible one of the first line that has one, also behind the long data.
  ASSERT_TRUE(decoder->Decode(u"A?B?1?" + data + u"?C?2?EE\nX?Y?3?FF"));
  // The second line alone would give command 3 and data "FF"; 2 and "EE" show that the first line
  // won and that its data ends at the line break.
  EXPECT_EQ(decoder->GetCommand(), 2);
  EXPECT_EQ(vcl::StringToUtf8(decoder->GetData()), "EE");
  EXPECT_TRUE(decoder->GetObjectMethod() == u"A?B?1?" + data + u".C");
}

// The decoder's split against the engine running the area's pattern, on random short texts of the
// characters that matter: "?", digits of the Basic plane and beyond it, letters, a non-digit beyond it,
// and line breaks.
TEST(TCPDecoderLongData, SplitsAsTheAreasPattern) {
  // Strings rather than characters, because the entries beyond the Basic plane take two UTF-16
  // units. The question mark fills 3 of the 15 places, so that enough short texts have the three
  // separators a match needs.
  const vcl::String alphabet[] = {u"?", u"?", u"?", u"1", u"2", u"0", u"\u0663", u"\U0001D7CE",
                                  u"A", u"x", u"\U0001F600", u"\n", u"\r", u"\u2028", u" "};
  qrl::TQvRegEx regex;
  // The greedy groups make the engine choose the last possible split, and the dot keeps a match
  // within one line; the decoder has to agree on both.
  regex.SetRegEx(u"(.*)\\?(.*)\\?(\\d+)\\?(.*)");
  vcl::IPtr<IQvTCPMethodDecoder> decoder = vcl::New<TQvTCPMethodDecoder>();
  // The fixed seed repeats the same texts in each run. The remainder operator is used because the
  // standard fixes the generator's output but not that of its distributions.
  std::mt19937 random(20261216);
  int decoded = 0;
  for (int round = 0; round < 20000; ++round) {
    vcl::String text;
    // Gives 0 to 15 entries, so the empty text is tried as well.
    const size_t length = random() % 16;
    for (size_t i = 0; i < length; ++i) text += alphabet[random() % std::size(alphabet)];
    regex.SetSubject(text);
    const bool expected = regex.Match();
    ASSERT_EQ(decoder->Decode(text), expected) << vcl::StringToUtf8(text);
    if (!expected) continue;
    ++decoded;
    ASSERT_EQ(decoder->GetObjectMethod(), regex.GetSubExpressions(1) + u"." + regex.GetSubExpressions(2))
        << vcl::StringToUtf8(text);
    // Digits that make no Integer must give -1 here just as they do in the decoder.
    ASSERT_EQ(decoder->GetCommand(), vcl::StrToIntDef(regex.GetSubExpressions(3), -1)) << vcl::StringToUtf8(text);
    ASSERT_EQ(decoder->GetData(), regex.GetSubExpressions(4)) << vcl::StringToUtf8(text);
  }
  // Guards the test itself: if hardly any text matched, the comparisons of the parts above would
  // prove little.
  EXPECT_GT(decoded, 500);
}

TEST(TCPDecoderCommandName, NamesEveryCommand) {
  // The index is the command number. The named commands are 1 to 7, and 0 and 8 check the values
  // just outside them.
  const char* const names[] = {"Unknown", "CreateObject", "DropObject", "CallMethod", "CastObject",
                               "Ping",    "Result",       "Check",      "Unknown"};
  for (vcl::Integer i = 0; i <= 8; ++i)
    EXPECT_EQ(vcl::StringToUtf8(TQvTCPMethodDecoder::CommandName(i)), names[i]) << i;
  EXPECT_EQ(vcl::StringToUtf8(TQvTCPMethodDecoder::CommandName(-1)), "Unknown");
}

TEST(MethodDecoder, AnswersThePartsOfTheLastDecodeOnly) {
  vcl::IPtr<IQvPSAMethodDecoder> decoder = vcl::New<TQvPSAMethodDecoder>();
  // Sets every part to something the next text does not have, so that an object flag or "a=1" left
  // behind would show.
  ASSERT_TRUE(decoder->Decode(u"Load?O12a=1"));
  ASSERT_TRUE(decoder->Decode(u"Save?C4"));
  EXPECT_EQ(vcl::StringToUtf8(decoder->GetBaseMethod()), "Save");
  EXPECT_FALSE(decoder->IsObjectAction());
  EXPECT_EQ(vcl::StringToUtf8(decoder->GetParams()), "");
  // A failed decode must also clear the parts: "Save" and 4 give way to an empty base and -1.
  ASSERT_FALSE(decoder->Decode(u"Load"));
  EXPECT_EQ(vcl::StringToUtf8(decoder->GetBaseMethod()), "");
  EXPECT_EQ(decoder->GetActionIndex(), -1);
}

TEST(MethodDecoder, AnswersNothingBeforeTheFirstDecode) {
  vcl::IPtr<IQvTCPMethodDecoder> decoder = vcl::New<TQvTCPMethodDecoder>();
  // The dot is put between two empty parts, so the answer is not an empty string.
  EXPECT_EQ(vcl::StringToUtf8(decoder->GetObjectMethod()), ".");
  EXPECT_EQ(decoder->GetCommand(), -1);
  EXPECT_EQ(vcl::StringToUtf8(decoder->GetData()), "");
}

TEST(MethodDecoder, AnswersItsInterfacesAndTheDataDecoder) {
  vcl::IPtr<IQvProfilerDataDecoder> psa = vcl::New<TQvPSAMethodDecoder>();
  // Decoded through one interface and read through two others, which shows that all of them reach
  // the same object and its state.
  ASSERT_TRUE(psa->Decode(u"Load?O1"));
  EXPECT_EQ(psa.As<IQvMethodDecoder>()->GetActionIndex(), 1);
  EXPECT_EQ(vcl::StringToUtf8(psa.As<IQvPSAMethodDecoder>()->GetBaseMethod()), "Load");

  vcl::IPtr<IQvProfilerDataDecoder> srv = vcl::New<TQvSRVMethodDecoder>();
  EXPECT_TRUE(srv.As<IQvMethodDecoder>()->Decode(u"Load"));
  vcl::IPtr<IQvPSAMethodDecoder> none;
  // Supports answers false for an interface the decoder lacks, so the absence can be tested
  // without an exception.
  EXPECT_FALSE(vcl::Supports<IQvPSAMethodDecoder>(srv.get(), none));
  vcl::IPtr<IQvMethodDecoder> noMethod;
  // The temporary pointer lives until the end of the full expression, which keeps the decoder
  // alive during the call.
  EXPECT_FALSE(vcl::Supports<IQvMethodDecoder>(vcl::IPtr<IQvProfilerDataDecoder>(vcl::New<TQvTCPMethodDecoder>()).get(), noMethod));
}

}  // namespace
}  // namespace profiler
