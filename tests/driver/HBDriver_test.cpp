// The driver base through a small driver of the tests: buffers, the blob, the received data, the
// extra properties, the dialog and the payment-file writing.
#include "driver/HBDriver.h"

#include "base/Utf.h"
#include "core/HeadlessUI.h"
#include "core/Params.h"
#include "core/QCLServices.h"
#include "data/XML.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <functional>
#include <string>
#include <vector>

namespace {

/// The parameter classes must be registered for the blob to be read and written.
class TParamsUnit : public testing::Environment {
 public:
  // Runs once before the first test, so single tests need not register the classes themselves.
  void SetUp() override { core::InitializeParamsUnit(); }
};
// The initializer of this global registers the environment before main() runs the tests.
// googletest then owns the object, so it must not be deleted here.
[[maybe_unused]] testing::Environment* const gParamsUnit = testing::AddGlobalTestEnvironment(new TParamsUnit);

/// A driver whose bank-specific operations the test scripts.
class TTestDriver : public hbd::TQvCustomHBDriver {
 public:
  // Fifteen characters, so 30 bytes in UTF-16; the buffer sizes below are chosen around that
  // number.
  vcl::String Name = u"VelloncourtBank";
  bool NameRaises = false;
  // Each script may stay empty. The operation then gives a neutral result: 0 for sending, false
  // for receiving, and no dialog.
  std::function<vcl::Integer(const vcl::IPtr<data::IQvXMLDOMDocument>&)> Send;
  std::function<bool(const vcl::IPtr<data::IQvXMLDOMDocument>&)> Receive;
  std::function<std::unique_ptr<hbd::IQvHBPropertiesDialog>()> Dialog;

 protected:
  vcl::String DoGetDriverName() override {
    if (NameRaises) throw vcl::Exception(u"no name");
    return Name;
  }
  vcl::TGUID DoGetDriverID() override { return vcl::GuidOf("{AA4E306B-BA32-49C9-A5F0-AD53626A2511}"); }
  // The ordinal of hbbVelloncourt_CZ in the bank enum.
  vcl::Integer DoGetBankInfo() override { return 6; }
  vcl::Integer DoSendPaymentOrder(const vcl::IPtr<data::IQvXMLDOMDocument>& ADocument) override {
    return Send ? Send(ADocument) : 0;
  }
  bool DoReceiveBankStatement(const vcl::IPtr<data::IQvXMLDOMDocument>& ADocument) override {
    return Receive ? Receive(ADocument) : false;
  }
  std::unique_ptr<hbd::IQvHBPropertiesDialog> DoCreatePropertiesDialog() override {
    return Dialog ? Dialog() : nullptr;
  }
};

struct NameCase {
  // Counted in bytes, while the expected result counts characters.
  vcl::Integer BufferSize;
  vcl::Integer Expected;  // -1: the odd-size assertion
};

class GetDriverNameTest : public testing::TestWithParam<NameCase> {};

// The name needs 30 bytes. Sizes 30 and 32 give 15 characters, and 28 is too small and gives 0
// without copying a part. An odd size cannot hold whole UTF-16 units and raises, also when
// negative (-3), while -2 is even and merely too small.
TEST_P(GetDriverNameTest, CopiesTheNameOrRefusesTheBuffer) {
  TTestDriver driver;
  // Larger than the largest size passed (32 bytes), so a character written too far lands inside
  // the array, where the filler shows it.
  char16_t buffer[20];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  const NameCase& c = GetParam();
  if (c.Expected < 0) {
    EXPECT_THROW(driver.GetDriverName(buffer, c.BufferSize), vcl::EAssertionFailed);
    return;
  }
  EXPECT_EQ(driver.GetDriverName(buffer, c.BufferSize), c.Expected);
  if (c.Expected > 0) {
    EXPECT_EQ(vcl::String(buffer, 15), u"VelloncourtBank");
    EXPECT_EQ(buffer[15], u'#') << "no terminating zero is written";
  } else {
    // A refused buffer is left untouched, not filled with the beginning of the name.
    EXPECT_EQ(buffer[0], u'#');
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, GetDriverNameTest,
                         testing::Values(NameCase{32, 15}, NameCase{30, 15}, NameCase{28, 0},
                                         NameCase{31, -1}, NameCase{-3, -1}, NameCase{-2, 0},
                                         NameCase{0, 0}));

// The exception does not reach the host; it is turned into the same 0 as a buffer that is too
// small.
TEST(DriverBase, NameThatRaisesGivesZero) {
  TTestDriver driver;
  driver.NameRaises = true;
  char16_t buffer[20];
  EXPECT_EQ(driver.GetDriverName(buffer, sizeof buffer), 0);
}

TEST(DriverBase, FixedNumbers) {
  TTestDriver driver;
  EXPECT_EQ(driver.GetSupportedStructureID(), 1);
  EXPECT_EQ(driver.GetWhoIsWho(), 37004);
  EXPECT_EQ(driver.GetBankInfo(), 6);
  EXPECT_EQ(driver.GetDriverID(), vcl::GuidOf("{AA4E306B-BA32-49C9-A5F0-AD53626A2511}"));
}

std::vector<uint8_t> Read(hbd::TQvCustomHBDriver& ADriver, vcl::Integer ASize, vcl::Integer& ACount) {
  // The filler 0xEE makes bytes the driver did not write visible. A negative size becomes an empty
  // buffer here but is still passed on unchanged to the driver.
  std::vector<uint8_t> out(static_cast<size_t>(ASize > 0 ? ASize : 0), 0xEE);
  ACount = ADriver.GetPropertiesData(out.data(), ASize);
  return out;
}

TEST(DriverBase, PropertiesDataIsReadFromTheStartEveryTimeAndNeverPastTheBuffer) {
  TTestDriver driver;
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  // Writing leaves the stream position at the end, so the read below works only if the driver goes
  // back to the start first.
  driver.PropertiesStream().WriteBuffer(bytes, sizeof bytes);
  EXPECT_EQ(driver.GetPropertiesSize(), 5);

  vcl::Integer count = 0;
  std::vector<uint8_t> first = Read(driver, 8, count);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.begin() + 5), std::vector<uint8_t>(bytes, bytes + 5));
  // Asked for 8 bytes with 5 in the blob, the driver writes 5 and leaves the rest of the buffer
  // alone.
  EXPECT_EQ(first[5], 0xEE);
  EXPECT_EQ(Read(driver, 8, count), first) << "the blob is not consumed";

