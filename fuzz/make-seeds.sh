#!/usr/bin/env bash
# Writes the seed corpus of every fuzz target into fuzz/corpus/ from the packet generator, the
# set-up tool and the archivers. Run once after a format changes; the seeds are kept in git.
# Usage: fuzz/make-seeds.sh BUILD_DIR   (a build that has tools/kelpo-packetgen and kelpo-setup)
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

# Message texts for the decoders: a byte choosing the decoder (0: Internet, 1: Fidonet), then
# the text.
mkdir -p corpus/text_decoding
printf '\0From: =?ISO-8859-1?Q?Andr=E9?= <a@example.be>\nSubject: =?UTF-8?B?R3LDvMOfZQ==?=\n =?UTF-8?Q?_aus_K=C3=B6ln?=\nMIME-Version: 1.0\nContent-Type: multipart/alternative; boundary="b1"\n\npreamble\n--b1\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\nSch=C3=B6n=\n und gut\n--b1\nContent-Type: text/html\n\n<p>Sch&ouml;n</p>\n--b1--\n' >corpus/text_decoding/alternative
printf '\0From: a@example.org\nSubject: file\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=XY\n\n--XY\nContent-Type: text/plain; charset=koi8-r\nContent-Transfer-Encoding: 8bit\n\n\xf0\xd2\xc9\xd7\xc5\xd4\n--XY\nContent-Type: application/pdf; name="report.pdf"\nContent-Disposition: attachment; filename*=UTF-8'"''"'R%%C3%%A9sum%%C3%%A9.pdf\nContent-Transfer-Encoding: base64\n\nJVBERi0x!!LjQK\n--XY\nContent-Type: message/rfc822\n\nFrom: b@example.org\nSubject: inner\nContent-Type: text/plain; charset=windows-1252\nContent-Transfer-Encoding: base64\n\nk29rlA==\n' >corpus/text_decoding/mixed
printf '\1\1MSGID: 2:5020/1 12345678\r\1CHRS: CP866 2\r\x8f\xe0\xa8\xa2\xa5\xe2, \xac\xa8\xe0!\r\r--- \r * Origin: Moscow (2:5020/1)\r' >corpus/text_decoding/fidonet
printf '\1@CHRS: LATIN-1 2\xe3caf\xe9 cr\xe8me\xe3\xe3\1CODEPAGE: 850\xe3' >corpus/text_decoding/qwk
