// The platform format settings: the locale's number, currency, date and time conventions with the
// short date corrected to one separator and no blanks, built once per thread and cached there.
// Every text conversion of numbers and dates in the platform reads them.
//
//   vcl::TFormatSettings fs = qrl::QRLFormatSettings::New();   // Czech: "dd/MM/yyyy", separator "."
#pragma once

#include "base/FormatSettings.h"

namespace qrl {

class QRLFormatSettings {
 public:
  QRLFormatSettings() = delete;

  /// A copy of the calling thread's platform format settings, built from the locale's settings on
  /// the first call on the thread: the date separator becomes the first character of the short date
  /// format that is no blank, no "/" and no date letter (D G M Y d g m y), when there is one; the
  /// short date format loses its blanks (U+0020, U+00A0) and every date separator in it becomes "/".
  /// "d. M. yyyy" thus becomes separator "." and format "d/M/yyyy". Never raises.
  static vcl::TFormatSettings New();
  /// Applies the same correction to the process-wide settings (vcl::FormatSettings()) and puts the
  /// resulting separator and short date format into the calling thread's cache. Other threads'
  /// caches keep what they have. Writes the process-wide settings without a lock: for start-up.
  static void CorrectFormatSettings();
};

/// Load-time work of this unit: registers the clean-up that frees a thread's cached settings.
void InitializeFormatSettingsUnit();
/// Unload-time work: unregisters that clean-up (running it for the finalising thread).
void FinalizeFormatSettingsUnit();

}  // namespace qrl
