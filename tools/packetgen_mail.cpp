// Internet mailboxes, news batches and SOUP packets for kelpo-packetgen. The files are written
// as they come, message by message, so that a mailbox of a hundred megabytes needs no more
// memory than one message.

#include "packetgen_mail.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "packetgen_text.h"
#include "platform/process.h"

namespace packetgen {

namespace fs = std::filesystem;

namespace {

// Both tables are indexed by a When: months by month - 1, days by a weekday that counts Monday as
// 0. The names and their order must stay as they are, since the date formatters read them without
// a range check.
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kDayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
// list_mail takes a name from here by list number modulo the table size, and groups does the same
// with the table below. Once the names run out it appends the number, so a longer table changes
// the names given to the higher numbers.
const std::vector<std::string> kListNames = {"kelpo-users", "modem-talk", "offline-l",
                                             "qwk-dev",     "soup-fans",  "bbs-history"};
const std::vector<std::string> kGroupNames = {"comp.mail.offline", "news.software.readers",
                                              "alt.bbs.doors",     "comp.dcom.modems",
                                              "alt.fido.misc",     "comp.archives"};

// Only A to Z change, by adding 32. Other bytes pass through, so the result does not depend on the
// locale.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

std::string address_of(const std::string& name, const std::string& domain) {
  std::string a = lower(name);
  std::replace(a.begin(), a.end(), ' ', '.');
  return a + "@" + domain;
}

struct When {
  int day = 5, month = 3, year = 1996, hour = 10, minute = 0, second = 0, weekday = 1;
};

// The date follows from n, while the time of day is drawn from r. Days stop at 28, so the date
// exists in whatever month comes up, and after 12 * 28 = 336 messages the calendar starts again.
// For n = 60, 60 / 28 = 2 gives March and 60 % 28 = 4 gives day 5: 5 Mar 1996. The library numbers
// that Tuesday 2, and (2 + 6) % 7 = 1 is "Tue" in the table.
When when_of(Random& r, int n) {
  When w;
  w.month = 1 + (n / 28) % 12;
  w.day = 1 + n % 28;
  w.year = 1996;
  w.hour = r.below(24);
  w.minute = r.below(60);
  w.second = r.below(60);
  const std::chrono::year_month_day date{std::chrono::year(w.year),
                                         std::chrono::month(static_cast<unsigned>(w.month)),
                                         std::chrono::day(static_cast<unsigned>(w.day))};
  // Monday is 0 here, as in the table of day names.
  w.weekday =
      static_cast<int>((std::chrono::weekday(std::chrono::sys_days(date)).c_encoding() + 6) % 7);
  return w;
}

// RFC 822: "Tue, 5 Mar 1996 10:11:12 +0000".
std::string rfc_date(const When& w) {
  char t[64];
  std::snprintf(t, sizeof t, "%s, %d %s %d %02d:%02d:%02d +0000", kDayNames[w.weekday], w.day,
                kMonthNames[w.month - 1], w.year, w.hour, w.minute, w.second);
  return t;
}

// The envelope date of a "From " line: "Tue Mar  5 10:11:12 1996".
std::string envelope_date(const When& w) {
  char t[64];
  // The day is padded to two places with a blank, not a zero, and the year comes last without a
  // zone. rfc_date differs on all of these points, so the two are not interchangeable.
  std::snprintf(t, sizeof t, "%s %s %2d %02d:%02d:%02d %d", kDayNames[w.weekday],
                kMonthNames[w.month - 1], w.day, w.hour, w.minute, w.second, w.year);
  return t;
}

// One generated message: its envelope sender (for the separator line) and its text, header
// block, blank line and body, every line ended by a line feed.
struct Mail {
  std::string envelope;
  When when;
  std::string text;
};

class Generator {
 public:
  // Keeps a reference to the options, so they must outlive the generator. An empty address is
  // replaced by one made from the user name, and that result, not o.address, is what the messages
  // use.
  explicit Generator(const MailOptions& o) : o_(o), r_(o.seed * 31 + 5) {
    user_address_ = o.address.empty() ? address_of(o.user, "example.net") : o.address;
  }

  // The sender shown three ways, as mail programs write it.
  std::string from_value(const std::string& name, const std::string& address) {
    switch (r_.below(3)) {
      case 0:
        return "\"" + name + "\" <" + address + ">";
      case 1:
        return address + " (" + name + ")";
      default:
        return name + " <" + address + ">";
    }
  }

