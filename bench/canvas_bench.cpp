// Painting a grid of 100 x 30 cells (each filled, with its two grid lines and a short text) per
// frame, on each canvas: the raster device (what the headless window system paints with), the
// recording device alone (the operations log), both together (the headless window system as the
// tests run it), and Qt's painter on an image when the window plugin loads (QT_QPA_PLATFORM=offscreen
// with MIRVANE_OFFSCREEN_WINDOWS=1 is enough). The baseline is the least any canvas must do: the same cell rectangles filled by a
// plain loop over the pixels. Time per frame is the benchmark's time per iteration.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/Graphics.h"
#include "ui/PaintDevices.h"
#include "ui/WindowSystem.h"

namespace {

using namespace vcl;

constexpr Integer kCols = 100, kRows = 30, kCellW = 40, kCellH = 18;

std::vector<String> CellTexts() {
  std::vector<String> texts;
  for (Integer i = 0; i < kCols * kRows; ++i) {
    const std::string s = std::to_string(i * 37 % 10000);
    texts.push_back(u"Kč " + String(s.begin(), s.end()));
  }
  return texts;
}

void PaintGrid(TCanvas& C, const std::vector<String>& texts) {
  for (Integer row = 0; row < kRows; ++row)
    for (Integer col = 0; col < kCols; ++col) {
      const TRect cell = Bounds(col * kCellW, row * kCellH, kCellW, kCellH);
      C.Brush()->SetColor(row == 0 ? clBtnFace : clWindow);
      C.FillRect(cell);
      C.Pen()->SetColor(clSilver);
      C.MoveTo(cell.Right - 1, cell.Top);
      C.LineTo(cell.Right - 1, cell.Bottom);
      C.MoveTo(cell.Left, cell.Bottom - 1);
      C.LineTo(cell.Right, cell.Bottom - 1);
      C.Brush()->SetStyle(bsClear);
      TRect text = cell;
      text.Inflate(-2, 0);
      C.TextRect(text, texts[static_cast<size_t>(row * kCols + col)], tfVerticalCenter | tfSingleLine);
    }
}

TPixelBuffer Frame() {
  TPixelBuffer img;
  img.Resize(kCols * kCellW, kRows * kCellH);
  return img;
}

void BM_Baseline_FillCellsByLoop(benchmark::State& state) {
  TPixelBuffer img = Frame();
  for (auto _ : state) {
    for (Integer row = 0; row < kRows; ++row)
      for (Integer y = row * kCellH; y < (row + 1) * kCellH; ++y) {
        uint8_t* line = &img.Pixels[static_cast<size_t>(y) * img.Width * 4];
        const uint32_t color = row == 0 ? 0xFFF0F0F0u : 0xFFFFFFFFu;
        for (Integer x = 0; x < img.Width; ++x) std::memcpy(line + x * 4, &color, 4);
      }
    benchmark::DoNotOptimize(img.Pixels.data());
  }
  state.counters["cells"] = kCols * kRows;
}
BENCHMARK(BM_Baseline_FillCellsByLoop)->Unit(benchmark::kMillisecond);

void BM_RasterCanvas(benchmark::State& state) {
  TPixelBuffer img = Frame();
  TRasterDevice device(img);
  TCanvas canvas;
  canvas.SetDevice(&device);
  const auto texts = CellTexts();
  for (auto _ : state) {
    PaintGrid(canvas, texts);
    benchmark::DoNotOptimize(img.Pixels.data());
  }
}
BENCHMARK(BM_RasterCanvas)->Unit(benchmark::kMillisecond);

void BM_RecordingCanvas(benchmark::State& state) {
  std::vector<String> log;
  TRecordingDevice device(log);
  TCanvas canvas;
  canvas.SetDevice(&device);
  const auto texts = CellTexts();
  for (auto _ : state) {
    log.clear();
    PaintGrid(canvas, texts);
    benchmark::DoNotOptimize(log.data());
  }
  state.counters["operations"] = static_cast<double>(log.size());
}
BENCHMARK(BM_RecordingCanvas)->Unit(benchmark::kMillisecond);

void BM_HeadlessCanvas_RasterAndRecording(benchmark::State& state) {
  TPixelBuffer img = Frame();
  TRasterDevice raster(img);
  std::vector<String> log;
  TRecordingDevice device(log, &raster, u"Grid: ");
  TCanvas canvas;
  canvas.SetDevice(&device);
  const auto texts = CellTexts();
  for (auto _ : state) {
    log.clear();
    PaintGrid(canvas, texts);
    benchmark::DoNotOptimize(img.Pixels.data());
  }
}
BENCHMARK(BM_HeadlessCanvas_RasterAndRecording)->Unit(benchmark::kMillisecond);

void BM_QtCanvas(benchmark::State& state) {
  String error;
  IWindowSystem* qt = LoadNativeWindowSystem(error);
  if (!qt) {
    state.SkipWithError("the Qt window plugin is not available (set QT_QPA_PLATFORM=offscreen, MIRVANE_OFFSCREEN_WINDOWS=1 and MIRVANE_WINDOW_PLUGIN)");
    return;
  }
  TPixelBuffer img = Frame();
  auto device = qt->NewImageDevice(img);
  TCanvas canvas;
  canvas.SetDevice(device.get());
  const auto texts = CellTexts();
  for (auto _ : state) {
    PaintGrid(canvas, texts);
    benchmark::DoNotOptimize(img.Pixels.data());
  }
}
BENCHMARK(BM_QtCanvas)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
