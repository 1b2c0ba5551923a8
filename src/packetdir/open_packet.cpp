#include "packetdir/open_packet.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "external/archive_listing.h"
#include "external/archivers.h"
#include "external/runner.h"
#include "packetdir/packet_list.h"
#include "packets/bluewave_records.h"
#include "packets/bluewave_repair.h"
#include "packets/bulletin.h"
#include "packets/convert_packet.h"
#include "packets/message_base.h"
#include "platform/environment.h"
#include "platform/os_files.h"
#include "reader/folder_hooks.h"
#include "reader/message_index.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "settings/work_dirs.h"
#include "storage/file_layer.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "tui/screen.h"
#include "tui/shell_hooks.h"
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
    if (shown()) return;
    saved_ =
        std::make_unique<SavedScreen>(screen_last_row(), 0, screen_last_row(), screen_last_col());
    const Attribute attr = static_cast<Attribute>(config().status_color);
    status_line(kScanning, attr);
    busy_.row = screen_last_row();
    busy_.col = static_cast<int>(std::strchr(kScanning, '[') - kScanning) + 1;
    busy_.attr = attr;
    busy_.phase = 0;
    screen_flush();
  }
  // Converters step once per message: the indicator turns every so many, still far more often
  // than the screen shows a turn, and drawing it no longer costs the conversion.
  void step() {
    if (shown() && steps_++ % kStepsPerTurn == 0) busy_step(busy_);
  }
  void hide() { saved_.reset(); }

 private:
  bool shown() const { return saved_ && saved_->saved(); }

  static constexpr unsigned kStepsPerTurn = 16;
  BusyIndicator busy_;
  unsigned steps_ = 0;
  // A pointer, not an optional: GCC warns falsely of an uninitialised optional here.
  std::unique_ptr<SavedScreen> saved_;
};

// A zip packet whose listing holds more than the work directory's disk has free is refused
// before it is unpacked: a small archive of a highly compressible member would fill the disk.
// Other archives, and a listing that cannot be read, are left to their unpacker.
bool room_to_unpack(const std::string& packet_path, ArchiveKind kind) {
  if (kind != kArchiveZip && kind != kArchiveSfxZip) return true;
  const int64_t needed = zip_unpacked_size(packet_path.c_str());
  const int64_t free = os_free_space(".");
  if (needed < 0 || free < 0 || needed <= free) return true;
  char text[200];
  std::snprintf(text, sizeof text,
                "Not enough disk space to decompress this mail packet;%lld KB needed, %lld KB "
                "free;Press any key please",
                static_cast<long long>(needed / 1024 + 1), static_cast<long long>(free / 1024));
  show_message(text);
  return false;
}

void redraw_screen() {
  shell_draw_frame(true);
  packet_list_draw();
}

// Reader files are shown as they are found on opening, ANSI art played, plain text viewed.
void show_bulletin_on_opening(const std::string& path) {
  show_bulletin(path, status_attr(config()));
  redraw_screen();
}

void show_reader_files(const InfHeader& header) {
  for (const auto& entry : header.readerfiles) {
    char name[13];
    if (!entry[0]) break;
    if (plain_packet_file_name(entry, name) && file_exists(name, 0)) show_bulletin_on_opening(name);
  }
}

}  // namespace

int16_t open_packet(const char* packet_dir, const char* work_dir, const char* packet_file,
                    const char* base_name, int* archiver_index, ConvertFindings* findings) {
  ConfigRecord& c = config();
  const int kind = c.packet_type;
  if (archiver_index) *archiver_index = -1;
  const std::string packet_path =
      std::string(packet_dir ? packet_dir : "") + "/" + (packet_file ? packet_file : "");

  const ArchiveKind archive_kind = detect_archive(packet_path.c_str());
  const int archiver = archiver_for_kind(archive_kind);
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
  const std::string inf = name + ".inf";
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
  if (archiver >= 0 && !room_to_unpack(packet_path, archive_kind)) {
    ok = false;
  } else if (archiver >= 0) {
    const std::string arguments = unpack.suffix + " " + packet_path;
    ok = run_program(unpack.command.c_str(), arguments.c_str(),
                     {.swap = c.Swap_on_Archive != 0,
                      .redirect = unpack.redirect && c.is_redirect,
                      .title = "Decompressing Mail Packet"});
    redraw_screen();
    // Whatever the unpack command: links, devices and directories from the archive go before
    // anything is read or written here, and so do names the safety check would stop at.
    if (clean_unpacked_files() > 0) redraw_screen();
  } else {
    ok = file_copy(packet_path.c_str(), text.c_str()) != -1;
  }

  if (ok) {
    const ConvertResult converted = convert_packet_dir(
        kind, name, c,
        {.start = [&scan] { scan.show(); }, .step = [&scan] { scan.step(); }, .notice = {}},
        findings);
    scan.hide();
    if (converted != ConvertResult::kDone) {
      show_message(convert_failure_message(converted, kind).c_str());
      ok = false;
    }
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

namespace {

// With `use_bookmark`, the personal mail of a packet just opened goes to the host's
// Mail-Received folder (messages saved before are left out).
void save_personal_mail(MessageBase& base, const ConvertFindings& findings) {
  if (!config().use_bookmark || base.personal_count() <= 0 ||
      !folder_available(ReceivedFolderChoice::kLocal))
    return;
  const PersonalScope scope = personal_scope(base);
  if (!scope.entry || open_area(base, base.base_name().c_str(), *scope.entry) != 1) return;
  {
    SavedScreen screen;
    char text[80];
    std::snprintf(text, sizeof text, "Saving personal mail(%d) to INBOX, please wait...",
                  base.personal_count());
    message_box(text, kNoticeAttr);
    screen_flush();
    MessageIndex index(&base);
    // The conversion may have found them already: then no header is read again.
    const int found = findings.personal_known
                          ? index.fill_personal_from(findings.personal, true)
                          : index.fill_personal(scope.first_offset, base.message_count(), true);
    if (found > 0)
      save_listed_to_folder(index, false, ReceivedFolderChoice::kLocal);
  }
  close_area(base);
}

}  // namespace

int16_t open_message_base(MessageBase& base, const char* packet_dir, const char* work_dir,
                          const char* packet_file, bool already_unpacked) {
  ConvertFindings findings;
  if (!already_unpacked) {
    close_message_base(base);
    char name[9] = {};
    split_path(packet_file ? packet_file : "", nullptr, nullptr, name, nullptr);
    const std::string absolute = absolute_path(work_dir ? work_dir : "");
    int archiver = -1;
    const int16_t result =
        open_packet(packet_dir, absolute.c_str(), packet_file, name, &archiver, &findings);
    if (result <= 0) return result;
  }
  const int16_t loaded =
      load_message_base(base, work_dir, packet_file, message_base_options(config()));
  if (loaded > 0 && !already_unpacked) save_personal_mail(base, findings);
  return loaded;
}

}  // namespace kelpo
