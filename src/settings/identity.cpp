/*
 * Supplies the program's fixed names and composes the tear line and tagline banner from them. A
 * kind number indexes three parallel tables, and the overloads without a kind use the live
 * settings record.
 */
#include "settings/identity.h"

#include <cstdio>
#include <cstring>

#include "settings/config_record.h"

namespace kelpo {

namespace {

constexpr const char* kShortNames[kPacketTypeCount] = {"BW", "QWK", "Int", "SOUP"};
constexpr const char* kLongNames[kPacketTypeCount] = {"Bluewave", "QWK", "Internet", "SOUP"};
constexpr const char* kProgramIds[kPacketTypeCount] = {"Kelpo", "Kelpo/QWK", "Kelpo", "Kelpo/SOUP"};

int valid_kind(int kind) {
  return kind >= 0 && kind < kPacketTypeCount ? kind : 0;
}

}  // namespace

const char* program_version() {
  return "1.20b";
}
const char* ini_version() {
  return "00014";
}
const char* program_banner() {
  return "Offline Mail Reader for Linux terminals";
}

const char* kind_short_name(int kind) {
  return kShortNames[valid_kind(kind)];
}
const char* kind_long_name(int kind) {
  return kLongNames[valid_kind(kind)];
}
const char* program_id(int kind) {
  return kProgramIds[valid_kind(kind)];
}
const char* program_id() {
  return program_id(config().packet_type);
}

const char* tear_line(int kind) {
  static char buffer[30];
  std::snprintf(buffer, sizeof buffer, "~~~ %s/%s", program_id(kind), program_version());
  return buffer;
}

const char* tear_line() {
  return tear_line(config().packet_type);
}

const char* tagline_banner(const char* tagline) {
  static char buffer[31];
  int length = std::snprintf(buffer, 30, "---\n \xFE %s %s \xFE ", "Kelpo", program_version());
  // snprintf returns the length it wanted, not what it wrote. The cap keeps the line feed and NUL
  // within indexes 29 and 30 of the 31 bytes.
  if (length > 29) length = 29;
  // The banner has 21 characters, 17 of them on its second line. A 63-character tagline fills
  // exactly 80 columns; with 64, 21 + 64 - 5 = 80 adds the line feed.
  if (tagline && length + static_cast<long>(std::strlen(tagline)) - 5 >= 80) {
    buffer[length] = '\n';
    buffer[length + 1] = '\0';
  }
  return buffer;
}

}  // namespace kelpo