  std::vector<uint8_t> part = Read(driver, 3, count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(part, (std::vector<uint8_t>{1, 2, 3}));
  // A negative size or a missing buffer gives 0 bytes and no exception.
  EXPECT_EQ(driver.GetPropertiesData(part.data(), -1), 0);
  EXPECT_EQ(driver.GetPropertiesData(nullptr, 5), 0);
}

TEST(DriverBase, ReceivedDataStartsEmpty) {
  TTestDriver driver;
  uint8_t buffer[4] = {};
  EXPECT_EQ(driver.GetReceivedData(buffer, 4), 0);
}

struct InitCase {
  const char* Name;
  std::vector<uint8_t> Data;
  // Kept apart from the length of Data, so a case can announce fewer bytes than it has, or a
  // negative number.
  vcl::Integer Size;
  std::vector<uint8_t> Blob;
};

TEST(DriverBase, InitDriverPropertiesReplacesTheBlob) {
  const std::vector<uint8_t> data = {9, 8, 7};
  const InitCase cases[] = {
      {"all bytes", data, 3, data},
      {"first bytes", data, 2, {9, 8}},
      {"size 0", data, 0, {}},
      {"negative size", data, -5, {}},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestDriver driver;
    // Six bytes, longer than the new data, so that a tail left over from the old blob would show
    // in the result.
    const uint8_t old[] = {1, 1, 1, 1, 1, 1};
    driver.PropertiesStream().WriteBuffer(old, sizeof old);
    EXPECT_EQ(driver.InitDriverProperties(c.Data.data(), c.Size), 1);
    vcl::Integer count = 0;
    std::vector<uint8_t> blob = Read(driver, 16, count);
    // Cuts off the filler after the bytes read, so the comparison also covers the length.
    blob.resize(static_cast<size_t>(count));
    EXPECT_EQ(blob, c.Blob);
  }
}

TEST(DriverBase, InitDriverPropertiesWithoutDataKeepsTheBlob) {
  TTestDriver driver;
  const uint8_t old[] = {1, 2};
  driver.PropertiesStream().WriteBuffer(old, sizeof old);
  // A missing pointer with a positive size raises before the old blob is cleared; the size check
  // below depends on that order.
  EXPECT_THROW(driver.InitDriverProperties(nullptr, 4), vcl::EArgumentNilException);
  EXPECT_EQ(driver.GetPropertiesSize(), 2);
}

TEST(DriverBase, SendPaymentOrderHandsTheParsedDocumentToTheDriver) {
  TTestDriver driver;
  vcl::String root, amount;
  // The document arrives with its cursor on the root element. The script goes down to Rows, opens
  // the first child and reads a field there.
  driver.Send = [&](const vcl::IPtr<data::IQvXMLDOMDocument>& ADocument) {
    root = ADocument->GetElementName();
    ADocument->FindElement(u"Rows", false, 1);
    ADocument->OpenFirstChild();
    amount = ADocument->ReadAsString(u"Amount", u"");
    return 1;
  };
  // The line breaks and blanks between the elements must not count as children, or opening the
  // first child would not land on Row.
  const std::string xml = "<?xml version=\"1.0\"?>\n<Order>\n  <Rows>\n    <Row><Amount>12.5</Amount></Row>\n"
                          "  </Rows>\n</Order>\n";
  EXPECT_EQ(driver.SendPaymentOrder(xml.data(), static_cast<vcl::Integer>(xml.size())), 1);
  EXPECT_EQ(root, u"Order");
  EXPECT_EQ(amount, u"12.5");
}

TEST(DriverBase, SendPaymentOrderRefusesBytesThatAreNoDocument) {
  TTestDriver driver;
  bool called = false;
  driver.Send = [&](const vcl::IPtr<data::IQvXMLDOMDocument>&) {
    called = true;
    return 1;
  };
  const std::string broken = "<Order><Rows></Order>";
  // Bytes that are not well formed, a size of 0 and a missing pointer must each raise before the
  // bank-specific operation is reached, so a broken order is never passed on.
  EXPECT_ANY_THROW(driver.SendPaymentOrder(broken.data(), static_cast<vcl::Integer>(broken.size())));
  EXPECT_ANY_THROW(driver.SendPaymentOrder(broken.data(), 0));
  EXPECT_ANY_THROW(driver.SendPaymentOrder(nullptr, 10));
  EXPECT_FALSE(called);
}

// The statement is built in a new document and replaces the stored one only after success. A false
// result gives 0 and an exception passes through, and in both cases the bytes of the last good
// statement can still be fetched.
TEST(DriverBase, ReceiveBankStatementKeepsTheDocumentAsUtf16AndKeepsTheOldOneOnFailure) {
  TTestDriver driver;
  bool succeed = true;
  vcl::String text = u"první";
  driver.Receive = [&](const vcl::IPtr<data::IQvXMLDOMDocument>& ADocument) {
    // The root element already exists when the script runs; a driver only adds what belongs below
    // it.
    EXPECT_EQ(ADocument->GetElementName(), u"ZEFA-RQ-BankStatement");
    ADocument->CreateChildElement(u"Rows");
    ADocument->AddChildElementWithText(u"Note", text);
    return succeed;
  };
  const vcl::Integer size = driver.ReceiveBankStatement();
  ASSERT_GT(size, 4);
  // Four bytes more than needed, so the returned count must come from the data and not from the
  // buffer size.
  std::vector<uint8_t> first(static_cast<size_t>(size) + 4, 0);
  EXPECT_EQ(driver.GetReceivedData(first.data(), size + 4), size);
  first.resize(static_cast<size_t>(size));
  // The bytes begin with FF FE, the mark of little-endian UTF-16.
  EXPECT_EQ(first[0], 0xFF);
  EXPECT_EQ(first[1], 0xFE);
  // Leaves out the two bytes of the mark and halves the remainder, since each UTF-16 unit takes
  // two bytes.
  const vcl::String body(reinterpret_cast<const char16_t*>(first.data() + 2), (first.size() - 2) / 2);
  EXPECT_NE(body.find(u"<ZEFA-RQ-BankStatement><Rows><Note>první</Note></Rows></ZEFA-RQ-BankStatement>"),
            vcl::String::npos)
      << vcl::StringToUtf8(body);

  succeed = false;
  text = u"druhý";
  EXPECT_EQ(driver.ReceiveBankStatement(), 0);
  std::vector<uint8_t> again(first.size(), 0);
  EXPECT_EQ(driver.GetReceivedData(again.data(), size), size);
  EXPECT_EQ(again, first) << "a failed statement keeps the previous one";

  driver.Receive = [](const vcl::IPtr<data::IQvXMLDOMDocument>&) -> bool { throw vcl::EAbort(u""); };
  EXPECT_THROW(driver.ReceiveBankStatement(), vcl::EAbort);
  EXPECT_EQ(driver.GetReceivedData(again.data(), size), size);
}

// Names are matched without regard to case, and setting a known name changes its entry instead of
// adding one. An unset name gives the caller's default.
TEST(DriverBase, ExtraPropertiesTakeTheLastValueOfAName) {
  TTestDriver driver;
  EXPECT_EQ(driver.SetExtraProperty(u"FileNaming", u"0042"), 1);
  EXPECT_EQ(driver.SetExtraProperty(u"FILENAMING", u"0077"), 1);
  // Null pointers from the host are accepted and give the same 1 as a normal call.
  EXPECT_EQ(driver.SetExtraProperty(nullptr, nullptr), 1);
  EXPECT_EQ(driver.ExtraProperty(u"filenaming"), u"0077");
  EXPECT_TRUE(driver.HasExtraProperty(u"FileNaming"));
  EXPECT_FALSE(driver.HasExtraProperty(u"ImportFile"));
  EXPECT_EQ(driver.ExtraProperty(u"ForeignOrLocal", u"T"), u"T");
  // The last round has i = 99, which is odd, so "/in/b.txt" must remain.
  for (int i = 0; i < 100; ++i) driver.SetExtraProperty(u"ImportFile", i % 2 ? u"/in/b.txt" : u"/in/a.txt");
  EXPECT_EQ(driver.ExtraProperty(u"ImportFile"), u"/in/b.txt");
  // The entries are FileNaming, ImportFile and the one made by the null name.
  EXPECT_EQ(driver.ExtraParameters().Count(), 3) << "one entry per name, however often it is set";
}

// Two rules meet here: the last value set for the name counts, and it must equal "A" exactly. So A
// then N is false and N then A is true. A lower-case "a", a leading blank or a null value is false
// too, and a null also overrides an earlier A.
TEST(DriverBase, RunVisualOnlyForTheLastValueExactlyA) {
  struct VisualCase {
    std::vector<std::pair<const char16_t*, const char16_t*>> Extras;
    bool Visual;
  };
  const VisualCase cases[] = {
      {{}, false},
      {{{u"RunVisual", u"A"}}, true},
      {{{u"RunVisual", u"A"}, {u"RunVisual", u"N"}}, false},
      {{{u"RunVisual", u"N"}, {u"RunVisual", u"A"}}, true},
      {{{u"RunVisual", u"A"}, {u"runvisual", nullptr}}, false},
      {{{u"runvisual", u"A"}}, true},
      {{{u"RunVisual", u"a"}}, false},
      {{{u"RunVisual", u" A"}}, false},
      {{{u"RunVisual", nullptr}}, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    TTestDriver driver;
    for (const auto& [name, value] : cases[i].Extras) driver.SetExtraProperty(name, value);
    EXPECT_EQ(driver.RunVisual(), cases[i].Visual);
  }
}

/// A dialog that records what it was given and stores one entry when saved.
class TTestDialog : public hbd::IQvHBPropertiesDialog {
 public:
  // The log belongs to the test and is held by reference, because the driver takes over the dialog
  // and the log is read after the call. It must outlive the dialog.
  explicit TTestDialog(std::vector<std::string>& ALog) : FLog(ALog) {}
  vcl::TCustomForm* Form() override { return nullptr; }
  void LoadingProperties(core::TQvParameters& AParams) override {
    FLog.push_back("loading " + std::to_string(AParams.Count()));
  }
  void SavingProperties(core::TQvParameters& AParams) override {
    // The count shows that the dialog saves into an empty list of its own, not into the one it
    // loaded. Joining the result with the stored settings is the driver's part.
    FLog.push_back("saving " + std::to_string(AParams.Count()));
    AParams.NewFromDataType(core::dtString, u"ExportPath")->SetAsString(u"/srv/out");
  }

 private:
  std::vector<std::string>& FLog;
};

TEST(DriverBase, EditPropertiesShowsTheDialogWhateverRunVisualSays) {
  std::vector<std::string> log;
  TTestDriver driver;
  driver.SetExtraProperty(u"RunVisual", u"N");
  driver.Dialog = [&] { return std::make_unique<TTestDialog>(log); };

  {  // no user interface: the seam refuses and nothing is saved
    // No user interface is installed at this point, so showing the dialog raises before anything
    // is written to the blob.
    EXPECT_THROW(driver.EditProperties(0), core::EQvNoUserInterface);
    EXPECT_EQ(driver.GetPropertiesSize(), 0);
  }
  core::TQvHeadlessUIBackend ui;
  // Installs the backend for this scope. It is declared after the backend, so it is destroyed
  // first and never points to a dead object.
  core::TQvScopedUIBackend installed(&ui);
  // The answer must be queued before the call, because the dialog is shown and closed inside
  // EditProperties.
  ui.AnswerNext(core::mrCancel);
  log.clear();
  // The result is 1 after Cancel as well as after OK, so it does not tell whether anything was
  // saved.
  EXPECT_EQ(driver.EditProperties(0), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"loading 0"}));
  EXPECT_EQ(driver.GetPropertiesSize(), 0) << "a cancelled dialog leaves the blob alone";
  EXPECT_EQ(ui.ModalForms().size(), 1u);

