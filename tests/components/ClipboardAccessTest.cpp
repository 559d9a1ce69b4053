// Clipboard access with retries: how often an operation runs, how long it waits, and the report.
#include <gtest/gtest.h>

#include "base/Utf.h"
#include "components/ClipboardAccess.h"
#include "ui/Clipbrd.h"

namespace {

using vcl::String;

// Each test runs with a sleeper that only records the requested milliseconds in FPauses, so the
// waits between runs can be counted and checked without real delays.
class ClipboardAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FOldSleeper = qcl::Utils::SetSleeper([this](vcl::Cardinal AMs) { FPauses.push_back(AMs); });
  }
  // The recording sleeper captures this fixture, so the previous one must be back before the
  // fixture is destroyed. The inspector is cleared too, because a test may have left its own in
  // place.
  void TearDown() override {
    qcl::Utils::SetSleeper(FOldSleeper);
    qcl::Utils::SetInspector(nullptr);
  }
  std::vector<vcl::Cardinal> FPauses;

 private:
  qcl::Utils::TSleeper FOldSleeper;
};

TEST_F(ClipboardAccessTest, RunsAgainWhileTheClipboardIsBusy) {
  // A pause follows each failed run except the last allowed one. With 2 failures, runs 1 and 2
  // throw and run 3 succeeds, after 2 pauses; with 99, the sixth failure ends the attempts after 5
  // pauses and is raised as qcl::EClipboard.
  const struct {
    int Failures;   // runs that fail with the clipboard's error before one succeeds (99: never)
    int Runs;
    size_t Pauses;
    bool Raises;
  } rows[] = {{0, 1, 0, false}, {2, 3, 2, false}, {5, 6, 5, false}, {99, 6, 5, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Failures);
    // One fixture serves all the rows, so the pauses of the row before must go.
    FPauses.clear();
    int runs = 0;
    const auto op = [&] {
      // The counter rises on failing and succeeding runs alike, as the comparison uses its value
      // before the increment.
      if (runs++ < r.Failures) throw vcl::EClipboardException(u"Cannot open clipboard");
    };
    if (r.Raises) {
      EXPECT_THROW(qcl::Utils::DoClipboard(op), qcl::EClipboard);
    } else {
      EXPECT_NO_THROW(qcl::Utils::DoClipboard(op));
    }
    EXPECT_EQ(runs, r.Runs);
    EXPECT_EQ(FPauses.size(), r.Pauses);
    for (vcl::Cardinal ms : FPauses) EXPECT_EQ(ms, 100u);
  }
}

TEST_F(ClipboardAccessTest, OtherErrorsPassAtOnceUnchanged) {
  int runs = 0;
  EXPECT_THROW(qcl::Utils::DoClipboard([&] {
                 ++runs;
                 throw vcl::EConvertError(u"jiná chyba");
               }),
               vcl::EConvertError);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(FPauses.empty());
}

TEST_F(ClipboardAccessTest, TheReportNamesWhoBlocksAndWhoOwnsTheClipboard) {
  const auto fail = [] { throw vcl::EClipboardException(u"Cannot open clipboard"); };
  const auto message = [&] {
    try {
      qcl::Utils::DoClipboard(fail);
    } catch (const qcl::EClipboard& e) {
      return vcl::StringToUtf8(e.Message());
    }
    // Reached only when nothing was thrown; the empty text then fails the comparison.
    return std::string();
  };
  EXPECT_EQ(message(),
            "Chyba při přístupu ke schránce: \r\nCannot open clipboard\r\nSchránka není blokována\r\nSchránka nemá vlastníka");
  // A blocker is reported with its class name, its handle in hexadecimal and its process; a failed
  // owner lookup puts its error text in place of the owner.
  qcl::Utils::SetInspector([] {
    qcl::TQvClipboardHolders h;
    h.Blocker.Window = 0x1A2B;
    h.Blocker.ClassName = u"ClipboardWatcher";
    h.Blocker.ProcessImage = u"/usr/bin/watcher";
    h.Owner.Failed = true;
    h.Owner.ErrorText = u"Přístup odepřen";
    return h;
  });
  EXPECT_EQ(message(),
            "Chyba při přístupu ke schránce: \r\nCannot open clipboard\r\nSchránku blokuje okno: ClipboardWatcher (hwnd "
            "$1A2B, proces /usr/bin/watcher)\r\nNepodařilo se získat vlastníka schránky (Přístup odepřen)");
  // An inspector that throws costs only the two lines about blocker and owner: the clipboard's own
  // error is still reported, and the "x" does not surface.
  qcl::Utils::SetInspector([]() -> qcl::TQvClipboardHolders { throw vcl::Exception(u"x"); });
  EXPECT_EQ(message(), "Chyba při přístupu ke schránce: \r\nCannot open clipboard");
}

}  // namespace
