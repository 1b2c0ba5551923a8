// An unpacked SOUP packet opened as the program opens it: "AREAS" turned into the packet's
// area records, the mail area indexed and split into its lists, then every other area indexed
// as entering it does. Input: one option byte, then "AREAS" and the message files A.MSG, B.MSG,
// C.MSG and D.MSG, apart by the file separator (the seeds' "AREAS" name those prefixes).
//
// Nothing is written outside the packet's directory; the message files are never changed;
// every header record of an area points inside its message file.
// Option bits: 0 the user's aliases set; 1 a groups rule filing by subject.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "packets/bluewave_records.h"
#include "packets/group_rules.h"
#include "packets/message_base.h"
#include "packets/soup_packet.h"
#include "settings/config_record.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"

namespace {

constexpr std::array<const char*, 4> kPrefixes = {"A", "B", "C", "D"};
constexpr int kAreasEntered = 16;

std::vector<kelpo::AreaEntry> entries_of(const std::string& bytes) {
  std::vector<kelpo::AreaEntry> out;
  for (std::size_t at = 0; at + kelpo::kAreaEntrySize <= bytes.size(); at += kelpo::kAreaEntrySize)
    out.push_back(kelpo::area_entry_from_bytes(reinterpret_cast<const uint8_t*>(bytes.data()) + at,
                                               kelpo::kAreaEntrySize));
  return out;
}

// The header records of an area lie inside its message file.
void check_headers(const std::string& fti, const kelpo::AreaEntry& area, std::size_t text_size) {
  using namespace kelpo;
  if (fti.size() % kFtiRecordSize != 0) __builtin_trap();
  for (std::size_t at = area.fti_offset; at + kFtiRecordSize <= fti.size(); at += kFtiRecordSize) {
    const FtiRecord r = fti_record_from_bytes(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t*>(fti.data()) + at, kFtiRecordSize));
    if (static_cast<uint64_t>(r.text_offset) + r.text_length > text_size) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kelpo;
  namespace fs = std::filesystem;
  if (size < 1) return 0;
  const uint8_t options = data[0];
  const auto parts = fuzz::split_files(data + 1, size - 1, 1 + kPrefixes.size());
  auto& scratch = fuzz::Scratch::get();
  scratch.fresh();
  // The packet unpacks into a directory of its own: whatever "AREAS" names stays inside.
  const std::string work = scratch.file("work");
  fs::create_directory(work);
  const auto in_work = [&](const std::string& name) { return work + "/" + name; };
  scratch.write("work/AREAS", parts[0]);
  for (std::size_t i = 0; i < kPrefixes.size(); ++i)
    scratch.write("work/" + std::string(kPrefixes[i]) + ".MSG", parts[1 + i]);

  static const ConfigRecord settings = [] {
    ConfigRecord c = zeroed_config_record();
    u4ncpy(c.name, "Demo User", sizeof c.name);
    return c;
  }();
  std::vector<GroupRule> rules;
  if (options & 2) {
    GroupRule r;
    u4ncpy(r.name, "Urgent", sizeof r.name);
    r.header_slot = kSlotSubject;
    u4ncpy(r.keyword, "urgent", sizeof r.keyword);
    rules.push_back(r);
  }
  SoupJob job;
  job.work_dir = work;
  job.settings = (options & 1) ? &settings : nullptr;
  job.rules = &rules;
  job.notice = [](const char*) {};
  const SoupOpenResult opened = open_soup_packet("DEMO", job);

  if (opened.status == SoupOpen::kDone && fs::exists(in_work("DEMO.mix"))) {
    std::vector<AreaEntry> areas = entries_of(fuzz::Scratch::read(in_work("DEMO.mix")));
    int entered = 0;
    for (AreaEntry& area : areas) {
      if (entered++ == kAreasEntered) break;
      if (!area.counted &&
          index_soup_area(area, job, in_work("DEMO.inf")).status != ImportStatus::kDone)
        continue;
      const std::string text = fuzz::Scratch::read(in_work(std::string(area.prefix) + ".MSG"));
      check_headers(fuzz::Scratch::read(in_work(std::string(area.prefix) + ".fti")), area,
                    text.size());
    }
  }
  for (std::size_t i = 0; i < kPrefixes.size(); ++i)
    if (fuzz::Scratch::read(in_work(std::string(kPrefixes[i]) + ".MSG")) != parts[1 + i])
      __builtin_trap();
  // The scratch directory holds the work directory and nothing else.
  for (const auto& entry : fs::directory_iterator(scratch.path()))
    if (entry.path().filename() != "work") __builtin_trap();
  scratch.fresh();
  return 0;
}
