#pragma once
// The Internet and SOUP side of kelpo-packetgen: Unix mailboxes, news batches and SOUP packets
// as a provider's mail and news programs leave them, with private mail, mailing lists, digests
// of the three kinds, bounces, "From " lines inside bodies and folded header lines.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace packetgen {

struct MailOptions {
  std::string kind;  // "internet" or "soup"
  std::string out;
  std::string name;
  std::string packet;  // default NAME.MBX (Internet) or NAME.ZIP (SOUP)
  uint64_t seed = 1;
  std::string user;
  std::string address;          // the user's address; default from the user's name
  int messages = 10;            // private messages; news articles per group
  int lists = 2;                // mailing lists
  int list_messages = 5;        // messages per list
  bool digests = false;         // a MIME, a classic and a listing digest of three parts each
  int bounces = 1;              // MAILER-DAEMON messages
  int newsgroups = -1;          // news areas (SOUP; default 2) or groups of a news batch (Internet)
  std::string format = "mbox";  // Internet: "mbox" or "rnews"
  char mail_mode = 'b';         // SOUP: the mail area's encoding, "b", "m" or "M"
  int body_lines = 0;           // lines of each body; 0: a few paragraphs
  std::string host_file;
  bool zip = true;
};

// Zips the files into `archive` with the zip program, by their bare names; false with a
// message on standard error.
bool zip_files(const std::filesystem::path& archive,
               const std::vector<std::filesystem::path>& paths);

// Writes the packet (or its files, without zip); false with a message on standard error.
bool write_mail_packet(const MailOptions& o);

}  // namespace packetgen
