"""A socket that stands between the program and a real bus, in threads of
its own: it hands each side's bytes on, reads the messages that pass (as
any D-Bus reader would, from the wire format's rules), and may hand the
bus's bytes on in pieces, or hold the program's calls back until told; and
the accept loop that it and the tests' other stand-in buses share."""

import fcntl
import os
import socket
import struct
import tempfile
import termios
import threading
import time


def accept_each(listener, take):
    """Hands each client that connects to the listening socket to `take`, in
    a thread of its own, until the socket is closed."""
    def serve():
        while True:
            try:
                client, _ = listener.accept()
            except OSError:
                return
            take(client)
    threading.Thread(target=serve, daemon=True).start()


def read_message(data):
    """The message at the start of `data`: (its length, its header as a
    dict), or None while it is not all there."""
    if len(data) < 16:
        return None
    order = "<" if data[0:1] == b"l" else ">"
    body_length, serial, fields_length = struct.unpack(order + "III", data[4:16])
    end = 16 + fields_length
    header_end = (end + 7) // 8 * 8
    if len(data) < header_end + body_length:
        return None
    header = {"type": data[1], "serial": serial, "body": data[header_end:header_end + body_length],
              "order": order}
    names = {1: "path", 2: "interface", 3: "member", 4: "error_name", 5: "reply_serial",
             6: "destination", 7: "sender", 8: "signature"}
    at = 16
    while at < end:
        at = (at + 7) // 8 * 8
        code, kind_length = data[at], data[at + 1]
        kind = data[at + 2:at + 2 + kind_length].decode()
        at += 3 + kind_length
        if kind in ("s", "o"):
            at = (at + 3) // 4 * 4
            (length,) = struct.unpack(order + "I", data[at:at + 4])
            value = data[at + 4:at + 4 + length].decode("utf-8", "replace")
            at += 5 + length
        elif kind == "g":
            length = data[at]
            value = data[at + 1:at + 1 + length].decode()
            at += 2 + length
        else:  # u
            at = (at + 3) // 4 * 4
            (value,) = struct.unpack(order + "I", data[at:at + 4])
            at += 4
        header[names.get(code, code)] = value
    return header_end + body_length, header


def body_string(header):
    """The first argument of a message whose body starts with a string."""
    (length,) = struct.unpack(header["order"] + "I", header["body"][:4])
    return header["body"][4:4 + length].decode()


class Stream:
    """One direction's bytes: the authentication's lines, then messages,
    each with where it starts in the stream."""

    def __init__(self, client_side):
        self.data = b""
        self.offset = 0  # where data starts in the stream
        self.authenticated = False
        self.client_side = client_side
        self.messages = []

    def add(self, data):
        """Takes bytes; returns the whole messages they completed."""
        self.data += data
        done = []
        while True:
            if not self.authenticated:
                end = self.data.find(b"\r\n")
                if end < 0:
                    return done
                line = self.data[:end].lstrip(b"\0")
                self.data = self.data[end + 2:]
                self.offset += end + 2
                if line == b"BEGIN" if self.client_side else line.startswith(b"OK "):
                    self.authenticated = True
                continue
            message = read_message(self.data)
            if message is None:
                return done
            length, header = message
            header["start"] = self.offset
            header["bytes"] = self.data[:length]
            self.data = self.data[length:]
            self.offset += length
            done.append(header)
            self.messages.append(header)