  // Appends to t without clearing it, so callers put the headers and greeting there first. With
  // from_lines set, seven more lines follow the ones asked for: body_lines = 10 then gives 17.
  void body(std::string& t, bool from_lines) {
    std::vector<std::string> lines;
    if (o_.body_lines > 0) {
      while (static_cast<int>(lines.size()) < o_.body_lines) paragraph(r_, 2, lines);
      // A paragraph may run past the wanted count, so the surplus is cut off to hit body_lines
      // exactly. The loop before it ends only because paragraph adds lines on each call.
      lines.resize(static_cast<std::size_t>(o_.body_lines));
    } else {
      for (int p = 0, n = 1 + r_.below(3); p < n; ++p) {
        paragraph(r_, 2 + r_.below(3), lines);
        lines.push_back("");
      }
    }
    if (from_lines) {
      // Lines that look like separators but start no message: no header follows them.
      lines.push_back("");
      // This line and the later "From " line go out unquoted, because MessageFile::add writes the
      // text as it stands. A mailbox reader has to look at the next line to see that no message
      // starts here.
      lines.push_back("From what I have read, the new " + r_.pick(kWords) + " is fast.");
      lines.push_back("And it was cheap too.");
      lines.push_back(">From the archives: " + sentence(r_, 5));
      lines.push_back("");
      lines.push_back("From " + address_of(person(r_), "example.com") + " came this line,");
      lines.push_back("but it is text, not a new message.");
    }
    for (const std::string& l : lines) t += l + "\n";
  }

  // A message header block: the first header confirms the separator line before it.
  std::string headers(const std::string& from_name, const std::string& from_address,
                      const std::string& to, const std::string& subject, const When& w,
                      bool fold_subject) {
    // The number is shared with article, so mail and news from one generator never get the same id
    // number.
    const int id = ++message_id_;
    std::string t;
    // The block ends after the Date line without the blank line that closes a header. The caller
    // may therefore add headers of its own, and must then write the empty line before the body.
    t += "Received: from mail.example.org (mail.example.org [192.0.2.25])\n\tby pop.example.net; " +
         rfc_date(w) + "\n";
    t += "Message-Id: <" + std::to_string(o_.seed) + "." + std::to_string(id) +
         "@mail.example.org>\n";
    t += "From: " + from_value(from_name, from_address) + "\n";
    t += "To: " + to + "\n";
    if (fold_subject) {
      // Folded after a word: the continuation line starts with a blank.
      const std::size_t cut = subject.find(' ', subject.size() / 2);
      if (cut != std::string::npos)
        t += "Subject: " + subject.substr(0, cut) + "\n " + subject.substr(cut + 1) + "\n";
      else
        t += "Subject: " + subject + "\n";
    } else {
      t += "Subject: " + subject + "\n";
    }
    t += "Date: " + rfc_date(w) + "\n";
    return t;
  }

  std::string user_to() { return o_.user + " <" + user_address_ + ">"; }

  // The variations follow from n and not from chance, so even a small mailbox has them all:
  // message 0 has MIME headers, 1 is a reply, 2 has a folded subject and 3 has separator
  // look-alikes. They also combine: 10 is a folded reply with MIME headers.
  Mail private_mail(int n) {
    Mail m;
    m.when = when_of(r_, n);
    const std::string name = person(r_);
    m.envelope = address_of(name, "example.org");
    std::string subject = r_.pick(kTopics);
    if (n % 3 == 1) subject = "Re: " + subject;
    const bool fold = n % 4 == 2;
    // The added words make the subject longer and guarantee blanks in its second half, where
    // headers looks for a place to fold.
    if (fold) subject += " and the " + r_.pick(kWords) + " question";
    m.text = headers(name, m.envelope, user_to(), subject, m.when, fold);
    if (n % 2 == 0) m.text += "Mime-Version: 1.0\nContent-Type: text/plain; charset=us-ascii\n";
    m.text += "\nHello " + o_.user.substr(0, o_.user.find(' ')) + ",\n\n";
    body(m.text, n % 5 == 3);
    // The first name signs the mail. If the name has no blank, find returns npos and substr yields
    // the whole name; the greeting relies on the same behaviour for the user.
    m.text += name.substr(0, name.find(' ')) + "\n";
    return m;
  }

