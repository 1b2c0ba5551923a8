// The Mail-Received and Mail-Sent folders over records they did not write. Input: one option
// byte, then the received folder's index and text files, a packet message (its 186-byte
// header record, then the packet's text file), a reply index and the text of its reply
// "reply.1", apart by the file separator.
//
// Every stored received record is read as the folder viewer reads it (the entry, its header
// lines through the RFC header reader); the message is saved into the folder; the reply index
// is imported into a sent folder; both folders are closed and opened again.
// Option bits: 0-1 the packet kind of the message; 2-3 the host kind of the sent folder.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "folders/received_folder.h"
#include "folders/sent_folder.h"
#include "fuzz_support.h"
#include "packets/bluewave_records.h"
#include "reader/rfc_header_reader.h"
#include "storage/file_layer.h"
#include "storage/record_file.h"
#include "storage/record_layout.h"

namespace {

constexpr uint32_t kRecordsRead = 256;
// The viewer loads at most this much of an entry, and reads its header lines from at most
// 4096 bytes of it.
constexpr int kEntryLoaded = 31742;
constexpr std::size_t kHeaderRead = 4096;

void read_like_the_viewer(kelpo::RecordFile& folder) {
  using namespace kelpo;
  std::vector<char> entry(kEntryLoaded + 1);
  for (uint32_t n = 0; n < folder.record_count() && n < kRecordsRead; ++n) {
    if (rf_read(folder, n) <= 0) continue;
    const int got = rf_read_text(folder, entry.data(), kEntryLoaded);
    const std::size_t header =
        std::min<std::size_t>({get_le16(folder.record() + kReceivedHeaderLengthAt), kHeaderRead,
                               static_cast<std::size_t>(got)});
    RfcHeaderReader reader;
    reader.set(entry.data(), static_cast<std::size_t>(got), header);
    for (const char* field : {"X-Title:", "X-Board:", rfc_field::kDate, rfc_field::kFrom,
                              rfc_field::kTo, rfc_field::kSubject})
      reader.value(field);
    std::string line;
    while (reader.next_line(line)) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kelpo;
  if (size < 1) return 0;
  const uint8_t options = data[0];
  const auto parts = fuzz::split_files(data + 1, size - 1, 5);
  auto& scratch = fuzz::Scratch::get();
  scratch.fresh();
  scratch.write("host.rdx", parts[0]);
  scratch.write("host.rdt", parts[1]);
  const std::string_view message = parts[2];
  const std::size_t head = std::min<std::size_t>(message.size(), kFtiRecordSize);
  scratch.write("DEMO.DAT", message.substr(head));
  scratch.write("DEMO.upl", parts[3]);
  scratch.write("reply.1", parts[4]);
  const std::string received_name = scratch.file("host");
  const std::string sent_name = scratch.file("sent");

  {
    RecordFile received(FolderLayout::kReceived);
    // A folder that cannot be opened is made anew, as the program does; then the message
    // goes into an empty one.
    if (!rf_open(received, received_name)) {
      scratch.write("fresh.rdt", "");
      if (!rf_create(received, scratch.file("fresh"), "Default")) __builtin_trap();
    }
    read_like_the_viewer(received);

    uint8_t header_bytes[kFtiRecordSize] = {};
    std::copy(message.begin(), message.begin() + static_cast<std::ptrdiff_t>(head), header_bytes);
    const File text = File::open(scratch.file("DEMO.DAT").c_str(), kOpenRead);
    uint8_t status[2] = {0, 0};
    ReceivedMessage m{.header = fti_record_from_bytes(header_bytes),
                      .status = status,
                      .area_title = "Demo area",
                      .text = text.get(),
                      .kind = options & 3};
    const uint32_t before = received.record_count();
    const int saved = save_to_received(received, m, "DEMO");
    if (saved != (received.record_count() == before + 1 ? 1 : 0)) __builtin_trap();
    if (saved != ((status[1] & kXtiSavedBit) ? 1 : 0)) __builtin_trap();
    read_like_the_viewer(received);

    const std::string name = received.name();
    const uint32_t count = received.record_count();
    rf_close(received);
    if (!rf_open(received, name) || received.record_count() != count) __builtin_trap();
  }
  {
    RecordFile sent(FolderLayout::kSent);
    if (!rf_create(sent, sent_name, "Default")) __builtin_trap();
    const RfcIdentity identity{.append_from_line = (options & 16) != 0,
                               .address = "demo@example.org",
                               .name = "Demo User",
                               .kind = (options >> 2) & 3,
                               .attaching = {}};
    const int stored = import_reply_index(sent, scratch.path(), scratch.file("DEMO.upl"), identity);
    if (stored < 0 || static_cast<uint32_t>(stored) != sent.record_count()) __builtin_trap();
    std::vector<char> text(4096);
    for (uint32_t n = 0; n < sent.record_count(); ++n) {
      if (rf_read(sent, n) <= 0) __builtin_trap();
      rf_read_text(sent, text.data(), static_cast<int>(text.size()));
    }
    rf_close(sent);
    if (!rf_open(sent, sent_name) || sent.record_count() != static_cast<uint32_t>(stored))
      __builtin_trap();
  }
  scratch.fresh();
  return 0;
}
