// Reads arbitrary bytes as a component stream into a string grid and into a data grid's column
// collection: counts, options, cell extents, cells, columns with titles, fonts and pick lists.
// Every input must end in a read component or in EReadError, never in a crash, a hang, a leak or an
// allocation the input does not pay for.
#include <cstddef>
#include <cstdint>

#include "base/ComponentStreams.h"
#include "base/Exceptions.h"
#include "controls/VclDBGrids.h"
#include "controls/VclStringGrid.h"
#include "ui/HeadlessWindows.h"

namespace {

void InstallWindowSystem() {
  // kept for the whole run: the grids are made and freed on it for every input
  static auto* ws = new vcl::THeadlessWindowSystem;
  static auto* installed = new vcl::TScopedWindowSystem(ws);
  (void)installed;
}

template <class F>
void Expect(F AStep) {
  try {
    AStep();
  } catch (const vcl::EReadError&) {
    // the reader's error for a bad stream: expected
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InstallWindowSystem();
  {
    vcl::TMemoryStream m;
    m.WriteBuffer(data, static_cast<vcl::Int64>(size));
    m.SetPosition(0);
    auto* grid = new qvcl::TQVclStringGrid(nullptr);
    Expect([&] { vcl::ReadComponent(m, *grid); });
    grid->Free();
  }
  {
    vcl::TMemoryStream m;
    m.WriteBuffer(data, static_cast<vcl::Int64>(size));
    m.SetPosition(0);
    qvcl::TDBGridColumns columns(nullptr);
    Expect([&] { columns.LoadFromStream(m); });
  }
  return 0;
}
