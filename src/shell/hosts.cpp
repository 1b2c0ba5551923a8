/*
 * Finds, describes and creates the host information files that make up the host list.
 * build_host_list collects the files of one kind and reads each into a HostEntry, keeping those
 * without a whole header but marking them not valid. new_host goes the other way: it asks for an
 * ID, checks it, writes a file for the Internet and SOUP kinds and then puts the ID in the
 * settings. The settings' host ID changes last, so a refused or failed entry leaves the former
 * host in place.
 */
#include "shell/hosts.h"

#include <cstring>

#include "platform/dos_files.h"
#include "platform/environment.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "shell/commands.h"
#include "storage/fsort2.h"
#include "text/text_utils.h"
#include "tui/prompts.h"

namespace kelpo {

namespace {

int compare_ids(const void* a, const void* b) {
  return compare_nocase(static_cast<const HostEntry*>(a)->id, static_cast<const HostEntry*>(b)->id);
}

}  // namespace

HostEntry read_host_entry(const char* path, const char* file_name) {
  // Everything starts as zero, so a file that cannot be opened or is too short leaves the header
  // texts empty and valid at 0.
  HostEntry e{};
  u4ncpy(e.path, path, sizeof e.path);
  char base[kNameBufferSize];
  u4ncpy(base, file_name, sizeof base);
  // The cut is at the last dot: "A.B.INF" gives the base name "A.B".
  if (char* dot = std::strrchr(base, '.')) *dot = '\0';
  u4ncpy(e.id, base, sizeof e.id);
  text_upper(e.id, nullptr);
  file_date_text(path, e.date);

  InfHeader header;
  File h = File::open(path, kOpenRead);
  if (h) {
    e.valid = read_inf_header(h.get(), header) == kInfHeaderSize;
    h.close();
  }
  if (e.valid) {
    u4ncpy(e.system_name, header.system_name, sizeof e.system_name);
    u4ncpy(e.sysop, header.sysop_name, sizeof e.sysop);
    u4ncpy(e.packet_id, header.packet_id, sizeof e.packet_id);
    trim_right(e.system_name, nullptr);
    trim_right(e.sysop, nullptr);
    trim_right(e.packet_id, nullptr);
  }
  // This also covers files without a whole header, so packet_id falls back to the ID in capitals.
  if (e.packet_id[0] == '\0') u4ncpy(e.packet_id, e.id, sizeof e.packet_id);
  return e;
}

std::vector<HostEntry> build_host_list(int kind) {
  std::vector<HostEntry> hosts;
  const std::string dir = program_files().host_dir;
  std::vector<DosEntry> found;
  // One mask, not a mask list: the home's path may hold blanks.
  if (find_dos_entries(dir + "/*" + host_info_extension(kind), 0, found) != 0) return hosts;
  for (const DosEntry& f : found) {
    const std::string path = dir + "/" + f.name;
    hosts.push_back(read_host_entry(path.c_str(), f.name.c_str()));
  }
  if (!hosts.empty()) sort_in_memory(hosts.data(), hosts.size(), sizeof(HostEntry), compare_ids);
  return hosts;
}

// The result points to constant text and is not to be freed. An empty ID passes here; new_host
// turns it away beforehand.
const char* host_id_refusal(const char* id) {
  if (std::strpbrk(id, "*?")) return "BBS ID/Host should not contain wildcard characters";
  // The ID names files in the host, folder and upload directories: it must stay a plain name.
  if (std::strchr(id, '/') || id[0] == '.')
    return "BBS ID/Host should not contain \"/\" or begin with \".\"";
  return nullptr;
}

// Builds the file in memory without touching the disk: the header's bytes come first and the area
// record follows directly at offset kInfHeaderSize.
NewHostFile new_host_information(const char* id, int kind, const char* user_name) {
  InfHeader h = converted_inf_header(35, 71);
  u4ncpy(h.login_name, user_name, sizeof h.login_name);
  u4ncpy(h.sysop_name, kind_long_name(kind), sizeof h.sysop_name);
  u4ncpy(h.system_name, "Internet", sizeof h.system_name);
  u4ncpy(h.packet_id, id, sizeof h.packet_id);

  AreaInfo area;
  u4ncpy(area.area_number, "1", sizeof area.area_number);
  u4ncpy(area.echo_tag, "1", sizeof area.echo_tag);
  u4ncpy(area.title, "Email", sizeof area.title);
  area.area_flags = 44;
  area.network_type = 2;

  NewHostFile f{};
  inf_header_to_bytes(h, std::span<uint8_t, kInfHeaderSize>(f.data(), kInfHeaderSize));
  area_info_to_bytes(area,
                     std::span<uint8_t, kAreaInfoSize>(f.data() + kInfHeaderSize, kAreaInfoSize));
  return f;
}

bool create_host_information(const char* id, int kind) {
  const std::string path = host_info_path(id, kind);
  // A host that already has its file keeps it: nothing is lost by entering it again.
  if (file_exists(path.c_str(), 0)) return true;
  const std::string& dir = program_files().host_dir;
  if (!file_exists(dir.c_str(), kAttrDirectory)) make_dir(dir);

  const NewHostFile bytes = new_host_information(id, kind, config().name);
  File h = File::create(path.c_str(), 0);
  // Kept apart from the write result, so that the deletion below applies just to a file this call
  // created.
  const bool created = h.is_open();
  bool whole = false;
  if (created) {
    whole = file_write(h.get(), bytes.data(), static_cast<int>(bytes.size())) ==
            static_cast<int>(bytes.size());
    // Closing can still report a failed write, so its result counts too. close() stands first in
    // the expression so that it runs even after a short write.
    whole = h.close() && whole;
  }
  if (!whole) {
    // A partial file would list as a host that cannot be entered.
    if (created) file_delete(path.c_str());
    show_message("Disk full while processing header information");
  }
  return whole;
}

bool new_host() {
  char id[kHostIdLength + 1] = {};
  const KeyCode key =
      ask_line(prompt_row(), "Enter new bbs ID : ", id, kHostIdLength, nullptr, [](KeyCode k) {
        if (k == key::kF1) view_help_topic("helpbbs.id", " Help");
      });
  // Trimming comes before the tests, so an ID of blanks alone counts as empty.
  trim_both(id, nullptr);
  if (key != key::kEnter || id[0] == '\0') return false;
  if (const char* refusal = host_id_refusal(id)) {
    show_message(refusal);
    return false;
  }
  const int kind = config().packet_type;
  // The other kinds get no file here; for them the ID alone is stored.
  if ((kind == kPacketInternet || kind == kPacketSoup) && !create_host_information(id, kind))
    return false;
  u4ncpy(config().host_id, id, sizeof config().host_id);
  return true;
}

}  // namespace kelpo
