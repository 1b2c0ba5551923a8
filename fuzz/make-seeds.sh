#!/usr/bin/env bash
# Writes the seed corpus of every fuzz target into fuzz/corpus/ from the packet generator, the
# set-up tool and the archivers. Run once after a format changes; the seeds are kept in git.
# Usage: fuzz/make-seeds.sh BUILD_DIR   (a build with the tests: tools/kelpo-packetgen,
#        kelpo-setup, kelpo-helpc and fuzz/kelpo-fuzz-seeds)
set -euo pipefail
cd "$(dirname "$0")"
build=$(cd "../${1:?usage: make-seeds.sh BUILD_DIR}" && pwd)
gen=$build/tools/kelpo-packetgen
setup=$build/tools/kelpo-setup
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sep='#@KELPO-FILE@#'

seed() {  # seed TARGET NAME: stdin into corpus/TARGET/NAME
  mkdir -p "corpus/$1"
  cat >"corpus/$1/$2"
}

for variant in "plain:--areas 2 --messages 2" "all:--areas 2 --messages 3 --all --long 1 --long-lines 12" \
  "interleave:--areas 3 --messages 2 --interleave --empty 1"; do
  name=${variant%%:*}
  read -r -a opts <<<"${variant#*:}"
  "$gen" --kind qwk --out "$work/q-$name" --no-zip "${opts[@]}" >/dev/null
  "$gen" --kind bluewave --out "$work/b-$name" --no-zip "${opts[@]}" >/dev/null
  seed qwk_control "$name" <"$work/q-$name/CONTROL.DAT"
  { cat "$work/q-$name/CONTROL.DAT"; printf '%s' "$sep"; cat "$work/q-$name/MESSAGES.DAT"; } |
    seed qwk_packet "$name"
  # Two bytes of message limit (none), then messages.dat.
  { printf '\0\0'; cat "$work/q-$name/MESSAGES.DAT"; } | seed qwk_messages "$name"
  b=$work/b-$name
  { cat "$b/DEMO.INF"; printf '%s' "$sep"; cat "$b/DEMO.MIX"; printf '%s' "$sep"
    cat "$b/DEMO.FTI"; printf '%s' "$sep"; printf '%s' "$sep"; cat "$b/DEMO.DAT"; } |
    seed bluewave_base "$name"
done
{ printf '\3\0'; cat "$work/q-plain/MESSAGES.DAT"; } | seed qwk_messages limited

# A reply file: the BBS id block, then per reply a header block and its text blocks.
python3 - "$work/DEMO.MSG" <<'PY'
import sys
def field(text, width):
    return text.encode()[:width].ljust(width, b' ')
