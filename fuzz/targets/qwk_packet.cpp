// An unpacked QWK packet (control.dat, then messages.dat, apart by the file separator)
// converted as opening it does, loaded into the message base, and its first areas walked:
// every header, its status entry and its text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "external/archivers.h"
#include "fuzz_support.h"
#include "packets/bluewave_records.h"
#include "packets/convert_packet.h"
#include "packets/message_base.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "storage/file_layer.h"

namespace {

constexpr int kAreasWalked = 8;
constexpr int kHeadersWalked = 64;
// Caps the buffer below, since a header can claim a text length of up to 4 GB.
constexpr int32_t kLongestText = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kelpo;
  const auto parts = fuzz::split_files(data, size, 2);
  // The conversion works in the current directory.
  fuzz::InScratch in_scratch;
  auto& scratch = fuzz::Scratch::get();
  scratch.write("control.dat", parts[0]);
  scratch.write("messages.dat", parts[1]);
  static const ConfigRecord settings = zeroed_config_record();
  if (convert_packet_dir(kPacketQwk, "DEMO", settings, {}) != ConvertResult::kDone) return 0;

  const int archiver = current_default_archiver();
  {
    MessageBase base;
    const MessageBaseOptions options{.kind = kPacketQwk};
    if (load_message_base(base, scratch.path().c_str(), "DEMO.QWK", options)) {
      const int stride = base.fti_record_length();
      std::vector<char> text;
      int walked = 0;
      for (AreaEntry& entry : base.areas()) {
        // The count is compared before it is raised, so areas 0 to 7 are walked and the ninth
        // stops the loop. Areas that fail to open count too.
        if (walked++ == kAreasWalked) break;
        area_info_of_entry(base, entry);
        if (!open_area(base, nullptr, entry)) continue;
        for (int n = 0; n < entry.total && n < kHeadersWalked; ++n) {
          // Unsigned arithmetic, so a hostile offset wraps instead of overflowing. With offset 500
          // and stride 100, message 3 is read at 800.
          const uint32_t at = entry.fti_offset + static_cast<uint32_t>(n) * stride;
          FtiRecord header;
          if (read_fti_record(base.fti_handle(), static_cast<int32_t>(at), header) != 1) break;
          // The status entry is found by the header's byte offset, not by the message number.
          xti_entry(base, at)[0] |= kXtiRead;
          area_of_header(base, at);
          // The minimum is taken while the length is still unsigned: 0xFFFFFFFF becomes 65536,
          // where a plain cast would give -1 and a huge resize.
          const int32_t length =
              static_cast<int32_t>(std::min<uint32_t>(header.text_length, kLongestText));
          text.resize(static_cast<std::size_t>(length));
          // An offset above INT32_MAX would turn negative in the cast, so such a text is skipped,
          // as is an empty one.
          if (length > 0 && header.text_offset <= INT32_MAX &&
              file_seek(base.text_handle(), static_cast<int32_t>(header.text_offset), 0) >= 0)
            file_read(base.text_handle(), text.data(), length);
        }
        // Reached only after a successful open_area; the continue above bypasses it.
        close_area(base);
      }
    }
  }
  archivers_take_slot(archiver + 1);
  return 0;
}
