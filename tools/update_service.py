#!/usr/bin/env python3
"""A stand-in for the maker's update service, for tests and for trying the setup by hand.

It listens on 127.0.0.1 only and prints the port it listens on as the first line of its
standard output. It answers

  GET /gengxin.php?typ=pltype   with an update reply: the text  MD5 "|" URL, each byte
                                combined with the mask, written as upper-case hex, followed by
                                the 9-character check taken from the key word's MD5 text;
  GET /archives/NAME            with the file given as  --archive NAME=PATH;
  anything else                 with 404.

--mode makes the update request go wrong on purpose (see --help); --delay-reply and
--delay-archive hold an answer back for a while; --mode trickle sends the reply a byte at a time; --stall-archive-after sends only the start of
an archive and then falls silent (or, with --trickle-archive, sends the rest a byte at a time); --no-length streams an archive without Content-Length;
--endless-archive follows an archive with zeros that never end (at --endless-rate bytes a second, or as fast as the client takes them), and
--reply-padding makes the update reply far longer than any real one. The service answers at most
--max-requests requests and stops by itself once no request has come for --idle-timeout
seconds. With --log it appends one JSON line per request it read (request line, path, query,
headers, what it answered), so that a test can check what the setup sent.

Example, for a setup built (or patched) to ask 127.0.0.1:<port>:

    tools/update_service.py --md5 0123456789ABCDEF0123456789ABCDEF \\
        --archive gengxin.zip=/tmp/update.zip --log /tmp/requests.jsonl

Only the Python standard library is used.
"""

import argparse
import hashlib
import http.server
import json
import os
import socket
import struct
import sys
import time
import urllib.parse

DEFAULT_KEY_WORD = "plenora"
DEFAULT_CHECK_START = 5
DEFAULT_MASK = 90
UPDATE_PATH = "/gengxin.php"
ARCHIVE_PREFIX = "/archives/"

MODES = {
    "good": "MD5|URL with the right check",
    "bad-check": "MD5|URL, but the check's last digit is wrong",
    "empty": "status 200 with an empty body",
    "one-field": "the MD5 alone, no '|'",
    "empty-url": "MD5 followed by '||' (an empty URL field)",
    "error500": "status 500 with an HTML error page",
    "reset": "the request is read, then the connection is reset",
    "stall": "the request is read, then nothing is sent until the client gives up (--stall-seconds)",
    "trickle": "the good reply, status line and all, one byte every --trickle-seconds",
    "refuse": "print a port nothing listens on, and exit at once",
}


def reply_check(key_word, check_start):
    """The 9 upper-case hex digits from the 1-based start of the key word's MD5 text."""
    digest = hashlib.md5(key_word.encode("ascii")).hexdigest()
    return digest[check_start - 1:check_start + 8].upper()


def encode_reply(text, key_word=DEFAULT_KEY_WORD, check_start=DEFAULT_CHECK_START, mask=DEFAULT_MASK):
    """The reply the setup decodes to `text` (a str, sent as GBK bytes)."""
    body = "".join("%02X" % (b ^ mask) for b in text.encode("gbk"))
    return body + reply_check(key_word, check_start)


def reply_for_mode(mode, md5, url, key_word, check_start, mask, text=None, padding=0):
    """(status, content type, body bytes, close without an answer) for the update request."""
    if mode == "empty":
        return 200, "text/html", b"", False
    if mode == "error500":
        page = b"<html><head><title>500 Internal Server Error</title></head>" \
               b"<body><h1>Internal Server Error</h1></body></html>"
        return 500, "text/html", page, False
    if mode in ("reset", "stall"):
        return 0, "", b"", True
    if text is None:
        if mode == "one-field":
            text = md5
        elif mode == "empty-url":
            text = md5 + "||"
        else:
            text = md5 + "|" + url
        if padding:
            text += "|" + "x" * padding  # a third field, which the setup ignores
    reply = encode_reply(text, key_word, check_start, mask)
    if mode == "bad-check":
        last = reply[-1]
        reply = reply[:-1] + ("0" if last != "0" else "1")
    return 200, "text/html", reply.encode("ascii"), False


