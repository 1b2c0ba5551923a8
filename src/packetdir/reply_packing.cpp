#include "packetdir/reply_packing.h"

#include <string>

#include "external/runner.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

std::string read_info_line(Handle h) {
  char line[2049];
  read_line(h, line);
  return trim_both(line, nullptr);
}

}  // namespace

void replay_info() {
  Handle h = file_open("info", kOpenRead);
  if (h < 0) return;
  const std::string command = read_info_line(h);
  const std::string packet = read_info_line(h);
  file_close(h);
  // "info" must go first: the archiver is about to pack every file of this directory.
  file_delete("info");
  if (command.empty() || packet.empty()) return;  // a damaged note: nothing sensible to run
  // The new packet is made under another name and put in place whole, so that a crash while
  // it is packed leaves the packet as it was.
  const std::string fresh = replacement_path(packet.c_str());
  if (file_exists(fresh.c_str(), 0)) file_delete(fresh.c_str());
  const std::string arguments = fresh + " " + "*.*";
  const bool ok = run_program(command.c_str(), arguments.c_str(), true, false, "", false);
  if (!(ok && file_exists(fresh.c_str(), 0) && file_replace(fresh.c_str(), packet.c_str()) == 0))
    file_delete(fresh.c_str());
}

}  // namespace kelpo
