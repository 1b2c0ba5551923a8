#!/usr/bin/env bash
# Builds an optimised Kelpo with its benchmarks, generates the packets they read (once, in a
# scratch directory outside the repository) and runs every benchmark:
#   - kelpo-bench: the in-process workloads (Google Benchmark), each beside its baseline;
#   - kelpo-bench-session: the real program driven through the scripted screen, for the
#     whole-process time and peak memory of opening a zipped packet, set beside the default
#     unpacker alone (kelpo-unpack, with unzip's time on the same archive) plus one read.
# Each line gives the median of several runs, the baseline measured in the same run on the same
# files, their ratio, the target and the peak memory.
#
# Environment: KELPO_BENCH_BUILD (build directory, default build-bench), KELPO_BENCH_DATA
# (scratch directory, default $TMPDIR/kelpo-bench-data), KELPO_BENCH_RUNS (runs per figure,
# default 5), KELPO_BENCH_PROGRAM (a build directory whose kelpo and tools/kelpo-setup the
# whole-process figures run instead, e.g. an older build for figures from before a change),
# KELPO_BENCH_ROUNDS (rounds of the whole-process figures, default 21 or more),
# KELPO_BENCH_UNZIP (an unpack command for the benchmark homes instead of the one set-up writes,
# e.g. "HOME/kelpo-unzip"; HOME stands for the home). Arguments are passed to kelpo-bench (for
# example --benchmark_filter=open/qwk).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash tools/install-deps.sh
build=${KELPO_BENCH_BUILD:-build-bench}
data=${KELPO_BENCH_DATA:-${TMPDIR:-/tmp}/kelpo-bench-data}
runs=${KELPO_BENCH_RUNS:-5}
export KELPO_BENCH_RUNS=$runs
# Whole runs take milliseconds but now and then meet the system writing back earlier runs'
# files, and the machine's speed wanders from minute to minute: the whole-program figures take
# at least 21 rounds (KELPO_BENCH_ROUNDS sets another number).
session_runs=${KELPO_BENCH_ROUNDS:-$((2 * runs + 1 > 21 ? 2 * runs + 1 : 21))}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELPO_BENCH=ON -DKELPO_TESTS=OFF \
  -DKELPO_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target kelpo kelpo-setup kelpo-unpack kelpo-packetgen \
  kelpo-bench kelpo-bench-session
build=$(cd "$build" && pwd)
program=$(cd "${KELPO_BENCH_PROGRAM:-$build}" && pwd)
packetgen=$build/tools/kelpo-packetgen
session=$build/bench/kelpo-bench-session

# --- data: generated once; a change of the generator or of the sets below makes it anew ---

