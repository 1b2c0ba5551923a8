#pragma once
// The outbox: the replies written for the host and not yet packed (the records of the reply
// index with their text files in the reply directory). The user reads them, writes new ones,
// marks replies as killed, and from the reply viewer changes a reply's header, runs the spell
// checker, moves or cross-posts it to another area, prints it, writes it to a file or copies
// it to the Mail-Sent folder.

#include <cstdint>
#include <functional>
#include <string>

#include "packetdir/reply_packet.h"
#include "storage/record_file.h"
#include "tui/row_list_window.h"
#include "writer/reply_record.h"

namespace kelpo {

// What the outbox reaches above itself or beside it, installed by the shell at start-up; a key
// whose hook is missing does nothing.
struct OutboxHooks {
  std::function<bool()> compose_new;  // E, and an empty outbox: true when one was stored
  std::function<bool()> import_new;   // I
  std::function<int()> batch_import;  // B: the number of replies added
  std::function<bool(const char* path)> print_file;
  std::function<void()> sent_folder_list;    // F
  std::function<RecordFile*()> sent_folder;  // Alt-F: the visit's Mail-Sent folder
};
void set_outbox_hooks(OutboxHooks hooks);
const OutboxHooks& outbox_hooks();

// "MMM DD,YY hh:mm:ss" of a time stamp (seconds since 1970).
std::string reply_date_text(uint32_t stamp);

// A reply's text as the outbox shows it: for gateway mail the "To: " line and the empty line
// after it are taken off and the address kept.
struct ReplyText {
  std::string gateway_address;  // at most 72 characters
  std::string body;
};
ReplyText split_reply_text(const std::string& bytes, bool gateway);
// The text file as it is stored: the "To:" lines first when there is an address.
std::string joined_reply_text(const ReplyText& text);

// The text file of a stored reply in the reply directory; "" for a name that is not a plain
// file name (a damaged index never reaches outside the directory).
std::string reply_text_path(const char* text_file);

// The printed reply: the heading lines, then the text file unchanged.
struct PrintedReply {
  std::string area_description;
  int number = 0, total = 0;
  bool killed = false;
  const StoredReply* reply = nullptr;
  std::string gateway_address;
  std::string text;  // the text file's bytes
};
std::string printed_reply_text(const PrintedReply& p);

class Outbox : public RowListWindow {
 public:
  explicit Outbox(ReplyPacket& packet);

  // With no reply yet a new message is composed first; the list opens when one was stored.
  void show();
  // Appends a record to the reply index and makes it current.
  bool store(const ReplyRecord& record);
  bool store(const StoredReply& reply);

  ReplyPacket& packet() { return packet_; }
  int kind() const { return packet_.kind(); }
  bool rfc() const;
  // The area's description for an area tag ("E-mail" or the newsgroups for SOUP as given).
  std::string area_description(const char* tag);

  void draw_title() override;
  void draw_border(int top, int left, int bottom, int right) override;
  KeyHandling handle_key(KeyCode key) override;
  void draw_row(int row, Attribute attr, int is_current) override;

 private:
  void place();
  void refresh_count(int current);
  void view_replies();

  ReplyPacket& packet_;
};

// View/Edit New Messages: the visit's outbox.
void run_outbox();

}  // namespace kelpo
