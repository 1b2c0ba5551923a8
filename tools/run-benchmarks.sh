#!/usr/bin/env bash
# Builds an optimised Kelpo with its benchmarks, generates the packets they read (once, in a
# scratch directory outside the repository) and runs every benchmark:
#   - kelpo-bench: the in-process workloads (Google Benchmark), each beside its baseline;
#   - kelpo-bench-session: the real program driven through the scripted screen, for the
#     whole-process time and peak memory of opening a packet.
# Each line gives the median of several runs, the baseline measured in the same run on the same
# files, their ratio, the target and the peak memory.
#
# Environment: KELPO_BENCH_BUILD (build directory, default build-bench), KELPO_BENCH_DATA
# (scratch directory, default $TMPDIR/kelpo-bench-data), KELPO_BENCH_RUNS (runs per figure,
# default 5). Arguments are passed to kelpo-bench (for example --benchmark_filter=open/qwk).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash tools/install-deps.sh
build=${KELPO_BENCH_BUILD:-build-bench}
data=${KELPO_BENCH_DATA:-${TMPDIR:-/tmp}/kelpo-bench-data}
runs=${KELPO_BENCH_RUNS:-5}
export KELPO_BENCH_RUNS=$runs
# Whole runs take milliseconds but now and then meet the system writing back earlier runs'
# files: more of them keep the median steady.
session_runs=$((2 * runs + 1))

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELPO_BENCH=ON -DKELPO_TESTS=OFF \
  -DKELPO_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target kelpo kelpo-setup kelpo-packetgen kelpo-bench \
  kelpo-bench-session
build=$(cd "$build" && pwd)
packetgen=$build/tools/kelpo-packetgen
session=$build/bench/kelpo-bench-session

# --- data: generated once; a change of the generator or of the sets below makes it anew ---

sets="1k:50:20 10k:500:20 50k:2500:20 area50k:50000:1"  # label:messages per area:areas
stamp="sets=$sets long=19000 text=200MiB mbox=1k,50k generator=$(cat tools/packetgen*.cpp tools/packetgen*.h | cksum | cut -d' ' -f1)"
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
        --areas "$areas" --messages "$per_area" --all --no-zip >/dev/null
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
# A program home per packet: the packet waits in the download directory and its host file in
# HOST/. The home's ZIP unpacker links the files generated for the packet into the work
# directory (bench/bench-unpack), so that unzipping is not timed, and its packer does nothing,
# so that closing a packet whose status changed does not re-pack it. The message list is
# ordered by subject. Three runs per packet, all leaving the program from the main menu:
#   start - the host entered and left: the program's time and size at start;
#   open  - the packet opened (a QWK packet converted), its personal-mail question answered;
#   read  - the same, then the largest area entered (gathered and ordered by subject) and its
#           first message viewed.

homes=$data/homes
unpacked=$data/unpacked
rm -rf "$homes" "$unpacked"
mkdir -p "$homes" "$unpacked"
export KELPO_BENCH_UNPACKED=$unpacked

start_script='<Enter><Esc><Esc><Esc><Esc><Esc>'
open_script='<Enter><Enter>n<Esc><Esc><Esc><Esc><Esc><Esc><Esc>'
read_script='<Enter><Enter>n<Enter><Enter><snap viewer><Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc>'

make_home() {  # home kind label name packet-file host-file areas
  local home=$1 kind=$2 label=$3 name=$4 packet=$5 host_file=$6 areas=$7
  "$build/tools/kelpo-setup" "$home" >/dev/null
  mkdir -p "$home/HOST" "$home/download"
  sed -i -e "s|^UNZIP=.*|UNZIP=\"$root/bench/bench-unpack\"|" -e 's|^ZIP=.*|ZIP="true"|' \
    -e 's|^message_list_order=.*|message_list_order=2|' "$home/kelpo.ini"
  "$packetgen" --kind "$kind" --name "$name" --out "$home/.host" --seed 7 --areas "$areas" \
    --messages 0 --all --no-zip --host-file "$home/HOST/$host_file" >/dev/null
  rm -rf "$home/.host"
  # Any small ZIP archive: the unpacker only needs its name.
  zip -q -j "$home/download/$packet" "$(ls -d "$data/$kind-$label"/* | head -n 1)"
  ln -s "$data/$kind-$label" "$unpacked/$packet"
}

run_session() {  # label home script kind-switch
  local label=$1 home=$2 script=$3 switch=$4
  printf '%s' "$script" >"$home/script.txt"
  KELPO_HOME=$home KELPO_SCRIPT=$home/script.txt KELPO_SCREEN_LOG=/dev/null \
    "$session" --runs "$session_runs" --label "$label" --log "$home/session.log" --timeout 300 \
    -- "$build/kelpo" "$switch"
}

