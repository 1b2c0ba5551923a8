#include "packets/open_packet.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "external/archivers.h"
#include "external/runner.h"
#include "packets/bluewave_records.h"
#include "packets/bluewave_repair.h"
#include "packets/qwk_convert.h"
#include "platform/environment.h"
#include "shell/commands.h"
#include "shell/config_record.h"
#include "shell/frame.h"
#include "shell/host_visit.h"
#include "shell/identity.h"
#include "shell/work_dirs.h"
#include "storage/file_layer.h"
#include "tui/prompts.h"
#include "tui/screen.h"
#include "tui/text_viewer.h"

namespace kelpo {

namespace {

constexpr const char kScanning[] = "Scanning messages, please wait [ ]";

// The spinner of the conversions, shown in the status line between the brackets; the last
// row is put back when it goes.
class ScanStatus {
 public:
  ScanStatus() = default;
  ~ScanStatus() { hide(); }
  ScanStatus(const ScanStatus&) = delete;
  ScanStatus& operator=(const ScanStatus&) = delete;

  void show() {
    if (shown_) return;
    shown_ = save_region(screen_last_row(), 0, screen_last_row(), screen_last_col()) > 0;
    const Attribute attr = static_cast<Attribute>(config().status_color);
    status_line(kScanning, attr);
    busy_.row = screen_last_row();
    busy_.col = static_cast<int>(std::strchr(kScanning, '[') - kScanning) + 1;
    busy_.attr = attr;
    busy_.phase = 0;
    screen_flush();
  }
  void step() {
    if (shown_) busy_step(busy_);
  }
  void hide() {
    if (shown_) restore_region();
    shown_ = false;
  }

