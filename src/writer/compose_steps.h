#pragma once
// The steps of composing that other parts of the writer fill in, each one call, and the store
// that takes a finished message (the reply packet of the host visit, installed from above).
//
// A signature or tagline the user leaves with Esc adds nothing; neither is ever in the way of
// storing a reply.

#include <functional>
#include <optional>

#include "packets/reply_index_layout.h"
#include "storage/file_layer.h"
#include "writer/header_forms.h"
#include "writer/macro_context.h"
#include "writer/reply_record.h"

namespace kelpo {

// Where composing stores its messages: the host visit's reply packet, installed by the shell
// (the reply packet lives above the writer). Each answers false, after telling the user, when
// the reply was not stored.
struct ReplyStore {
  // Readies the reply directory before a message file is made there: its first use unpacks
  // the replies of an earlier visit into it (and empties it first).
  std::function<bool()> open;
  std::function<bool(const StoredReply&)> append;
  std::function<bool(const StoredReply&)> write;  // rewrites the current record
};
void set_reply_store(ReplyStore store);
const ReplyStore& reply_store();

// The outbox takes a finished message: stores it as a new record of the reply index. For
// Bluewave and QWK the record's Internet address is what the outbox shows for a gateway reply.
// False when it was not stored (no store installed says so).
bool outbox_store(const ReplyRecord& record);
// The reply directory is ready for a new message file; false, after telling the user, when
// no message can be stored.
bool open_reply_store();

// Appends a signature block of `signature_path` (the template's "Signature") to the open
// message file; nothing when the path names no file.
void append_signature(Handle message_file, MacroContext& macros, const char* signature_path);

// After a message was stored: the tagline manager or a tagline from the list, appended to
// the message file at `message_path`.
void tagline_step(const char* message_path, MacroContext& macros);

// What the header forms reach: the help library (through the shell) and the address book.
HeaderFormHooks header_form_hooks();

}  // namespace kelpo
