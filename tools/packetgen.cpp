// kelpo-packetgen: writes real Bluewave and QWK mail packets, as a mail door would, for tests,
// benchmarks and the demo home. Everything follows from the options and the seed, so the same
// command always gives the same bytes. The packet files are written here byte by byte on
// purpose, without the reader's record code, so that a misreading of a layout is not shared by
// the writer and the reader.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "packetgen_mail.h"
#include "packetgen_text.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

using namespace packetgen;

// The defaults quoted in this text repeat the initialisers of Options and MailOptions by hand, so
// a changed default has to be changed here too.
const char* const kUsage =
    "Usage: kelpo-packetgen [options]\n"
    "Writes a Bluewave, QWK, Internet or SOUP mail packet, the same bytes for the same options\n"
    "and seed.\n"
    "\n"
    "  --kind bluewave|qwk|internet|soup   packet kind (default bluewave)\n"
    "  --out DIR             output directory, made when missing (default .)\n"
    "  --name NAME           packet base name; for QWK also the BBS id (default DEMO)\n"
    "  --packet FILE         archive name (default NAME.MO1 for Bluewave, NAME.QWK for QWK)\n"
    "  --seed N              seed of the contents (default 1)\n"
    "  --areas N             number of areas / conferences (default 3)\n"
    "  --messages N          messages per area (default 10)\n"
    "  --big-area N          one more area holding N messages\n"
    "  --interleave          QWK: conferences take turns in MESSAGES.DAT, one message each\n"
    "  --user NAME           the user's name (default Demo User)\n"
    "  --alias NAME          the user's alias (Bluewave header)\n"
    "  --personal N          messages per area addressed to the user (default 2)\n"
    "  --private N           private messages per area (default 1)\n"
    "  --long N              long messages per area (default 0)\n"
    "  --long-lines N        lines of a long message (default 400)\n"
    "  --empty N             empty messages per area (default 0)\n"
    "  --quotes              replies quote the message they answer\n"
    "  --taglines            a tagline after the text\n"
    "  --tear                a tear line\n"
    "  --origin              an origin line\n"
    "  --kludges             ^A kludge lines (MSGID, PID) before the text\n"
    "  --bulletins           welcome, news and goodbye screens and two BLT-0.n bulletins\n"
    "  --newfiles            a new-files list (NEWFILES.BW or NEWFILES.DAT)\n"
    "  --all                 all of --quotes --taglines --tear --origin --kludges --bulletins\n"
    "                        --newfiles\n"
    "  --system NAME         the host's system name (default Kelpo Test BBS)\n"
    "  --sysop NAME          the sysop's name (default Sam Sysop)\n"
    "  --host-file PATH      also write the host information file (header and areas) there\n"
    "  --no-zip              leave the packet's files unpacked in the output directory\n"
    "  --help                this text\n"
    "\n"
    "Internet and SOUP (--messages is the private mail, or the articles per newsgroup):\n"
    "  --address ADDR        the user's address (default from --user)\n"
    "  --lists N             mailing lists, each named by another kind of header (default 2)\n"
    "  --list-messages N     messages per list (default 5)\n"
    "  --digests             a MIME digest, a classic digest and a file listing, 3 parts each\n"
    "  --bounces N           MAILER-DAEMON messages (default 1)\n"
    "  --newsgroups N        SOUP news areas (default 2); groups of an Internet news batch\n"
    "  --format mbox|rnews   Internet: a Unix mailbox or a news batch (default mbox)\n"
    "  --mail-mode b|m|M     SOUP: the mail area's encoding (default b)\n"
    "  --body-lines N        lines of each message body (default: a few paragraphs)\n"
    "\n"
    "Bluewave packets hold NAME.INF, NAME.MIX, NAME.FTI and NAME.DAT; QWK packets CONTROL.DAT,\n"
    "MESSAGES.DAT, one NNN.NDX per conference, PERSONAL.NDX, DOOR.ID and the extras. Packets are\n"
    "zipped with the zip program. An Internet packet is the mailbox itself (NAME.MBX), or with\n"
    "--packet NAME.ZIP an archive holding it as NAME.DAT; a SOUP packet (NAME.ZIP) holds AREAS\n"
    "and one PREFIX.MSG per area: news batches (u), length-prefixed news (B) and the mail.\n";

// The command line as main reads it. Each initialiser is the value an option has when it is not
// given. The fields feed the Bluewave and QWK writers directly, while main copies the few that
// Internet and SOUP packets share into mail.
struct Options {
  std::string kind = "bluewave";
  std::string out = ".";
  std::string name = "DEMO";
  // Empty means not given; main then derives the archive name from name and kind, for example
  // DEMO.MO1 or DEMO.QWK.
  std::string packet;
  uint64_t seed = 1;
  int areas = 3;
  int messages = 10;
  // -1 means no big area. number_arg refuses negative numbers, so only this default can give it,
  // and --big-area 0 still adds an area, one without messages.
  int big_area = -1;
  bool interleave = false;
  std::string user = "Demo User";
  std::string alias;
  int personal = 2;
  int private_count = 1;
  int long_count = 0;
  int long_lines = 400;
  int empty = 0;
  bool quotes = false, taglines = false, tear = false, origin = false, kludges = false;
  bool bulletins = false, newfiles = false;
  std::string system = "Kelpo Test BBS";
  std::string sysop = "Sam Sysop";
  std::string host_file;
  bool zip = true;
  MailOptions mail;  // the Internet and SOUP options
};