# label:messages per area:areas; the "one" sets hold a single area, for ordering (an area holds at most 65,535)
sets="1k:50:20 10k:500:20 50k:2500:20 200k:10000:20 one1k:1000:1 one50k:50000:1 one65k:65535:1"
# Everything --all makes but the new-files list, which opening shows before the area list.
contents="--quotes --taglines --tear --origin --kludges --bulletins"
stamp="sets=$sets contents=$contents long=19000 text=200MiB zipped mbox=1k,50k generator=$(cat tools/packetgen*.cpp tools/packetgen*.h | cksum | cut -d' ' -f1)"
if [ "$(cat "$data/.stamp" 2>/dev/null)" != "$stamp" ]; then
  echo "Generating benchmark data in $data ..."
  rm -rf "$data"
  mkdir -p "$data"
  for set in $sets; do
    IFS=: read -r label per_area areas <<<"$set"
    upper=$(echo "$label" | tr '[:lower:]' '[:upper:]')
    for kind in qwk bluewave; do
      letter=Q
      [ "$kind" = bluewave ] && letter=B
      "$packetgen" --kind "$kind" --name "$letter$upper" --out "$data/$kind-$label" --seed 7 \
        --areas "$areas" --messages "$per_area" $contents --no-zip >/dev/null
      # Zipped as a mail door zips it (the generator's own zipping): what users get.
      ext=QWK
      [ "$kind" = bluewave ] && ext=MO1
      mkdir -p "$data/zipped"
      (cd "$data/$kind-$label" && zip -q -j -X "$data/zipped/$letter$upper.$ext" ./*)
    done
  done
  # Internet mailboxes of 1,000 and 50,000 messages (about 2 KB each: 100 MB for 50,000), with
  # lists, the three digests, bounces and "From " lines in bodies, for the import.
  for set in 1k:890:10:10:97 50k:44500:10:500:497; do
    IFS=: read -r label private lists per_list bounces <<<"$set"
    upper=$(echo "$label" | tr '[:lower:]' '[:upper:]')
    "$packetgen" --kind internet --name "I$upper" --packet "I$upper.DAT" --out "$data/internet-$label" \
      --seed 7 --messages "$private" --lists "$lists" --list-messages "$per_list" --digests \
      --bounces "$bounces" --body-lines 30 >/dev/null
  done
  # One message of about 1 MB for the viewer.
  "$packetgen" --kind bluewave --name BLONG --out "$data/bluewave-long" --seed 7 --areas 1 \
    --messages 1 --long 1 --long-lines 19000 --personal 0 --private 0 --all --no-zip >/dev/null
  # 200 MB of message text (CR LF lines) for the line reader.
  text=$data/text-200m.txt
  : >"$text"
  while [ "$(stat -c %s "$text")" -lt $((200 * 1024 * 1024)) ]; do
    cat "$data/bluewave-50k/B50K.DAT" >>"$text"
  done
  truncate -s $((200 * 1024 * 1024)) "$text"
  echo "$stamp" >"$data/.stamp"
fi

# --- in-process figures ---

echo
echo "== In-process benchmarks (kelpo-bench, $runs runs each) =="
"$build/bench/kelpo-bench" --data "$data" "$@"

# --- whole-process figures ---
#
# A program home per packet, made by the set-up tool as a user's is: the zipped packet waits in
# the download directory and its host file in HOST/; the home's unpack command is the one set-up
# wrote (kelpo-unpack) unless KELPO_BENCH_UNZIP names another. Its packer does nothing, so that
# closing a packet whose status changed does not re-pack it. The message list is ordered by
# subject. Three runs per packet, all leaving the program from the main menu:
#   start - the host entered and left: the program's time and size at start;
#   open  - the packet unpacked and opened (a QWK packet converted), its personal-mail question
#           answered, the area list shown;
#   read  - the same, then the largest area entered (gathered and ordered by subject) and its
#           first message viewed.
# Baseline: the unpacker alone on the same archive into an empty directory, plus one sequential
# read of every file it unpacked. unzip's time on the archive is shown beside the unpacker's.

homes=$data/homes
rm -rf "$homes"
mkdir -p "$homes"

start_script='<Enter><Esc><Esc><Esc><Esc><Esc>'
open_script='<Enter><Enter>n<snap areas><Esc><Esc><Esc><Esc><Esc><Esc><Esc>'
read_script='<Enter><Enter>n<Enter><Enter><snap viewer><Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc>'

make_home() {  # home kind name packet-file host-file areas
  local home=$1 kind=$2 name=$3 packet=$4 host_file=$5 areas=$6
  "$program/tools/kelpo-setup" "$home" >/dev/null
  mkdir -p "$home/HOST" "$home/download"
  sed -i -e 's|^ZIP=.*|ZIP="true"|' -e 's|^message_list_order=.*|message_list_order=2|' \
    "$home/kelpo.ini"
  if [ -n "${KELPO_BENCH_UNZIP:-}" ]; then
    sed -i -e "s|^UNZIP=.*|UNZIP=\"${KELPO_BENCH_UNZIP//HOME/$home}\"|" "$home/kelpo.ini"
  fi
  "$packetgen" --kind "$kind" --name "$name" --out "$home/.host" --seed 7 --areas "$areas" \
    --messages 0 --all --no-zip --host-file "$home/HOST/$host_file" >/dev/null
  rm -rf "$home/.host"
  ln -s "$data/zipped/$packet" "$home/download/$packet"
}

# The unpack command the home's settings name (its first word).
unpacker_of() {
  sed -n 's/^UNZIP="\{0,1\}\([^" ]*\).*/\1/p' "$1/kelpo.ini" | head -n 1
}

