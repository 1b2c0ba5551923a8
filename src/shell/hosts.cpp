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

// A text field of the header: at most size - 1 bytes, up to its first NUL.
void take_field(const uint8_t* header, int offset, int size, char* out) {
  int n = 0;
  while (n < size - 1 && header[offset + n] != 0) {
    out[n] = static_cast<char>(header[offset + n]);
    ++n;
  }
  out[n] = '\0';
  trim_right(out, nullptr);
}

void put_u16(uint8_t* at, unsigned value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// At most size - 1 characters, so the field keeps its terminating NUL.
void put_text(uint8_t* at, int size, const char* text) {
  for (int i = 0; i < size - 1 && text[i]; ++i) at[i] = static_cast<uint8_t>(text[i]);
}

int compare_ids(const void* a, const void* b) {
  return compare_nocase(static_cast<const HostEntry*>(a)->id, static_cast<const HostEntry*>(b)->id);
}

}  // namespace

HostEntry read_host_entry(const char* path, const char* file_name) {
  HostEntry e{};
  u4ncpy(e.path, path, sizeof e.path);
  char base[kNameBufferSize];
  u4ncpy(base, file_name, sizeof base);
  if (char* dot = std::strrchr(base, '.')) *dot = '\0';
  u4ncpy(e.id, base, sizeof e.id);
  text_upper(e.id, nullptr);
  file_date_text(path, e.date);

  uint8_t header[kHostHeaderSize] = {};
  File h = File::open(path, kOpenRead);
  if (h) {
    e.valid = file_read(h.get(), header, kHostHeaderSize) == kHostHeaderSize;
    h.close();
  }
  if (e.valid) {
    take_field(header, kHostSystemOffset, kHostSystemSize, e.system_name);
    take_field(header, kHostSysopOffset, kHostSysopSize, e.sysop);
    take_field(header, kHostPacketIdOffset, kHostPacketIdSize, e.packet_id);
  }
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

const char* host_id_refusal(const char* id) {
  if (std::strpbrk(id, "*?")) return "BBS ID/Host should not contain wildcard characters";
  // The ID names files in the host, folder and upload directories: it must stay a plain name.
  if (std::strchr(id, '/') || id[0] == '.')
    return "BBS ID/Host should not contain \"/\" or begin with \".\"";
  return nullptr;
}

NewHostFile new_host_information(const char* id, int kind, const char* user_name) {
  NewHostFile f{};
  uint8_t* h = f.data();
  put_text(h + 76, 43, user_name);  // login name
  put_text(h + kHostSysopOffset, kHostSysopSize, kind_long_name(kind));
  put_text(h + kHostSystemOffset, kHostSystemSize, "Internet");
  put_u16(h + 976, kHostHeaderSize);      // header length
  put_u16(h + 978, kHostAreaRecordSize);  // area record length
  put_u16(h + 980, 33);                   // MIX record length
  put_u16(h + 982, 186);                  // FTI record length
  h[985] = 35;                            // longest From/To in replies
  h[986] = 71;                            // longest subject in replies
  put_text(h + kHostPacketIdOffset, kHostPacketIdSize, id);

  uint8_t* area = h + kHostHeaderSize;
  put_text(area + 0, 6, "1");        // area number
  put_text(area + 6, 21, "1");       // echo tag
  put_text(area + 27, 50, "Email");  // title
  put_u16(area + 77, 44);            // area flags
  area[79] = 2;                      // network type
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
  const bool created = h.is_open();
  bool whole = false;
  if (created) {
    whole = file_write(h.get(), bytes.data(), static_cast<int>(bytes.size())) ==
            static_cast<int>(bytes.size());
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
  trim_both(id, nullptr);
  if (key != key::kEnter || id[0] == '\0') return false;
  if (const char* refusal = host_id_refusal(id)) {
    show_message(refusal);
    return false;
  }
  const int kind = config().packet_type;
  if ((kind == kPacketInternet || kind == kPacketSoup) && !create_host_information(id, kind))
    return false;
  u4ncpy(config().host_id, id, sizeof config().host_id);
  return true;
}

}  // namespace kelpo
