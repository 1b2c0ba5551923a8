// The Bluewave file set of an opened packet (NAME.INF, NAME.MIX, NAME.FTI, NAME.XTI, NAME.DAT,
// apart by the file separator) loaded into the message base, and the first areas walked as the
// reader walks them: open, every header and status entry, the area looked up, close.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "external/archivers.h"
#include "fuzz_support.h"
#include "packets/area_info_file.h"
#include "packets/bluewave_records.h"
#include "packets/message_base.h"
#include "settings/identity.h"
#include "storage/file_layer.h"

namespace {

// Each area's status table holds two bytes for every message the areas claim. A few areas of
// small files keep every run fast; the cost of huge claimed counts is a damaged-packet test's.
constexpr std::size_t kMixBytes = 264;
constexpr int kAreasWalked = 4;
constexpr int kHeadersWalked = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kelpo;
  const auto parts = fuzz::split_files(data, size, 5);
  auto& scratch = fuzz::Scratch::get();
  scratch.fresh();
  scratch.write("DEMO.INF", parts[0]);
  scratch.write("DEMO.MIX", parts[1].substr(0, kMixBytes));
  scratch.write("DEMO.FTI", parts[2]);
  // Without a status file the personal mail is marked into a new one.
  if (!parts[3].empty()) scratch.write("DEMO.XTI", parts[3]);
  scratch.write("DEMO.DAT", parts[4]);

  const int archiver = current_default_archiver();
  {
    MessageBase base;
    const MessageBaseOptions options{
        .kind = kPacketBluewave, .list_empty_areas = true, .use_bookmark = true};
    if (load_message_base(base, scratch.path().c_str(), "DEMO.MO1", options)) {
      const int stride = base.fti_record_length();
      int walked = 0;
      for (AreaEntry& entry : base.areas()) {
        if (walked++ == kAreasWalked) break;
        area_info_of_entry(base, entry);
        if (!open_area(base, nullptr, entry)) continue;
        for (int n = 0; n < entry.total && n < kHeadersWalked; ++n) {
          const uint32_t at = entry.fti_offset + static_cast<uint32_t>(n) * stride;
          FtiRecord header;
          if (read_fti_record(base.fti_handle(), static_cast<int32_t>(at), header) != 1) break;
          uint8_t* status = xti_entry(base, at);
          status[0] |= kXtiRead;
          area_of_header(base, at);
        }
        close_area(base);
      }
      if (AreaInfoFile* info = base.area_info()) {
        for (int i = 0; i < info->count() && i < kAreasWalked; ++i) {
          AreaInfo area = info->record(i);
          info->find_number(area.area_number);
          info->find_tag(area.echo_tag);
          info->find_title(area.title);
        }
      }
    }
  }
  archivers_take_slot(archiver + 1);
  scratch.fresh();
  return 0;
}
