/*
 * Holds the reply state of one host visit in a single object and takes it from entry to exit. The
 * host's information is loaded first, because the reply packet's id and setup are drawn from the
 * area list it opens. The check for an existing packet then creates the packet object and settles
 * what earlier visits left, importing old replies into the Mail-Sent folder if asked. At the end
 * the packet is finished, and only then released, since finishing works on the object that
 * releasing destroys.
 */
#include "packetdir/host_reply_packet.h"

#include <cstring>
#include <memory>

#include "external/archivers.h"
#include "folders/sent_folder.h"
#include "folders/visit_folders.h"
#include "packetdir/reply_packing.h"
#include "packets/qwk_replies.h"
#include "packets/reply_index_layout.h"
#include "packets/rfc_writer.h"
#include "platform/environment.h"
#include "reader/area_config_list.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "settings/work_dirs.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"
#include "tui/prompts.h"

namespace kelpo {

namespace {

struct HostReplies {
  bool information_loaded = false;
  bool other_door = false;
  std::unique_ptr<ReplyPacket> packet;
};

HostReplies host;

// The reply packet an unfinished packing was for: the second line of "info" in the reply
// directory ("" when there is none).
std::string pending_packet() {
  // Both reads below use one buffer, so the second replaces the first line and leaves the packet's
  // path.
  const std::string info = path_in(program_files().reply_work_dir, "info");
  File close_file = File::open(info.c_str(), kOpenRead);
  const Handle h = close_file.get();
  if (h < 0) return "";
  char line[2049];
  read_line(h, line);
  read_line(h, line);
  return trim_both(line, nullptr);
}

// Replies of another host: packed now, or kept and this visit refuses new ones.
bool finish_other_pending() {
  // The wipe acts on the current directory, so it has to come before the change back, and it runs
  // only when the packing finished: otherwise the waiting replies would be lost.
  std::string saved;
  if (!get_current_dir(saved) || !change_dir(program_files().reply_work_dir)) return false;
  const bool finished = replay_info();
  if (finished) safe_wipe("*.*");
  change_dir(saved);
  return finished;
}

// Besides the packet itself, removes the file of the same id in the upload directory.
void delete_reply_packet(const std::string& packet, const ConfigRecord& c, const std::string& id) {
  file_delete(packet.c_str());
  file_delete(path_in(c.up_load, id + upload_file_extension(c.packet_type)).c_str());
}

}  // namespace

// A missing file returns before anything is changed: the flags, the area list and add_tear_line
// keep their earlier values.
bool load_host_information() {
  ConfigRecord& c = config();
  const std::string path = host_info_path(c.host_id, c.packet_type);
  File h = File::open(path.c_str(), kOpenRead);
  if (!h) return false;
  InfHeader header;
  const int got = read_inf_header(h.get(), header);
  h.close();

  constexpr FieldSpan kCreator = field_of(&InfHeader::creator);
  char creator[sizeof header.creator + 1] = {};
  // Copied only when the read reached the end of the field; the extra zero byte terminates a name
  // that fills it.
  if (got >= kCreator.end()) std::memcpy(creator, header.creator, sizeof header.creator);
  open_host_area_list(path.c_str());
  host.other_door = names_other_door(creator);
  // Blue Wave information of version 2 or lower turns the tear line on. The test of got keeps a
  // version that was never read from deciding.
  c.add_tear_line = c.packet_type == kPacketBluewave && got > 0 && header.version <= 2;
  host.information_loaded = true;
  return true;
}

bool host_information_loaded() {
  return host.information_loaded;
}

bool host_made_by_other_door() {
  return host.other_door;
}

namespace {

// The replies a reply index file holds; -1 when it cannot be read.
int32_t replies_in_index(const char* path) {
  // An index without replies gives 0, which the caller must tell apart from the -1 of an
  // unreadable one.
  const File h = File::open(path, kOpenRead);
  ReplyIndexHeader header;
  if (!h || !read_reply_index_header(h.get(), header)) return -1;
  return stored_reply_count(header, file_length(h.get()));
}

// In the scratch directory (the current one) the unpacked reply packet: its reply index into
// the Mail-Sent folder. True when every reply of it was taken.
bool import_unpacked_replies(RecordFile& folder, const std::string& dir, const std::string& id) {
  const ConfigRecord& c = config();
  const std::string index = id + ".UPL";
  // A QWK packet brings its replies as a .MSG file, which is first turned into the .UPL index that
  // the steps below read.
  if (c.packet_type == kPacketQwk &&
      read_qwk_replies((id + ".MSG").c_str(), index.c_str(), host_area_list().header()) != 1)
    return false;
  const int32_t total = replies_in_index(index.c_str());
  if (total < 0) return false;
  // If the fourth of 5 replies fails, the import returns 3 and the result is false. An index of no
  // replies compares 0 with 0 and counts as taken.
  return import_reply_index(folder, dir, index, rfc_identity(c)) == total;
}

}  // namespace

bool move_replies_to_sent(const std::string& reply_packet) {
  RecordFile* folder = visit_sent_folder();
  if (!folder) {
    show_message("The Mail-Sent folder is not open;the reply packet is left as it is");
    return false;
  }
  std::string saved;
  if (!get_current_dir(saved)) {
    show_message("Error in getting current directory");
    return false;
  }
  // The scratch directory lies under the current one, and one that already exists is used again.
  const std::string tmp = path_in(saved, "$$$tmp");
  if (!file_exists(tmp.c_str(), kAttrDirectory) && !make_dir(tmp)) return false;
  const ConfigRecord& c = config();
  bool moved = false;
  message_box("Unpacking replies", kNoticeAttr);
  // A packet the archiver cannot take has been reported by the unpacking.
  const bool unpacked =
      unpack_into(tmp.c_str(), reply_packet.c_str(), c.Swap_on_Archive != 0, c.is_redirect != 0);
  if (unpacked && change_dir(tmp)) {
    // The unpacked names never lead out of the scratch directory.
    clean_unpacked_files();
    // Room for a base name of eight characters and its terminator; the unpacked files are looked
    // up by this id.
    char id[9] = {};
    split_path(reply_packet.c_str(), nullptr, nullptr, id, nullptr);
    moved = import_unpacked_replies(*folder, absolute_path("."), id);
    // The import reads the reply texts from here, so the wipe follows it. It must also precede the
    // change back, or it would empty the caller's directory.
    safe_wipe("*.*");
    change_dir(saved);
  }
  remove_dir(tmp);
  if (unpacked && !moved)
    show_message(("Not every reply of;" + reply_packet +
                  ";could be kept in the MAIL-SENT folder: the packet is left as it is")
                     .c_str());
  return moved;
}

// The packet object is created before any question is asked, because adopting or refusing replies
// below needs it.
void check_existing_reply_packet() {
  const ConfigRecord& c = config();
  const ProgramFiles& f = program_files();
  AreaConfigList& list = host_area_list();
  const std::string id = reply_packet_id(list.header().packet_id, c.host_id);
  const std::string packet = reply_packet_path(c.packet_type, c.up_load, f.host_dir, id);

  ReplyPacketSetup setup;
  setup.kind = c.packet_type;
  setup.host = list.header();
  setup.up_load = c.up_load;
  setup.host_dir = f.host_dir;
  setup.reply_work_dir = f.reply_work_dir;
  setup.packet_id = id;
  setup.pack_command = archiver_for_file(packet.c_str());
  setup.swap = c.Swap_on_Archive != 0;
  setup.redirect = c.is_redirect != 0;
  host.packet = std::make_unique<ReplyPacket>(setup);

  const std::string pending = pending_packet();
  // An exact match of paths means the unfinished packing was for this same packet.
  if (!pending.empty() && pending == packet) {
    host.packet->adopt_pending_replies();
    return;
  }
  // A refusal does not end the check: a packet file that exists is still asked about below.
  if (!pending.empty() && !finish_other_pending()) {
    host.packet->refuse("The replies of an earlier visit could not be packed into;" + pending +
                        ";They wait in the reply directory: no reply can be stored until "
                        "they are packed");
  }

  // Asks until the packet is retained or its file is gone. A failed move or a declined deletion
  // starts again at the first question, so neither loses the replies.
  while (file_exists(packet.c_str(), 0)) {
    if (ask_yes_no(" Existing Reply Packet found. Retain in current session", kAlertAttr)) return;
    // With folder_auto_save set, the move starts without this second question.
    if (c.folder_auto_save || ask_yes_no("Move replies to MAIL-SENT folder", kAlertAttr)) {
      // Only replies the folder has taken are deleted.
      if (!move_replies_to_sent(packet)) continue;
    } else if (!ask_yes_no("Reply packet will be deleted! Press 'Y' to confirm", kAlertAttr)) {
      continue;
    }
    delete_reply_packet(packet, c, id);
  }
}

ReplyPacket* host_reply_packet() {
  return host.packet.get();
}

void finish_host_reply_packet() {
  ReplyPacket* p = host.packet.get();
  if (!p) return;
  // A packet that was never opened still holds every reply as it was; replies taken over from
  // an unfinished packing are packed now.
  if (!p->is_open() && !(p->adopted() && p->ensure_open())) return;
  // Packing depends on the index having closed successfully.
  if (p->close_reply_index()) p->pack_replies();
}

// Assigning a fresh object also resets both flags. Pointers obtained from host_reply_packet() are
// invalid afterwards.
void release_host_reply_packet() {
  host = HostReplies{};
}

void copy_back_new_information() {
  const ProgramFiles& f = program_files();
  if (!file_exists(f.new_info_path.c_str(), 0)) return;
  // The target follows the current configuration, so this has to run while that still describes
  // the visited host.
  const std::string host_file = host_info_path(config().host_id, config().packet_type);
  if (file_copy(f.new_info_path.c_str(), host_file.c_str()) >= 0)
    file_delete(f.new_info_path.c_str());
}

}  // namespace kelpo
