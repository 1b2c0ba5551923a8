/*
 * Holds the replaceable function through which a packet's reader is made, with PacketReader as the
 * default.
 */
#include "external/packet_list_reader.h"

#include "reader/packet_reader.h"

namespace kelpo {

namespace {

PacketReaderMaker reader_maker = make_packet_reader;

}  // namespace

std::unique_ptr<OpenedPacket> make_packet_reader(std::unique_ptr<MessageBase> base,
                                                 const std::string& packet_name) {
  return std::make_unique<PacketReader>(std::move(base), packet_name);
}

// Null selects the default maker, so the stored pointer stays callable; the returned one lets a
// caller restore it.
PacketReaderMaker set_packet_reader_maker(PacketReaderMaker maker) {
  const PacketReaderMaker previous = reader_maker;
  reader_maker = maker ? maker : make_packet_reader;
  return previous;
}

PacketReaderMaker packet_reader_maker() {
  return reader_maker;
}

}  // namespace kelpo
