#pragma once
// The program's identity texts: version, per-kind names, the tear line and the tagline banner.
// Each returns a static buffer that the next call of the same function overwrites.

namespace kelpo {

// The packet kinds, numbered as everywhere in the program and its files.
enum PacketType : int {
  kPacketBluewave = 0,
  kPacketQwk = 1,
  kPacketInternet = 2,
  kPacketSoup = 3,
};
constexpr int kPacketTypeCount = 4;

const char* program_version();  // "1.20b"
const char* ini_version();      // the `ver_num` a settings file must hold
const char* program_banner();   // the one-line banner of the usage text and the exit screen

// A kind outside 0-3 is taken as Bluewave.
const char* kind_short_name(int kind);
const char* kind_long_name(int kind);
const char* program_id(int kind);
const char* program_id();  // of the current kind (the settings record's `packet_type`)

// "~~~ " + program_id + "/" + program_version, at most 29 characters.
const char* tear_line(int kind);
const char* tear_line();

// "---\n \xFE Kelpo 1.20b \xFE "; a line feed follows when the tagline would reach column 80.
// `tagline` may be nullptr (no tagline given).
const char* tagline_banner(const char* tagline);

}  // namespace kelpo
