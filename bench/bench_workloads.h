#pragma once
// The families of in-process benchmarks; bench_main.cpp registers them all.

namespace kelpo::bench {

void register_open_packet_benchmarks();
void register_area_order_benchmarks();
void register_viewer_benchmarks();
void register_read_line_benchmarks();
void register_mailbox_import_benchmarks();
void register_decode_benchmarks();
void register_folder_benchmarks();
void register_search_benchmarks();

}  // namespace kelpo::bench
