// The configuration-section loader: defaults, lazy loading, clamping, reload, failures and the log.
#include "project/CfgReaderACe.h"

#include <thread>

#include "ProjectFixture.h"

namespace {

using projecttest::ProjectFixture;

// A section add-in with two sections, an integer read with bounds, a text, and switches that make
// its operations fail.
struct IQvTestSectionACe : virtual qrl::IQvApplicationContextExtension {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{0B5E1B7C-2A41-4C2F-9E0A-5D8E7F6A1B23}");
  virtual vcl::Integer GetCount() = 0;
  virtual vcl::String GetName() = 0;
  virtual bool GetFlag() = 0;
  virtual int Loads() = 0;
};

class TTestSectionACe : public project::TQvConfigSectionACe, public IQvTestSectionACe {
  VCL_CLASS(TTestSectionACe, project::TQvConfigSectionACe)
  VCL_INTERFACES(project::TQvConfigSectionACe, IQvTestSectionACe)
 public:
  static inline bool FailDefaults = false;
  static inline bool FailRead = false;
  vcl::String FileName;

  vcl::Integer GetCount() override { return Get([&] { return fCount; }); }
  vcl::String GetName() override { return Get([&] { return fName; }); }
  bool GetFlag() override { return Get([&] { return fFlag; }); }
  int Loads() override { return fLoads; }

 protected:
  void SetDefaultValues() override {
    if (FailDefaults) throw vcl::EConvertError(u"bad default");
    fCount = 5;
    fName = u"none";
    fFlag = false;
  }
  void ReadConfiguration(project::IQvSectionReader& R) override {
    if (FailRead) throw vcl::Exception(u"M");
    if (R.GetSection() == u"First") {
      ++fLoads;
      fCount = R.ReadInteger(u"Count", 1, 10, fCount);
      fName = R.ReadString(u"Name", fName);
    } else {
      fFlag = R.ReadBool(u"Flag", fFlag);
    }
  }
  void LogValues(project::IQvCfgSectionLog& L) override {
    L.LogInteger(u"Count", GetCount());
    L.LogString(u"Name", GetName());
    L.LogBoolean(u"Flag", GetFlag());
  }
  vcl::String GetDefaultFileName() override { return FileName; }
  void AddSections(std::vector<vcl::String>& AList) override {
    AList.push_back(u"First");
    AList.push_back(u"Second");
  }

 private:
  vcl::Integer fCount = 0;
  vcl::String fName;
  bool fFlag = false;
  int fLoads = 0;
};

class CfgReader : public ProjectFixture {
 protected:
  vcl::IPtr<IQvTestSectionACe> section;
  vcl::IPtr<project::IQvCfgSectionACe> control;

  void SetUp() override {
    ProjectFixture::SetUp();
    TTestSectionACe::FailDefaults = TTestSectionACe::FailRead = false;
    auto addIn = vcl::New<TTestSectionACe>();
    addIn->FileName = tmp / "settings.cfg";
    qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        IQvTestSectionACe::IID, addIn.As<vcl::IInterface>());
    section = qrl::GetGlobalAppContext()->GetExtension<IQvTestSectionACe>();
    control = section.As<project::IQvCfgSectionACe>();
  }
  void TearDown() override {
    TTestSectionACe::FailDefaults = TTestSectionACe::FailRead = false;
    section = nullptr;
    control = nullptr;
    ProjectFixture::TearDown();
  }
  void Settings(const std::string& text) { WriteFile("settings.cfg", text); }
};

TEST_F(CfgReader, MissingFileOrSectionGivesTheDefaults) {
  EXPECT_EQ(section->GetCount(), 5);
  EXPECT_EQ(section->GetName(), u"none");
  EXPECT_EQ(section->Loads(), 0) << "no file, nothing read";
  Settings("[Other]\nCount=7\n");
  control->Reload();
  EXPECT_EQ(section->GetCount(), 5);
  EXPECT_FALSE(section->GetFlag());
}

