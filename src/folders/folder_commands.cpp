/*
 * Keeps the replaceable set of folder commands, and hands a folder message to the writer's reply,
 * forward and capture functions in the form they take.
 */
#include "folders/folder_commands.h"

#include <span>

#include "folders/received_viewer.h"
#include "writer/compose.h"
#include "writer/viewer_capture.h"

namespace kelpo {

namespace {
FolderCommands commands;
}  // namespace

FolderCommands set_folder_commands(const FolderCommands& c) {
  const FolderCommands previous = commands;
  commands = c;
  return previous;
}

const FolderCommands& folder_commands() {
  return commands;
}

namespace {

// The result points at the source's header and area instead of copying them, so it must not
// outlive the source.
ReplySource reply_source(const FolderMessageSource& source) {
  ReplySource r;
  r.header = &source.header;
  // No area of the open packet found: the writer starts in the host's first area.
  r.area = source.area.echo_tag[0] ? &source.area : nullptr;
  r.text = source.body ? source.body : "";
  r.length = source.body_length;
  r.utf8 = source.utf8;
  r.headers = source.rfc;
  return r;
}

}  // namespace

bool compose_folder_reply(const FolderMessageSource& source) {
  return prepare_reply(reply_source(source));
}

bool compose_folder_forward(const FolderMessageSource& source) {
  return prepare_reply(reply_source(source), {.forward = true});
}

// The viewer's raw record must hold at least kFtiRecordSize bytes, as that many are decoded.
void capture_folder_address(ReceivedViewer& viewer) {
  const FtiRecord header =
      fti_record_from_bytes(std::span<const uint8_t>(viewer.folder().record(), kFtiRecordSize));
  capture_address_on(viewer, header, viewer.rfc());
}

void capture_folder_tagline(ReceivedViewer& viewer) {
  capture_tagline_on(viewer);
}

}  // namespace kelpo
