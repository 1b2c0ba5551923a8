#pragma once
// Converting an unpacked packet: checking and converting its files by kind, so that every kind
// ends as the same Bluewave file set named after the packet's base name NAME: NAME.inf,
// NAME.mix, NAME.fti and the text file (NAME.dat; "messages.dat" for QWK). No screen: the
// caller shows the progress and tells the user why a conversion failed.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelpo {

struct ConfigRecord;
struct InfHeader;

// Why a conversion ended.
enum class ConvertResult {
  kDone,
  kMissingControlDat,
  kMissingMessagesDat,
  kControlDatFailed,   // control.dat could not be converted (a full disk or a damaged file)
  kMessagesDatFailed,  // messages.dat could not be indexed
  kNotThisKind,        // the result files are missing: not a packet of the kind
  kEmptyFiles,         // NAME.inf is empty
  kInfWriteFailed,     // NAME.inf of an Internet or SOUP packet could not be written
  kIndexCreateFailed,  // a mailbox's header file could not be created
  kIndexWriteFailed,   // a mailbox's header file could not be written whole
  kGroupingFailed,     // a mailbox's lists could not be written
  kNoInternetMail,     // a mailbox without a single message
  kAreaFileFailed,     // a SOUP area's entry could not be written back to NAME.mix
};

// The text the user is shown for a failed conversion of a packet of `kind`.
std::string convert_failure_message(ConvertResult result, int kind);

// What the conversion reports while it runs: `start` once the long part begins, `step` once
// per message converted, `notice` when a packet holds more than can be read (the default
// shows a message box).
struct ConvertProgress {
  std::function<void()> start;
  std::function<void()> step;
  std::function<void(const char*)> notice;
};

// What a conversion found out on its way, for the opening that follows it.
struct ConvertFindings {
  // The offsets in NAME.fti of the personal messages' records, in order, when the conversion
  // looked at every header (QWK); otherwise not known.
  bool personal_known = false;
  std::vector<uint32_t> personal;
};

// Converts the packet unpacked into the current directory for `kind` and checks that the file
// set is whole. `settings` gives the user's aliases that mark personal mail.
ConvertResult convert_packet_dir(int kind, const std::string& base_name,
                                 const ConfigRecord& settings, const ConvertProgress& progress,
                                 ConvertFindings* findings = nullptr);

// Notes the archiver in NAME.inf's header, so that replies and later openings know it.
void record_archiver_slot(const std::string& inf_path, int archiver);

// The text file of the packet's file set.
std::string packet_text_file(const char* base_name, int kind);

// The new-files list of the packet in `work_dir`: the first file matching "newfiles.*", else
// "newfiles.dat" for QWK and "newfiles.bw" for the other kinds, joined to the directory.
std::string new_files_list_path(const std::string& work_dir, int kind);

// The bulletin mask list: "blt*.*" and the new-files list (SOUP: "info", "list" and "areas"),
// then each reader file the header names, every item with the work directory's path.
std::string bulletin_mask_list(const std::string& work_dir, int kind, const InfHeader& header);

}  // namespace kelpo
