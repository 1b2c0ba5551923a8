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
  File h = File::open("info", kOpenRead);
  if (!h) return;
  const std::string command = read_info_line(h.get());
  const std::string packet = read_info_line(h.get());
  h.close();
  // "info" must go first: the archiver is about to pack every file of this directory.
  file_delete("info");
  if (command.empty() || packet.empty()) return;  // a damaged note: nothing sensible to run
  file_delete(packet.c_str());
  const std::string arguments = packet + " " + "*.*";
  run_program(command.c_str(), arguments.c_str(), {.swap = true});
}

}  // namespace kelpo