TEST_F(CfgReader, ReadsEverySectionOnceAndClampsBoundedIntegers) {
  // Integers are read by the class library's rules ("x7" is hexadecimal).
  struct Row {
    const char* stored;
    int expected;
  } rows[] = {{"0", 1}, {"99", 10}, {"7", 7}, {"seven", 5}, {"x7", 7}, {"-3", 1}};
  for (const Row& row : rows) {
    Settings(std::string("[First]\nCount=") + row.stored + "\nName=abc\n[Second]\nFlag=1\n");
    control->Reload();
    EXPECT_EQ(section->GetCount(), row.expected) << row.stored;
    EXPECT_EQ(section->GetName(), u"abc");
    EXPECT_TRUE(section->GetFlag());
  }
  const int loads = section->Loads();
  section->GetName();
  section->GetCount();
  EXPECT_EQ(section->Loads(), loads) << "getters do not read the file again";
}

TEST_F(CfgReader, ReloadSeesChangesAndDeletedKeysFallBackToTheirDefaults) {
  Settings("[First]\nCount=8\nName=old\n");
  control->Reload();
  EXPECT_EQ(section->GetName(), u"old");
  Settings("[First]\nCount=9\n");
  EXPECT_EQ(section->GetCount(), 8) << "not read again before Reload";
  control->Reload();
  EXPECT_EQ(section->GetCount(), 9);
  EXPECT_EQ(section->GetName(), u"none");
  // Reload with another file reads that one from now on.
  const vcl::String other = WriteFile("other.cfg", "[First]\nName=other\n");
  control->Reload(other);
  EXPECT_EQ(section->GetName(), u"other");
}

TEST_F(CfgReader, FailuresAreWrappedAndTheNextGetterTriesAgain) {
  Settings("[First]\nCount=3\n");
  TTestSectionACe::FailRead = true;
  try {
    control->Reload();
    FAIL() << "no error";
  } catch (const project::ECfgReaderACe& e) {
    EXPECT_EQ(e.Message(), u"Nelze načíst konfiguraci.\r\nM");
  }
  EXPECT_THROW(section->GetCount(), project::ECfgReaderACe) << "still not loaded";
  TTestSectionACe::FailRead = false;
  EXPECT_EQ(section->GetCount(), 3) << "loaded on the next getter";

  TTestSectionACe::FailDefaults = true;
  try {
    control->Reload();
    FAIL() << "no error";
  } catch (const project::ECfgReaderACe& e) {
    EXPECT_EQ(e.Message(), u"Nelze načíst konfiguraci.\r\nNelze nastavit výchozí hodnoty.\r\nbad default");
  }
}

TEST_F(CfgReader, FailedDefaultsAtCreationRaiseTheDefaultsError) {
  TTestSectionACe::FailDefaults = true;
  try {
    vcl::New<TTestSectionACe>();
    FAIL() << "no error";
  } catch (const project::ECfgReaderACe& e) {
    EXPECT_EQ(e.Message(), u"Nelze nastavit výchozí hodnoty.\r\nbad default");
  }
}

TEST_F(CfgReader, LogConfigurationWritesTheFrameTheSectionsAndTheValues) {
  Settings("[First]\nCount=4\nName=n\n[Second]\nFlag=1\n");
  control->Reload();
  control->LogConfiguration();
  const std::vector<std::string> expected = {
      "", "LogConfiguration()", "-->", "FileName: " + tmp.Native("settings.cfg"), "Section: First", "Section: Second",
      "-----", "Count: 4", "Name: n", "Flag: Ano", "-----", "<--", ""};
  EXPECT_EQ(Texts("AppContextExtension"), expected);
}

TEST_F(CfgReader, ConcurrentFirstGettersLoadOnce) {
  Settings("[First]\nCount=6\n");
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([&] { EXPECT_EQ(section->GetCount(), 6); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(section->Loads(), 1);
}

TEST(SettingsReader, OpenTwiceIsAProgrammingError) {
  auto reader = vcl::New<project::TQvSettingsReader>();
  reader->Open(u"/nonexistent/x.cfg", u"A");
  EXPECT_THROW(reader->Open(u"/nonexistent/x.cfg", u"A"), vcl::EAssertionFailed);
  reader->Close();
  reader->Open(u"/nonexistent/x.cfg", u"B");
  EXPECT_EQ(reader->GetSection(), u"B");
  EXPECT_EQ(reader->ReadInteger(u"K", 1, 10, 0), 1) << "the default is clamped too";
}

}  // namespace
