// An Internet mailbox imported as opening an Internet packet or a SOUP area does: cut into
// messages, each header block read, digests cut into their parts, mail grouped by list and by
// the user's groups file into areas. Input: one option byte, then the mailbox and a groups
// file, apart by the file separator.
//
// The mailbox is never changed; every header record points inside it; the MIX records the
// grouping wrote cover the header file, which holds whole records only.
// Option bits: 0-2 the mailbox type (5-7 are "any"); 3 news (no grouping); 4 the user's
// aliases set.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "packets/bluewave_records.h"
#include "packets/group_rules.h"
#include "packets/mailbox_import.h"
#include "packets/message_base.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"

namespace {

const kelpo::ConfigRecord& settings_with_aliases() {
  static const kelpo::ConfigRecord settings = [] {
    kelpo::ConfigRecord c = kelpo::zeroed_config_record();
    kelpo::u4ncpy(c.name, "Demo User", sizeof c.name);
    return c;
  }();
  return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kelpo;
  if (size < 1) return 0;
  const uint8_t options = data[0];
  const auto parts = fuzz::split_files(data + 1, size - 1, 2);
  auto& scratch = fuzz::Scratch::get();
  scratch.fresh();
  scratch.write("BOX.dat", parts[0]);
  scratch.write("groups.ini", parts[1]);
  const std::vector<GroupRule> rules = load_group_rules(scratch.file("groups.ini"));
  if (write_internet_inf(scratch.file("BOX.inf").c_str(), kPacketInternet, "Demo User") != 1)
    __builtin_trap();

  const int type = options & 7;
  MailboxImport job;
  job.type = type > kMailboxMmdf ? kMailboxAny : type;
  job.news = (options & 8) != 0;
  job.inf_path = scratch.file("BOX.inf");
  job.base_name = "BOX";
  job.file_path = scratch.file("BOX.dat");
  if (options & 16) job.settings = &settings_with_aliases();
  job.rules = &rules;
  job.notice = [](const char*) {};
  const ImportResult result = import_mailbox(job);

  const std::string box = fuzz::Scratch::read(job.file_path);
  if (box != parts[0]) __builtin_trap();  // the mailbox is the user's: never written
  if (result.status == ImportStatus::kDone) {
    const std::string fti = fuzz::Scratch::read(scratch.file("BOX.fti"));
    if (fti.size() % kFtiRecordSize != 0) __builtin_trap();
    if (fti.size() / kFtiRecordSize != static_cast<std::size_t>(result.count)) __builtin_trap();
    for (std::size_t at = 0; at < fti.size(); at += kFtiRecordSize) {
      const FtiRecord r = fti_record_from_bytes(std::span<const uint8_t>(
          reinterpret_cast<const uint8_t*>(fti.data()) + at, kFtiRecordSize));
      if (static_cast<uint64_t>(r.text_offset) + r.text_length > box.size()) __builtin_trap();
    }
    const std::string mix = fuzz::Scratch::read(scratch.file("BOX.mix"));
    if (mix.size() % kAreaEntrySize != 0) __builtin_trap();
    for (std::size_t at = 0; at < mix.size(); at += kAreaEntrySize) {
      const AreaEntry e =
          area_entry_from_bytes(reinterpret_cast<const uint8_t*>(mix.data()) + at, kAreaEntrySize);
      if (e.fti_offset % kFtiRecordSize != 0 || e.fti_offset > fti.size()) __builtin_trap();
    }
  }
  scratch.fresh();
  return 0;
}
