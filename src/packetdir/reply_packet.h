#pragma once
// The reply packet of a host visit: everything the user writes for the host, collected in the
// reply work directory (one text file per reply and the reply index), and at the end of the
// visit packed into the host's reply packet. An existing reply packet is unpacked into the
// directory when the replies are first used, so the user goes on where the last visit ended.

#include <string>

#include "external/archivers.h"
#include "packetdir/reply_index.h"
#include "packetdir/reply_names.h"
#include "packets/bluewave_records.h"

namespace kelpo {

struct ReplyPacketSetup {
  int kind = 0;
  InfHeader host{};  // the host information record
  std::string up_load;
  std::string host_dir;
  std::string reply_work_dir;
  std::string packet_id;
  std::string pack_command;  // what "info" records (the archiver that made the packet)
  bool swap = false;         // Swap_on_Archive
  bool redirect = false;     // is_redirect
};

class ReplyPacket {
 public:
  explicit ReplyPacket(ReplyPacketSetup setup);

  int kind() const { return setup_.kind; }
  bool is_internet() const;
  const std::string& packet_id() const { return setup_.packet_id; }
  const ReplyFileNames& names() const { return names_; }
  // Directory by kind + "/" + packet id + the kind's reply packet extension.
  std::string reply_packet_path() const;

  // The reply directory already holds this host's replies (a packing that did not finish):
  // they are used as they are, nothing is unpacked over them.
  void adopt_pending_replies() { unpacked_ = adopted_ = true; }
  bool adopted() const { return adopted_; }
  // No reply can be stored this visit (replies of another host wait in the directory).
  void refuse(const std::string& why) { refused_ = why; }

  // The first use: unpacks the existing reply packet (unless adopted) and opens the index.
  // False, after a message, when the packet or the index is damaged or cannot be used.
  bool ensure_open();
  bool is_open() const { return index_.is_open(); }

  // Unpacks the reply packet into the reply directory (emptied first); for QWK the reply file
  // becomes the index again. True when there was no packet, or it gave its replies.
  bool unpack_existing_replies();
  // Opens "%s.upl" (or `name`) in the reply directory, or creates it; writes "info". A damaged
  // index is refused or, where nothing is lost by it, mended after asking.
  bool open_reply_index(const char* name = nullptr);

  // The stored record form: the composer fills it. Each opens the index on first use.
  bool append_reply(const StoredReply& reply);
  bool write_reply(const StoredReply& reply);
  bool read_reply(int32_t n, StoredReply& reply);
  void mark_reply(int32_t n, bool on) { index_.mark(n, on); }
  bool is_reply_marked(int32_t n) const { return index_.is_marked(n); }
  int32_t reply_count() const { return index_.count(); }
  int32_t current_reply() const { return index_.current(); }

  // Compacts and closes the index; an emptied index goes (with its companion) unless file
  // requests or offline changes remain.
  bool close_reply_index();
  // Builds the reply packet from the directory the index was opened in this visit. False (the
  // replies and "info" staying for the next visit or the next start) when it could not be
  // built, and when the index was never opened (the old packet then stays as it is).
  bool pack_replies();
  // A reply was left after closing.
  bool replies_remain() const { return replies_remain_; }

 private:
  // QWK: a reply file in the reply directory becomes the index (and texts) again.
  bool qwk_reply_file_to_index();
  bool in_reply_dir(bool (ReplyPacket::*step)());
  bool do_unpack();
  bool do_pack();
  // Internet and SOUP: the outgoing mail of the remaining replies, written at closing into the
  // upload directory (Internet) or the reply directory (SOUP), and packed for upload.
  bool write_outgoing_mail();
  bool pack_outgoing_mail(const ArchiverCommand& command);

  ReplyPacketSetup setup_;
  ReplyFileNames names_;
  ReplyIndex index_;
  bool unpacked_ = false;
  bool adopted_ = false;
  bool opened_ = false;
  bool replies_remain_ = false;
  std::string refused_;
};

}  // namespace kelpo
