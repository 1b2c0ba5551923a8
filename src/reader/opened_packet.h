#pragma once
// The packet being read: the packet list keeps one for the packet opened last (the current
// packet) and hands it to the reading windows each time the user picks it.

#include <memory>
#include <string>

#include "packets/message_base.h"

namespace kelpo {

class OpenedPacket {
 public:
  virtual ~OpenedPacket() = default;
  virtual MessageBase& base() = 0;
  // Runs the reading windows over the base until the user leaves the packet.
  virtual void read() = 0;
};

// Builds the reader of a packet whose message base loaded successfully (`packet_name`: the
// packet's file name). Everything the reader keeps between reads lives in the object.
std::unique_ptr<OpenedPacket> make_packet_reader(std::unique_ptr<MessageBase> base,
                                                 const std::string& packet_name);

}  // namespace kelpo
