#!/usr/bin/env bash
# How a 1 GiB upload fares while strangers attack the receiver: curl uploads
# into the whole program as a paired device, first alone and then under each
# flood in turn, and the times are printed side by side with the receiver's
# peak memory and open file descriptors during each upload (target: at most
# 1.5 times the time alone under any one flood).
#
#   bench/under_attack.sh BUILD_DIR
#
# It runs itself in a network namespace of its own: the floods, the forged
# announcements and whatever the program sends never leave this machine.
set -euo pipefail
if [ -z "${QUENDREL_IN_NETNS:-}" ]; then
    exec bash "$(dirname "$0")/../tests/support/in_netns.sh" bash "$0" "$@"
fi
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/support/curl_peer.sh"

program=$build/src/app/quendrel
seed=$build/tests/support/tools/store_seed
port=49331
size=$((1024 * 1024 * 1024))
work=$(mktemp -d)
pid=""
flood=""
cleanup() {
    [ -n "$flood" ] && kill "$flood" 2>/dev/null || true
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Multicast stays on loopback inside the namespace.
ip link set lo multicast on
ip route add 224.0.0.0/4 dev lo 2>/dev/null || true

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

fingerprint=$(make_peer_identity "$work")
inbox=$("$seed" --port "$port" --favorite ourentry "$fingerprint" theirentry Peer)
"$program" >"$work/program.log" 2>&1 &
pid=$!

base=https://127.0.0.1:$port/korvit/quendrel
tls=(-ks --cert "$work/cert.pem" --key "$work/key.pem")
for _ in $(seq 100); do
    curl "${tls[@]}" -o /dev/null "$base/info" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || { cat "$work/program.log"; echo "the program ended"; exit 1; }
    sleep 0.2
done
head -c "$size" /dev/urandom >"$work/big.bin"

# One flood, by name, until it is killed. Each comes from addresses of its
# own in 127.0.0.0/8 and aims at the program's port.
cat >"$work/flood.py" <<'PY'
import socket, ssl, sys, time

kind, port = sys.argv[1], int(sys.argv[2])
context = ssl.create_default_context()
context.check_hostname = False
context.verify_mode = ssl.CERT_NONE

def tcp(source):
    s = socket.socket()
    s.bind((source, 0))
    s.connect(("127.0.0.1", port))
    return s

def tls(source):
    return context.wrap_socket(tcp(source))

def forever(step):
    while True:
        try:
            step()
        except OSError:
            time.sleep(0.001)

held = []
if kind == "idle":
    # Connections that never start their handshake, from many addresses.
    for i in range(2000):
        try:
            held.append(tcp("127.0.%d.%d" % (10 + i // 250, 1 + i % 250)))
        except OSError:
            pass
    time.sleep(3600)
elif kind == "scan":
    forever(lambda: tcp("127.0.20.1").close())
elif kind == "handshakes":
    forever(lambda: tls("127.0.21.1").close())
elif kind == "unread":
    s = tls("127.0.22.1")
    request = b"GET /korvit/quendrel/info HTTP/1.1\r\nhost: x\r\n\r\n" * 1000
    forever(lambda: s.sendall(request))
elif kind == "extension":
    s = tls("127.0.23.1")
    s.sendall(b"POST /korvit/quendrel/pre-upload HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n5;x=")
    forever(lambda: s.sendall(b"x" * 65536))
elif kind == "stalled":
    # Bodies that never finish, from many addresses.
    for i in range(1010):
        try:
            s = tls("127.0.%d.%d" % (30 + i // 250, 1 + i % 250))
            s.sendall(b"POST /korvit/quendrel/pre-upload HTTP/1.1\r\ncontent-length: 1000\r\n\r\n{")
            held.append(s)
        except OSError:
            pass
    time.sleep(3600)
elif kind == "preupload":
    body = b'{"pairId":"nobody","files":{}}'
    head = b"POST /korvit/quendrel/pre-upload HTTP/1.1\r\ncontent-length: %d\r\n\r\n" % len(body)
    def offer():
        s = tls("127.0.24.1")
        s.sendall(head + body)
        s.recv(4096)
        s.close()
    forever(offer)
elif kind == "announcements":
    u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    u.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton("127.0.0.1"))
    silent = socket.socket()
    silent.bind(("127.0.0.1", 0))
    silent.listen(4096)
    text = ("F10|%040x|%d" % (1, silent.getsockname()[1])).encode()
    while True:
        u.sendto(text, ("224.0.0.192", port))
        time.sleep(0.001)
PY

# Prints "seconds peak_rss_mib peak_fds" of one upload.
upload() {
    local name=$1
    read -r session token < <(offer_one_file "$base" ourentry "$name" "$size" "${tls[@]}")
    local rss=0 fds=0 sample
    (
        while kill -0 "$pid" 2>/dev/null; do
            r=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
            f=$(ls "/proc/$pid/fd" | wc -l)
            echo "$r $f"
            sleep 0.2
        done
    ) >"$work/samples" &
    sample=$!
    local start end
    start=$(date +%s.%N)
    curl "${tls[@]}" --fail-with-body -X POST -T "$work/big.bin" \
        "$base/upload?sessionId=$session&fileId=f1&token=$token" -o /dev/null
    end=$(date +%s.%N)
    kill "$sample" 2>/dev/null || true
    wait "$sample" 2>/dev/null || true
    cmp "$work/big.bin" "$inbox/$name"
    rm -f "$inbox/$name"
    rss=$(awk 'BEGIN {m = 0} {if ($1 > m) m = $1} END {print int(m / 1024)}' "$work/samples")
    fds=$(awk 'BEGIN {m = 0} {if ($2 > m) m = $2} END {print m}' "$work/samples")
    echo "$(echo "$end - $start" | bc) $rss $fds"
}

read -r alone rss fds < <(upload alone.bin)
printf '%-14s %9s %7s %9s %9s\n' flood seconds ratio "peak MiB" "peak fds"
printf '%-14s %9.2f %7.2f %9s %9s\n' none "$alone" 1 "$rss" "$fds"
for kind in idle scan handshakes unread extension stalled preupload announcements; do
    python3 "$work/flood.py" "$kind" "$port" 2>/dev/null &
    flood=$!
    sleep 2
    read -r took rss fds < <(upload "$kind.bin")
    kill "$flood" 2>/dev/null || true
    wait "$flood" 2>/dev/null || true
    flood=""
    printf '%-14s %9.2f %7.2f %9s %9s\n' "$kind" "$took" "$(echo "$took / $alone" | bc -l)" \
        "$rss" "$fds"
    kill -0 "$pid" 2>/dev/null || { tail -20 "$work/program.log"; echo "the program ended"; exit 1; }
    # The program forgets the flood's connections before the next one.
    sleep 3
done