def reply(conf, to, frm, subject, text, private=False):
    body = text.replace('\n', '\xe3').encode('latin-1')
    body = body.ljust((len(body) + 127) // 128 * 128, b' ')
    h = bytearray(b' ' * 128)
    h[0:1] = b'*' if private else b' '
    h[1:8] = field(str(conf), 7)
    h[8:16] = b'01-05-96'
    h[16:21] = b'13:45'
    h[21:46] = field(to.upper(), 25)
    h[46:71] = field(frm.upper(), 25)
    h[71:96] = field(subject, 25)
    h[108:116] = field('12', 8)
    h[116:122] = field(str(len(body) // 128 + 1), 6)
    h[122] = 225
    h[123:125] = conf.to_bytes(2, 'little')
    return bytes(h) + body
out = field('DEMO', 128)
out += reply(1, 'Sam Sysop', 'Demo User', 'Hello', 'First line\nSecond line\n')
out += reply(2, 'All', 'Demo User', 'Private one', 'Just a note', True)
out += reply(0, 'Demo User', 'Demo User', 'Empty', '')
open(sys.argv[1], 'wb').write(out)
PY
seed qwk_replies replies <"$work/DEMO.MSG"
head -c 128 "$work/DEMO.MSG" | seed qwk_replies empty

"$setup" "$work/home" >/dev/null
seed settings_file default <"$work/home/kelpo.ini"
seed format_file formats <<'FMT'
; Per-host formats
[COMMON]
HELLO="Hello %T!"
Reply="In a message of %D, %F wrote to %T:"
Reply_4_usenet="%F wrote:"
Signoff="Regards, %U"
Signature=""
Editor="sensible-editor"
Is_QWK_Tagline=YES
Is_QWK_Tear=NO
[QWK]
Packet_ID="DEMO"
Down_Load="/tmp/down"
Up_load="/tmp/up"
[H-DEMO]
HELLO="Hi all"
[I-Demo User]
Signoff="Bye"
[A-1]
spell_checker="ispell"
FMT

# Archives: one per archiver the detection knows, each holding one small file.
printf 'CONTROL.DAT\r\n' >"$work/CONTROL.DAT"
(cd "$work" && zip -q a.zip CONTROL.DAT && arj a -y a.arj CONTROL.DAT >/dev/null &&
  arc a a.arc CONTROL.DAT >/dev/null)
# Lhasa only unpacks: an LHA level-0 header is written by hand (size, checksum, method).
python3 - "$work/a.lzh" <<'PY'
import sys
rest = b'-lh5-' + (13).to_bytes(4, 'little') * 2 + b'\0\0\0\0' + b'\x20\0' + bytes([11]) + b'CONTROL.DAT' + b'\0\0'
head = bytes([len(rest), sum(rest) & 0xFF]) + rest
open(sys.argv[1], 'wb').write(head + b'CONTROL.DAT\r\n' + b'\0')
PY
for a in zip arj lzh arc; do seed archive_detect "$a" <"$work/a.$a"; done
printf 'Rar!\x1a\x07\x00' | seed archive_detect rar
{ printf 'MZ'; head -c 12782 /dev/zero; cat "$work/a.zip"; } | seed archive_detect sfx-zip

# Message texts for the viewer's splitter: two option bytes, then the text.
{ printf '\x50\x04'; cat "$work/b-all/DEMO.DAT"; } | seed line_splitter bluewave
{ printf '\x28\x05'; head -c 1500 "$work/q-all/MESSAGES.DAT" | tail -c 1372; } | seed line_splitter qwk
printf '\x4f\x1e%s' $'From: Demo <demo@example.org>\r\nSubject: Hi\r\n\r\nBody > quoted\n... tagline\n--- tear\n * Origin: Home (1:2/3)\n' |
  seed line_splitter rfc
# UTF-8 text (a decoded message): letters of two bytes, a wide one, a mark, invalid bytes.
printf '\x50\x24Gr\xc3\xbc\xc3\x9fe \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xe4\xb8\xad\xe6\x96\x87 e\xcc\x81 \xff\xc3( \xd1\x8d\x8d\r\n' |
  seed line_splitter utf8

# Header blocks for the RFC reader: head number and block length, text, header file, text file.
msg=$'From: Demo User <demo@example.org>\r\nTo: all@example.org\r\nSubject: Hi\r\n\tcontinued\r\nReply-To: (none)\r\nSender: x <s@example.org>\r\n\r\nBody\r\n'
printf '\0\0\xff\xff%s' "$msg" | seed rfc_header plain
head -c 186 "$work/b-plain/DEMO.FTI" >"$work/head.fti"
{ printf '\0\0\x20\0%s%s' 'Subject: part' "$sep"; cat "$work/head.fti"; printf '%s%s' "$sep" "$msg"; } |
  seed rfc_header digest

# A reply index of the upload layout naming two texts (and one missing), then the two texts.
mkdir -p corpus/reply_index
python3 - <<'PY'
import struct
def text(s, w):
    return s.encode()[:w - 1].ljust(w, b'\0')
h = bytearray(256)
h[10:30] = bytes((c - 10) & 0xFF for c in text('Kelpo 1.20', 20))
h[30], h[31] = 1, 20
h[32:112] = text('Kelpo test', 80)
struct.pack_into('<HH', h, 112, 256, 320)
h[116:160] = text('Demo User', 44)
h[160:204] = text('Demo', 44)
h[204:220] = text('Kelpo', 16)
def rec(to, subject, flags, stamp, reply_to, name, area):
    r = bytearray(320)
    r[0:36] = text('Demo User', 36)
    r[36:72] = text(to, 36)
    r[72:144] = text(subject, 72)
    struct.pack_into('<HHII', r, 152, flags, 0, stamp, reply_to)
    r[164:177] = text(name, 13)
    r[177:198] = text(area, 21)
    return bytes(r)
index = bytes(h) + rec('Sam Sysop', 'Hello', 0, 820500000, 12, 'qwkmsg.1', '1') + \
    rec('All', 'Private', 1, 820500100, 0, 'qwkmsg.2', '2') + rec('All', 'Gone', 0, 0, 0, 'missing.txt', '3')
sep = b'#@KELPO-FILE@#'
open('corpus/reply_index/two', 'wb').write(index + sep + b'First line\r\nSecond line\r\n' + sep + b'A note\nwithout CR')
open('corpus/reply_index/header-only', 'wb').write(bytes(h))
PY

# ANSI art for the renderer: one byte of screen rows, then the art.
esc=$'\x1b'
{ printf '\0'; printf '%s' "${esc}[2J${esc}[1;33;44mTitle${esc}[0m${esc}[K"$'\r\n'"${esc}[10;20Hmid${esc}[s${esc}[25;1Hbottom${esc}[u${esc}[5Cx${esc}[3D${esc}[2A${esc}[B"$'\ttab\x08\x07'"${esc}[6n${esc}[m${esc}[5;7;8m${esc}(B"; } |
  seed ansi_renderer screen
{ printf '\3'; for i in $(seq 1 60); do printf '%s' "${esc}[3$((i % 8));4$((i % 7))mline $i"$'\r\n'; done; printf 'a\0%s' "${esc}[1"; printf '0;20Hsplit'; } |
  seed ansi_renderer scroll

# The help library from the help compiler: two topics with headings and carets, one without.
mkdir -p "$work/help"
printf 'Topic: HELPVIEW.001\nHeading: The area list\n\nFirst ^body^ line\nSecond line\n' >"$work/help/a.txt"
printf 'Topic: helpmain\n\nno heading here\nline two\n' >"$work/help/b.txt"
{ printf 'Topic: HELPREPL.001\nHeading: Long\n\n'; for i in $(seq 1 30); do echo "line $i of a ^long^ topic"; done; } >"$work/help/c.txt"
"$build/tools/kelpo-helpc" "$work/help" "$work/kelpo.hlp"
seed help_library small <"$work/kelpo.hlp"

# A new-files list with an ANSI heading, a request file of two names, a "freq.txt".
list="${esc}[1;33mNew files on The Board${esc}[0m"$'\r\n\r\nName      Size  Description\r\n----\r\n'
list+="${esc}[32mFOO.ZIP${esc}[0m   1234  A file"$'\r\n'" BAR.ARJ  56789  Another file"$'\r\n'
list+=$'A-VERY-LONG-NAME.LZH 1  Long\r\nlast.txt 1\r\n'
{ printf '\0%s%s' "$list" "$sep"; printf 'OLD.ZIP\0\0\0\0\0\0ABCDEFGHIJKL\0'; printf '%s' "$sep"
  printf '  first.zip  \r\n\r\nA-VERY-LONG-NAME.ZIP\nlast\r\n'; } | seed new_files list
{ printf '\1%s' "${esc}[2J${esc}[1;31mBulletin${esc}[0m"$'\r\n\r\n\r\n\r\n'"${esc}[1mNO NEW ${esc}[0mFILES"$'\r\n'; } |
  seed new_files no-new-qwk
{ printf '\4'; printf 'One\r\nTwo\r\nThree\r\nFour\r\nFive\r\nSIX.ZIP 1\r\n'; } | seed new_files limit-zero

# Folders from the program's own writers.
mkdir -p "$work/folders"
"$build/fuzz/kelpo-fuzz-seeds" "$work/folders"
f=$work/folders
# Options: received layout, appended, packed, every second record flagged.
{ printf '\x2c'; cat "$f/host.rdx"; printf '%s' "$sep"; cat "$f/host.rdt"; } | seed record_file received
{ printf '\x19'; cat "$f/sent.idx"; printf '%s' "$sep"; cat "$f/sent.dat"; } | seed record_file sent
# A pack that a killed run left committed: the note (written by the target) and its files.
{ printf '\x02'; cat "$f/host.rdx"; printf '%s' "$sep"; cat "$f/host.rdt"; printf '%s%s' "$sep" "$sep"
  cat "$f/\$\$\$\$\$\$\$\$.rdx"; printf '%s' "$sep"; cat "$f/\$\$\$\$\$\$\$\$.rdt"; } |
  seed record_file interrupted-pack

# The received folder, a Bluewave message (header record and text) and a reply index naming
# "reply.1".
python3 - "$work/DEMO.upl" <<'PY'
import struct, sys
def text(s, w):
    return s.encode()[:w - 1].ljust(w, b'\0')
h = bytearray(256)
h[30], h[31] = 1, 20
struct.pack_into('<HH', h, 112, 256, 320)
h[116:160] = text('Demo User', 44)
def rec(to, subject, name, area, internet=b''):
    r = bytearray(320)
    r[0:36] = text('Demo User', 36)
    r[36:72] = text(to, 36)
    r[72:144] = text(subject, 72)
    struct.pack_into('<HHII', r, 152, 0, 0, 820500000, 12)
    r[164:177] = text(name, 13)
    r[177:198] = text(area, 21)
    r[220:220 + len(internet)] = internet
    return bytes(r)
open(sys.argv[1], 'wb').write(bytes(h) + rec('Sam Sysop', 'Hello', 'reply.1', '1') +
                              rec('', 'News', 'reply.1', 'alt.test', b'a@b'))
PY
for kind in 0 1 2; do
  # The message's packet kind and the sent folder's host kind.
  { printf "$(printf '\\%03o' $((kind * 5)))"; cat "$f/host.rdx"; printf '%s' "$sep"; cat "$f/host.rdt"; printf '%s' "$sep"
    head -c 186 "$f/DEMO.FTI"; cat "$f/DEMO.DAT"; printf '%s' "$sep"; cat "$work/DEMO.upl"; printf '%s' "$sep"
    cat "$f/reply.1"; } | seed folders "kind-$kind"
done

# Internet mailboxes: a Unix mailbox with a list, a digest and personal mail (and a groups
# file filing by subject), an rnews batch, length-prefixed and MMDF SOUP files.
groups=$'[Urgent]\r\nHeader=Subject:\r\nKeyword=urgent\r\nAddress=boss@example.org\r\n[Family]\r\nHeader=From:\r\nKeyword=example.net\r\n'
mbox() {  # mbox FROM SUBJECT EXTRA BODY
  printf 'From %s Mon Jan  1 10:00:00 1996\nFrom: %s\nTo: demo@example.org\n%sSubject: %s\nDate: Fri, 5 Mar 1996 10:00:00 +0000\n\n%s\n' \
    "$1" "$1" "$3" "$2" "$4"
}
box=$(mbox pat@example.net 'Hello' '' 'A private note'
  mbox list@example.org 'On the list' $'X-Mailing-List: kelpo-l@example.org\n' 'list mail'
  mbox boss@example.org 'URGENT: read' $'Received: by example.org\nMessage-Id: <1@x>\n' 'now'
  mbox digest@example.org 'Digest 12' $'Content-Type: multipart/digest; boundary="B"\n' \
    $'head\n--B\n\nFrom: p@x\nSubject: part one\n\nfirst\n--B\n\nFrom: q@x\nSubject: part two\n\nsecond\n--B--\n')
{ printf '\0%s%s%s' "$box" "$sep" "$groups"; } | seed mailbox_import mbox
{ printf '\x10%s' "$box"; } | seed mailbox_import mbox-aliases
art1=$'From: a@x\nNewsgroups: comp.mail.misc\nSubject: n1\n\none\n'
art2=$'From: b@x\nNewsgroups: comp.mail.misc\nSubject: n2\n\ntwo\n'
{ printf '\x0a#! rnews %d\n%s#! rnews %d\n%s' "${#art1}" "$art1" "${#art2}" "$art2"; } |
  seed mailbox_import rnews
prefixed() {  # a 4-byte big-endian length, then the text
  python3 -c 'import sys; t = sys.argv[1].encode(); sys.stdout.buffer.write(len(t).to_bytes(4, "big") + t)' "$1"
}
{ printf '\x03'; prefixed "$art1"; prefixed $'From: c@x\nSubject: mail\n\nbody\n'; } |
  seed mailbox_import length
{ printf '\x04\1\1\1\1from x\nFrom: a@x\nSubject: m1\n\nbody\n\1\1\1\1from y\nReceived: by z\nSubject: m2\n\nb2\n'; } |
  seed mailbox_import mmdf

# SOUP packets: "AREAS" naming A (mail, length-prefixed), B (news), C (mail, mailbox) and D
# (news, length-prefixed), with their message files.
{ printf '\2A\tEmail\tb\nB\tcomp.mail.misc\tu\nC\tMore mail\tm\nD\tnews.software\tBn\n'
  printf '%s' "$sep"; prefixed $'From: p@x\nSubject: private\n\np\n'
  prefixed $'From: l@x\nX-Listname: kelpo\nSubject: urgent list\n\nl\n'
  printf '%s#! rnews %d\n%s#! rnews %d\n%s' "$sep" "${#art1}" "$art1" "${#art2}" "$art2"
  printf '%s' "$sep"; mbox c@x 'in C' '' 'text'; printf '%s' "$sep"; prefixed "$art2"; } |
  seed soup_packet four-areas
{ printf '\1B\tnews\tu\nA\t\t\tonly mail\t\tM\n../evil\tescape\tu\nnot enough\tfields\n%s' "$sep"
  printf '\1\1\1\1from x\nFrom: a@x\nSubject: m1\n\nbody\n%s' "$sep"; printf '#! rnews 99\nshort'; } |
  seed soup_packet odd-lines

# The writer's own text files.
{ printf '\1; My address book\r\n*Met at the meeting\r\nJohn Doe                  *1:234/567.8\r\n'
  printf 'Jane Roe                  $jane@example.org\r\nBoth Ways *2:250/1 $both@example.org\r\n'
  printf 'no address\r\nlast line without end'; printf '%s' "$sep"
  printf 'Sam Sysop\t1:2/3\tfrom the viewer'; } | seed address_book book
{ printf '\2%s\tsam@example.org\t' "$sep"; } | seed address_book empty
{ printf '\0The mail waits for you.\r\n[external Manager]tagmgr @file\r\nHello @name.!\r\n'
  printf 'High \xfe bits \xe9\r\n... already dotted\r\n'; for i in $(seq 1 30); do printf 'tagline %d\r\n' "$i"; done
  printf '%sDear all,\r\nthe text.\r\n%s... Caught in a message  ' "$sep" "$sep"; } | seed tagline_file list
{ printf '\7Only one line\x1a%sno line end%s..  . captured' "$sep" "$sep"; } | seed tagline_file one-line
{ printf '%s' "$groups"; printf '[No keyword]\r\nHeader=To:\r\n[Bad header]\r\nHeader=X-Other:\r\nKeyword=x\r\n'
  printf '%s' "$sep"; printf 'pat@example.net\ndemo@example.org\n\n\nThis is URGENT\n'; } | seed groups_file rules
{ printf '\0Regards, @name.\r\n@bar10.\r\n+\r\n-- \r\n@first. at home\r\n+second\r\n@quote.\r\n'; } |
  seed signature_file blocks
{ printf '\1Just one block\r\nno separator'; } | seed signature_file one-block

# Message texts for the decoders: a byte choosing the decoder (0: Internet, 1: Fidonet), then
# the text.
mkdir -p corpus/text_decoding
printf '\0From: =?ISO-8859-1?Q?Andr=E9?= <a@example.be>\nSubject: =?UTF-8?B?R3LDvMOfZQ==?=\n =?UTF-8?Q?_aus_K=C3=B6ln?=\nMIME-Version: 1.0\nContent-Type: multipart/alternative; boundary="b1"\n\npreamble\n--b1\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\nSch=C3=B6n=\n und gut\n--b1\nContent-Type: text/html\n\n<p>Sch&ouml;n</p>\n--b1--\n' >corpus/text_decoding/alternative
printf '\0From: a@example.org\nSubject: file\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=XY\n\n--XY\nContent-Type: text/plain; charset=koi8-r\nContent-Transfer-Encoding: 8bit\n\n\xf0\xd2\xc9\xd7\xc5\xd4\n--XY\nContent-Type: application/pdf; name="report.pdf"\nContent-Disposition: attachment; filename*=UTF-8'"''"'R%%C3%%A9sum%%C3%%A9.pdf\nContent-Transfer-Encoding: base64\n\nJVBERi0x!!LjQK\n--XY\nContent-Type: message/rfc822\n\nFrom: b@example.org\nSubject: inner\nContent-Type: text/plain; charset=windows-1252\nContent-Transfer-Encoding: base64\n\nk29rlA==\n' >corpus/text_decoding/mixed
printf '\1\1MSGID: 2:5020/1 12345678\r\1CHRS: CP866 2\r\x8f\xe0\xa8\xa2\xa5\xe2, \xac\xa8\xe0!\r\r--- \r * Origin: Moscow (2:5020/1)\r' >corpus/text_decoding/fidonet
printf '\1@CHRS: LATIN-1 2\xe3caf\xe9 cr\xe8me\xe3\xe3\1CODEPAGE: 850\xe3' >corpus/text_decoding/qwk
printf '\0From: a@b\nContent-Type: text/plain; charset=utf-8; format=flowed; delsp=yes\n\nOne \n>> two \n>>three\n \n-- \nsig \n' >corpus/text_decoding/flowed
