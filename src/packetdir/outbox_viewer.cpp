// The reply viewer of the outbox: one reply with its header block, and the commands that
// change, move, cross-post, print, write or file it.
#include <cstdio>
#include <cstring>

#include "external/runner.h"
#include "folders/sent_folder.h"
#include "packetdir/outbox.h"
#include "packets/area_info_file.h"
#include "platform/clock.h"
#include "reader/area_config_list.h"
#include "reader/shown_text.h"
#include "reader/text_page_view.h"
#include "settings/config_record.h"
#include "settings/formats.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"
#include "tui/file_picker.h"
#include "tui/file_prompt.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "tui/shell_hooks.h"
#include "tui/text_viewer.h"
#include "writer/compose.h"
#include "writer/header_forms.h"
#include "writer/kept_text_file.h"
#include "writer/message_file.h"
#include "writer/stored_reply.h"

namespace kelpo {

namespace {

// "\x10" and "\x11" are the arrows right and left of code page 437.
constexpr char kViewStatus[] =
    " ~F1~-Help,^C-Chg,^S-Spell,^M-Move,^X-Cross,^K-Kill,^\x10 Next,^\x11 Prev,^W-Write,^V-View,"
    "~Esc~";
constexpr uint8_t kHeaderFill = 0xB0;  // ░
// The header block takes rows 0 to 5, so the text starts right below it.
constexpr int kTextTop = 6;

// Kept outside the viewer, so the name outlasts one visit to it.
std::string last_written;  // V shows the file W wrote last

std::string field(const char* text, std::size_t size) {
  return std::string(text, strnlen(text, size));
}

// The field is made as wide as the cut text: 50 characters with width 36 take 36 columns, 5
// characters take 5.
void put_limited(int row, int col, const std::string& text, Attribute attr, int width) {
  put_field(row, col, text.substr(0, static_cast<std::size_t>(width)).c_str(), attr,
            static_cast<int>(std::min<std::size_t>(text.size(), static_cast<std::size_t>(width))));
}

bool write_file_whole(const std::string& path, const std::string& bytes) {
  return file_replace_with(path.c_str(), bytes.data(), static_cast<int>(bytes.size()));
}

// The tear line the program appended, with the line end before it.
bool take_off_tear_line(std::string& body, int kind) {
  // Works on a copy, so the body is unchanged when there is no tear line. "Hi", a line end and the
  // tear line give "Hi"; empty lines above the tear line stay, because only one line end is taken
  // off.
  const std::string tear = tear_line(kind);
  std::string end = body;
  while (!end.empty() && (end.back() == '\n' || end.back() == '\r')) end.pop_back();
  // The size is tested first, since the unsigned subtraction would wrap for a body shorter than
  // the tear line.
  if (end.size() < tear.size() || end.compare(end.size() - tear.size(), tear.size(), tear) != 0)
    return false;
  end.resize(end.size() - tear.size());
  if (!end.empty() && end.back() == '\n') end.pop_back();
  if (!end.empty() && end.back() == '\r') end.pop_back();
  body = end;
  return true;
}

void put_tear_line_back(std::string& body, int kind) {
  // Trailing line ends and the DOS end-of-file byte 0x1A go first, so the tear line follows the
  // text directly and does not land behind an end mark.
  while (!body.empty() && (body.back() == '\n' || body.back() == '\r' || body.back() == 0x1A))
    body.pop_back();
  body += "\r\n";
  body += tear_line(kind);
}

// What the outbox does not edit stays as the composer wrote it: the reserved bytes, and the
// number of the message answered (32 bits here, where the header forms' record keeps 16).
void keep_unedited(const StoredReply& from, StoredReply& to) {
  // Takes its values from the record as it was before the change, so it must run before reply_ is
  // read again or replaced.
  to.reply_to = from.reply_to;
  std::memcpy(to.reserved_200, from.reserved_200, sizeof to.reserved_200);
  std::memcpy(to.reserved_215, from.reserved_215, sizeof to.reserved_215);
}

HeaderFormHooks form_hooks() {
  HeaderFormHooks h;
  h.help = [](const char* topic) { shell_view_help_topic(topic, " Help "); };
  return h;
}

// The caller decides what counts as echo mail: change_header goes by the net-mail flag of the
// reply, move_to_area by the chosen mail kind and the QWK format.
FidonetFormOptions fidonet_options(int kind, bool gateway, bool echo) {
  FidonetFormOptions o;
  o.packet_kind = kind;
  o.gateway = gateway;
  o.qwk_echo = echo;
  o.gateway_name = config().To;
  o.gateway_address = config().Address;
  return o;
}

// Holds one reply at a time: load() fills the index, the record and the split text together, and
// view_replies uses the same object for each reply it steps to. Commands edit a converted copy of
// the record, so leaving a form with Esc changes nothing. After a command has written the text
// file, text_ must be brought up to date, because the header block and later commands use it.
class ReplyViewer : public TextPageView {
 public:
  explicit ReplyViewer(Outbox& box) : box_(box) {}

