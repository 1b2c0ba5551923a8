#pragma once
// What a host visit holds for its replies: the host's information file, loaded on entering
// (or when a first packet brings it), and the reply packet object made from it, finished and
// released at the end of the visit.

#include <string>

#include "packets/door_names.h"

#include "packetdir/reply_packet.h"

namespace kelpo {

// Loads the host's information file (host directory + host id + the kind's extension) when it
// exists: the information object, the other-door flag and `add_tear_line`. True when it exists.
bool load_host_information();
bool host_information_loaded();
bool host_made_by_other_door();

// Asks about an existing reply packet (retain, move to the Mail-Sent folder, or delete), then
// creates the visit's reply packet object. Replies an unfinished packing left for this host
// are taken over without asking; those of another host are packed first.
void check_existing_reply_packet();
// The Mail-Sent folder takes the replies of a reply packet; false when they were not taken.
bool move_replies_to_sent(const std::string& reply_packet);

// The visit's reply packet object; nullptr when the host has no information file.
ReplyPacket* host_reply_packet();
// At the end of the visit: a reply packet that was used is compacted and packed.
void finish_host_reply_packet();
void release_host_reply_packet();

// "new.inf" of the work directory, when a packet brought newer areas, replaces the host's
// information file (kept when the copy fails, so that the next visit still finds them).
void copy_back_new_information();

}  // namespace kelpo
