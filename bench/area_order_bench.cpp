// Entering the largest area of a packet and ordering it by subject: the area's files opened,
// its headers gathered into the message index and the subject order built (keys read from the
// header file, then sorted). Baseline: reading the area's part of the header file once,
// preparing each key once (the reply prefix removed, a-z folded) and std::sort of the prepared
// keys compared with memcmp.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bench_workloads.h"
#include "packetdir/open_packet.h"
#include "packets/bluewave_records.h"
#include "packets/message_base.h"
#include "platform/scripted_screen.h"
#include "reader/message_index.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "text/text_utils.h"
#include "tui/screen_script.h"

namespace kelpo::bench {

namespace {

// The message index draws its notices and looks for a pending key while it gathers: a screen
// without keys stands in for the terminal.
void ensure_screen() {
  static bool started = false;
  if (started) return;
  start_scripted_screen("");
  started = true;
}

// The part of the subject a sort key holds, as the index reads it.
constexpr int kKeySize = 21;
constexpr int kSubjectOffset = 72;

struct LoadedPacket {
  std::unique_ptr<MessageBase> base;
  AreaEntry* largest = nullptr;
};

LoadedPacket load_packet(const std::string& dir, const std::string& name) {
  config().packet_type = kPacketBluewave;
  config().use_bookmark = 0;
  config().List_Empty_Area = 1;
  LoadedPacket p;
  p.base = std::make_unique<MessageBase>();
  if (open_message_base(*p.base, dir.c_str(), dir.c_str(), (name + ".MO1").c_str(), true) != 1)
    return p;
  for (AreaEntry& e : p.base->areas())
    if (!p.largest || e.total > p.largest->total) p.largest = &e;
  return p;
}

int enter_and_order(LoadedPacket& p, const std::string& name) {
  MessageBase& base = *p.base;
  if (!open_area(base, name.c_str(), *p.largest)) return -1;
  MessageIndex index(&base);
  const int n = index.fill(p.largest->fti_offset, p.largest->total);
  if (!index.order_built(kOrderSubject)) index.set_order(kOrderSubject);
  close_area(base);
  return n;
}

// Reads the area's headers in one piece and sorts their prepared keys; returns the first key's
// byte.
int read_and_sort(const std::string& fti, uint32_t offset, int count) {
  std::FILE* f = std::fopen(fti.c_str(), "rb");
  if (!f) return -1;
  std::vector<char> headers(static_cast<std::size_t>(count) * kFtiRecordSize);
  std::fseek(f, static_cast<long>(offset), SEEK_SET);
  const std::size_t got = std::fread(headers.data(), 1, headers.size(), f);
  std::fclose(f);
  const std::size_t n = got / kFtiRecordSize;
  std::vector<unsigned char> keys(n * kKeySize, 0);
  std::vector<const unsigned char*> order(n);
  for (std::size_t i = 0; i < n; ++i) {
    char raw[kKeySize + 1] = {};
    std::memcpy(raw, &headers[i * kFtiRecordSize + kSubjectOffset], kKeySize);
    unsigned char* key = &keys[i * kKeySize];
    nocase_key(subject_without_re(raw), kKeySize, key);
    order[i] = key;
  }
  std::sort(order.begin(), order.end(), [](const unsigned char* a, const unsigned char* b) {
    return std::memcmp(a, b, kKeySize) < 0;
  });
  return n ? order[0][0] : 0;
}

}  // namespace

void register_area_order_benchmarks() {
  for (const PacketSet& set : packet_sets()) {
    const std::string label = set.label;
    add_baseline("sort-keys/bw/" + label, [set](benchmark::State& state) {
      const std::string dir = packet_dir("bluewave", set);
      const std::string name = packet_name("bluewave", set);
      if (!require(state, dir + "/" + name + ".FTI")) return;
      LoadedPacket p = load_packet(work_copy(dir), name);
      if (!p.largest) return state.SkipWithError("the packet has no areas");
      const std::string fti = work_copy(dir) + "/" + name + ".FTI";
      for (auto _ : state)
        benchmark::DoNotOptimize(read_and_sort(fti, p.largest->fti_offset, p.largest->total));
    });
    add_workload("area/bw/" + label, [set](benchmark::State& state) {
      const std::string dir = packet_dir("bluewave", set);
      const std::string name = packet_name("bluewave", set);
      if (!require(state, dir + "/" + name + ".FTI")) return;
      ensure_screen();
      set_message_list_order(kOrderSubject);
      LoadedPacket p = load_packet(work_copy(dir), name);
      if (!p.largest) return state.SkipWithError("the packet has no areas");
      for (auto _ : state) {
        const int n = enter_and_order(p, name);
        if (n != set.largest_area) {
          state.SkipWithError(("listed " + std::to_string(n) + " messages, expected " +
                               std::to_string(set.largest_area))
                                  .c_str());
          return;
        }
      }
    });
    add_comparison("enter largest area by subject, " + label, "area/bw/" + label,
                   "sort-keys/bw/" + label, set.largest_area == 50000 ? 1.3 : 0, set.largest_area,
                   set.largest_area >= 50000 ? 100 : 0);
  }
  // n log n: from 1,000 to 65,535 (the most an area holds) that is an exponent of 1.11; 1.2
  // leaves room for the caches a larger area no longer fits.
  add_growth("area by subject, 50 -> 2,500 messages", "area/bw/1k", 50, "area/bw/50k", 2500, 1.2);
  add_growth("area by subject, 2,500 -> 50,000 messages", "area/bw/50k", 2500, "area/bw/one50k",
             50000, 1.2);
  add_growth("area by subject, 1,000 -> 65,535 messages", "area/bw/one1k", 1000, "area/bw/one65k",
             65535, 1.2);
}

}  // namespace kelpo::bench
