// The windows belong to the main thread: a visual road on another thread stops before it starts.
#include <thread>

#include "components/InputDialog.h"
#include "components/QclTestSupport.h"
#include "driverui/DriverWindows.h"

namespace {

using namespace qcltest;

class WindowedUIThreads : public QclFixture {};

TEST_F(WindowedUIThreads, AnotherThreadGetsAReasonAndNoDialog) {
  vcl::String reason, startReason;
  bool available = true, started = true;
  std::string raised;
  std::thread worker([&] {
    available = core::UserInterfaceAvailable(reason);
    started = driverui::StartWindowedUserInterface(startReason);
    vcl::String value = u"0000";
    try {
      qcl::QvInputDialog(nullptr, u"Parametry výstupu", u"Označení souboru:", value);
    } catch (const vcl::Exception& e) {
      raised = U8(e.Message());
    }
  });
  worker.join();
  EXPECT_FALSE(available);
  EXPECT_EQ(U8(reason), "Okna lze zobrazit jen v hlavním vlákně procesu.");
  EXPECT_FALSE(started);
  EXPECT_EQ(U8(startReason), U8(reason));
  // The query itself would be shown on the main thread, which here waits for the worker instead of
  // taking the call up: the worker is told so after its wait, and nothing was shown.
  EXPECT_EQ(raised, "Okno Parametry výstupu nelze zobrazit: hlavní vlákno procesu nepřijímá zprávy.");
  EXPECT_TRUE(FWs.WindowEvents().empty()) << "no window was made";
}

}  // namespace
