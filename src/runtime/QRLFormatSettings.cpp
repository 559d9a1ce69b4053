// The platform format settings and their per-thread cache.
#include "runtime/QRLFormatSettings.h"

#include <memory>

#include "base/ThreadLocal.h"
#include "runtime/QRLThreadCleanup.h"

namespace qrl {

namespace {

vcl::TThreadLocal<std::unique_ptr<vcl::TFormatSettings>> gCached;  // per thread; null until built

bool IsDateLetterOrBlank(vcl::Char AC) {
  switch (AC) {
    case u' ': case 0x00A0: case u'/':
    case u'D': case u'G': case u'M': case u'Y':
    case u'd': case u'g': case u'm': case u'y':
      return true;
    default:
      return false;
  }
}

// The separator a short date format uses, or `current` when it has none.
vcl::Char SeparatorOf(const vcl::String& AShortDateFormat, vcl::Char ACurrent) {
  for (vcl::Char c : AShortDateFormat)
    if (!IsDateLetterOrBlank(c)) return c;
  return ACurrent;
}

// The format without blanks, the separator written as "/".
vcl::String CorrectedFormat(const vcl::String& AShortDateFormat, vcl::Char ASeparator) {
  vcl::String r;
  r.reserve(AShortDateFormat.size());
  for (vcl::Char c : AShortDateFormat) {
    if (c == u' ' || c == 0x00A0) continue;
    r.push_back(c == ASeparator ? u'/' : c);
  }
  return r;
}

void Correct(vcl::TFormatSettings& AFs) {
  AFs.DateSeparator = SeparatorOf(AFs.ShortDateFormat, AFs.DateSeparator);
  AFs.ShortDateFormat = CorrectedFormat(AFs.ShortDateFormat, AFs.DateSeparator);
}

vcl::TFormatSettings& Cached() {
  std::unique_ptr<vcl::TFormatSettings>& tCached = gCached.Get();
  if (!tCached) {
    // The locale's settings; the process has one locale, the Czech table.
    auto fs = std::make_unique<vcl::TFormatSettings>(vcl::TFormatSettings::Czech());
    Correct(*fs);
    tCached = std::move(fs);
  }
  return *tCached;
}

void FreeThreadFormatSettings() { gCached.Reset(); }

}  // namespace

vcl::TFormatSettings QRLFormatSettings::New() { return Cached(); }

void QRLFormatSettings::CorrectFormatSettings() {
  vcl::TFormatSettings& mine = Cached();
  vcl::TFormatSettings& global = vcl::FormatSettings();
  Correct(global);
  mine.DateSeparator = global.DateSeparator;
  mine.ShortDateFormat = global.ShortDateFormat;
}

void InitializeFormatSettingsUnit() { RegisterFinalizeProc(FreeThreadFormatSettings); }

void FinalizeFormatSettingsUnit() { UnregisterFinalizeProc(FreeThreadFormatSettings); }

}  // namespace qrl