// --- deterministic contents ---

struct Message {
  std::string from, to, subject;
  // fill_area sets every part of the date except the year, so all messages fall in 1996.
  int year = 1996, month = 1, day = 5, hour = 12, minute = 0, second = 0;
  // Counted from 1 within each area, which leaves 0 free in reply_to to mean that the message
  // answers none.
  int number = 0;
  int reply_to = 0;
  bool is_private = false;
  bool personal = false;
  std::vector<std::string> lines;  // without line ends
};

// One message area in the form shared by both packet kinds; the writers turn number, tag and title
// into their own records and file names.
struct Area {
  int number = 0;  // QWK conference number; Bluewave area number
  std::string tag, title;
  bool netmail = false;
  std::vector<Message> messages;
};

// Takes the first letter of each word in upper case: "Sam Sysop" gives "SS". Several blanks in a
// row count as one break, and an empty name gives an empty text.
std::string initials(const std::string& name) {
  std::string out;
  bool start = true;
  for (char c : name) {
    if (start && c != ' ') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    start = c == ' ';
  }
  return out;
}

// Picks `count` distinct positions of `n`, as a set of flags.
std::vector<bool> choose(Random& r, int n, int count, const std::vector<bool>* exclude = nullptr) {
  // Lists the positions that may be picked, shuffles them and flags the first `count`. With n = 10
  // and count = 2, two of the ten flags are set; a count above the number of candidates flags all
  // of them instead of failing.
  std::vector<int> order;
  for (int i = 0; i < n; ++i)
    if (!exclude || !(*exclude)[static_cast<std::size_t>(i)]) order.push_back(i);
  // A Fisher-Yates shuffle from the end: each step swaps the last open place with one drawn from
  // the places up to and including it. It stops at 1, so an empty or one-element list draws
  // nothing.
  for (std::size_t i = order.size(); i > 1; --i)
    std::swap(order[i - 1], order[static_cast<std::size_t>(r.below(static_cast<int>(i)))]);
  std::vector<bool> chosen(static_cast<std::size_t>(n), false);
  for (int i = 0; i < count && i < static_cast<int>(order.size()); ++i)
    chosen[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = true;
  return chosen;
}

// Appends `count` messages to the area. Every draw comes from the one generator r, so the order of
// the draws is part of the output: a draw added, removed or moved here changes all the text that
// follows it, in this area and in later ones.
void fill_area(Random& r, const Options& o, Area& area, int count) {
  const std::vector<bool> personal = choose(r, count, o.personal);
  // Drawn independently of the personal picks, so one message can be both private and personal.
  const std::vector<bool> priv = choose(r, count, o.private_count);
  const std::vector<bool> longs = choose(r, count, o.long_count);
  // The long messages are excluded, so none is asked to be long and empty at once. If the long
  // ones leave too few, there are fewer empty messages than requested.
  const std::vector<bool> empty = choose(r, count, o.empty, &longs);
  int day_number = 0;
  for (int i = 0; i < count; ++i) {
    Message m;
    const std::size_t at = static_cast<std::size_t>(i);
    m.number = i + 1;
    m.from = person(r);
    m.personal = personal[at];
    // A message not meant for the user goes to "All" about one time in three, otherwise to a drawn
    // name.
    m.to = m.personal ? o.user : (r.below(3) == 0 ? "All" : person(r));
    // The first message has nothing before it to answer. Testing i first also keeps r.below from
    // being asked for a number below 0 candidates.
    const bool reply = i > 0 && r.below(2) == 0;
    if (reply) {
      // A reply answers an earlier message of the same area, so reply_to is smaller than the
      // message's own number. The reference stays valid because messages grows only at the end of
      // the loop.
      const Message& source = area.messages[static_cast<std::size_t>(r.below(i))];
      m.reply_to = source.number;
      // A reply to a reply keeps the subject as it is, so "Re: " does not pile up along a thread.
      m.subject = source.subject.rfind("Re: ", 0) == 0 ? source.subject : "Re: " + source.subject;
    } else {
      m.subject = r.pick(kTopics);
    }
    // 25 characters is the width of the subject field in a QWK header. Cutting here and not in
    // write_qwk gives both packet kinds the same subjects.
    if (m.subject.size() > 25) m.subject.resize(25);
    m.is_private = priv[at];
    // The day count goes up by 0 or 1 per message. Counts 0 to 19 give days 5 to 24 of January,
    // count 20 gives February 5, and count 240 is back at January 5. No day passes 24, so each
    // date exists in every month.
    day_number += r.below(2);
    m.day = 5 + day_number % 20;
    m.month = 1 + (day_number / 20) % 12;
    m.hour = r.below(24);
    m.minute = r.below(60);
    m.second = r.below(60);
    // An empty message keeps its header fields but gets no line at all, not even a greeting or a
    // tear line.
    if (!empty[at]) {
      if (o.kludges) {
        // The node number is 5 plus the area's number, so area 1 writes 1:234/6. The origin line
        // and the address fields of the Bluewave message record use the same sum, and the three
        // have to agree.
        char id[64];
        std::snprintf(id, sizeof id, "\x01MSGID: 1:234/%d %08llx", 5 + area.number,
                      static_cast<unsigned long long>(r.next() & 0xFFFFFFFFull));
        m.lines.push_back(id);
        m.lines.push_back("\x01PID: KelpoGen 1.0");
      }
      // The first name only. A name without a blank is taken whole, since find then returns npos
      // and substr runs to the end.
      std::string first = m.to == "All" ? "All" : m.to.substr(0, m.to.find(' '));
      m.lines.push_back("Hello " + first + ",");
      m.lines.push_back("");
      if (reply && o.quotes) {
        const Message& source = area.messages[static_cast<std::size_t>(r.below(i))];
        std::string prefix = " " + initials(source.from) + "> ";
        int quoted = 0;
        for (const std::string& line : source.lines) {
          // Kludges, blank lines and greetings are not worth quoting. Lines that are quotes
          // themselves are not skipped, so quotes can nest; each is cut to 60 characters before
          // the prefix goes on, and three lines are enough.
          if (line.empty() || line[0] == '\x01' || line.rfind("Hello", 0) == 0) continue;
          m.lines.push_back(prefix + line.substr(0, 60));
          if (++quoted == 3) break;
        }
        // The blank line is added only after a real quote. A source without usable lines, such as
        // an empty message, leaves no gap.
        if (quoted) m.lines.push_back("");
      }
      // A long message skips these paragraphs and is filled by the loop further down until it has
      // long_lines lines. Greeting and quotes count towards that number; the signature and what
      // follows come on top, and the last paragraph may overshoot it.
      const int paragraphs = longs[at] ? 0 : 1 + r.below(3);
      for (int p = 0; p < paragraphs; ++p) {
        paragraph(r, 2 + r.below(4), m.lines);
        m.lines.push_back("");
      }
      while (longs[at] && static_cast<int>(m.lines.size()) < o.long_lines) paragraph(r, 3, m.lines);
      m.lines.push_back(m.from.substr(0, m.from.find(' ')));
      // The order of the closing lines follows Fidonet custom: tagline, then tear line, then the
      // origin line last.
      if (o.taglines) m.lines.push_back("... " + r.pick(kTaglines));
      if (o.tear) m.lines.push_back("--- KelpoGen 1.0");
      if (o.origin)
        m.lines.push_back(" * Origin: " + o.system + " (1:234/" + std::to_string(5 + area.number) +
                          ")");
    }
    area.messages.push_back(std::move(m));
  }
}

// Makes the normal areas first and the big one last, so asking for a big area leaves the numbers
// of the others alone.
std::vector<Area> build_areas(const Options& o) {
  // One generator serves all areas in turn, so the number of messages in one area also changes the
  // contents of the areas after it.
  Random r(o.seed);
  // Titles come from a generator of their own, so that the areas are the same whatever the
  // number of messages (a host file written alone matches the packet).
  Random titles(o.seed ^ 0x5EEDull);
  const int first_topic = titles.below(static_cast<int>(kTopics.size()));
  std::vector<Area> areas;
  const int total = o.areas + (o.big_area >= 0 ? 1 : 0);
  for (int a = 0; a < total; ++a) {
    Area area;
    area.number = a + 1;
    // The big area has the index just past the normal ones. Without --big-area the loop ends
    // before reaching it.
    const bool big = a == o.areas;
    if (o.kind == "bluewave" && a == 0 && !big) {
      area.tag = "NETMAIL";
      area.title = "Private netmail";
      area.netmail = true;
    } else {
      area.tag = big ? "BIG_ECHO" : "ECHO_" + std::to_string(area.number);
      // The titles walk through the topics from a drawn start and wrap at the end of the list, so
      // with more areas than topics they repeat; the tags stay distinct through their number.
      area.title =
          big ? "The big echo"
              : kTopics[static_cast<std::size_t>(first_topic + a) % kTopics.size()] + " echo";
    }
    fill_area(r, o, area, big ? o.big_area : o.messages);
    areas.push_back(std::move(area));
  }
  return areas;
}

// --- bytes ---

using Bytes = std::vector<uint8_t>;

// Low byte first: 0x1234 is stored as 34 12. Higher bits are dropped without notice and the buffer
// does not grow, so the caller has to provide the room and keep the value in range.
void put16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}
void put32(Bytes& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
// A NUL-terminated text in a field of `size` bytes (cut to size - 1).
void put_z(Bytes& b, std::size_t at, std::size_t size, const std::string& text) {
  // No NUL is written here. The loop leaves the field's last byte alone and relies on a
  // zero-filled buffer, so a buffer filled with blanks must not be used with it. In a field of 6,
  // "12345" takes five bytes and the sixth stays zero.
  for (std::size_t i = 0; i + 1 < size && i < text.size(); ++i)
    b[at + i] = static_cast<uint8_t>(text[i]);
}
// A blank-padded text in a field of `size` bytes.
void put_blank(Bytes& b, std::size_t at, std::size_t size, const std::string& text) {
  // Covers the whole field and therefore works on a buffer with any contents. There is no
  // terminator: a text as long as the field fills it to the last byte.
  for (std::size_t i = 0; i < size; ++i)
    b[at + i] = static_cast<uint8_t>(i < text.size() ? text[i] : ' ');
}

// Replaces an existing file. A failed open shows in the result too: the stream is then in a failed
// state, write does nothing and the conversion gives false.
bool write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string bulletin_text(const std::string& title, const Options& o, bool ansi) {
  std::string t;
  if (ansi) t += "\x1b[1;33;44m";
  t += "  " + title + " -- " + o.system + "\r\n";
  if (ansi) t += "\x1b[0m";
  t += "\r\n  Sysop: " + o.sysop + "\r\n  Have a good time reading your mail offline.\r\n";
  return t;
}

std::string newfiles_text(Random& r) {
  std::string t = "New files since your last call\r\n";
  t += "==============================\r\n\r\n";
  t += "Area 1: Utilities\r\n";
  for (int i = 0; i < 12; ++i) {
    char line[128];
    // The file name fits the 12 columns of the list: at most six letters, an index from 0 to 11
    // and ".ZIP".
    std::snprintf(line, sizeof line, "%-12s %7d 01-%02d-96  %s\r\n",
                  (upper(r.pick(kWords)).substr(0, 6) + std::to_string(i) + ".ZIP").c_str(),
                  1000 + r.below(900000), 1 + i % 28, sentence(r, 5).c_str());
    t += line;
  }
  return t;
}

// Bulletins and lists go into `files` by their packet name.
void add_extras(const Options& o, std::map<std::string, Bytes>& files, bool qwk) {
  auto add = [&](const std::string& name, const std::string& text) {
    files[name] = Bytes(text.begin(), text.end());
  };
  if (o.bulletins) {
    add("WELCOME", bulletin_text("Welcome", o, true));
    add("NEWS", bulletin_text("System news", o, false));
    add("GOODBYE", bulletin_text("Goodbye", o, false));
    add("BLT-0.1", bulletin_text("Bulletin one", o, false));
    add("BLT-0.2", bulletin_text("Bulletin two", o, false));
  }
  if (o.newfiles) {
    // A generator of its own keeps the list the same for a given seed, however many draws the
    // messages took.
    Random r(o.seed + 7);
    add(qwk ? "NEWFILES.DAT" : "NEWFILES.BW", newfiles_text(r));
  }
}

std::string crlf_text(const Message& m) {
  std::string t;
  for (const std::string& line : m.lines) t += line + "\r\n";
  return t;
}

// --- Bluewave ---

constexpr std::size_t kInf = 1230, kAreaRecord = 80, kMix = 14, kFti = 186;

Bytes bluewave_inf(const Options& o, const std::vector<Area>& areas) {
  // Zero-filled, because put_z counts on it for its terminators and the fields not set below have
  // to read as zero. The area records follow the fixed header without a gap, so area i starts at
  // 1230 + 80 * i.
  Bytes b(kInf + areas.size() * kAreaRecord, 0);
  b[0] = 3;  // layout version
  if (o.bulletins) {
    put_z(b, 1, 13, "WELCOME");
    put_z(b, 14, 13, "NEWS");
    put_z(b, 27, 13, "GOODBYE");
  }
  put_z(b, 76, 43, o.user);
  put_z(b, 119, 43, o.alias);
  put_z(b, 192, 41, o.sysop);
  put_z(b, 235, 65, o.system);
  b[300] = 5;  // file requests allowed
  // The header states its own length and the sizes of the three record types, so that a reader can
  // step through the files by these values. They come from the constants the records are built
  // with and change along with them.
  put16(b, 976, kInf);
  put16(b, 978, kAreaRecord);
  put16(b, 980, kMix);
  put16(b, 982, kFti);
  // 35 and 71 are the longest texts put_z leaves in the 36-byte name fields and the 72-byte
  // subject field of a message record.
  b[985] = 35;
  b[986] = 71;
  put_z(b, 987, 9, o.name);
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const std::size_t at = kInf + i * kAreaRecord;
    put_z(b, at, 6, std::to_string(areas[i].number));
    put_z(b, at + 6, 21, areas[i].tag);
    put_z(b, at + 27, 50, areas[i].title);
    // scanned, post allowed, and netmail or echo
    put16(b, at + 77, areas[i].netmail ? 0x0001 | 0x0010 | 0x0020 : 0x0001 | 0x0008 | 0x0020);
    b[at + 79] = 0;  // Fidonet
  }
  return b;
}

