// Printers per thread on the plugin's print system: two threads each print a page on a printer of their
// own into a PDF file, as a user's report would.
//
// The file's name sorts after QtWindowSystemTest.cpp, whose first test needs the plugin not loaded yet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <latch>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "TestTempFolder.h"
#include "base/SysUtils.h"
#include "base/Thread.h"
#include "base/Utf.h"
#include "core/ThreadPrinters.h"
#include "core/ThreadPrintersScope.h"
#include "ui/Graphics.h"

namespace {

using core::GetThreadPrinter;
using core::TThreadPrinter;
using vcl::String;

std::string FileBytes(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

/// The pages of a PDF file: its "/Type /Page" objects (not "/Pages").
int PdfPages(const std::string& ABytes) {
  int pages = 0;
  for (size_t at = ABytes.find("/Type /Page"); at != std::string::npos; at = ABytes.find("/Type /Page", at + 1))
    pages += at + 11 < ABytes.size() && ABytes[at + 11] != 's';
  return pages;
}

class ThreadPrintersQtTest : public ::testing::Test {
 protected:
  mirvanetest::TempFolder FFolder{"mv-printers-"};
  std::optional<printertest::TThreadPrintersScope> FLoaded;
  void SetUp() override {
    String why;
    vcl::IPrintSystem* qt = vcl::LoadNativePrintSystem(why);  // on the main thread: Qt starts here
    ASSERT_NE(qt, nullptr) << vcl::StringToUtf8(why);
    FLoaded.emplace(qt);
  }
  /// Prints APages pages with a Czech line each on the thread's printer into AFile.
  static void PrintPages(const std::string& AFile, int APages) {
    TThreadPrinter* printer = GetThreadPrinter();
    printer->SetPrinterIndex(0);
    printer->Title = u"Výpis";
    printer->FileName = vcl::Utf8ToString(AFile);
    printer->BeginDoc();
    for (int page = 1; page <= APages; ++page) {
      if (page > 1) printer->NewPage();
      printer->Canvas()->TextOut(100, 100, u"Příliš žluťoučký kůň, strana " + vcl::IntToStr(page));
    }
    printer->EndDoc();
  }
};

// The PDF printer comes first; two threads at once each print one page on a printer of their own
// into a whole PDF file, and free their printers.
TEST_F(ThreadPrintersQtTest, TwoThreadsEachPrintAPageIntoAPdfFileOfTheirOwn) {
  ASSERT_GE(GetThreadPrinter()->Printers()->Count(), 1);
  EXPECT_EQ(GetThreadPrinter()->Printers()->Strings(0), u"PDF");
  std::latch bothHaveOne(2);
  TThreadPrinter* printers[2] = {};
  std::string errors[2];
  std::thread threads[2];
  for (int i = 0; i < 2; ++i)
    threads[i] = std::thread([&, i] {
      try {
        printers[i] = GetThreadPrinter();
        bothHaveOne.arrive_and_wait();
        EXPECT_EQ(GetThreadPrinter(), printers[i]) << "the same printer again on the same thread";
        PrintPages(FFolder.Native("list" + std::to_string(i) + ".pdf"), 1);
        core::FreeThreadPrinter();
      } catch (const vcl::Exception& e) {
        errors[i] = vcl::StringToUtf8(e.Message());
      }
      vcl::RunThreadEndHooks();
    });
  for (std::thread& t : threads) t.join();
  EXPECT_NE(printers[0], printers[1]);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(errors[i], "");
    const std::string bytes = FileBytes(FFolder.Native("list" + std::to_string(i) + ".pdf"));
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u) << "file " << i;
    EXPECT_EQ(PdfPages(bytes), 1) << "file " << i;
  }
  EXPECT_FALSE(std::filesystem::exists(FFolder.Native("list0.pdf.part~"))) << "the pages' own name is gone";
}

// A second page counts as one more: the page count is read from the file for real.
TEST_F(ThreadPrintersQtTest, ANewPageIsASecondPage) {
  PrintPages(FFolder.Native("two.pdf"), 2);
  EXPECT_EQ(PdfPages(FileBytes(FFolder.Native("two.pdf"))), 2);
}

// Refusals are clear errors that leave nothing behind: an index past the printers, the PDF printer
// without a file, a file in a folder that does not exist.
TEST_F(ThreadPrintersQtTest, BadChoicesAreClearErrorsAndLeaveNothing) {
  TThreadPrinter* printer = GetThreadPrinter();
  const vcl::Integer count = printer->Printers()->Count();
  try {
    printer->SetPrinterIndex(count);
    ADD_FAILURE() << "an index past the printers was taken";
  } catch (const vcl::EPrinter& e) {
    EXPECT_EQ(e.Message(), u"Printer index out of range");
  }
  printer->SetPrinterIndex(0);
  printer->FileName.clear();
  try {
    printer->BeginDoc();
    ADD_FAILURE() << "the PDF printer printed without a file";
  } catch (const vcl::EPrinter& e) {
    EXPECT_EQ(vcl::StringToUtf8(e.Message()), "Tiskárna PDF potřebuje jméno souboru");
  }
  printer->FileName = vcl::Utf8ToString(FFolder.Native("missing/list.pdf"));
  EXPECT_THROW(printer->BeginDoc(), vcl::EPrinter);
  EXPECT_FALSE(printer->Printing());
  EXPECT_TRUE(std::filesystem::is_empty(FFolder.Native(""))) << "nothing half-written";
}

}  // namespace
