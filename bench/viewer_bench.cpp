// The viewer's work on a 1 MB message: reading its header and its text from the packet's open
// files, as the viewer loads a message, and splitting the text into screen lines. Baseline:
// one sequential read of the text file, which holds that one message.

#include <algorithm>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bench_workloads.h"
#include "packets/bluewave_records.h"
#include "reader/line_splitter.h"
#include "reader/text_page_view.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "storage/file_layer.h"

namespace kelpo::bench {

namespace {

const char kLongDir[] = "bluewave-long";
const char kLongName[] = "BLONG";

// The message whose header is first in the header file: loaded whole and split; returns the
// number of screen lines.
int load_and_split(Handle fti, Handle dat, TextPageView& view) {
  FtiRecord header;
  if (read_fti_record(fti, 0, header) != 1) return -1;
  std::vector<char> text(header.text_length + 1);
  std::size_t got = 0;
  if (file_seek(dat, static_cast<int32_t>(header.text_offset), 0) < 0) return -1;
  while (got < header.text_length) {
    const int piece = static_cast<int>(std::min<std::size_t>(1 << 20, header.text_length - got));
    const int n = file_read(dat, text.data() + got, piece);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  text[got] = 0;
  const std::size_t start = shown_text_start(text.data(), got, kPacketBluewave);
  view.set_text(text.data() + start, got - start, 1);
  return view.line_count();
}

}  // namespace

void register_viewer_benchmarks() {
  add_baseline("read/long-message", [](benchmark::State& state) {
    const std::string dat = data_path(kLongDir) + "/" + kLongName + ".DAT";
    if (!require(state, dat)) return;
    for (auto _ : state) benchmark::DoNotOptimize(read_sequentially({dat}));
  });
  add_workload("viewer/long-message", [](benchmark::State& state) {
    const std::string base = data_path(kLongDir) + "/" + kLongName;
    if (!require(state, base + ".DAT")) return;
    config().packet_type = kPacketBluewave;
    const Handle fti = file_open((base + ".FTI").c_str(), kOpenRead);
    const Handle dat = file_open((base + ".DAT").c_str(), kOpenRead);
    // The viewer's text window on a 25-row screen.
    TextPageView view;
    view.init(6, 0, 23, 79, 0x1F, 0x70, 0x1F);
    view.set_packet_kind(kPacketBluewave);
    int lines = 0;
    for (auto _ : state) benchmark::DoNotOptimize(lines = load_and_split(fti, dat, view));
    file_close(fti);
    file_close(dat);
    if (lines <= 0) state.SkipWithError("the long message could not be loaded");
    state.counters["lines"] = lines;
  });
  add_comparison("viewer: load and split a 1 MB message", "viewer/long-message",
                 "read/long-message", 0, 0);
}

}  // namespace kelpo::bench
