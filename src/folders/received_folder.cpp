#include "folders/received_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "settings/identity.h"
#include "storage/record_layout.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

std::string text_of(const char* at, std::size_t size) {
  return std::string(at, strnlen(at, size));
}

// A packet body as line-feed lines: Bluewave ends lines with CR (LF bytes are noise) and
// starts its text with one blank; QWK ends lines with byte 227. Trailing blanks and NULs of
// the text go.
std::string body_lines(const std::string& body, int kind) {
  std::size_t end = body.size();
  while (end > 0 && (body[end - 1] == ' ' || body[end - 1] == '\0')) --end;
  std::string out;
  out.reserve(end + 1);
  std::size_t start = 0;
  if (kind == kPacketBluewave && end > 0 && body[0] == ' ') start = 1;
  for (std::size_t i = start; i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(body[i]);
    if (kind == kPacketQwk) {
      out += c == 227 ? '\n' : static_cast<char>(c);
    } else if (c == '\r') {
      out += '\n';
    } else if (c != '\n') {
      out += static_cast<char>(c);
    }
  }
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

}  // namespace

ReceivedEntry received_entry(const FtiRecord& header, const std::string& body, int kind,
                             const std::string& area_title, const char* packet_base_name) {
  ReceivedEntry e;
  std::string article = std::string("X-Format:") + kind_long_name(kind) + "\n" +
                        "X-Title:" + area_title + "\n" +
                        "X-Board:" + (packet_base_name ? packet_base_name : "") + "\n";
  std::size_t head = article.size();
  if (kind == kPacketInternet || kind == kPacketSoup) {
    // The message exactly as the packet holds it, its own header part included.
    head += std::min<std::size_t>(header.origin_zone, body.size());
    article += body;
  } else {
    article += "From:" + text_of(header.from, sizeof header.from) + "\n";
    article += "To:" + text_of(header.to, sizeof header.to) + "\n";
    article += "Subject:" + text_of(header.subject, sizeof header.subject) + "\n";
    article += "Date:" + text_of(header.date, sizeof header.date) + "\n\n";
    head = article.size();
    article += body_lines(body, kind);
    e.after = "\n";
  }
  char batch[40];
  std::snprintf(batch, sizeof batch, "#! rnews %zu\n", article.size());
  e.entry = batch + article;
  e.header_length = static_cast<uint16_t>(std::min<std::size_t>(head + std::strlen(batch), 0xFFFF));
  return e;
}

int save_to_received(RecordFile& folder, const ReceivedMessage& m, const char* packet_base_name) {
  if (!folder.is_open() || m.text < 0) return 0;
  // The header comes from the packet: never more is read than the text file holds after the
  // offset.
  const int32_t file_bytes = file_length(m.text);
  const uint32_t available =
      file_bytes > 0 && m.header.text_offset < static_cast<uint32_t>(file_bytes)
          ? static_cast<uint32_t>(file_bytes) - m.header.text_offset
          : 0;
  const uint32_t length = std::min(m.header.text_length, available);
  std::string body(length, '\0');
  if (file_seek(m.text, static_cast<int32_t>(m.header.text_offset), 0) !=
      static_cast<int32_t>(m.header.text_offset))
    return 0;
  const int got = length ? file_read(m.text, body.data(), static_cast<int>(length)) : 0;
  body.resize(got > 0 ? static_cast<std::size_t>(got) : 0);

  const ReceivedEntry e = received_entry(m.header, body, m.kind, m.area_title, packet_base_name);
  uint8_t* r = folder.record();
  std::memset(r, 0, kReceivedRecordSize);
  fti_record_to_bytes(m.header, std::span<uint8_t, kFtiRecordSize>(r, kFtiRecordSize));
  put_le16(r + folder.format().number_at, static_cast<uint16_t>(folder.record_count() + 1));
  put_le16(r + kReceivedHeaderLengthAt, e.header_length);
  put_le16(r + kReceivedKindAt, static_cast<uint16_t>(m.kind));
  u4ncpy(reinterpret_cast<char*>(r + kReceivedBaseNameAt), packet_base_name ? packet_base_name : "",
         9);
  if (m.status) {
    r[kReceivedStatusAt] = m.status[0];
    r[kReceivedStatusAt + 1] = m.status[1];
  }
  if (m.kind == kPacketInternet || m.kind == kPacketSoup) {
    put_le16(r + kReceivedListMarkAt, 0xFFFF);
    put_le16(r + kReceivedListFlagsAt, static_cast<uint16_t>(get_le16(r + 182) & 1));
  }
  // Saves come in runs that end in a commit of the folder (save_listed_to_folder), which writes
  // the texts before the count: one wait for the disk per run, not one per message.
  if (!rf_append(folder, e.entry, e.after, {.commit = false})) return 0;
  // Marked only once it is stored: a failed save can be tried again.
  if (m.status) m.status[1] |= kXtiSavedBit;
  return 1;
}

}  // namespace kelpo
