# shellcheck shell=bash
# Sourced by d88put's fault and kill sweeps: the checks of the sweep's
# command line and its scratch folder with the image, a pristine copy to
# compare it with and an older NEW for the existing mode.
#
#   put_sweep_setup WHAT MODE MAKE_IMAGE    (WHAT: "fault sweep", "kill sweep")
#
# Sets scratch; ends the script with status 1 when strace is missing, the
# mode is none of fresh and existing, or the image cannot be written.
put_sweep_setup() {
  local what=$1 mode=$2 make_image=$3
  command -v strace >/dev/null || { echo "$what: needs strace (apt-get install strace)"; exit 1; }
  case $mode in
    fresh | existing) ;;
    *) echo "$what: no mode '$mode'"; exit 1 ;;
  esac
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/d88-${what%% *}-d88put-$mode-XXXXXX")
  "$make_image" "$scratch/image.d88" || { echo "$what: cannot write the image"; exit 1; }
  cp "$scratch/image.d88" "$scratch/pristine.d88"
  head -c 3000 /dev/zero | tr '\0' 'o' >"$scratch/older.d88"
}
