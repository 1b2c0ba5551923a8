/*
 * Turns the replies in the current directory into one archive and finishes that work when an
 * earlier run was cut short. Index, texts and note are named without a directory, so the caller
 * must already be in the reply directory. A QWK index is first converted to a single reply file;
 * then the files to send are listed, archived under a scratch name and renamed over the old
 * packet. The info note holds the command and the target path, from which replay_info repeats the
 * same steps, deleting the note last.
 */
#include "packetdir/reply_packing.h"

#include <cstring>

#include "external/runner.h"
#include "packetdir/reply_names.h"
#include "packets/bluewave_repair.h"
#include "packets/qwk_replies.h"
#include "packets/reply_encoding.h"
#include "packets/reply_index_layout.h"
#include "settings/identity.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

std::string read_info_line(Handle h) {
  char line[2049];
  read_line(h, line);
  return trim_both(line, nullptr);
}

// The program's own files in the reply directory, which never travel in a reply packet.
bool own_file(const char* name) {
  if (compare_nocase(name, "info") == 0 || compare_nocase(name, "temp.$$$") == 0) return true;
  // What follows the last dot decides, in either case: NOTES.TXT.BAK is kept out, NOTES.BAK.TXT is
  // packed.
  const char* dot = std::strrchr(name, '.');
  return dot && compare_nocase(dot, ".bak") == 0;
}

// Gathers the names in record order, duplicates included. Reading stops at the first record that
// cannot be read, and the names before it are still returned; an index that cannot be opened gives
// an empty list.
std::vector<std::string> index_text_files(const std::string& index) {
  std::vector<std::string> names;
  File close_file = File::open(index.c_str(), kOpenRead);
  const Handle h = close_file.get();
  ReplyIndexHeader header;
  if (h < 0 || !read_reply_index_header(h, header)) return names;
  const int32_t count = stored_reply_count(header, file_length(h));
  for (int32_t n = 0; n < count; ++n) {
    StoredReply reply;
    char name[13];
    if (read_stored_reply(h, header, n, reply) != 1) break;
    // Callers delete and rewrite files by these names, so a name with a path separator is dropped
    // to keep them inside the current directory.
    if (!std::strpbrk(reply.text_file, "/\\") && plain_packet_file_name(reply.text_file, name))
      names.push_back(name);
  }
  return names;
}

