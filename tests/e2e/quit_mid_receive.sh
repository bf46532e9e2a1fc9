#!/usr/bin/env bash
# The whole program ends on SIGTERM while a file is coming in: the partial file
# of that upload is gone once it has ended. At the next start, the sweep for
# leftovers removes what a killed write left, and never a received file whose
# name looks like a temporary one.
#
#   quit_mid_receive.sh PROGRAM STORE_SEED
#
# ctest runs it in a network namespace of its own, so nothing the program
# sends can leave this machine.
set -euo pipefail
source "$(dirname "$0")/../support/curl_peer.sh"

program=$1
seed=$2
port=49312
size=$((64 * 1024 * 1024))

work=$(mktemp -d)
pid=""
holder=""
cleanup() {
    [ -n "$holder" ] && kill "$holder" 2>/dev/null || true
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

use_private_home "$work"

fingerprint=$(make_peer_identity "$work")
inbox=$("$seed" --port "$port" --favorite ourentry "$fingerprint" theirentry Peer)
partial=$inbox/.quendrel-partial

base=https://127.0.0.1:$port/korvit/quendrel
tls=(-ks --cert "$work/cert.pem" --key "$work/key.pem")

# wait_for SECONDS CONDITION...: a generous limit; the condition decides.
wait_for() {
    local limit=$1
    shift
    for _ in $(seq $((limit * 5))); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}

start_program() {
    "$program" >>"$work/program.log" 2>&1 &
    pid=$!
    answers() {
        curl "${tls[@]}" -o /dev/null "$base/info" 2>/dev/null && return 0
        kill -0 "$pid" 2>/dev/null || { cat "$work/program.log"; echo "the program ended"; exit 1; }
        return 1
    }
    wait_for 60 answers || { echo "the program did not answer"; exit 1; }
}

upload() {  # NAME CONTENT_FILE
    local session token
    read -r session token < <(offer_one_file "$base" ourentry "$1" "$(stat -c %s "$2")" "${tls[@]}")
    curl "${tls[@]}" --fail-with-body -X POST -T "$2" \
        "$base/upload?sessionId=$session&fileId=f1&token=$token" -o /dev/null
}

start_program

# A received file named as the writes once named their temporary files.
printf 'hello' >"$work/small"
upload .x.part-abc "$work/small"
[ "$(cat "$inbox/.x.part-abc")" = hello ]

# An upload whose body stops half way and stays open: it cannot finish before the quit.
read -r session token < <(offer_one_file "$base" ourentry big.bin "$size" "${tls[@]}")
python3 - "$port" "$work" "/korvit/quendrel/upload?sessionId=$session&fileId=f1&token=$token" \
    "$size" <<'PY' &
import socket, ssl, sys, time
port, work, target, size = int(sys.argv[1]), sys.argv[2], sys.argv[3], int(sys.argv[4])
context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
context.check_hostname = False
context.verify_mode = ssl.CERT_NONE
context.load_cert_chain(work + "/cert.pem", work + "/key.pem")
try:
    with context.wrap_socket(socket.create_connection(("127.0.0.1", port))) as tls:
        tls.sendall(f"POST {target} HTTP/1.1\r\nhost: 127.0.0.1\r\ncontent-length: {size}\r\n\r\n".encode())
        tls.sendall(b"x" * (size // 2))
        while True:
            time.sleep(1)
except OSError:
    pass  # the program ended the connection as it quit
PY
holder=$!
has_partial() { [ -n "$(find "$partial" -name '*.part' -size +0 2>/dev/null)" ]; }
wait_for 60 has_partial || { ls -la "$inbox"; echo "no partial file while the upload runs"; exit 1; }

kill -TERM "$pid"
ended() { ! kill -0 "$pid" 2>/dev/null; }
wait_for 60 ended || { echo "the program did not end on SIGTERM"; exit 1; }
wait "$pid" || true
pid=""
kill "$holder" 2>/dev/null || true
holder=""

left=$(cd "$inbox" && find . -mindepth 1 | sort | tr '\n' ' ')
if [ "$left" != "./.x.part-abc " ]; then
    echo "after SIGTERM the receive folder holds: $left"
    exit 1
fi

# What a killed write leaves behind; the next start removes it and nothing else.
mkdir -p "$partial"
printf 'partial' >"$partial/3w5e11264sgsf.part"
start_program
swept() { [ ! -e "$partial/3w5e11264sgsf.part" ]; }
wait_for 60 swept || { echo "the leftover was not removed at start"; exit 1; }
[ "$(cat "$inbox/.x.part-abc")" = hello ] || { echo "the received .x.part-abc is gone"; exit 1; }
kill -TERM "$pid"
wait_for 60 ended || { echo "the program did not end on SIGTERM"; exit 1; }
wait "$pid" || true
pid=""
echo "no partial file after SIGTERM; the received file survived the restart"