class Service(http.server.HTTPServer):
    allow_reuse_address = False

    def __init__(self, options):
        super().__init__(("127.0.0.1", options.port), Handler)
        self.options = options
        self.timeout = 0.25
        self.served = 0
        self.last_activity = time.monotonic()
        self.base = "http://127.0.0.1:%d" % self.server_address[1]
        self.archives = {}
        for item in options.archive:
            name, _, path = item.partition("=")
            if not name or not path:
                raise SystemExit("--archive wants NAME=PATH, got %r" % item)
            self.archives[name] = path

    def archive_url(self):
        if self.options.url is not None:
            return self.options.url.replace("{base}", self.base)
        if self.options.archive:
            first = self.options.archive[0].partition("=")[0]
            return self.base + ARCHIVE_PREFIX + urllib.parse.quote(first)
        return ""

    def record(self, entry):
        if not self.options.log:
            return
        with open(self.options.log, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def run(self):
        while self.served < self.options.max_requests:
            self.handle_request()
            if time.monotonic() - self.last_activity > self.options.idle_timeout:
                break


def file_rest(path, offset):
    """The bytes of a file from `offset` on."""
    with open(path, "rb") as f:
        f.seek(offset)
        return f.read()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"  # one request per connection, closed after the answer
    timeout = 10                   # a client that sends nothing cannot hold the service

    def log_message(self, fmt, *args):  # quiet on stderr unless asked
        if self.server.options.verbose:
            sys.stderr.write("update_service: " + fmt % args + "\n")

    def do_GET(self):
        self.answer(head=False)

    def do_HEAD(self):
        self.answer(head=True)

    def do_POST(self):
        self.answer(head=False)

    def answer(self, head):
        server = self.server
        server.served += 1
        server.last_activity = time.monotonic()
        parsed = urllib.parse.urlsplit(self.path)
        entry = {
            "request_line": self.requestline,
            "method": self.command,
            "path": parsed.path,
            "query": parsed.query,
            "version": self.request_version,
            "headers": [[k, v] for k, v in self.headers.items()],
        }

        if parsed.path == UPDATE_PATH:
            o = server.options
            status, ctype, body, reset = reply_for_mode(o.mode, o.md5, server.archive_url(), o.key_word,
                                                        o.check_start, o.mask, o.text, o.reply_padding)
            entry["answer"] = "update-reply:" + o.mode
        elif parsed.path.startswith(ARCHIVE_PREFIX):
            name = urllib.parse.unquote(parsed.path[len(ARCHIVE_PREFIX):])
            path = server.archives.get(name)
            reset = False
            if server.options.archive_error:
                status, ctype, body = 500, "text/html", b"<html><body>500 Internal Server Error</body></html>"
                entry["answer"] = "archive-error500:" + name
            elif path is None or not os.path.isfile(path):
                status, ctype, body = 404, "text/html", b"<html><body>404 Not Found</body></html>"
                entry["answer"] = "404"
            else:
                body = path  # streamed from the file below, never read whole
                status, ctype = 200, "application/zip"
                entry["answer"] = "archive:" + name
        else:
            status, ctype, body, reset = 404, "text/html", b"<html><body>404 Not Found</body></html>", False
            entry["answer"] = "404"

        server.record(entry)
        delay = server.options.delay_reply if parsed.path == UPDATE_PATH else \
            server.options.delay_archive if parsed.path.startswith(ARCHIVE_PREFIX) else 0
        if delay > 0:
            # Holds the client in its request, so the stage it shows meanwhile can be seen.
            time.sleep(delay)
        if reset and server.options.mode == "stall" and parsed.path == UPDATE_PATH:
            self.stall()
            return
        if server.options.mode == "trickle" and parsed.path == UPDATE_PATH:
            self.trickle(status, ctype, body)
            return
        if reset:
            # RST instead of FIN: linger on, with no time to linger.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
            self.close_connection = True
            return
        streamed = isinstance(body, str)
        length = os.path.getsize(body) if streamed else len(body)
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        if not (streamed and (server.options.no_length or server.options.endless_archive)):
            self.send_header("Content-Length", str(length))
        self.send_header("Connection", "close")
        self.end_headers()
        if head:
            return
        if not streamed:
            self.wfile.write(body)
            return
        limit = server.options.stall_archive_after
        with open(body, "rb") as f:
            sent = 0
            while limit is None or sent < limit:
                piece = f.read(min(1 << 20, (limit - sent) if limit is not None else 1 << 20))
                if not piece:
                    break
                try:
                    self.wfile.write(piece)
                except OSError:  # the client went away
                    return
                sent += len(piece)
        if server.options.endless_archive:
            self.send_endlessly(entry, sent)
        elif limit is not None:
            self.wfile.flush()
            if server.options.trickle_archive:
                self.send_slowly(file_rest(body, limit))
            else:
                self.stall()

    def trickle(self, status, ctype, body):
        """Sends the whole answer one byte at a time, --trickle-seconds apart, until it is sent or
        the client goes away: a service that never falls silent for long, and never finishes."""
        self.close_connection = True
        answer = ("HTTP/1.0 %d OK\r\nContent-Type: %s\r\nContent-Length: %d\r\nConnection: close\r\n\r\n"
                  % (status, ctype, len(body))).encode("ascii") + body
        self.send_slowly(answer)

    def send_slowly(self, data):
        """Sends data one byte every --trickle-seconds, until it is all sent or the client goes
        away; the rest of an archive sent so never falls silent for long and brings far less than
        a kilobyte in half a minute."""
        for byte in data:
            try:
                self.connection.sendall(bytes([byte]))
            except OSError:
                return  # the client gave up
            time.sleep(self.server.options.trickle_seconds)

    def send_endlessly(self, entry, sent):
        """Sends zeros after the archive until the client goes away (or --stall-seconds pass
        with nothing taken), at --endless-rate bytes a second when given; then records how many
        bytes of the body went out, as "archive-ended:<bytes>" under the request's path."""
        rate = self.server.options.endless_rate
        piece = bytes(min(1 << 16, max(1, int(rate / 10))) if rate else 1 << 16)
        self.connection.settimeout(self.server.options.stall_seconds)
        started = time.monotonic()
        try:
            while True:
                self.connection.sendall(piece)
                sent += len(piece)
                if rate:
                    ahead = sent / rate - (time.monotonic() - started)
                    if ahead > 0:
                        time.sleep(ahead)
        except OSError:  # the client went away, or took nothing for too long
            pass
        self.close_connection = True
        self.server.record({"path": entry["path"], "answer": "archive-ended:%d" % sent})

    def stall(self):
        """Sends nothing more until the client closes its side or --stall-seconds pass."""
        self.close_connection = True
        connection = self.connection
        connection.settimeout(0.2)
        deadline = time.monotonic() + self.server.options.stall_seconds
        while time.monotonic() < deadline:
            try:
                if not connection.recv(4096):
                    return  # the client gave up
            except socket.timeout:
                continue
            except OSError:
                return


def free_port():
    """A loopback port that was free a moment ago (bound and released again)."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def parse_args(argv):
    modes = "\n".join("  %-10s %s" % (k, v) for k, v in MODES.items())
    p = argparse.ArgumentParser(
        prog="update_service.py",
        description="Stand-in for the maker's update service, on 127.0.0.1 only. Prints the port "
                    "it listens on as the first line of standard output.",
        epilog="modes of the update reply (--mode):\n" + modes +
               "\n\nThe reply's text is MD5 + '|' + URL unless --text gives it whole. In --url, "
               "'{base}' stands for http://127.0.0.1:<port>.",
        formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--port", type=int, default=0, help="port to listen on; 0 (default) picks a free one")
    p.add_argument("--md5", default="0" * 32, help="field 1: the package digest the reply names "
                   "(32 upper-case hex digits; default all zeros)")
    p.add_argument("--url", default=None, help="field 2: the archive URL the reply names; default: "
                   "the first --archive's URL, or empty when none is given")
    p.add_argument("--text", default=None, help="the whole decoded reply text, instead of MD5|URL")
    p.add_argument("--archive", action="append", default=[], metavar="NAME=PATH",
                   help="serve the file PATH at /archives/NAME (may be repeated)")
    p.add_argument("--archive-error", action="store_true",
                   help="answer every archive download with status 500 and an error page")
    p.add_argument("--mode", choices=sorted(MODES), default="good", help="how to answer the update request")
    p.add_argument("--delay-reply", type=float, default=0.0, metavar="SECONDS",
                   help="wait this long before answering the update request (default 0)")
    p.add_argument("--delay-archive", type=float, default=0.0, metavar="SECONDS",
                   help="wait this long before answering an archive download (default 0)")
    p.add_argument("--stall-seconds", type=float, default=120.0, metavar="SECONDS",
                   help="how long a stalled answer holds the connection at most (default %(default)s)")
    p.add_argument("--trickle-seconds", type=float, default=5.0, metavar="SECONDS",
                   help="the pause between two bytes of a trickled reply (default %(default)s)")
    p.add_argument("--stall-archive-after", type=int, default=None, metavar="BYTES",
                   help="send only this many bytes of an archive, then fall silent")
    p.add_argument("--trickle-archive", action="store_true",
                   help="with --stall-archive-after: send the rest a byte every --trickle-seconds "
                        "instead of falling silent")
    p.add_argument("--no-length", action="store_true",
                   help="stream archives without Content-Length: they end where the connection closes")
    p.add_argument("--endless-archive", action="store_true",
                   help="follow each archive with zeros that never end, without Content-Length; once the "
                        "client goes away, log 'archive-ended:<bytes sent>'")
    p.add_argument("--endless-rate", type=float, default=0, metavar="BYTES",
                   help="with --endless-archive: send this many bytes a second (default: as fast as taken)")
    p.add_argument("--reply-padding", type=int, default=0, metavar="CHARS",
                   help="append a third field of this many characters to the update reply")
    p.add_argument("--key-word", default=DEFAULT_KEY_WORD, help="the build's update key word (default %(default)s)")
    p.add_argument("--check-start", type=int, default=DEFAULT_CHECK_START,
                   help="1-based start of the check in the key word's MD5 text (default %(default)s)")
    p.add_argument("--mask", type=int, default=DEFAULT_MASK, help="the reply's one-byte mask (default %(default)s)")
    p.add_argument("--max-requests", type=int, default=20, help="stop after this many requests (default %(default)s)")
    p.add_argument("--idle-timeout", type=float, default=60.0,
                   help="stop after this many seconds without a request (default %(default)s)")
    p.add_argument("--log", default=None, help="append one JSON line per request to this file")
    p.add_argument("--encode", default=None, metavar="TEXT",
                   help="print the reply that decodes to TEXT, and exit (no server)")
    p.add_argument("--verbose", action="store_true", help="log each request on standard error")
    o = p.parse_args(argv)
    if not 1 <= o.check_start <= 24:
        p.error("--check-start must lie in 1..24")
    if not 0 <= o.mask <= 255:
        p.error("--mask must lie in 0..255")
    return o


def main(argv=None):
    o = parse_args(sys.argv[1:] if argv is None else argv)
    if o.encode is not None:
        print(encode_reply(o.encode, o.key_word, o.check_start, o.mask))
        return 0
    if o.mode == "refuse":
        print(o.port or free_port(), flush=True)
        return 0
    service = Service(o)
    print(service.server_address[1], flush=True)
    try:
        service.run()
    finally:
        service.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