// Gets the packet id back from a path: "up/HOST.REP" gives "HOST", and "up/A.B.REP" gives "A.B"
// because only the last extension goes.
std::string base_name_of(const std::string& path) {
  std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

bool write_info_note(const std::string& command, const std::string& packet_path) {
  File h = File::create("info", 0);
  if (!h) return false;
  const std::string text = command + "\r\n" + packet_path + "\r\n";
  // The chain stops at the first failure, so true means the text was written in full, committed
  // and closed without error.
  return file_write(h.get(), text.data(), static_cast<int>(text.size())) ==
             static_cast<int>(text.size()) &&
         file_commit(h.get()) == 1 && h.close();
}

int label_reply_charsets(const std::string& packet_id) {
  const std::string index = packet_id + ".upl";
  if (!file_exists(index.c_str(), 0)) return 0;
  int labelled = 0;
  for (const std::string& name : index_text_files(index)) {
    std::string text;
    {
      // The inner block closes the text before file_replace_with puts new contents under its name.
      // An empty or unreadable text is skipped and not counted.
      File h = File::open(name.c_str(), kOpenRead);
      const int32_t length = h ? file_length(h.get()) : -1;
      if (length <= 0) continue;
      text.resize(static_cast<std::size_t>(length));
      if (file_read(h.get(), text.data(), length) != length) continue;
    }
    const std::string kludge = fidonet_charset_kludge(text);
    if (kludge.empty()) continue;
    const std::string labelled_text = kludge + text;
    if (file_replace_with(name.c_str(), labelled_text.data(),
                          static_cast<int>(labelled_text.size())))
      ++labelled;
  }
  return labelled;
}

bool convert_qwk_index(const std::string& packet_id) {
  const std::string index = packet_id + ".upl";
  if (!file_exists(index.c_str(), 0)) return true;
  // The names have to be taken now, because they are read from the index, which is deleted before
  // the texts are.
  const std::vector<std::string> texts = index_text_files(index);
  const std::string target = packet_id + ".MSG";
  // A reply file left half-written by an interrupted run is simply written again.
  if (write_qwk_replies(index.c_str(), target.c_str(), packet_id.c_str(), QwkReplyTexts::kKeep) !=
      1) {
    file_delete(target.c_str());
    return false;
  }
  // Deleting the index is the step after which the reply file alone holds the replies.
  if (file_delete(index.c_str()) != 0) return false;
  // Failed deletions are ignored: a leftover text does not get into the packet, since for QWK
  // reply_packet_files takes the .MSG file alone.
  for (const std::string& name : texts) file_delete(name.c_str());
  return true;
}

std::vector<std::string> reply_packet_files(int kind, const std::string& packet_id) {
  std::vector<std::string> files;
  char name[kNameBufferSize];
  if (kind == kPacketQwk) {
    const std::string reply_file = packet_id + ".MSG";
    if (find_first(reply_file.c_str(), 0, name) && name[0]) files.push_back(name);
    return files;
  }
  for (find_first("*.*", 0, name); name[0]; find_next(name))
    if (!own_file(name)) files.push_back(name);
  return files;
}

bool archive_files(const PackRun& run, const std::string& archive,
                   const std::vector<std::string>& files) {
  const std::string scratch = replacement_path(archive.c_str());
  // An old scratch file must go first, because a scratch file found after the run is taken as the
  // archiver's result.
  file_delete(scratch.c_str());
  // With suffix "a" and files X and Y the text is "a", the scratch name, "X" and "Y", parted by
  // single blanks.
  std::string arguments = run.suffix + " " + scratch;
  for (const std::string& f : files) arguments += " " + f;
  const bool ran =
      run_program(run.command.c_str(), arguments.c_str(),
                  {.swap = run.swap, .redirect = run.redirect, .title = run.title.c_str()});
  if (!ran || !file_exists(scratch.c_str(), 0) ||
      file_replace(scratch.c_str(), archive.c_str()) != 0) {
    file_delete(scratch.c_str());
    return false;
  }
  return true;
}

std::vector<std::string> soup_reply_files() {
  std::vector<std::string> files;
  for (const char* name : {"REPLIES", "RNEWS.MSG", "RMAIL.MSG"})
    if (file_exists(name, 0)) files.push_back(name);
  return files;
}

PackOutcome archive_reply_files(const PackRun& run, const std::string& packet_path, int kind,
                                const std::string& packet_id) {
  const std::vector<std::string> files = reply_packet_files(kind, packet_id);
  if (files.empty()) {
    // Every reply was deleted: so is the packet that held them.
    file_delete(packet_path.c_str());
    // An emptied packet counts as finished work: replay_info then drops the note just as it does
    // after kPacked.
    return PackOutcome::kNothing;
  }
  return archive_files(run, packet_path, files) ? PackOutcome::kPacked : PackOutcome::kFailed;
}

bool replay_info() {
  File h = File::open("info", kOpenRead);
  if (!h) return true;
  const std::string command = read_info_line(h.get());
  const std::string packet = read_info_line(h.get());
  h.close();
  if (command.empty() || packet.empty()) {
    file_delete("info");  // a damaged note: nothing sensible to run
    return true;
  }
  const int kind = kind_of_reply_packet(packet);
  const std::string id = base_name_of(packet);
  // If an earlier run got as far as deleting the index, the conversion finds none and returns
  // true, and the .MSG file left by that run is packed.
  if (kind == kPacketQwk && !convert_qwk_index(id)) return false;
  // The note names the command alone: the adapters add files when given no command word.
  const PackRun run{.command = command, .suffix = "", .swap = true, .redirect = false, .title = ""};
  if (archive_reply_files(run, packet, kind, id) == PackOutcome::kFailed) return false;
  // The note goes last, so a run stopped during the archiving still finds it at the next start.
  file_delete("info");
  return true;
}

}  // namespace kelpo
