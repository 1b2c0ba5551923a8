#pragma once
// How the packet list makes the reader of a packet it opened.

#include <memory>
#include <string>

#include "reader/opened_packet.h"

namespace kelpo {

// The packet list builds its readers through this maker, make_packet_reader unless another
// is installed (tests read packets without the reading windows). Returns the previous one.
using PacketReaderMaker = std::unique_ptr<OpenedPacket> (*)(std::unique_ptr<MessageBase> base,
                                                            const std::string& packet_name);
PacketReaderMaker set_packet_reader_maker(PacketReaderMaker maker);
PacketReaderMaker packet_reader_maker();

}  // namespace kelpo
