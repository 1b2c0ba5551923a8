#include "writer/viewer_capture.h"

#include <cstring>

#include "reader/line_capture.h"
#include "reader/message_viewer.h"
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

// H of an Internet capture: a line of the header block; the value after its first ":".
std::optional<std::string> header_value(MessageViewer& viewer) {
  RfcHeaderReader& rfc = viewer.rfc();
  if (!rfc.text() || rfc.block_length() == 0) return std::nullopt;
  TextPageView headers;
  headers.init(viewer.top(), viewer.left(), viewer.bottom(), viewer.right(), config().msg_kludge,
               0x70, config().msg_kludge);
  headers.set_packet_kind(viewer.packet_kind());
  headers.set_text(rfc.text(), rfc.block_length(), 0);
  headers.draw_page();
  std::string line;
  if (!take_line(headers, line)) return std::nullopt;
  const std::size_t colon = line.find(':');
  std::string value = colon == std::string::npos ? line : line.substr(colon + 1);
  value.erase(0, value.find_first_not_of(" \t"));
  return value;
}

}  // namespace

void capture_tagline_from(MessageViewer& viewer) {
  if (run_taglines().path().empty()) load_run_taglines();
  std::string line;
  if (take_line(viewer, line)) capture_tagline(line.c_str());
}

void capture_address_from(MessageViewer& viewer) {
  const int kind = viewer.packet_kind();
  const FtiRecord& h = viewer.header();
  CaptureTexts texts;
  texts.name = std::string(h.from, strnlen(h.from, sizeof h.from));
  texts.address = rfc_kind(kind) ? viewer.rfc().address(rfc_field::kFrom)
                                 : std::string(viewer.origin_address());
  bool internet = rfc_kind(kind);
  if (!internet)
    internet = ask_choice(" Capture : I) Internet , F) Fidonet ", "IF", kAlertAttr) == 'I';
  const CaptureFill fill = [&](int) -> std::optional<std::string> {
    // The line is taken on the message itself; the form comes back afterwards.
    SavedScreen form;
    std::string line;
    if (internet) {
      const KeyCode from =
          ask_choice(" Please choose : H) Header, M) Message body, Q) Quit", "HMQ", kAlertAttr);
      if (from == 'H') return header_value(viewer);
      if (from != 'M') return std::nullopt;
    }
    if (!take_line(viewer, line)) return std::nullopt;
    return line;
  };
  if (!address_capture_form(internet, texts, fill) || texts.address.empty()) return;
  if (ask_yes_no("Save this entry to the address book", kAlertAttr) != 1) return;
  add_to_address_book(address_entry_line(texts.name, texts.address, internet), texts.remarks);
}

}  // namespace kelpo
