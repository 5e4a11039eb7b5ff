# Sourced by scripts/run and scripts/uninstall: the folders of this user's
# Kestrelane files, found as both programs find them (core/store/
# DataLocations.cpp): an XDG variable counts only when it is an absolute
# path.

# The value of the variable named $1 when it is an absolute path, else $2.
absolute_or() {
    local value="${!1:-}"
    if [ "${value#/}" != "$value" ]; then
        printf '%s' "$value"
    else
        printf '%s' "$2"
    fi
}

# The data folder: state.json, its backups and lock.
data_folder() {
    printf '%s/Kestrelane' "$(absolute_or XDG_DATA_HOME "$HOME/.local/share")"
}

# The app's own settings: where its window was.
config_folder() {
    printf '%s/Kestrelane' "$(absolute_or XDG_CONFIG_HOME "$HOME/.config")"
}

# The documents folder: the last usable XDG_DOCUMENTS_DIR of user-dirs.dirs
# ("$HOME/..." or an absolute path in double quotes, a backslash escaping the
# next character), else ~/Documents.
documents_folder() {
    local dirs found="" line value
    dirs="$(absolute_or XDG_CONFIG_HOME "$HOME/.config")/user-dirs.dirs"
    if [ -r "$dirs" ]; then
        while IFS= read -r line; do
            [[ "$line" =~ ^[[:blank:]]*XDG_DOCUMENTS_DIR[[:blank:]]*=[[:blank:]]*\"(([^\"\\]|\\.)*)\" ]] ||
                continue
            value="$(printf '%s' "${BASH_REMATCH[1]}" | sed 's/\\\(.\)/\1/g')"
            if [ "$value" = '$HOME' ]; then
                found="$HOME"
            elif [ "${value#\$HOME/}" != "$value" ]; then
                found="$HOME/${value#\$HOME/}"
            elif [ "${value#/}" != "$value" ]; then
                found="$value"
            fi
        done <"$dirs"
    fi
    found="${found:-$HOME/Documents}"
    while [ "${#found}" -gt 1 ] && [ "${found%/}" != "$found" ]; do
        found="${found%/}"
    done
    printf '%s' "$found"
}