// Builds the three data files side by side. A MIX record leads to its area's first FTI record, and
// each FTI record leads to its text in the DAT file. All positions are byte offsets, taken from
// the size of the target before anything is appended.
bool write_bluewave(const Options& o, const std::vector<Area>& areas,
                    std::map<std::string, Bytes>& files) {
  Bytes mix, fti, dat;
  for (const Area& area : areas) {
    // Taken before the area's messages are added. If area 1 holds 10 messages, area 2 starts at 10
    // * 186 = 1860. An area without messages still gets its MIX record, with a count of 0.
    const std::size_t first = fti.size();
    int personal = 0;
    for (const Message& m : area.messages) {
      Bytes h(kFti, 0);
      put_z(h, 0, 36, m.from);
      put_z(h, 36, 36, m.to);
      put_z(h, 72, 72, m.subject);
      char date[32];
      // Gives 19 characters, as in "05 Jan 96  12:00:00", which with the NUL exactly fills the
      // 20-byte field.
      std::snprintf(date, sizeof date, "%02d %s %02d  %02d:%02d:%02d", m.day, kMonths[m.month - 1],
                    m.year % 100, m.hour, m.minute, m.second);
      put_z(h, 144, 20, date);
      put16(h, 164, static_cast<unsigned>(m.number));
      put16(h, 166, static_cast<unsigned>(m.reply_to));
      put16(h, 168, 0);
      const std::string text = crlf_text(m);
      // Offset and length have to be stored before the text is appended below. If the first text
      // has 300 bytes, it is recorded as offset 0 and length 300, and the second message starts at
      // 300.
      put32(h, 170, static_cast<uint32_t>(dat.size()));
      put32(h, 174, static_cast<uint32_t>(text.size()));
      put16(h, 178, m.is_private ? 1 : 0);
      put16(h, 180, 1);
      put16(h, 182, 234);
      put16(h, 184, static_cast<unsigned>(5 + area.number));
      fti.insert(fti.end(), h.begin(), h.end());
      dat.insert(dat.end(), text.begin(), text.end());
      if (m.personal) ++personal;
    }
    Bytes rec(kMix, 0);
    put_z(rec, 0, 6, std::to_string(area.number));
    // main refuses more than 65535 messages per Bluewave area, so the count fits its 16 bits.
    put16(rec, 6, static_cast<unsigned>(area.messages.size()));
    put16(rec, 8, static_cast<unsigned>(personal));
    put32(rec, 10, static_cast<uint32_t>(first));
    mix.insert(mix.end(), rec.begin(), rec.end());
  }
  const std::string n = upper(o.name);
  // main looks this entry up under the same name when it writes the host file, so the two names
  // must stay alike.
  files[n + ".INF"] = bluewave_inf(o, areas);
  files[n + ".MIX"] = mix;
  files[n + ".FTI"] = fti;
  files[n + ".DAT"] = dat;
  add_extras(o, files, false);
  return true;
}

