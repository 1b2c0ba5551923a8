/*
 * Connects the lower layers to the shell by filling their hook tables with functions and small
 * lambdas. The reply hooks look up the visit's reply packet at the time of the call, not at
 * installation, so they follow the host being visited. They report failure as false when that host
 * has no reply packet.
 */
#include "shell/install_hooks.h"

#include "folders/folder_views.h"
#include "folders/visit_folders.h"
#include "packetdir/host_reply_packet.h"
#include "packetdir/outbox.h"
#include "packetdir/packet_list.h"
#include "reader/capture_hooks.h"
#include "reader/compose_hooks.h"
#include "shell/commands.h"
#include "shell/frame.h"
#include "shell/host_visit.h"
#include "shell/print_file.h"
#include "tui/prompts.h"
#include "tui/shell_hooks.h"
#include "writer/batch_import.h"
#include "writer/compose.h"
#include "writer/compose_steps.h"
#include "writer/viewer_capture.h"

namespace kelpo {

namespace {

// Replies go to the host visit's reply packet; a host without an information file has none.
ReplyPacket* host_packet_or_say_so() {
  // The packet may be null, and the user has then already been told; callers test it before use
  // and need no message of their own.
  ReplyPacket* packet = host_reply_packet();
  if (!packet) show_message("This host has no information file:;no reply can be stored");
  return packet;
}

// With rewrite set the reply goes to write_reply, otherwise to append_reply. A missing packet
// gives false without trying either.
bool store_in_host_packet(const StoredReply& reply, bool rewrite) {
  ReplyPacket* packet = host_packet_or_say_so();
  return packet && (rewrite ? packet->write_reply(reply) : packet->append_reply(reply));
}

}  // namespace

void install_shell_hooks() {
  set_shell_hooks({
      .show_status = show_status,
      .view_help_topic = view_help_topic,
      .open_quick_menu = open_quick_menu,
      .dos_shell = dos_shell,
      .view_acronyms = view_acronyms,
      .draw_frame = draw_frame,
      .print_file = print_file,
  });
  install_folder_hooks();
  set_capture_hooks({.tagline = capture_tagline_from, .address = capture_address_from});
  OutboxHooks outbox;
  outbox.print_file = print_file;
  outbox.compose_new = [] { return compose(nullptr); };
  outbox.import_new = [] { return compose(nullptr, {.import = true}); };
  outbox.batch_import = batch_import;
  outbox.sent_folder_list = [] { view_sent_folder(folder_status_text()); };
  outbox.sent_folder = visit_sent_folder;
  set_outbox_hooks(outbox);
  // A host may have been entered without its information file. Opening a packet then tries to load
  // it again, and success is followed by the same reply packet check that entering a host makes.
  set_packet_list_hooks({.packet_opened = [] {
    if (!host_information_loaded() && load_host_information()) reply_packet_check();
  }});
  set_compose_hook(compose_for_reader);
  // Of these three, open alone calls ensure_open; the other two go straight to the packet.
  set_reply_store({
      .open =
          [] {
            ReplyPacket* packet = host_packet_or_say_so();
            return packet && packet->ensure_open();
          },
      .append = [](const StoredReply& reply) { return store_in_host_packet(reply, false); },
      .write = [](const StoredReply& reply) { return store_in_host_packet(reply, true); },
  });
}

}  // namespace kelpo
