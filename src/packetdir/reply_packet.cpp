/*
 * Carries a host's replies through a visit: an old reply packet is unpacked into the work
 * directory, its index is opened for storing and reading, and at the end the directory is packed
 * again and emptied. ensure_open does the first part on demand, before a reply is stored,
 * rewritten or read. close_reply_index drops the marked replies and writes the outgoing mail of
 * Internet and SOUP hosts, and must come before pack_replies for the packet to hold that result.
 * Steps that use bare file names run through in_reply_dir, because the current directory is shared
 * by the whole process.
 */
#include "packetdir/reply_packet.h"

#include <cstdio>
#include <optional>

#include "external/archivers.h"
#include "external/runner.h"
#include "packetdir/reply_packing.h"
#include "packets/qwk_replies.h"
#include "packets/rfc_writer.h"
#include "packets/soup_packet.h"
#include "platform/environment.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "settings/work_dirs.h"
#include "storage/file_layer.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "tui/screen.h"

namespace kelpo {

namespace {

// The format takes the text first and then up to two %ld values, in that order; arguments it does
// not use are ignored. The numbers are long parameters so that an int passed in is widened to what
// %ld expects. Results are cut at 1023 characters.
std::string with(const char* format, const std::string& a, long b = 0, long c = 0) {
  char text[1024];
  std::snprintf(text, sizeof text, format, a.c_str(), b, c);
  return text;
}

std::string file_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool exists(const std::string& path) {
  return file_exists(path.c_str(), 0) != 0;
}

}  // namespace

// Members are initialised in the order the class declares them, so setup_ has to be declared
// before names_, which reads it. names_ uses setup_ and not the parameter, whose contents have
// been moved away by then.
ReplyPacket::ReplyPacket(ReplyPacketSetup setup)
    : setup_(std::move(setup)), names_(reply_file_names(setup_.reply_work_dir, setup_.packet_id)) {}

bool ReplyPacket::is_internet() const {
  return setup_.kind == kPacketInternet || setup_.kind == kPacketSoup;
}

std::string ReplyPacket::reply_packet_path() const {
  // The qualified name is needed: inside the class, the plain one finds this member, which hides
  // the free function.
  return kelpo::reply_packet_path(setup_.kind, setup_.up_load, setup_.host_dir, setup_.packet_id);
}

// Runs a step with the work directory as the current one and goes back afterwards, whatever the
// step returned. If the directory cannot be entered the step does not run at all, which matters
// for steps that wipe "*.*".
bool ReplyPacket::in_reply_dir(bool (ReplyPacket::*step)()) {
  std::string saved;
  if (!get_current_dir(saved) || !change_dir(setup_.reply_work_dir)) return false;
  const bool ok = (this->*step)();
  change_dir(saved);
  return ok;
}

bool ReplyPacket::ensure_open() {
  if (is_open()) return true;
  // As long as refused_ holds a text, a call that needs to open shows it and fails before touching
  // a file.
  if (!refused_.empty()) {
    show_message(refused_.c_str());
    return false;
  }
  if (!unpacked_) {
    if (!unpack_existing_replies()) return false;
    // Set only after success, so a failed unpacking is tried again at the next call. Once it is
    // set the packet is not unpacked a second time over the replies in the directory.
    unpacked_ = true;
  } else if (setup_.kind == kPacketQwk && !in_reply_dir(&ReplyPacket::qwk_reply_file_to_index)) {
    show_message(with("The QWK reply file in %s could not be read", setup_.reply_work_dir).c_str());
    return false;
  }
  return open_reply_index();
}

bool ReplyPacket::qwk_reply_file_to_index() {
  const std::string reply_file = setup_.packet_id + ".MSG";
  const std::string index = setup_.packet_id + ".upl";
  // An index already there is kept and not overwritten from the reply file. With no reply file
  // there is nothing to convert, which also counts as success.
  if (!exists(reply_file) || exists(index)) return true;
  if (read_qwk_replies(reply_file.c_str(), index.c_str(), setup_.host) != 1) {
    // A half-made index has to go: its mere existence would make the next call take the conversion
    // as done.
    file_delete(index.c_str());
    return false;
  }
  // The reply file goes only now that the index holds its replies.
  file_delete(reply_file.c_str());
  return true;
}

bool ReplyPacket::do_unpack() {
  // What is left here belongs to no one: a finished packing empties the directory, and an
  // unfinished one is adopted before this is reached.
  safe_wipe("*.*");
  return true;
}

bool ReplyPacket::unpack_existing_replies() {
  const std::string packet = reply_packet_path();
  // With no old packet the visit starts from an emptied work directory.
  if (!exists(packet)) return in_reply_dir(&ReplyPacket::do_unpack);
  const std::string damaged = with(
      "The reply packet;%s;could not be unpacked, or holds no replies. It is left as it is:;no "
      "reply can be stored until it is mended, or deleted;when you enter the host again",
      packet);
  if (!unpack_into(setup_.reply_work_dir.c_str(), packet.c_str(), setup_.swap, setup_.redirect)) {
    // The message says the packet is left as it is, so it is shown only if the packet still
    // exists. The wipe below removes what a failed unpacking may have left.
    if (exists(packet)) show_message(damaged.c_str());
    in_reply_dir(&ReplyPacket::do_unpack);
    return false;
  }
  // Shows whether the archive held anything usable: for QWK its reply file, for the other kinds an
  // index, file requests or offline changes. The QWK conversion below runs only if this is true.
  const bool found =
      setup_.kind == kPacketQwk
          ? exists(path_in(setup_.reply_work_dir, setup_.packet_id + ".MSG"))
          : exists(names_.index) || exists(names_.requests) || exists(names_.offline);
  if (!found ||
      (setup_.kind == kPacketQwk && !in_reply_dir(&ReplyPacket::qwk_reply_file_to_index))) {
    show_message(damaged.c_str());
    in_reply_dir(&ReplyPacket::do_unpack);
    return false;
  }
  return true;
}

bool ReplyPacket::open_reply_index(const char* name) {
  const std::string path = name ? path_in(setup_.reply_work_dir, name) : names_.index;
  // Stays true for a missing, empty or header-short index, which leads to a new one; the cases
  // that keep existing records set it to false.
  bool create = true;
  if (exists(path)) {
    // Zeroed, so that the check sees lengths of 0 if the header cannot be read.
    ReplyIndexHeader header{};
    int64_t length = 0;
    {
      File close_file = File::open(path.c_str(), kOpenRead);
      const Handle h = close_file.get();
      if (h >= 0) {
        length = file_length(h);
        read_reply_index_header(h, header);
      }
    }
    // The record length the kind calls for, used in the messages and to find the end of the last
    // whole record.
    const int expected = reply_record_length_for(setup_.kind);
    switch (check_reply_index(header, length, setup_.kind)) {
      case ReplyIndexState::kGood:
        create = false;
        break;
      case ReplyIndexState::kEmpty:
        break;
      case ReplyIndexState::kShortHeader:
        // Agreeing leads on to create, which replaces the file; declining leaves it untouched and
        // the index closed.
        if (!ask_yes_no(with("The reply index %s is damaged:;it is shorter than its header.;"
                             "Replace it with a new, empty one",
                             file_name(path))
                            .c_str(),
                        kAlertAttr))
          return false;
        break;
      case ReplyIndexState::kWrongLengths:
        // No repair is offered here, since with another record length the records would be read
        // from the wrong places.
        show_message(with("The reply index %s is damaged:;its records are %ld bytes long, not "
                          "%ld.;It is left as it is: no reply can be stored",
                          file_name(path), header.record_length, expected)
                         .c_str());
        return false;
      case ReplyIndexState::kPartialRecord: {
        // The short-header case has been sorted out before, so the difference is not negative.
        // With 320-byte records, 700 bytes after the header give 2 whole replies, and the file is
        // cut 640 bytes after the header.
        const long whole = (length - kReplyIndexHeaderSize) / expected;
        if (!ask_yes_no(with("The reply index %s is damaged:;it ends in part of a record.;Drop "
                             "that part and keep the %ld whole replies",
                             file_name(path), whole)
                            .c_str(),
                        kAlertAttr))
          return false;
        File close_file = File::open(path.c_str(), kOpenReadWrite);
        const Handle h = close_file.get();
        if (h < 0 ||
            file_seek(h, kReplyIndexHeaderSize + static_cast<int32_t>(whole) * expected, 0) < 0 ||
            file_truncate(h) != 1)
          return false;
        // The cut file now ends on a record boundary and is opened like a good one.
        create = false;
        break;
      }
    }
  }
  const bool opened = create ? index_.create(path, setup_.kind, setup_.host)
                             : index_.open_existing(path, setup_.kind, setup_.host);
  if (!opened) {
    show_message(with("The reply index %s could not be opened", file_name(path)).c_str());
    return false;
  }
  // pack_replies refuses to work until this is set.
  opened_ = true;
  std::string saved;
  // The note is written in the work directory as soon as the index is open, so an interrupted
  // visit can be finished later; do_pack deletes it. Failing to enter the directory does not undo
  // the opening.
  if (get_current_dir(saved) && change_dir(setup_.reply_work_dir)) {
    write_info_note(setup_.pack_command, reply_packet_path());
    change_dir(saved);
  }
  return true;
}

bool ReplyPacket::append_reply(const StoredReply& reply) {
  if (!ensure_open()) return false;
  // index_.append would refuse a full index too, but with the same false as a failed write. Asking
  // first lets the user be told which it was.
  if (index_.count() >= kMaxRepliesPerHost) {
    const std::string text = "The reply packet of this host is full:;it holds " +
                             std::to_string(kMaxRepliesPerHost) + " replies, the most it can";
    show_message(text.c_str());
    return false;
  }
  if (index_.append(reply)) return true;
  show_message(with("The reply could not be stored in %s", file_name(index_.path())).c_str());
  return false;
}

bool ReplyPacket::write_reply(const StoredReply& reply) {
  // If this call is what opens the index, no record is current yet and the write returns false; a
  // read or an append has to come first.
  return ensure_open() && index_.write(reply);
}

bool ReplyPacket::read_reply(int32_t n, StoredReply& reply) {
  return ensure_open() && index_.read(n, reply);
}

bool ReplyPacket::close_reply_index() {
  if (!is_open()) return true;
  delete_files(path_in(setup_.reply_work_dir, "*.bak").c_str());
  // Must be worked out before close_compacting, which discards the marks; after it, no record
  // would count as marked. One unmarked reply is enough to set it.
  replies_remain_ = false;
  for (int32_t n = 0; n < index_.count(); ++n)
    if (!index_.is_marked(n)) replies_remain_ = true;
  const bool ok = index_.close_compacting(names_.scratch);
  // count() is now the number of replies kept. An empty index is deleted only if no requests or
  // offline changes remain to be sent with it.
  if (ok && index_.count() == 0 && !exists(names_.requests) && !exists(names_.offline)) {
    file_delete(names_.index.c_str());
    file_delete(names_.companion.c_str());
  }
  // Still to come with its kind: the Internet gateway pass over a Bluewave index.
  if (ok && is_internet()) return write_outgoing_mail();
  return ok;
}

// Called after the compaction, so the index read here no longer holds the marked replies.
bool ReplyPacket::write_outgoing_mail() {
  // The upload files of the last packing go: what is left of the replies is written anew.
  const std::string upload =
      path_in(setup_.up_load, setup_.packet_id + upload_file_extension(setup_.kind));
  file_delete(upload.c_str());
  if (setup_.kind == kPacketInternet)
    file_delete(path_in(setup_.up_load, setup_.packet_id + ".INT").c_str());
  // No index means no replies are left: removing the old upload files was all there was to do.
  if (!exists(names_.index)) return true;
  RfcIdentity identity = rfc_identity(config());
  identity.kind = setup_.kind;
  // The status line tells of each file attached while the messages are written.
  std::optional<SavedScreen> status;
  // The callback holds a reference to status, so it must not be called after this function has
  // returned. The bottom row is saved once, at the first attachment; without attachments the
  // screen is not touched.
  identity.attaching = [&status](const char* text) {
    if (!status) status.emplace(screen_last_row(), 0, screen_last_row(), screen_last_col());
    status_line(text, static_cast<Attribute>(config().status_color));
    screen_flush();
  };
  bool ok;
  if (setup_.kind == kPacketInternet) {
    // The two writers report differently: the Internet one returns something empty on failure, the
    // SOUP one returns 1 on success.
    ok = !write_internet_replies(setup_.reply_work_dir, names_.index, setup_.up_load, identity)
              .empty();
  } else {
    ok = write_soup_replies(setup_.reply_work_dir, names_.index, setup_.reply_work_dir, identity) ==
         1;
  }
  write_reply_summary(names_.index);
  if (!ok)
    show_message(with("The outgoing mail of this host could not be written in;%s;The replies are "
                      "kept and offered again at the next visit",
                      setup_.kind == kPacketInternet ? setup_.up_load : setup_.reply_work_dir)
                     .c_str());
  return ok;
}

// Runs in the work directory, which the bare names "info" and "*.*" rely on. A failure returns
// before the wipe at the end, so the note stays in place for another try.
bool ReplyPacket::do_pack() {
  const std::string packet = reply_packet_path();
  // The default archiver serves for a new packet. An existing packet of a recognised format keeps
  // its own archiver, so the packet is not updated by a program of another format.
  int archiver = current_default_archiver();
  if (exists(packet) && archiver_of_file(packet.c_str()) >= 0)
    archiver = archiver_of_file(packet.c_str());
  const ArchiverCommand command = pack_command(archiver);
  // Checked before any file is written or removed.
  if (!command.defined()) {
    show_failure(compress_undefined_message(archiver));
    return false;
  }
  if (is_internet() && !pack_outgoing_mail(command)) {
    show_message(with("The outgoing mail for;%s;could not be packed. The replies are kept and;"
                      "offered again at the next visit",
                      packet)
                     .c_str());
    return false;
  }
  // The texts leave here: those outside ASCII name their charset for the host.
  if (setup_.kind == kPacketBluewave || setup_.kind == kPacketQwk)
    label_reply_charsets(setup_.packet_id);
  if (setup_.kind == kPacketQwk && !convert_qwk_index(setup_.packet_id)) {
    show_message(with("The QWK reply file for;%s;could not be written. The replies are kept and;"
                      "offered again at the next visit",
                      packet)
                     .c_str());
    return false;
  }
  // Output is redirected only if both the setup asks for it and the archiver's settings allow it.
  const PackRun run{.command = command.command,
                    .suffix = command.suffix,
                    .swap = setup_.swap,
                    .redirect = setup_.redirect && command.redirect,
                    .title = "Packing Replies"};
  // Only kFailed stops here; any other outcome goes on to empty the directory.
  if (archive_reply_files(run, packet, setup_.kind, setup_.packet_id) == PackOutcome::kFailed) {
    show_message(with("The replies could not be packed into;%s;They are kept and offered again "
                      "at the next visit",
                      packet)
                     .c_str());
    return false;
  }
  // The note goes first: if the wipe is then cut short, no note is left to start another packing
  // from a partly emptied directory.
  file_delete("info");
  safe_wipe("*.*");
  return true;
}

// Packs what goes out to the provider, apart from the outbox packet that do_pack makes afterwards.
// Having nothing to pack counts as success.
bool ReplyPacket::pack_outgoing_mail(const ArchiverCommand& command) {
  if (!exists(names_.index) && !exists(names_.requests) && !exists(names_.offline)) return true;
  PackRun run{.command = command.command,
              .suffix = command.suffix,
              .swap = setup_.swap,
              .redirect = false,
              .title = ""};
  if (setup_.kind == kPacketSoup) {
    // The SOUP reply files go to the provider in ID.rep; the outbox keeps the index and texts.
    run.title = "Packing Replies(SOUP)";
    const std::vector<std::string> files = soup_reply_files();
    if (files.empty()) return true;
    if (!archive_files(run, path_in(setup_.up_load, setup_.packet_id + ".rep"), files))
      return false;
    // Deleted once ID.rep has been made, so that the archiving of the work directory that follows
    // does not find them. If the archiver fails they stay.
    for (const std::string& f : files) file_delete(f.c_str());
    return true;
  }
  // With compression off, the .TXT file in the upload directory stays as the upload itself.
  if (!config().Compress_Internet_Replies) return true;
  const std::string text = path_in(setup_.up_load, setup_.packet_id + ".TXT");
  if (!exists(text)) return true;
  run.title = "Packing Replies(Internet)";
  if (!archive_files(run, path_in(setup_.up_load, setup_.packet_id + ".INT"), {text})) return false;
  // The plain text goes only after the .INT archive was made; a failed run keeps it.
  file_delete(text.c_str());
  return true;
}

bool ReplyPacket::pack_replies() {
  // Only a directory this visit opened holds the replies of the old packet as well.
  if (!opened_) return false;
  if (!in_reply_dir(&ReplyPacket::do_pack)) {
    // The note makes the next start try again with what is left in the directory.
    return false;
  }
  return true;
}

}  // namespace kelpo
