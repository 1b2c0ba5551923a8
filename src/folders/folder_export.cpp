#include "folders/folder_export.h"

#include <cstring>

#include "settings/config_record.h"
#include "settings/program_files.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"
#include "tui/file_picker.h"
#include "tui/prompts.h"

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

bool write_all(Handle h, const std::string& text) {
  const int n = static_cast<int>(text.size());
  return n == 0 || file_write(h, text.data(), n) == n;
}

}  // namespace

bool write_folder_message(const std::string& text) {
  char name[kNameSize + 1] = {};
  starting_name(name);
  for (;;) {
    if (ask_file_name(name, sizeof name, 1) != key::kEnter) return false;
    trim_both(name, name);
    if (!name[0]) return false;
    bool replace = false;
    if (file_exists(name, 0)) {
      const KeyCode answer =
          ask_choice("File already exists, [Enter] to Append, O)verwrite", nullptr, kAlertAttr);
      if (answer == key::kEsc) continue;
      replace = answer == 'O' || answer == 'o';
    }
    bool ok;
    if (replace) {
      // The old file stays whole until the new one is complete.
      ok = file_replace_with(name, text.data(), static_cast<int>(text.size()));
    } else {
      File out = file_exists(name, 0) ? File::open(name, kOpenReadWrite) : File::create(name, 0);
      ok = out && file_seek(out.get(), 0, 2) >= 0 && write_all(out.get(), text);
    }
    if (!ok) {
      show_message((std::string("Error in opening file ") + name).c_str());
      return false;
    }
    u4ncpy(last_name, name, sizeof last_name);
    return true;
  }
}

}  // namespace kelpo
