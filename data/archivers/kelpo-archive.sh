# Shared by Kelpo's archiver adapters (sourced, not run). The adapters take the command
# lines Kelpo builds for DOS archivers and run the Debian archivers with them.

kp_fail() {
  printf '%s: %s\n' "${0##*/}" "$*" >&2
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
  find "$work/files" -type f -exec sh -c '
    for f do
      t=./${f##*/}
      if [ -d "$t" ] || [ -L "$t" ]; then
        printf "%s: %s is in the way, not unpacked\n" kelpo "$t" >&2
      else
        mv -f -- "$f" "$t"
      fi
    done' kelpo-unpack {} +
  rm -rf -- "$work"
  return "$status"
}
