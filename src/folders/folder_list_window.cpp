/*
 * Shows a folder's records as a list with a bar and acts on the record under it. browse() runs the
 * list; a run that ends on a key other than Esc opens the viewer, and the record number the viewer
 * returns places the bar again. The base class here handles the keys, the title and the course of
 * a pack, while the derived classes supply the rows, the viewer and the wording of the report.
 * They all work through the folder's one current record, so each use of a record starts by reading
 * it.
 */
#include "folders/folder_list_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "folders/received_folder.h"
#include "folders/received_viewer.h"
#include "folders/sent_folder.h"
#include "folders/sent_viewer.h"
#include "reader/message_index.h"
#include "storage/record_layout.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"

namespace kelpo {

namespace {

constexpr Attribute kNormalAttr = 0x2F;
constexpr Attribute kBarAttr = 0x70;
constexpr Attribute kThirdAttr = 0x0C;
constexpr const char kNoRecord[] = "         << No record found! >>";
constexpr const char kAskPack[] = "Do you really want to remove killed records;from the folder";

// Text is cut at the width or at the end of the line, whichever comes first, so a row keeps its 80
// columns whatever the fields hold.
void put_at(std::string& line, std::size_t column, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width && i < text.size() && column + i < line.size(); ++i)
    line[column + i] = text[i];
}

// A stored field that fills its whole size has no closing NUL, so the search for its end stops at
// size.
std::string field(const uint8_t* record, int at, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(record + at);
  return std::string(text, strnlen(text, size));
}

}  // namespace

FolderListWindow::FolderListWindow(RecordFile& folder, std::string folder_dir, int margin)
    : folder_(folder), folder_dir_(std::move(folder_dir)) {
  init_as_list(5, margin, screen_last_row() - 5, screen_last_col() - margin);
  set_colors(kNormalAttr, kBarAttr, kThirdAttr);
  place_bar(0);
}

const char* FolderListWindow::description() const {
  return folder_.description()[0] ? folder_.description() : "Default";
}

// The bar on `row`, with the rows shown so that the last page is full where it can be.
void FolderListWindow::place_bar(int row) {
  const int count = static_cast<int>(folder_.record_count());
  set_list_size(count, row);
  const int n = std::max(current(), 0);
  // The bar's record goes on the window's last row unless it is near the start. With 100 records
  // and 15 rows, record 50 gives first 36 and puts the bar 14 rows below the top; record 5 gives
  // first 0 and puts the bar 5 rows down.
  const int first = std::clamp(n - (window_height() - 1), 0, std::max(0, count - window_height()));
  set_bar_row(top() + n - std::min(first, n));
}

void FolderListWindow::browse() {
  SavedScreen screen;
  while (run() != key::kEsc) {
    if (!has_current()) continue;
    place_bar(static_cast<int>(view(static_cast<uint32_t>(current()))));
  }
}

void FolderListWindow::draw_row(int row, Attribute attr, int is_current) {
  (void)is_current;
  if (folder_.record_count() == 0) {
    draw_row_text(row, row == top() ? kNoRecord : "", attr);
    return;
  }
  draw_row_text(row, row_text().c_str(), attr);
}

void FolderListWindow::draw_title() {
  const int row = outer_top() + 1;
  char text[200];
  std::snprintf(text, sizeof text, title_format(), description());
  fill_region(row, left(), row, right(), normal_attr(), ' ');
  put_field(row, left(), text, normal_attr(), window_width());
  std::snprintf(text, sizeof text, "(Count : %u)", static_cast<unsigned>(folder_.record_count()));
  // Ends in the window's last column: "(Count : 12)" has 12 characters, so with right() at 77 it
  // starts at 66.
  put_text(row, right() + 1 - static_cast<int>(std::strlen(text)), text, normal_attr());
  put_repeated(row + 1, left(), "\xC4", window_width(), normal_attr());
}

void FolderListWindow::draw_border(int top_row, int left_col, int bottom_row, int right_col) {
  cast_box_shadow(top_row, left_col, bottom_row, right_col);
}

void FolderListWindow::toggle_deleted() {
  // The read makes this record the current one; the flag and the update below would otherwise work
  // on whatever record was read last.
  if (!has_current() || rf_read(folder_, static_cast<uint32_t>(current())) <= 0) return;
  folder_.set_deleted(!folder_.deleted());
  rf_update(folder_, static_cast<uint32_t>(current()));
  draw_line(1);
}

