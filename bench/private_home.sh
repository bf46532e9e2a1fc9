# Sourced by the benchmark scripts.
# in_home DIR COMMAND...: the command run in DIR with DIR as its home, so that the program's
# settings, history and runtime files are its own.
in_home() {
    local home=$1
    shift
    mkdir -p "$home/.cache" "$home/run"
    chmod 700 "$home/run"
    (cd "$home" && HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
        XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run "$@")
}
