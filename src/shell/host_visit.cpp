#include "shell/host_visit.h"

#include <cstdio>

#include "folders/visit_folders.h"
#include "packetdir/host_reply_packet.h"
#include "packets/bluewave_records.h"
#include "packets/file_requests.h"
#include "platform/environment.h"
#include "reader/area_config_list.h"
#include "reader/offline_config.h"
#include "reader/packet_new_files.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "shell/command_line.h"
#include "shell/commands.h"
#include "shell/frame.h"
#include "shell/hosts.h"
#include "shell/main_menu.h"
#include "shell/menu_sets.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"
#include "tui/menu_bar.h"
#include "tui/prompts.h"

namespace kelpo {

namespace {

constexpr int kSystemNameShown = 19;

std::string trimmed_field(const char* text, std::size_t size) {
  std::string s(text, strnlen(text, size));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The state of the visit under way.
struct HostVisit {
  bool active = false;
  ConfigRecord snapshot{};
  ReplyTemplate values;
  bool use_re = false;
};

HostVisit visit;

bool directory_exists(const char* path) {
  return path[0] != '\0' && file_exists(path, kAttrDirectory);
}

// Every missing directory is named before the host is refused.
bool directories_present(const ConfigRecord& c) {
  struct Check {
    const char* path;
    const char* message;
  };
  const Check checks[] = {
      {c.up_load, "Upload Directory does not exist : %s "},
      {c.down_load, "Download Directory does not exist : %s "},
      {c.folder_dir, "Folder Directory does not exist : %s"},
  };
  bool all = true;
  for (const Check& check : checks) {
    if (directory_exists(check.path)) continue;
    char text[200];
    std::snprintf(text, sizeof text, check.message, check.path);
    show_message(text);
    all = false;
  }
  return all;
}

void take_host_values(ConfigRecord& c) {
  visit.values = lookup_template("", "", c.host_id, c.packet_type);
  const bool internet = c.packet_type == kPacketInternet || c.packet_type == kPacketSoup;
  c.List_Empty_Area = internet ? 1 : 0;
  visit.use_re = internet || c.is_re_4_reply;
}

// Each value goes into the setting of the opposite name.
void take_host_directories(ConfigRecord& c) {
  const char* up = visit.values[kTemplateUpLoad];
  const char* down = visit.values[kTemplateDownLoad];
  if (!is_blank(up)) u4ncpy(c.down_load, up, sizeof c.down_load);
  if (!is_blank(down)) u4ncpy(c.up_load, down, sizeof c.up_load);
}

void run_packet_set() {
  MenuBarSet set = packet_menu_bar_set();
  draw_frame();
  packet_list_draw();
  show_status(packet_status_text());
  // The first pull-down opens at once; a start with options takes " Open  Packet " too.
  if (auto_open) {
    set.take_first_at_once = true;
    auto_open = false;
  }
  run_menu_bar(set);
}

void end_visit() {
  ConfigRecord& c = config();
  packet_list_delete_marked();
  if (c.Set_Keyboard_fast) set_typematic_slow();
  host_folders_close();
  packet_list_close_all();
  reply_packet_finish();
  packet_list_release();
  reply_packet_release();
  close_host_area_list();
  copy_back_new_information();
  c = visit.snapshot;
  visit = HostVisit{};
}

}  // namespace

HostVisitEnd run_host() {
  ConfigRecord& c = config();
  if (!directories_present(c)) return HostVisitEnd::kNotEntered;

  visit = HostVisit{};
  visit.active = true;
  visit.snapshot = c;
  take_host_values(c);
  host_folders_open(host_folder_paths(c));
  if (load_host_information()) reply_packet_check();

  char text[120];
  std::snprintf(text, sizeof text, "Searching mail packets for <<%s>>, Please wait...", c.host_id);
  message_box(text, kNoticeAttr);
  screen_flush();

  take_host_directories(c);
  packet_list_build();
  run_packet_set();

  end_visit();
  return quit_requested() ? HostVisitEnd::kQuit : HostVisitEnd::kLeft;
}

void end_host_visit() {
  set_menu_request(kMenuEndAsEsc);
}

bool in_host_visit() {
  return visit.active;
}

const ReplyTemplate& host_values() {
  return visit.values;
}

bool host_use_re() {
  return visit.use_re;
}

bool have_reply_packet() {
  return host_reply_packet() != nullptr;
}

bool need_packet() {
  if (have_reply_packet()) return true;
  show_message("Please open a mail packet first...");
  return false;
}

std::string host_folder_name(const ConfigRecord& c) {
  const bool internet = c.packet_type == kPacketInternet || c.packet_type == kPacketSoup;
  char name[9];
  u4ncpy(name, internet ? c.folder_internet : c.folder_bbs, sizeof name);
  trim_both(name, nullptr);
  if (name[0] == '\0' || compare_nocase(name, "default") == 0) u4ncpy(name, c.host_id, sizeof name);
  return name;
}

HostFolderPaths host_folder_paths(const ConfigRecord& c) {
  std::string dir = c.folder_dir;
  if (dir.empty() || dir.back() != '/') dir += '/';
  const std::string local = dir + host_folder_name(c);
  return {local, local, dir + "_kelpo_"};
}

// --- seams: each is replaced by its feature as that is built ---

// The packet list's seams are defined with the list (packetdir/packet_list.cpp).

void host_folders_open(const HostFolderPaths& paths) {
  open_visit_folders({.sent = paths.sent,
                      .local_received = paths.local_received,
                      .global_received = paths.global_received});
}
void host_folders_close() {
  close_visit_folders();
}

void reply_packet_check() {
  check_existing_reply_packet();
}
void reply_packet_finish() {
  finish_host_reply_packet();
}
void reply_packet_release() {
  release_host_reply_packet();
}

void offline_configuration() {
  const ConfigRecord& c = config();
  if (c.packet_type == kPacketQwk) {
    show_message("Sorry, no offline configuration option available for QWK");
    return;
  }
  if (c.packet_type == kPacketInternet || c.packet_type == kPacketSoup) {
    show_message("This option is not available in Internet");
    return;
  }
  if (host_made_by_other_door()) {
    const std::string text = std::string("Sorry, no offline configuration option available for ") +
                             kOtherDoorName + " packets";
    show_message(text.c_str());
    return;
  }
  if (!need_packet()) return;
  // The file goes up with the replies: the reply packet is opened first, so that the replies
  // it holds are packed again with it at the end of the visit.
  if (!host_reply_packet()->ensure_open()) return;
  // The visit may not have opened the list yet (or still holds another host's).
  if (!host_area_list_current())
    open_host_area_list(host_info_path(c.host_id, c.packet_type).c_str());
  AreaConfigList& list = host_area_list();
  const std::string path = offline_config_path(list.header().packet_id, c.host_id);
  if (list.select_for_upload(path.c_str()) < 0) {
    const std::string text = "The offline configuration could not be written to;" + path;
    show_message(text.c_str());
  }
}

void edit_file_requests() {
  const ConfigRecord& c = config();
  if (c.packet_type == kPacketQwk) {
    show_message("Sorry, No file request option available for QWK");
    return;
  }
  if (c.packet_type == kPacketInternet || c.packet_type == kPacketSoup) {
    show_message("This option is not available in Internet");
    return;
  }
  if (host_made_by_other_door()) {
    const std::string text =
        std::string("Sorry, no file request option available for ") + kOtherDoorName + " packets";
    show_message(text.c_str());
    return;
  }
  if (!need_packet()) return;
  // The visit may not have opened the list yet (or still holds another host's).
  if (!host_area_list_current())
    open_host_area_list(host_info_path(c.host_id, c.packet_type).c_str());
  const InfHeader& header = host_area_list().header();
  const std::string system =
      trimmed_field(header.system_name, sizeof header.system_name).substr(0, kSystemNameShown);
  char message[200];
  if (header.max_file_requests == 0) {
    std::snprintf(message, sizeof message,
                  "The Freq limit in %s has been set to 0,;Ask your sysop %s first", system.c_str(),
                  trimmed_field(header.sysop_name, 40).c_str());
    show_message(message);
    return;
  }
  std::snprintf(message, sizeof message,
                "Please enter one file name per line, max freq for;%s is %d", system.c_str(),
                header.max_file_requests);
  show_message(message);
  // The requests go up with the replies: the reply packet is opened first, so that the
  // requests it holds are the ones edited, they are packed at the end of the visit even
  // without a reply, and a later reply does not empty the directory they are written to.
  if (!host_reply_packet()->ensure_open()) return;

  const std::string request = request_file_path(header.packet_id, c.host_id);
  const std::string text = program_files().reply_work_dir + "/freq.txt";
  if (!request_file_to_text(request, text)) {
    show_message(("Can not write " + text).c_str());
    return;
  }
  edit_with_editor(text.c_str());
  if (!text_to_request_file(text, request))
    show_message(("The file request list could not be written to;" + request).c_str());
  file_delete(text.c_str());
  if (file_size(request.c_str()) == 0) file_delete(request.c_str());
}

}  // namespace kelpo
