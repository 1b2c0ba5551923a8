/*
 * Keeps a host's replies in one file, a header followed by records of one fixed length that are
 * reached by number. check_reply_index judges a file from its length and header before use;
 * open_existing or create then sets the count, the name limit and a fresh set of marks. append and
 * read choose the current record, and write rewrites that one. Marking touches memory only:
 * records leave the file in close_compacting, which copies the unmarked ones to a scratch file and
 * puts it in the index's place.
 */
#include "packetdir/reply_index.h"

#include <cstring>
#include <vector>

#include "packetdir/reply_names.h"
#include "packets/bluewave_repair.h"
#include "settings/identity.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

// The fields a closing rewrites: the program that wrote the index last names itself.
void set_identity(ReplyIndexHeader& h, int kind) {
  shifted_version_text(program_version(), h.version);
  const std::string name = std::string(program_id(kind)) + " " + program_banner();
  // The whole field is zeroed before the copy, so a shorter name leaves no bytes of a longer
  // earlier one in the file.
  std::memset(h.reader_name, 0, sizeof h.reader_name);
  u4ncpy(h.reader_name, name.c_str(), sizeof h.reader_name);
  std::memset(h.program_id, 0, sizeof h.program_id);
  u4ncpy(h.program_id, program_id(kind), sizeof h.program_id);
}

void cut_text(char* text, std::size_t limit) {
  if (std::strlen(text) > limit) text[limit] = '\0';
}

}  // namespace

ReplyIndexHeader new_reply_index_header(int kind, const InfHeader& host) {
  ReplyIndexHeader h{};
  set_identity(h, kind);
  h.header_length = kReplyIndexHeaderSize;
  h.record_length = static_cast<uint16_t>(reply_record_length_for(kind));
  u4ncpy(h.login_name, host.login_name, sizeof h.login_name);
  u4ncpy(h.alias_name, host.alias_name, sizeof h.alias_name);
  return h;
}

// The order of the checks matters. The header fields count only once the length shows a whole
// header, and the division is reached only after record_length has proved equal to the kind's, so
// it cannot divide by a zero from the file. With 320-byte records, 740 bytes after the header
// leave a remainder of 100: a partial record.
ReplyIndexState check_reply_index(const ReplyIndexHeader& header, int64_t file_length, int kind) {
  if (file_length <= 0) return ReplyIndexState::kEmpty;
  if (file_length < kReplyIndexHeaderSize) return ReplyIndexState::kShortHeader;
  if (header.header_length != kReplyIndexHeaderSize ||
      header.record_length != reply_record_length_for(kind))
    return ReplyIndexState::kWrongLengths;
  if ((file_length - kReplyIndexHeaderSize) % header.record_length != 0)
    return ReplyIndexState::kPartialRecord;
  return ReplyIndexState::kGood;
}

ReplyIndex::~ReplyIndex() = default;

bool ReplyIndex::open_existing(const std::string& path, int kind, const InfHeader& host) {
  file_ = File::open(path.c_str(), kOpenReadWrite);
  if (!file_) return false;
  if (!read_reply_index_header(file_.get(), header_)) {
    file_.close();
    return false;
  }
  path_ = path;
  kind_ = kind;
  // A host limit outside 1 to 35 is replaced by 35: 25 stays 25, while 0 or 60 becomes 35. Taking
  // 0 as it is would cut all names to nothing.
  name_limit_ = host.longest_from_to >= 1 && host.longest_from_to <= 35 ? host.longest_from_to : 35;
  count_ = std::min(stored_reply_count(header_, file_length(file_.get())), kMaxRepliesPerHost);
  // No record is current yet, so write refuses until a read or an append has chosen one.
  current_ = -1;
  marks_ = bm_create(kMaxRepliesPerHost);
  return true;
}

bool ReplyIndex::create(const std::string& path, int kind, const InfHeader& host) {
  file_ = File::create(path.c_str(), 0);
  if (!file_) return false;
  header_ = new_reply_index_header(kind, host);
  // The header must be on the disk before the index counts as created. On failure the file is
  // removed again, so no index without a full header stays behind.
  if (!write_reply_index_header(file_.get(), header_) || file_commit(file_.get()) != 1) {
    file_.close();
    file_delete(path.c_str());
    return false;
  }
  path_ = path;
  kind_ = kind;
  name_limit_ = host.longest_from_to >= 1 && host.longest_from_to <= 35 ? host.longest_from_to : 35;
  count_ = 0;
  current_ = -1;
  marks_ = bm_create(kMaxRepliesPerHost);
  return true;
}