# One run with the screens logged: the read script must reach the first message of the area.
check_read_script() {  # home kind-switch largest-area
  local home=$1 switch=$2 largest=$3
  printf '%s' "$read_script" >"$home/check.txt"
  if ! KELPO_HOME=$home KELPO_SCRIPT=$home/check.txt KELPO_SCREEN_LOG=$home/check.log \
    "$build/kelpo" "$switch" </dev/null >/dev/null 2>&1 ||
    ! grep -q "Msg#: 1 of $largest " "$home/check.log"; then
    echo "run-benchmarks: the key script did not reach the first message in $home" \
      "(screens in $home/check.log)" >&2
    return 1
  fi
}

echo
echo "== Whole-process figures (the real kelpo through the scripted screen, median of $session_runs runs) =="
results=$data/session-results.txt
: >"$results"
for set in $sets; do
  IFS=: read -r label per_area areas <<<"$set"
  upper=$(echo "$label" | tr '[:lower:]' '[:upper:]')
  messages=$((per_area * areas))
  for kind in qwk bluewave; do
    if [ "$kind" = qwk ]; then
      name=Q$upper packet=Q$upper.QWK host=Q$upper.QNF switch=/q
      files="$data/$kind-$label/MESSAGES.DAT"
    else
      name=B$upper packet=B$upper.MO1 host=B$upper.INF switch=/b
      files="$data/$kind-$label/B$upper.INF $data/$kind-$label/B$upper.MIX"
    fi
    home=$homes/$kind-$label
    make_home "$home" "$kind" "$label" "$name" "$packet" "$host" "$areas"
    check_read_script "$home" "$switch" "$per_area" || continue
    {
      printf '%s\t%s\t%s\t' "$kind" "$label" "$messages"
      run_session start "$home" "$start_script" "$switch" | tr '\n' '\t'
      run_session open "$home" "$open_script" "$switch" | tr '\n' '\t'
      run_session read "$home" "$read_script" "$switch" | tr '\n' '\t'
      # shellcheck disable=SC2086
      "$session" --runs "$session_runs" --label baseline --read $files | tr '\n' '\t'
      # The unpacker's stand-in alone, to take the unpacking out of the opening.
      mkdir -p "$home/.unpack"
      (cd "$home/.unpack" && "$session" --runs "$session_runs" --label unpack -- \
        "$root/bench/bench-unpack" "$home/download/$packet")
      rm -rf "$home/.unpack"
    } >>"$results"
  done
done

# Fields: kind label messages, then label seconds peak-KB status for start, open, read, the
# baseline (a sequential read of the files opening looks at) and the unpacker's stand-in.
awk -F'\t' '
  function ms(s) { return sprintf("%.1f ms", s * 1000) }
  BEGIN {
    printf "%-24s %9s %9s %9s %9s %9s %7s %-11s %9s\n", "packet (messages)", "start", "open",
           "read", "opening", "baseline", "ratio", "target", "area+view"
  }
  {
    start = $5; open = $9; read = $13; base = $17; unpack = $21
    opening = open - start - unpack; if (opening < 0) opening = 0
    area = read - open; if (area < 0) area = 0
    ratio = base > 0 ? opening / base : 0
    ratio_text = sprintf("%6.2fx", ratio)
    # Opening a Bluewave packet reads two small files: no ratio to speak of.
    if ($1 != "qwk") ratio_text = "      -"
    target = ""
    if ($1 == "qwk" && $2 == "50k") target = sprintf("<=2x %s", ratio <= 2 ? "met" : "MISSED")
    name = $1 " " $2 " (" $3 ")"
    if ($7 != 0 || $11 != 0 || $15 != 0) name = name " [exit " $7 "/" $11 "/" $15 "]"
    printf "%-24s %9s %9s %9s %9s %9s %7s %-11s %9s\n", name, ms(start), ms(open), ms(read),
           ms(opening), ms(base), ratio_text, target, ms(area)
  }' "$results"
echo
awk -F'\t' '
  BEGIN {
    printf "%-24s %10s %10s %10s %10s %-12s\n", "packet (messages)", "start", "peak", "growth",
           "per msg", "target"
  }
  {
    start_kb = $6; peak_kb = $14; if ($10 > peak_kb) peak_kb = $10
    growth = peak_kb - start_kb; if (growth < 0) growth = 0
    per = $3 > 0 ? growth * 1024 / $3 : 0
    target = ""
    if ($3 == 50000) target = sprintf("<100 B %s", per < 100 ? "met" : "MISSED")
    printf "%-24s %7d KB %7d KB %7d KB %8.0f B %-12s\n", $1 " " $2 " (" $3 ")", start_kb, peak_kb,
           growth, per, target
  }' "$results"
cat <<'EOF2'
Times: start, open and read are whole runs; opening = open - start - the unpacker's stand-in
(linking the packet's files into the work directory, timed alone), area+view = read - open.
Baseline: one sequential read of messages.dat (QWK) or of NAME.inf and NAME.mix (Bluewave, whose
opening reads no more). Memory: the highest resident size of the open and read runs, its growth
beyond the start run's, and that growth per message of the packet.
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
mbox_start=$(run_session start "$home" '<Enter><Esc><Esc><Esc><Esc><Esc>' /i)
mbox_open=$(run_session open "$home" '<Enter><Enter><Esc><Esc><Esc><Esc><Esc><Esc>' /i)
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
