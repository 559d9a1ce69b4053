#include "core/Placeholders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/Utf.h"
#include "core/HeadlessUI.h"
#include "core/Params.h"
#include "core/QvError.h"

namespace {

using vcl::String;

std::string PlaceholdersU8(const String& AS) { return vcl::StringToUtf8(AS); }

TEST(Placeholders, FormatFileNameTemplateFillsEachPlaceholder) {
  static const struct {
    const char16_t* tmpl;
    const char16_t* path;
    const char16_t* name;
    const char16_t* result;
  } rows[] = {
      {u"run %1 %5", u"C:\\out\\", u"pay.txt", u"run C:\\out\\pay.txt txt"},
      {u"%4", u"/out/", u"pay.txt", u"pay"},
      {u"[%5]", u"/out/", u"pay", u"[]"},
      {u"%2|%3|%4|%5", u"/out/", u"a.b.eib", u"/out/|a.b.eib|a.b|eib"},
      {u"%2%3", u"/import/", u"", u"/import/"},   // the import passes no file name
      {u"%4.%5", u"", u"dir.x/file", u"dir.x/file."},  // a dot before the last "/" is no extension
      {u"100%% %6 %x %", u"p", u"n", u"100%% %6 %x %"},
      {u"%%1", u"p", u"n", u"%pn"},
      // A value once inserted is not searched again.
      {u"%2 %3", u"/a%3b/", u"x%1.%5", u"/a%3b/ x%1.%5"},
      {u"%1", u"%2", u"%4", u"%2%4"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(PlaceholdersU8(row.tmpl));
    EXPECT_EQ(PlaceholdersU8(core::FormatFileNameTemplate(row.tmpl, row.path, row.name)), PlaceholdersU8(row.result));
  }
}

TEST(Placeholders, CommandLineTemplateKeepsFilledNamesInOneArgument) {
  using Args = std::vector<String>;
  static const struct {
    const char16_t* tmpl;
    const char16_t* path;
    const char16_t* name;
    Args args;
  } rows[] = {
      {u"/opt/bank/send \"%1\" --ext %5", u"/out dir/", u"pay.eib", {u"/opt/bank/send", u"/out dir/pay.eib", u"--ext", u"eib"}},
      // Unquoted: still one argument, since the command line is split before it is filled.
      {u"send %1", u"/out dir/", u"a b.eib", {u"send", u"/out dir/a b.eib"}},
      // Shell characters and quotes in names are plain text.
      {u"send %3", u"/o/", u"x\"; rm -rf ~; $(id) `id`.eib", {u"send", u"x\"; rm -rf ~; $(id) `id`.eib"}},
      // A folder ending in a backslash before a closing quote does not swallow the quote.
      {u"imp.exe \"%2\" next", u"C:\\in\\", u"", {u"imp.exe", u"C:\\in\\", u"next"}},
      // Placeholders with empty values vanish; other empty arguments stay.
      {u"imp %2 %3 %4%5 \"\"", u"/in/", u"", {u"imp", u"/in/", u""}},
      {u"\"/opt/my tools/run\" -f=%3", u"/p/", u"n.txt", {u"/opt/my tools/run", u"-f=n.txt"}},
      {u"   ", u"/p/", u"n", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(PlaceholdersU8(row.tmpl));
    EXPECT_EQ(core::FormatFileNameTemplateArgs(row.tmpl, row.path, row.name), row.args);
  }
}

TEST(Placeholders, ReplaceNamedPlaceholders) {
  using Lines = std::vector<String>;
  static const struct {
    const char16_t* text;
    Lines lines;
    bool upper;
    const char16_t* result;
  } rows[] = {
      // A value that brings in another name is filled in the next pass.
      {u"{A}", {u"{B}=y", u"{A}={B}x"}, false, u"yx"},
      {u"select {FieldNames} from T where {fieldnames} > 0", {u"{FieldNames}=a, b"}, false,
       u"select a, b from T where a, b > 0"},
      {u"x={v}", {u"{v}=žluť"}, true, u"x=ŽLUŤ"},
      {u"{v}", {u"{v}=first", u"{v}=second"}, false, u"first"},  // the first line of a name wins
      {u"{v} stays", {u"no separator", u"=value"}, false, u"{v} stays"},
      {u"", {u"{v}=x"}, false, u""},
      // Names that bring each other in, or themselves, end all the same.
      {u"{A}", {u"{A}={B}", u"{B}={A}"}, false, u"{A}"},
      {u"{A}", {u"{A}={A}x"}, false, u"{A}xx"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(PlaceholdersU8(row.text));
    vcl::TStringList values;
    values.AddStrings(row.lines);
    EXPECT_EQ(PlaceholdersU8(core::ReplaceNamedPlaceholders(row.text, &values, row.upper)), PlaceholdersU8(row.result));
  }
  EXPECT_EQ(core::ReplaceNamedPlaceholders(u"{A}", nullptr, true), u"{A}");
}

TEST(Placeholders, NamesThatMultiplyThemselvesFailInsteadOfExhaustingMemory) {
  vcl::TStringList values;
  for (int i = 0; i < 30; ++i) values.Add(u"{A}={A}{A}");
  EXPECT_THROW(core::ReplaceNamedPlaceholders(u"{A}", &values, false), vcl::EArgumentException);
}

TEST(Placeholders, ReplaceParamPlaceholdersTakesNamesAndTextsOfTheMembers) {
  core::TQvParameters p;
  p.NewFromDataType(core::dtString, u"{B}")->SetAsString(u"y");
  p.NewFromDataType(core::dtString, u"{A}")->SetAsString(u"{B}x");
  p.NewFromDataType(core::dtInteger, u":N")->SetAsInteger(42);
  p.NewFromDataType(core::dtList, u"{L}");  // no text, never asked while it does not occur
  EXPECT_EQ(core::ReplaceParamPlaceholders(u"{A}", &p, false), u"yx");  // a second pass fills {B}
  // The names are filled ignoring case, but only a name found as written asks for another pass.
  EXPECT_EQ(core::ReplaceParamPlaceholders(u"n=:n, {a}", &p, true), u"n=42, {B}X");
  EXPECT_EQ(core::ReplaceParamPlaceholders(u"{A}", nullptr, true), u"{A}");
  try {
    core::ReplaceParamPlaceholders(u"{L}", &p, false);
    ADD_FAILURE() << "no error";
  } catch (const core::QvError& e) {
    EXPECT_EQ(e.ErrorCode(), 9);
  }
  core::TQvParameters loop;
  loop.NewFromDataType(core::dtString, u"{A}")->SetAsString(u"{A}{A}");
  EXPECT_EQ(core::ReplaceParamPlaceholders(u"{A}", &loop, false), u"{A}{A}{A}{A}");  // passes are bounded
}

TEST(Placeholders, RecordCountTextsTakeThePlural) {
  static const struct {
    int count;
    const char16_t* deleted;
    const char16_t* question;
  } rows[] = {
      {0, u"Nebyly vymazány žádné záznamy.", u"Opravdu chcete vymazat 0 označených záznamů?"},
      {1, u"Byl vymazán 1 záznam.", u"Opravdu chcete vymazat 1 označený záznam?"},
      {2, u"Byly vymazány 2 záznamy.", u"Opravdu chcete vymazat 2 označené záznamy?"},
      {4, u"Byly vymazány 4 záznamy.", u"Opravdu chcete vymazat 4 označené záznamy?"},
      {5, u"Bylo vymazáno 5 záznamů.", u"Opravdu chcete vymazat 5 označených záznamů?"},
      {22, u"Bylo vymazáno 22 záznamů.", u"Opravdu chcete vymazat 22 označených záznamů?"},
      {-1, u"Bylo vymazáno -1 záznamů.", u"Opravdu chcete vymazat -1 označených záznamů?"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.count);
    EXPECT_EQ(PlaceholdersU8(core::DeletedRecordsText(row.count)), PlaceholdersU8(row.deleted));
    EXPECT_EQ(PlaceholdersU8(core::DeleteRecordsQuestion(row.count)), PlaceholdersU8(row.question));
  }
}

TEST(Placeholders, DeletedRecordsMessageGoesThroughTheMessageBox) {
  core::TQvHeadlessUIBackend ui;
  {
    core::TQvScopedUIBackend installed(&ui);
    core::ShowDeletedRecordsMessage(3, nullptr);
  }
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  const core::TQvMessageBoxRequest& box = ui.MessageBoxes()[0];
  EXPECT_EQ(PlaceholdersU8(box.Caption), "Informační sdělení");
  EXPECT_EQ(PlaceholdersU8(box.Text), "Byly vymazány 3 záznamy.");
  EXPECT_EQ(box.Type, core::mdInformation);
  EXPECT_FALSE(box.WithBeep);
  EXPECT_EQ(box.HelpContext, 0);
}

}  // namespace
