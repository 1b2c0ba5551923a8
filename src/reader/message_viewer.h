#pragma once
// MessageViewer: one message full-screen. The header block on rows 1 to 5, the text below it
// in a TextPageView, and the reader's command keys. The viewer steps through the list it was
// started from (the message list, the personal list, a search result) and reports when the
// user stepped past either end, so that the reading loop can go on in the next area.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "packets/bluewave_records.h"
#include "reader/rfc_header_reader.h"
#include "reader/shown_text.h"
#include "reader/text_page_view.h"
#include "storage/file_layer.h"

namespace kelpo {

class MessageBase;

// What the viewer needs of the list it steps through; the message list window implements it.
class MessageSequence {
 public:
  virtual ~MessageSequence() = default;
  virtual int message_position() const = 0;  // 0-based row of the bar
  virtual int message_total() const = 0;     // rows of the list
  // Offset in the header file of the message under the bar.
  virtual uint32_t message_header_offset() const = 0;
  // Moves the bar one row down (+1) or up (-1); false when there is no such row.
  virtual bool step_message(int direction) = 0;
};

// How MessageViewer::view ended.
enum class ViewEnd {
  kPastLast,     // stepped past the last message
  kBeforeFirst,  // stepped before the first
  kLeft,         // Esc or Ins, or the message could not be loaded
};

class MessageViewer : public TextPageView {
 public:
  explicit MessageViewer(MessageBase* base = nullptr);
  ~MessageViewer() override;

  void set_base(MessageBase* base) { base_ = base; }
  MessageBase* base() const { return base_; }

  // The viewing loop, from the message under the list's bar, until the user leaves it or
  // steps past either end. The screen is put back as it was.
  ViewEnd view(MessageSequence& list);

  // Writes the printable header of the current message (CR LF line ends); 1 when all was
  // written.
  int header_to_file(Handle file);

  // The current message.
  const FtiRecord& header() const { return header_; }
  uint32_t header_offset() const { return header_offset_; }
  uint8_t* xti() const { return xti_; }  // its two status bytes
  const char* message_text() const { return text_buffer_.data(); }
  std::size_t message_length() const { return text_size_; }
  // The text as shown: decoded (UTF-8) unless decoding is off or the raw view is on.
  const ShownText& shown() const { return shown_; }
  bool raw_view() const { return raw_view_; }
  RfcHeaderReader& rfc() { return rfc_; }
  MessageSequence* list() const { return list_; }
  // The area the current message belongs to: where replies and saved copies go.
  AreaInfo area() const;
  // The area's description as the area list shows it.
  const char* area_description(char* out, std::size_t size) const;

  // Redraws the header block and the status line (after marks change or a reply is stored).
  void draw_header_block();
  void show_view_status();

  KeyHandling view_key(KeyCode key) override;

 private:
  // Partial: memory ran short; damaged: the text file ends before the message does.
  enum LoadResult { kLoadFailed, kLoadPartial, kLoadDamaged, kLoadComplete };
  bool read_current_header();
  LoadResult load_text();
  // Makes the shown text from the loaded one and hands it to the view.
  void show_text();
  // A header field as the header block shows it, `width` columns.
  // `pad` fills the width with blanks, as the subject is drawn.
  void draw_field(int row, int col, std::string_view stored, Attribute attr, int width, bool pad);
  void toggle_mark(uint8_t mask);
  // R, F, E and I: a reply, a forward, a new message or an imported one from this message.
  // True when a message was stored.
  bool write_message(KeyCode key);

  MessageBase* base_ = nullptr;
  MessageSequence* list_ = nullptr;
  FtiRecord header_{};
  uint32_t header_offset_ = 0;
  uint8_t* xti_ = nullptr;
  uint8_t spare_xti_[2] = {};  // stands in when no base gives status bytes
  std::vector<char> text_buffer_ = std::vector<char>(1, '\0');
  std::size_t text_size_ = 0;
  RfcHeaderReader rfc_;
  ShownText shown_;
  bool raw_view_ = false;  // the stored bytes, toggled by O
  int kind_ = 0;
};

}  // namespace kelpo
