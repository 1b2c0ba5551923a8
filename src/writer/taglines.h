#pragma once
// Taglines: the one-line sayings appended at the end of a message. The list is the tagline
// file when it exists, else a built-in list; a file line "[external LABEL]COMMAND" is a
// manager entry that runs an outside tagline manager on the message instead.

#include <optional>
#include <string>
#include <vector>

#include "tui/text_buffer.h"
#include "writer/macro_context.h"

namespace kelpo {

inline constexpr int kTaglineMax = 150;      // a formatted tagline holds at most this much
inline constexpr int kTaglineLabelMax = 29;  // of a manager entry's label
inline constexpr int kTaglineFileMaxLines = 1000;

// A manager entry's label and command; nothing for an ordinary line.
struct ManagerEntry {
  std::string label;
  std::string command;
};
std::optional<ManagerEntry> manager_entry(const char* line);

// The line as it is appended: "... " + line, or for QWK the program line with the tagline;
// without `high_bit` every byte 254 becomes "*" and every other byte above 128 "X".
std::string format_tagline(const std::string& line, bool qwk, bool high_bit);

// The random start of a list of `lines`: the generator's number `drawn`, halved until it is
// below `lines`; 0 for lists of fewer than 3 lines.
int tagline_random_start(int drawn, int lines);

class TaglineList : public TextBuffer {
 public:
  // The tagline file when it exists (external), else the built-in list.
  void load(const std::string& path);
  void unload();
  bool external() const { return external_; }
  const std::string& path() const { return path_; }

  // The start position of the random choice, from the pseudo-random generator: halved until
  // it is below the number of lines; 0 for lists of fewer than 3 lines.
  int random_start() const;
  // The raw line at `n` (0-based).
  std::string line_at(int n);

  void place();
  void read_current_line(char* buffer, int size) override;
  void draw_border(int top, int left, int bottom, int right) override;
  void draw_row(int row, Attribute attr, int is_current) override;
  KeyHandling handle_key(KeyCode key) override;

 private:
  void search_builtin(bool ask);

  std::string path_;
  bool external_ = false;
  std::vector<std::string> builtin_;
  std::string builtin_search_;
};

// The run's list: loaded at start-up, released at the end.
TaglineList& run_taglines();
void load_run_taglines();
void release_run_taglines();
// `Disable_Tagline` as it was at start: the switch holds for the whole run.
void set_taglines_disabled(bool disabled);
bool taglines_disabled();

struct TaglineChoice {
  bool chosen = false;  // false: Esc
  std::string text;     // the formatted tagline, or a manager entry's command
  bool manager = false;
};
// Runs the list (a random start with `Tagline_Random`); Enter chooses, Esc gives nothing.
TaglineChoice choose_tagline(bool qwk);

// The outside manager on the message file: `command`, or `tagline_mgr` when it is empty.
// Returns 1 when a command was there to run, whatever it did; 0 otherwise.
int run_tagline_manager(const std::string& command, const std::string& message_path,
                        MacroContext& macros, bool qwk);

// Appends `line` to the message file: a trailing Ctrl+Z goes, CR LF when the file does not
// end with LF, then the line without a line end of its own.
bool append_tagline(const std::string& message_path, const std::string& line);

struct TaglineStepOptions {
  int packet_kind = 0;
  bool disabled = false;  // `Disable_Tagline` as it was at start
};
// After a message was written: the manager of `tagline_mgr`, or a tagline from the list
// (QWK: at least the program line), expanded when it holds "@", appended to the file.
void tagline_step(const std::string& message_path, MacroContext& macros,
                  const TaglineStepOptions& options);

// Viewer T: a line of a message becomes a tagline ("." and blanks in front removed). Only
// with the tagline file; true when it was added (a 220 Hz beep tells the user).
bool capture_tagline(const char* line);
// View Taglines: the list until Esc or Enter.
void view_taglines();
// Edit Taglines: the list lets go of the file, the editor runs on it, the list is loaded
// again.
void edit_taglines(const std::function<void(const char* path)>& editor);
// For "@quote.": the line at a random position (the current line of a list of fewer than 3).
std::string random_tagline();

}  // namespace kelpo
