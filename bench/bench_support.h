#pragma once
// What every in-process benchmark shares: the generated data sets, the least-work baseline (one
// sequential read), a heap high-water mark for peak memory, and the summary that sets each
// workload beside its baseline and its target.
//
// A workload registers itself and its baseline with add_workload and add_baseline (both run in
// the same process, on the same files, one after the other); add_comparison and add_growth name
// the figures the summary prints.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelpo::bench {

// --- data ---

// The directory the data sets were generated into: --data DIR or KELPO_BENCH_DATA.
const std::string& data_dir();
// data_dir() + "/" + name.
std::string data_path(const std::string& name);
bool file_present(const std::string& path);

// A copy of a generated packet directory that a workload may write into (conversions write
// their results next to the packet's files); made once per process, under the data directory.
std::string work_copy(const std::string& packet_dir);

// The data sets, as tools/run-benchmarks.sh generates them.
struct PacketSet {
  const char* label;  // "1k", "10k", "50k", "200k", "one1k", "one50k", "one65k"
  int messages;       // messages in the whole packet
  int largest_area;   // messages in its largest area
};
const std::vector<PacketSet>& packet_sets();
// The directory of one set: "qwk-1k", "bluewave-one50k", ...
std::string packet_dir(const char* kind, const PacketSet& set);
// The base name the generator gave that set's files: "Q1K", "BAREA50K", ...
std::string packet_name(const char* kind, const PacketSet& set);

// --- baseline work ---

// Reads the files from start to end in large blocks and returns the bytes read; the least work
// that could look at every byte of them.
int64_t read_sequentially(const std::vector<std::string>& paths);

// --- peak memory ---

// Heap bytes in use now, counted by the benchmark's own operator new and delete.
int64_t heap_in_use();

// The highest heap use seen while it lives, above what was in use when it was made.
class HeapPeak {
 public:
  HeapPeak();
  ~HeapPeak();
  HeapPeak(const HeapPeak&) = delete;
  HeapPeak& operator=(const HeapPeak&) = delete;
  int64_t bytes() const;

 private:
  int64_t start_;
  int64_t outer_peak_;
};

// --- registration ---

using Body = std::function<void(benchmark::State&)>;

// A workload's body runs the job once per iteration of the state's loop; the helper records
// its peak heap use as the counter "peak_heap".
void add_workload(const std::string& name, Body body);
void add_baseline(const std::string& name, Body body);

// A line of the summary: workload against baseline, with a target ratio (0: no target) and the
// messages it covers (0: not a per-message figure); the peak memory is shown per message too.
void add_comparison(const std::string& title, const std::string& workload,
                    const std::string& baseline, double target_ratio, int messages,
                    double peak_bytes_per_message_target = 0);

// A growth line: the workload's time for n_small and n_large items. Linear growth gives an
// exponent near 1, n log n a little above, quadratic 2; the target is the largest exponent
// accepted.
void add_growth(const std::string& title, const std::string& small, int64_t n_small,
                const std::string& large, int64_t n_large, double exponent_target);

// Runs every registered benchmark (each repeated, medians kept) and prints the summary.
// Returns the process's exit status: 0 also when a target is missed (the summary says so).
int run_all(int argc, char** argv);

// Stops the benchmark with a message naming the missing file; false when it is missing.
bool require(benchmark::State& state, const std::string& path);

// Sets the current directory for the life of the object.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir);
  ~InDirectory();
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string previous_;
  bool ok_ = false;
};

}  // namespace kelpo::bench
