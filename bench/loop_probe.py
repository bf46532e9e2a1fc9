#!/usr/bin/env python3
"""How late a peer's event loop answers while it moves files.

Asks GET /info every 20 ms over one kept-alive TLS connection and keeps the
time each answer took: a request waits for the one event loop, so the answer
time bounds how late the loop was at that moment (it also holds the probe's
own scheduling on a loaded machine, so it errs on the late side).

  loop_probe.py LOG CERT KEY OUT

LOG is the peer's output, where it prints "listening on 127.x.y.z:PORT";
the probe waits for that line. It ends when the peer closes the connection
or on SIGTERM, and writes "count worst_ms p99_ms median_ms worst_at" to OUT,
worst_at being the local time the slowest request was sent (to find it in
the peer's log).
"""
import re
import signal
import socket
import ssl
import sys
import time

log, cert, key, out = sys.argv[1:5]
interval = 0.020

host, port = "127.0.0.1", None
deadline = time.monotonic() + 30
while port is None and time.monotonic() < deadline:
    try:
        match = re.search(r"listening on (127\.\d+\.\d+\.\d+):(\d+) ", open(log).read())
        if match:
            host, port = match.group(1), int(match.group(2))
    except FileNotFoundError:
        pass
    if port is None:
        time.sleep(0.01)
if port is None:
    sys.exit("loop_probe.py: the peer never said where it listens")

context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
context.check_hostname = False
context.verify_mode = ssl.CERT_NONE
context.load_cert_chain(cert, key)
connection = context.wrap_socket(socket.create_connection((host, port)))
request = b"GET /korvit/quendrel/info HTTP/1.1\r\nHost: " + host.encode() + b"\r\n\r\n"
answers = []
worst = (0.0, 0.0)  # answer time, wall-clock time it was asked


def finish(*_):
    ordered = sorted(answers) or [0.0]
    def at(share):
        return ordered[min(len(ordered) - 1, int(share * len(ordered)))]
    when = time.strftime("%H:%M:%S", time.localtime(worst[1])) + f".{int(worst[1] % 1 * 1000):03d}"
    with open(out, "w") as f:
        f.write(f"{len(answers)} {ordered[-1] * 1000:.1f} {at(0.99) * 1000:.1f} "
                f"{at(0.5) * 1000:.1f} {when}\n")
    sys.exit(0)


def read_answer():
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = connection.recv(65536)
        if not chunk:
            return False
        data += chunk
    head, body = data.split(b"\r\n\r\n", 1)
    length = int(re.search(rb"(?i)content-length:\s*(\d+)", head).group(1))
    while len(body) < length:
        chunk = connection.recv(65536)
        if not chunk:
            return False
        body += chunk
    return True


signal.signal(signal.SIGTERM, finish)
next_at = time.monotonic()
try:
    while True:
        asked, wall = time.monotonic(), time.time()
        connection.sendall(request)
        if not read_answer():
            break
        answers.append(time.monotonic() - asked)
        if answers[-1] > worst[0]:
            worst = (answers[-1], wall)
        next_at += interval
        time.sleep(max(0.0, next_at - time.monotonic()))
except (OSError, ssl.SSLError):
    pass
finish()
