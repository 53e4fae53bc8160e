"""Datagrams through tools/net_relay on 127.0.0.1, timed: for run_net_relay_jitter.sh.

Usage: relay_probe.py RELAY_PORT HOST_PORT COUNT SIZE
Binds HOST_PORT as the host (an echo), sends COUNT datagrams of SIZE bytes
from a client socket to the relay's RELAY_PORT, 2 ms apart, and prints, for
each way, the order the numbered datagrams arrived in and the least and
greatest time one spent on the way, in ms:
  UP ORDER 0 1 2 ...
  UP MS 31.2 70.4
  DOWN ORDER ...
  DOWN MS ...
Waits at most 10 s for the last datagram.
"""
import select
import socket
import struct
import sys
import time

relay_port, host_port, count, size = (int(a) for a in sys.argv[1:5])
host = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
host.bind(("127.0.0.1", host_port))
client = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
client.bind(("127.0.0.1", 0))
sent = {}
up, down = [], []
up_ms, down_ms = [], []
echoed_at = {}
next_send = 0
deadline = time.monotonic() + 10
while len(down) < count and time.monotonic() < deadline:
    now = time.monotonic()
    if next_send < count and now >= sent.get(next_send - 1, 0) + 0.002:
        payload = struct.pack("<I", next_send).ljust(size, b"x")
        sent[next_send] = time.monotonic()
        client.sendto(payload, ("127.0.0.1", relay_port))
        next_send += 1
    ready, _, _ = select.select([host, client], [], [], 0.001)
    for s in ready:
        data, address = s.recvfrom(65536)
        (n,) = struct.unpack("<I", data[:4])
        at = time.monotonic()
        if s is host:
            up.append(n)
            up_ms.append((at - sent[n]) * 1000)
            echoed_at[n] = at
            host.sendto(data, address)
        else:
            down.append(n)
            down_ms.append((at - echoed_at[n]) * 1000)
for name, order, ms in (("UP", up, up_ms), ("DOWN", down, down_ms)):
    print(name, "ORDER", " ".join(str(n) for n in order))
    print(name, "MS", "%.1f %.1f" % (min(ms), max(ms)) if ms else "none")
