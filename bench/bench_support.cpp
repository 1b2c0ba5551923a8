/*
 * Replaces the global operator new and delete with counting ones, runs the registered benchmarks
 * and prints how each compares with its baseline. Bodies and the expected figures must be
 * registered before run_all, which sets the data directory and starts the library. While the
 * library runs, each body is wrapped in a HeapPeak, and the reporter files its median time and
 * peak under the registered name. After the run the summary looks up those names, and leaves out a
 * line when one of its two figures is missing.
 */
#include "bench_support.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <system_error>

namespace fs = std::filesystem;

// --- the heap counter ---
//
// Every allocation of the process goes through these, so that a workload's peak memory is its
// own heap use, not the high-water mark of the whole benchmark process.

namespace {

// Signed, since sizes are added and subtracted as int64_t and HeapPeak takes differences of them.
std::atomic<int64_t> g_in_use{0};
std::atomic<int64_t> g_peak{0};

// Counts malloc_usable_size, the block's real capacity, which may exceed the size asked for.
// counted_free can read the same number back from the pointer, so the two sides balance without a
// size stored beside the block.
void* counted_alloc(std::size_t size, bool nothrow) {
  // A request for 0 bytes still has to yield a non-null pointer, while malloc(0) may return null
  // and would then look like a failure.
  void* p = std::malloc(size ? size : 1);
  if (!p) {
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  // fetch_add returns the value before the addition, so the block's size is added once more to get
  // the use including this block.
  const int64_t now =
      g_in_use.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed) +
      static_cast<int64_t>(malloc_usable_size(p));
  int64_t peak = g_peak.load(std::memory_order_relaxed);
  // Raises the peak without losing a higher one from another thread: a failed exchange reloads
  // peak, and the loop tests again. With now at 900 and a peak of 700, a rival storing 950 makes
  // the exchange fail, peak becomes 950 and the loop ends.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  return p;
}

void counted_free(void* p) {
  if (!p) return;
  // The size must be read before std::free; afterwards the block may no longer be asked about.
  g_in_use.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  return counted_alloc(size, false);
}
void* operator new[](std::size_t size) {
  return counted_alloc(size, false);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return counted_alloc(size, true);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counted_alloc(size, true);
}
void operator delete(void* p) noexcept {
  counted_free(p);
}
void operator delete[](void* p) noexcept {
  counted_free(p);
}
// The size passed in is ignored: it is the size requested, while the counter was raised by the
// usable size.
void operator delete(void* p, std::size_t) noexcept {
  counted_free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  counted_free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  counted_free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  counted_free(p);
}

namespace kelpo::bench {

namespace {

// Empty until run_all has read the arguments, and main registers before that. Paths must therefore
// be built inside a benchmark body, not while registering.
std::string g_data_dir;

// Unset, non-numeric, zero and negative values all give 5, since atoi returns 0 for text that is
// no number. Used both to register and for the summary's heading, so the two agree.
int repetitions() {
  const char* runs = std::getenv("KELPO_BENCH_RUNS");
  const int n = runs ? std::atoi(runs) : 0;
  return n > 0 ? n : 5;
}

// workload and baseline are registered benchmark names, matched exactly. A target, messages or
// peak_target of 0 turns that part of the line off; peak_target is in bytes per message.
struct Comparison {
  std::string title, workload, baseline;
  double target = 0;
  int messages = 0;
  double peak_target = 0;
};

// The item counts are supplied by the caller and not measured; they must be positive and differ,
// as the exponent divides by the logarithm of their ratio.
struct Growth {
  std::string title, small, large;
  int64_t n_small = 0, n_large = 0;
  double target = 0;
};

struct Figures {
  double seconds = 0;  // median real time of one iteration
  double peak_heap = 0;
};

std::vector<Comparison>& comparisons() {
  static std::vector<Comparison> list;
  return list;
}
std::vector<Growth>& growths() {
  static std::vector<Growth> list;
  return list;
}
// Keyed by the name given at registration. Filled by SummaryReporter during the run and read by
// print_summary after it.
std::map<std::string, Figures>& medians() {
  static std::map<std::string, Figures> figures;
  return figures;
}

// The library accumulates time over all iterations, so it is divided here. The result stays in
// seconds whatever display unit the benchmark was registered with; a run without iterations gives
// 0.
double seconds_of(const benchmark::BenchmarkReporter::Run& run) {
  if (run.iterations <= 0) return 0;
  return run.real_accumulated_time / static_cast<double>(run.iterations);
}

// The console output as usual, and the median of every benchmark kept for the summary. With a
// single repetition there is no median: the run itself is kept.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& report) override {
    for (const Run& run : report) {
      // A benchmark stopped by SkipWithError gets no entry, which is what drops its line from the
      // summary.
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (!median && !single) continue;
      Figures f;
      f.seconds = seconds_of(run);
      // The library aggregates counters as it does times, so in a median run this is the median of
      // the repetitions' peaks.
      auto peak = run.counters.find("peak_heap");
      if (peak != run.counters.end()) f.peak_heap = peak->second.value;
      // function_name is the registered name without the suffixes the library appends for
      // repetitions, minimum time and real time; with them the lookups by registered name would
      // find nothing.
      medians()[run.run_name.function_name] = f;
    }
    ConsoleReporter::ReportRuns(report);
  }
};

const Figures* figures_of(const std::string& name) {
  auto it = medians().find(name);
  return it == medians().end() ? nullptr : &it->second;
}

// Picks the unit by size: 0.0025 becomes "2.50 ms" and 0.00042 becomes "420.0 us".
std::string time_text(double seconds) {
  char buf[32];
  if (seconds >= 1)
    std::snprintf(buf, sizeof buf, "%.2f s", seconds);
  else if (seconds >= 1e-3)
    std::snprintf(buf, sizeof buf, "%.2f ms", seconds * 1e3);
  else
    std::snprintf(buf, sizeof buf, "%.1f us", seconds * 1e6);
  return buf;
}

// Units are powers of 1024, so 1536 becomes "1.5 KB".
std::string bytes_text(double bytes) {
  char buf[32];
  if (bytes >= 1024.0 * 1024)
    std::snprintf(buf, sizeof buf, "%.1f MB", bytes / (1024.0 * 1024));
  else if (bytes >= 1024)
    std::snprintf(buf, sizeof buf, "%.1f KB", bytes / 1024.0);
  else
    std::snprintf(buf, sizeof buf, "%.0f B", bytes);
  return buf;
}

void print_summary() {
  std::printf("\nIn-process figures (median of %d runs; baseline measured in the same run)\n",
              repetitions());
  std::printf("%-44s %10s %10s %8s %-12s %9s %9s\n", "workload", "median", "baseline", "ratio",
              "target", "peak heap", "per msg");
  for (const Comparison& c : comparisons()) {
    const Figures* w = figures_of(c.workload);
    const Figures* b = figures_of(c.baseline);
    if (!w || !b) continue;  // filtered out, or stopped with an error shown above
    const double ratio = b->seconds > 0 ? w->seconds / b->seconds : 0;
    char target[40] = "";
    if (c.target > 0)
      std::snprintf(target, sizeof target, "<=%.2gx %s", c.target,
                    ratio <= c.target ? "met" : "MISSED");
    char per_message[40] = "";
    if (c.messages > 0) {
      // A peak of 6,000,000 bytes over 50,000 messages is 120 B each; against a target of 100 it
      // prints as "120 B!". The test uses the unrounded value, so 100.4 shows as "100 B!".
      const double per = w->peak_heap / c.messages;
      std::snprintf(per_message, sizeof per_message, "%.0f B", per);
      if (c.peak_target > 0 && per > c.peak_target)
        std::snprintf(per_message, sizeof per_message, "%.0f B!", per);
    }
    std::printf("%-44s %10s %10s %7.2fx %-12s %9s %9s\n", c.title.c_str(),
                time_text(w->seconds).c_str(), time_text(b->seconds).c_str(), ratio, target,
                bytes_text(w->peak_heap).c_str(), per_message);
  }
  bool any_peak_target = false;
  // Looks at all comparisons, so the legend appears as soon as one has a memory target, even if no
  // line exceeds it.
  for (const Comparison& c : comparisons()) any_peak_target |= c.peak_target > 0;
  if (any_peak_target) std::printf("(B! : above the memory target of its line)\n");

  if (growths().empty()) return;
  std::printf("\nGrowth (exponent k in time ~ n^k: 1 linear, about 1.1 n log n, 2 quadratic)\n");
  std::printf("%-44s %10s %10s %8s %-12s\n", "workload", "small", "large", "k", "target");
  for (const Growth& g : growths()) {
    const Figures* s = figures_of(g.small);
    const Figures* l = figures_of(g.large);
    if (!s || !l || s->seconds <= 0) continue;
    // Solves time ~ n^k for k from two points. From 50 to 2,500 messages n grows 50 times; if the
    // time grows 100 times, k is ln 100 / ln 50, about 1.18, which meets a target of 1.2.
    const double k = std::log(l->seconds / s->seconds) /
                     std::log(static_cast<double>(g.n_large) / static_cast<double>(g.n_small));
    std::printf("%-44s %10s %10s %8.2f <=%.2f %s\n", g.title.c_str(), time_text(s->seconds).c_str(),
                time_text(l->seconds).c_str(), k, g.target, k <= g.target ? "met" : "MISSED");
  }
}

// Workloads and baselines share these settings, so their ratio compares like with like. Real time
// is used because waiting for files costs wall time but little processor time.
benchmark::internal::Benchmark* register_body(const std::string& name, Body body) {
  return benchmark::RegisterBenchmark(name.c_str(),
                                      [body](benchmark::State& state) {
                                        // Made before the body and read after it, so the peak
                                        // includes whatever the body sets up ahead of its timed
                                        // loop.
                                        HeapPeak peak;
                                        body(state);
                                        state.counters["peak_heap"] =
                                            static_cast<double>(peak.bytes());
                                      })
      ->Repetitions(repetitions())
      ->ReportAggregatesOnly(true)
      ->MinTime(0.2)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

}  // namespace

const std::string& data_dir() {
  return g_data_dir;
}

std::string data_path(const std::string& name) {
  return g_data_dir + "/" + name;
}

bool file_present(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// The map returns the same copy for the rest of the process, with whatever earlier bodies wrote
// into it. A ".work" directory left by a previous run is removed first; subdirectories are not
// copied.
std::string work_copy(const std::string& packet_dir) {
  static std::map<std::string, std::string> made;
  auto it = made.find(packet_dir);
  if (it != made.end()) return it->second;
  const std::string copy = packet_dir + ".work";
  std::error_code ec;
  fs::remove_all(copy, ec);
  fs::create_directories(copy, ec);
  for (const auto& entry : fs::directory_iterator(packet_dir, ec))
    if (entry.is_regular_file())
      fs::copy_file(entry.path(), copy + "/" + entry.path().filename().string(),
                    fs::copy_options::overwrite_existing, ec);
  made[packet_dir] = copy;
  return copy;
}

// In the first four sets the largest area holds a twentieth of the messages (1,000 / 50 = 20); in
// the "one" sets a single area holds them all.
const std::vector<PacketSet>& packet_sets() {
  static const std::vector<PacketSet> sets = {
      {"1k", 1000, 50},         {"10k", 10000, 500},   {"50k", 50000, 2500},
      {"200k", 200000, 10000},  {"one1k", 1000, 1000}, {"one50k", 50000, 50000},
      {"one65k", 65535, 65535},  // an area counts its messages in 16 bits
  };
  return sets;
}

std::string packet_dir(const char* kind, const PacketSet& set) {
  return data_path(std::string(kind) + "-" + set.label);
}

// "qwk" gives the prefix Q and any other kind B, then all is upper-cased: kind "bluewave" with
// label "one50k" gives "BONE50K".
std::string packet_name(const char* kind, const PacketSet& set) {
  std::string name = std::string(std::strcmp(kind, "qwk") == 0 ? "Q" : "B") + set.label;
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// A file that cannot be opened adds nothing to the total. The block is allocated once and kept, so
// later calls do not pay for it.
int64_t read_sequentially(const std::vector<std::string>& paths) {
  static std::unique_ptr<char[]> block(new char[1 << 20]);
  int64_t total = 0;
  for (const std::string& path : paths) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) continue;
    // Without stdio's own buffer the data goes straight into the large block instead of being
    // copied twice.
    std::setvbuf(f, nullptr, _IONBF, 0);
    std::size_t n;
    while ((n = std::fread(block.get(), 1, 1 << 20, f)) > 0) total += static_cast<int64_t>(n);
    std::fclose(f);
  }
  return total;
}

int64_t heap_in_use() {
  return g_in_use.load(std::memory_order_relaxed);
}

// Lowers the shared peak to the present use, so that earlier, higher use does not count. The old
// peak is kept for the destructor, which means nested objects must end in reverse order.
HeapPeak::HeapPeak() : start_(heap_in_use()), outer_peak_(g_peak.load()) {
  g_peak.store(start_);
}

HeapPeak::~HeapPeak() {
  // An enclosing HeapPeak still sees the highest use of the whole time.
  int64_t inner = g_peak.load();
  g_peak.store(std::max(inner, outer_peak_));
}

// While an inner HeapPeak lives, the shared peak may lie below this object's start, hence the
// floor of 0. Read an outer one after the inner one has ended.
int64_t HeapPeak::bytes() const {
  return std::max<int64_t>(g_peak.load() - start_, 0);
}

void add_workload(const std::string& name, Body body) {
  register_body(name, std::move(body));
}

void add_baseline(const std::string& name, Body body) {
  register_body(name, std::move(body));
}

void add_comparison(const std::string& title, const std::string& workload,
                    const std::string& baseline, double target_ratio, int messages,
                    double peak_bytes_per_message_target) {
  comparisons().push_back(
      {title, workload, baseline, target_ratio, messages, peak_bytes_per_message_target});
}

void add_growth(const std::string& title, const std::string& small, int64_t n_small,
                const std::string& large, int64_t n_large, double exponent_target) {
  // The initializer follows the field order of Growth, both names and then both counts, which
  // differs from the parameter order.
  growths().push_back({title, small, large, n_small, n_large, exponent_target});
}

// SkipWithError does not leave the body, so a caller must return when this is false.
bool require(benchmark::State& state, const std::string& path) {
  if (file_present(path)) return true;
  const std::string message = "missing " + path + " (generate it with tools/run-benchmarks.sh)";
  state.SkipWithError(message.c_str());
  return false;
}

InDirectory::InDirectory(const std::string& dir) {
  std::error_code ec;
  // Stays empty if the current directory cannot be read; the destructor then leaves the directory
  // as it is.
  previous_ = fs::current_path(ec).string();
  fs::current_path(dir, ec);
  // Reflects the change of directory alone, since the second call overwrites ec.
  ok_ = !ec;
}

InDirectory::~InDirectory() {
  std::error_code ec;
  if (!previous_.empty()) fs::current_path(previous_, ec);
}

// A --data option outranks the environment variable, and the last of several wins. Exit status 2
// means no data directory or an unknown argument.
int run_all(int argc, char** argv) {
  // --data DIR is ours; the rest goes to the benchmark library.
  std::vector<char*> args;
  // Starts at 0 because the library expects the program name as its first argument. A final --data
  // without a value is passed on like any unknown option.
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      g_data_dir = argv[++i];
      continue;
    }
    if (std::strncmp(argv[i], "--data=", 7) == 0) {
      g_data_dir = argv[i] + 7;
      continue;
    }
    args.push_back(argv[i]);
  }
  if (g_data_dir.empty()) {
    const char* env = std::getenv("KELPO_BENCH_DATA");
    g_data_dir = env ? env : "";
  }
  if (g_data_dir.empty()) {
    std::fprintf(stderr,
                 "kelpo-bench: no data directory; give --data DIR or KELPO_BENCH_DATA "
                 "(tools/run-benchmarks.sh generates the data and runs this program)\n");
    return 2;
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  // Initialize has removed the options it knows and lowered count, so whatever remains beyond the
  // program name is an error.
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  print_summary();
  return 0;
}

}  // namespace kelpo::bench
