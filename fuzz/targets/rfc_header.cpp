// The RFC 822 header reader over a message's header block, with the digest fall-back reading
// the head message from a header file and a text file. Input: four bytes (the head's message
// number and the block length, little-endian), then the message text, the header file and the
// text file, apart by the file separator.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "packets/bluewave_records.h"
#include "reader/rfc_header_reader.h"
#include "storage/file_layer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kelpo;
  if (size < 4) return 0;
  const auto parts = fuzz::split_files(data + 4, size - 4, 3);
  auto& scratch = fuzz::Scratch::get();
  scratch.fresh();
  scratch.write("DEMO.FTI", parts[1]);
  scratch.write("DEMO.DAT", parts[2]);
  const Handle fti = file_open(scratch.file("DEMO.FTI").c_str(), kOpenRead);
  const Handle text = file_open(scratch.file("DEMO.DAT").c_str(), kOpenRead);

  FtiRecord header;
  header.origin_node = get_le16(data);
  header.origin_net = kRfcDigestPart;
  const std::string message(parts[0]);
  RfcHeaderReader reader;
  reader.set(message.data(), message.size(), get_le16(data + 2));
  if (fti > 0 && text > 0) reader.set_files(fti, text, kFtiRecordSize, header);

  std::string line;
  while (reader.next_line(line)) {
    if (line.size() > static_cast<std::size_t>(kRfcLineMax)) __builtin_trap();
  }
  static const char* const fields[] = {
      rfc_field::kFrom,       rfc_field::kSender,     rfc_field::kReplyTo,
      rfc_field::kErrorsTo,   rfc_field::kCc,         rfc_field::kTo,
      rfc_field::kNewsgroups, rfc_field::kFollowupTo, rfc_field::kReferences,
      rfc_field::kSubject,    rfc_field::kDate,       rfc_field::kMessageId,
      rfc_field::kReceived,   rfc_field::kInReplyTo,  rfc_field::kMimeVersion,
      rfc_field::kXTitle,     rfc_field::kXBoard};
  for (const char* field : fields) {
    const std::string value = reader.value(field);
    rfc_address_of(value.c_str());
  }
  for (int mode : {RfcHeaderReader::kReplyFrom, RfcHeaderReader::kReplySender,
                   RfcHeaderReader::kReplyReplyTo}) {
    reader.set_reply_mode(mode);
    reader.reply_address();
  }
  reader.address(rfc_field::kTo);
  reader.clear();
  if (fti > 0) file_close(fti);
  if (text > 0) file_close(text);
  scratch.fresh();
  return 0;
}
