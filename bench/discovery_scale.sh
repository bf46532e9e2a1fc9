#!/usr/bin/env bash
# How discovery copes with a crowd: N program instances (the discovery_node
# tool: the program's own start-up, server, multicast and scans, without a
# window), one per host, all on one bridge with static ARP entries.
#
#   1. storm:  all N started at once;
#   2. joiner: N-1 started and left to settle, then one more started.
#
# For each it prints the seconds from the start until every instance lists
# every other (or the pairs still missing after 60 s), the packets on the
# bridge while it settled and, per instance, while idle afterwards, and per
# instance the CPU time, the idle CPU share and the memory, with the load
# average beside each.
#
#   bench/discovery_scale.sh N [BUILD_DIR]      (N from 2 to 240)
#
# BUILD_DIR (default build) holds tests/support/tools/discovery_node and
# store_seed; point it at an older build to compare. In the environment:
#   IDLE=S    seconds of one idle window (20);
#   WATCH=S   seconds of idle watched after settling, in windows of IDLE
#             seconds (IDLE), so that a tail of the settling shows apart
#             from traffic that goes on; each window gives the packets by
#             kind (ARP, IGMP, UDP multicast, TCP SYN, FIN, RST, data...);
#   CASES     "storm", "joiner" or both (both);
#   KEEP=DIR  the instances' standard error and a line per idle packet
#             (packets-CASE.txt) are kept in DIR. Needs root: it runs
# itself in a network and a mount namespace of its own, and everything it
# starts and sends stays on the bridge inside them. It stops by itself.
set -euo pipefail
n=${1:?usage: discovery_scale.sh N [BUILD_DIR]}
build=$(cd "${2:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
node="$build/tests/support/tools/discovery_node"
seed="$build/tests/support/tools/store_seed"
for tool in "$node" "$seed"; do
    [ -x "$tool" ] || { echo "discovery_scale.sh: build $tool first" >&2; exit 1; }
done
if [ "$n" -lt 2 ] || [ "$n" -gt 240 ]; then
    echo "discovery_scale.sh: N from 2 to 240" >&2
    exit 2
fi

if [ -z "${QUENDREL_PRIVATE_RUN:-}" ] && [ -z "${QUENDREL_NETNS_UNAVAILABLE:-}" ]; then
    exec bash "$here/../tests/support/in_netns.sh" bash "$here/../tests/netns/run.sh" \
        bash "$0" "$n" "$build"
fi
if [ -n "${QUENDREL_NETNS_UNAVAILABLE:-}" ]; then
    echo "discovery_scale.sh: $QUENDREL_NETNS_UNAVAILABLE" >&2
    exit 1
fi

work=$(mktemp -d)
cleanup() {
    for h in $(ip netns list 2>/dev/null | awk '/^qdsh/ {print $1}'); do
        ip netns del "$h" 2>/dev/null || true
    done
    ip link del qdsbr0 2>/dev/null || true
    if [ -n "${KEEP:-}" ]; then
        mkdir -p "$KEEP"
        for home in "$work"/home*; do
            cp "$home/stderr.log" "$KEEP/stderr-${home##*/home}.log" 2>/dev/null || true
        done
        cp "$work"/packets-*.txt "$KEEP"/ 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Host k (1..N) is qdshK at 10.36.0.(k+9), its link qdshK-br on the bridge
# and lan inside, with a MAC made of k so that every host knows every other
# host's without asking.
ip_of() { echo "10.36.0.$(($1 + 9))"; }
mac_of() { printf '02:36:00:00:%02x:%02x' $(($1 / 256)) $(($1 % 256)); }

ip link set lo up
ip link add qdsbr0 type bridge mcast_snooping 0
ip link set qdsbr0 up
neighbours="$work/neighbours"
: >"$neighbours"
for k in $(seq "$n"); do
    echo "neigh replace $(ip_of "$k") lladdr $(mac_of "$k") dev lan nud permanent" >>"$neighbours"
done
for k in $(seq "$n"); do
    h=qdsh$k
    ip netns add "$h"
    # The program speaks IPv4 only; the kernel's router solicitations on an
    # IPv6 link, sent with growing pauses for minutes after it comes up,
    # would count as the program's idle traffic.
    ip netns exec "$h" sysctl -q -w net.ipv6.conf.all.disable_ipv6=1 \
        net.ipv6.conf.default.disable_ipv6=1
    ip link add "$h-br" type veth peer name "$h-l"
    ip link set "$h-l" netns "$h"
    ip link set "$h-br" master qdsbr0
    ip link set "$h-br" up
    {
        echo "link set $h-l name lan"
        echo "link set lan address $(mac_of "$k")"
        echo "link set lo up"
        echo "link set lan up"
        echo "addr add $(ip_of "$k")/24 dev lan"
        echo "route add 224.0.0.0/4 dev lan"
        grep -v " $(ip_of "$k") " "$neighbours"
    } | ip -n "$h" -batch -
done

# Every instance gets its identity beforehand: a key pair takes longer than
# discovery may.
seq "$n" | xargs -P 3 -I{} sh -c '
    home='"$work"'/home{}
    mkdir -p "$home"
    HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache \
        XDG_RUNTIME_DIR=$home "$0" >/dev/null' "$seed"

echo "discovery_scale: $n instances on one bridge; $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$n" "$node" "$work" "$here" <<'PY'
import os, selectors, subprocess, sys, time, json, signal

n, node, work, here = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
LIMIT = 60.0   # seconds a crowd may take to settle
IDLE = float(os.environ.get("IDLE") or 20)     # seconds of one idle window
WATCH = max(IDLE, float(os.environ.get("WATCH") or IDLE))  # seconds of idle watched
keep = os.environ.get("KEEP", "")
CASES = (os.environ.get("CASES") or "storm joiner").split()

class Skipped(Exception):
    pass
HZ = os.sysconf("SC_CLK_TCK")

def ip_of(k):
    return f"10.36.0.{k + 9}"

# What the hosts sent into the bridge: the packets their bridge-side links received.
def bridge_packets():
    total = 0
    with open("/proc/net/dev") as f:
        for line in f.readlines()[2:]:
            name, counters = line.split(":", 1)
            if name.strip().startswith("qdsh"):
                total += int(counters.split()[1])
    return total

def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / HZ
    except OSError:
        return 0.0

def memory_kib(pid):
    rss = peak = 0
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    rss = int(line.split()[1])
                elif line.startswith("VmHWM:"):
                    peak = int(line.split()[1])
    except OSError:
        pass
    return rss, peak

class Instance:
    def __init__(self, k):
        self.k, self.ip, self.listed, self.ready = k, ip_of(k), set(), None
        self.buffer = b""
        home = f"{work}/home{k}"
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/data",
                   XDG_CONFIG_HOME=f"{home}/config", XDG_CACHE_HOME=f"{home}/cache",
                   XDG_RUNTIME_DIR=home)
        self.err = open(f"{home}/stderr.log", "wb")
        self.proc = subprocess.Popen(["ip", "netns", "exec", f"qdsh{k}", node, "--alias", f"n{k}"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self.err, env=env)
        os.set_blocking(self.proc.stdout.fileno(), False)

    def read(self, now):
        try:
            chunk = os.read(self.proc.stdout.fileno(), 1 << 16)
        except BlockingIOError:
            return
        self.buffer += chunk
        *lines, self.buffer = self.buffer.split(b"\n")
        for line in lines:
            try:
                event = json.loads(line)
            except ValueError:
                continue
            if event.get("event") == "ready" and self.ready is None:
                self.ready = now
            elif event.get("event") == "nearby":
                self.listed = {d["ip"] for d in event.get("devices", [])}

    def stop(self):
        try:
            self.proc.stdin.close()   # the end of its input ends it
        except OSError:
            pass

class Crowd:
    def __init__(self):
        self.instances = []
        self.selector = selectors.DefaultSelector()

    def start(self, ks):
        for k in ks:
            i = Instance(k)
            self.instances.append(i)
            self.selector.register(i.proc.stdout, selectors.EVENT_READ, i)

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while (left := end - time.monotonic()) > 0:
            for key, _ in self.selector.select(min(left, 0.05)):
                key.data.read(time.monotonic())

    def missing(self, among=None):
        group = among or self.instances
        ips = {i.ip for i in group}
        return sum(len((ips - {i.ip}) - i.listed) for i in group)

    # Pumps until `done()` or the limit; the seconds it took, or None.
    def settle(self, start, done):
        while time.monotonic() - start < LIMIT:
            self.pump(0.05)
            if done():
                return time.monotonic() - start
        return None

    def stop(self):
        for i in self.instances:
            i.stop()
        deadline = time.monotonic() + 10
        for i in self.instances:
            try:
                i.proc.wait(max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                i.proc.kill()
                i.proc.wait()
            i.err.close()

# What the hosts send while idle, watched in windows of IDLE seconds for WATCH
# seconds: the tail of the crowd's settling shows as windows that empty.
def idle(crowd, label):
    count = len(crowd.instances)
    trace = [f"{work}/packets-{label}.txt"] if keep else []
    kinds = subprocess.Popen([sys.executable, f"{here}/packet_kinds.py", "qdsh", *trace],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    kinds.stdin.write("mark\n")
    kinds.stdin.flush()
    kinds.stdout.readline()
    begun = time.monotonic()
    windows = []  # per window: packets, seconds, each instance's CPU seconds at its start
    try:
        for first in range(0, int(WATCH), int(IDLE)):
            length = min(IDLE, WATCH - first)
            cpu0 = [cpu_seconds(i.proc.pid) for i in crowd.instances]
            packets0 = bridge_packets()
            crowd.pump(begun + first + length - time.monotonic())
            packets = bridge_packets() - packets0
            kinds.stdin.write("mark\n")
            kinds.stdin.flush()
            by_kind = json.loads(kinds.stdout.readline())
            shares = sorted((cpu_seconds(i.proc.pid) - c) / length * 100
                            for i, c in zip(crowd.instances, cpu0))
            windows.append((packets, length, cpu0))
            missing = crowd.missing()
            listed = ", ".join(f"{kind} {n}" for kind, n in
                               sorted(by_kind.items(), key=lambda item: -item[1])) or "none"
            print(f"  idle {first:.0f}-{first + length:.0f} s: {packets} packets "
                  f"({packets / count / length * 60:.2f} per instance a minute; {listed}); "
                  f"CPU per instance median {shares[count // 2]:.3f} %, max {shares[-1]:.3f} %"
                  + (f"; {missing} pairs missing" if missing else ""), flush=True)
    finally:
        kinds.stdin.close()
        kinds.wait()
    if len(windows) > 1:
        # The later half, as one window: a CPU share over a longer time is finer than the
        # clock ticks a short window holds.
        late = windows[len(windows) // 2:]
        seconds = sum(w[1] for w in late)
        shares = sorted((cpu_seconds(i.proc.pid) - c) / seconds * 100
                        for i, c in zip(crowd.instances, late[0][2]))
        print(f"  idle {WATCH - seconds:.0f}-{WATCH:.0f} s: "
              f"{sum(w[0] for w in late) / count / seconds * 60:.2f} packets per instance a minute; "
              f"CPU per instance median {shares[count // 2]:.3f} %, max {shares[-1]:.3f} %")

def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])

def memory(crowd):
    rss = sorted(memory_kib(i.proc.pid)[0] for i in crowd.instances)
    peak = sorted(memory_kib(i.proc.pid)[1] for i in crowd.instances)
    count = len(rss)
    print(f"  memory per instance: RSS median {rss[count // 2] / 1024:.1f} MiB, "
          f"peak median {peak[count // 2] / 1024:.1f} MiB, max {peak[-1] / 1024:.1f} MiB")

def report(label, crowd, start, took, packets, pairs, missing):
    ready = [i.ready - start for i in crowd.instances if i.ready is not None and i.ready >= start]
    cpu = sorted(cpu_seconds(i.proc.pid) for i in crowd.instances)
    print(f"{label}: load average {load_average()}")
    print(f"  ready: the last {max(ready, default=0):.2f} s after the start")
    if took is not None:
        print(f"  all {pairs} pairs listed after {took:.2f} s")
    else:
        print(f"  after {LIMIT:.0f} s still missing: {missing} of {pairs} pairs "
              f"({missing / pairs * 100:.1f} %)")
    print(f"  packets until then: {packets} ({packets / len(crowd.instances):.0f} per instance)")
    print(f"  CPU per instance since its start: median {cpu[len(cpu) // 2]:.2f} s, max {cpu[-1]:.2f} s")

signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))

# 1. everybody at once
crowd = Crowd()
try:
    if "storm" not in CASES:
        raise Skipped
    packets0 = bridge_packets()
    start = time.monotonic()
    crowd.start(range(1, n + 1))
    took = crowd.settle(start, lambda: crowd.missing() == 0)
    report(f"storm ({n} started at once)", crowd, start, took, bridge_packets() - packets0,
           n * (n - 1), crowd.missing())
    idle(crowd, "storm")
    memory(crowd)
except Skipped:
    pass
finally:
    crowd.stop()

# 2. one joins n-1 that were left to settle (for at most the limit)
crowd = Crowd()
try:
    if "joiner" not in CASES:
        raise Skipped
    crowd.start(range(1, n))
    crowd.settle(time.monotonic(), lambda: crowd.missing() == 0)
    crowd.pump(5)
    settled = crowd.missing()
    packets0 = bridge_packets()
    start = time.monotonic()
    crowd.start([n])
    joiner, others = crowd.instances[-1], crowd.instances[:-1]

    def joined():
        return (sum(i.ip not in joiner.listed for i in others) +
                sum(joiner.ip not in i.listed for i in others))

    took = crowd.settle(start, lambda: joined() == 0)
    report(f"joiner (1 into {n - 1}, {settled} pairs among those missing)", crowd, start, took,
           bridge_packets() - packets0, 2 * (n - 1), joined())
    idle(crowd, "joiner")
except Skipped:
    pass
finally:
    crowd.stop()
PY
