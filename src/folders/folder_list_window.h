#pragma once
// The folders' list windows: one row per record, Enter views the record under the bar (the
// list comes back on the record the viewer ended on), K kills or revives it, P packs the
// folder. The Mail-Received and the Mail-Sent lists differ in their rows, titles, viewers and
// what a pack reports.

#include <cstdint>
#include <string>

#include "storage/record_file.h"
#include "tui/row_list_window.h"

namespace kelpo {

class FolderListWindow : public RowListWindow {
 public:
  // `folder_dir`: where a pack writes its new files. Columns `left`, `right` from the screen's
  // edges.
  FolderListWindow(RecordFile& folder, std::string folder_dir, int margin);

  // The list until Esc, on a saved screen.
  void browse();
  void pack();

  // The row of the current record (80 columns).
  virtual std::string row_text() = 0;

  void draw_title() override;
  void draw_border(int top, int left, int bottom, int right) override;
  KeyHandling handle_key(KeyCode key) override;
  void draw_row(int row, Attribute attr, int is_current) override;

 protected:
  RecordFile& folder() { return folder_; }
  const char* description() const;

 private:
  virtual const char* title_format() const = 0;
  // Runs the viewer from record n; the record it ended on.
  virtual uint32_t view(uint32_t n) = 0;
  virtual std::string pack_report(const PackResult& result) const = 0;
  void toggle_deleted();
  void place_bar(int row);

  RecordFile& folder_;
  std::string folder_dir_;
};

class ReceivedListWindow : public FolderListWindow {
 public:
  ReceivedListWindow(RecordFile& folder, std::string folder_dir)
      : FolderListWindow(folder, std::move(folder_dir), 2) {}
  std::string row_text() override;

 private:
  const char* title_format() const override { return " << Mail-Received Folder (%s) >> "; }
  uint32_t view(uint32_t n) override;
  std::string pack_report(const PackResult& result) const override;
};

class SentListWindow : public FolderListWindow {
 public:
  SentListWindow(RecordFile& folder, std::string folder_dir)
      : FolderListWindow(folder, std::move(folder_dir), 4) {}
  std::string row_text() override;

 private:
  const char* title_format() const override { return " << Mail-Sent Folder (%s) >> "; }
  uint32_t view(uint32_t n) override;
  std::string pack_report(const PackResult& result) const override;
};

}  // namespace kelpo
