#!/usr/bin/env bash
# How a 1 GiB upload fares while strangers attack the receiver: curl uploads
# into the whole program as a paired device, first alone and then under each
# flood in turn, and the times are printed side by side with the receiver's
# peak memory and open file descriptors during each upload and how many of
# the paired device's GET /info asked meanwhile (one every half second)
# answered within 2 s (targets: at most 1.5 times the time alone under a
# flood from one address, 3 times under one from many addresses; every
# /info answered). The floods from many addresses come from up to 200
# addresses of the namespace's loopback.
#
# Then a paired peer that opens a new connection for each request (curl with
# "Connection: close") uploads 1,000 files of 1 KiB, against the same peer
# keeping its connection (target: all arrive, at least at half the rate).
# Beside each rate it prints the program's CPU time per file, and the same
# curl run against nginx shows what the client's own work per connection
# leaves of the rate whatever the server does.
#
#   bench/under_attack.sh BUILD_DIR
#
# FLOODS names the floods to run (default: all of them); PROGRAM runs
# another build of the program; SIZE sets the upload's size in bytes.
# ONLY=floods runs only the floods, ONLY=per-request only the small files.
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
source "$here/nginx_dav.sh"

program=${PROGRAM:-$build/src/app/quendrel}
seed=$build/tests/support/tools/store_seed
port=49331
size=${SIZE:-$((1024 * 1024 * 1024))}
work=$(mktemp -d)
pid=""
flood=""
pids=()
cleanup() {
    [ -n "$flood" ] && kill "$flood" 2>/dev/null || true
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
    [ ${#pids[@]} -gt 0 ] && kill "${pids[@]}" 2>/dev/null || true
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
only=${ONLY:-}
[ "$only" = per-request ] || head -c "$size" /dev/urandom >"$work/big.bin"

# One flood, by name, until it is killed. Each comes from addresses of its
# own in 127.0.0.0/8 and aims at the program's port.
cat >"$work/flood.py" <<'PY'
import os, selectors, socket, ssl, sys, threading, time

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

def addresses(third, count):
    return ["127.0.%d.%d" % (third, 1 + i) for i in range(count)]

def in_processes(sources, each, processes=4):
    # Threads of a few processes, so that the flood is not bound to one core;
    # the children end with their parent.
    parent = os.getpid()
    for p in range(processes):
        if os.fork() == 0:
            def watch():
                while os.getppid() == parent:
                    time.sleep(0.5)
                os._exit(0)
            threading.Thread(target=watch, daemon=True).start()
            for source in sources[p::processes]:
                threading.Thread(target=forever, args=(lambda s=source: each(s),), daemon=True).start()
            while True:
                time.sleep(3600)
    time.sleep(3600)

held = []
if kind == "halfopen-many":
    # 400 connections from 200 addresses that never start their handshake,
    # each opened again as soon as the server closes it.
    selector = selectors.DefaultSelector()
    def open_one(source):
        s = socket.socket()
        s.setblocking(False)
        s.bind((source, 0))
        s.connect_ex(("127.0.0.1", port))
        selector.register(s, selectors.EVENT_READ, source)
    for source in addresses(40, 200) * 2:
        open_one(source)
    while True:
        for key, _ in selector.select(1):
            selector.unregister(key.fileobj)
            key.fileobj.close()
            try:
                open_one(key.data)
            except OSError:
                time.sleep(0.001)
elif kind == "handshakes-many":
    in_processes(addresses(41, 60), lambda source: tls(source).close())
elif kind == "preupload-many":
    # Offers of 200 KiB from 60 unpaired addresses, one connection each.
    name = "x" * (200 * 1024)
    body = ('{"pairId":"nobody","files":{"f":{"id":"f","fileName":"%s","size":1,'
            '"fileType":"text/plain"}}}' % name).encode()
    head = b"POST /korvit/quendrel/pre-upload HTTP/1.1\r\ncontent-length: %d\r\n\r\n" % len(body)
    def offer(source):
        s = tls(source)
        try:
            s.sendall(head + body)
            s.recv(4096)
        finally:
            s.close()
    in_processes(addresses(42, 60), offer)
elif kind == "idle":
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

# Asks GET /info as the paired device every half second until killed and
# writes a line per answer within 2 s, "late" for one that came later or not.
probe_info() {
    while true; do
        if curl "${tls[@]}" --max-time 2 -o /dev/null "$base/info" 2>/dev/null; then
            echo ok
        else
            echo late
        fi
        sleep 0.5
    done
}

# Prints "seconds peak_rss_mib peak_fds info_answered/info_asked" of one
# upload; seconds is "failed" when the upload failed.
upload() {
    local name=$1 session token
    if ! read -r session token < <(offer_one_file "$base" ourentry "$name" "$size" "${tls[@]}" \
        2>/dev/null); then
        echo "refused 0 0 -"
        return
    fi
    echo "$session" >"$work/session"
    local rss=0 fds=0 sample probe
    (
        while kill -0 "$pid" 2>/dev/null; do
            r=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
            f=$(ls "/proc/$pid/fd" | wc -l)
            echo "$r $f"
            sleep 0.2
        done
    ) >"$work/samples" &
    sample=$!
    probe_info >"$work/probes" &
    probe=$!
    local start end took
    start=$(date +%s.%N)
    if curl "${tls[@]}" --fail-with-body --max-time 300 -X POST -T "$work/big.bin" \
        "$base/upload?sessionId=$session&fileId=f1&token=$token" -o /dev/null 2>/dev/null &&
        cmp -s "$work/big.bin" "$inbox/$name"; then
        end=$(date +%s.%N)
        took=$(printf '%.2f' "$(echo "$end - $start" | bc)")
    else
        took=failed
    fi
    kill "$sample" "$probe" 2>/dev/null || true
    wait "$sample" "$probe" 2>/dev/null || true
    rm -f "$inbox/$name"
    rss=$(awk 'BEGIN {m = 0} {if ($1 > m) m = $1} END {print int(m / 1024)}' "$work/samples")
    fds=$(awk 'BEGIN {m = 0} {if ($2 > m) m = $2} END {print m}' "$work/samples")
    echo "$took $rss $fds $(grep -c ok "$work/probes")/$(wc -l <"$work/probes")"
}

# Ends the session of the last upload, once nothing floods: a failed upload
# leaves it open.
end_session() {
    [ -f "$work/session" ] || return 0
    curl "${tls[@]}" --max-time 10 -X POST -o /dev/null \
        "$base/cancel?sessionId=$(cat "$work/session")" 2>/dev/null || true
    rm -f "$work/session"
}

ratio() {
    case $1 in
        failed | refused) echo - ;;
        *) printf '%.2f' "$(echo "$1 / $alone" | bc -l)" ;;
    esac
}

all_floods="idle scan handshakes unread extension stalled preupload announcements
    halfopen-many handshakes-many preupload-many"
run_floods() {
# The first upload pays for the program's fresh memory and the file's first
# read; it is not counted.
read -r _ < <(upload warm.bin)
end_session
read -r alone rss fds info < <(upload alone.bin)
end_session
printf '%-16s %9s %7s %9s %9s %10s\n' flood seconds ratio "peak MiB" "peak fds" "info <2 s"
printf '%-16s %9s %7.2f %9s %9s %10s\n' none "$alone" 1 "$rss" "$fds" "$info"
for kind in ${FLOODS:-$all_floods}; do
    python3 "$work/flood.py" "$kind" "$port" 2>/dev/null &
    flood=$!
    sleep 2
    read -r took rss fds info < <(upload "$kind.bin")
    kill "$flood" 2>/dev/null || true
    wait "$flood" 2>/dev/null || true
    flood=""
    end_session
    printf '%-16s %9s %7s %9s %9s %10s\n' "$kind" "$took" "$(ratio "$took")" "$rss" "$fds" "$info"
    kill -0 "$pid" 2>/dev/null || { tail -20 "$work/program.log"; echo "the program ended"; exit 1; }
    # The program forgets the flood's connections before the next one.
    sleep 3
done
}
[ "$only" = per-request ] || run_floods
[ "$only" = floods ] && exit 0

# A paired peer that uploads many small files, keeping its connection or
# opening one per request. Prints "arrived seconds" and the medians of the
# request phases. The peer is curl, or (`python`) a client that loads its
# key and certificate once for all its connections and resumes its session
# on each new one: curl reads both from their files and makes a new TLS
# context for every connection, which costs it milliseconds of its own.
small_files=1000
mkdir -p "$work/small"
for i in $(seq "$small_files"); do head -c 1024 /dev/urandom >"$work/small/f$i"; done
cat >"$work/peer.py" <<'PY'
import json, socket, ssl, statistics, sys, time

answer, port, folder, mode, cert, key = sys.argv[1:7]
answer = json.load(open(answer))
context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
context.check_hostname = False
context.verify_mode = ssl.CERT_NONE
context.load_cert_chain(cert, key)

def read_answer(s, buffered):
    while b"\r\n\r\n" not in buffered:
        more = s.recv(65536)
        if not more:
            return None, b""
        buffered += more
    head, _, rest = buffered.partition(b"\r\n\r\n")
    length = next((int(line.split(b":")[1]) for line in head.split(b"\r\n")
                   if line.lower().startswith(b"content-length:")), 0)
    while len(rest) < length:
        more = s.recv(65536)
        if not more:
            break
        rest += more
    return int(head.split()[1]), rest[length:]

session, kept, phases = None, None, []
for fid, token in answer["files"].items():
    body = open(f"{folder}/{fid}", "rb").read()
    request = (f"POST /korvit/quendrel/upload?sessionId={answer['sessionId']}&fileId={fid}"
               f"&token={token} HTTP/1.1\r\nhost: 127.0.0.1\r\ncontent-length: {len(body)}\r\n"
               + ("connection: close\r\n" if mode == "close" else "") + "\r\n").encode() + body
    start = time.monotonic()
    connected = secured = start
    if kept is None:
        raw = socket.create_connection(("127.0.0.1", int(port)))
        connected = time.monotonic()
        s = context.wrap_socket(raw, session=session)
        secured = time.monotonic()
    else:
        s = kept
    s.sendall(request)
    status, _ = read_answer(s, b"")
    done = time.monotonic()
    phases.append((connected - start, secured - start, done - start, done - start))
    if mode == "close":
        session = s.session
        s.close()
    else:
        kept = s
# It does not see the first byte of an answer apart from the rest.
median = lambda i: "%.2f" % (1000 * statistics.median(p[i] for p in phases))
print(median(0), median(1), "-", median(3))
PY
many_uploads() {
    local mode=$1 client=${2:-curl}
    python3 - "$small_files" "$mode" >"$work/offer.json" <<'PY'
import json, sys
count, mode = int(sys.argv[1]), sys.argv[2]
files = {f"f{i}": {"id": f"f{i}", "fileName": f"{mode}/small{i}.bin", "size": 1024,
                   "fileType": "application/octet-stream"} for i in range(1, count + 1)}
print(json.dumps({"pairId": "ourentry", "files": files}))
PY
    curl "${tls[@]}" --fail-with-body -H 'content-type: application/json' \
        --data-binary "@$work/offer.json" "$base/pre-upload" >"$work/answer.json"
    python3 - "$work/answer.json" "$base" "$work/small" "$mode" >"$work/uploads.conf" <<'PY'
import json, sys
answer, base, folder, mode = json.load(open(sys.argv[1])), sys.argv[2], sys.argv[3], sys.argv[4]
if mode == "close":
    print('header = "Connection: close"')
for fid, token in answer["files"].items():
    print(f'url = "{base}/upload?sessionId={answer["sessionId"]}&fileId={fid}&token={token}"')
    print(f'upload-file = "{folder}/{fid}"')
    print('output = "/dev/null"')
PY
    local start end phases cpu
    cpu=$(cpu_ticks)
    start=$(date +%s.%N)
    if [ "$client" = python ]; then
        phases=$(python3 "$work/peer.py" "$work/answer.json" "$port" "$work/small" "$mode" \
            "$work/cert.pem" "$work/key.pem" 2>/dev/null || echo "- - - -")
    else
        curl "${tls[@]}" -X POST -K "$work/uploads.conf" \
            -w '%{http_code} %{time_connect} %{time_appconnect} %{time_starttransfer} %{time_total}\n' \
            >"$work/codes" 2>/dev/null || true
    fi
    end=$(date +%s.%N)
    cpu=$(($(cpu_ticks) - cpu))
    local arrived
    arrived=$(find "$inbox/$mode" -type f 2>/dev/null | wc -l)
    curl "${tls[@]}" -X POST -o /dev/null \
        "$base/cancel?sessionId=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["sessionId"])' "$work/answer.json")" \
        2>/dev/null || true
    rm -rf "${inbox:?}/$mode"
    # Medians in ms of one request's phases as curl saw them: connected,
    # TLS done, first byte of the answer, answer complete.
    [ "$client" = python ] || phases=$(python3 -c '
import statistics, sys
rows = [line.split()[1:] for line in open(sys.argv[1]) if len(line.split()) == 5]
print(" ".join("%.2f" % (1000 * statistics.median(float(r[i]) for r in rows)) for i in range(4)))
' "$work/codes")
    echo "$arrived $(echo "$end - $start" | bc) $(cpu_ms_per_file "$cpu" "$arrived") $phases"
}
# The program's CPU time so far, in clock ticks, and that many ticks as
# milliseconds per file.
cpu_ticks() {
    awk '{print $14 + $15}' "/proc/$pid/stat"
}
cpu_ms_per_file() {
    [ "$2" -gt 0 ] || { echo -; return; }
    printf '%.2f' "$(echo "$1 * 1000 / $(getconf CLK_TCK) / $2" | bc -l)"
}
# The same curl uploads into nginx: "files_per_s" keeping the connection or
# opening one per request.
nginx_uploads() {
    local mode=$1 start end
    {
        [ "$mode" = close ] && echo 'header = "Connection: close"'
        for i in $(seq "$small_files"); do
            echo "url = \"https://127.0.0.1:$nginx_port/$mode$i\""
            echo "upload-file = \"$work/small/f$i\""
            echo 'output = "/dev/null"'
        done
    } >"$work/nginx.conf"
    start=$(date +%s.%N)
    curl "${tls[@]}" -K "$work/nginx.conf" 2>/dev/null || true
    end=$(date +%s.%N)
    local arrived
    arrived=$(find "$work/nginx/dav" -name "$mode*" -type f | wc -l)
    rm -f "$work/nginx/dav/$mode"*
    echo "$arrived / ($end - $start)" | bc -l
}
for client in curl python; do
    echo
    printf '%-29s %9s %9s %9s %7s   %s\n' "1 KiB files, $client" arrived seconds files/s \
        "CPU ms" "median ms: connect tls first-byte total"
    rates=()
    for mode in keep close; do
        read -r arrived took cpu connect secured first total < <(many_uploads "$mode" "$client")
        rate=$(echo "$arrived / $took" | bc -l)
        rates+=("$rate")
        printf '%-29s %9s %9.2f %9.1f %7s   %s %s %s %s\n' \
            "$([ "$mode" = keep ] && echo "one connection" || echo "connection per request")" \
            "$arrived/$small_files" "$took" "$rate" "$cpu" "$connect" "$secured" "$first" "$total"
        sleep 2
    done
    printf 'per request / one connection: %.2f (target: at least 0.5)\n' \
        "$(echo "${rates[1]} / ${rates[0]}" | bc -l)"
done
# "CPU ms" above is the program's, per file.
nginx_port=$((port + 1))
start_nginx_dav "$work" "$nginx_port"
keep=$(nginx_uploads keep)
close=$(nginx_uploads close)
echo
printf 'curl into nginx, files/s: one connection %.1f, connection per request %.1f, ratio %.2f\n' \
    "$keep" "$close" "$(echo "$close / $keep" | bc -l)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
