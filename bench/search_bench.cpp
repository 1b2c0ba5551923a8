// Searching the message bodies of every area of the 50,000-message packets, as the area
// list's search does: every header gathered through the search filter, whose body test reads
// each message line by line. One search for a word many messages hold, one for a word none
// holds (the whole text file is read), and one on the sender alone (the headers only, the
// floor of any search). Baseline: one sequential read of the message text file.

#include <cstring>
#include <memory>
#include <string>

#include "bench_support.h"
#include "bench_workloads.h"
#include "packetdir/open_packet.h"
#include "packets/message_base.h"
#include "packets/qwk_convert.h"
#include "reader/message_index.h"
#include "reader/search_conditions.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "tui/screen_script.h"

namespace kelpo::bench {

namespace {

void no_notice(const char*) {}

// The index draws its notice and looks for keys while it gathers.
void ensure_screen() {
  static bool started = false;
  if (started) return;
  start_scripted_screen("");
  started = true;
}

struct Kind {
  const char* kind;   // packet_dir's kind
  const char* label;  // in the benchmark names
  int type;           // PacketType
  const char* text;   // the message text file
};
const Kind kKinds[] = {{"bluewave", "bw", kPacketBluewave, ".DAT"},
                       {"qwk", "qwk", kPacketQwk, "MESSAGES.DAT"}};

std::string text_file(const Kind& k, const std::string& dir, const std::string& name) {
  return dir + "/" + (k.type == kPacketQwk ? std::string(k.text) : name + k.text);
}

// The packet loaded as its message base (a QWK packet converted first, once).
std::unique_ptr<MessageBase> load(const Kind& k, const std::string& dir, const std::string& name) {
  config().packet_type = static_cast<int16_t>(k.type);
  config().use_bookmark = 0;
  config().List_Empty_Area = 1;
  std::string file = name + ".MO1";
  if (k.type == kPacketQwk) {
    InDirectory in(dir);
    const std::string inf = name + ".inf";
    if (convert_control_dat("control.dat", inf.c_str(), no_notice) <= 0) return nullptr;
    InfHeader header;
    load_inf_header(inf.c_str(), header);
    if (!index_messages_dat(
            "messages.dat", name.c_str(), header, [] {}, no_notice))
      return nullptr;
    file = name + ".QWK";
  }
  auto base = std::make_unique<MessageBase>();
  if (open_message_base(*base, dir.c_str(), dir.c_str(), file.c_str(), true) != 1) return nullptr;
  return base;
}

// The whole packet searched; the number of hits.
int search(MessageBase& base, const char* body) {
  SearchConditions c;
  // "F" + a pattern: a condition on the sender alone (the headers, no text read).
  if (body[0] == 'F')
    std::strcpy(c.from, body + 1);
  else
    std::strcpy(c.body, body);
  const CompiledConditions compiled = compile_conditions(c);
  if (open_area(base, base.base_name().c_str(), base.areas().front()) != 1) return -1;
  MessageIndex index(&base);
  const int hits = index.fill(0, base.message_count(), search_filter(base, compiled));
  close_area(base);
  return hits;
}

}  // namespace

void register_search_benchmarks() {
  const PacketSet& set = packet_sets()[2];  // 50k: 20 areas of 2,500 messages
  for (const Kind& k : kKinds) {
    const std::string label = std::string(k.label) + "/" + set.label;
    add_baseline("read-text/" + label, [k, set](benchmark::State& state) {
      const std::string dir = packet_dir(k.kind, set);
      const std::string file = text_file(k, dir, packet_name(k.kind, set));
      if (!require(state, file)) return;
      for (auto _ : state) benchmark::DoNotOptimize(read_sequentially({file}));
    });
    for (const auto& [what, word] : {std::pair{"present", "*hello*"},
                                     {"absent", "*zyzzyva*"},
                                     {"sender-only", "F*zyzzyva*"}}) {
      const std::string name = std::string("search-") + what + "/" + label;
      add_workload(name, [k, set, word = std::string(word),
                          what = std::string(what)](benchmark::State& state) {
        const std::string dir = packet_dir(k.kind, set);
        const std::string packet = packet_name(k.kind, set);
        if (!require(state, text_file(k, dir, packet))) return;
        ensure_screen();
        // The hits in message-number order: no sort of them is timed, only the search.
        set_message_list_order(kOrderNumber);
        std::unique_ptr<MessageBase> base = load(*&k, work_copy(dir), packet);
        if (!base) return state.SkipWithError("the packet could not be loaded");
        int hits = 0;
        for (auto _ : state) benchmark::DoNotOptimize(hits = search(*base, word.c_str()));
        if ((what != "present") != (hits == 0))
          state.SkipWithError(("unexpected hits: " + std::to_string(hits)).c_str());
        state.counters["hits"] = hits;
      });
      add_comparison(
          std::string("search all areas, ") + what + " word, " + k.label + " " + set.label, name,
          "read-text/" + label, 2.0, set.messages);
    }
  }
}

}  // namespace kelpo::bench
