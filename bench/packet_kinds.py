#!/usr/bin/env python3
# Counts by kind the frames that hosts send into a bridge: the frames that
# the bridge's ports (the links named PREFIX*-br) receive, the ones the
# bridge then passes on left out. Run it in the bridge's network namespace,
# as root; it only listens.
#
#   packet_kinds.py PREFIX [TRACE_FILE]
#
# Each line "mark" on standard input prints the counts since the previous
# mark as one JSON object ({"kind": count, ...}) on standard output; the end
# of input ends it. TRACE_FILE, when given, gets one line per frame: seconds
# since the start, kind, source and destination.
import ctypes
import json
import os
import selectors
import socket
import struct
import sys
import time

ETH_P_ALL = 0x0003
SO_ATTACH_FILTER = 26
SO_RCVBUFFORCE = 33
PACKET_OUTGOING = 4

prefix = sys.argv[1]
trace = open(sys.argv[2], "w", buffering=1 << 16) if len(sys.argv) > 2 else None

# A filter in the kernel drops the copies the bridge sends out of its ports, so
# a multicast datagram flooded to every host costs one frame here, not N.
# Only the headers are kept.
program = [
    (0x20, 0, 0, 0xFFFFF004),  # load the packet type
    (0x15, 0, 1, PACKET_OUTGOING),  # outgoing: drop
    (0x06, 0, 0, 0),
    (0x06, 0, 0, 128),  # otherwise keep 128 bytes
]
code = ctypes.create_string_buffer(b"".join(struct.pack("HBBI", *i) for i in program))

sock = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ALL))
sock.setsockopt(socket.SOL_SOCKET, SO_ATTACH_FILTER,
                struct.pack("HL", len(program), ctypes.addressof(code)))
sock.setsockopt(socket.SOL_SOCKET, SO_RCVBUFFORCE, 16 << 20)
sock.setblocking(False)


def ipv4(frame, at):
    return socket.inet_ntoa(frame[at:at + 4])


def tcp_kind(flags, payload):
    if flags & 0x04:
        return "TCP RST"
    if flags & 0x02:
        return "TCP SYN/ACK" if flags & 0x10 else "TCP SYN"
    if flags & 0x01:
        return "TCP FIN"
    if payload:
        return "TCP data"
    return "TCP ACK"


# The kind of an Ethernet frame, its source and its destination.
# Frames other than IPv4 name their Ethernet addresses.
def classify(frame):
    if len(frame) < 14:
        return "short", "", ""
    ethertype = struct.unpack_from("!H", frame, 12)[0]
    src, dst = frame[6:12].hex(":"), frame[0:6].hex(":")
    if ethertype == 0x0806:
        return "ARP", src, dst
    if ethertype == 0x86DD:
        next_header = frame[20] if len(frame) > 20 else -1
        if next_header == 58 and len(frame) > 54:
            return f"ICMPv6 type {frame[54]}", src, dst
        if next_header == 0 and len(frame) > 62:
            return f"ICMPv6 type {frame[62]}", src, dst
        return f"IPv6 next header {next_header}", src, dst
    if ethertype != 0x0800 or len(frame) < 34:
        return f"ethertype {ethertype:04x}", src, dst
    header = (frame[14] & 0x0F) * 4
    total = struct.unpack_from("!H", frame, 16)[0]
    proto = frame[23]
    src, dst = ipv4(frame, 26), ipv4(frame, 30)
    at = 14 + header
    if proto == 2:
        return "IGMP", src, dst
    if proto == 17 and len(frame) >= at + 4:
        ports = struct.unpack_from("!HH", frame, at)
        where = "multicast" if 224 <= frame[30] <= 239 else "unicast"
        return f"UDP {where}", f"{src}:{ports[0]}", f"{dst}:{ports[1]}"
    if proto == 6 and len(frame) >= at + 14:
        ports = struct.unpack_from("!HH", frame, at)
        offset = (frame[at + 12] >> 4) * 4
        payload = total - header - offset
        return tcp_kind(frame[at + 13], payload > 0), f"{src}:{ports[0]}", f"{dst}:{ports[1]}"
    return f"IPv4 {proto}", src, dst


counts = {}
start = time.monotonic()


def drain():
    while True:
        try:
            frame, address = sock.recvfrom(256)
        except BlockingIOError:
            return
        if not (address[0].startswith(prefix) and address[0].endswith("-br")):
            continue
        kind, src, dst = classify(frame)
        counts[kind] = counts.get(kind, 0) + 1
        if trace:
            trace.write(f"{time.monotonic() - start:.3f} {kind} {src} {dst}\n")


selector = selectors.DefaultSelector()
selector.register(sock, selectors.EVENT_READ)
selector.register(sys.stdin, selectors.EVENT_READ)
while True:
    for key, _ in selector.select():
        if key.fileobj is sock:
            drain()
            continue
        if not sys.stdin.readline():
            sys.exit(0)
        drain()  # what is queued already belongs to the window that ends now
        print(json.dumps(counts, sort_keys=True), flush=True)
        counts = {}
        if trace:
            trace.write(f"{time.monotonic() - start:.3f} mark\n")
