/*
 * Holds the replaceable function that builds packet readers; installing null restores
 * make_packet_reader, so callers never get a null maker.
 */
#include "packetdir/packet_list_reader.h"

namespace kelpo {

namespace {

PacketReaderMaker reader_maker = make_packet_reader;

}  // namespace

PacketReaderMaker set_packet_reader_maker(PacketReaderMaker maker) {
  const PacketReaderMaker previous = reader_maker;
  reader_maker = maker ? maker : make_packet_reader;
  return previous;
}

PacketReaderMaker packet_reader_maker() {
  return reader_maker;
}

}  // namespace kelpo