  ui.AnswerNext(core::mrOk);
  log.clear();
  EXPECT_EQ(driver.EditProperties(0), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"loading 0", "saving 0"}));
  core::TQvParameters saved;
  driver.LoadProperties(saved);
  EXPECT_EQ(saved.ParamAsString(u"ExportPath", u""), u"/srv/out");

  // The dialog gets what the blob holds, and OK writes the dialog's list over the entries of its
  // names: the others stay.
  core::TQvParameters more;
  more.NewFromDataType(core::dtString, u"ImportPath")->SetAsString(u"/srv/in");
  more.NewFromDataType(core::dtString, u"ExportPath")->SetAsString(u"/old");
  driver.SaveProperties(more);
  ui.AnswerNext(core::mrOk);
  log.clear();
  EXPECT_EQ(driver.EditProperties(0), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"loading 2", "saving 0"}));
  core::TQvParameters after;
  driver.LoadProperties(after);
  EXPECT_EQ(after.Count(), 2);
  EXPECT_EQ(after.ParamAsString(u"ExportPath", u""), u"/srv/out");
  EXPECT_EQ(after.ParamAsString(u"ImportPath", u""), u"/srv/in") << "an entry the dialog does not save stays";

  driver.Dialog = nullptr;
  // An empty script yields no dialog, and a driver without one raises instead of doing nothing.
  EXPECT_THROW(driver.EditProperties(0), vcl::EInvalidOperation);
}