void ReplyIndex::limit_names(StoredReply& reply) const {
  cut_text(reply.from, name_limit_);
  cut_text(reply.to, name_limit_);
  cut_text(reply.subject, 71);
}

// The cuts are made on a copy, so the caller's reply keeps its full names and subject. Success
// needs both the write and the commit.
bool ReplyIndex::store(int32_t n, const StoredReply& reply) {
  StoredReply r = reply;
  limit_names(r);
  return write_stored_reply(file_.get(), header_, n, r) == 1 && file_commit(file_.get()) == 1;
}

bool ReplyIndex::append(const StoredReply& reply) {
  if (!is_open() || count_ >= kMaxRepliesPerHost) return false;
  if (!store(count_, reply)) {
    // A record written in part is no record: the file goes back to its whole records.
    file_seek(file_.get(), stored_reply_offset(header_, count_), 0);
    file_truncate(file_.get());
    return false;
  }
  // Records are numbered from 0, so the old count is the new record's number: with 4 stored, the
  // new one is record 4 and the count becomes 5.
  current_ = count_++;
  return true;
}

bool ReplyIndex::write(const StoredReply& reply) {
  if (!is_open() || current_ < 0 || current_ >= count_) return false;
  return store(current_, reply);
}

bool ReplyIndex::read(int32_t n, StoredReply& reply) {
  if (!is_open() || n < 0 || n >= count_) return false;
  if (read_stored_reply(file_.get(), header_, n, reply) != 1) return false;
  // Set only after the read succeeded, so a failed read leaves write aimed at the record that was
  // current before.
  current_ = n;
  return true;
}

void ReplyIndex::mark(int32_t n, bool on) {
  // Numbers outside the stored records are ignored, and so are calls before an open or after a
  // close, when there is no bitmap.
  if (!marks_ || n < 0 || n >= count_) return;
  if (on)
    marks_->set(static_cast<uint32_t>(n));
  else
    marks_->clear(static_cast<uint32_t>(n));
}

bool ReplyIndex::is_marked(int32_t n) const {
  return marks_ && n >= 0 && n < count_ && marks_->test(static_cast<uint32_t>(n)) != 0;
}

bool ReplyIndex::close_compacting(const std::string& scratch_path) {
  if (!is_open()) return true;
  set_identity(header_, kind_);
  bool ok = write_reply_index_header(file_.get(), header_) == 1;

  const std::size_t slash = path_.rfind('/');
  // The slash stays on the directory so that a name can be added directly. Without a slash the
  // text files are looked for in the current directory, like the index itself.
  const std::string dir = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
  std::vector<int32_t> kept;
  for (int32_t n = 0; n < count_; ++n) {
    if (!is_marked(n)) {
      kept.push_back(n);
      continue;
    }
    StoredReply reply;
    char name[13];
    // Only a plain name of this directory is deleted: the index may have come in a packet.
    if (read_stored_reply(file_.get(), header_, n, reply) == 1 &&
        !std::strpbrk(reply.text_file, "/\\") && plain_packet_file_name(reply.text_file, name))
      file_delete((dir + name).c_str());
  }

  // With no record marked and at least one stored, there is nothing to squeeze out, and the
  // rewritten header is just committed in place.
  if (ok && (kept.size() != static_cast<std::size_t>(count_) || count_ == 0)) {
    File close_out_file = File::create(scratch_path.c_str(), 0);
    const Handle out = close_out_file.get();
    ok = out >= 0 && write_reply_index_header(out, header_) == 1;
    // The kept records are renumbered without gaps: of records 0 to 3 with 1 marked, records 0, 2
    // and 3 become 0, 1 and 2.
    for (std::size_t i = 0; ok && i < kept.size(); ++i) {
      StoredReply reply;
      ok = read_stored_reply(file_.get(), header_, kept[i], reply) == 1 &&
           write_stored_reply(out, header_, static_cast<int32_t>(i), reply) == 1;
    }
    // The new file has to be committed and closed, and the old one closed, before the replacement.
    // A failure up to here leaves the old index under its name.
    ok = ok && file_commit(out) == 1 && close_out_file.close();
    file_.close();
    // The old index stays whole until the new one is complete.
    if (ok) ok = file_replace(scratch_path.c_str(), path_.c_str()) == 0;
    if (ok)
      count_ = static_cast<int32_t>(kept.size());
    else
      file_delete(scratch_path.c_str());
  } else {
    ok = file_commit(file_.get()) == 1 && ok;
    file_.close();
  }
  // The object ends up closed whether or not the compaction worked, and the marks are gone, so
  // is_marked answers false from here on.
  current_ = -1;
  marks_.reset();
  return ok;
}

}  // namespace kelpo
