/*
 * Passes requests to write a message to one installed hook. For a request made from an existing
 * message, it reads that message's record, finds its area and, for Internet and SOUP packets,
 * loads the header block, all before the hook is called.
 */
#include "reader/compose_hooks.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "packets/message_base.h"
#include "reader/rfc_header_reader.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "tui/prompts.h"

namespace kelpo {

namespace {

// Installed during static initialisation in the tests: a function-local object is built
// before its first use, whatever the order of the translation units.
ComposeHook& compose_hook() {
  static ComposeHook hook;
  return hook;
}

}  // namespace

void set_compose_hook(ComposeHook hook) {
  compose_hook() = std::move(hook);
}

bool compose_message(const ComposeRequest& request) {
  if (!compose_hook()) {
    not_available_yet();
    return false;
  }
  return compose_hook()(request);
}

bool compose_from_message(MessageBase& base, uint32_t header_offset, ComposeAction action) {
  FtiRecord header;
  // Offsets above INT32_MAX would not survive the cast, so they are refused before the read.
  if (header_offset > static_cast<uint32_t>(INT32_MAX) ||
      read_fti_record(base.fti_handle(), static_cast<int32_t>(header_offset), header) != 1) {
    show_message("The header of this message cannot be read from the packet");
    return false;
  }
  const AreaInfo area = area_of_message(base, header, header_offset);
  ComposeRequest request;
  request.action = action;
  // The request points at locals of this function: what it refers to is valid until
  // compose_message returns, and the hook must not keep it.
  request.source = &header;
  request.area = &area;
  RfcHeaderReader rfc;
  std::vector<char> block;
  const int kind = config().packet_type;
  if (kind == kPacketInternet || kind == kPacketSoup) {
    // Only the header block is wanted: its length is the header's word at 180.
    const std::size_t wanted = std::min<std::size_t>(header.text_length, header.origin_zone);
    block.assign(wanted + 1, '\0');
    std::size_t got = 0;
    if (wanted > 0 &&
        file_seek(base.text_handle(), static_cast<int32_t>(header.text_offset), 0) >= 0) {
      const int n = file_read(base.text_handle(), block.data(), static_cast<int>(wanted));
      // A failed seek or read leaves `got` at zero, and the request still goes out with an empty
      // header block.
      got = n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    rfc.set(block.data(), got, header.origin_zone);
    rfc.set_files(base.fti_handle(), base.text_handle(), base.fti_record_length(), header);
    request.headers = &rfc;
  }
  return compose_message(request);
}

AreaInfo area_of_message(MessageBase& base, const FtiRecord& header, uint32_t header_offset) {
  // QWK takes the area number from origin_net as decimal text, so 12 becomes "12"; other kinds
  // look the area up by the header's offset.
  if (config().packet_type == kPacketQwk) {
    AreaEntry entry;
    std::snprintf(entry.area_number, sizeof entry.area_number, "%u",
                  static_cast<unsigned>(header.origin_net));
    return area_info_of_entry(base, entry);
  }
  return area_of_header(base, header_offset);
}

}  // namespace kelpo