  // List mail, each list named by its own kind of header.
  Mail list_mail(int list, int n) {
    Mail m;
    const std::string& lname = kListNames[static_cast<std::size_t>(list) % kListNames.size()];
    // The first six lists use the plain names. After that the number keeps them apart: list 7
    // wraps to entry 1 and becomes "modem-talk7".
    const std::string list_name =
        list < static_cast<int>(kListNames.size()) ? lname : lname + std::to_string(list);
    const std::string list_address = list_name + "@lists.example.org";
    // Each list starts seven days after the one before it, so messages with the same n on
    // neighbouring lists do not share a date.
    m.when = when_of(r_, n + list * 7);
    const std::string name = person(r_);
    m.envelope = "owner-" + list_address;
    std::string to = list_address;
    std::string extra;
    switch (list % 4) {
      case 0:
        extra = "X-Mailing-List: " + list_address + "\n";
        break;
      case 1:
        // For this kind the list is named in the To line, with no special header, so extra stays
        // empty.
        to = "Multiple recipients of list " + list_name + " <" + list_address + ">";
        break;
      case 2:
        extra = "X-Listname: " + list_name + " <" + list_address + ">\n";
        break;
      default:
        extra = "X-Loop: " + list_address + "\n";
        break;
    }
    const std::string subject = (n % 2 ? "Re: " : "") + r_.pick(kTopics);
    m.text = headers(name, address_of(name, "example.com"), to, subject, m.when, n % 3 == 2);
    m.text += extra;
    m.text += "Sender: owner-" + list_address + "\nPrecedence: list\n\n";
    body(m.text, n % 4 == 1);
    m.text += "--\nTo leave " + list_name + ", mail " + list_name + "-request@lists.example.org\n";
    return m;
  }

  // Builds its own headers instead of calling headers, so a bounce carries no Message-Id and uses
  // up no number. Odd and even n switch between two ways of writing the daemon's From line. The
  // quoted headers of the returned message are indented by two blanks, which keeps them from
  // reading as real header lines.
  Mail bounce(int n) {
    Mail m;
    m.when = when_of(r_, n + 3);
    m.envelope = "MAILER-DAEMON@mail.example.net";
    const std::string from = n % 2 ? "Mail Delivery System <MAILER-DAEMON@mail.example.net>"
                                   : "MAILER-DAEMON@mail.example.net (Mail Delivery Subsystem)";
    m.text = "Received: by mail.example.net; " + rfc_date(m.when) + "\n";
    m.text += "From: " + from + "\nTo: " + user_address_ +
              "\nSubject: Undelivered Mail Returned to Sender\nDate: " + rfc_date(m.when) +
              "\n\nThis is the mail system at host mail.example.net.\n\n"
              "I'm sorry to have to inform you that your message could not\n"
              "be delivered to one or more recipients.\n\n"
              "<nobody" +
              std::to_string(n) +
              "@example.com>: host mx.example.com said: 550 no such user\n\n"
              "------ The original message ------\n"
              "  From: " +
              user_address_ + "\n  Subject: " + r_.pick(kTopics) + "\n";
    return m;
  }

  // One message inside a digest: three headers, a blank line and a body without separator
  // look-alikes. The date is the digest's own, so the parts of one digest share it.
  std::string part(const std::string& subject, const When& w) {
    const std::string name = person(r_);
    std::string t = "From: " + from_value(name, address_of(name, "example.com")) + "\n";
    t += "Date: " + rfc_date(w) + "\nSubject: " + subject + "\n\n";
    body(t, false);
    return t;
  }

