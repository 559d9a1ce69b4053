// The configuration-section loader: defaults, lazy loading, clamping, reload, failures and the log.
#include "project/CfgReaderACe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "PipeWaiters.h"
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

// The getters read their fields through Get, which loads the section first when that is still to
// be done. Reading a field directly could give a value from before the load.
class TTestSectionACe : public project::TQvConfigSectionACe, public IQvTestSectionACe {
  VCL_CLASS(TTestSectionACe, project::TQvConfigSectionACe)
  VCL_INTERFACES(project::TQvConfigSectionACe, IQvTestSectionACe)
 public:
  // Static, because the defaults are already set while the object is being constructed, before a
  // test has an instance to put a switch on. The fixture therefore has to reset both switches
  // around each test.
  static inline bool FailDefaults = false;
  static inline bool FailRead = false;
  vcl::String FileName;

  vcl::Integer GetCount() override { return Get([&] { return FCount; }); }
  vcl::String GetName() override { return Get([&] { return FName; }); }
  bool GetFlag() override { return Get([&] { return FFlag; }); }
  int Loads() override { return FLoads; }

 protected:
  // Runs at creation and again on a load, so a key deleted from the file returns to these values
  // and does not keep the last one read.
  void SetDefaultValues() override {
    if (FailDefaults) throw vcl::EConvertError(u"bad default");
    FCount = 5;
    FName = u"none";
    FFlag = false;
  }
  // Called for one section at a time; the reader tells which one it stands on.
  void ReadConfiguration(project::IQvSectionReader& R) override {
    if (FailRead) throw vcl::Exception(u"M");
    if (R.GetSection() == u"First") {
      // Counted in the First section only, so a load of both sections adds one and not two.
      ++FLoads;
      // The field still holds its default here and is passed as the fallback, so a missing Count
      // gives 5. The bounds are 1 and 10.
      FCount = R.ReadInteger(u"Count", 1, 10, FCount);
      FName = R.ReadString(u"Name", FName);
    } else {
      FFlag = R.ReadBool(u"Flag", FFlag);
    }
  }
  void LogValues(project::IQvCfgSectionLog& L) override {
    L.LogInteger(u"Count", GetCount());
    L.LogString(u"Name", GetName());
    L.LogBoolean(u"Flag", GetFlag());
  }
  vcl::String GetDefaultFileName() override { return FileName; }
  // The names are logged in this order too.
  void AddSections(std::vector<vcl::String>& AList) override {
    AList.push_back(u"First");
    AList.push_back(u"Second");
  }

 private:
  vcl::Integer FCount = 0;
  vcl::String FName;
  bool FFlag = false;
  int FLoads = 0;
};

class CfgReader : public ProjectFixture {
 protected:
  // Two interfaces of the same object: FSection reads the values, FControl reloads and logs.
  vcl::IPtr<IQvTestSectionACe> FSection;
  vcl::IPtr<project::IQvCfgSectionACe> FControl;

  void SetUp() override {
    ProjectFixture::SetUp();
    // Reset before the add-in is created, since a switch left on would make its constructor raise.
    TTestSectionACe::FailDefaults = TTestSectionACe::FailRead = false;
    auto addIn = vcl::New<TTestSectionACe>();
    // Set after construction, which is early enough because the file is not read until a getter or
    // Reload needs it.
    addIn->FileName = FTmp / "settings.cfg";
    qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        IQvTestSectionACe::IID, addIn.As<vcl::IInterface>());
    FSection = qrl::GetGlobalAppContext()->GetExtension<IQvTestSectionACe>();
    FControl = FSection.As<project::IQvCfgSectionACe>();
  }
  void TearDown() override {
    TTestSectionACe::FailDefaults = TTestSectionACe::FailRead = false;
    // The references are dropped before the base fixture takes down the context they come from.
    FSection = nullptr;
    FControl = nullptr;
    ProjectFixture::TearDown();
  }
  void Settings(const std::string& AText) { WriteFile("settings.cfg", AText); }
};

TEST_F(CfgReader, MissingFileOrSectionGivesTheDefaults) {
  EXPECT_EQ(FSection->GetCount(), 5);
  EXPECT_EQ(FSection->GetName(), u"none");
  EXPECT_EQ(FSection->Loads(), 0) << "no file, nothing read";
  // Now the file exists but has neither section, and a Count under another section's name must not
  // be taken.
  Settings("[Other]\nCount=7\n");
  FControl->Reload();
  EXPECT_EQ(FSection->GetCount(), 5);
  EXPECT_FALSE(FSection->GetFlag());
}

// A pipe in place of the file is not opened, so the getter does not wait for a writer to come; the
// section keeps its defaults.
TEST_F(CfgReader, APipeInPlaceOfTheFileGivesTheDefaultsWithoutWaiting) {
  mvtest::TPipeWaiters pipe(FTmp.Native("settings.cfg"));
  ASSERT_TRUE(pipe.Made());
  EXPECT_EQ(FSection->GetCount(), 5);
  // The waiters are stopped before their count is read. Zero means that the getter never opened
  // the pipe.
  pipe.Stop();
  EXPECT_EQ(pipe.ReadersWaited(), 0);
}

