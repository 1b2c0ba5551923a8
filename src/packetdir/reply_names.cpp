/*
 * Derives the names and paths used in reply packing from a packet id, a kind and the directories.
 * reply_packet_path joins the directory and extension that belong to a kind, and
 * kind_of_reply_packet goes the other way, from extension to kind, over the same table. Both
 * tables are indexed by kind, so their order must follow the kind numbers.
 */
#include "packetdir/reply_names.h"

#include <cstring>

#include "packets/bluewave_repair.h"
#include "packets/reply_index_layout.h"
#include "settings/identity.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

// These must differ from one another, since kind_of_reply_packet returns the first match. The
// upload table may repeat ".REP" because no kind is looked up from it.
constexpr const char* kPacketExtensions[kPacketTypeCount] = {".NEW", ".REP", ".$RF", ".$SP"};
constexpr const char* kUploadExtensions[kPacketTypeCount] = {".NEW", ".REP", ".TXT", ".REP"};

int valid_kind(int kind) {
  // A kind out of range becomes Bluewave, which keeps the table lookups inside their arrays.
  return kind >= 0 && kind < kPacketTypeCount ? kind : kPacketBluewave;
}

}  // namespace

std::string reply_packet_id(const char* info_packet_id, const char* host_id) {
  char id[9] = {};
  u4ncpy(id, info_packet_id ? info_packet_id : "", sizeof id);
  // repair_packet_id empties an id that is no plain name; a longer one was cut to 8 above,
  // so it is checked whole first.
  if (info_packet_id && std::strlen(info_packet_id) > 8) id[0] = '\0';
  repair_packet_id(id);
  if (id[0]) return id;
  char host[9] = {};
  // Unlike the information file's id, a host id longer than eight characters is cut rather than
  // refused.
  u4ncpy(host, host_id ? host_id : "", sizeof host);
  repair_packet_id(host);
  return host;
}

const char* reply_packet_extension(int kind) {
  return kPacketExtensions[valid_kind(kind)];
}

const char* upload_file_extension(int kind) {
  return kUploadExtensions[valid_kind(kind)];
}

std::string reply_packet_path(int kind, const std::string& up_load, const std::string& host_dir,
                              const std::string& packet_id) {
  const bool internet = kind == kPacketInternet || kind == kPacketSoup;
  return path_in(internet ? host_dir : up_load, packet_id + reply_packet_extension(kind));
}

int kind_of_reply_packet(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  // A slash after the last dot means the dot belongs to a directory: "/mail.d/packet" has no
  // extension and gives -1.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return -1;
  const std::string ext = path.substr(dot);
  for (int kind = 0; kind < kPacketTypeCount; ++kind)
    if (compare_nocase(ext.c_str(), kPacketExtensions[kind]) == 0) return kind;
  return -1;
}

int reply_record_length_for(int kind) {
  return kind == kPacketInternet || kind == kPacketSoup ? kStoredReplyInternetSize
                                                        : kStoredReplySize;
}

ReplyFileNames reply_file_names(const std::string& dir, const std::string& id) {
  // The values are matched to the fields of ReplyFileNames by position. As all are strings, a
  // changed order would still compile and mix up the files.
  return {path_in(dir, id + ".upl"), path_in(dir, id + ".req"),   path_in(dir, id + ".pdq"),
          path_in(dir, id + ".upi"), path_in(dir, "newfiles.bw"), path_in(dir, "info"),
          path_in(dir, "temp.$$$")};
}

std::string path_in(const std::string& dir, const std::string& name) {
  // Without this, an empty directory would give "/name", a file in the root, instead of one in the
  // current directory.
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace kelpo
