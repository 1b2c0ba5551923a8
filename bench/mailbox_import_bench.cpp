// Importing an Internet mailbox as opening does once the file is in the work directory:
// NAME.inf written, the mailbox cut into messages (digests into their parts), every header
// block read, and the lists sorted into areas (NAME.fti rewritten, NAME.mix). The mailboxes
// come from the packet generator with lists, digests, bounces and "From " lines in bodies.
// Baseline: one sequential read of the mailbox.

#include <filesystem>
#include <string>

#include "bench_support.h"
#include "bench_workloads.h"
#include "packets/convert_packet.h"
#include "settings/config_record.h"
#include "settings/identity.h"

namespace kelpo::bench {

namespace {

struct MailboxSet {
  const char* label;
  const char* name;  // base name of the mailbox NAME.DAT in internet-LABEL/
  int mails;         // messages of the mailbox (a digest counts once)
};

const MailboxSet kSets[] = {{"1k", "I1K", 1000}, {"50k", "I50K", 50000}};

std::string mailbox_dir(const MailboxSet& set) {
  return data_path(std::string("internet-") + set.label);
}

// The messages indexed, or -1.
int import_once(const std::string& dir, const std::string& name) {
  InDirectory in(dir);
  if (!in.ok()) return -1;
  ConfigRecord& c = config();
  c.packet_type = kPacketInternet;
  int steps = 0;
  ConvertProgress progress;
  progress.step = [&steps] { ++steps; };
  progress.notice = [](const char*) {};
  if (convert_packet_dir(kPacketInternet, name, c, progress) != ConvertResult::kDone) return -1;
  return steps;
}

void remove_results(const std::string& dir, const std::string& name) {
  std::error_code ec;
  for (const char* ext : {".inf", ".fti", ".mix"})
    std::filesystem::remove(dir + "/" + name + ext, ec);
}

}  // namespace

void register_mailbox_import_benchmarks() {
  for (const MailboxSet& set : kSets) {
    const std::string label = set.label;
    add_baseline("read/mbox/" + label, [set](benchmark::State& state) {
      const std::string file = mailbox_dir(set) + "/" + set.name + ".DAT";
      if (!require(state, file)) return;
      for (auto _ : state) benchmark::DoNotOptimize(read_sequentially({file}));
    });
    add_workload("import/mbox/" + label, [set](benchmark::State& state) {
      const std::string source = mailbox_dir(set);
      if (!require(state, source + "/" + set.name + ".DAT")) return;
      const std::string dir = work_copy(source);
      int steps = 0;
      for (auto _ : state) {
        state.PauseTiming();
        remove_results(dir, set.name);
        state.ResumeTiming();
        steps = import_once(dir, set.name);
        if (steps < set.mails) {
          state.SkipWithError(("imported " + std::to_string(steps) + " steps for " +
                               std::to_string(set.mails) + " messages")
                                  .c_str());
          return;
        }
      }
      state.counters["steps"] = steps;
    });
    add_comparison("import mailbox, " + label + " (cut, headers, lists)", "import/mbox/" + label,
                   "read/mbox/" + label, set.mails == 50000 ? 3.0 : 0, set.mails,
                   set.mails == 50000 ? 200 : 0);
  }
  add_growth("import mailbox, 1k -> 50k messages", "import/mbox/1k", 1000, "import/mbox/50k", 50000,
             1.3);
}

}  // namespace kelpo::bench
