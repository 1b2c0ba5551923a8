#pragma once
// The outbox changes stored replies through the header forms, which edit ReplyRecords: a
// stored record becomes a ReplyRecord and back, with the fields the reply index keeps.

#include "packets/reply_index_layout.h"
#include "writer/reply_record.h"

namespace kelpo {

// Bluewave and QWK keep the Fidonet destination as numbers (with the net-mail marks) and mark
// mail for the Internet gateway; Internet and SOUP keep the Internet address and the header
// texts from the Cc field on.
StoredReply outbox_stored_reply(const ReplyRecord& record, int kind);
// A destination zone comes back as "zone:net/node" (".point" when there is one). The Internet
// address of gateway mail is not in the record (the text file's first line holds it).
ReplyRecord outbox_reply_record(const StoredReply& stored, int kind);

}  // namespace kelpo
