/*
 * Checks that short date patterns get "/" where their own separator stood while DateSeparator
 * takes that character, and that threads work from their own cached settings. The fixture brackets
 * each test with the unit's initialization and finalization, and puts the process-wide settings
 * back because tests overwrite them. CorrectFormatSettings reaches both the process-wide record
 * and the calling thread's cache; New reads that cache and builds it from the locale if it is
 * absent.
 */
#include "runtime/QRLFormatSettings.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "runtime/QRLThreadCleanup.h"

namespace {

using qrl::QRLFormatSettings;
using vcl::TFormatSettings;

class FormatSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied before the unit starts, so TearDown restores what stood before the unit or a test
    // could change it.
    FSaved = vcl::FormatSettings();
    qrl::InitializeFormatSettingsUnit();
  }
  void TearDown() override {
    qrl::FinalizeFormatSettingsUnit();  // also frees this thread's cache
    vcl::FormatSettings() = FSaved;
  }
  TFormatSettings FSaved;
};

TEST_F(FormatSettingsTest, NewCorrectsTheLocaleShortDate) {
  const TFormatSettings fs = QRLFormatSettings::New();
  const TFormatSettings locale = TFormatSettings::Czech();
  EXPECT_EQ(fs.DateSeparator, u'.');
  EXPECT_EQ(fs.ShortDateFormat, u"dd/MM/yyyy");
  EXPECT_EQ(fs.LongDateFormat, locale.LongDateFormat);  // nothing else changes
  EXPECT_EQ(fs.DecimalSeparator, locale.DecimalSeparator);
  EXPECT_EQ(fs.LongMonthNames, locale.LongMonthNames);
}

struct Row {
  std::u16string format;
  char16_t separatorBefore;
  char16_t separator;
  std::u16string corrected;
};

// In these rows the first character that is neither a letter nor a blank becomes the separator and
// turns into "/": "dd.MM-yyyy" yields "." and "dd/MM-yyyy", with the hyphen left alone. Blanks,
// the no-break space included, are dropped.
TEST_F(FormatSettingsTest, CorrectionOfTheProcessWideSettings) {
  const Row rows[] = {
      {u"dd.MM.yyyy", u'/', u'.', u"dd/MM/yyyy"},
      {u"yyyy-MM-dd", u'.', u'-', u"yyyy/MM/dd"},
      {u"d. M. yyyy", u'/', u'.', u"d/M/yyyy"},
      {u"d.\u00A0M.\u00A0yyyy", u'/', u'.', u"d/M/yyyy"},
      {u"d M yyyy", u'-', u'-', u"dMyyyy"},  // letters and blanks only: the separator stays
      {u"MM/dd/yyyy", u'/', u'/', u"MM/dd/yyyy"},
      {u"dd.MM-yyyy", u'/', u'.', u"dd/MM-yyyy"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.format.begin(), row.format.end()));
    vcl::FormatSettings().ShortDateFormat = row.format;
    vcl::FormatSettings().DateSeparator = row.separatorBefore;
    QRLFormatSettings::CorrectFormatSettings();
    EXPECT_EQ(vcl::FormatSettings().DateSeparator, row.separator);
    EXPECT_EQ(vcl::FormatSettings().ShortDateFormat, row.corrected);
    const TFormatSettings mine = QRLFormatSettings::New();
    EXPECT_EQ(mine.DateSeparator, row.separator);
    EXPECT_EQ(mine.ShortDateFormat, row.corrected);
  }
}

// A thread keeps what it built; the correction on another thread reaches only that thread's cache
// and the process-wide settings; the clean-up frees a cache so the next call builds it again.
TEST_F(FormatSettingsTest, CachedPerThread) {
  TFormatSettings first, second;
  bool go = false;
  std::mutex m;
  std::condition_variable cv;
  std::thread other([&] {
    // Whether this runs before or after the main thread's correction makes no difference, since
    // the cache is built from the locale.
    first = QRLFormatSettings::New();
    std::unique_lock<std::mutex> lock(m);
    // The predicate covers the case where go was set before this thread began to wait.
    cv.wait(lock, [&] { return go; });
    second = QRLFormatSettings::New();
    qrl::RunFinalizeProcs();
  });
  {
    std::unique_lock<std::mutex> lock(m);
    vcl::FormatSettings().ShortDateFormat = u"yyyy-MM-dd";
    QRLFormatSettings::CorrectFormatSettings();
    go = true;
  }
  cv.notify_all();
  other.join();
  EXPECT_EQ(second.ShortDateFormat, first.ShortDateFormat);
  EXPECT_EQ(second.ShortDateFormat, u"dd/MM/yyyy");
  EXPECT_EQ(QRLFormatSettings::New().ShortDateFormat, u"yyyy/MM/dd");

  std::u16string fresh;
  std::thread([&] { fresh = QRLFormatSettings::New().ShortDateFormat; }).join();
  EXPECT_EQ(fresh, u"dd/MM/yyyy");  // built from the locale, not from the process-wide settings

  qrl::RunFinalizeProcs();
  EXPECT_EQ(QRLFormatSettings::New().ShortDateFormat, u"dd/MM/yyyy");
}

}  // namespace