void FolderListWindow::pack() {
  if (!ask_yes_no(kAskPack, kAlertAttr)) return;
  PackResult result;
  {
    // This block ends before the result is reported, so the waiting notice is gone and the list is
    // back when the report appears.
    SavedScreen screen;
    message_box("Packing Messages, Please wait...", kNoticeAttr);
    screen_flush();
    result = rf_pack(folder_, folder_dir_);
  }
  if (result.replaced) {
    // Record numbers may have changed once killed records are gone, so the bar starts over at the
    // first record and the count is taken afresh.
    place_bar(0);
    draw_window();
    refresh(1);
  }
  if (result.unreadable > 0) {
    // Packing would drop them: the folder is left as it is, so that nothing is lost.
    char text[256];  // room for the longest description
    std::snprintf(text, sizeof text,
                  "%u records of the folder can not be read;the folder is not packed - %s",
                  static_cast<unsigned>(result.unreadable), description());
    show_message(text);
    return;
  }
  show_message(pack_report(result).c_str());
}

KeyHandling FolderListWindow::handle_key(KeyCode key) {
  switch (key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key) {
    case 'K':
      toggle_deleted();
      return KeyHandling::kHandled;
    case 'P':
      pack();
      return KeyHandling::kHandled;
    case key::kEnter:
      // Enter on a record is passed on, which lets browse() open the viewer; in an empty list it
      // is swallowed here.
      return has_current() ? KeyHandling::kIgnored : KeyHandling::kHandled;
    default:
      return KeyHandling::kIgnored;
  }
}

// --- Mail-Received ---

std::string ReceivedListWindow::row_text() {
  std::string line(80, ' ');
  if (!has_current() || rf_read(folder(), static_cast<uint32_t>(current())) <= 0) return line;
  const uint8_t* r = folder().record();
  // A killed record shows '-' even when it was replied to, as both marks share column 0.
  if (folder().deleted())
    line[0] = '-';
  else if (r[kReceivedStatusAt] & kReceivedRepliedBit)
    line[0] = 'A';
  // The date as the packet stored it, cut to its column.
  put_at(line, 2, field(r, 144, 20), 10);
  put_at(line, 15, field(r, 0, 36), 20);
  put_at(line, 36, field(r, 36, 36), 20);
  put_at(line, 57, subject_without_re(field(r, 72, 72).c_str()), 20);
  return line;
}

uint32_t ReceivedListWindow::view(uint32_t n) {
  ReceivedViewer viewer(folder());
  return viewer.view(n);
}

std::string ReceivedListWindow::pack_report(const PackResult& result) const {
  char text[200];
  if (result.replaced)
    std::snprintf(text, sizeof text, " %u records retained, %u records removed ",
                  static_cast<unsigned>(result.retained), static_cast<unsigned>(result.removed));
  else
    std::snprintf(text, sizeof text, "No record has removed from the folder - %s", description());
  return text;
}

// --- Mail-Sent ---

std::string SentListWindow::row_text() {
  std::string line(80, ' ');
  if (!has_current() || rf_read(folder(), static_cast<uint32_t>(current())) <= 0) return line;
  const uint8_t* r = folder().record();
  if (folder().deleted()) line[0] = '-';
  put_at(line, 1, sent_date_text(get_le32(r + kSentTimeAt)), 8);
  put_at(line, 12, field(r, kSentToAt, 36), 36);
  // Column 49 plus 31 characters reaches column 79, the last of the row.
  put_at(line, 49, field(r, kSentSubjectAt, 72), 31);
  return line;
}

uint32_t SentListWindow::view(uint32_t n) {
  SentViewer viewer(folder());
  return viewer.view(n);
}

std::string SentListWindow::pack_report(const PackResult& result) const {
  char text[256];  // room for the longest description
  if (!result.replaced)
    // A sent folder is always replaced; a pack that failed keeps it as it was.
    std::snprintf(text, sizeof text, "No record has removed from the folder - %s", description());
  else
    std::snprintf(text, sizeof text, "%u replies retained, %u replies removed",
                  static_cast<unsigned>(result.retained), static_cast<unsigned>(result.removed));
  return text;
}

}  // namespace kelpo