# Every timed run starts with the disk settled: leaving a host rewrites its packet, and an
# earlier round's writes still waiting for the disk would be paid by the first wait for the disk
# of the next run (a folder commit), as they are not in a user's run a second later.
settle_disk() {
  sync
}

# One run of the program; with a mark file its screen log goes there, and the time until its
# first snapshot is kept too.
run_session() {  # label home script kind-switch [mark-file]
  local label=$1 home=$2 script=$3 switch=$4 mark=${5:-}
  printf '%s' "$script" >"$home/script-$label.txt"
  # Every run finds the folders as the host's first visit left them: opening a packet saves its
  # personal mail there, and a folder growing from run to run would time other work each time.
  if [ -d "$home/.folders" ]; then
    rm -rf "$home/folders"
    cp -a "$home/.folders" "$home/folders"
  fi
  settle_disk
  if [ -n "$mark" ]; then
    KELPO_HOME=$home KELPO_SCRIPT=$home/script-$label.txt KELPO_SCREEN_LOG=$mark \
      "$session" --runs 1 --label "$label" --log "$home/session.log" --timeout 300 \
      --mark "$mark" -- "$program/kelpo" "$switch"
  else
    KELPO_HOME=$home KELPO_SCRIPT=$home/script-$label.txt KELPO_SCREEN_LOG=/dev/null \
      "$session" --runs 1 --label "$label" --log "$home/session.log" --timeout 300 \
      -- "$program/kelpo" "$switch"
  fi
}

# One run with the screens logged: the read script must reach the first message of the area.
check_read_script() {  # home kind-switch largest-area
  local home=$1 switch=$2 largest=$3
  printf '%s' "$read_script" >"$home/check.txt"
  if ! KELPO_HOME=$home KELPO_SCRIPT=$home/check.txt KELPO_SCREEN_LOG=$home/check.log \
    "$program/kelpo" "$switch" </dev/null >/dev/null 2>&1 ||
    ! grep -q "Msg#: 1 of $largest " "$home/check.log"; then
    echo "run-benchmarks: the key script did not reach the first message in $home" \
      "(screens in $home/check.log)" >&2
    return 1
  fi
}

