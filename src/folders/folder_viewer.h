#pragma once
// What the Mail-Received and Mail-Sent viewers share: one record of a folder full-screen under
// the folder's header block, Right and Left stepping through the records, and the killed mark.

#include <cstdint>

#include "folders/folder_entry.h"
#include "reader/shown_text.h"
#include "reader/text_page_view.h"
#include "storage/record_file.h"

namespace kelpo {

class FolderViewer : public TextPageView {
 public:
  // Views from record `n` until Esc; the record it ended on.
  uint32_t view(uint32_t n);

  virtual void draw_header_block() = 0;

 protected:
  // `status`: the viewer's status line; entries of `too_long` bytes or more are loaded in part.
  FolderViewer(RecordFile& folder, const char* status, uint32_t too_long)
      : folder_(folder), status_(status), too_long_(too_long) {}

  // Reads record `n` and shows its text; false when the record cannot be read.
  virtual bool load(uint32_t n) = 0;
  void toggle_deleted();
  void draw_deleted_mark();

  RecordFile& folder_;
  uint32_t n_ = 0;
  LoadedEntry entry_;
  ShownText shown_;  // the entry as shown: decoded while decoding is on

 private:
  const char* status_;
  uint32_t too_long_;
};

}  // namespace kelpo