// --- QWK ---

constexpr std::size_t kBlock = 128;

// A block number as the NDX files hold it: a 4-byte Microsoft binary format float.
void put_msbin(Bytes& b, std::size_t at, uint32_t value) {
  // Zero needs its own case: in this format an exponent byte of 0 stands for the value 0, while
  // the calculation below would store 128, which reads as one half.
  if (value == 0) {
    put32(b, at, 0);
    return;
  }
  int exponent = 0;
  uint32_t v = value;
  while (v >> exponent) ++exponent;  // value < 2^exponent
  // mantissa: value normalised to 24 bits with the leading 1 dropped
  uint32_t mantissa = exponent > 24 ? value >> (exponent - 24) : value << (24 - exponent);
  // Example: 5 lies below 2^3, so the exponent is 3 and the mantissa 5 << 21 = 0xA00000. Without
  // the leading 1 the bytes are 00 00 20, followed by 3 + 128 = 0x83.
  b[at] = static_cast<uint8_t>(mantissa & 0xFF);
  b[at + 1] = static_cast<uint8_t>((mantissa >> 8) & 0xFF);
  b[at + 2] = static_cast<uint8_t>((mantissa >> 16) & 0x7F);  // sign bit 0
  b[at + 3] = static_cast<uint8_t>(exponent + 128);
}