TEST_F(CfgReader, ReadsEverySectionOnceAndClampsBoundedIntegers) {
  // Integers are read by the class library's rules ("x7" is hexadecimal).
  struct Row {
    const char* stored;
    int expected;
  } rows[] = {{"0", 1}, {"99", 10}, {"7", 7}, {"seven", 5}, {"x7", 7}, {"-3", 1}};
  // 0 and -3 are raised to the lower bound 1, and 99 is cut to 10. The word seven is no number, so
  // the default 5 stands.
  for (const Row& row : rows) {
    Settings(std::string("[First]\nCount=") + row.stored + "\nName=abc\n[Second]\nFlag=1\n");
    FControl->Reload();
    EXPECT_EQ(FSection->GetCount(), row.expected) << row.stored;
    EXPECT_EQ(FSection->GetName(), u"abc");
    EXPECT_TRUE(FSection->GetFlag());
  }
  // Compared with the count reached so far, so the check does not depend on the number of rows
  // above.
  const int loads = FSection->Loads();
  FSection->GetName();
  FSection->GetCount();
  EXPECT_EQ(FSection->Loads(), loads) << "getters do not read the file again";
}

TEST_F(CfgReader, ReloadSeesChangesAndDeletedKeysFallBackToTheirDefaults) {
  Settings("[First]\nCount=8\nName=old\n");
  FControl->Reload();
  EXPECT_EQ(FSection->GetName(), u"old");
  Settings("[First]\nCount=9\n");
  // The file already says 9 and has no Name, yet the getter still answers from the values loaded
  // before.
  EXPECT_EQ(FSection->GetCount(), 8) << "not read again before Reload";
  FControl->Reload();
  EXPECT_EQ(FSection->GetCount(), 9);
  EXPECT_EQ(FSection->GetName(), u"none");
  // Reload with another file reads that one from now on.
  const vcl::String other = WriteFile("other.cfg", "[First]\nName=other\n");
  FControl->Reload(other);
  EXPECT_EQ(FSection->GetName(), u"other");
}

TEST_F(CfgReader, FailuresAreWrappedAndTheNextGetterTriesAgain) {
  Settings("[First]\nCount=3\n");
  // ReadConfiguration now raises M, which must come out as the second line of the loader's own
  // error.
  TTestSectionACe::FailRead = true;
  try {
    FControl->Reload();
    FAIL() << "no error";
  } catch (const project::ECfgReaderACe& e) {
    EXPECT_EQ(e.Message(), u"Nelze načíst konfiguraci.\r\nM");
  }
  // A failed load leaves the section marked as not loaded, so each getter tries again and raises
  // instead of handing out the defaults.
  EXPECT_THROW(FSection->GetCount(), project::ECfgReaderACe) << "still not loaded";
  TTestSectionACe::FailRead = false;
  EXPECT_EQ(FSection->GetCount(), 3) << "loaded on the next getter";

  // Here the error is wrapped twice, first by the defaults step and then by the load, so the
  // message has three lines with the outermost first.
  TTestSectionACe::FailDefaults = true;
  try {
    FControl->Reload();
    FAIL() << "no error";
  } catch (const project::ECfgReaderACe& e) {
    EXPECT_EQ(e.Message(), u"Nelze načíst konfiguraci.\r\nNelze nastavit výchozí hodnoty.\r\nbad default");
  }
}

TEST_F(CfgReader, FailedDefaultsAtCreationRaiseTheDefaultsError) {
  TTestSectionACe::FailDefaults = true;
  try {
    // The error comes from the constructor. No load is under way, so the line about loading the
    // configuration is absent.
    vcl::New<TTestSectionACe>();
    FAIL() << "no error";
  } catch (const project::ECfgReaderACe& e) {
    EXPECT_EQ(e.Message(), u"Nelze nastavit výchozí hodnoty.\r\nbad default");
  }
}

TEST_F(CfgReader, LogConfigurationWritesTheFrameTheSectionsAndTheValues) {
  Settings("[First]\nCount=4\nName=n\n[Second]\nFlag=1\n");
  FControl->Reload();
  FControl->LogConfiguration();
  // The dashed lines enclose what LogValues writes, in its order; the file and section names above
  // them come from the loader. A true switch is logged as Ano.
  const std::vector<std::string> expected = {
      "", "LogConfiguration()", "-->", "FileName: " + FTmp.Native("settings.cfg"), "Section: First", "Section: Second",
      "-----", "Count: 4", "Name: n", "Flag: Ano", "-----", "<--", ""};
  EXPECT_EQ(Texts("AppContextExtension"), expected);
}

TEST_F(CfgReader, ConcurrentFirstGettersLoadOnce) {
  Settings("[First]\nCount=6\n");
  std::vector<std::thread> threads;
  // Nothing has been loaded yet, so the four threads race for the first load. A thread that did
  // not wait for it would see the default 5.
  for (int i = 0; i < 4; ++i) threads.emplace_back([&] { EXPECT_EQ(FSection->GetCount(), 6); });
  // Loads is a plain counter, so it is read only after all threads have ended.
  for (auto& t : threads) t.join();
  EXPECT_EQ(FSection->Loads(), 1);
}

TEST(SettingsReader, OpenTwiceIsAProgrammingError) {
  auto reader = vcl::New<project::TQvSettingsReader>();
  // A file that does not exist is no error for Open. It is the second Open without a Close between
  // them that raises.
  reader->Open(u"/nonexistent/x.cfg", u"A");
  EXPECT_THROW(reader->Open(u"/nonexistent/x.cfg", u"A"), vcl::EAssertionFailed);
  reader->Close();
  reader->Open(u"/nonexistent/x.cfg", u"B");
  EXPECT_EQ(reader->GetSection(), u"B");
  // K is not there, so the default 0 is used and then raised to the lower bound 1.
  EXPECT_EQ(reader->ReadInteger(u"K", 1, 10, 0), 1) << "the default is clamped too";
}

}  // namespace
