# Shared by Kelpo's archiver adapters (sourced, not run). The adapters take the command
# lines Kelpo builds for DOS archivers and run the Debian archivers with them.

kp_fail() {
  printf '%s: %s\n' "${0##*/}" "$*" >&2
  if [ -n "${list:-}" ]; then rm -f -- "$list"; fi
  exit 1
}

# Makes $archive an absolute path.
kp_absolute() {
  case $archive in
    /*) ;;
    *) archive=$PWD/$archive ;;
  esac
}

# True for a file that may go into $archive: a plain file (not a link) other than the
# archive itself.
kp_packable() {
  [ -f "$1" ] && [ ! -L "$1" ] && ! [ "$1" -ef "$archive" ]
}

# The archivers add an extension of their own to a name without one. $target is the name
# to hand them; kp_end_pack puts the result back under the name Kelpo asked for.
kp_begin_pack() {
  case ${archive##*/} in
    *.*) target=$archive ;;
    *)
      target=$archive.$1
      [ -e "$target" ] && kp_fail "$target is in the way"
      if [ -e "$archive" ]; then mv -f -- "$archive" "$target" || exit 1; fi
      ;;
  esac
}

kp_end_pack() {
  if [ "$target" != "$archive" ] && [ -e "$target" ]; then
    mv -f -- "$target" "$archive" || exit 1
  fi
  exit "$1"
}

# kp_unpack EXT PROGRAM [ARGUMENTS...] runs PROGRAM ARGUMENTS ARCHIVE (as ../NAME) inside a private
# scratch directory and then moves the plain files it made into the current directory, all
# side by side as DOS archivers extract them. Links, devices and directories stay behind, so
# nothing an archive names can reach outside the current directory. Returns PROGRAM's status.
kp_unpack() {
  ext=$1
  shift
  work=$(mktemp -d "./.kelpo-unpack.XXXXXX") || kp_fail "cannot make a scratch directory"
  # The archive is reached through a link of a name the archiver takes as it is.
  link=${archive##*/}
  case $link in *.*) ;; *) link=$link.$ext ;; esac
  mkdir "$work/files" && ln -s "$archive" "$work/$link" || {
    rm -rf -- "$work"
    kp_fail "cannot prepare $work"
  }
  (cd "$work/files" && "$@" "../$link")
  status=$?
  chmod -R u+rwX "$work" 2>/dev/null
  # A file whose name is taken here by a directory or a link stays behind; the rest move in
  # batches, so that the cost grows with the number of files alone.
  find "$work/files" -type f -exec sh -c '
    for f do
      t=./${f##*/}
      if [ -d "$t" ] || [ -L "$t" ]; then
        printf "%s: %s is in the way, not unpacked\n" kelpo "$t" >&2
        rm -f -- "$f"
      fi
    done' kelpo-unpack {} +
  find "$work/files" -type f -exec mv -f -t . -- {} +
  rm -rf -- "$work"
  return "$status"
}

# kp_pack_list [NAMES...] writes the names that may go into $archive (kp_packable), each as
# "./NAME" unless absolute, to the list file $list, NUL after each; without NAMES every file
# of the current directory is looked at. Fails when none may go in. Each name is looked at
# once, so the cost grows with their number alone.
kp_pack_list() {
  [ $# -gt 0 ] || set -- ./*
  list=$(mktemp "${TMPDIR:-/tmp}/kelpo-pack.XXXXXX") || kp_fail "cannot make a list file"
  for f do
    # "./" keeps a name from reading as an option or as an archiver's list file ("!name")
    case $f in /* | ./*) ;; *) f=./$f ;; esac
    if kp_packable "$f"; then printf '%s\0' "$f"; fi
  done >"$list"
  if [ ! -s "$list" ]; then
    rm -f -- "$list"
    kp_fail "nothing to pack into $archive"
  fi
}

# kp_pack PROGRAM [ARGUMENTS...] runs PROGRAM ARGUMENTS with the names of $list after them,
# in as few runs as the system's room for arguments allows (one, but for thousands of long
# names). Returns non-zero when a run failed.
kp_pack() {
  room=$(getconf ARG_MAX 2>/dev/null) || room=262144
  xargs -0 -s $((room / 2)) "$@" <"$list"
  status=$?
  rm -f -- "$list"
  return "$status"
}