std::string qwk_date(const Message& m) {
  char t[16];
  std::snprintf(t, sizeof t, "%02d-%02d-%02d", m.month, m.day, m.year % 100);
  return t;
}

bool write_qwk(const Options& o, const std::vector<Area>& areas,
               std::map<std::string, Bytes>& files) {
  const std::string id = upper(o.name);
  // The order of the messages in MESSAGES.DAT: area after area, or taking turns.
  std::vector<std::pair<std::size_t, std::size_t>> order;
  // Taking turns, areas of two and one messages give (0,0), (1,0), (0,1). An area that has run out
  // is passed over. Only the physical order changes; each index still lists its own conference in
  // message order.
  if (o.interleave) {
    std::size_t longest = 0;
    for (const Area& a : areas) longest = std::max(longest, a.messages.size());
    for (std::size_t i = 0; i < longest; ++i)
      for (std::size_t a = 0; a < areas.size(); ++a)
        if (i < areas[a].messages.size()) order.emplace_back(a, i);
  } else {
    for (std::size_t a = 0; a < areas.size(); ++a)
      for (std::size_t i = 0; i < areas[a].messages.size(); ++i) order.emplace_back(a, i);
  }

  // The first block holds the producer's notice, padded with blanks. Blocks are counted from 1, so
  // the first message header is block 2.
  Bytes dat(kBlock, ' ');
  put_blank(dat, 0, kBlock, "Produced by KelpoGen 1.0. Copyright (c) the Kelpo project.");
  std::map<int, Bytes> ndx;
  Bytes personal_ndx;
  for (const auto& [a, i] : order) {
    const Area& area = areas[a];
    const Message& m = area.messages[i];
    std::string body;
    // QWK text ends its lines with the single byte E3 instead of CR LF.
    for (std::size_t l = 0; l < m.lines.size(); ++l) body += m.lines[l] + "\xE3";
    // Rounds up to whole blocks: 130 bytes need 2, and the text is padded to 256. An empty message
    // has 0 text blocks and consists of its header alone.
    const std::size_t text_blocks = (body.size() + kBlock - 1) / kBlock;
    body.resize(text_blocks * kBlock, ' ');
    // Has to be worked out before the header is appended, while dat still ends where the header
    // will begin.
    const uint32_t header_block = static_cast<uint32_t>(dat.size() / kBlock) + 1;

    Bytes h(kBlock, ' ');
    h[0] = static_cast<uint8_t>(m.is_private ? '*' : ' ');
    put_blank(h, 1, 7, std::to_string(m.number));
    put_blank(h, 8, 8, qwk_date(m));
    char time[8];
    std::snprintf(time, sizeof time, "%02d:%02d", m.hour, m.minute);
    put_blank(h, 16, 5, time);
    put_blank(h, 21, 25, upper(m.to));
    put_blank(h, 46, 25, upper(m.from));
    put_blank(h, 71, 25, m.subject);
    put_blank(h, 96, 12, "");
    put_blank(h, 108, 8, m.reply_to ? std::to_string(m.reply_to) : "");
    // The count includes the header block itself, so a text of 2 blocks is recorded as 3 and an
    // empty message as 1.
    put_blank(h, 116, 6, std::to_string(text_blocks + 1));
    h[122] = 225;
    put16(h, 123, static_cast<unsigned>(area.number));
    put_blank(h, 125, 3, "");
    dat.insert(dat.end(), h.begin(), h.end());
    dat.insert(dat.end(), body.begin(), body.end());

    // An index entry is the header's block number as a 4-byte float and one byte for the
    // conference. A number above 255 loses its high part there; the name of the index file and the
    // message header carry it whole.
    Bytes entry(5, 0);
    put_msbin(entry, 0, header_block);
    entry[4] = static_cast<uint8_t>(area.number & 0xFF);
    // The list comes into being with its first message, so a conference without messages gets no
    // NDX file.
    Bytes& list = ndx[area.number];
    list.insert(list.end(), entry.begin(), entry.end());
    if (m.personal) personal_ndx.insert(personal_ndx.end(), entry.begin(), entry.end());
  }

  int total = 0;
  for (const Area& a : areas) total += static_cast<int>(a.messages.size());
  // CONTROL.DAT is read by line position, so the order of these calls is the format. The blank
  // line holds a place and must stay.
  std::string control;
  auto line = [&](const std::string& text) { control += text + "\r\n"; };
  line(o.system);
  line("Anytown, Anywhere");
  line("555-0100");
  line(o.sysop);
  line("00000," + id);
  line("01-05-1996,12:00:00");
  line(upper(o.user));
  line("");
  line("0");
  line(std::to_string(total));
  // The format wants the number of conferences less one here, so 3 areas write 2. main makes sure
  // there is at least one area, which keeps this from going negative.
  line(std::to_string(static_cast<int>(areas.size()) - 1));
  for (const Area& a : areas) {
    line(std::to_string(a.number));
    line(a.title);
  }
  // The names have to match the files add_extras puts into the packet; without the bulletins,
  // neither the files nor these lines exist.
  if (o.bulletins) {
    line("WELCOME");
    line("NEWS");
    line("GOODBYE");
  }
  files["CONTROL.DAT"] = Bytes(control.begin(), control.end());
  files["MESSAGES.DAT"] = dat;
  for (const auto& [number, list] : ndx) {
    // Pads to three digits, so conference 1 becomes 001.NDX. main's limit of 999 areas keeps the
    // names in the 8.3 form.
    char name[16];
    std::snprintf(name, sizeof name, "%03d.NDX", number);
    files[name] = list;
  }
  if (!personal_ndx.empty()) files["PERSONAL.NDX"] = personal_ndx;
  const std::string door =
      "DOOR = KelpoGen\r\nVERSION = 1.0\r\nSYSTEM = KelpoGen 1.0\r\n"
      "CONTROLNAME = KELPOGEN\r\nCONTROLTYPE = ADD\r\n"
      "CONTROLTYPE = DROP\r\nCONTROLTYPE = REQUEST\r\n";
  files["DOOR.ID"] = Bytes(door.begin(), door.end());
  add_extras(o, files, true);
  return true;
}

