/*
 * Turns a message being read, or nothing, into a stored outgoing message. compose_for_reader maps
 * a reading window's request to a source, prepare_reply builds a ReplyRecord and its text file
 * from that source, and compose runs the area check, the header form, the opening text, the editor
 * and the storing; without a source header compose starts with no record. The ReplyRecord and the
 * file named in its text_file travel together: a cancel or failure before outbox_store removes the
 * file. The reply store must be open before a text file is made, since its first opening empties
 * the directory.
 */
#include "writer/compose.h"

#include <cstring>
#include <string>

#include "packets/area_info_file.h"
#include "platform/clock.h"
#include "reader/area_config_list.h"
#include "reader/compose_hooks.h"
#include "reader/line_splitter.h"
#include "reader/rfc_header_reader.h"
#include "settings/config_record.h"
#include "settings/formats.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"
#include "tui/file_picker.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "writer/compose_steps.h"
#include "writer/header_forms.h"
#include "writer/macro_context.h"
#include "writer/message_file.h"
#include "writer/message_template.h"
#include "writer/quoting.h"
#include "writer/reply_subject.h"

namespace kelpo {

namespace {

constexpr uint16_t kFlagPrivate = 1;  // the FtiRecord's flags word
constexpr char kFileCreationError[] = "File creation error...";

bool is_rfc_kind(int kind) {
  return kind == kPacketInternet || kind == kPacketSoup;
}

// N is deduced from the array, so the limit matches the field; a plain pointer does not compile
// here, and such callers use u4ncpy with sizeof.
template <std::size_t N>
void set_text(char (&field)[N], const std::string& value) {
  u4ncpy(field, value.c_str(), N);
}

uint32_t now_stamp() {
  return static_cast<uint32_t>(epoch_of_local(local_time_now()));
}

// The title wins over the echo tag; the fixed words keep the originating-area line from ending in
// nothing.
const char* description_of(const AreaInfo& area) {
  if (area.title[0]) return area.title;
  if (area.echo_tag[0]) return area.echo_tag;
  return "Area unknown";
}

// The area-information list's first area, its bar put there.
bool first_area(AreaInfo& out) {
  AreaConfigList& list = host_area_list();
  // record(0) needs at least one entry, so an empty list ends here with out untouched.
  if (list.info().count() <= 0) return false;
  out = list.info().record(0);
  list.move_to_tag(out.echo_tag);
  return true;
}

// The user's pick from the area-information list; Internet and SOUP take the first area.
bool pick_area(AreaInfo& out, int kind) {
  if (is_rfc_kind(kind)) return first_area(out);
  AreaConfigList& list = host_area_list();
  if (list.info().count() <= 0) {
    show_message("No area to write in: the host has no area information");
    return false;
  }
  // A key other than Enter leaves out as it was, and the callers give up composing.
  if (list.pick_area() != key::kEnter) return false;
  out = list.current_record();
  // The record files its message by tag and number; a pick with neither could not be placed,
  // though one of the two is enough.
  return out.echo_tag[0] != '\0' || out.area_number[0] != '\0';
}

void delete_text_file(const ReplyRecord& r) {
  // A new message has no file until its header form is done; with an empty name the path would be
  // the reply directory itself.
  if (r.text_file[0] == '\0') return;
  const std::string path = program_files().reply_work_dir + "/" + r.text_file;
  file_delete(path.c_str());
}

// An empty text succeeds without a write; otherwise a short write counts as failure.
bool write_text(File& f, const std::string& text) {
  return text.empty() || file_write(f.get(), text.data(), static_cast<int>(text.size())) ==
                             static_cast<int>(text.size());
}

// Template and configuration texts may be null, which reads here as an empty text.
std::string expanded(MacroContext& macros, const char* text) {
  return macros.expand(text ? text : "");
}

// The utf8 member stays at its default, because it depends on the source message and not on the
// configuration; callers set it from the record.
QuoteSettings quote_settings(const ConfigRecord& c) {
  QuoteSettings q;
  q.packet_kind = c.packet_type;
  q.header_block = is_rfc_kind(c.packet_type);
  q.show_kludges = c.show_kludges != 0;
  q.wrap = c.quote_wrap != 0;
  q.margin = c.quote_margin;
  return q;
}

// The user's text comes from a file picked from the start directory. False for Esc.
bool import_text(const std::string& text_path) {
  std::string mask = start_dir();
  if (mask.empty() || mask.back() != '/') mask += '/';
  mask += "*.*";
  for (;;) {
    KeyCode key = 0;
    const std::string chosen = pick_file(mask.c_str(), &key);
    if (key == key::kEsc) return false;
    if (key == key::kEnter && file_exists(chosen.c_str(), 0) &&
        file_copy(chosen.c_str(), text_path.c_str()) >= 0)
      return true;
    show_message("File not found, Press any key Please...");
    if (key == 0) return false;  // nothing to pick from: the list would only come back empty
  }
}

enum class BodyKind { kNew, kReply, kForward };

// Record and options are held by reference, so both must outlive this object; compose keeps them
// as locals or as its caller's record.
struct Composition {
  ReplyRecord& record;
  const ComposeOptions& options;
  BodyKind body;
  bool quote = false;
};

// The greeting, the quoted or forwarded text, the closing text and the signature.
bool write_body_start(Composition& c, MacroContext& macros, const ReplyTemplate& t,
                      const std::string& path) {
  const ConfigRecord& cfg = config();
  ReplyRecord& r = c.record;
  File f = File::open(path.c_str(), kOpenReadWrite);
  // Writing starts at the end of the file, so an originating-area line that prepare_reply has put
  // there stays on top.
  if (!f || file_seek(f.get(), 0, 2) < 0) return false;
  std::string text;
  const char* source = r.source_text.c_str();
  const std::size_t length = r.source_text.size();
  switch (c.body) {
    case BodyKind::kNew:
      // A gateway message starts empty: its first lines will be the "To:" lines.
      if (!is_rfc_kind(cfg.packet_type) && r.internet_address[0]) return f.close();
      text = expanded(macros, t[kTemplateHello]) + "\r\n" + expanded(macros, t[kTemplateSignoff]);
      break;
    case BodyKind::kReply: {
      // Without a quote the greeting is that of a new message, also when the user declined to
      // quote; a quoted reply takes the Usenet greeting for news and the ordinary reply greeting
      // for mail.
      const int greeting = !c.quote         ? kTemplateHello
                           : c.options.news ? kTemplateReplyUsenet
                                            : kTemplateReply;
      text = expanded(macros, t[greeting]);
      if (c.quote) {
        const std::string prefix =
            expanded(macros, is_rfc_kind(cfg.packet_type) ? cfg.Quote_Internet : cfg.Quote_Fido);
        QuoteSettings q = quote_settings(cfg);
        q.utf8 = r.source_utf8;
        text += quote_message(source, length, prefix, q);
      }
      text += "\r\n" + expanded(macros, t[kTemplateSignoff]);
      break;
    }
    case BodyKind::kForward: {
      // The five heading lines go out in this order, each ended by CR LF even when its configured
      // text is empty.
      for (const char* line : {cfg.Fwd_start, cfg.Fwd_date, cfg.Fwd_from, cfg.Fwd_to, cfg.Fwd_subj})
        text += expanded(macros, line) + "\r\n";
      QuoteSettings q = quote_settings(cfg);
      q.utf8 = r.source_utf8;
      text += forward_message(source, length, q);
      text += expanded(macros, cfg.Fwd_end) + "\r\n";
      text += expanded(macros, t[kTemplateSignoff]);
      break;
    }
  }
  if (!write_text(f, text)) return false;
  // The signature is appended through the still open handle, so it must follow write_text and
  // precede close.
  append_signature(f.get(), macros, t[kTemplateSignature]);
  return f.close();
}

// The user's text: imported, kept as written (a forward the user does not edit), or edited.
bool get_text(const Composition& c, const ReplyTemplate& t, const std::string& path) {
  // Import is tested first, so an imported message goes neither through the forward question nor
  // the editor.
  if (c.options.import) return import_text(path);
  // Any answer but yes returns true, not false: the forward is then stored just as
  // write_body_start left it.
  if (c.options.forward && ask_yes_no("Proceed to message text", kAlertAttr) != 1) return true;
  const EditResult result =
      edit_message_file(path, {.command = t[kTemplateEditor], .swap = config().Swap_on_Edit != 0});
  // Some editors leave a header file of their own in the current directory.
  file_delete((program_files().work_dir + "/header.dat").c_str());
  if (result == EditResult::kNotSaved)
    show_message("The message was not saved by the editor;nothing is stored");
  // Only a saved edit goes on; for the other results compose deletes the text file.
  return result == EditResult::kSaved;
}

KeyCode run_header_form(ReplyRecord& r, const AreaInfo& area, MailKind kind, bool news) {
  const ConfigRecord& cfg = config();
  const HeaderFormHooks hooks = header_form_hooks();
  // The mail kind matters to the Fidonet form alone; Internet and SOUP choose their form by the
  // news flag.
  if (is_rfc_kind(cfg.packet_type))
    return news ? news_form(r, area, 8, hooks) : internet_mail_form(r, area, 9, hooks);
  FidonetFormOptions options;
  options.packet_kind = cfg.packet_type;
  options.gateway = kind == MailKind::kInternet;
  // In a QWK packet the user may choose echo mail in an area flagged as netmail; this tells the
  // form to ignore that flag.
  options.qwk_echo = cfg.packet_type == kPacketQwk && kind == MailKind::kEcho;
  options.gateway_name = cfg.To;
  options.gateway_address = cfg.Address;
  return fidonet_form(r, area, options, hooks);
}

}  // namespace

ReplyRecord new_message_record(const AreaInfo& area, int kind) {
  ReplyRecord r;
  const InfHeader& host = host_area_list().header();
  u4ncpy(r.from, (area.area_flags & kAreaAlias) ? host.alias_name : host.login_name, sizeof r.from);
  set_text(r.area_tag, area.echo_tag);
  set_text(r.area_number, area.area_number);
  r.is_private = (area.area_flags & kAreaPublicOnly) ? 0 : 1;
  if (!is_rfc_kind(kind)) {
    // The netmail flag outranks the echo flag: an area with both gets no "ALL" from this test.
    const bool echo = (area.area_flags & kAreaEcho) && !(area.area_flags & kAreaNetmail);
    if (kind == kPacketQwk) r.is_private = 0;
    if (kind == kPacketQwk || echo) set_text(r.to, "ALL");
  }
  return r;
}

namespace {

// The record's area by its tag; when the list no longer has it, the user picks one.
bool area_of_record(const ReplyRecord& r, AreaInfo& out, int kind) {
  AreaConfigList& list = host_area_list();
  // A successful move also puts the list's bar on the area, which is why current_record then
  // returns it.
  if (r.area_tag[0] && list.move_to_tag(r.area_tag)) {
    out = list.current_record();
    return true;
  }
  return pick_area(out, kind);
}

}  // namespace

// Example: "<a@x>" and "<b@y>" join to 12 characters, "<a@x>", line feed, blank, "<b@y>". With
// size 13 all of it stays. With size 10 it is cut to 9 characters ending in "<b"; the result is
// shortened to before that "<", the blank and line feed go too, and "<a@x>" is left.
std::string follow_up_references(const std::string& references, const std::string& message_id,
                                 std::size_t size) {
  std::string result = references;
  // A folded header line: the identifiers stay one field. Without a Message-Id nothing is
  // added, so that the references are not dropped as an incomplete identifier.
  if (!result.empty() && !message_id.empty()) result += "\n ";
  result += message_id;
  // One character of size is kept for the field's terminating zero; a size of 0 means no limit.
  if (size > 0 && result.size() > size - 1) result.resize(size - 1);
  if (!result.empty() && result.back() != '>') {
    const std::size_t open = result.rfind('<');
    // Without any "<" there is no identifier to fall back to, and the result becomes empty.
    result.resize(open == std::string::npos ? 0 : open);
    while (!result.empty() && (result.back() == ' ' || result.back() == '\n')) result.pop_back();
  }
  return result;
}

MailKind choose_mail_kind(const AreaInfo& area, int packet_kind) {
  if (packet_kind == kPacketQwk) {
    // Expert mode skips the question, so such a QWK message is echo mail whatever the area's flags
    // say.
    if (config().qwk_expert_mode) return MailKind::kEcho;
    const KeyCode k = ask_choice(
        " Please choose : E) echo mail, N) net mail, I) internet, Q) quit ", "ENIQ", kAlertAttr);
    if (k == 'E') return MailKind::kEcho;
    // Esc counts as quitting here, unlike in the question for other netmail areas below.
    if (k != 'N' && k != 'I') return MailKind::kQuit;
    if (ask_yes_no("Are you sure you have selected a netmail area", kAlertAttr) != 1)
      return MailKind::kQuit;
    return k == 'N' ? MailKind::kNetmail : MailKind::kInternet;
  }
  // Nothing to ask here. For Internet and SOUP the value only means going on, since their forms do
  // not look at it.
  if (is_rfc_kind(packet_kind) || !(area.area_flags & kAreaNetmail)) return MailKind::kEcho;
  const KeyCode k =
      ask_choice(" Please choose : N) net mail, I) internet, Q) quit ", "NIQ", kAlertAttr);
  if (k == 'Q') return MailKind::kQuit;
  if (k == 'I') return MailKind::kInternet;
  return MailKind::kNetmail;  // Esc as well: net mail is what the area is for
}

bool compose(ReplyRecord* prepared, const ComposeOptions& options) {
  const ConfigRecord& cfg = config();
  const int kind = cfg.packet_type;
  const std::string& reply_dir = program_files().reply_work_dir;
  // A copy, because the SOUP question below may change the news flag of a caller's constant
  // options.
  ComposeOptions opts = options;
  // With a prepared record the store is already open: prepare_reply opened it before making the
  // text file.
  if (!prepared && !open_reply_store()) return false;
  AreaInfo area;
  ReplyRecord fresh;
  if (!prepared) {
    if (!pick_area(area, kind)) return false;
    fresh = new_message_record(area, kind);
    if (kind == kPacketSoup) {
      const KeyCode k = ask_choice(" Sent as : M) Mail , N) News, Q) Quit", "MNQ", kAlertAttr);
      if (k == 'Q' || k == key::kEsc) return false;
      opts.news = k == 'N';
    }
  } else {
    // Filled in before the header form is given the record, so the form starts with the source's
    // reply address and Cc.
    if (is_rfc_kind(kind) && opts.headers) {
      set_text(prepared->internet_address, opts.headers->reply_address());
      set_text(prepared->cc, opts.headers->value(rfc_field::kCc));
    }
    if (!area_of_record(*prepared, area, kind)) {
      delete_text_file(*prepared);
      return false;
    }
    // The user may have picked another area when the record's tag was no longer listed, so tag and
    // number are written back together.
    set_text(prepared->area_tag, area.echo_tag);
    set_text(prepared->area_number, area.area_number);
  }
  ReplyRecord& r = prepared ? *prepared : fresh;
  // A record prepared without source text, as for a new message to the sender, is also kReply; it
  // is not offered a quote and gets the greeting of a new message.
  Composition c{r, opts,
                !prepared      ? BodyKind::kNew
                : opts.forward ? BodyKind::kForward
                               : BodyKind::kReply};

  if (!check_area_writable(area)) {
    // For a new message text_file is still empty and this does nothing; for a prepared one it
    // removes the file made by prepare_reply.
    delete_text_file(r);
    return false;
  }
  SavedScreen screen;
  const MailKind mail_kind = choose_mail_kind(area, kind);
  if (mail_kind == MailKind::kQuit) {
    delete_text_file(r);
    return false;
  }
  if (c.body == BodyKind::kReply && !r.source_text.empty())
    c.quote = ask_yes_no("Quote current message for replying", kAlertAttr) == 1;
  if (run_header_form(r, area, mail_kind, opts.news) == key::kEsc) {
    delete_text_file(r);
    return false;
  }

  MacroContext macros(macro_settings_from(cfg));
  // The macros get pointers into r, so r and its source must stay in place as long as macros is
  // used.
  macros.set_answered(r.source ? &*r.source : nullptr);
  macros.set_reply(&r);
  macros.set_headers(opts.headers);
  // Must follow the header form: the template is chosen by the recipient, which the user may have
  // changed there.
  const ReplyTemplate t = message_template(r.to, area.title, cfg);

  // A new message gets its file only now, so leaving an earlier question leaves nothing to delete;
  // a prepared record already names its file.
  if (c.body == BodyKind::kNew) {
    MessageFile m = create_message_file(reply_dir);
    if (!m.file) {
      show_message(kFileCreationError);
      return false;
    }
    set_text(r.text_file, m.name);
  }
  const std::string path = reply_dir + "/" + r.text_file;
  if (!write_body_start(c, macros, t, path)) {
    show_message(kFileCreationError);
    delete_text_file(r);
    return false;
  }
  if (!get_text(c, t, path)) {
    delete_text_file(r);
    return false;
  }
  // A reply the index refused keeps its text file: what the user wrote is not thrown away.
  if (!outbox_store(r)) return false;
  // From here on the message counts as stored, and no later step changes the result. The gateway
  // lines go in after editing, the tagline next and the tear line last, so that it ends the text.
  if (!is_rfc_kind(kind) && r.internet_address[0]) insert_gateway_lines(path, r.internet_address);
  tagline_step(path.c_str(), macros);
  if (cfg.add_tear_line) append_tear_line(path, tear_line());
  return true;
}

bool prepare_reply(const ReplySource& source, const PrepareOptions& options) {
  // Nothing to answer: compose opens the store itself and asks for the area. The forward option is
  // not passed on, as there is no text to forward.
  if (!source.header) return compose(nullptr, {.import = options.import});
  if (!open_reply_store()) return false;
  const ConfigRecord& cfg = config();
  const int kind = cfg.packet_type;
  const FtiRecord& src = *source.header;
  AreaConfigList& list = host_area_list();

  AreaInfo source_area;
  if (source.area)
    source_area = *source.area;
  else if (!first_area(source_area))
    return false;

  ReplyRecord r;
  u4ncpy(r.from, list.header().login_name, sizeof r.from);
  r.is_private = (src.flags & kFlagPrivate) ? 1 : 0;
  r.source_number = src.message_number;
  {
    RfcHeaderReader* h = is_rfc_kind(kind) ? source.headers : nullptr;
    const std::string block_from = h ? h->value(rfc_field::kFrom) : "";
    // The record's fixed-width fields may be full without a terminating zero, so their length is
    // bounded by the field size.
    const std::string name = answered_name(
        std::string_view(src.from, strnlen(src.from, sizeof src.from)), block_from, kind);
    u4ncpy(r.to, fit_reply_field(name, sizeof r.to).c_str(), sizeof r.to);
    const std::string block_subject = h ? h->value(rfc_field::kSubject) : "";
    const std::string subject =
        answered_subject(std::string_view(src.subject, strnlen(src.subject, sizeof src.subject)),
                         block_subject, kind);
    set_text(r.subject, reply_subject(subject.c_str(), cfg.is_re_4_reply != 0));
  }

  const bool has_text = source.text != nullptr;
  bool news = false;
  if (is_rfc_kind(kind)) {
    RfcHeaderReader* h = source.headers;
    // The question comes only when the SOUP source is itself news; otherwise the answer goes out
    // as mail.
    if (kind == kPacketSoup && (src.origin_net & kRfcNews))
      news = ask_choice(" Sent as : M) Mail , N) News ", "MN", kAlertAttr) == 'N';
    if (h && news) {
      // Followup-To, when present, replaces the source's Newsgroups as the destination.
      std::string groups = h->value(rfc_field::kFollowupTo);
      if (groups.empty()) groups = h->value(rfc_field::kNewsgroups);
      set_text(r.newsgroups, groups);
      if (has_text)
        set_text(r.references,
                 follow_up_references(h->value(rfc_field::kReferences),
                                      h->value(rfc_field::kMessageId), sizeof r.references));
    } else if (h) {
      set_text(r.in_reply_to, h->value(rfc_field::kMessageId));
    }
  } else if (!source.origin_address.empty()) {
    // The origin line's address is preferred; the record's numbers serve only when zone, net and
    // node are all nonzero, as 2, 5020 and 7 give "2:5020/7".
    set_text(r.fido_address, source.origin_address);
  } else if (src.origin_zone && src.origin_net && src.origin_node) {
    set_text(r.fido_address, std::to_string(src.origin_zone) + ":" +
                                 std::to_string(src.origin_net) + "/" +
                                 std::to_string(src.origin_node));
  }

  // Puts the bar on the source's area, so the pick below starts from there.
  list.move_to_tag(source_area.echo_tag);
  AreaInfo chosen = source_area;
  std::string originating;
  // Only mail with source text asks for or resets the area; a news follow-up and a new message to
  // the sender stay in the source's area.
  if (has_text && !news) {
    originating = std::string(">>> Originating Area: ") + description_of(source_area);
    if (!is_rfc_kind(kind)) {
      if (list.pick_area() != key::kEnter) return false;
      chosen = list.current_record();
    } else if (!first_area(chosen)) {
      return false;
    }
  }

  set_text(r.area_tag, chosen.echo_tag);
  set_text(r.area_number, chosen.area_number);
  MessageFile m = create_message_file(program_files().reply_work_dir);
  if (!m.file) {
    show_message(kFileCreationError);
    return false;
  }
  set_text(r.text_file, m.name);
  r.time_stamp = now_stamp();
  // The line is added only when the user moved the answer to another area; tags that differ in
  // letter case alone are the same area. Internet and SOUP never get it.
  const bool moved = !is_rfc_kind(kind) && !originating.empty() &&
                     compare_nocase(chosen.echo_tag, source_area.echo_tag) != 0;
  if (moved && !write_text(m.file, originating + "\r\n")) {
    m.file.close();
    show_message(kFileCreationError);
    delete_text_file(r);
    return false;
  }
  // Closed before compose, which opens the same file again by its path.
  m.file.close();
  // The record takes its own copy by length, so quoting does not depend on the caller's buffer.
  if (has_text) r.source_text.assign(source.text, source.length);
  r.source_utf8 = has_text && source.utf8;
  r.source = src;
  return compose(&r, {.import = options.import,
                      .forward = options.forward,
                      .news = news,
                      .headers = source.headers});
}

bool compose_for_reader(const ComposeRequest& request) {
  ReplySource source;
  source.header = request.source;
  source.area = request.area;
  source.text = request.text;
  source.length = request.length;
  source.utf8 = request.utf8;
  source.origin_address = request.origin_address;
  source.headers = request.headers;
  const bool import = request.action == ComposeAction::kImport;
  if (request.action == ComposeAction::kReply || request.action == ComposeAction::kForward) {
    // Replies need something to answer; an empty text is still a text.
    if (!source.text) source.text = "";
  } else {
    // A null text is what tells prepare_reply that this is a new message: no area pick, no
    // originating-area line and nothing to quote, while the header still supplies name and
    // subject.
    source.text = nullptr;
    source.length = 0;
  }
  return prepare_reply(source,
                       {.import = import, .forward = request.action == ComposeAction::kForward});
}

}  // namespace kelpo
