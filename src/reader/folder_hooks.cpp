/*
 * Keeps one table of folder callbacks and forwards the reader's calls to it, so the reader can
 * save messages without depending on the folder code. While a callback is unset, its call does
 * nothing or gives false, 0 or an empty name. A single save leaves the commit to the caller;
 * saving from a list walks the rows, skips what does not qualify and commits once at the end.
 */
#include "reader/folder_hooks.h"

#include <cstdio>

#include "packets/message_base.h"
#include "reader/message_index.h"
#include "settings/config_record.h"
#include "settings/identity.h"

namespace kelpo {

namespace {

FolderHooks hooks;

// The area a message belongs to: QWK headers keep their conference number, the other kinds'
// areas are runs of the header file.
AreaInfo area_of_message(const MessageBase& base, const FtiRecord& header, uint32_t offset) {
  if (base.kind() != kPacketQwk) return area_of_header(base, offset);
  AreaEntry entry;
  std::snprintf(entry.area_number, sizeof entry.area_number, "%u",
                static_cast<unsigned>(header.origin_net));
  return area_info_of_entry(base, entry);
}

}  // namespace

void set_folder_hooks(const FolderHooks& h) {
  hooks = h;
}

bool folder_available(ReceivedFolderChoice which) {
  return hooks.available && hooks.available(which);
}

int save_to_folder(ReceivedFolderChoice which, const ReceivedMessage& message,
                   const char* packet_base_name) {
  return hooks.save && folder_available(which) ? hooks.save(which, message, packet_base_name) : 0;
}

void commit_folder(ReceivedFolderChoice which) {
  if (hooks.commit) hooks.commit(which);
}

std::string folder_name(ReceivedFolderChoice which) {
  return hooks.name ? hooks.name(which) : std::string();
}

int save_listed_to_folder(MessageIndex& index, bool only_marked, ReceivedFolderChoice which) {
  MessageBase* base = index.base();
  if (!base || !hooks.save || !folder_available(which)) return 0;
  // A limit of 0 (the default) sets none: it would keep every message out.
  const int32_t limit = config().MAX_INBOX_MSG_LENGTH;
  int saved = 0;
  for (int row = 0; row < index.count(); ++row) {
    if (only_marked && !index.marked(row)) continue;
    const uint32_t offset = index.offset_of_row(row);
    // This pointer also goes to the save callback, which sets the saved bit through it, so a later
    // run skips the message.
    uint8_t* status = xti_entry(*base, offset);
    FtiRecord header;
    if ((status[1] & kXtiSavedToFolder) || !index.read_header(row, header)) continue;
    // With a limit of 8000, a text of 7999 bytes is saved and one of 8000 is skipped.
    if (limit > 0 && header.text_length >= static_cast<uint32_t>(limit)) continue;
    const AreaInfo area = area_of_message(*base, header, offset);
    const ReceivedMessage message{
        .header = header,
        .status = status,
        .area_title = std::string(area.title, strnlen(area.title, sizeof area.title)),
        .text = base->text_handle(),
        .kind = base->kind()};
    // Leaving the loop still reaches the commit below, so messages stored before the failure are
    // kept.
    if (hooks.save(which, message, base->base_name().c_str()) != 1) break;
    ++saved;
  }
  if (saved > 0 && hooks.commit) hooks.commit(which);
  return saved;
}

}  // namespace kelpo