// The information header a reader keeps for a QWK host: the converted header and its areas.
Bytes qwk_host_file(const Options& o, const std::vector<Area>& areas) {
  // One record more than there are areas: the first is for the collected personal mail, so area i
  // goes into record i + 1.
  Bytes b(kInf + (areas.size() + 1) * kAreaRecord, 0);
  put_z(b, 76, 43, upper(o.user));
  put_z(b, 192, 41, o.sysop);
  put_z(b, 235, 65, o.system);
  put16(b, 976, kInf);
  put16(b, 978, kAreaRecord);
  put16(b, 980, 33);
  put16(b, 982, kFti);
  // Both limits are 25, the width of the name and subject fields that write_qwk fills.
  b[985] = 25;
  b[986] = 25;
  put_z(b, 987, 9, upper(o.name));
  // QWK conferences have no tag, so the number is written into both the number field and the tag
  // field.
  auto area = [&](std::size_t i, const std::string& number, const std::string& title,
                  unsigned flags) {
    const std::size_t at = kInf + i * kAreaRecord;
    put_z(b, at, 6, number);
    put_z(b, at + 6, 21, number);
    put_z(b, at + 27, 50, title);
    put16(b, at + 77, flags);
    b[at + 79] = 1;
  };
  area(0, "#", "PERSONAL MAIL(INCOMING)", 28);
  for (std::size_t i = 0; i < areas.size(); ++i)
    area(i + 1, std::to_string(areas[i].number), areas[i].title, 60);
  return b;
}