/// The test dialog that runs Opened as it is shown.
struct TOpenedDialog : TTestDialog {
  using TTestDialog::TTestDialog;
  // Must be set before the dialog is shown, as calling an empty std::function throws.
  std::function<void()> Opened;
  // The driver asks for the form after it has loaded the settings and before it saves them, so
  // this is the moment at which a test can act as the host.
  vcl::TCustomForm* Form() override {
    Opened();
    return nullptr;
  }
};

// The host sets properties while the properties dialog is open: OK writes what the dialog changed
// and leaves the rest as the host set it, also a setting the dialog shows but the user left alone.
TEST(DriverBase, WhatTheHostSetsWhileThePropertiesDialogIsOpenOutlivesItsOK) {
  struct Case {
    const char* what;
    const char16_t* exportBefore;  // the dialog saves "/srv/out"
    const char16_t* hostExport;  // what the host sets meanwhile, or nothing
    std::string exportAfter;
  };
  const Case cases[] = {
      {"a setting the dialog changed is the dialog's", u"/old", nullptr, "/srv/out"},
      {"the host's value of a setting the dialog left alone stays", u"/srv/out", u"/host/out", "/host/out"},
      {"the dialog's change of a setting the host set too is the dialog's", u"/old", u"/host/out", "/srv/out"},
  };
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installed(&ui);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTestDriver driver;
    core::TQvParameters before;
    before.NewFromDataType(core::dtString, u"ExportPath")->SetAsString(c.exportBefore);
    before.NewFromDataType(core::dtString, u"ImportPath")->SetAsString(u"/in");
    // The driver must write its changes onto the blob as it is at OK. Writing back the list loaded
    // at the start would bring this entry to life again.
    before.NewFromDataType(core::dtString, u"Gone")->SetAsString(u"the host drops it");
    driver.SaveProperties(before);
    std::vector<std::string> log;
    driver.Dialog = [&] {
      auto dialog = std::make_unique<TOpenedDialog>(log);
      dialog->Opened = [&] {
        // The host's doing while the dialog is open: one setting more, one changed, one dropped.
        core::TQvParameters now;
        driver.LoadProperties(now);
        now.NewFromDataType(core::dtString, u"HostNote")->SetAsString(u"set meanwhile");
        now.ParamByName(u"ImportPath")->SetAsString(u"/host/in");
        if (c.hostExport) now.ParamByName(u"ExportPath")->SetAsString(c.hostExport);
        now.DeleteByName(u"Gone");
        // The host knows the settings only as bytes, so it saves the changed list to a stream and
        // hands over the whole blob, just as it does when it sets the properties outside a dialog.
        vcl::TMemoryStream blob;
        now.SaveToStream(blob);
        driver.InitDriverProperties(blob.Memory(), static_cast<vcl::Integer>(blob.Size()));
      };
      return dialog;
    };
    ui.AnswerNext(core::mrOk);
    EXPECT_EQ(driver.EditProperties(0), 1);
    core::TQvParameters after;
    driver.LoadProperties(after);
    EXPECT_EQ(vcl::StringToUtf8(after.ParamAsString(u"ExportPath", u"")), c.exportAfter);
    // The dialog does not save this name at all, so the host's new value must be the one that
    // remains.
    EXPECT_EQ(vcl::StringToUtf8(after.ParamAsString(u"ImportPath", u"")), "/host/in");
    EXPECT_EQ(vcl::StringToUtf8(after.ParamAsString(u"HostNote", u"")), "set meanwhile");
    EXPECT_FALSE(after.ParamExist(u"Gone"));
  }
  // Bytes the host hands over that are no parameter list cannot take the dialog's changes: OK
  // writes the dialog's settings in their place.
  TTestDriver driver;
  std::vector<std::string> log;
  driver.Dialog = [&] {
    auto dialog = std::make_unique<TOpenedDialog>(log);
    dialog->Opened = [&] {
      const char garbage[] = "not a parameter list";
      // sizeof counts the terminating zero too. These bytes are stored without complaint, and the
      // trouble shows only when OK tries to read them as a list.
      driver.InitDriverProperties(garbage, sizeof garbage);
    };
    return dialog;
  };
  ui.AnswerNext(core::mrOk);
  EXPECT_EQ(driver.EditProperties(0), 1);
  core::TQvParameters after;
  driver.LoadProperties(after);
  EXPECT_EQ(vcl::StringToUtf8(after.ParamAsString(u"ExportPath", u"")), "/srv/out");
}

