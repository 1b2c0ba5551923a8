#pragma once
// A message being written as the reply index stores it, and back: the composer fills the
// stored record from its ReplyRecord, the outbox turns stored records into ReplyRecords to
// change them.

#include "packets/reply_index_layout.h"
#include "writer/reply_record.h"

namespace kelpo {

// Bluewave and QWK keep the Fidonet destination as numbers (with the net-mail marks) and
// mark gateway mail; Internet and SOUP keep the Internet address and the header texts.
StoredReply stored_reply_of(const ReplyRecord& record, int kind);
// The reverse; a destination zone comes back as "zone:net/node" (".point" when there is one).
ReplyRecord reply_record_of(const StoredReply& stored, int kind);

}  // namespace kelpo
