// Reading a 200 MB text file line by line with read_line, against one sequential read of it.

#include <string>

#include "bench_support.h"
#include "bench_workloads.h"
#include "storage/file_layer.h"

namespace kelpo::bench {

namespace {

// Registers a baseline and a workload over the same data file, each returning early when require()
// fails, then pairs the two by name.
const char kTextFile[] = "text-200m.txt";

int64_t read_lines(const std::string& path) {
  const Handle h = file_open(path.c_str(), kOpenRead);
  if (h < 0) return -1;
  char line[2049];
  int64_t lines = 0;
  // The end is tested before each read, so a file already at its end counts 0 lines; every pass
  // overwrites the buffer, since only the count is kept.
  while (!file_at_end(h)) {
    read_line(h, line);
    ++lines;
  }
  file_close(h);
  return lines;
}

}  // namespace

void register_read_line_benchmarks() {
  add_baseline("read/text200m", [](benchmark::State& state) {
    const std::string path = data_path(kTextFile);
    if (!require(state, path)) return;
    for (auto _ : state) benchmark::DoNotOptimize(read_sequentially({path}));
  });
  add_workload("read_line/text200m", [](benchmark::State& state) {
    const std::string path = data_path(kTextFile);
    if (!require(state, path)) return;
    int64_t lines = 0;
    // Each iteration opens the file anew and so counts from its start; the last count outlives the
    // loop for the counter.
    for (auto _ : state) benchmark::DoNotOptimize(lines = read_lines(path));
    state.counters["lines"] = static_cast<double>(lines);
  });
  add_comparison("read_line, 200 MB text file", "read_line/text200m", "read/text200m", 3.0, 0);
}

}  // namespace kelpo::bench
