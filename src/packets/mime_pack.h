#pragma once
// The MIME packing component: one complete MIME message (RFC 2045 multipart/mixed) holding a
// description text and an attached file, base64-encoded with its MD5 content digest. Built with
// GMime; files are read and written through the file layer.

#include <string>

namespace kelpo {

struct MimePacking {
  std::string subject;
  std::string description_file;  // the text part
  std::string output_file;       // receives the message: its header lines, a blank line, parts
  std::string attachment_file;
};

// True when the output file was written whole.
bool mime_pack(const MimePacking& job);

}  // namespace kelpo
