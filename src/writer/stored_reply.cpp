#include "writer/stored_reply.h"

#include <cstdio>
#include <cstring>

#include "settings/identity.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

bool is_rfc_kind(int kind) {
  return kind == kPacketInternet || kind == kPacketSoup;
}

}  // namespace

FidoNumbers parse_fido_address(const char* text) {
  FidoNumbers a;
  if (!text) return a;
  while (*text && (*text < '0' || *text > '9')) ++text;
  auto number = [&text]() {
    unsigned long n = 0;
    for (; *text >= '0' && *text <= '9'; ++text) n = n < 0xFFFF ? n * 10 + (*text - '0') : n;
    return static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n);
  };
  a.zone = number();
  if (*text == ':') ++text, a.net = number();
  if (*text == '/') ++text, a.node = number();
  if (*text == '.') ++text, a.point = number();
  return a;
}

StoredReply stored_reply_of(const ReplyRecord& record, int kind) {
  StoredReply s;
  // The index limits the names to the host's length; the subject keeps its terminator.
  u4ncpy(s.from, record.from, sizeof s.from);
  u4ncpy(s.to, record.to, sizeof s.to);
  u4ncpy(s.subject, record.subject, sizeof s.subject);
  const bool destination = !is_rfc_kind(kind) && !is_blank(record.fido_address);
  if (destination) {
    const FidoNumbers a = parse_fido_address(record.fido_address);
    s.dest_zone = a.zone;
    s.dest_net = a.net;
    s.dest_node = a.node;
    s.dest_point = a.point;
    s.flags |= kReplyNetmail;
    s.more_flags |= kReplyNetmailMore;
    if (!is_blank(record.internet_address)) s.gateway = 1;
  }
  if (record.is_private) s.flags |= kReplyPrivate;
  s.time_stamp = record.time_stamp;
  s.reply_to = record.source_number;
  u4ncpy(s.text_file, record.text_file, sizeof s.text_file);
  u4ncpy(s.area_tag, record.area_tag, sizeof s.area_tag);
  s.area_flags = record.area_flags;
  if (is_rfc_kind(kind)) {
    u4ncpy(s.internet_address, record.internet_address, sizeof s.internet_address);
    reply_texts_to_bytes(record, std::span<uint8_t, kReplyStoredTextsSize>(s.internet_texts));
  }
  return s;
}

ReplyRecord reply_record_of(const StoredReply& stored, int kind) {
  ReplyRecord r;
  u4ncpy(r.from, stored.from, sizeof r.from);
  u4ncpy(r.to, stored.to, sizeof r.to);
  u4ncpy(r.subject, stored.subject, sizeof r.subject);
  if (stored.dest_zone != 0) {
    if (stored.dest_point != 0)
      std::snprintf(r.fido_address, sizeof r.fido_address, "%u:%u/%u.%u", stored.dest_zone,
                    stored.dest_net, stored.dest_node, stored.dest_point);
    else
      std::snprintf(r.fido_address, sizeof r.fido_address, "%u:%u/%u", stored.dest_zone,
                    stored.dest_net, stored.dest_node);
  }
  r.is_private = (stored.flags & kReplyPrivate) ? 1 : 0;
  r.time_stamp = stored.time_stamp;
  r.source_number = static_cast<uint16_t>(stored.reply_to);
  u4ncpy(r.text_file, stored.text_file, sizeof r.text_file);
  u4ncpy(r.area_tag, stored.area_tag, sizeof r.area_tag);
  r.area_flags = stored.area_flags;
  if (is_rfc_kind(kind)) {
    u4ncpy(r.internet_address, stored.internet_address, sizeof r.internet_address);
    reply_texts_from_bytes(stored.internet_texts, r);
  }
  return r;
}

}  // namespace kelpo
