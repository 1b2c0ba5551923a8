#pragma once
// Writing a message: a reply to the message being read, a forward of it, a new message (also
// one addressed to the sender of the message being read) and a new message whose body is an
// imported text file. Each ends as a "KPXXXXXX" text file in the reply directory and a record
// the outbox stores in the reply index.

#include <cstddef>
#include <string>

#include "packets/bluewave_records.h"
#include "writer/reply_record.h"

namespace kelpo {

class RfcHeaderReader;

// The message a reply, a forward or an addressed new message starts from.
struct ReplySource {
  const FtiRecord* header = nullptr;
  const AreaInfo* area = nullptr;  // its area; none takes the first area of the host
  const char* text = nullptr;      // its text for quoting or forwarding; none: a new message
  std::size_t length = 0;
  bool utf8 = false;                   // the text is UTF-8 (decoded), not code page 437
  std::string origin_address;          // of its origin line, as the viewer found it
  RfcHeaderReader* headers = nullptr;  // its RFC 822 header block (Internet and SOUP)
};

struct PrepareOptions {
  bool import = false;   // the body is a text file the user picks
  bool forward = false;  // a forward: the source text unquoted, no "Re: " question of quoting
};

// Builds the record from the source message (addresses, subject, area, the originating-area
// line) and composes it. True when a message was stored.
bool prepare_reply(const ReplySource& source, const PrepareOptions& options = {});

struct ComposeOptions {
  bool import = false;
  bool forward = false;
  bool news = false;                   // a news article or follow-up (SOUP)
  RfcHeaderReader* headers = nullptr;  // the source message's header block
};

// The whole flow of writing one message. Without a record a new, unaddressed message is
// written in an area the user picks. True when a message was stored.
bool compose(ReplyRecord* record, const ComposeOptions& options = {});

// The reading windows' writing keys (installed as their compose hook).
struct ComposeRequest;
bool compose_for_reader(const ComposeRequest& request);

// A new message's record for the area: the user's login name (its alias where the area wants
// one), the area's tag and number, private unless the area is public only; Bluewave and QWK
// echo mail goes to "ALL", and QWK mail is never private.
ReplyRecord new_message_record(const AreaInfo& area, int packet_kind);

// The kind of Fidonet message, asked where the area allows several; kQuit ends composing.
enum class MailKind { kEcho, kNetmail, kInternet, kQuit };
MailKind choose_mail_kind(const AreaInfo& area, int packet_kind);

// The record's References for a follow-up: the source's References, a folded line end and
// its Message-Id; an identifier left incomplete by the field's width is dropped.
std::string follow_up_references(const std::string& references, const std::string& message_id,
                                 std::size_t size);

}  // namespace kelpo