 private:
  BusyIndicator busy_;
  bool shown_ = false;
};

bool exists(const std::string& name) {
  return file_exists(name.c_str(), 0) != 0;
}

void redraw_screen() {
  draw_frame(true);
  packet_list_draw();
}

const char* kind_article(int kind) {
  return kind == kPacketInternet ? "an" : "a";
}

const char* kind_packet_name(int kind) {
  static const char* const names[] = {"Bluewave", "QWK", "Internet", "SOUP"};
  return kind >= 0 && kind < kPacketTypeCount ? names[kind] : names[0];
}

// Reader files are shown as they are found on opening. The coloured (ANSI) view of them comes
// with the ANSI renderer; until then they are shown as plain text.
void show_bulletin_on_opening(const std::string& path) {
  view_file(path.c_str(), ViewFileStyle::kBulletin);
  redraw_screen();
}

bool convert_qwk(const std::string& inf_name, const char* base_name, ScanStatus& scan) {
  if (!exists("control.dat")) {
    show_message("Missing control.dat in this packet");
    return false;
  }
  if (!exists("messages.dat")) {
    show_message("Missing messages.dat in this packet");
    return false;
  }
  scan.show();
  if (convert_control_dat("control.dat", inf_name.c_str()) <= 0) {
    scan.hide();
    show_message("Disk full/Error in processing control.dat");
    return false;
  }
  InfHeader header;
  load_inf_header(inf_name.c_str(), header);
  if (!index_messages_dat("messages.dat", base_name, header, [&scan] { scan.step(); })) {
    scan.hide();
    show_message("Disk full in processing message.dat");
    return false;
  }
  return true;
}

// The Internet and SOUP conversions are built later; until then such a packet is refused as
// one that is not of its kind.
bool convert_not_yet(int kind) {
  char text[120];
  std::snprintf(text, sizeof text, "This file does not seem to be %s %s mail packet...",
                kind_article(kind), kind_packet_name(kind));
  show_message(text);
  return false;
}

// The four result files must be there (SOUP keeps its texts per area), and NAME.inf not empty.
bool result_files_present(int kind, const std::string& inf, const std::string& mix,
                          const std::string& fti, const std::string& text) {
  const bool all =
      exists(inf) && exists(mix) && (kind == kPacketSoup || (exists(fti) && exists(text)));
  if (!all) {
    char message[120];
    std::snprintf(message, sizeof message, "This file does not seem to be %s %s mail packet...",
                  kind_article(kind), kind_packet_name(kind));
    show_message(message);
    return false;
  }
  if (file_size(inf.c_str()) <= 0) {
    show_message("Some files in this mail packet are empty...");
    return false;
  }
  return true;
}

// Notes the archiver in the header, so that replies and later openings know it.
void record_archiver_slot(const std::string& inf, int archiver) {
  const Handle h = file_open(inf.c_str(), kOpenReadWrite);
  if (h < 0) return;
  std::array<uint8_t, kInfHeaderSize> bytes{};
  if (file_read(h, bytes.data(), kInfHeaderSize) > 0) {
    bytes[1038] = static_cast<uint8_t>(archiver + 1);
    file_seek(h, 0, 0);
    file_write(h, bytes.data(), kInfHeaderSize);
  }
  file_close(h);
}

void show_reader_files(const InfHeader& header) {
  for (const auto& entry : header.readerfiles) {
    char name[13];
    if (!entry[0]) break;
    if (plain_packet_file_name(entry, name) && exists(name)) show_bulletin_on_opening(name);
  }
}

}  // namespace

std::string packet_text_file(const char* base_name, int kind) {
  if (kind == kPacketQwk) return "messages.dat";
  return std::string(base_name ? base_name : "") + ".dat";
}

std::string new_files_list_path(const std::string& work_dir, int kind) {
  char name[kNameBufferSize];
  const std::string mask = work_dir + "/newfiles.*";
  find_first(mask.c_str(), 0, name);
  if (name[0]) return work_dir + "/" + name;
  return work_dir + (kind == kPacketQwk ? "/newfiles.dat" : "/newfiles.bw");
}

// Every item carries the work directory's path, so that the list holds wherever the program
// stands when it is used. The list is not cut at 256 characters: with the long paths of this
// system that would drop reader files.
std::string bulletin_mask_list(const std::string& work_dir, int kind, const InfHeader& header) {
  std::string list;
  if (kind == kPacketSoup) {
    list = work_dir + "/info;" + work_dir + "/list;" + work_dir + "/areas";
  } else {
    list = work_dir + "/blt*.*;" + new_files_list_path(work_dir, kind);
  }
  for (const auto& entry : header.readerfiles) {
    if (!entry[0]) break;
    char name[13];
    if (plain_packet_file_name(entry, name)) list += ";" + work_dir + "/" + name;
  }
  return list;
}

int16_t open_packet(const char* packet_dir, const char* work_dir, const char* packet_file,
                    const char* base_name, int* archiver_index) {
  ConfigRecord& c = config();
  const int kind = c.packet_type;
  if (archiver_index) *archiver_index = -1;
  const std::string packet_path =
      std::string(packet_dir ? packet_dir : "") + "/" + (packet_file ? packet_file : "");

  const int archiver = archiver_for_kind(detect_archive(packet_path.c_str()));
  if (kind != kPacketInternet && archiver < 0) {
    show_message(kUnknownArchiveMail);
    return kOpenNotUnpacked;
  }
  ArchiverCommand unpack;
  if (archiver >= 0) {
    if (archiver_index) *archiver_index = archiver;
    unpack = unpack_command(archiver);
    if (!unpack.defined()) {
      show_message(decompress_undefined_message(archiver, false).c_str());
      return kOpenNotUnpacked;
    }
  }

  const std::string name = base_name ? base_name : "";
  const std::string inf = name + ".inf", mix = name + ".mix", fti = name + ".fti";
  const std::string text = packet_text_file(name.c_str(), kind);

  std::string remembered;
  get_current_dir(remembered);
  const std::string dir = work_dir ? work_dir : "";
  if (!file_exists(dir.c_str(), kAttrDirectory) && !make_dir(dir)) return kOpenFailed;
  ScanStatus scan;
  if (!change_dir(dir)) return kOpenFailed;

  // Stops the program when the directory holds system files.
  safe_wipe("*.*");

  bool ok;
  if (archiver >= 0) {
    const std::string arguments = unpack.suffix + " " + packet_path;
    ok = run_program(unpack.command.c_str(), arguments.c_str(), c.Swap_on_Archive != 0,
                     unpack.redirect && c.is_redirect, "Decompressing Mail Packet", false);
    redraw_screen();
  } else {
    ok = file_copy(packet_path.c_str(), text.c_str()) != -1;
  }

  if (ok) {
    switch (kind) {
      case kPacketQwk:
        ok = convert_qwk(inf, name.c_str(), scan);
        break;
      case kPacketInternet:
      case kPacketSoup:
        scan.hide();
        ok = convert_not_yet(kind);
        break;
      default:
        break;
    }
    scan.hide();
    if (ok) ok = result_files_present(kind, inf, mix, fti, text);
  }

  int16_t result = kOpenFailed;
  if (!ok) {
    safe_wipe("*.*");
  } else {
    result = kOpenDone;
    record_archiver_slot(inf, archiver);
    if (c.show_bulletin) {
      InfHeader header;
      load_inf_header(inf.c_str(), header);
      show_reader_files(header);
    }
  }

  change_dir(remembered);
  if (result == kOpenFailed) remove_dir(dir);
  return result;
}

}  // namespace kelpo
