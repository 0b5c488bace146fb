// SPDX-License-Identifier: GPL-3.0-or-later

// Throughput of the splitting and the writing on a 16 MiB set text.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "sample_set.h"
#include "setconv/set_convert.h"
#include "setconv/set_file.h"
#include "setconv/set_text.h"

namespace setconv::bench {
namespace {

const std::string& LargeSet() {
  static const std::string text = MakeSetText(kLargeSet);
  return text;
}

class SetLinesSource : public LineSource {
 public:
  explicit SetLinesSource(const SetLines& lines) : lines_(lines) {}
  std::size_t Count() const override { return lines_.size(); }
  std::string_view Line(std::size_t index) const override { return lines_[index]; }

 private:
  const SetLines& lines_;
};

void SetCounters(benchmark::State& state, std::size_t bytes, std::size_t lines) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["lines"] = static_cast<double>(lines);
}

// A fresh SetLines each time, as a first paste gets it.
void BM_ParseSetText(benchmark::State& state) {
  const std::string& text = LargeSet();
  std::size_t lines = 0;
  for (auto _ : state) {
    const SetLines parsed = ParseSetText(text);
    lines = parsed.size();
    benchmark::DoNotOptimize(parsed.bytes().data());
  }
  SetCounters(state, text.size(), lines);
}
BENCHMARK(BM_ParseSetText)->Unit(benchmark::kMillisecond);

// Into the same SetLines again, as a later paste can.
void BM_ParseSetTextReused(benchmark::State& state) {
  const std::string& text = LargeSet();
  SetLines parsed;
  for (auto _ : state) {
    ParseSetText(text, parsed);
    benchmark::DoNotOptimize(parsed.bytes().data());
  }
  SetCounters(state, text.size(), parsed.size());
}
BENCHMARK(BM_ParseSetTextReused)->Unit(benchmark::kMillisecond);

// The whole write, from creating the file to its rename, the flush to disk
// included; the figure is the file's bytes per second. replacing: whether a
// file of the same size is there already, whose removal by the rename costs
// the system some 9 ms here.
void WriteSetFileBench(benchmark::State& state, bool replacing) {
  const SetLines lines = ParseSetText(LargeSet());
  const SetLinesSource source(lines);
  const std::string path = "/tmp/setconv-bench-" + std::to_string(getpid()) + ".set";
  const std::size_t fileBytes = lines.bytes().size() + 2 * lines.size();
  for (auto _ : state) {
    if (!replacing) {
      state.PauseTiming();
      unlink(path.c_str());
      state.ResumeTiming();
    }
    RangedProgress progress;
    WriteSetFile(path, source, progress);
  }
  unlink(path.c_str());
  SetCounters(state, fileBytes, lines.size());
}

void BM_WriteSetFileNew(benchmark::State& state) { WriteSetFileBench(state, false); }
BENCHMARK(BM_WriteSetFileNew)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteSetFileReplacing(benchmark::State& state) { WriteSetFileBench(state, true); }
BENCHMARK(BM_WriteSetFileReplacing)->Unit(benchmark::kMillisecond)->UseRealTime();

// Text to file bytes in memory, as the converter and the fuzz target run it.
void BM_ConvertSetText(benchmark::State& state) {
  const std::string& text = LargeSet();
  std::string file;
  for (auto _ : state) {
    ConvertSetText(text, file);
    benchmark::DoNotOptimize(file.data());
  }
  SetCounters(state, text.size(), 0);
}
BENCHMARK(BM_ConvertSetText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace setconv::bench

BENCHMARK_MAIN();
