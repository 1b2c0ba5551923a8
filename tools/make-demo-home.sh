#!/usr/bin/env bash
# Makes (or tops up) a demo program home; never overwrites the user's settings. The home gets
# a Bluewave host (DEMOBW), a QWK host (DEMOQWK), an Internet host (DEMOINT: a Unix mailbox)
# and a SOUP host (DEMOSOUP: news and mail areas), each with a packet waiting in the download
# directory. Packets and host files that are already there are left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
home=${1:?usage: make-demo-home.sh HOME}
home=${home%/}
build=${KELPO_BUILD:-build}

tool() {
  local name=$1
  for candidate in "$build/$name" "$build/tools/$name"; do
    if [ -x "$candidate" ]; then
      echo "$candidate"
      return 0
    fi
  done
  echo "make-demo-home: $name not found in $build; build the project first" >&2
  exit 1
}

# A home made here and now gets the demo user's name, so that the demo's packets address the
# user and signatures and replies carry a name; an existing home keeps its own.
new_home=yes
[ -n "$(find "$home" -maxdepth 1 -type f -iname kelpo.ini 2>/dev/null | head -n 1)" ] && new_home=no
"$(tool kelpo-setup)" "$home"
packetgen=$(tool kelpo-packetgen)

# The settings file may be spelt in any case; take the first one found.
ini=$(find "$home" -maxdepth 1 -type f -iname kelpo.ini | head -n 1)

# A setting's value from the settings file, quotes removed ("" when absent).
setting() {
  [ -n "$ini" ] || return 0
  sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*\"\\{0,1\\}\\([^\"]*\\)\"\\{0,1\\}[[:space:]]*\$/\\1/Ip" \
    "$ini" | head -n 1 | tr -d '\r'
}

if [ "$new_home" = yes ] && [ -n "$ini" ] && [ -z "$(setting name)" ]; then
  sed -i 's/^name=""\r\{0,1\}$/name="Demo User"/' "$ini"
fi

download=$(setting down_load)
[ -n "$download" ] || download="$home/download"
user=$(setting name)
[ -n "$user" ] || user="Demo User"
hosts="$home/HOST"
mkdir -p "$download" "$hosts"

if [ ! -e "$download/DEMOBW.MO1" ]; then
  "$packetgen" --kind bluewave --name DEMOBW --out "$download" --seed 11 \
    --system "Kelpo Demo Bluewave BBS" --sysop "Sam Sysop" --user "$user" \
    --areas 6 --messages 40 --big-area 600 --personal 3 --private 2 --long 1 --empty 1 --all
fi
if [ ! -e "$hosts/DEMOBW.INF" ]; then
  "$packetgen" --kind bluewave --name DEMOBW --out "$hosts/.demo-bw" --seed 11 \
    --system "Kelpo Demo Bluewave BBS" --sysop "Sam Sysop" --user "$user" \
    --areas 6 --messages 0 --big-area 0 --all --no-zip --host-file "$hosts/DEMOBW.INF"
  rm -rf "$hosts/.demo-bw"
fi

if [ ! -e "$download/DEMOQWK.QWK" ]; then
  "$packetgen" --kind qwk --name DEMOQWK --out "$download" --seed 12 \
    --system "Kelpo Demo QWK BBS" --sysop "Quinn Sysop" --user "$user" \
    --areas 5 --messages 30 --big-area 400 --personal 2 --private 2 --long 1 --empty 1 --all
fi
if [ ! -e "$hosts/DEMOQWK.QNF" ]; then
  "$packetgen" --kind qwk --name DEMOQWK --out "$hosts/.demo-qwk" --seed 12 \
    --system "Kelpo Demo QWK BBS" --sysop "Quinn Sysop" --user "$user" \
    --areas 5 --messages 0 --big-area 0 --all --no-zip --host-file "$hosts/DEMOQWK.QNF"
  rm -rf "$hosts/.demo-qwk"
fi
# Mailing lists, the three kinds of digest and bounces among the private mail.
mail_options=(--lists 4 --list-messages 8 --digests --bounces 2)
if [ ! -e "$download/DEMOINT.MBX" ]; then
  "$packetgen" --kind internet --name DEMOINT --out "$download" --seed 13 --user "$user" \
    --messages 40 "${mail_options[@]}"
fi
if [ ! -e "$hosts/DEMOINT.NNF" ]; then
  "$packetgen" --kind internet --name DEMOINT --out "$hosts/.demo-int" --user "$user" \
    --messages 0 --lists 0 --bounces 0 --host-file "$hosts/DEMOINT.NNF"
  rm -rf "$hosts/.demo-int"
fi
if [ ! -e "$download/DEMOSOUP.ZIP" ]; then
  "$packetgen" --kind soup --name DEMOSOUP --out "$download" --seed 14 --user "$user" \
    --messages 30 --newsgroups 3 "${mail_options[@]}"
fi
if [ ! -e "$hosts/DEMOSOUP.SNF" ]; then
  "$packetgen" --kind soup --name DEMOSOUP --out "$hosts/.demo-soup" --user "$user" \
    --messages 0 --newsgroups 0 --lists 0 --bounces 0 --host-file "$hosts/DEMOSOUP.SNF"
  rm -rf "$hosts/.demo-soup"
fi
echo "Demo hosts DEMOBW (Bluewave), DEMOQWK (QWK), DEMOINT (Internet) and DEMOSOUP (SOUP)" \
  "ready; packets in $download"
