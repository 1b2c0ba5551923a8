#pragma once
// File requests: the names of files the user asks the host to send. They travel in the reply
// packet's request file, a sequence of 13-byte records (a name of at most 12 characters,
// NUL-padded), and are edited as "freq.txt", one name per line.

#include <string>
#include <vector>

namespace kelpo {

constexpr int kRequestRecordSize = 13;
constexpr int kRequestNameLength = 12;

// The 13 bytes of a record holding `name`, cut to 12 characters.
std::string encode_request_record(const std::string& name);
// The name in a record: its text up to the first NUL.
std::string decode_request_record(const char* record);

// The name a marked new-files line asks for: its first 49 characters with leading and trailing
// blanks removed, cut to 12.
std::string file_request_name(const char* line);

// Appends one record per name to the request file, creating it when it does not exist. False
// when the file cannot be opened or a write falls short.
bool append_file_requests(const std::string& request_file, const std::vector<std::string>& names);

// The request file as text: every record a line (CR LF). A missing request file gives an empty
// text file. False when the text file cannot be written.
bool request_file_to_text(const std::string& request_file, const std::string& text_file);

// The request file made anew from the text file: each line without its leading and trailing
// blanks, empty lines skipped, cut to 12 characters. A missing text file gives an empty request
// file. The old request file is replaced only by a complete new one. False when it cannot be
// written (the old one is then kept).
bool text_to_request_file(const std::string& text_file, const std::string& request_file);

}  // namespace kelpo
