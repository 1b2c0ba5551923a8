/*
 * Turns one text file into several replies for one area. The user picks the area, fills in a
 * header form that serves as the pattern for the whole batch, and then picks the file. The file is
 * split at its subject lines, and each piece gets its own text file and a copy of the pattern
 * record, which goes to the outbox. A failure ends the run, but the messages stored before it
 * remain and are counted in the result.
 */
#include "writer/batch_import.h"

#include <cstring>

#include "platform/clock.h"
#include "reader/area_config_list.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"
#include "tui/file_picker.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "tui/screen.h"
#include "writer/compose.h"
#include "writer/compose_steps.h"
#include "writer/header_forms.h"
#include "writer/message_file.h"

namespace kelpo {

namespace {

constexpr std::size_t kSubjectLimit = 89;

// The line without leading blanks starts with `tag`, letter case ignored.
bool starts_with_tag(const std::string& line, const char* tag) {
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  const std::size_t n = std::strlen(tag);
  if (line.size() - start < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (lower_map[static_cast<unsigned char>(line[start + i])] !=
        lower_map[static_cast<unsigned char>(tag[i])])
      return false;
  return true;
}

// Call only after starts_with_tag has accepted the line: the position of the first non-blank is
// used unchecked. "  #Subj:  Hello" with the tag "#subj:" gives "Hello".
std::string rest_after_tag(const std::string& line, const char* tag) {
  std::string rest = line.substr(line.find_first_not_of(" \t") + std::strlen(tag));
  const std::size_t start = rest.find_first_not_of(" \t");
  rest = start == std::string::npos ? std::string() : rest.substr(start);
  if (rest.size() > kSubjectLimit) rest.resize(kSubjectLimit);
  return rest;
}

KeyCode batch_header_form(ReplyRecord& r, const AreaInfo& area) {
  const ConfigRecord& c = config();
  const HeaderFormHooks hooks = header_form_hooks();
  if (c.packet_type == kPacketSoup) return news_form(r, area, 8, hooks);
  if (c.packet_type == kPacketInternet) return internet_mail_form(r, area, 9, hooks);
  FidonetFormOptions options;
  options.packet_kind = c.packet_type;
  options.qwk_echo = c.packet_type == kPacketQwk;
  return fidonet_form(r, area, options, hooks);
}

}  // namespace

// Text before the first subject line joins the first message, because only a second subject opens
// a new one. "x", "#subj:A", "y", "#subj:B" gives A with the lines x and y, and B without text.
// "#to:" lines are dropped, and line ends come out as CR LF whichever of LF or CR LF the file
// used.
std::vector<BatchMessage> split_batch_messages(const std::string& bytes) {
  std::vector<BatchMessage> messages(1);
  bool subject_taken = false;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (starts_with_tag(line, "#subj:")) {
      if (subject_taken) messages.emplace_back();
      messages.back().subject = rest_after_tag(line, "#subj:");
      subject_taken = true;
    } else if (!starts_with_tag(line, "#to:")) {
      messages.back().text += line + "\r\n";
    }
  }
  // Takes away the starting message when the input was empty, and also a last subject line with
  // nothing after it.
  if (messages.back().subject.empty() && messages.back().text.empty()) messages.pop_back();
  return messages;
}

int batch_import() {
  const ConfigRecord& c = config();
  AreaConfigList& list = host_area_list();
  if (!open_reply_store() || list.pick_area() != key::kEnter) return 0;
  const AreaInfo area = list.current_record();
  ReplyRecord form = new_message_record(area, c.packet_type);
  form.time_stamp = static_cast<uint32_t>(epoch_of_local(local_time_now()));
  {
    // The inner block ends the saved screen before the file picker opens.
    SavedScreen screen;
    if (batch_header_form(form, area) == key::kEsc) return 0;
  }

  std::string mask = start_dir();
  if (mask.empty() || mask.back() != '/') mask += '/';
  mask += "*.*";
  KeyCode key = 0;
  const std::string chosen = pick_file(mask.c_str(), &key);
  if (key == key::kEsc) return 0;
  std::string bytes;
  if (key != key::kEnter || !file_exists(chosen.c_str(), 0) || !read_message_file(chosen, bytes)) {
    show_message("File not found, Press any key Please...");
    return 0;
  }

  int added = 0;
  for (const BatchMessage& m : split_batch_messages(bytes)) {
    MessageFile file = create_message_file(program_files().reply_work_dir);
    if (!file.file) {
      show_message("File creation error...");
      break;
    }
    // A short write counts as a failure, and so does an error that shows only on closing.
    const bool written =
        file_write(file.file.get(), m.text.data(), static_cast<int>(m.text.size())) ==
            static_cast<int>(m.text.size()) &&
        file.file.close();
    // A fresh copy for each message keeps one subject from carrying over to the next; a message
    // without its own subject takes the one from the form.
    ReplyRecord r = form;
    if (!m.subject.empty()) u4ncpy(r.subject, m.subject.c_str(), sizeof r.subject);
    u4ncpy(r.text_file, file.name.c_str(), sizeof r.text_file);
    if (!written) {
      file_delete(file.path.c_str());
      show_message("File creation error...");
      break;
    }
    const int row = screen_last_row() / 2;
    fill_region(row, 0, row, screen_last_col(), 0x70, ' ');
    put_field(row, 1, r.subject, 0x70, 78);
    // The batch file still holds what was not stored.
    if (!outbox_store(r)) {
      // No stored record refers to this text file, so it is removed before the loop ends.
      file_delete(file.path.c_str());
      break;
    }
    ++added;
  }
  return added;
}

}  // namespace kelpo
