/*
 * Checks how the driver reports failures to its host through a parameter list, and how an
 * exception becomes a readable reason. Messages pile up line by line in one text entry, while the
 * result state is a single value that each call replaces. The helpers change the list they are
 * given and do nothing when there is none.
 */
#include "driver/HBDMessages.h"

#include <cerrno>
#include <new>
#include <stdexcept>

#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "base/Utf.h"
#include "core/Params.h"

namespace {

using core::TQvParameters;

// The separator depends on the old text alone. Old text that is empty or only white space gets
// none, yet its characters are kept; after other text a line break is added even when the new text
// is empty.
TEST(HBDMessages, MessagesCollectOnePerLineOldestFirst) {
  static const struct {
    const char* what;
    const char16_t* old;  // nullptr: no entry yet
    const char16_t* text;
    const char16_t* expected;
  } rows[] = {
      {"first message", nullptr, u"Soubor x\r\nnelze vytvořit.", u"Soubor x\r\nnelze vytvořit."},
      {"second message", u"one", u"two", u"one\r\ntwo"},
      {"empty entry", u"", u"two", u"two"},
      {"entry of spaces: kept, no separator", u"  ", u"two", u"  two"},
      {"entry of white space", u"\t\r\n", u"two", u"\t\r\ntwo"},
      {"empty text still adds a line", u"one", u"", u"one\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TQvParameters params;
    // A null here means that the entry does not exist, which is a different case from an entry
    // with empty text.
    if (row.old != nullptr) params.NewFromDataType(core::dtString, u"ErrorMessage_NV")->SetAsString(row.old);
    hbd::AddErrorMessage(&params, row.text);
    ASSERT_EQ(params.Count(), 1);
    EXPECT_EQ(vcl::StringToUtf8(params.ParamAsString(u"ErrorMessage_NV", u"-")), vcl::StringToUtf8(row.expected));
    EXPECT_EQ(params.ParamByName(u"ErrorMessage_NV")->DataType(), core::dtString);
  }
}

TEST(HBDMessages, TwoFailuresInARowAndTheResultState) {
  TQvParameters params;
  params.NewFromDataType(core::dtString, u"ExportPath")->SetAsString(u"/exp");
  hbd::AddErrorMessage(&params, u"Soubor a\r\nnelze vytvořit.");
  hbd::SetResultState(&params, hbd::ResultStateFailed);
  hbd::AddErrorMessage(&params, u"Soubor b\r\nnelze vytvořit.");
  hbd::SetResultState(&params, hbd::ResultStateFailed);
  // The three entries are the path, one message entry with both texts, and one state. Appending
  // twice and setting twice must not add entries of the same name.
  EXPECT_EQ(params.Count(), 3);
  EXPECT_EQ(params.ParamAsString(u"ErrorMessage_NV", u""), u"Soubor a\r\nnelze vytvořit.\r\nSoubor b\r\nnelze vytvořit.");
  EXPECT_EQ(params.ParamAsString(u"Result_State", u""), u"N");
  EXPECT_EQ(params.ParamAsString(u"ExportPath", u""), u"/exp");
}

TEST(HBDMessages, AnyTextEntryAndNoList) {
  TQvParameters params;
  hbd::AppendParamText(&params, u"a", u"Notes");
  hbd::AppendParamText(&params, u"b", u"notes");  // names ignore the case of ASCII letters
  EXPECT_EQ(params.Count(), 1);
  EXPECT_EQ(params.ParamAsString(u"NOTES", u""), u"a\r\nb");
  EXPECT_NO_THROW(hbd::AppendParamText(nullptr, u"a", u"Notes"));
  EXPECT_NO_THROW(hbd::AddErrorMessage(nullptr, u"a"));
  EXPECT_NO_THROW(hbd::SetResultState(nullptr, u"N"));
}

}  // namespace

namespace {

// The error code picks the Czech text, not the message. EINVAL is the exception: it has a text
// only together with "Not a regular file", and with another message the system's own words stay.
TEST(HBDMessages, EveryFailureHasAReason) {
  // A file's system error reads in Czech; one without a Czech text keeps the system's own.
  EXPECT_EQ(hbd::FailureReason(vcl::EOSError(u"No space left on device", ENOSPC)), u"Na disku není volné místo.");
  EXPECT_EQ(hbd::FailureReason(vcl::EOSError(u"Permission denied", EACCES)), u"Přístup byl odepřen.");
  EXPECT_EQ(hbd::FailureReason(vcl::EOSError(u"Not a regular file", EINVAL)),
            u"Není to obyčejný soubor (je to zařízení, roura nebo soket).");
  EXPECT_EQ(hbd::FailureReason(vcl::EOSError(u"Invalid argument", EINVAL)), u"Invalid argument");
  EXPECT_EQ(hbd::FailureReason(vcl::EOSError(u"Broken pipe", EPIPE)), u"Broken pipe");
  EXPECT_EQ(hbd::FailureReason(std::bad_alloc()), u"Nedostatek paměti.");
  // The bytes of what() are read as UTF-8, so accented letters survive.
  EXPECT_EQ(hbd::FailureReason(std::runtime_error("zlý stav")), u"zlý stav");
}

}  // namespace
