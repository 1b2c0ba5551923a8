#pragma once
// D in the viewer: the files a message carries (MIME parts or uuencoded data) decoded by the
// MIME unpacker into a directory the user names.

#include <string>
#include <vector>

namespace kelpo {

class MessageViewer;

// The choice of decoder, the directory question, then the unpacker.
void decode_message(MessageViewer& viewer);

// The unpacker: "munpack" in the program directory, else the one on PATH ("" when neither).
std::string mime_unpacker_program();

// What one decoding run did.
struct DecodeResult {
  bool ran = false;                // the unpacker ran and reported success
  bool no_scratch = false;         // the scratch directory could not be made
  std::vector<std::string> files;  // the names given in the target directory, in order
  std::string failed;              // a decoded file that could not be put there ("" : none)
};

// Runs the unpacker on `message_file` in a scratch directory `scratch` (made afresh, below
// the current directory), then moves what it wrote into `target`. The unpacker's names never
// reach outside the scratch directory: only plain files it made directly there are taken,
// under their own names (a leading "." made "_"), never over a file in `target` (".1", ".2",
// ... added).
DecodeResult decode_file(const std::string& unpacker, const std::string& message_file,
                         const std::string& scratch, const std::string& target);

// The plain files of `scratch` moved into `target`; see decode_file.
std::vector<std::string> move_decoded_files(const std::string& scratch, const std::string& target,
                                            std::string* failed = nullptr);

}  // namespace kelpo
