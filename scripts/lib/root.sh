# Sourced by the scripts that change the system (scripts/setup, scripts/run,
# scripts/uninstall): how this user runs a command as root, and what to say
# when they cannot.

# Sets root_prefix to the words that run a command as root: none as root,
# "sudo" where sudo lets this user (it may ask for their password). Where
# neither works, sets root_refusal to why and returns 1. Asks for nothing
# itself: a user whom sudo would refuse is never shown a password prompt.
find_root_access() {
    root_prefix=()
    root_refusal=""
    if [ "$(id -u)" -eq 0 ]; then
        return 0
    fi
    if ! command -v sudo >/dev/null 2>&1; then
        root_refusal="sudo is not installed here"
        return 1
    fi
    # Without asking, sudo -v says "a password is required" to a user it would
    # ask, and "may not run sudo" to one it would refuse.
    local answer=""
    if ! sudo -n true 2>/dev/null; then
        answer="$(LC_ALL=C sudo -n -v 2>&1 || true)"
    fi
    if [[ "$answer" == *"may not run sudo"* ]]; then
        root_refusal="$(id -un) may not use sudo here (not in the sudoers file)"
        return 1
    fi
    root_prefix=(sudo)
}

# True where sudo will ask for a password (cached or NOPASSWD ones do not).
sudo_will_ask() {
    [ "$(id -u)" -ne 0 ] && ! sudo -n true 2>/dev/null
}

# The words, quoted for a shell where they need it, joined by spaces.
shell_words() {
    local quoted
    quoted="$(printf '%q ' "$@")"
    printf '%s' "${quoted% }"
}

# Says on standard error that WHAT needs root, why this user cannot get it,
# and the command to run as root through su (which asks for root's
# password) before running AGAIN again.
#   advise_su WHAT AGAIN COMMAND...
advise_su() {
    local what="$1" again="$2"
    shift 2
    local command
    command="$(shell_words "$@")"
    {
        echo "$what needs root, and $root_refusal."
        echo "Run this as root (su asks for root's password), then $again again:"
        echo "  su -c '${command//\'/\'\\\'\'}'"
    } >&2
}