// --- options and output ---

bool number_arg(const char* text, int& out) {
  // The whole text has to be a number: "12x" leaves end on the x and is refused, as is an empty
  // text. strtol returns the nearest limit for a number too large for it, which the range test
  // also refuses. On failure out keeps its old value.
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < 0 || v > 1000000) return false;
  out = static_cast<int>(v);
  return true;
}

// Returns 2 so that main can report and leave in one statement; a packet that cannot be written
// ends with 1 instead.
int usage_error(const std::string& text) {
  std::fprintf(stderr, "kelpo-packetgen: %s\nTry --help.\n", text.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Both helpers step i onto the value, so the loop does not read it as an option. Whatever
    // comes next is taken as the value, even if it begins with "--".
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    auto count = [&](int& out) { return i + 1 < argc && number_arg(argv[++i], out); };
    std::string text;
    bool ok = true;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--kind") {
      ok = value(o.kind) &&
           (o.kind == "bluewave" || o.kind == "qwk" || o.kind == "internet" || o.kind == "soup");
    } else if (arg == "--out") {
      ok = value(o.out);
    } else if (arg == "--name") {
      // The name becomes the base of DOS file names and goes into a 9-byte field with its NUL,
      // hence 8 characters at most and no separators, dots, wildcards or blanks.
      ok = value(o.name) && !o.name.empty() && o.name.size() <= 8 &&
           o.name.find_first_of("/\\.*? ") == std::string::npos;
    } else if (arg == "--packet") {
      // The packet name is also part of the scratch directory's name, so it has to be a single
      // path component; the directory belongs in --out.
      ok = value(o.packet) && o.packet.find('/') == std::string::npos;
    } else if (arg == "--seed") {
      int seed = 0;
      ok = count(seed);
      o.seed = static_cast<uint64_t>(seed);
    } else if (arg == "--areas") {
      ok = count(o.areas);
    } else if (arg == "--messages") {
      ok = count(o.messages);
    } else if (arg == "--big-area") {
      ok = count(o.big_area);
    } else if (arg == "--interleave") {
      o.interleave = true;
    } else if (arg == "--user") {
      ok = value(o.user);
    } else if (arg == "--alias") {
      ok = value(o.alias);
    } else if (arg == "--personal") {
      ok = count(o.personal);
    } else if (arg == "--private") {
      ok = count(o.private_count);
    } else if (arg == "--long") {
      ok = count(o.long_count);
    } else if (arg == "--long-lines") {
      ok = count(o.long_lines);
    } else if (arg == "--empty") {
      ok = count(o.empty);
    } else if (arg == "--quotes") {
      o.quotes = true;
    } else if (arg == "--taglines") {
      o.taglines = true;
    } else if (arg == "--tear") {
      o.tear = true;
    } else if (arg == "--origin") {
      o.origin = true;
    } else if (arg == "--kludges") {
      o.kludges = true;
    } else if (arg == "--bulletins") {
      o.bulletins = true;
    } else if (arg == "--newfiles") {
      o.newfiles = true;
    } else if (arg == "--all") {
      // Covers the extras of message text and packet; --interleave and --digests still have to be
      // given themselves.
      o.quotes = o.taglines = o.tear = o.origin = o.kludges = o.bulletins = o.newfiles = true;
    } else if (arg == "--system") {
      ok = value(o.system);
    } else if (arg == "--sysop") {
      ok = value(o.sysop);
    } else if (arg == "--host-file") {
      ok = value(o.host_file);
    } else if (arg == "--no-zip") {
      o.zip = false;
    } else if (arg == "--address") {
      ok = value(o.mail.address);
    } else if (arg == "--lists") {
      ok = count(o.mail.lists);
    } else if (arg == "--list-messages") {
      ok = count(o.mail.list_messages);
    } else if (arg == "--digests") {
      o.mail.digests = true;
    } else if (arg == "--bounces") {
      ok = count(o.mail.bounces);
    } else if (arg == "--newsgroups") {
      ok = count(o.mail.newsgroups);
    } else if (arg == "--format") {
      ok = value(o.mail.format) && (o.mail.format == "mbox" || o.mail.format == "rnews");
    } else if (arg == "--mail-mode") {
      ok = value(text) && (text == "b" || text == "m" || text == "M");
      if (ok) o.mail.mail_mode = text[0];
    } else if (arg == "--body-lines") {
      ok = count(o.mail.body_lines);
    } else {
      return usage_error("unknown option " + arg);
    }
    // Values are stored before they are checked, so a bad one may already be in o; returning here
    // keeps it from being used.
    if (!ok) return usage_error("bad or missing value for " + arg);
  }
  // These kinds are written elsewhere and leave before the area limits are tested. Only the fields
  // copied here and those parsed straight into o.mail reach the writer, so options such as --areas
  // or --quotes have no effect on them.
  if (o.kind == "internet" || o.kind == "soup") {
    MailOptions& m = o.mail;
    m.kind = o.kind;
    m.out = o.out;
    m.name = o.name;
    m.packet = o.packet;
    m.seed = o.seed;
    m.user = o.user;
    m.messages = o.messages;
    m.host_file = o.host_file;
    m.zip = o.zip;
    return write_mail_packet(m) ? 0 : 1;
  }
  const bool qwk = o.kind == "qwk";
  // Area numbers are 16-bit on disk; a QWK conference number above 999 has no NDX name.
  const int total_areas = o.areas + (o.big_area >= 0 ? 1 : 0);
  if (o.areas < 1 || total_areas > (qwk ? 999 : 65535))
    return usage_error("--areas must leave between 1 and " + std::string(qwk ? "999" : "65535") +
                       " areas");
  // A Bluewave area counts its messages in 16 bits; a QWK conference has no such count.
  const int most = qwk ? 1000000 : 65535;
  // For QWK the limit equals the largest number number_arg accepts, so this test can only refuse
  // Bluewave packets.
  if (o.messages > most || o.big_area > most)
    return usage_error("an area holds at most " + std::to_string(most) + " messages");
  if (o.packet.empty()) o.packet = upper(o.name) + (qwk ? ".QWK" : ".MO1");

  const std::vector<Area> areas = build_areas(o);
  std::map<std::string, Bytes> files;
  if (qwk)
    write_qwk(o, areas, files);
  else
    write_bluewave(o, areas, files);

  // The error code is not looked at: if a directory could not be made, the first write_file into
  // it fails and names the path.
  std::error_code ec;
  fs::create_directories(o.out, ec);
  // Unpacked files go straight into the output directory; packed ones through a scratch
  // directory next to the archive, removed afterwards.
  const fs::path out = o.out;
  const fs::path target = o.zip ? out / (".packetgen-" + o.packet) : out;
  if (o.zip) fs::create_directories(target, ec);
  // The map hands out the files sorted by name, so the archive is given its members in the same
  // order on every run.
  std::vector<fs::path> paths;
  for (const auto& [name, bytes] : files) {
    paths.push_back(target / name);
    if (!write_file(paths.back(), bytes)) {
      std::fprintf(stderr, "kelpo-packetgen: cannot write %s\n", paths.back().c_str());
      return 1;
    }
  }
  bool ok = true;
  if (o.zip) {
    ok = zip_files(out / o.packet, paths);
    // Runs whether or not zipping succeeded, so a failed archive does not leave the scratch
    // directory behind.
    fs::remove_all(target, ec);
  }
  if (ok && !o.host_file.empty()) {
    // For Bluewave the host file is the packet's own INF file, byte for byte. A QWK packet has no
    // such file, so its header is built separately.
    const Bytes host = qwk ? qwk_host_file(o, areas) : files[upper(o.name) + ".INF"];
    if (!write_file(o.host_file, host)) {
      std::fprintf(stderr, "kelpo-packetgen: cannot write %s\n", o.host_file.c_str());
      ok = false;
    }
  }
  return ok ? 0 : 1;
}