TEST(DriverBase, PropertiesRoundTripThroughTheBlob) {
  TTestDriver driver;
  core::TQvParameters empty;
  // An entry already in the list before loading shows that loading replaces the content and does
  // not add to it.
  empty.NewFromDataType(core::dtString, u"Stale");
  driver.LoadProperties(empty);
  EXPECT_EQ(empty.Count(), 0) << "an empty blob clears the list";

  core::TQvParameters params;
  params.NewFromDataType(core::dtString, u"ExportPath")->SetAsString(u"/srv/výstup");
  params.NewFromDataType(core::dtInteger, u"ExportEncoding")->SetAsInteger(2);
  params.NewFromDataType(core::dtBoolean, u"TrimZeros")->SetAsBoolean(true);
  driver.SaveProperties(params);
  const vcl::Integer size = driver.GetPropertiesSize();
  EXPECT_GT(size, 0);
  // The blob is exactly the saved form of the list, with no header or length added by the driver.
  EXPECT_EQ(vcl::Int64(size), vcl::Int64(params.SaveToBytes().size()));

  for (int round = 0; round < 2; ++round) {  // reading does not consume the blob
    core::TQvParameters read;
    driver.LoadProperties(read);
    EXPECT_TRUE(read.IsSame(&params, core::ckBasic));
  }
}

