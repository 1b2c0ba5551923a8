#include "shell/install_hooks.h"

#include "packetdir/outbox.h"
#include "packetdir/packet_list.h"
#include "reader/capture_hooks.h"
#include "shell/commands.h"
#include "shell/frame.h"
#include "shell/host_visit.h"
#include "shell/print_file.h"
#include "tui/shell_hooks.h"
#include "writer/viewer_capture.h"

namespace kelpo {

void install_shell_hooks() {
  set_shell_hooks({
      .show_status = show_status,
      .view_help_topic = view_help_topic,
      .open_quick_menu = open_quick_menu,
      .dos_shell = dos_shell,
      .view_acronyms = view_acronyms,
      .draw_frame = draw_frame,
  });
  set_capture_hooks({.tagline = capture_tagline_from, .address = capture_address_from});
  OutboxHooks outbox;
  outbox.print_file = print_file;
  set_outbox_hooks(outbox);
  set_packet_list_hooks({.packet_opened = [] {
    if (!host_information_loaded() && load_host_information()) reply_packet_check();
  }});
}

}  // namespace kelpo
