#pragma once
// The window system the benchmarks' windows live on: headless, installed on first use for the whole
// run, so a scene's form, its paints and the keys typed into it take the path a user's do without a
// display. The scenes a benchmark keeps between its runs are freed before the program ends, while
// the window system and the application are still there.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "ui/HeadlessWindows.h"
#include "ui/PaintDevices.h"
#include "ui/WindowSystem.h"

inline vcl::THeadlessWindowSystem& WS() {
  static vcl::THeadlessWindowSystem ws;
  static vcl::TScopedWindowSystem installed(&ws);
  return ws;
}

template <class TScene>
std::map<vcl::Integer, std::unique_ptr<TScene>>& KeptScenes() {
  static std::map<vcl::Integer, std::unique_ptr<TScene>> scenes;
  return scenes;
}

/// The scene for AKey (a count of records, lines or rows), built on first use and kept for the run.
template <class TScene>
TScene& KeptScene(vcl::Integer AKey) {
  auto& s = KeptScenes<TScene>()[AKey];
  if (!s) s = std::make_unique<TScene>(AKey);
  return *s;
}

/// Paints AGrid's whole client area on a raster canvas of its size once an iteration: a frame.
template <class TGrid>
void PaintGridFrames(benchmark::State& AState, TGrid* AGrid) {
  const vcl::TRect c = AGrid->ClientRect();
  vcl::TPixelBuffer img;
  img.Resize(c.Width(), c.Height());
  vcl::TRasterDevice device(img);
  for (auto _ : AState) {
    AGrid->PaintOn(device);
    benchmark::DoNotOptimize(img.Pixels.data());
  }
}

/// Runs the benchmarks the command line names, then AFreeScenes frees what they kept.
inline int RunWindowBenchmarks(int AArgc, char** AArgv, void (*AFreeScenes)()) {
  WS();
  benchmark::Initialize(&AArgc, AArgv);
  if (benchmark::ReportUnrecognizedArguments(AArgc, AArgv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  AFreeScenes();
  return 0;
}
