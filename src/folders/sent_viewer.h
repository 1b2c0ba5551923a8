#pragma once
// The Mail-Sent folder's viewer: one kept reply full-screen, stepping through the folder, with
// K (kill or revive) and W (write to a file).

#include <cstdint>

#include "folders/folder_entry.h"
#include "reader/shown_text.h"
#include "reader/text_page_view.h"
#include "storage/record_file.h"

namespace kelpo {

// Messages this long or longer are loaded only in part.
inline constexpr uint32_t kSentViewTooLong = 65535;
inline constexpr uint32_t kSentViewLimit = 64510;

class SentViewer : public TextPageView {
 public:
  explicit SentViewer(RecordFile& folder) : folder_(folder) {}

  // Views from record `n` until Esc; the record it ended on.
  uint32_t view(uint32_t n);

  void draw_header_block();
  KeyHandling view_key(KeyCode key) override;

 private:
  bool load(uint32_t n);
  void toggle_deleted();
  void draw_deleted_mark();

  RecordFile& folder_;
  uint32_t n_ = 0;
  LoadedEntry entry_;
  ShownText shown_;  // the entry as shown: decoded while decoding is on
};

// "YY/MM/DD" of a Unix time, in local time.
std::string sent_date_text(uint32_t unix_time);

}  // namespace kelpo
