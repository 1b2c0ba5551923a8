// kelpo-fuzz-seeds DIR: writes folder files through the program's own writers, for the seed
// corpus of the folder targets (fuzz/make-seeds.sh assembles them):
//   host.rdx/.rdt   a Mail-Received folder: a Bluewave, a QWK and an Internet message, the
//                   second flagged deleted
//   sent.idx/.dat   a Mail-Sent folder with two replies, the second flagged deleted
//   $$$$$$$$.rdx/.rdt  a received folder as a pack writes it, one message
//   DEMO.FTI/.DAT   the packet header record and text the messages came from
//   reply.1         the text of the replies

#include <cstdio>
#include <cstring>
#include <string>

#include "folders/received_folder.h"
#include "folders/sent_folder.h"
#include "packets/bluewave_records.h"
#include "settings/identity.h"
#include "storage/file_layer.h"
#include "storage/record_file.h"

using namespace kelpo;

namespace {

// Fills a header for the text at `offset` in DEMO.DAT. strcpy checks no lengths, so the strings
// must fit the record's fields.
FtiRecord header_of(const char* from, const char* to, const char* subject, uint32_t offset,
                    uint32_t length) {
  FtiRecord h;
  std::strcpy(h.from, from);
  std::strcpy(h.to, to);
  std::strcpy(h.subject, subject);
  std::strcpy(h.date, "05 Jan 24  10:00:00");
  h.text_offset = offset;
  h.text_length = length;
  return h;
}

bool write_file(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a short write, and a failure while
  // flushing counts too.
  return std::fclose(f) == 0 && ok;
}

// Reads record n, counted from 0, into the folder's buffer, sets the mark there and writes the
// record back; the read must come first, since the update stores what the buffer holds.
bool flag_deleted(RecordFile& folder, uint32_t n) {
  if (rf_read(folder, n) <= 0) return false;
  folder.set_deleted(true);
  return rf_update(folder, n) == 1;
}

}  // namespace

// Returns 1 at the first step that fails, leaving the files already written. DIR must exist, as
// nothing here creates it.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kelpo-fuzz-seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string bluewave = " Hello there\r\nSecond line  \r\n";
  // The literal is in two pieces because a hex escape takes every hex digit after it: joined, \xe3
  // would swallow the A of Another.
  const std::string qwk =
      "QWK line\xe3"
      "Another\xe3   ";
  const std::string internet = "From: a@example.org\nSubject: Hi\n\nInternet body\n";
  const std::string texts = bluewave + qwk + internet;
  if (!write_file(dir + "/DEMO.DAT", texts) ||
      !write_file(dir + "/reply.1", "A reply\r\nof two lines\r\n"))
    return 1;
  // Offsets follow the order of joining in `texts`: bluewave is 29 bytes and qwk 20, so the QWK
  // text starts at 29 and the Internet text at 49.
  const uint32_t at_qwk = static_cast<uint32_t>(bluewave.size());
  const uint32_t at_internet = at_qwk + static_cast<uint32_t>(qwk.size());
  FtiRecord internet_header = header_of("a@example.org", "b@example.org", "Hi", at_internet,
                                        static_cast<uint32_t>(internet.size()));
  internet_header.origin_zone = 34;  // its header lines
  struct Message {
    FtiRecord header;
    int kind;
  } const messages[] = {
      {header_of("Sysop", "Demo User", "Welcome", 0, at_qwk), kPacketBluewave},
      {header_of("SAM", "ALL", "Qwk news", at_qwk, static_cast<uint32_t>(qwk.size())), kPacketQwk},
      {internet_header, kPacketInternet},
  };
  {
    // Records go in the order of `messages`, each as kFtiRecordSize bytes, so record n of DEMO.FTI
    // describes text n of DEMO.DAT.
    std::string fti;
    for (const Message& m : messages) {
      uint8_t bytes[kFtiRecordSize];
      fti_record_to_bytes(m.header, bytes);
      fti.append(reinterpret_cast<const char*>(bytes), kFtiRecordSize);
    }
    if (!write_file(dir + "/DEMO.FTI", fti)) return 1;
  }

  const File text = File::open((dir + "/DEMO.DAT").c_str(), kOpenRead);
  if (!text) return 1;
  RecordFile received(FolderLayout::kReceived);
  RecordFile packed(FolderLayout::kReceived);
  if (!rf_create(received, dir + "/host", "Default") ||
      !rf_create(packed, dir + "/$$$$$$$$", "Default"))
    return 1;
  for (const Message& m : messages) {
    // Made anew for each message, because save_to_received marks the status of a message it saves;
    // a shared array would carry that mark into the next save.
    uint8_t status[2] = {0x01, 0x00};
    const ReceivedMessage message{.header = m.header,
                                  .status = status,
                                  .area_title = "General",
                                  .text = text.get(),
                                  .kind = m.kind};
    if (!save_to_received(received, message, "DEMO")) return 1;
  }
  uint8_t status[2] = {0, 0};
  // Only the first message goes into the packed folder. Record 1 of the received folder, the QWK
  // message, can be flagged only after the loop has saved it.
  if (!save_to_received(packed,
                        {.header = messages[0].header,
                         .status = status,
                         .area_title = "General",
                         .text = text.get(),
                         .kind = kPacketBluewave},
                        "DEMO") ||
      !flag_deleted(received, 1))
    return 1;
  rf_close(received);
  rf_close(packed);

  RecordFile sent(FolderLayout::kSent);
  if (!rf_create(sent, dir + "/sent", "Default")) return 1;
  const RfcIdentity identity{
      .address = "demo@example.org", .name = "Demo User", .kind = kPacketQwk, .attaching = {}};
  StoredReply reply;
  std::strcpy(reply.from, "Demo User");
  std::strcpy(reply.to, "Sam Sysop");
  std::strcpy(reply.subject, "Re: Welcome");
  std::strcpy(reply.text_file, "reply.1");
  std::strcpy(reply.area_tag, "1");
  reply.time_stamp = 820500000;
  if (!save_to_sent(sent, dir, reply, identity)) return 1;
  // The same reply is stored again with only the recipient changed, so record 1, the one flagged
  // deleted, is the reply to All.
  std::strcpy(reply.to, "All");
  if (!save_to_sent(sent, dir, reply, identity) || !flag_deleted(sent, 1)) return 1;
  rf_close(sent);
  return 0;
}
