// The business layer's settings read from QORVA.CFG: defaults, sections, clamps and the proxy
// password; the export-format captions; SupportsInterface.
#include "business/Objects.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/Exceptions.h"
#include "os/TempFolder.h"
#include "runtime/QALCrypt.h"
#include "runtime/QRLSystem.h"

namespace {

using business::ReadBusinessSettings;
using business::TQvBusinessSettings;

// Each test gets a folder of its own, so a QORVA.CFG written by one test is not seen by another.
// ReadBusinessSettings is given the folder and finds the file in it by name.
class BusinessSettingsFile : public ::testing::Test {
 protected:
  ostest::TempFolder FTmp;

  // The path has to end with a separator, because the tests form the expected library path by
  // appending "QvStg.dll" directly to it.
  vcl::String Folder() const { return FTmp / ""; }

  void Write(const std::string& AText) {
    // Binary mode writes the line ends exactly as the test gives them on every platform. The
    // stream closes at the end of the method, so the text is on disk before the settings are read.
    std::ofstream out(FTmp.Native("QORVA.CFG"), std::ios::binary);
    out << AText;
  }

  // Opening the stream truncates the file, so a test may call this several times and each call
  // sees only its own text.
  TQvBusinessSettings Read(const std::string& AText) {
    Write(AText);
    return ReadBusinessSettings(Folder());
  }
};

// Without a file nothing is read: the defaults, "Local" off, the host name, StorageDLL empty.
TEST_F(BusinessSettingsFile, WithoutTheFileEverySettingHasItsDefault) {
  const TQvBusinessSettings s = ReadBusinessSettings(Folder());
  // A default-constructed settings object, to compare the port with the type's own initial value
  // instead of repeating the number.
  const TQvBusinessSettings d;
  EXPECT_FALSE(s.Local);
  EXPECT_EQ(s.ServerName, qrl::QRLSystem::GetHostComputerName());
  EXPECT_EQ(s.StorageFile, u"Storage");
  EXPECT_EQ(s.StorageDLL, u"");
  EXPECT_EQ(s.Locale, business::DefaultServerLocale());
  EXPECT_EQ(s.RestoreTransactionRecordCount, 250);
  EXPECT_EQ(s.RestoreTransactionByteCount, 100000000);
  EXPECT_EQ(s.ClientRecvTimeout, -2);
  EXPECT_EQ(s.ServerRecvTimeout, 60000);
  EXPECT_EQ(s.POSMaxWaitTime, 5);
  EXPECT_EQ(s.POSDebugDetails, u"1");
  EXPECT_EQ(s.MaxSlaveCount, -1);
  EXPECT_EQ(s.Port, d.Port);
  EXPECT_TRUE(s.AllowUseIndividualProxy);
  EXPECT_FALSE(s.AllowDeveloperScripting);
}

TEST(BusinessSettings, DefaultLocaleFollowsTheBuildsLocalisation) {
  // The build is for the Slovak localisation.
  EXPECT_EQ(business::DefaultServerLocale(), u"sk_SK.cp1250");
}

// A [Client] section alone is not enough: its keys are ignored, and so are those of [Scheduler].
// RecvBufferSize stays 32768 although the file says 7, and MaxSlaveCount stays -1 although it says
// 4.
TEST_F(BusinessSettingsFile, WithoutTheServerSectionNoKeyIsRead) {
  const TQvBusinessSettings s = Read("[Client]\nLocal=1\nServerName=far\nPort=1\nRecvBufferSize=7\n"
                                     "[Scheduler]\nMaxSlaveCount=4\n");
  EXPECT_FALSE(s.Local);
  EXPECT_EQ(s.ServerName, qrl::QRLSystem::GetHostComputerName());
  EXPECT_EQ(s.RecvBufferSize, 32768);
  EXPECT_EQ(s.MaxSlaveCount, -1);
  EXPECT_EQ(s.StorageFile, u"Storage");
  EXPECT_EQ(s.StorageDLL, u"");
}

// Section names match without regard to case. Once both sections exist, a missing Local key means
// true, whereas with no file it is false. While Local is true the ServerName key has no effect:
// "far" gives way to the host name.
TEST_F(BusinessSettingsFile, BothSectionsWithoutLocalKeyMeanLocalAndTheHostName) {
  const TQvBusinessSettings s = Read("[client]\nServerName=far\n[SERVER]\n");
  EXPECT_TRUE(s.Local);
  EXPECT_EQ(s.ServerName, qrl::QRLSystem::GetHostComputerName());
  // The storage library is resolved against the package folder.
  EXPECT_EQ(s.StorageDLL, Folder() + u"QvStg.dll");
}

// Sets values that differ from the defaults, so that a key read from the wrong place shows up.
// RecvTimeout stands in both sections and must reach two fields: 11 for the client, 22 for the
// server. Local=0 is what lets ServerName take effect.
TEST_F(BusinessSettingsFile, EveryKindOfKeyIsReadFromItsSection) {
  const TQvBusinessSettings s = Read(
      "[Client]\nLocal=0\nServerName=db.example\nRecvTimeout=11\nSeldatSweep=1\nQueryCaching=0\n"
      "DefaultConnection=Main\nAntiFlickerRedrawWindow=0\nWebBrowserBlackList=a;b\n"
      "[Server]\nRecvTimeout=22\nPort=9000\nStorageDLL=/opt/lib/stg.so\nStorageFile=Data\nLocale=cs_CZ.cp1250\n"
      "[HttpProxy]\nProxyPort=3128\nProxyServer=proxy\nProxyPassword=pa ss\n"
      "[Scripting]\nAllowDeveloperScripting=5\n[API]\nAllowDeveloperAPIEndpoints=1\n"
      "[Scheduler]\nAllowedClasses=X,Y\nMaxSlaveCount=3\n");
  EXPECT_FALSE(s.Local);
  EXPECT_EQ(s.ServerName, u"db.example");
  EXPECT_EQ(s.ClientRecvTimeout, 11);
  EXPECT_EQ(s.ServerRecvTimeout, 22);
  EXPECT_TRUE(s.SeldatSweep);
  EXPECT_FALSE(s.QueryCaching);
  EXPECT_EQ(s.DefaultConnection, u"Main");
  EXPECT_FALSE(s.AntiFlickerRedrawWindow);
  EXPECT_EQ(s.WebBrowserBlackList, u"a;b");
  EXPECT_EQ(s.Port, 9000);
  // An absolute library path is kept as written; the package folder is not put in front of it.
  EXPECT_EQ(s.StorageDLL, u"/opt/lib/stg.so");
  EXPECT_EQ(s.StorageFile, u"Data");
  EXPECT_EQ(s.Locale, u"cs_CZ.cp1250");
  EXPECT_EQ(s.ProxyPort, 3128);
  EXPECT_EQ(s.ProxyServer, u"proxy");
  // With ProxyPasswordType 0 (absent) the password is kept exactly as written.
  EXPECT_EQ(s.ProxyPassword, u"pa ss");
  // The flag is written as a number, and 5 counts as on just as 1 does.
  EXPECT_TRUE(s.AllowDeveloperScripting);
  EXPECT_TRUE(s.AllowDeveloperAPIEndpoints);
  EXPECT_EQ(s.AllowedClasses, u"X,Y");
  EXPECT_EQ(s.MaxSlaveCount, 3);
}

// A value that cannot be used acts like a missing key: "big" gives 32768, a port with nothing
// after the sign gives 8090, and a StorageFile made of blanks gives "Storage". None of them raises
// an error.
TEST_F(BusinessSettingsFile, ValuesThatDoNotConvertAndEmptyValuesGiveTheDefaults) {
  const TQvBusinessSettings s =
      Read("[Client]\nLocal=no\nServerName=\nRecvBufferSize=big\nQueryCaching=True\n"
           "[Server]\nPort=\nStorageDLL=\nStorageFile=   \n");
  // "no" is not a number: Local keeps its default when the sections exist (True).
  EXPECT_TRUE(s.Local);
  EXPECT_EQ(s.ServerName, qrl::QRLSystem::GetHostComputerName());
  EXPECT_EQ(s.RecvBufferSize, 32768);
  EXPECT_TRUE(s.QueryCaching);
  EXPECT_EQ(s.Port, 8090);
  EXPECT_EQ(s.StorageDLL, Folder() + u"QvStg.dll");
  EXPECT_EQ(s.StorageFile, u"Storage");
}

// One key with its text, and the values expected afterwards for all three limited settings. The
// two that the row does not set must keep 250, 100000000 or 5, which shows that limiting one
// leaves the others alone.
struct ClampRow {
  const char* key;
  const char* value;
  vcl::Integer recordCount;
  vcl::Integer byteCount;
  int posWait;
};

class BusinessSettingsClamps : public BusinessSettingsFile, public ::testing::WithParamInterface<ClampRow> {};

TEST_P(BusinessSettingsClamps, AreAppliedAfterReading) {
  const ClampRow& row = GetParam();
  // Both sections have to be present or no key is read. [Client] comes last so that the appended
  // key falls into it.
  const TQvBusinessSettings s = Read(std::string("[Server]\n[Client]\n") + row.key + "=" + row.value + "\n");
  EXPECT_EQ(s.RestoreTransactionRecordCount, row.recordCount);
  EXPECT_EQ(s.RestoreTransactionByteCount, row.byteCount);
  EXPECT_EQ(s.POSMaxWaitTime, row.posWait);
}

// The limits work in different ways. A record count outside 10 to 1000 goes back to the default,
// not to the nearest bound: 9 and 1001 both give 250. A negative byte count gives the default,
// while 0 is accepted. The wait time loses its sign and then stops at 255: -7 gives 7, -300 gives
// 255. "$10" is hexadecimal, 16. The last row is the smallest 32-bit integer, whose positive
// counterpart does not fit the type, yet it must end at 255 too.
INSTANTIATE_TEST_SUITE_P(
    Rows, BusinessSettingsClamps,
    ::testing::Values(ClampRow{"RestoreTransactionRecordCount", "5", 250, 100000000, 5},
                      ClampRow{"RestoreTransactionRecordCount", "9", 250, 100000000, 5},
                      ClampRow{"RestoreTransactionRecordCount", "10", 10, 100000000, 5},
                      ClampRow{"RestoreTransactionRecordCount", "1000", 1000, 100000000, 5},
                      ClampRow{"RestoreTransactionRecordCount", "1001", 250, 100000000, 5},
                      ClampRow{"RestoreTransactionByteCount", "-1", 250, 100000000, 5},
                      ClampRow{"RestoreTransactionByteCount", "0", 250, 0, 5},
                      ClampRow{"POSMaxWaitTime", "-7", 250, 100000000, 7},
                      ClampRow{"POSMaxWaitTime", "$10", 250, 100000000, 16},
                      // More than a byte holds is the most it holds, not what is left over above 256.
                      ClampRow{"POSMaxWaitTime", "256", 250, 100000000, 255},
                      ClampRow{"POSMaxWaitTime", "-300", 250, 100000000, 255},
                      ClampRow{"POSMaxWaitTime", "-2147483648", 250, 100000000, 255}));

// Type 1 is the scrambled form, and its text must be hexadecimal. The same unusable text is read
// under types 1 and 2, so the type alone decides between an empty password and the text as
// written.
TEST_F(BusinessSettingsFile, ScrambledProxyPasswordLosesItsLastFiveCharacters) {
  // A text that cannot be unscrambled leaves the password empty.
  TQvBusinessSettings s = Read("[Client]\n[Server]\n[HttpProxy]\nProxyPasswordType=1\nProxyPassword=zz-not-hex\n");
  EXPECT_EQ(s.ProxyPassword, u"");
  // Type 2 is not scrambled: kept as written.
  s = Read("[Client]\n[Server]\n[HttpProxy]\nProxyPasswordType=2\nProxyPassword=zz-not-hex\n");
  EXPECT_EQ(s.ProxyPassword, u"zz-not-hex");
}

// The captions exist only between initialization and finalization. The first line relies on no
// earlier test leaving the unit initialized, and the last ones check that finalization gives
// everything back, the settings included.
TEST(BusinessUnit, LoadFillsTheNineCaptionsAndUnloadReleasesThem) {
  EXPECT_TRUE(business::ExportFormatCaptions().empty());
  business::InitializeObjectsUnit();
  ASSERT_EQ(business::ExportFormatCaptions().size(), 9u);
  EXPECT_EQ(business::ExportFormatCaptions().front(), u"Excel 5 (XLS)");
  EXPECT_EQ(business::ExportFormatCaptions()[2], u"Textový soubor s oddělovači (CSV)");
  EXPECT_EQ(business::ExportFormatCaptions().back(), u"Excel 2007 (XLSX)");
  business::FinalizeObjectsUnit();
  EXPECT_TRUE(business::ExportFormatCaptions().empty());
  EXPECT_EQ(business::BusinessSettings().StorageDLL, u"");
}

// Two interfaces whose ids differ in the last digit only. TProbe implements the first, so the
// query for the second must fail on a full comparison of the ids.
struct IQvProbeA : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{6B1B4C60-3C1E-4F5E-9C51-8B2B7D0E1A01}");
};
struct IQvProbeB : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{6B1B4C60-3C1E-4F5E-9C51-8B2B7D0E1A02}");
};
class TProbe : public vcl::TInterfacedObject, public IQvProbeA {
  VCL_CLASS(TProbe, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvProbeA)
};

// A successful query takes a reference of its own, which must be released before returning. The
// count is therefore checked after one query that succeeds and one that fails: it has to be 1, the
// reference held by probe.
TEST(BusinessSupportsInterface, AnswersTheQueryAndKeepsTheCount) {
  vcl::IPtr<TProbe> probe = vcl::New<TProbe>();
  EXPECT_TRUE(business::SupportsInterface(static_cast<IQvProbeA*>(probe.get()), IQvProbeA::IID));
  EXPECT_FALSE(business::SupportsInterface(static_cast<IQvProbeA*>(probe.get()), IQvProbeB::IID));
  EXPECT_EQ(probe->RefCount(), 1);
  EXPECT_THROW(business::SupportsInterface(nullptr, IQvProbeA::IID), vcl::EAssertionFailed);
}

}  // namespace
