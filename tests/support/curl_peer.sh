# Sourced by the scripts that play a paired peer with curl.

# Writes a throwaway client certificate and key into the folder given and
# prints the certificate's fingerprint.
make_peer_identity() {
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1/key.pem" -out "$1/cert.pem" \
        -subj /CN=peer -days 1 2>/dev/null
    openssl x509 -in "$1/cert.pem" -outform DER | sha1sum | cut -d' ' -f1
}

# offer_one_file BASE_URL PAIR_ID FILE_NAME SIZE CURL_ARGS...: offers one file
# as file "f1" and prints the session id and the file's token.
offer_one_file() {
    local base=$1 pair=$2 name=$3 size=$4
    shift 4
    local offer="{\"pairId\":\"$pair\",\"files\":{\"f1\":{\"id\":\"f1\",\"fileName\":\"$name\",\"size\":$size,\"fileType\":\"application/octet-stream\"}}}"
    curl "$@" --fail-with-body -H 'content-type: application/json' -d "$offer" "$base/pre-upload" |
        python3 -c 'import json, sys; a = json.load(sys.stdin); print(a["sessionId"], a["files"]["f1"])'
}

# use_private_home WORK: the program started after this keeps its settings,
# data and runtime files below WORK, and draws offscreen.
use_private_home() {
    export HOME=$1/home XDG_CONFIG_HOME=$1/home/.config XDG_DATA_HOME=$1/home/.local/share
    export XDG_RUNTIME_DIR=$1/run QT_QPA_PLATFORM=offscreen
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}
