#include "folders/folder_export.h"

#include <cstring>

#include "settings/config_record.h"
#include "settings/program_files.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"
#include "tui/file_prompt.h"

namespace kelpo {

namespace {

constexpr int kNameSize = 70;
char last_name[kNameSize + 1] = {};

void starting_name(char* name) {
  const ConfigRecord& c = config();
  if (c.Incoming_Export_File[0]) {
    // The setting wins: the prompt always starts from it.
    last_name[0] = '\0';
    u4ncpy(name, c.Incoming_Export_File, kNameSize + 1);
  } else if (last_name[0]) {
    u4ncpy(name, last_name, kNameSize + 1);
  } else {
    const std::string dir = start_dir().empty() ? std::string(".") : start_dir();
    u4ncpy(name, (dir + "/*.*").c_str(), kNameSize + 1);
  }
}

}  // namespace

bool write_folder_message(const std::string& text) {
  char name[kNameSize + 1] = {};
  starting_name(name);
  FilePromptOptions options;
  options.start = name;
  // The current directory is the work directory, which is wiped: a bare name means the
  // user's own directory.
  options.relative_to = start_dir();
  const std::string path = write_with_file_prompt(
      options, [&text](Handle h) { return write_bytes(h, text.data(), text.size()); });
  if (path.empty()) return false;
  u4ncpy(last_name, path.c_str(), sizeof last_name);
  return true;
}

}  // namespace kelpo