  Mail mime_digest(int n) {
    Mail m;
    m.when = when_of(r_, n);
    m.envelope = "kelpo-digest-request@lists.example.org";
    // The boundary holds a blank and an equals sign, so the Content-Type header has to quote it.
    // In the text it appears with two more hyphens in front, and the last one has two behind it as
    // well.
    const std::string boundary = "----- =_digest_" + std::to_string(n);
    m.text = "Received: from lists.example.org by pop.example.net; " + rfc_date(m.when) + "\n";
    m.text +=
        "From: kelpo-digest-request@lists.example.org\n"
        "To: Recipients of kelpo-digest <kelpo-digest@lists.example.org>\n"
        "Subject: kelpo-digest V1 #" +
        std::to_string(n) + "\nDate: " + rfc_date(m.when) +
        "\nMime-Version: 1.0\n"
        "Content-Type: Multipart/Digest;\n\tboundary=\"" +
        boundary + "\"\n\n";
    m.text += "kelpo-digest Volume 1, Number " + std::to_string(n) + "\n\nToday's topics:\n";
    // The subjects are drawn before anything is written, because the topic list and the parts must
    // show the same ones. Drawing again for the parts would give other topics.
    std::vector<std::string> subjects;
    for (int i = 0; i < 3; ++i)
      subjects.push_back("(" + std::to_string(i + 1) + ") " + r_.pick(kTopics));
    for (const std::string& s : subjects) m.text += "  " + s + "\n";
    m.text += "\n";
    // The empty line after the boundary ends a part header with nothing in it. In a
    // multipart/digest such a part counts as a whole mail message, so the From line that follows
    // belongs to the enclosed message.
    for (const std::string& s : subjects) m.text += "--" + boundary + "\n\n" + part(s, m.when);
    m.text += "--" + boundary + "--\n\nEnd of kelpo-digest V1 #" + std::to_string(n) + "\n";
    return m;
  }

  // A digest without MIME headers: a reader can split it only by its rules. A line of 70 hyphens
  // closes the topic list and a line of 30 follows each message, with blank lines around both.
  // Their lengths are part of the format, so do not adjust them for looks.
  Mail classic_digest(int n) {
    Mail m;
    m.when = when_of(r_, n + 1);
    m.envelope = "modems-l-request@lists.example.org";
    const std::string title = "MODEMS-L Digest V7 #" + std::to_string(n);
    m.text = "Received: from lists.example.org by pop.example.net; " + rfc_date(m.when) + "\n";
    m.text +=
        "From: MODEMS-L Moderator <modems-l-request@lists.example.org>\n"
        "To: modems-l@lists.example.org\nSubject: " +
        title + "\nDate: " + rfc_date(m.when) + "\n\n";
    m.text += title + "\n\nToday's Topics:\n";
    std::vector<std::string> subjects;
    for (int i = 0; i < 3; ++i) subjects.push_back(r_.pick(kTopics));
    for (const std::string& s : subjects) m.text += "    " + s + "\n";
    m.text += "\n" + std::string(70, '-') + "\n\n";
    for (std::size_t i = 0; i < subjects.size(); ++i) {
      m.text += part(subjects[i], m.when);
      m.text += "\n" + std::string(30, '-') + "\n\n";
    }
    m.text += "End of " + title + "\n" + std::string(29, '*') + "\n";
    return m;
  }

  // A digest whose entries have From and Date but no Subject. A rule of 73 equals signs stands
  // before each entry: the first is written with the introduction, the others at the end of the
  // entry before, which is why the last entry adds none.
  Mail listing_digest(int n) {
    Mail m;
    m.when = when_of(r_, n + 2);
    m.envelope = "filebot@files.example.org";
    const std::string subject = "FILE: UPLOADS LOG 96" + std::to_string(10 + n % 3);
    m.text = "Received: from files.example.org by pop.example.net; " + rfc_date(m.when) + "\n";
    m.text += "From: filebot@files.example.org\nTo: " + user_address_ + "\nSubject: " + subject +
              "\nDate: " + rfc_date(m.when) + "\n\nFiles received this week\n" +
              std::string(73, '=') + "\n";
    for (int i = 0; i < 3; ++i) {
      const std::string name = person(r_);
      m.text += "From: " + address_of(name, "example.com") + "\nDate: " + rfc_date(m.when) + "\n\n";
      body(m.text, false);
      m.text += std::string(30, '-') + "\nuploaded to /pub/incoming\n";
      if (i < 2) m.text += std::string(73, '=') + "\n";
    }
    m.text += "End of the uploads digest\n";
    return m;
  }