  bool load(int n);
  void draw_header_block();
  KeyHandling view_key(KeyCode key) override;

 private:
  // The gateway mark counts only where the packet is not an Internet one; there the text file has
  // no "To: " heading to split off.
  bool gateway() const { return !box_.rfc() && reply_.gateway; }
  AreaInfo area_of(const char* tag) const;
  std::string path() const { return reply_text_path(reply_.text_file); }
  bool reload_text();
  // Takes the tear line and the gateway lines off, runs `command` on the text file, and
  // puts them back; a trailing line end the program left goes.
  void run_on_text(const char* command, bool swap);
  void change_header();
  void spell_check();
  void move_to_area(bool cross);
  void print();
  void write_to_file();
  void save_to_sent_folder();
  std::string printed() const;

  Outbox& box_;
  // Counted from 0; the screen and the printout show n_ + 1.
  int n_ = 0;
  StoredReply reply_{};
  // The body still contains the tear line, so writing it back joined with the address keeps that
  // line.
  ReplyText text_;
};

// An area missing from the list is replaced by one made of the tag and the flags stored with the
// reply, so the header form can still be opened.
AreaInfo ReplyViewer::area_of(const char* tag) const {
  AreaInfo area;
  if (!host_area_list().info().record_by_tag(tag, area)) {
    u4ncpy(area.echo_tag, tag, sizeof area.echo_tag);
    area.area_flags = reply_.area_flags;
  }
  return area;
}

// The record is read first because the text file's name comes from it. Only an unreadable index
// record makes this fail.
bool ReplyViewer::load(int n) {
  if (!box_.packet().read_reply(n, reply_)) return false;
  n_ = n;
  return reload_text();
}

bool ReplyViewer::reload_text() {
  std::string bytes;
  const std::string p = path();
  // A missing text file shows as an empty text, so the reply can still be viewed, marked or moved.
  if (p.empty() || !read_text_file(p, bytes)) bytes.clear();
  text_ = split_reply_text(bytes, gateway());
  set_packet_kind(box_.kind());
  set_header_block(false);
  // Editors here write UTF-8; what is not UTF-8 still shows through code page 437.
  set_utf8(decoding_on());
  set_text(text_.body.c_str(), text_.body.size(), 0);
  return true;
}

void ReplyViewer::draw_header_block() {
  const ConfigRecord& c = config();
  const Attribute frame = static_cast<Attribute>(c.hdr_frame);
  const Attribute value = static_cast<Attribute>(c.hdr_text);
  const int last_col = screen_last_col();
  OffscreenFrame offscreen;
  fill_region(0, 0, 4, last_col, frame, ' ');
  fill_region(5, 0, 5, last_col, frame, kHeaderFill);
  const bool rfc = box_.rfc();
  // The converted record supplies what the stored one does not hold as separate text: the
  // newsgroups, the attached file and the written-out Fidonet address.
  const ReplyRecord record = reply_record_of(reply_, box_.kind());
  const bool news = rfc && record.newsgroups[0];

  put_text(0, 0, "  Area : ", ui_colors.header_label);
  std::string description = box_.area_description(reply_.area_tag);
  if (box_.kind() == kPacketSoup)
    description = news ? field(record.newsgroups, sizeof record.newsgroups) : "E-mail";
  put_field(0, 9, description.c_str(), 0x70, 71);
  put_text(0, 72, "(Reply)", frame);
  char buf[120];
  if (gateway()) {
    std::snprintf(buf, sizeof buf, "(Internet, UUCP -> %s)", c.Address);
    // Written after the area description, so it covers whatever part of it reaches column 39.
    put_text(0, 39, buf, 0x70);
  }

  put_text(1, 2, "Msg#:", frame);
  std::snprintf(buf, sizeof buf, "%d of %d", n_ + 1, static_cast<int>(box_.packet().reply_count()));
  put_text(1, 9, buf, value);
  put_text(1, 29, box_.packet().is_reply_marked(n_) ? "-" : " ", value);
  std::string kind_text;
  if (rfc) {
    kind_text = news ? "news     " : "mail     ";
  } else {
    kind_text = (reply_.flags & kReplyPrivate) ? "Pvt" : "Pub";
    if (reply_.flags & 0x08) kind_text += " F/A";
    if (reply_.flags & kReplyNetmail) kind_text += " Net";
  }
  put_text(1, 30, kind_text.c_str(), value);
  if (record.attach_file[0]) {
    char name[kNameBufferSize];
    file_name_of(record.attach_file, name);
    // From column 35 a width of 24 ends at column 58, just before the date.
    put_limited(1, 35, std::string("(") + name + " attached)", value, 24);
  }
  put_text(1, 59, reply_date_text(reply_.time_stamp).c_str(), value);

  put_text(2, 2, "From:", frame);
  put_limited(2, 9, field(reply_.from, sizeof reply_.from), value, 36);
  put_text(3, 2, "  To:", frame);
  // A zone other than 0 means a Fidonet destination. Gateway mail shows the address from the text
  // file, other net mail the name in columns 9 to 38 and the address from column 40.
  if (reply_.dest_zone) {
    if (gateway()) {
      put_limited(3, 9, text_.gateway_address, value, 70);
    } else {
      put_limited(3, 9, field(reply_.to, sizeof reply_.to), value, 30);
      put_text(3, 40, record.fido_address, value);
    }
  } else if (rfc) {
    // News shows its groups in place of a recipient, mail shows "Name <address>".
    const std::string to =
        news ? field(record.newsgroups, sizeof record.newsgroups)
             : field(reply_.to, sizeof reply_.to) + " <" +
                   field(reply_.internet_address, sizeof reply_.internet_address) + ">";
    put_limited(3, 9, to, value, 70);
  } else {
    put_limited(3, 9, field(reply_.to, sizeof reply_.to), value, 36);
  }
  put_text(4, 2, "Subj:", frame);
  const std::string subject = field(reply_.subject, sizeof reply_.subject);
  if (rfc && decoding_on())
    write_utf8(4, 9, shown_field(subject, box_.kind()), value, 71);
  else
    put_limited(4, 9, subject, value, 71);
  // The count belongs to the text set last, so the reply must be loaded before the header is
  // drawn. It is set against the right edge: "[lines:12]" with last column 79 starts at column 69.
  std::snprintf(buf, sizeof buf, "[lines:%d]", line_count());
  put_text(5, last_col - static_cast<int>(std::strlen(buf)), buf, frame);
}

// The external program sees only the body. The file on disk lacks its heading and tear line while
// the program runs, and the joined write at the end restores them.
void ReplyViewer::run_on_text(const char* command, bool swap) {
  const std::string p = path();
  std::string bytes;
  // Read from disk and not from text_, so the program starts from what is stored now.
  if (p.empty() || !read_text_file(p, bytes)) return;
  ReplyText t = split_reply_text(bytes, gateway());
  const bool had_tear = take_off_tear_line(t.body, box_.kind());
  if (!write_file_whole(p, t.body)) return;
  char program[kPathBufferSize], arguments[kPathBufferSize];
  expand_command(command, p.c_str(), program, arguments, sizeof program, 1);
  // Cleared after our own write, which may set the bit too. If it is set again when the program
  // ends, the program has written the file.
  set_attribute_bits(p.c_str(), kAttrArchive, false);
  {
    SavedScreen screen;
    show_cursor(1);
    run_program(program, arguments, {.swap = swap, .quiet = true});
    show_cursor(0);
  }
  const bool changed = has_archive_bit(p.c_str()) == 1;
  if (!read_text_file(p, t.body)) return;
  if (changed) {
    // Only a changed file loses its last line end, and only one: "Hi\r\n" becomes "Hi". An
    // untouched file is kept as it was.
    if (!t.body.empty() && t.body.back() == '\n') t.body.pop_back();
    if (!t.body.empty() && t.body.back() == '\r') t.body.pop_back();
  }
  // The setting adds a tear line even to a reply that had none before.
  if (had_tear || config().add_tear_line) put_tear_line_back(t.body, box_.kind());
  // Needed even when nothing was changed, because the heading and the tear line were taken off the
  // file above.
  write_file_whole(p, joined_reply_text(t));
  reload_text();
}

void ReplyViewer::change_header() {
  const int kind = box_.kind();
  ReplyRecord record = reply_record_of(reply_, kind);
  // The address is not part of the stored record, so the form would otherwise start without it.
  if (gateway()) u4ncpy(record.internet_address, text_.gateway_address.c_str(), 72);
  const AreaInfo area = area_of(reply_.area_tag);
  KeyCode key;
  if (kind == kPacketInternet || (kind == kPacketSoup && !record.newsgroups[0]))
    key = internet_mail_form(record, area, 9, form_hooks());
  else if (kind == kPacketSoup)
    key = news_form(record, area, 8, form_hooks());
  else
    key = fidonet_form(record, area,
                       fidonet_options(kind, reply_.gateway != 0, !(reply_.flags & kReplyNetmail)),
                       form_hooks());
  if (key == key::kEsc) return;
  StoredReply changed = stored_reply_of(record, kind);
  keep_unedited(reply_, changed);
  // write_reply is given no index: the read of n_ just before it settles which record is replaced.
  // That read also overwrites reply_, so the unedited fields are carried over first.
  if (!box_.packet().read_reply(n_, reply_) || !box_.packet().write_reply(changed)) {
    show_message("The reply could not be written to the reply index");
    return;
  }
  reply_ = changed;
  // The gateway delivers to the address of the "To:" line: a changed address goes there too.
  if (gateway() && text_.gateway_address != record.internet_address) {
    // Done once the index holds the new header. The body goes back unchanged, and text_ then has
    // the address that the header block shows.
    text_.gateway_address = field(record.internet_address, sizeof record.internet_address);
    write_file_whole(path(), joined_reply_text(text_));
  }
  draw_header_block();
  if (ask_yes_no("Proceed to message text", kAlertAttr) != 1) return;
  const ReplyTemplate values = lookup_template("", "", config().host_id, kind);
  // An editor named in the template goes before the one in the configuration; the test below fails
  // only if the resulting choice is blank.
  const char* editor = values[kTemplateEditor][0] ? values[kTemplateEditor] : config().editor;
  if (is_blank(editor)) {
    show_message("Editor not yet defined, pls update Kelpo.ini first");
    return;
  }
  run_on_text(editor, config().Swap_on_Edit != 0);
}

void ReplyViewer::spell_check() {
  const ReplyTemplate values = lookup_template("", "", config().host_id, box_.kind());
  const char* checker =
      values[kTemplateSpellChecker][0] ? values[kTemplateSpellChecker] : config().spell_checker;
  if (is_blank(checker)) {
    show_message("Spell Checker not yet defined, pls update Kelpo.ini first");
    return;
  }
  run_on_text(checker, config().Swap_on_Spell != 0);
}

// Both ways share the choice of area and the header form. Crossing then stores a second reply with
// its own text file, while moving rewrites the file and the record of this one. Until the form is
// accepted nothing is written, so each early return leaves the reply as it was.
void ReplyViewer::move_to_area(bool cross) {
  const int kind = box_.kind();
  AreaConfigList& list = host_area_list();
  AreaInfo target;
  if (kind == kPacketInternet) {
    if (list.info().count() == 0) return;
    // An Internet packet is not asked for an area: its first one is taken.
    target = list.info().record(0);
  } else {
    SavedScreen screen;
    // Puts the list on the reply's present area before the user picks another.
    list.move_to_tag(reply_.area_tag);
    if (list.pick_area() != key::kEnter) return;
    target = list.current_record();
  }
  if (!check_area_writable(target)) return;
  // This value stays for Internet kinds, where the question below is skipped and the form does not
  // use it.
  MailKind mail = MailKind::kEcho;
  if (!box_.rfc()) {
    SavedScreen screen;
    mail = choose_mail_kind(target, kind);
    if (mail == MailKind::kQuit) return;
  }
  ReplyRecord record = reply_record_of(reply_, kind);
  if (gateway()) u4ncpy(record.internet_address, text_.gateway_address.c_str(), 72);
  u4ncpy(record.area_tag, target.echo_tag, sizeof record.area_tag);
  u4ncpy(record.area_number, target.area_number, sizeof record.area_number);
  const KeyCode key =
      box_.rfc() ? internet_mail_form(record, target, 9, form_hooks())
                 : fidonet_form(record, target,
                                fidonet_options(kind, mail == MailKind::kInternet,
                                                kind == kPacketQwk && mail == MailKind::kEcho),
                                form_hooks());
  if (key == key::kEsc) return;
  ReplyText text = text_;
  // The heading follows the target: Internet kinds get none, and an empty address from the form
  // makes joined_reply_text leave the "To: " lines out.
  text.gateway_address =
      box_.rfc() ? std::string() : field(record.internet_address, sizeof record.internet_address);
  const std::string number = field(target.area_number, sizeof target.area_number);
  if (cross) {
    MessageFile made = create_message_file(program_files().reply_work_dir);
    const std::string name = made.name;
    // Lets go of the open file before the text is written to it by path.
    made.file = File();
    // The text is written before the index record, so a stored copy does not name a file that was
    // never filled. If writing fails, the new file is removed.
    if (name.empty() || !write_file_whole(made.path, joined_reply_text(text))) {
      if (!name.empty()) file_delete(made.path.c_str());
      show_message("File creation error...");
      return;
    }
    // The copy must name its own file; with the old name both replies would share one text, and an
    // edit of one would change the other.
    u4ncpy(record.text_file, name.c_str(), sizeof record.text_file);
    StoredReply copy = stored_reply_of(record, kind);
    keep_unedited(reply_, copy);
    if (!box_.store(copy)) {
      // Without an index record nothing would refer to the new file, so it is deleted.
      file_delete(path_in(program_files().reply_work_dir, name).c_str());
      show_message("The reply could not be written to the reply index");
      return;
    }
    // The viewer stays on the original reply. Reading it again makes it the packet's last-read
    // record after the append.
    box_.packet().read_reply(n_, reply_);
    show_message(("This Message has been cross-posted to area : " + number).c_str());
  } else {
    if (!write_file_whole(path(), joined_reply_text(text))) {
      show_message("File creation error...");
      return;
    }
    StoredReply moved = stored_reply_of(record, kind);
    keep_unedited(reply_, moved);
    // As in change_header, the read picks the record that write_reply replaces, and it must come
    // after keep_unedited.
    if (!box_.packet().read_reply(n_, reply_) || !box_.packet().write_reply(moved)) {
      show_message("The reply could not be written to the reply index");
      return;
    }
    reply_ = moved;
    show_message(("This Message has been moved to area : " + number).c_str());
  }
  // The heading may have been added, changed or dropped, so the text is split afresh.
  reload_text();
}

// Takes the text file's bytes unsplit, so gateway mail shows its address in the heading and again
// in its "To: " line.
std::string ReplyViewer::printed() const {
  PrintedReply p;
  p.area_description = box_.area_description(reply_.area_tag);
  p.number = n_ + 1;
  p.total = box_.packet().reply_count();
  p.killed = box_.packet().is_reply_marked(n_);
  p.reply = &reply_;
  p.gateway_address = text_.gateway_address;
  std::string bytes;
  const std::string file = path();
  if (!file.empty()) read_text_file(file, bytes);
  p.text = bytes;
  return printed_reply_text(p);
}

void ReplyViewer::print() {
  if (ask_yes_no("Do you want to print this reply", kAlertAttr) != 1) return;
  if (!outbox_hooks().print_file) return;  // the shell installs it
  const char* temp = "temp.$$$";
  if (!write_file_whole(temp, printed())) {
    show_message("Error in opening file temp.$$$");
    return;
  }
  // The file is deleted as soon as the hook returns, so the hook must have finished reading it by
  // then.
  outbox_hooks().print_file(temp);
  file_delete(temp);
}

void ReplyViewer::write_to_file() {
  const ConfigRecord& c = config();
  // A set default is taken afresh each time, so the prompt always starts from it.
  if (!is_blank(c.Outgoing_Export_File)) last_written = c.Outgoing_Export_File;
  FilePromptOptions options;
  options.start = last_written.empty() ? path_in(start_dir(), "*.*") : last_written;
  options.relative_to = start_dir();
  // Made before the prompt opens, so the callback only has to write finished bytes.
  const std::string text = printed();
  const std::string path = write_with_file_prompt(
      options, [&text](Handle h) { return write_bytes(h, text.data(), text.size()); });
  // An empty path keeps the earlier name, so V still has a file to show.
  if (!path.empty()) last_written = path;
}

void ReplyViewer::save_to_sent_folder() {
  if (ask_yes_no("Save this reply to mail-sent folder", kAlertAttr) != 1) return;
  // A missing hook and a hook that returns null end in the same message.
  RecordFile* folder = outbox_hooks().sent_folder ? outbox_hooks().sent_folder() : nullptr;
  if (!folder) {
    show_message("The Mail-Sent folder is not open");
    return;
  }
  if (save_to_sent(*folder, program_files().reply_work_dir, reply_, rfc_identity(config())) != 1)
    show_message("The reply could not be saved to the Mail-Sent folder");
}

KeyHandling ReplyViewer::view_key(KeyCode key) {
  const KeyCode k = key >= 'a' && key <= 'z' ? key - 32 : key;
  // For commands that may alter the reply: after the screen is restored, the header and the page
  // are drawn again from the new state. Commands that leave the reply alone go through over_view
  // instead.
  auto changing = [this](auto command) {
    save_view_screen();
    command();
    restore_view_screen();
    status_line(kViewStatus, 0x70);
    draw_header_block();
    draw_page();
    return KeyHandling::kHandled;
  };
  switch (k) {
    case key::kRight:
    case key::kLeft:
    case key::kEnter:
    case key::kEsc:
      // These keys only end run(); view_replies gets the key and decides whether to step or to
      // leave.
      return KeyHandling::kEndsRun;
    case key::kF1:
      return over_view([] { shell_view_help_topic("HELPREPL.002", " Help "); });
    case 'C':
      return changing([this] { change_header(); });
    case 'S':
      return changing([this] { spell_check(); });
    case 'M':
      return changing([this] { move_to_area(false); });
    case 'X':
      return changing([this] { move_to_area(true); });
    case 'K':
      // Marks or unmarks the reply in the packet. Only the header shows the mark, so the page is
      // not redrawn.
      box_.packet().mark_reply(n_, !box_.packet().is_reply_marked(n_));
      draw_header_block();
      return KeyHandling::kHandled;
    case 'P':
      return over_view([this] { print(); });
    case 'W':
      return over_view([this] { write_to_file(); });
    case 'V':
      return over_view([] {
        if (last_written.empty())
          show_message("No reply has been saved yet");
        else
          view_file(last_written.c_str());
      });
    case 'F':
      return over_view([] {
        if (outbox_hooks().sent_folder_list) outbox_hooks().sent_folder_list();
      });
    case key::kAltF:
      return over_view([this] { save_to_sent_folder(); });
    case key::kAltJ:
      return over_view([] { shell_dos_shell(); });
    default:
      return KeyHandling::kIgnored;
  }
}

}  // namespace

// Runs the viewer on one reply after another, starting at the list's current one, until Esc, a
// step past either end or a record that can't be read.
void Outbox::view_replies() {
  SavedScreen screen;
  ReplyViewer viewer(*this);
  const ConfigRecord& c = config();
  viewer.init(kTextTop, 0, screen_last_row() - 1, screen_last_col(), c.msg_text, ui_colors.list_bar,
              c.msg_text);
  int n = current();
  for (;;) {
    if (!viewer.load(n)) {
      show_message("The reply cannot be read from the reply index");
      break;
    }
    {
      OffscreenFrame frame;
      status_line(kViewStatus, 0x70);
      viewer.draw_header_block();
    }
    const KeyCode key = viewer.run();
    if (key == key::kEsc) break;
    // Left goes back; Right and Enter both go on. With three replies, going on from index 2 gives
    // 3, which chimes and returns to the list.
    const int next = key == key::kLeft ? n - 1 : n + 1;
    if (next < 0 || next >= packet().reply_count()) {
      chime();
      break;
    }
    n = next;
  }
  // Cross-posting may have added replies and moved the list to the newest, so the count is taken
  // again and the bar is put on the reply viewed last.
  refresh_count(n);
}

}  // namespace kelpo