class Connection:
    def __init__(self, proxy, client):
        self.proxy = proxy
        self.client = client
        self.bus = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.bus.connect(proxy.upstream)
        self.calls = Stream(client_side=True)
        self.replies = Stream(client_side=False)
        self.program_closed = threading.Event()
        self.unique_name = None
        self._held = b""
        self._lock = threading.Lock()
        threading.Thread(target=self._calls, daemon=True).start()
        threading.Thread(target=self._replies, daemon=True).start()

    def _calls(self):
        received = 0  # bytes of the program's stream so far
        holding = False
        try:
            while True:
                data = self.client.recv(65536)
                if not data:
                    break
                start, received = received, received + len(data)
                headers = self.calls.add(data)
                with self._lock:
                    if holding:
                        if not self.proxy.released.is_set():
                            self._held += data
                        else:
                            self.bus.sendall(self._held + data)
                            self._held = b""
                        continue
                    if not holding and self.proxy.hold is not None and \
                            not self.proxy.released.is_set():
                        picked = [h for h in headers if self.proxy.hold(h)]
                        if picked:
                            # From this call on, everything waits for release().
                            split = max(0, picked[0]["start"] - start)
                            self.bus.sendall(data[:split])
                            self._held += data[split:]
                            holding = True
                            continue
                    self.bus.sendall(data)
        except OSError:
            pass
        finally:
            self.program_closed.set()
            try:
                self.bus.shutdown(socket.SHUT_WR)
            except OSError:
                pass

    def release(self):
        with self._lock:
            try:
                self.bus.sendall(self._held)
            except OSError:
                pass  # the program has hung up meanwhile
            self._held = b""

    def _replies(self):
        try:
            while True:
                data = self.bus.recv(65536)
                if not data:
                    break
                for header in self.replies.add(data):
                    if header.get("reply_serial") == 1 and self.unique_name is None and \
                            header.get("sender") == "org.freedesktop.DBus":
                        self.unique_name = body_string(header)
                if self.proxy.piece is None:
                    self.client.sendall(data)
                    continue
                for at in range(0, len(data), self.proxy.piece):
                    self.client.sendall(data[at:at + self.proxy.piece])
                    self._wait_until_read()
        except OSError:
            pass
        finally:
            try:
                self.client.shutdown(socket.SHUT_WR)
            except OSError:
                pass

    def _wait_until_read(self):
        """Waits until the program has read every byte handed on: the next
        piece then comes in a read of its own."""
        while True:
            unread = struct.unpack("i", fcntl.ioctl(self.client, termios.TIOCOUTQ,
                                                    b"\0\0\0\0"))[0]
            if unread == 0 or self.program_closed.is_set():
                return
            time.sleep(0.001)


class BusProxy:
    """Listens at `path` (a fresh one if none) for the program, and joins
    each connection to the bus at `upstream`, a socket path. With `piece`,
    the bus's bytes are handed on that many at a time; with `hold`, a
    function of a call's header, the program's bytes from the first call it
    picks out are held until release()."""

    def __init__(self, upstream, piece=None, hold=None, path=None):
        self._folder = tempfile.TemporaryDirectory()
        self.path = path or os.path.join(self._folder.name, "bus")
        self.upstream = upstream
        self.piece = piece
        self.hold = hold
        self.released = threading.Event()
        self.connections = []
        self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._listener.bind(self.path)
        self._listener.listen()
        accept_each(self._listener, lambda client: self.connections.append(Connection(self, client)))

    @property
    def address(self):
        return f"unix:path={self.path}"

    def release(self):
        self.released.set()
        for connection in self.connections:
            connection.release()

    def close(self):
        self._listener.close()
        for connection in self.connections:
            for end in (connection.client, connection.bus):
                try:
                    end.close()
                except OSError:
                    pass
        if self.path.startswith(self._folder.name):
            try:
                os.unlink(self.path)
            except OSError:
                pass
        self._folder.cleanup()


def upstream_path(address):
    """The socket path of a bus address that dbus-daemon printed."""
    for entry in address.split(";"):
        kind, _, keys = entry.partition(":")
        values = dict(pair.split("=", 1) for pair in keys.split(",") if "=" in pair)
        if kind == "unix" and "path" in values:
            return values["path"]
        if kind == "unix" and "abstract" in values:
            return "\0" + values["abstract"]
    raise AssertionError(f"no Unix socket in {address}")
