// The filter strings of the platform's file dialogs.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/Exceptions.h"
#include "base/Utf.h"
#include "components/FileDialogFilters.h"

namespace {

using namespace qcl;

// Both sides are compared as UTF-8, so a mismatch prints as readable text. Masks within one entry
// are joined by semicolons, and bars separate descriptions from masks.
TEST(FileDialogFilters, EachKindJoinsItsDescriptionsAndMasksWithBars) {
  struct Case {
    TQCLFileDialogFilterKind kind;
    const char16_t* filter;
  };
  const Case cases[] = {
      {fdfAll, u"Všechny soubory (*.*)|*.*"},
      {fdfExecutable, u"Spustitelné soubory (exe, cmd, bat)|*.exe;*.cmd;*.bat"},
      {fdfRTFEditor, u"Rich Text Format (rtf)|*.rtf|Textový soubor (txt)|*.txt"},
      {fdfOpenOffice, u"Soubory ODS (ods)|*.ods|Soubory SXC (sxc)|*.sxc|Všechny soubory (*.*)|*.*"},
      {fdfDataImport, u"Pakovaný formát (qvr)|*.qvr|Streamovaný formát (str)|*.str|XML formát (xml)|*.xml"},
      {fdfXLS_XLSM, u"Excel 97-2003 a Excel 2007 s makry (xls, xlsm)|*.xls;*.xlsm"},
      {fdfZRS, u"ZRS - Zefa Restriction (definice omezení) (zrs)|*.zrs"},
      {fdfCSV, u"Textový soubor s oddělovači (csv)|*.csv"},
  };
  for (const Case& c : cases) EXPECT_EQ(vcl::StringToUtf8(GetFileDialogFilter(c.kind)), vcl::StringToUtf8(c.filter));
}

// Walks the kinds by number, so it relies on the enumerators from fdfExecutable to fdfCSV being
// consecutive.
TEST(FileDialogFilters, EveryKindGivesWholePairsAndTheReportKindOffersNine) {
  for (int k = fdfExecutable; k <= fdfCSV; ++k) {
    const vcl::String f = GetFileDialogFilter(static_cast<TQCLFileDialogFilterKind>(k));
    const auto bars = std::count(f.begin(), f.end(), u'|');
    // With n pairs there are 2n - 1 bars, so the count is odd; an even count means a description
    // without its mask or a stray bar.
    EXPECT_EQ(bars % 2, 1) << k << ": description and mask in pairs";
    EXPECT_NE(f.find(u"*."), vcl::String::npos) << k;
  }
  const vcl::String report = GetFileDialogFilter(fdfSaveReportToFile);
  // Nine pairs make 2 * 9 - 1 = 17 bars.
  EXPECT_EQ(std::count(report.begin(), report.end(), u'|'), 17);
  EXPECT_EQ(report.substr(0, 27), u"Portable Data Format (pdf)|");
  // A number that is not a known kind must raise, not return an empty filter.
  EXPECT_THROW(GetFileDialogFilter(static_cast<TQCLFileDialogFilterKind>(33)), vcl::EAssertionFailed);
}

}  // namespace
