#!/usr/bin/env python3
"""An update server for the updater's tests, on 127.0.0.1 with a port the
system picks. Usage: update_server.py <root folder>

It prints "PORT <n>" once it listens. A request for /<mode>/<path> serves the
file <root>/<path>; the mode decides how, so one server plays a well-behaved
server and every faulty one:

  ok                 the file as it is
  <target>-<fault>   the fault for files whose name ends in <target>
                     ("version.txt", "sig" or "prog" for the program file),
                     the file as it is for the others

Faults: 404, 500, redirect (to another host), truncate (half the announced
body, then the connection closes), nolength (no Content-Length), drip (one
byte every two seconds), huge (100 MB of zeros), hang (never answers).
It stops by itself after a few minutes.
"""
import http.server
import os
import socketserver
import sys
import threading
import time

ROOT = sys.argv[1]
LIFETIME = 600


def target_of(path):
    if path.endswith("version.txt"):
        return "version.txt"
    if path.endswith(".sig"):
        return "sig"
    return "prog"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, body, length=True):
        self.send_response(200)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        parts = self.path.split("/", 2)
        mode, rest = (parts[1], parts[2]) if len(parts) == 3 else ("", "")
        fault = ""
        if mode != "ok":
            target, _, fault = mode.partition("-")
            if target != target_of(rest):
                fault = ""
        path = os.path.join(ROOT, *[p for p in rest.split("/") if p not in ("", "..")])
        if fault == "404":
            return self.send_error(404)
        if fault == "500":
            return self.send_error(500)
        if fault == "redirect":
            host, port = self.server.server_address
            self.send_response(302)
            self.send_header("Location", "http://127.0.0.2:%d/ok/%s" % (port, rest))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if fault == "hang":
            time.sleep(LIFETIME)
            return
        if fault == "huge":
            size = 100 << 20
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            block = b"\0" * (1 << 20)
            for _ in range(size // len(block)):
                self.wfile.write(block)
            return
        try:
            with open(path, "rb") as f:
                body = f.read()
        except OSError:
            return self.send_error(404)
        if fault == "truncate":
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.close_connection = True
            return
        if fault == "nolength":
            self.send_body(body, length=False)
            self.close_connection = True
            return
        if fault == "drip":
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            for byte in body:
                self.wfile.write(bytes([byte]))
                self.wfile.flush()
                time.sleep(2)
            return
        self.send_body(body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # the updater hangs up on faulty replies on purpose


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    timer = threading.Timer(LIFETIME, server.shutdown)
    timer.daemon = True
    timer.start()
    # Ends with the test too: the test closes this program's standard input.
    threading.Thread(target=lambda: (sys.stdin.read(), server.shutdown()), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
