#pragma once
// The Mail-Sent folder's viewer: one kept reply full-screen, stepping through the folder, with
// K (kill or revive) and W (write to a file).

#include <cstdint>

#include <string>

#include "folders/folder_viewer.h"

namespace kelpo {

// Messages this long or longer are loaded only in part.
inline constexpr uint32_t kSentViewTooLong = 65535;
inline constexpr uint32_t kSentViewLimit = 64510;

class SentViewer : public FolderViewer {
 public:
  explicit SentViewer(RecordFile& folder);

  void draw_header_block() override;
  KeyHandling view_key(KeyCode key) override;

 private:
  bool load(uint32_t n) override;
};

// "YY/MM/DD" of a Unix time, in local time.
std::string sent_date_text(uint32_t unix_time);

}  // namespace kelpo
