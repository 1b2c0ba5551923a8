#!/usr/bin/env bash
# Whole runs of the real program on a mailbox of 50,000 MIME messages (encoded words in every
# sender and subject, quoted-printable UTF-8 bodies, every fifth message multipart/alternative):
# opening it, paging through the message list and stepping through 200 messages in the viewer,
# with Decode_Messages on and with it off. Target: on takes at most 1.5 times as long as off.
#
#   bench/decoding-session.sh PROGRAM_DIR SESSION_BINARY DATA_DIR [RUNS]
#
# PROGRAM_DIR holds kelpo and tools/kelpo-setup; SESSION_BINARY is kelpo-bench-session.
set -euo pipefail
program=$1 session=$2 data=$3 runs=${4:-5}
dir=$data/decoding
mkdir -p "$dir"
if [ ! -f "$dir/MYBBS.MBX" ]; then
  python3 - "$dir/MYBBS.MBX" <<'PY'
import base64, quopri, random, sys
random.seed(7)
words = ["Grüße", "Köln", "Привет", "мир", "café", "crème", "Ωmega", "straße", "日本", "hello",
         "mail", "packet", "today", "Zürich", "naïve"]
names = ["Jürgen Müller", "Иван Петров", "Zoë Brontë", "Pat Example"]
def q(text):
    return "=?UTF-8?Q?" + quopri.encodestring(text.encode(), header=True).decode() + "?="
out = []
for i in range(50000):
    subject = " ".join(random.choice(words) for _ in range(4)) + f" {i}"
    subject = ("=?UTF-8?B?" + base64.b64encode(subject.encode()).decode() + "?=") if i % 2 else q(subject)
    body = "\n".join(" ".join(random.choice(words) for _ in range(10)) for _ in range(8)) + "\n"
    body = quopri.encodestring(body.encode()).decode()
    out.append(f"From sender{i}@example.org Mon Jan  1 02:44:08 1996\n"
               f"From: {q(random.choice(names))} <sender{i}@example.org>\n"
               f"To: Demo User <demo.user@example.net>\nSubject: {subject}\n"
               f"Date: Mon, 1 Jan 1996 02:44:08 +0000\nMessage-Id: <{i}@example.org>\n"
               "Mime-Version: 1.0\n")
    plain = "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n"
    if i % 5 == 0:
        out.append('Content-Type: multipart/alternative; boundary="b1"\n\n--b1\n' + plain + "\n" +
                   body + "\n--b1\nContent-Type: text/html; charset=utf-8\n\n<p>html</p>\n--b1--\n\n")
    else:
        out.append(plain + "\n" + body + "\n\n")
open(sys.argv[1], "w", encoding="utf-8").write("".join(out))
PY
fi

# Open the mailbox, page the list, view its first message and step through 200 more; the
# script's end ends the run.
script="<Enter><Enter><Enter>"
for _ in $(seq 100); do script+="<PgDn>"; done
script+="<Home><Enter>"
for _ in $(seq 200); do script+="<Right>"; done

results=$dir/results.txt
: >"$results"
for mode in on off; do
  home=$dir/home-$mode
  rm -rf "$home"
  "$program/tools/kelpo-setup" "$home" >/dev/null
  cp "$dir/MYBBS.MBX" "$home/download/"
  [ "$mode" = off ] && sed -i 's/^Decode_Messages=.*/Decode_Messages=NO/' "$home/kelpo.ini"
  # The first run names the host; it is not timed.
  printf 'MYBBS<Enter>' >"$home/first.txt"
  KELPO_HOME=$home KELPO_SCRIPT=$home/first.txt KELPO_SCREEN_LOG=/dev/null \
    "$program/kelpo" /i </dev/null >/dev/null 2>&1 || true
  printf '%s' "$script" >"$home/script.txt"
  KELPO_HOME=$home KELPO_SCRIPT=$home/script.txt KELPO_SCREEN_LOG=/dev/null \
    "$session" --runs "$runs" --label "decoding-$mode" --log "$home/session.log" --timeout 300 \
    -- "$program/kelpo" /i >>"$results"
done
awk -F'\t' '
  { seconds[$1] = $2; peak[$1] = $3 }
  END {
    on = seconds["decoding-on"]; off = seconds["decoding-off"]
    ratio = off > 0 ? on / off : 0
    printf "%-30s %9.1f ms %9.1f ms %6.2fx %-14s %7d KB %7d KB\n", "MIME mailbox (50000)", on * 1000,
           off * 1000, ratio, sprintf("<=1.5x %s", ratio <= 1.5 ? "met" : "MISSED"),
           peak["decoding-on"], peak["decoding-off"]
  }' "$results"
