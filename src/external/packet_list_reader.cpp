#include "external/packet_list_reader.h"

#include "shell/commands.h"

namespace kelpo {

namespace {

// Stands in until the reading windows take the base: the packet is opened and kept, and
// reading it says that it cannot be read yet.
class BaseOnlyReader : public OpenedPacket {
 public:
  explicit BaseOnlyReader(std::unique_ptr<MessageBase> base) : base_(std::move(base)) {}
  MessageBase& base() override { return *base_; }
  void read() override { not_available_yet(); }

 private:
  std::unique_ptr<MessageBase> base_;
};

PacketReaderMaker reader_maker = make_packet_reader;

}  // namespace

std::unique_ptr<OpenedPacket> make_packet_reader(std::unique_ptr<MessageBase> base,
                                                 const std::string& packet_name) {
  (void)packet_name;
  return std::make_unique<BaseOnlyReader>(std::move(base));
}

PacketReaderMaker set_packet_reader_maker(PacketReaderMaker maker) {
  const PacketReaderMaker previous = reader_maker;
  reader_maker = maker ? maker : make_packet_reader;
  return previous;
}

PacketReaderMaker packet_reader_maker() {
  return reader_maker;
}

}  // namespace kelpo