  Mail article(const std::string& group, int n) {
    Mail m;
    m.when = when_of(r_, n);
    const std::string name = person(r_);
    m.envelope = address_of(name, "example.com");
    const std::string subject = (n % 3 == 2 ? "Re: " : "") + r_.pick(kTopics);
    // The body is built apart from the headers because the Lines header comes first and needs its
    // line count. The quoted opening of a reply is part of that count; the blank line after the
    // headers is not.
    std::string b;
    if (n % 3 == 2)
      b += "In article <" + std::to_string(n - 1) + "@news.example.com>, someone wrote:\n> " +
           sentence(r_, 6) + "\n\n";
    body(b, n % 6 == 4);
    int lines = 0;
    for (char c : b) lines += c == '\n';
    m.text = "Path: news.example.net!not-for-mail\nFrom: " + from_value(name, m.envelope) +
             "\nNewsgroups: " + group + "\nSubject: " + subject + "\nDate: " + rfc_date(m.when) +
             "\nMessage-ID: <" + std::to_string(o_.seed) + "." + std::to_string(++message_id_) +
             "@news.example.com>\nLines: " + std::to_string(lines) + "\n\n" + b;
    return m;
  }

  // Every mail message, in the order a mailbox receives it: lists, digests and bounces among
  // the private mail.
  template <typename Emit>
  void each_mail(Emit emit) {
    const int list_total = o_.lists * o_.list_messages;
    const int extra = list_total + (o_.digests ? 3 : 0) + o_.bounces;
    const int all = o_.messages + extra;
    int private_n = 0, list_n = 0, bounce_n = 0, digest_n = 0;
    for (int i = 0; i < all; ++i) {
      // Spread the special messages evenly over the private ones.
      const bool special = extra > 0 && static_cast<long long>(i + 1) * extra / all !=
                                            static_cast<long long>(i) * extra / all;
      if (!special && private_n < o_.messages) {
        emit(private_mail(private_n++));
      } else if (list_n < list_total) {
        // The lists take turns: with two lists, list_n 0, 1, 2 gives list 0 message 0, list 1
        // message 0, list 0 message 1. The max keeps the divisor from being zero.
        emit(list_mail(list_n % std::max(o_.lists, 1), list_n / std::max(o_.lists, 1)));
        ++list_n;
      } else if (o_.digests && digest_n < 3) {
        const int k = digest_n++;
        // One digest of each form, numbered 1 to 3. Special places go to list mail first, then to
        // these, then to bounces.
        emit(k == 0 ? mime_digest(k + 1) : k == 1 ? classic_digest(k + 1) : listing_digest(k + 1));
      } else if (bounce_n < o_.bounces) {
        emit(bounce(bounce_n++));
      } else {
        emit(private_mail(private_n++));
      }
    }
  }

  std::vector<std::string> groups() const {
    std::vector<std::string> g;
    // A negative count means it was not set: two groups for SOUP and none for other kinds. An
    // explicit 0 is kept, so a SOUP packet can hold mail alone.
    const int n = o_.newsgroups < 0 ? (o_.kind == "soup" ? 2 : 0) : o_.newsgroups;
    for (int i = 0; i < n; ++i) {
      std::string name = kGroupNames[static_cast<std::size_t>(i) % kGroupNames.size()];
      if (i >= static_cast<int>(kGroupNames.size())) name += std::to_string(i);
      g.push_back(name);
    }
    return g;
  }

 private:
  const MailOptions& o_;
  // The single source of chance for all messages. Adding, dropping or moving a draw anywhere
  // changes what follows it for the same seed.
  Random r_;
  std::string user_address_;
  int message_id_ = 0;
};

// A message file written as it comes, in one of the encodings.
class MessageFile {
 public:
  // Binary mode matters: a line feed turned into two bytes would make the lengths in the 'u' and
  // length-prefixed encodings wrong.
  MessageFile(const fs::path& path, char mode)
      : out_(path, std::ios::binary | std::ios::trunc), mode_(mode) {}
  bool ok() const { return static_cast<bool>(out_); }
  void add(const Mail& m) {
    switch (mode_) {
      case 'm':  // a Unix mailbox: the "From " line, the message and a blank line
        out_ << "From " << m.envelope << " " << envelope_date(m.when) << "\n" << m.text << "\n";
        break;
      case 'M':  // four bytes before each "From " line
        // Unlike 'm', no blank line follows the text; the four bytes alone mark where the next
        // message begins.
        out_ << "\1\1\1\1From " << m.envelope << " " << envelope_date(m.when) << "\n" << m.text;
        break;
      case 'u':  // a news batch: each article behind its length in bytes
        out_ << "#! rnews " << m.text.size() << "\n" << m.text;
        break;
      default: {  // "b" and "B": a 4-byte big-endian length before each message
        const uint32_t n = static_cast<uint32_t>(m.text.size());
        // The highest byte goes first whatever the machine's byte order: a text of 300 bytes gets
        // 00 00 01 2C. The length covers the text only, not the four bytes themselves.
        const char prefix[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                                static_cast<char>(n >> 8), static_cast<char>(n)};
        out_.write(prefix, 4);
        out_ << m.text;
        break;
      }
    }
  }
  // add does not report errors, but a failed write leaves the stream in a failed state and closing
  // flushes what is still buffered. The result here therefore speaks for the whole file, and
  // callers must check it.
  bool close() {
    out_.close();
    return static_cast<bool>(out_);
  }

