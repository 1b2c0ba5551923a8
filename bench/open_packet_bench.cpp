// Opening packets that are already unpacked: a QWK packet is converted (control.dat into
// NAME.inf, messages.dat indexed into NAME.fti and NAME.mix) and its message base loaded; a
// Bluewave packet's message base is loaded, its personal mail marked in a fresh status file.
// Baseline: one sequential read of the files the opening has to look at.

#include <filesystem>
#include <string>

#include "bench_support.h"
#include "bench_workloads.h"
#include "packetdir/open_packet.h"
#include "packets/bluewave_records.h"
#include "packets/message_base.h"
#include "packets/qwk_convert.h"
#include "settings/config_record.h"
#include "settings/identity.h"

namespace kelpo::bench {

namespace {

void no_notice(const char*) {}

// Conversion and message base, as opening a QWK packet does once the archiver has run.
int open_qwk(const std::string& dir, const std::string& name) {
  InDirectory in(dir);
  config().packet_type = kPacketQwk;
  const std::string inf = name + ".inf";
  if (convert_control_dat("control.dat", inf.c_str(), no_notice) <= 0) return -1;
  InfHeader header;
  load_inf_header(inf.c_str(), header);
  int steps = 0;
  if (!index_messages_dat(
          "messages.dat", name.c_str(), header, [&steps] { ++steps; }, no_notice))
    return -1;
  MessageBase base;
  if (open_message_base(base, dir.c_str(), dir.c_str(), (name + ".QWK").c_str(), true) != 1)
    return -1;
  return base.message_count();
}

int open_bluewave(const std::string& dir, const std::string& name) {
  config().packet_type = kPacketBluewave;
  config().use_bookmark = 1;  // the personal mail is marked on the first opening
  std::error_code ec;
  std::filesystem::remove(dir + "/" + name + ".XTI", ec);
  MessageBase base;
  if (open_message_base(base, dir.c_str(), dir.c_str(), (name + ".MO1").c_str(), true) != 1)
    return -1;
  return base.message_count();
}

void remove_results(const std::string& dir, const std::string& name) {
  std::error_code ec;
  for (const char* ext : {".inf", ".fti", ".mix"})
    std::filesystem::remove(dir + "/" + name + ext, ec);
}

void expect_messages(benchmark::State& state, int got, int wanted) {
  if (got != wanted)
    state.SkipWithError(
        ("opened " + std::to_string(got) + " messages, expected " + std::to_string(wanted))
            .c_str());
}

}  // namespace

void register_open_packet_benchmarks() {
  for (const PacketSet& set : packet_sets()) {
    const std::string label = set.label;
    add_baseline("read/qwk/" + label, [set](benchmark::State& state) {
      const std::string file = packet_dir("qwk", set) + "/MESSAGES.DAT";
      if (!require(state, file)) return;
      for (auto _ : state) benchmark::DoNotOptimize(read_sequentially({file}));
    });
    add_workload("open/qwk/" + label, [set](benchmark::State& state) {
      const std::string source = packet_dir("qwk", set);
      if (!require(state, source + "/MESSAGES.DAT")) return;
      const std::string dir = work_copy(source);
      const std::string name = packet_name("qwk", set);
      for (auto _ : state) {
        // The work directory holds only the unpacked packet, as after unpacking.
        state.PauseTiming();
        remove_results(dir, name);
        state.ResumeTiming();
        const int n = open_qwk(dir, name);
        if (n != set.messages) return expect_messages(state, n, set.messages);
      }
    });
    add_comparison("open QWK, " + label + " (convert + load)", "open/qwk/" + label,
                   "read/qwk/" + label, set.messages == 50000 ? 2.0 : 0, set.messages,
                   set.messages >= 50000 ? 100 : 0);

    add_baseline("read/bw/" + label, [set](benchmark::State& state) {
      const std::string dir = packet_dir("bluewave", set);
      const std::string name = packet_name("bluewave", set);
      if (!require(state, dir + "/" + name + ".FTI")) return;
      const std::vector<std::string> files = {dir + "/" + name + ".INF", dir + "/" + name + ".MIX",
                                              dir + "/" + name + ".FTI"};
      for (auto _ : state) benchmark::DoNotOptimize(read_sequentially(files));
    });
    add_workload("open/bw/" + label, [set](benchmark::State& state) {
      const std::string source = packet_dir("bluewave", set);
      const std::string name = packet_name("bluewave", set);
      if (!require(state, source + "/" + name + ".FTI")) return;
      const std::string dir = work_copy(source);
      for (auto _ : state) {
        const int n = open_bluewave(dir, name);
        if (n != set.messages) return expect_messages(state, n, set.messages);
      }
    });
    add_comparison("open Bluewave, " + label + " (load + personal)", "open/bw/" + label,
                   "read/bw/" + label, 0, set.messages, set.messages >= 50000 ? 100 : 0);
  }
  // Linear: the exponent stays within 1.1.
  add_growth("open QWK, 1k -> 50k messages", "open/qwk/1k", 1000, "open/qwk/50k", 50000, 1.1);
  add_growth("open QWK, 1k -> 200k messages", "open/qwk/1k", 1000, "open/qwk/200k", 200000, 1.1);
  add_growth("open Bluewave, 1k -> 50k messages", "open/bw/1k", 1000, "open/bw/50k", 50000, 1.1);
  add_growth("open Bluewave, 1k -> 200k messages", "open/bw/1k", 1000, "open/bw/200k", 200000, 1.1);
}

}  // namespace kelpo::bench
