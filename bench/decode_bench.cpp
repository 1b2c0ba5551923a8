// The message decoders over a generated mailbox of 50,000 messages, made in memory: a mix of
// today's mail (plain ASCII, 8-bit UTF-8, quoted-printable Latin-1, base64, multipart/
// alternative, attachments; encoded words in half the subjects and names) and a mailbox of
// ASCII mail without MIME. Baseline: one plain pass over the same messages, each copied into a
// string as the viewer takes a message with decoding off.

#include <string>
#include <vector>

#include "bench_support.h"
#include "bench_workloads.h"
#include "packets/text_decoding.h"

namespace kelpo::bench {

namespace {

// Divisible by 20, so make_mailbox's cycle of message shapes comes out in whole numbers.
constexpr int kMessages = 50000;

// The three vectors run in parallel: from[i] and subject[i] are the values inside messages[i].
// bytes sums the messages alone, headers included.
struct Mailbox {
  std::vector<std::string> messages;
  std::vector<std::string> from, subject;  // the raw header values the lists show
  int64_t bytes = 0;
};

// Builds lines of 11 words from a linear congruential generator, so the same seed gives the same
// text in every run. count must be the length of words and not 0.
std::string paragraph(unsigned seed, const char* words[], int count, int lines) {
  std::string text;
  for (int l = 0; l < lines; ++l) {
    for (int w = 0; w < 11; ++w) {
      seed = seed * 1103515245u + 12345u;
      if (w) text += ' ';
      // Takes the upper bits, because the low bits of a generator modulo 2^32 repeat after short
      // periods.
      text += words[(seed >> 16) % static_cast<unsigned>(count)];
    }
    text += '\n';
  }
  return text;
}

const char* kAsciiWords[] = {"the",  "message", "reader", "offline", "packet",
                             "mail", "reply",   "quoted", "line",    "with",
                             "some", "more",    "text",   "and",     "then"};
const char* kUtf8Words[] = {"Grüße",  "Köln",     "Straße",   "naïve", "café",
                            "Привет", "мир",      "Καλημέρα", "text",  "and",
                            "über",   "“quoted”", "–",        "€5",    "the"};
const char* kQpWords[] = {"caf=E9",    "cr=E8me", "na=EFve",    "=E0",  "texte",
                          "du",        "message", "fran=E7ais", "et",   "le",
                          "r=E9ponse", "lettre",  "ici",        "o=F9", "la"};
// Each line is 64 characters without "=" padding, 48 bytes once decoded, so lines can be strung
// together in any number; padding inside a body would mark its end.
const char* kBase64Lines[] = {"R3LDvMOfZSBhdXMgS8O2bG4sIHdpZSBnZWh0IGVzIGRpcj8gSWNoIGhvZmZlIGd1",
                              "dCEgRGllIFN0cmHDn2UgaXN0IG5hc3MsIGFiZXIgZGVyIENhZsOpIGlzdCBvZmZl",
                              "bi4gUHJpdmV0LCDQvNC40YAhIM6azrHOu863zrzOrc+BzrEgzrrPjM+DzrzOtS4K"};

// Gives messages that depend on n alone, so the workload and its baseline see identical input and
// runs can be compared.
Mailbox make_mailbox(bool mime) {
  Mailbox box;
  box.messages.reserve(kMessages);
  for (int n = 0; n < kMessages; ++n) {
    // The cycle of 20 fixes the mix: 8 plain, 4 8-bit, 3 quoted-printable, 2 base64, 2 alternative
    // and 1 with an attachment. Over 50,000 messages that is 20,000, 10,000, 7,500, 5,000, 5,000
    // and 2,500. Without mime the shape stays 0, the plain branch.
    const int shape = mime ? n % 20 : 0;
    // Follows the parity of n, which is also the parity of the shape: each shape range of two or
    // more holds both sorts of header, while shape 19, the attachment, has plain ones.
    const bool encoded = mime && n % 2 == 0;
    const std::string from = encoded ? "=?ISO-8859-1?Q?J=FCrgen_M=FCller?= <jm@example.de>"
                                     : "Pat Example <pat@example.org>";
    const std::string subject =
        encoded ? "Re: =?UTF-8?Q?Gr=C3=BC=C3=9Fe_aus_K=C3=B6ln?= =?UTF-8?B?4oCTIFRlaWwg?=" +
                      std::to_string(n)
                : "Re: greetings from the offline reader, part " + std::to_string(n);
    // Ends after a header line, without the blank line that closes the headers; each branch below
    // adds its own headers and then that blank line.
    std::string m = "From: " + from + "\nTo: list@example.org\nSubject: " + subject +
                    "\nDate: Fri, 5 Mar 1996 10:00:00 +0000\nMessage-ID: <" + std::to_string(n) +
                    "@example.org>\n";
    // Unsigned wrap-around is intended. The multiplier is odd, so different n give different
    // seeds, and neighbouring messages start far apart.
    const unsigned seed = static_cast<unsigned>(n) * 2654435761u;
    if (shape < 8) {  // plain ASCII, no MIME
      m += "\n" + paragraph(seed, kAsciiWords, 15, 25);
    } else if (shape < 12) {  // 8-bit UTF-8
      m += "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
           "Content-Transfer-Encoding: 8bit\n\n" +
           paragraph(seed, kUtf8Words, 15, 25);
    } else if (shape < 15) {  // quoted-printable Latin-1
      m += "MIME-Version: 1.0\nContent-Type: text/plain; charset=ISO-8859-1\n"
           "Content-Transfer-Encoding: quoted-printable\n\n" +
           paragraph(seed, kQpWords, 15, 25);
    } else if (shape < 17) {  // base64 UTF-8
      m += "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n"
           "Content-Transfer-Encoding: base64\n\n";
      // 24 lines of 48 bytes make a decoded body of 1,152 bytes.
      for (int l = 0; l < 24; ++l) m += std::string(kBase64Lines[l % 3]) + "\n";
    } else if (shape < 19) {  // multipart/alternative
      // Both alternatives use the same seed and so carry the same words. The boundary is quoted
      // because "=" may not stand in an unquoted parameter value.
      m += "MIME-Version: 1.0\nContent-Type: multipart/alternative; boundary=\"=_alt\"\n\n"
           "This is a multi-part message in MIME format.\n--=_alt\n"
           "Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n\n" +
           paragraph(seed, kUtf8Words, 15, 20) +
           "--=_alt\nContent-Type: text/html; charset=UTF-8\n\n<html><body><p>" +
           paragraph(seed, kUtf8Words, 15, 20) + "</p></body></html>\n--=_alt--\n";
    } else {  // a text and an attachment
      m += "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"=_mix\"\n\n--=_mix\n"
           "Content-Type: text/plain; charset=UTF-8\n\n" +
           paragraph(seed, kUtf8Words, 15, 10) +
           "--=_mix\nContent-Type: application/pdf; name=\"report.pdf\"\n"
           "Content-Disposition: attachment; filename=\"report.pdf\"\n"
           "Content-Transfer-Encoding: base64\n\n";
      // 40 lines decode to 1,920 bytes of attachment.
      for (int l = 0; l < 40; ++l) m += std::string(kBase64Lines[l % 3]) + "\n";
      m += "--=_mix--\n";
    }
    // Must come before the move below, which leaves m without its text.
    box.bytes += static_cast<int64_t>(m.size());
    box.messages.push_back(std::move(m));
    box.from.push_back(from);
    box.subject.push_back(subject);
  }
  return box;
}

// Built on first use, so a run filtered to other benchmarks never makes it. The bodies call this
// ahead of their timed loop, which keeps the building out of the measured time.
const Mailbox& mime_mailbox() {
  static const Mailbox box = make_mailbox(true);
  return box;
}
const Mailbox& ascii_mailbox() {
  static const Mailbox box = make_mailbox(false);
  return box;
}

// Counting line ends makes the pass touch each byte of the copy and gives a result that can be
// kept from being optimized away.
int64_t plain_pass(const Mailbox& box) {
  int64_t lines = 0;
  for (const std::string& m : box.messages) {
    const std::string copy(m);
    for (char c : copy) lines += c == '\n';
  }
  return lines;
}

// Same scan as plain_pass with the decoder in place of the copy, so the ratio of the two shows the
// cost of decoding. One decoded message is held at a time.
int64_t decoded_pass(const Mailbox& box) {
  int64_t lines = 0;
  for (const std::string& m : box.messages) {
    const std::string shown = decode_rfc_message(m);
    for (char c : shown) lines += c == '\n';
  }
  return lines;
}

// Takes the function and not the mailbox, since a reference would build 50,000 messages while
// registering. The names made from label must match those passed to add_comparison.
void register_pair(const char* label, const Mailbox& (*box)()) {
  const std::string name(label);
  add_baseline("plain/" + name, [box](benchmark::State& state) {
    const Mailbox& b = box();
    for (auto _ : state) benchmark::DoNotOptimize(plain_pass(b));
    // Shown in the console output in units of 1,000,000 bytes; the summary does not read it.
    state.counters["MB"] = static_cast<double>(b.bytes) / 1e6;
  });
  add_workload("decode/" + name, [box](benchmark::State& state) {
    const Mailbox& b = box();
    for (auto _ : state) benchmark::DoNotOptimize(decoded_pass(b));
  });
}

}  // namespace

void register_decode_benchmarks() {
  register_pair("mime50k", mime_mailbox);
  register_pair("ascii50k", ascii_mailbox);
  // What a message list shows: the From and Subject of every message.
  add_baseline("plain/headers50k", [](benchmark::State& state) {
    const Mailbox& b = mime_mailbox();
    for (auto _ : state) {
      std::size_t n = 0;
      // Copies each value just to take its length, the counterpart of the new strings decoding
      // produces; the sum gives the copies a use.
      for (int i = 0; i < kMessages; ++i)
        n += std::string(b.from[i]).size() + std::string(b.subject[i]).size();
      benchmark::DoNotOptimize(n);
    }
  });
  // Half of the messages have encoded words in both values, so the figure mixes real decoding with
  // values that have nothing to decode.
  add_workload("decode/headers50k", [](benchmark::State& state) {
    const Mailbox& b = mime_mailbox();
    for (auto _ : state) {
      std::size_t n = 0;
      for (int i = 0; i < kMessages; ++i)
        n += decode_header_value(b.from[i]).size() + decode_header_value(b.subject[i]).size();
      benchmark::DoNotOptimize(n);
    }
  });
  // The whole-program target (opening and listing at most 1.5 times decoding off) rests on
  // mail without MIME costing little more than a copy.
  add_comparison("decode_rfc_message, 50,000 ASCII messages without MIME", "decode/ascii50k",
                 "plain/ascii50k", 1.5, kMessages);
  // A target of 0 prints the ratio without a verdict.
  add_comparison("decode_rfc_message, 50,000 messages of MIME mail", "decode/mime50k",
                 "plain/mime50k", 0, kMessages);
  // The per-message figure here covers two values, the From and the Subject.
  add_comparison("decode_header_value, From and Subject of 50,000 MIME messages",
                 "decode/headers50k", "plain/headers50k", 0, kMessages);
}

}  // namespace kelpo::bench