// Storing and reading fail apart: the host gets 1 for any bytes, and the exception comes from the
// first attempt to load them. The bytes stay in place, so a failed load loses nothing.
TEST(DriverBase, UnreadableBlobRaisesAndIsKept) {
  TTestDriver driver;
  const uint8_t garbage[] = {0x07, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x41};
  EXPECT_EQ(driver.InitDriverProperties(garbage, sizeof garbage), 1) << "the base only stores the bytes";
  core::TQvParameters params;
  EXPECT_ANY_THROW(driver.LoadProperties(params));
  EXPECT_EQ(driver.GetPropertiesSize(), static_cast<vcl::Integer>(sizeof garbage));
}

/// A file of the test's own, open for writing; removed at the end.
class TTempFile {
 public:
  TTempFile() {
    // mkstemp writes the chosen name over the X characters, so this must be an array that can be
    // changed, and the name is copied only after the call.
    char name[] = "/tmp/mv-hbdriver-XXXXXX";
    FHandle = mkstemp(name);
    FName = name;
  }
  ~TTempFile() {
    // The handle is -1 when the file could not be created, and then there is nothing to close.
    if (FHandle >= 0) close(FHandle);
    unlink(FName.c_str());
  }
  int Handle() const { return FHandle; }
  std::string Content() const {
    std::string bytes;
    char buffer[256];
    // Opens the file a second time, so reading starts at the beginning and does not move the
    // position at which the test goes on writing.
    const int in = open(FName.c_str(), O_RDONLY);
    // read() gives 0 at the end and -1 on an error, and both end the loop.
    for (ssize_t n; (n = read(in, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
    close(in);
    return bytes;
  }

 private:
  int FHandle = -1;
  std::string FName;
};

// The file writer follows the same rule as the order encoding: ExportEncoding counts only while
// SupportEncoding is true. In the expected text a hex escape takes in every hex digit after it, so
// the letter that follows must not be one from a to f; "\x9Akoda" works because k is none.
TEST(HBDriverFileWriting, WritesInTheExportEncodingOfTheSettings) {
  struct EncodingCase {
    const char* Name;
    std::vector<std::pair<const char16_t*, vcl::Integer>> Integers;
    bool SupportEncoding;
    std::string Expected;
  };
  const EncodingCase cases[] = {
      {"code page 1250 by default", {}, false, "\"P\xF8\xEDkaz \x9Akoda\"\r\n"},
      {"UTF-8 chosen", {{u"ExportEncoding", 1}}, true, "\"P\xC5\x99\xC3\xADkaz \xC5\xA1koda\"\r\n"},
      {"choice ignored without SupportEncoding", {{u"ExportEncoding", 1}}, false,
       "\"P\xF8\xEDkaz \x9Akoda\"\r\n"},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    core::TQvParameters params;
    params.NewFromDataType(core::dtBoolean, u"SupportEncoding")->SetAsBoolean(c.SupportEncoding);
    for (const auto& [name, value] : c.Integers) params.NewFromDataType(core::dtInteger, name)->SetAsInteger(value);
    TTempFile file;
    hbd::CFxHBDriver::FileWriteString(file.Handle(), u"\"Příkaz škoda\"", &params);
    // The second write continues after the first, and each text is converted on its own. The exact
    // comparison shows that no byte-order mark slips in between or at the start.
    hbd::CFxHBDriver::FileWriteString(file.Handle(), u"\r\n", &params);
    EXPECT_EQ(file.Content(), c.Expected);
  }
}

TEST(HBDriverFileWriting, NothingWithoutSettingsAndAnErrorWhenTheFileTakesLess) {
  TTempFile file;
  // Without settings the text is dropped silently, with no exception, and the file stays empty.
  hbd::CFxHBDriver::FileWriteString(file.Handle(), u"text", nullptr);
  EXPECT_EQ(file.Content(), "");

  core::TQvParameters params;
  // An invalid handle must raise, so that a payment file that was not written cannot pass for a
  // good one.
  EXPECT_THROW(hbd::CFxHBDriver::FileWriteString(-1, u"text", &params), vcl::EWriteError);
  // On Linux each write to this device fails as if the disk were full. Where the device does not
  // exist, open() gives a negative handle and the check is left out.
  const int full = open("/dev/full", O_WRONLY);
  if (full >= 0) {
    EXPECT_THROW(hbd::CFxHBDriver::FileWriteString(full, u"text", &params), vcl::EWriteError);
    close(full);
  }
}

TEST(HBDriverFileWriting, DriverWritesWithTheSettingsOfItsBlob) {
  TTestDriver driver;  // an empty blob: code page 1250
  TTempFile file;
  // This form takes no parameter list and reads the settings from the driver's own blob. In code
  // page 1250 the 13 characters become 13 bytes, one for each accented letter too.
  driver.FileWriteString(file.Handle(), u"Žluťoučký kůň");
  EXPECT_EQ(file.Content(), "\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2");
}

}  // namespace
