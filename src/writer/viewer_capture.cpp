/*
 * Takes text from a message on screen and stores it as a tagline or an address book entry. A
 * tagline is one picked line handed to the run's list. An address starts from the message's own
 * sender, goes through a form that can call back for more lines of the message, and is stored only
 * after the user confirms.
 */
#include "writer/viewer_capture.h"

#include <cstring>

#include "reader/line_capture.h"
#include "reader/message_viewer.h"
#include "reader/rfc_header_view.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "writer/address_book.h"
#include "writer/taglines.h"

namespace kelpo {

namespace {

bool rfc_kind(int kind) {
  return kind == kPacketInternet || kind == kPacketSoup;
}

// H of an Internet capture: the value of a line chosen in the header view.
std::optional<std::string> header_value(RfcHeaderReader& rfc) {
  std::string value;
  // Without header text the view is not opened, and the form gets nothing.
  if (!rfc.text() || !show_rfc_header(rfc.text(), rfc.block_length(), &value))
    return std::nullopt;
  return value;
}

}  // namespace

void capture_tagline_on(TextPageView& viewer) {
  // load keeps its path even for a missing file, so an empty path means that the list was not
  // loaded yet.
  if (run_taglines().path().empty()) load_run_taglines();
  std::string line;
  if (take_line(viewer, line)) capture_tagline(line.c_str());
}

void capture_tagline_from(MessageViewer& viewer) {
  capture_tagline_on(viewer);
}

void capture_address_on(TextPageView& viewer, const FtiRecord& h, RfcHeaderReader& rfc) {
  const int kind = viewer.packet_kind();
  CaptureTexts texts;
  // The length is bounded because a name may fill the whole field without a zero byte.
  texts.name = std::string(h.from, strnlen(h.from, sizeof h.from));
  texts.address =
      rfc_kind(kind) ? rfc.address(rfc_field::kFrom) : std::string(viewer.origin_address());
  bool internet = rfc_kind(kind);
  if (!internet)
    internet = ask_choice(" Capture : I) Internet , F) Fidonet ", "IF", kAlertAttr) == 'I';
  // It holds references to locals of this function, so the form may call it only while it runs.
  const CaptureFill fill = [&](int) -> std::optional<std::string> {
    // The line is taken on the message itself; the form comes back afterwards.
    SavedScreen form;
    std::string line;
    if (internet) {
      const KeyCode from =
          ask_choice(" Please choose : H) Header, M) Message body, Q) Quit", "HMQ", kAlertAttr);
      if (from == 'H') return header_value(rfc);
      if (from != 'M') return std::nullopt;
    }
    if (!take_line(viewer, line)) return std::nullopt;
    return line;
  };
  // The form may have emptied the address, and an entry without one is not stored.
  if (!address_capture_form(internet, texts, fill) || texts.address.empty()) return;
  if (ask_yes_no("Save this entry to the address book", kAlertAttr) != 1) return;
  add_to_address_book(address_entry_line(texts.name, texts.address, internet), texts.remarks);
}

void capture_address_from(MessageViewer& viewer) {
  capture_address_on(viewer, viewer.header(), viewer.rfc());
}

}  // namespace kelpo
