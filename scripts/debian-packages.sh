# Sourced by the install scripts: install_missing installs, where missing,
# the Debian packages it is given, without their recommended packages (none
# of those the project uses is needed: what is, is named). The package lists
# are brought up to date once per run, however many scripts install: the
# first update is handed on to the scripts it runs in the environment.
install_missing() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if [ -z "${NEWLINE_TEST_APT_UPDATED:-}" ]; then
    $sudo apt-get update -qq
    export NEWLINE_TEST_APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
