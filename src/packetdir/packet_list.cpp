/*
 * Keeps the mail packets of one host visit: it lists them, unpacks a chosen one and hands it to a
 * reader, and later packs it again and clears its directory. The functions share one Visit, filled
 * by packet_list_build and emptied by packet_list_release; outside that span the menu functions
 * return at once. Several packets may stay unpacked, but only one has a reader at a time. Enter in
 * the list leads through open_and_read to the reader, whose changes are noted on the entry, and
 * close_packet uses that note to decide whether to pack.
 */
#include "packetdir/packet_list.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "external/archivers.h"
#include "external/runner.h"
#include "packetdir/open_packet.h"
#include "packetdir/packet_list_reader.h"
#include "packets/message_base.h"
#include "platform/dos_files.h"
#include "platform/environment.h"
#include "reader/area_config_list.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "settings/work_dirs.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"
#include "tui/prompts.h"
#include "tui/shell_hooks.h"

namespace kelpo {

namespace {

constexpr const char kNoneOpen[] = " No mail packet has opened so far, Press any key please ";

// The visit's list and the packet read last (the current one), with its entry.
struct Visit {
  std::unique_ptr<PacketList> list;
  std::unique_ptr<OpenedPacket> current;
  // An index into the list's entries, set and reset together with current.
  int current_index = -1;
};
Visit visit;
// Kept outside Visit, so packet_list_build does not clear an installed hook.
PacketListHooks hooks;

std::string download_path(const PacketEntry& e) {
  return std::string(config().down_load) + "/" + e.file_name;
}

// Drops only the reader. The packet stays on the open list and its directory stays unpacked until
// close_packet.
void release_current() {
  visit.current.reset();
  visit.current_index = -1;
}

void redraw_frame() {
  shell_draw_frame(true);
}

// The packet's file list and its directory in the message when none matches.
void tell_nothing_found(const PacketList& list) {
  char text[400];
  std::snprintf(text, sizeof text,
                " Files with following masks; not found in the directory ;<<%s>>; ;%s; ;Press "
                "any key please ",
                config().down_load, list.masks().c_str());
  show_message(text);
}

// A packet that already has the reader is simply read again. One that is still unpacked is loaded
// from its own directory, and a closed one gets a new directory from unpack_dir_for.
void open_and_read(PacketList& list, int index) {
  PacketEntry& entry = list.entries()[index];
  const bool was_open = entry.is_open();
  const std::string dir =
      was_open ? entry.open_dir : unpack_dir_for(list, index, program_files().work_dir);

  if (visit.current && visit.current_index != index) release_current();
  if (!visit.current) {
    auto base = std::make_unique<MessageBase>();
    const int16_t result = open_message_base(*base, config().down_load, dir.c_str(),
                                             entry.file_name.c_str(), was_open);
    // Only a positive result counts as opened; zero and negative values leave the open list
    // untouched.
    if (result > 0) {
      // The packet's information file feeds the host's area list; for the host's first
      // packet it also becomes the host's information file.
      const std::string inf = base->work_dir() + "/" + base->base_name() + ".INF";
      open_host_area_list(inf.c_str());
      if (hooks.packet_opened) hooks.packet_opened();
      // A packet that was open before is already on the list with this directory.
      if (!was_open) list.add_open(index, dir);
      if (config().Delete_Empty_Packet && base->message_count() == 0)
        entry.kill_mark = !entry.kill_mark;
      // Ownership of base passes to the reader here, so whatever needs the work directory or
      // message count must come earlier.
      visit.current = packet_reader_maker()(std::move(base), entry.file_name);
      visit.current_index = index;
    } else {
      release_current();
      redraw_frame();
    }
  }
  if (visit.current) {
    redraw_frame();
    visit.current->read();
    // Only ever set here: a later reading without changes must not hide an earlier one.
    // PacketList::remove_open clears it.
    if (visit.current->base().xti_changed()) entry.changed = true;
  }
}

bool same_dir_name(const std::string& a, const std::string& b) {
  return compare_nocase(a.c_str(), b.c_str()) == 0;
}

// Runs the re-packing command in the unpack directory (the current one). The archiver works
// on a copy of the packet (or, making a new packet of a plain mailbox, on a new file), which
// then takes the packet's place in one step: a crash while it packs leaves the old packet.
void repack(const ArchiverCommand& command, const std::string& packet_path, bool converting) {
  const ConfigRecord& c = config();
  const std::string fresh = replacement_path(packet_path.c_str());
  // A file left from an earlier run must not be mixed into this one.
  if (file_exists(fresh.c_str(), 0)) file_delete(fresh.c_str());
  if (!converting && file_copy(packet_path.c_str(), fresh.c_str()) == -1) {
    show_message("File renaming fail...");
    return;
  }
  // A new packet takes every file of the directory; an update only names the packet.
  const std::string arguments = command.suffix + " " + fresh + (converting ? " *.*" : "");
  const bool ok = run_program(command.command.c_str(), arguments.c_str(),
                              {.swap = c.Swap_on_Archive != 0,
                               .redirect = command.redirect && c.is_redirect,
                               .title = "Updating Mail Packet"});
  redraw_frame();
  // The checks run in order, so the old packet is replaced only after the archiver succeeded and
  // its file exists. If one of them fails, only the working file is deleted.
  if (!(ok && file_exists(fresh.c_str(), 0) &&
        file_replace(fresh.c_str(), packet_path.c_str()) == 0))
    file_delete(fresh.c_str());
}

}  // namespace

void set_packet_list_hooks(const PacketListHooks& h) {
  hooks = h;
}

PacketList* packet_list() {
  return visit.list.get();
}

// The loop ends because the open list is finite. With extension MO1 and other open packets in mo1
// and MO1-2, n = 1 and n = 2 are taken and the result is MO1-3. The packet's own entry is skipped,
// so it never blocks itself.
std::string unpack_dir_for(const PacketList& list, int index, const std::string& work_dir) {
  const PacketEntry& entry = list.entries()[index];
  const std::string ext = entry.extension();
  const std::string stem = ext.empty() ? std::string("packet") : ext;
  const std::string reply = "reply";
  for (int n = 1;; ++n) {
    const std::string name = n == 1 ? stem : stem + "-" + std::to_string(n);
    bool taken = same_dir_name(name, reply);
    for (int other : list.open_list()) {
      if (other == index) continue;
      const std::string used = list.entries()[other].open_dir;
      const std::size_t slash = used.rfind('/');
      // Only the last path component is compared, and without regard to case, as DOS names are.
      if (same_dir_name(used.substr(slash == std::string::npos ? 0 : slash + 1), name))
        taken = true;
    }
    if (!taken) return work_dir + "/" + name;
  }
}

void open_packet_menu(int mode) {
  PacketList* list = packet_list();
  if (!list) return;
  if (list->set_mode(mode) == 0) {
    // No rows in mode 0 means that no file matched the masks; in mode 1 it means that nothing is
    // unpacked.
    if (list->mode() == 0)
      tell_nothing_found(*list);
    else
      show_message(kNoneOpen);
    return;
  }
  for (;;) {
    shell_show_status(list->status_text());
    if (list->run() != key::kEnter) break;
    const int index = list->current_entry();
    if (index >= 0) open_and_read(*list, index);
    // Setting the same mode again recounts the rows and keeps the current one.
    list->set_mode(list->mode());
  }
}

void close_packet_menu() {
  PacketList* list = packet_list();
  if (!list) return;
  if (list->set_mode(1) == 0) {
    show_message(kNoneOpen);
    return;
  }
  shell_show_status(list->status_text());
  if (list->run() != key::kEnter) return;
  const int index = list->current_entry();
  if (index < 0) return;
  close_packet(index);
}

void close_all_packets_menu() {
  PacketList* list = packet_list();
  if (!list) return;
  if (list->open_count() == 0) {
    show_message(kNoneOpen);
    return;
  }
  close_all_packets();
}

void close_all_packets() {
  PacketList* list = packet_list();
  if (!list) return;
  list->set_mode(1);
  release_current();
  // Each once: a packet whose directory has gone stays open rather than being tried forever.
  const std::vector<int> open = list->open_list();
  // The loop runs over a copy because close_packet shrinks the open list. On the live list 4, 1,
  // 6, removing 4 would move 1 into its place and the loop would step past it.
  for (int index : open) close_packet(index);
}

// Archiver, questions and file stamp are settled before the current directory changes. An early
// return leaves the packet on the open list.
void close_packet(int index) {
  PacketList* list = packet_list();
  if (!list || index < 0 || index >= static_cast<int>(list->entries().size())) return;
  PacketEntry& entry = list->entries()[index];
  if (!entry.is_open()) return;
  // The reader lets go of the packet's files before they are packed and removed.
  if (visit.current_index == index) release_current();
  const ConfigRecord& c = config();
  const int kind = c.packet_type;
  const std::string packet_path = download_path(entry);
  const int archiver = archiver_of_file(packet_path.c_str());

  // A packet marked for deletion is not worth packing, nor is one whose reading status is
  // unchanged.
  const bool repacking = entry.changed && c.use_bookmark && !entry.kill_mark;
  ArchiverCommand command;
  bool converting = false;
  // Skips the packing only; the directory is still emptied and the packet still closed.
  bool nothing_to_pack = false;
  // The question about a plain mailbox is asked only when there is something to keep.
  if (repacking && kind == kPacketInternet && archiver < 0) {
    char question[200];
    std::snprintf(question, sizeof question,
                  "Do you like to convert text file (%s) into a mail packet",
                  entry.file_name.c_str());
    if (ask_yes_no(question, kAlertAttr) == 1) {
      command = pack_command(c.default_archiver);
      converting = true;
      if (!command.defined()) {
        show_message(compress_undefined_message(c.default_archiver).c_str());
        nothing_to_pack = true;
      }
    } else {
      nothing_to_pack = true;
    }
  } else if (repacking) {
    // A packet whose archiver can no longer be told (replaced or removed while open) keeps
    // its file as it is.
    if (archiver < 0) {
      show_message(kUnknownArchiveMail);
      nothing_to_pack = true;
    } else {
      command = update_command(archiver);
      if (!command.defined()) {
        show_message(compress_undefined_message(archiver).c_str());
        nothing_to_pack = true;
      }
    }
  }
  uint16_t date = 0, time = 0;
  // Read before packing, because the packet file is replaced; putting it back afterwards keeps the
  // packet's old date and time.
  const bool have_stamp = repacking && get_file_date_time(packet_path, date, time) == 0;

  std::string remembered;
  get_current_dir(remembered);
  if (!file_exists(entry.open_dir.c_str(), kAttrDirectory)) return;
  // The file patterns below carry no directory and act on the current one, so going on after a
  // failed change would empty the wrong place.
  if (!change_dir(entry.open_dir)) return;
  if (repacking && !nothing_to_pack) {
    // Must come before repack: in a conversion, *.* would take these files into the new packet.
    if (kind != kPacketBluewave) delete_files("*.INF;*.FTI;*.MIX");
    repack(command, packet_path, converting);
    if (have_stamp) set_file_date_time(packet_path, date, time);
  }
  safe_wipe("*.*");
  // DOS does not remove a directory that is current or still holds files, hence the wipe first,
  // then the way back, then the removal.
  change_dir(remembered);
  remove_dir(entry.open_dir);

  // Comes last because it clears entry.open_dir, which the steps above still read.
  list->remove_open(index);
}

void delete_marked_packets() {
  PacketList* list = packet_list();
  if (!list) return;
  list->set_mode(0);
  bool all = false;
  for (PacketEntry& entry : list->entries()) {
    if (!entry.kill_mark) continue;
    const std::string path = download_path(entry);
    if (!all) {
      // The upper-case copy is for display only; the deletion uses the path as it is spelled.
      std::string shown = path;
      text_upper(shown.data(), nullptr);
      char question[400];
      std::snprintf(question, sizeof question, " Delete Packet : %s ;(Yes/No/All/Quit)",
                    shown.c_str());
      const KeyCode answer = ask_choice(question, "YNAQ", kAlertAttr);
      // Packets deleted before this answer stay deleted; the rest are left alone.
      if (answer == 'Q') return;
      if (answer == 'A') all = true;
      if (answer != 'Y' && answer != 'A') continue;
    }
    // Only the file goes. The entry keeps its place, so the indexes in the open list still hold
    // when the packets are closed afterwards.
    file_delete(path.c_str());
  }
}

void packet_list_build() {
  const ConfigRecord& c = config();
  // Drops an earlier reader and list and resets current_index, which would otherwise point into
  // the new entries.
  visit = Visit{};
  // The bottom edge follows the screen height: a last row of 24 gives 16.
  visit.list = std::make_unique<PacketList>(7, 4, screen_last_row() - 8, 61);
  visit.list->load(packet_search_spec(c.down_load, c.host_id, c.packet_type));
}

void packet_list_draw() {
  if (visit.list) visit.list->draw();
}

void packet_list_delete_marked() {
  delete_marked_packets();
}

void packet_list_close_all() {
  close_all_packets();
}

void packet_list_release() {
  release_current();
  visit.list.reset();
}

// The pointer belongs to the entry's file_name, so it must not be kept beyond the list's release.
const char* packet_list_open_name() {
  if (!visit.list || visit.current_index < 0) return "";
  return visit.list->entries()[visit.current_index].file_name.c_str();
}

int packet_list_open_number() {
  return visit.list ? visit.list->open_count() : 0;
}

}  // namespace kelpo
