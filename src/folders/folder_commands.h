#pragma once
// The folder viewer's commands that the writing and capture code carries out. Each key has one
// call point here: the viewer prepares what the command needs and calls it, and keeps the
// folder up to date with the result.

#include <cstddef>
#include <string>

#include "packets/bluewave_records.h"
#include "reader/rfc_header_reader.h"

namespace kelpo {

// A message of a Mail-Received folder as a reply or forward starts from it.
struct FolderMessageSource {
  FtiRecord header;       // as it was saved from the packet
  int kind = 0;           // PacketType of the packet it came from
  const char* body = "";  // the message's body (after its header lines)
  std::size_t body_length = 0;
  bool utf8 = false;               // the body is UTF-8 (decoded), not code page 437
  RfcHeaderReader* rfc = nullptr;  // the entry's header lines; its reply mode is set
  AreaInfo area;                   // where the reply is written: the area-information list's record
};

// R: writes a reply to the message in `source.area`; true when a reply was stored.
bool compose_folder_reply(const FolderMessageSource& source);
// F: forwards the message; true when it was stored.
bool compose_folder_forward(const FolderMessageSource& source);

class ReceivedViewer;
// A: takes the sender's address from the message into the address book.
void capture_folder_address(ReceivedViewer& viewer);
// T: takes a line of the message as a tagline (only offered while the tagline file is used).
void capture_folder_tagline(ReceivedViewer& viewer);

// The viewer reaches the four commands through this table, which holds the call points above;
// tests put their own in to follow a command up to its call point. Returns the previous table.
struct FolderCommands {
  bool (*reply)(const FolderMessageSource&) = compose_folder_reply;
  bool (*forward)(const FolderMessageSource&) = compose_folder_forward;
  void (*capture_address)(ReceivedViewer&) = capture_folder_address;
  void (*capture_tagline)(ReceivedViewer&) = capture_folder_tagline;
};
FolderCommands set_folder_commands(const FolderCommands& commands);
const FolderCommands& folder_commands();

}  // namespace kelpo
