// kelpo-bench: the in-process benchmarks and their summary. The data sets come from
// tools/run-benchmarks.sh (--data DIR or KELPO_BENCH_DATA names them); the usual Google
// Benchmark options apply (--benchmark_filter=open/qwk and so on).

#include "bench_support.h"
#include "bench_workloads.h"

int main(int argc, char** argv) {
  kelpo::bench::register_read_line_benchmarks();
  kelpo::bench::register_open_packet_benchmarks();
  kelpo::bench::register_mailbox_import_benchmarks();
  kelpo::bench::register_area_order_benchmarks();
  kelpo::bench::register_viewer_benchmarks();
  kelpo::bench::register_decode_benchmarks();
  kelpo::bench::register_folder_benchmarks();
  kelpo::bench::register_search_benchmarks();
  return kelpo::bench::run_all(argc, argv);
}
