/*
 * Feeds the text decoder with tables of inputs and the UTF-8 it should give, from single strings
 * in a named character set through header values and whole MIME messages to Fidonet texts with
 * kludge lines. One rule links the tables: text that cannot be converted is shown as code page 437
 * or left as written, and not dropped. The message tests build their input with one helper and
 * take the body out of the result with another, so a case has to state only what matters to it.
 * Case folding is tested at the end.
 */
#include "packets/text_decoding.h"

#include <gtest/gtest.h>

#include <string>

namespace kelpo {
namespace {

// One row of a table; `what` is printed when the row fails, as the loops give no other hint of
// which one it was.
struct Case {
  const char* what;
  std::string input;
  std::string expected;
};

struct CharsetCase {
  const char* what;
  std::string bytes;
  std::string charset;
  std::string expected;
};

TEST(TextDecoding, CharsetsConvertAndWhatFailsIsCodePage437) {
  // Text labelled Latin-1 is read as Windows-1252, so 0x93 and 0x94 become curly quotes and not
  // control characters. The fallback works byte by byte: in "a\xe9\xc3\xa9" only 0xE9 is taken
  // from code page 437, as Θ, and the valid pair after it still gives é. A charset name with an
  // iconv suffix counts as unknown, so 0xE9 is Θ there as well.
  const CharsetCase cases[] = {
      {"Latin-1", "caf\xe9", "ISO-8859-1", "café"},
      {"Latin-1 label with Windows quotes", "\x93hi\x94", "iso-8859-1", "“hi”"},
      {"Latin-9 euro", "\xa4 5", "ISO-8859-15", "€ 5"},
      {"Windows-1252", "\x80 \x96 \x93x\x94", "windows-1252", "€ – “x”"},
      {"KOI8-R", "\xf0\xd2\xc9\xd7\xc5\xd4", "koi8-r", "Привет"},
      {"CP866", "\x8f\xe0\xa8\xa2\xa5\xe2", "CP866", "Привет"},
      {"ASCII passes", "plain\r\n\ttext\x01", "KOI8-R", "plain\r\n\ttext\x01"},
      {"byte undefined in the charset", "x\x81y", "windows-1252", "xüy"},
      {"unknown charset", "\x9b\xc4", "x-nonsense", "¢─"},
      {"iconv suffixes are no charset", "\xe9", "UTF-8//TRANSLIT", "Θ"},
      {"invalid UTF-8", "a\xe9\xc3\xa9", "UTF-8", "aΘé"},
      {"sequence cut off at the end", "ok\x82", "SHIFT_JIS", "oké"},
      {"control bytes stay", "a\rb\nc\x01", "x-nonsense", "a\rb\nc\x01"},
  };
  for (const auto& c : cases) EXPECT_EQ(charset_to_utf8(c.bytes, c.charset), c.expected) << c.what;
}

TEST(TextDecoding, HeaderValuesOfRealMail) {
  // Blanks between two encoded words vanish, while those between a word and plain text stay. The é
  // split over two words, C3 in one and A9 in the next, comes out right only if the bytes of
  // neighbouring words are joined before they are converted. Unfolding takes out the line break
  // and keeps the blank or tab that follows it.
  const Case cases[] = {
      {"UTF-8 base64", "=?UTF-8?B?R3LDvMOfZSBhdXMgS8O2bG4=?=", "Grüße aus Köln"},
      {"Latin-1 Q in an address", "=?ISO-8859-1?Q?Andr=E9?= Pirard <pirard@example.be>",
       "André Pirard <pirard@example.be>"},
      {"Latin-9", "=?iso-8859-15?q?=A4uro?=", "€uro"},
      {"Windows-1252", "=?windows-1252?Q?=93quoted=94?=", "“quoted”"},
      {"KOI8-R", "=?KOI8-R?B?8NLJ18XU?=", "Привет"},
      {"mixed words and text", "Re: =?UTF-8?Q?caf=C3=A9?= and =?ISO-8859-1?Q?cr=E8me?= now",
       "Re: café and crème now"},
      {"blanks between words go", "=?UTF-8?Q?a?= \t =?UTF-8?Q?b?=", "ab"},
      {"folded words",
       "=?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\r\n =?UTF-8?Q?_aus_K=C3=B6ln?=", "Grüße aus Köln"},
      {"folded plain text", "a long\r\n\tsubject", "a long\tsubject"},
      {"character split across words", "=?UTF-8?Q?=C3?= =?UTF-8?Q?=A9?=", "é"},
      {"language in the charset", "=?UTF-8*en?Q?hi?=", "hi"},
      {"word inside a quoted name", "\"=?utf-8?q?J=C3=BCrgen?=\" <j@example.de>",
       "\"Jürgen\" <j@example.de>"},
      {"raw UTF-8 kept", "Jürgen", "Jürgen"},
      {"raw 8-bit as code page 437", "J\x81rgen", "Jürgen"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_header_value(c.input), c.expected) << c.what;
}

TEST(TextDecoding, BadHeaderValuesShowWhatTheyHold) {
  // An encoded word that is malformed or does not decode stays visible as it was written. One that
  // decodes to bytes invalid in its charset falls back to code page 437, where 0xFF is a no-break
  // space. An encoded CR and LF become two blanks, so a value cannot break out into a header line
  // of its own.
  const Case cases[] = {
      {"unknown charset", "=?x-nonsense?Q?caf=E9?=", "cafΘ"},
      {"invalid UTF-8 in a word", "=?UTF-8?Q?=FFok?=", "\u00A0ok"},
      {"word that does not decode", "=?UTF-8?B?!!!!?=", "=?UTF-8?B?!!!!?="},
      {"word without its end", "=?UTF-8?Q?abc", "=?UTF-8?Q?abc"},
      {"unknown encoding", "=?UTF-8?X?abc?=", "=?UTF-8?X?abc?="},
      {"empty charset", "=??Q?abc?=", "=??Q?abc?="},
      {"line break inside a word", "=?UTF-8?Q?a=0D=0Ab?=", "a  b"},
      {"escape cut off", "=?UTF-8?Q?ab=C?=", "ab=C"},
      {"only the opening", "=?", "=?"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_header_value(c.input), c.expected) << c.what;
}

// `headers` must end with a newline of its own; the one added here then makes the empty line
// before the body.
std::string mime(const std::string& headers, const std::string& body) {
  return "From: a@example.org\nSubject: test\nMIME-Version: 1.0\n" + headers + "\n" + body;
}

// The part of a decoded message after the header block.
std::string body_of(const std::string& decoded) {
  // The decoder ends lines with a bare newline even when the input had CR LF, so this search works
  // for both. Without an empty line the result is an empty string, and a case that expects text
  // fails.
  const std::size_t blank = decoded.find("\n\n");
  return blank == std::string::npos ? std::string() : decoded.substr(blank + 2);
}

TEST(TextDecoding, MessagesOfRealMail) {
  // The boundary is quoted here and bare in `mixed`, so both spellings are read.
  const std::string alternative = "Content-Type: multipart/alternative; boundary=\"b1\"\n";
  const std::string mixed = "Content-Type: multipart/mixed; boundary=XY\n";
  // A = at the end of a quoted-printable line joins it to the next, which gives "crèmebrûlée". The
  // size of an attachment is counted after decoding: 12 base64 characters make the 9 bytes of
  // report.pdf. The newline before a boundary belongs to the boundary, so "xx" counts as 2 bytes.
  // Of the two alternatives only the plain text is shown, and a part without text to show becomes
  // a line in brackets.
  const Case cases[] = {
      {"plain 8-bit UTF-8", mime("Content-Type: text/plain; charset=utf-8\n", "Grüße\n"),
       "Grüße\n"},
      {"quoted-printable Latin-1",
       mime("Content-Type: text/plain; charset=ISO-8859-1\n"
            "Content-Transfer-Encoding: quoted-printable\n",
            "Caf=E9 cr=E8me=\nbr=FBl=E9e\n"),
       "Café crèmebrûlée\n"},
      {"base64 UTF-8",
       mime("Content-Type: text/plain; charset=\"UTF-8\"\nContent-Transfer-Encoding: base64\n",
            "R3LDvMOfZSBhdXMg\nS8O2bG4K\n"),
       "Grüße aus Köln\n"},
      {"KOI8-R 8-bit",
       mime("Content-Type: text/plain; charset=koi8-r\n", "\xf0\xd2\xc9\xd7\xc5\xd4\n"),
       "Привет\n"},
      {"Windows-1252",
       mime("Content-Type: text/plain; charset=windows-1252\n", "\x93ok\x94 \x80\n"), "“ok” €\n"},
      {"Latin-9", mime("Content-Type: text/plain; charset=iso-8859-15\n", "\xa4\n"), "€\n"},
      {"CRLF line ends", "Subject: x\r\n\r\nline one\r\nline two\r\n", "line one\nline two\n"},
      {"multipart/alternative shows its plain text",
       mime(alternative,
            "preamble\n--b1\nContent-Type: text/plain; charset=utf-8\n"
            "Content-Transfer-Encoding: quoted-printable\n\nSch=C3=B6n\n"
            "--b1\nContent-Type: text/html\n\n<p>Sch&ouml;n</p>\n--b1--\n"),
       "Schön\n"},
      {"attachment part line",
       mime(mixed,
            "--XY\nContent-Type: text/plain\n\nSee the file.\n--XY\n"
            "Content-Type: application/pdf; name=\"report.pdf\"\n"
            "Content-Disposition: attachment; filename=\"report.pdf\"\n"
            "Content-Transfer-Encoding: base64\n\nJVBERi0xLjQK\n--XY--\n"),
       "See the file.\n\n[Attachment: report.pdf (application/pdf, 9 bytes)]\n"},
      {"encoded attachment name",
       mime(mixed,
            "--XY\nContent-Type: image/png\nContent-Disposition: attachment;"
            " filename=\"=?UTF-8?Q?R=C3=A9sum=C3=A9.png?=\"\n\nxx\n--XY--\n"),
       "[Attachment: Résumé.png (image/png, 2 bytes)]\n"},
      {"bounce with its delivery status and a signature",
       mime("Content-Type: multipart/report; report-type=delivery-status; boundary=R\n",
            "--R\nContent-Type: text/plain\n\nNot delivered.\n--R\n"
            "Content-Type: message/delivery-status\n\nStatus: 5.1.1\n--R\n"
            "Content-Type: application/pgp-signature; name=\"signature.asc\"\n\nsig\n--R--\n"),
       "Not delivered.\nStatus: 5.1.1\n\n[Attachment: signature.asc (application/pgp-signature, 3 "
       "bytes)]\n"},
      {"format=flowed",
       mime("Content-Type: text/plain; charset=utf-8; format=flowed\n",
            "One para \nthat flows.\n>> Quoted \n>>flowed.\n> One \nTwo\n\n From here\n-- \nPat\n"),
       "One para that flows.\n>> Quoted flowed.\n> One \nTwo\n\nFrom here\n-- \nPat\n"},
      {"format=flowed with delsp in a part",
       mime(mixed,
            "--XY\nContent-Type: text/plain; format=flowed; delsp=yes\n\nZusammen \ngesetzt\n"
            "--XY--\n"),
       "Zusammengesetzt\n"},
      {"forwarded message",
       mime(mixed,
            "--XY\nContent-Type: text/plain\n\nBelow.\n--XY\nContent-Type: message/rfc822\n\n"
            "From: b@example.org\nSubject: =?UTF-8?Q?=C3=A9t=C3=A9?=\n\nInner text\n--XY--\n"),
       "Below.\n\nFrom: b@example.org\nSubject: été\n\nInner text\n"},
  };
  // In flowed text a line that ends in a blank runs on into the next, but only at the same quote
  // depth: "> One " and "Two" stay apart. The signature line "-- " is not joined either, and "
  // From here" loses the blank that was put in front of it for sending. With delsp=yes the blank
  // at the end goes as well, so "Zusammen " and "gesetzt" make one word.
  for (const auto& c : cases) EXPECT_EQ(body_of(decode_rfc_message(c.input)), c.expected) << c.what;
}

TEST(TextDecoding, HeaderBlockIsDecodedAndKeptReadable) {
  // Has CR LF line ends and two folded headers, one made of encoded words and one plain.
  const std::string message =
      "From: =?ISO-8859-1?Q?Andr=E9?= <andre@example.be>\r\n"
      "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\r\n =?UTF-8?Q?_aus_K=C3=B6ln?=\r\n"
      "References: <a@b>\r\n <c@d>\r\n"
      "\r\nBody\r\n";
  // The encoded subject is joined into one line, while the plain References header keeps its fold.
  EXPECT_EQ(decode_rfc_message(message),
            "From: André <andre@example.be>\n"
            "Subject: Grüße aus Köln\n"
            "References: <a@b>\n <c@d>\n"
            "\nBody\n");
  // Plain mail comes back as it was.
  const std::string plain = "From: a@b\nSubject: hi\n\nHello\n\nBye\n";
  // Nothing is added, removed or folded anew when there is nothing to decode.
  EXPECT_EQ(decode_rfc_message(plain), plain);
  const std::string declared =
      "Subject: hi\nContent-Type: text/plain; charset=\"utf-8\"\nContent-Transfer-Encoding: 8bit\n"
      "\nGrüße\n";
  // The declaration already fits the text, UTF-8 sent as 8bit, so the header lines stay too.
  EXPECT_EQ(decode_rfc_message(declared), declared);
  EXPECT_EQ(decode_rfc_message("\nBody\n"), "\nBody\n");
  // The same shapes that need work are decoded: another charset, a folded type.
  EXPECT_EQ(body_of(decode_rfc_message("Content-Type: text/plain; charset=koi8-r\n\n\xf0\n")),
            "П\n");
  // In code page 437 the byte 0xF0 is ≡, so П proves that the charset on the continuation line was
  // read.
  EXPECT_EQ(body_of(decode_rfc_message("Content-Type: text/plain;\n charset=koi8-r\n\n\xf0\n")),
            "П\n");
}

TEST(TextDecoding, BadMessagesShowWhatCanBeShown) {
  // Characters outside the base64 alphabet are skipped, so the pieces around "!!!" and "*" still
  // join into "Hello world". A part whose closing boundary is lost runs to the end of the message.
  // In the undeclared body the pair C3 A9 is read as é, while the lone 0xC4 bytes become lines
  // from code page 437.
  const Case cases[] = {
      {"base64 with garbage",
       mime("Content-Type: text/plain\nContent-Transfer-Encoding: base64\n",
            "SGVsbG8g!!!d29y*bGQ=\n"),
       "Hello world"},
      {"part without an end",
       mime("Content-Type: multipart/mixed; boundary=Q\n",
            "--Q\nContent-Type: text/plain; charset=utf-8\n\nfirst part, cut off"),
       "first part, cut off"},
      {"multipart without a boundary", mime("Content-Type: multipart/mixed\n", "just text\n"),
       "just text\n"},
      {"unknown body charset", mime("Content-Type: text/plain; charset=x-klingon\n", "caf\xe9\n"),
       "cafΘ\n"},
      {"invalid UTF-8 body", mime("Content-Type: text/plain; charset=utf-8\n", "caf\xe9\n"),
       "cafΘ\n"},
      {"undeclared 8-bit body", "Subject: x\n\nbox \xc4\xc4 and \xc3\xa9\n", "box ── and é\n"},
      {"unknown transfer encoding",
       mime("Content-Type: text/plain\nContent-Transfer-Encoding: x-weird\n", "as is\n"),
       "as is\n"},
      {"bad content type", mime("Content-Type: ;;;\n", "text\n"), "text\n"},
  };
  for (const auto& c : cases) {
    const std::string body = body_of(decode_rfc_message(c.input));
    // Asks only that the text is in the body, since what surrounds it is not fixed for damaged
    // input.
    EXPECT_NE(body.find(c.expected), std::string::npos) << c.what << ": " << body;
  }
  // Shapes without a body, or without anything, or nested past all reason: no crash.
  EXPECT_EQ(decode_rfc_message(""), "\n");
  // The empty line that ends the header is added, so the result always has one, even with no body.
  EXPECT_EQ(decode_rfc_message("Subject: only\n"), "Subject: only\n\n");
  // Each part i names the boundary of part i + 1, which gives 200 levels inside the outer one. The
  // result is not looked at; the call only has to return without running out of stack.
  std::string nested = "Content-Type: multipart/mixed; boundary=b0\n\n";
  for (int i = 0; i < 200; ++i)
    nested += "--b" + std::to_string(i) + "\nContent-Type: multipart/mixed; boundary=b" +
              std::to_string(i + 1) + "\n\n";
  nested += "--b200\nContent-Type: text/plain\n\ndeep\n";
  decode_rfc_message(nested);
  std::string binary(4096, '\0');
  // 131 is odd, so 256 steps in a row go through each byte value once; the 4096 bytes hold the
  // full set 16 times.
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 131);
  // Even input without a header or any sense must give something to show.
  EXPECT_FALSE(decode_rfc_message(binary).empty());
}

TEST(TextDecoding, FidonetTextsByTheirKludges) {
  // Kept apart from the literals because several cases need the same word, with the kludge before
  // it, after it or split over two lines.
  const std::string privet = "\x8f\xe0\xa8\xa2\xa5\xe2";  // CP866
  // The kludge lines stay in the result; only the text around them is converted. IBMPC does not
  // say which code page is meant, so the CODEPAGE line decides. A kludge below the text counts for
  // the text above it as well. A name that is unknown or lacking leaves code page 437, where 0x9B
  // is ¢, while CP850 has ø at that place.
  const Case cases[] = {
      {"CHRS CP866",
       "\x01"
       "CHRS: CP866 2\r" +
           privet + "\r",
       "\x01"
       "CHRS: CP866 2\rПривет\r"},
      {"CHARSET",
       "\x01"
       "CHARSET: CP866\r\n" +
           privet,
       "\x01"
       "CHARSET: CP866\r\nПривет"},
      {"LATIN-1",
       "\x01"
       "CHRS: LATIN-1 2\rcaf\xe9\r",
       "\x01"
       "CHRS: LATIN-1 2\rcafé\r"},
      {"UTF-8",
       "\x01"
       "CHRS: UTF-8 4\rcafé\r",
       "\x01"
       "CHRS: UTF-8 4\rcafé\r"},
      {"CP850",
       "\x01"
       "CHRS: CP850 2\r\x9b\r",
       "\x01"
       "CHRS: CP850 2\rø\r"},
      {"IBMPC with CODEPAGE",
       "\x01"
       "CHRS: IBMPC 2\r\x01"
       "CODEPAGE: 866\r" +
           privet,
       "\x01"
       "CHRS: IBMPC 2\r\x01"
       "CODEPAGE: 866\rПривет"},
      {"CODEPAGE alone",
       "\x01"
       "CODEPAGE: 866\r" +
           privet,
       "\x01"
       "CODEPAGE: 866\rПривет"},
      {"kludge after the text",
       "Hi\r" + privet +
           "\r\x01"
           "CHRS: CP866 2\r",
       "Hi\rПривет\r\x01"
       "CHRS: CP866 2\r"},
      {"no kludge: code page 437", "\x9b \xc4\xb3\r", "¢ ─│\r"},
      // iconv drops stray bytes from a name: this one would open UTF-8 to UTF-8, which copies
      // bytes that are no UTF-8.
      {"CHRS naming UTF-8 behind stray bytes",
       "\x01"
       "CHRS: \xff\xffUTF-8 4\r\xf7\x92\r",
       "\x01"
       "CHRS: \u00a0\u00a0UTF-8 4\r\u2248\u00c6\r"},
      {"CHRS naming nonsense",
       "\x01"
       "CHRS: KLINGON 2\r\x9b\r",
       "\x01"
       "CHRS: KLINGON 2\r¢\r"},
      {"CHRS without a name",
       "\x01"
       "CHRS:\r\x9b",
       "\x01"
       "CHRS:\r¢"},
      {"UTF-8 with invalid bytes",
       "\x01"
       "CHRS: UTF-8 4\r\xc3\xa9\xe9",
       "\x01"
       "CHRS: UTF-8 4\réΘ"},
      {"QWK line ends", "@CHRS: CP866 2\xe3" + privet + "\xe3", "@CHRS: CP866 2\nПривет\n"},
      {"ASCII as it is", "plain\r\x01MSGID: 1:2/3 abc\r", "plain\r\x01MSGID: 1:2/3 abc\r"},
  };
  // In the QWK case the kludge opens with @ and lines end with 0xE3, which becomes a newline; the
  // carriage returns of the other texts are kept.
  for (const auto& c : cases) EXPECT_EQ(decode_fidonet_text(c.input), c.expected) << c.what;
  // Two kludge lines make one name: IBMPC with code page 866 is reported as CP866.
  EXPECT_EQ(fidonet_text_charset("\x01"
                                 "CHRS: IBMPC 2\r\x01"
                                 "CODEPAGE: 866\rx"),
            "CP866");
  // The level number after the name is cut off, and 0xE3 ends the line as a carriage return would.
  EXPECT_EQ(fidonet_text_charset("@CHRS: LATIN-1 2\xe3x\xe3"), "LATIN-1");
  EXPECT_EQ(fidonet_text_charset("no kludge\r"), "");
}

TEST(TextDecoding, FoldCase) {
  // Both forms of the small sigma, ς and σ, fold to σ, so a word matches whether the letter stands
  // at its end or inside.
  EXPECT_EQ(fold_case_utf8("ABC Ärger ÉÎ ĀŁŽ ΑΒΓ ΣΟΦΟΣ ς ПРИВЕТ ЁЖ Ѣ 12!"),
            "abc ärger éî āłž αβγ σοφοσ σ привет ёж ѣ 12!");
  // Invalid UTF-8 and letters whose lower case has another length stay as they are.
  EXPECT_EQ(fold_case_utf8("A\xff\xc3Z"), "a\xff\xc3z");
  EXPECT_EQ(fold_case_utf8("İ"), "İ");
  // × and ÷ lie 0x20 apart, just like the capital and small letters around them, so folding that
  // range by a plain shift would turn one sign into the other.
  EXPECT_EQ(fold_case_utf8("中文 ÷ ×"), "中文 ÷ ×");
}

}  // namespace
}  // namespace kelpo
