#include "shell/install_hooks.h"

#include "folders/visit_folders.h"
#include "packetdir/packet_list.h"
#include "shell/commands.h"
#include "shell/frame.h"
#include "shell/host_visit.h"
#include "tui/shell_hooks.h"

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
  install_folder_hooks();
  set_packet_list_hooks({.packet_opened = [] {
    if (!host_information_loaded() && load_host_information()) reply_packet_check();
  }});
}

}  // namespace kelpo
