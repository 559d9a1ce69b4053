// The class library's printer over a print system double whose jobs write their file as they go:
// the document's file appears whole when it ends, and nothing is left when it fails or is given up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestTempFolder.h"
#include "base/Utf.h"
#include "ui/Graphics.h"
#include "ui/PaintDevices.h"
#include "ui/Printers.h"

namespace {

using vcl::Integer;
using vcl::String;

/// One printer; a job writes "page" lines into its file at once and ends as told.
class TWritingPrintSystem : public vcl::IPrintSystem {
 public:
  bool EndWhole = true;

  class TJob : public vcl::IPrintJob {
   public:
    TJob(const std::string& AFile, bool AEndWhole) : FOut(AFile, std::ios::binary), FEndWhole(AEndWhole), FDevice(FLog) {
      FOut << "%PDF-page\n";
      FOut.flush();
    }
    vcl::IPaintDevice& Device() override { return FDevice; }
    vcl::TSize PageSize() override { return {100, 100}; }
    Integer PixelsPerInch() override { return 100; }
    bool NewPage() override { return static_cast<bool>(FOut << "page\n"); }
    bool End(String& AError) override {
      FOut.close();
      if (!FEndWhole) AError = u"disk full";
      return FEndWhole;
    }
    void Abort() override { FOut.close(); }

   private:
    std::ofstream FOut;
    bool FEndWhole;
    std::vector<String> FLog;
    vcl::TRecordingDevice FDevice;
  };

  std::vector<String> PrinterNames() override { return {u"PDF"}; }
  Integer DefaultPrinter() override { return 0; }
  std::unique_ptr<vcl::IPrintJob> BeginJob(Integer, vcl::StringView, vcl::StringView AFileName, String&) override {
    return std::make_unique<TJob>(vcl::StringToUtf8(String(AFileName)), EndWhole);
  }
};

class PrintersTest : public ::testing::Test {
 protected:
  mirvanetest::TempFolder FFolder{"mv-printer-"};
  TWritingPrintSystem FSystem;
  vcl::IPrintSystem* FBefore = vcl::SetPrintSystem(&FSystem);
  vcl::TPrinter FPrinter;
  void SetUp() override { FPrinter.FileName = vcl::Utf8ToString(FFolder.Native("list.pdf")); }
  void TearDown() override { vcl::SetPrintSystem(FBefore); }
};

// A document that ends whole is under its name, and only there; one that fails or is given up, or
// whose printer goes while it prints, leaves nothing.
TEST_F(PrintersTest, TheFileAppearsWholeOrNotAtAll) {
  FPrinter.BeginDoc();
  EXPECT_EQ(FFolder.EntryCount(), 1u);
  EXPECT_FALSE(std::filesystem::exists(FFolder.Native("list.pdf"))) << "not under its name while it prints";
  FPrinter.NewPage();
  EXPECT_EQ(FPrinter.PageNumber(), 2);
  FPrinter.EndDoc();
  EXPECT_EQ(FFolder.Read("list.pdf"), "%PDF-page\npage\n");
  EXPECT_EQ(FFolder.EntryCount(), 1u);
  EXPECT_FALSE(FPrinter.Printing());

  std::filesystem::remove(FFolder.Native("list.pdf"));
  FSystem.EndWhole = false;
  FPrinter.BeginDoc();
  try {
    FPrinter.EndDoc();
    ADD_FAILURE() << "a document that did not end whole was taken";
  } catch (const vcl::EPrinter& e) {
    EXPECT_EQ(e.Message(), u"disk full");
  }
  EXPECT_EQ(FFolder.EntryCount(), 0u);

  FPrinter.BeginDoc();
  FPrinter.Abort();
  EXPECT_EQ(FFolder.EntryCount(), 0u);
  {
    vcl::TPrinter going;
    going.FileName = FPrinter.FileName;
    going.BeginDoc();
  }
  EXPECT_EQ(FFolder.EntryCount(), 0u) << "a printer freed while printing gives the document up";
}

// Calls out of order are clear errors.
TEST_F(PrintersTest, CallsOutOfOrderAreRefused) {
  EXPECT_THROW(FPrinter.EndDoc(), vcl::EPrinter);
  EXPECT_THROW(FPrinter.NewPage(), vcl::EPrinter);
  EXPECT_THROW(FPrinter.Abort(), vcl::EPrinter);
  FPrinter.BeginDoc();
  EXPECT_THROW(FPrinter.BeginDoc(), vcl::EPrinter);
  EXPECT_THROW(FPrinter.SetPrinterIndex(0), vcl::EPrinter) << "no other printer while one prints";
  FPrinter.Abort();
}

}  // namespace