 private:
  std::ofstream out_;
  char mode_;
};

bool ends_with_nocase(const std::string& s, const std::string& tail) {
  // The length test comes first because the subtraction is unsigned and would wrap for a string
  // shorter than the tail.
  return s.size() >= tail.size() && upper(s.substr(s.size() - tail.size())) == upper(tail);
}

// The host's information file, as the program makes it for a new Internet or SOUP host: the
// header and the one area "Email".
bool write_host_file(const MailOptions& o) {
  std::vector<uint8_t> b(1230 + 80, 0);
  auto put_z = [&](std::size_t at, std::size_t size, const std::string& text) {
    // Copies at most size - 1 characters and cuts longer text. The buffer starts as zeros, so the
    // byte left over ends the string.
    for (std::size_t i = 0; i + 1 < size && i < text.size(); ++i)
      b[at + i] = static_cast<uint8_t>(text[i]);
  };
  auto put16 = [&](std::size_t at, unsigned v) {
    // Low byte first, the reverse of the message length prefix: 1230 is stored as CE 04.
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  put_z(76, 43, o.user);
  put_z(192, 41, o.kind == "soup" ? "SOUP" : "Internet");
  put_z(235, 65, "Internet");
  // The two values written here and on the next line are the sizes that make up the buffer, and
  // the area record starts at offset 1230. If the layout changes, all of these must change
  // together.
  put16(976, 1230);
  put16(978, 80);
  put16(980, 33);
  put16(982, 186);
  b[985] = 35;
  b[986] = 71;
  put_z(987, 9, upper(o.name));
  put_z(1230, 6, "1");
  put_z(1236, 21, "1");
  put_z(1257, 50, "Email");
  put16(1307, 44);
  b[1309] = 2;
  std::ofstream out(o.host_file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(out);
}

bool write_internet(const MailOptions& o, Generator& g, const fs::path& dir,
                    const std::string& file) {
  const bool rnews = o.format == "rnews";
  MessageFile out(dir / file, rnews ? 'u' : 'm');
  if (!out.ok()) return false;
  if (rnews) {
    const std::vector<std::string> groups = g.groups();
    // The message number is the outer loop, so the groups alternate within the batch, and articles
    // with the same n fall on the same day in each group.
    for (int n = 0; n < o.messages; ++n)
      for (const std::string& group : groups) out.add(g.article(group, n));
  } else {
    g.each_mail([&](const Mail& m) { out.add(m); });
  }
  return out.close();
}

bool write_soup(const MailOptions& o, Generator& g, const fs::path& dir,
                std::vector<std::string>& names) {
  std::string areas;
  int prefix = 0;
  // Each area gets the next prefix; its message file is PREFIX.MSG.
  auto add_area = [&](const std::string& title, char mode, char type) {
    char p[16];
    std::snprintf(p, sizeof p, "%07d", ++prefix);
    // One line of AREAS: prefix, title and a two-letter code for encoding and kind, parted by
    // tabs. The first news area reads "0000001", "comp.mail.offline", "un".
    areas += std::string(p) + "\t" + title + "\t" + std::string(1, mode) + type + "\n";
    // The name must be added before the file is opened, since the path is taken from names.back().
    // The same list later tells the caller what to pack.
    names.push_back(std::string(p) + ".MSG");
    return MessageFile(dir / names.back(), mode);
  };
  const std::vector<std::string> groups = g.groups();
  // The mail area stands between the news areas, as a SOUP packer may list them.
  const std::size_t mail_at = groups.size() / 2;
  // The loop runs one step past the last group so that the mail area is written even with no
  // groups, when mail_at is 0. With two groups the order is first group, Email, second group.
  for (std::size_t i = 0; i <= groups.size(); ++i) {
    if (i == mail_at) {
      MessageFile out = add_area("Email", o.mail_mode, 'm');
      g.each_mail([&](const Mail& m) { out.add(m); });
      if (!out.close()) return false;
    }
    if (i == groups.size()) break;
    // News areas take turns between the news batch and the length-prefixed encoding.
    MessageFile out = add_area(groups[i], i % 2 == 0 ? 'u' : 'B', 'n');
    for (int n = 0; n < o.messages; ++n) out.add(g.article(groups[i], n));
    if (!out.close()) return false;
  }
  std::ofstream a(dir / "AREAS", std::ios::binary | std::ios::trunc);
  a << areas;
  a.close();
  names.push_back("AREAS");
  return static_cast<bool>(a);
}

}  // namespace

bool zip_files(const fs::path& archive, const std::vector<fs::path>& paths) {
  std::string zip = kelpo::find_program("zip");
  if (zip.empty()) {
    std::fprintf(stderr, "kelpo-packetgen: the zip program is not installed\n");
    return false;
  }
  std::error_code ec;
  // zip adds to an archive that already exists, so files from an earlier run would stay in the
  // packet. A missing archive is no error here.
  fs::remove(archive, ec);
  // -j stores bare names, as a door packs its work directory; -X leaves out extra attributes.
  std::vector<std::string> argv = {zip, "-q", "-j", "-X", archive.string()};
  for (const fs::path& p : paths) argv.push_back(p.string());
  // The child's output is collected and shown only if zip could not be started or ended with a
  // code other than 0.
  std::string output;
  kelpo::ChildOutcome outcome =
      kelpo::run_child(zip, argv, [&](std::string_view bytes) { output.append(bytes); });
  if (!outcome.started || outcome.exit_code != 0) {
    std::fprintf(stderr, "kelpo-packetgen: zip failed (%d): %s\n", outcome.exit_code,
                 output.c_str());
    return false;
  }
  return true;
}

bool write_mail_packet(const MailOptions& o) {
  Generator g(o);
  const bool soup = o.kind == "soup";
  std::string packet = o.packet;
  if (packet.empty()) packet = upper(o.name) + (soup ? ".ZIP" : ".MBX");
  std::error_code ec;
  // The error code is not looked at: if the directory cannot be made, opening the first file in it
  // fails and is reported below.
  fs::create_directories(o.out, ec);
  const fs::path out = o.out;
  // An Internet mailbox is a plain file unless the packet is to be an archive, which then holds
  // it as NAME.DAT.
  const bool archive = o.zip && (soup || ends_with_nocase(packet, ".ZIP"));
  // Files for an archive are gathered in a scratch directory named after the packet; otherwise
  // they go straight into the output directory and stay there.
  const fs::path dir = archive ? out / (".packetgen-" + packet) : out;
  if (archive) fs::create_directories(dir, ec);
  bool ok = true;
  std::vector<std::string> names;
  if (soup) {
    ok = write_soup(o, g, dir, names);
  } else {
    const std::string file = archive ? upper(o.name) + ".DAT" : packet;
    names.push_back(file);
    ok = write_internet(o, g, dir, file);
  }
  if (!ok) std::fprintf(stderr, "kelpo-packetgen: cannot write the files in %s\n", dir.c_str());
  if (ok && archive) {
    std::vector<fs::path> paths;
    for (const std::string& n : names) paths.push_back(dir / n);
    ok = zip_files(out / packet, paths);
  }
  // Runs after failures too, so no scratch files are left behind. The test is essential: without
  // an archive, dir is the output directory itself and would be deleted with all it holds.
  if (archive) fs::remove_all(dir, ec);
  // The host file is written only once the packet is complete, so a failed run does not replace an
  // existing one.
  if (ok && !o.host_file.empty() && !write_host_file(o)) {
    std::fprintf(stderr, "kelpo-packetgen: cannot write %s\n", o.host_file.c_str());
    ok = false;
  }
  return ok;
}

}  // namespace packetgen