echo
echo "== Whole-process figures (the real kelpo through the scripted screen, median of $session_runs runs) =="
echo "program: $program/kelpo"
results=$data/session-results.txt
: >"$results"
for set in $sets; do
  IFS=: read -r label per_area areas <<<"$set"
  upper=$(echo "$label" | tr '[:lower:]' '[:upper:]')
  messages=$((per_area * areas))
  for kind in qwk bluewave; do
    if [ "$kind" = qwk ]; then
      name=Q$upper packet=Q$upper.QWK host=Q$upper.QNF switch=/q
    else
      name=B$upper packet=B$upper.MO1 host=B$upper.INF switch=/b
    fi
    home=$homes/$kind-$label
    make_home "$home" "$kind" "$name" "$packet" "$host" "$areas"
    run_session first "$home" "$start_script" "$switch" >/dev/null
    if [ -d "$home/folders" ]; then cp -a "$home/folders" "$home/.folders"; fi
    check_read_script "$home" "$switch" "$per_area" || continue
    unpacker=$(unpacker_of "$home")
    # Each round runs every figure once, so that a machine busier at one time than another
    # weighs on all of them alike; the medians over the rounds are kept.
    rounds=$home/rounds.txt
    : >"$rounds"
    mkdir -p "$home/.unpack" "$home/.unzip"
    for ((round = 0; round < session_runs; round++)); do
      {
        run_session start "$home" "$start_script" "$switch"
        run_session open "$home" "$open_script" "$switch" "$home/open-screens.log"
        run_session read "$home" "$read_script" "$switch"
        # The baseline: the home's unpacker alone, as the program runs it (in the directory to
        # fill, the archive named by its path), then one read of what it unpacked.
        settle_disk
        (cd "$home/.unpack" && "$session" --runs 1 --label unpack --empty . -- \
          "$unpacker" "$home/download/$packet")
        # shellcheck disable=SC2046
        "$session" --runs 1 --label files --read $(ls -d "$home/.unpack"/*)
        settle_disk
        (cd "$home/.unzip" && "$session" --runs 1 --label unzip --empty . -- \
          unzip -o -q "$home/download/$packet")
      } >>"$rounds"
    done
    rm -rf "$home/.unpack" "$home/.unzip" "$home/works"
    # One line: kind label messages, then label, median seconds, highest peak and last status
    # of each figure in a fixed order, then the median time to the area list.
    awk -F'\t' -v head="$kind\t$label\t$messages" '
      function median(list, n,   i, j, t) {
        for (i = 2; i <= n; i++)
          for (j = i; j > 1 && list[j - 1] > list[j]; j--) {
            t = list[j]; list[j] = list[j - 1]; list[j - 1] = t
          }
        return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
      }
      {
        n[$1]++; secs[$1, n[$1]] = $2
        if ($3 > peak[$1]) peak[$1] = $3
        status[$1] = $4
        if ($1 == "open") marks[n[$1]] = $5
      }
      END {
        line = head
        split("start open read unpack files unzip", order, " ")
        for (k = 1; k <= 6; k++) {
          f = order[k]
          delete list
          for (i = 1; i <= n[f]; i++) list[i] = secs[f, i]
          line = line "\t" f "\t" sprintf("%.6f", median(list, n[f])) "\t" peak[f] + 0 "\t" status[f] + 0
        }
        line = line "\t" sprintf("%.6f", median(marks, n["open"]))
        # The same ratio within each round, then its median: runs side by side see the same
        # machine, and a machine whose speed wanders from minute to minute moves the medians
        # of separate figures apart.
        delete list
        for (i = 1; i <= n["open"]; i++) {
          base = secs["unpack", i] + secs["files", i]
          list[i] = base > 0 ? marks[i] / base : 0
        }
        line = line "\t" sprintf("%.4f", median(list, n["open"]))
        print line
      }' "$rounds" >>"$results"
  done
done

# Fields: kind label messages, then label seconds peak-KB status for start (4-7), open (8-11),
# read (12-15), the unpacker alone (16-19), the read of what it unpacked (20-23) and unzip
# (24-27), then the time from start to the area list (28) and the median of each round's own
# ratio of it to the baseline (29).
awk -F'\t' '
  function ms(s) { return sprintf("%.1f ms", s * 1000) }
  BEGIN {
    printf "%-26s %9s %9s %9s %9s %9s %9s %9s %7s %7s %-14s %9s\n", "packet (messages)",
           "start", "to areas", "whole", "unpacker", "unzip", "read", "baseline", "ratio",
           "paired", "target", "area+view"
  }
  {
    start = $5; whole = $9; read = $13; unpack = $17; files = $21; unzip = $25; open = $28
    base = unpack + files
    area = read - whole; if (area < 0) area = 0
    ratio = base > 0 ? open / base : 0
    paired = $29
    target = ""
    if (($2 == "50k" || $2 == "200k")) target = sprintf("<=1.15x %s", paired <= 1.15 ? "met" : "MISSED")
    name = $1 " " $2 " (" $3 ")"
    if ($7 != 0 || $11 != 0 || $15 != 0 || $19 != 0) name = name " [exit " $7 "/" $11 "/" $15 "/" $19 "]"
    printf "%-26s %9s %9s %9s %9s %9s %9s %9s %6.2fx %6.2fx %-14s %9s\n", name, ms(start),
           ms(open), ms(whole), ms(unpack), ms(unzip), ms(files), ms(base), ratio, paired, target,
           ms(area)
  }' "$results"
echo
awk -F'\t' '
  BEGIN {
    printf "%-26s %10s %10s %10s %10s %-12s\n", "packet (messages)", "start", "peak", "growth",
           "per msg", "target"
  }
  {
    start_kb = $6; peak_kb = $14; if ($10 > peak_kb) peak_kb = $10
    growth = peak_kb - start_kb; if (growth < 0) growth = 0
    per = $3 > 0 ? growth * 1024 / $3 : 0
    target = ""
    if ($3 == 200000) target = sprintf("<100 B %s", per < 100 ? "met" : "MISSED")
    printf "%-26s %7d KB %7d KB %7d KB %8.0f B %-12s\n", $1 " " $2 " (" $3 ")", start_kb, peak_kb,
           growth, per, target
  }' "$results"
cat <<'EOF2'
Times: start, whole and read are whole runs of the program (whole: the packet unpacked and
opened, then left and the program ended); to areas is the same run from its start to the area
list; area+view = read - whole. Baseline: the home's unpacker alone on the packet into an empty
directory (unzip's time on the same archive beside it) plus one sequential read of every file it
unpacked; ratio = to areas / baseline, of the medians; paired = the median of that ratio within
each round (the target's figure). Every figure is the median of rounds that run each once.
Memory: the highest resident size of the open and read runs, its growth beyond the start run's,
and that growth per message of the packet.
EOF2

# --- an Internet mailbox through the real program ---
#
# The 50,000-message mailbox waits in the download directory as the host's text file; opening
# it copies it into the work directory and imports it. Start and open runs as above; the
# memory target is the growth of the peak resident size beyond the start run's, per message.
echo
echo "== Internet mailbox through the real kelpo (median of $session_runs runs) =="
home=$homes/internet-50k
"$build/tools/kelpo-setup" "$home" >/dev/null
mkdir -p "$home/HOST" "$home/download"
"$packetgen" --kind internet --name I50K --out "$home/.host" --messages 0 --lists 0 \
  --bounces 0 --host-file "$home/HOST/I50K.NNF" >/dev/null
rm -rf "$home/.host"
cp "$data/internet-50k/I50K.DAT" "$home/download/I50K.MBX"
mbox_session() {  # label script: the median of several whole runs
  printf '%s' "$2" >"$home/script-$1.txt"
  KELPO_HOME=$home KELPO_SCRIPT=$home/script-$1.txt KELPO_SCREEN_LOG=/dev/null \
    "$session" --runs "$session_runs" --label "$1" --log "$home/session.log" --timeout 300 \
    -- "$program/kelpo" /i
}
mbox_start=$(mbox_session start '<Enter><Esc><Esc><Esc><Esc><Esc>')
mbox_open=$(mbox_session open '<Enter><Enter><Esc><Esc><Esc><Esc><Esc><Esc>')
mbox_read=$("$session" --runs "$session_runs" --label baseline --read "$home/download/I50K.MBX")
printf '%s\n%s\n%s\n' "$mbox_start" "$mbox_open" "$mbox_read" | awk -F'\t' '
  { seconds[NR] = $2; peak[NR] = $3; status[NR] = $4 }
  END {
    opening = seconds[2] - seconds[1]; if (opening < 0) opening = 0
    growth = peak[2] - peak[1]; if (growth < 0) growth = 0
    per = growth * 1024 / 50000
    ratio = 0; if (seconds[3] > 0) ratio = opening / seconds[3]
    exit_text = ""; if (status[2] != 0) exit_text = " [exit " status[2] "]"
    printf "open (copy + import): %.1f ms, read of the mailbox %.1f ms, ratio %.2fx%s\n",
           opening * 1000, seconds[3] * 1000, ratio, exit_text
    verdict = "MISSED"; if (per < 200) verdict = "met"
    printf "peak resident size: start %d KB, open %d KB, growth %d KB = %.0f B per message" \
           " (target < 200 B: %s)\n", peak[1], peak[2], growth, per, verdict
  }'
echo "The opening copies the mailbox into the work directory before the import: its ratio"
echo "holds two passes over the file; the import alone is the in-process figure above."
echo
echo "== Decoding on and off (the real kelpo on a 50,000-message MIME mailbox, median of $session_runs runs) =="
printf "%-30s %12s %12s %7s %-14s %10s %10s\n" "mailbox (messages)" "on" "off" "ratio" "target" \
  "peak on" "peak off"
bash bench/decoding-session.sh "$program" "$session" "$data" "$session_runs"
echo "Opening the mailbox, paging its message list and stepping through 200 messages in the viewer."
