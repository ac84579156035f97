#!/usr/bin/env python3
"""A TCP relay that holds every chunk back for a fixed time, keeping the order, so that
a server on this machine answers as one on a local network would.

  delayrelay.py LISTEN_PORT TARGET_PORT DELAY_MS
      Relays 127.0.0.1:LISTEN_PORT to 127.0.0.1:TARGET_PORT, DELAY_MS each way.
  delayrelay.py --selftest DELAY_MS
      Relays to an echo server of its own and prints the round trip it adds
      (median of 300 small messages) and its throughput (256 MiB one way).

Python 3 standard library only. Two threads per direction: one reads and stamps each
chunk, the other sends it once its time has come (time.sleep is exact to some
microseconds, where a selector's timeout rounds up to whole milliseconds).
"""

import collections
import socket
import statistics
import sys
import threading
import time

CHUNK = 1 << 18


def pump(src, dst, delay):
    queue = collections.deque()
    ready = threading.Condition()

    def reader():
        while True:
            try:
                data = src.recv(CHUNK)
            except OSError:
                data = b""
            with ready:
                queue.append((time.monotonic() + delay, data))
                ready.notify()
            if not data:
                return

    def writer():
        while True:
            with ready:
                while not queue:
                    ready.wait()
                due, data = queue.popleft()
            wait = due - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            if not data:
                try:
                    dst.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                return
            try:
                dst.sendall(data)
            except OSError:
                # The other end is gone: read on until this side ends too.
                with ready:
                    queue.clear()

    for f in (reader, writer):
        threading.Thread(target=f, daemon=True).start()


def serve(listen_port, target_port, delay, ready=None):
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", listen_port))
    server.listen(64)
    if ready:
        ready.set()
    while True:
        client, _ = server.accept()
        try:
            upstream = socket.create_connection(("127.0.0.1", target_port))
        except OSError:
            client.close()
            continue
        for s in (client, upstream):
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        pump(client, upstream, delay)
        pump(upstream, client, delay)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def selftest(delay):
    echo = socket.socket()
    echo.bind(("127.0.0.1", 0))
    echo.listen(4)
    echo_port = echo.getsockname()[1]

    def echo_server():
        while True:
            conn, _ = echo.accept()

            def one(c):
                while True:
                    data = c.recv(CHUNK)
                    if not data:
                        c.close()
                        return
                    if data[:1] != b"B":  # bulk data is swallowed, pings come back
                        c.sendall(data)

            threading.Thread(target=one, args=(conn,), daemon=True).start()

    threading.Thread(target=echo_server, daemon=True).start()
    port = free_port()
    up = threading.Event()
    threading.Thread(target=serve, args=(port, echo_port, delay, up), daemon=True).start()
    up.wait()

    c = socket.create_connection(("127.0.0.1", port))
    c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    rtts = []
    for _ in range(300):
        t0 = time.perf_counter()
        c.sendall(b"p")
        c.recv(16)
        rtts.append(time.perf_counter() - t0)
    c.close()

    c = socket.create_connection(("127.0.0.1", port))
    block = b"B" * CHUNK
    total = 256 << 20
    t0 = time.perf_counter()
    sent = 0
    while sent < total:
        c.sendall(block)
        sent += len(block)
    c.shutdown(socket.SHUT_WR)
    c.recv(1)  # the end arrives after all the data
    took = time.perf_counter() - t0
    print(f"relay: round trip median {statistics.median(rtts) * 1000:.2f} ms "
          f"(p90 {sorted(rtts)[270] * 1000:.2f} ms), throughput {total / took / 2**20:.0f} MiB/s")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--selftest":
        selftest(float(sys.argv[2]) / 1000)
        return
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    serve(int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]) / 1000)


if __name__ == "__main__":
    main()
