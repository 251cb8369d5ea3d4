#!/usr/bin/env python3
"""A stand-in for the maker's web service, for the update-check tests.

Usage: fake_update_service.py CONFIG_JSON REQUEST_LOG
Listens on a free port of 127.0.0.1 and prints that port on the first line of its output. The
configuration file is read afresh for every request, so a test can change the answers between
requests; every request is appended to the log as one JSON line (path, query, key).

Configuration keys (all optional):
  version_key, download_key     the X-API-Key each endpoint wants (a wrong key gets 403)
  version_status, version_reply the status and JSON reply of /default/app_version
  version_hold                  a file path: the version reply waits until that file exists
                                (at most a minute), so a test can hold the answer back
  download_status, download_reply   the same for /default/download_installer
  installer: {size, announce, stall_after, delay_ms, status}
      served for any other path: size bytes; announce sends Content-Length (default true);
      stall_after stops sending after that many bytes and keeps the connection open;
      delay_ms pauses after every 64 KiB
  redirects: {path: location}   answers a request for path with 302 and that Location
"""
import json
import os
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CONFIG, LOG = sys.argv[1], sys.argv[2]
BLOCK = 65536
# Byte i of an installer is i mod 256; every block starts at a multiple of 256.
PATTERN = bytes(range(256)) * (BLOCK // 256)


def config():
    try:
        with open(CONFIG) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        cfg = config()
        url = urllib.parse.urlsplit(self.path)
        key = self.headers.get("X-API-Key")
        with open(LOG, "a") as f:
            f.write(json.dumps({"path": url.path, "query": urllib.parse.parse_qs(url.query), "key": key}) + "\n")

        location = cfg.get("redirects", {}).get(url.path)
        if location is not None:
            self.send_response(302)
            self.send_header("Location", location)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return

        if url.path == "/default/app_version":
            if key != cfg.get("version_key"):
                return self.reply(403, "{}")
            hold = cfg.get("version_hold")
            if hold:
                deadline = time.monotonic() + 60
                while not os.path.exists(hold) and time.monotonic() < deadline:
                    time.sleep(0.02)
            reply = cfg.get("version_reply", {})
            return self.reply(cfg.get("version_status", 200), reply if isinstance(reply, str) else json.dumps(reply))

        if url.path == "/default/download_installer":
            if key != cfg.get("download_key"):
                return self.reply(403, "{}")
            return self.reply(cfg.get("download_status", 200), json.dumps(cfg.get("download_reply", {})))

        self.send_installer(cfg.get("installer", {}))

    def send_installer(self, installer):
        size = installer.get("size", 0)
        self.send_response(installer.get("status", 200))
        self.send_header("Content-Type", "application/octet-stream")
        if installer.get("announce", True):
            self.send_header("Content-Length", str(size))
        else:
            self.send_header("Connection", "close")
        self.end_headers()

        stall_after = installer.get("stall_after")
        limit = size if stall_after is None else min(size, stall_after)
        sent = 0
        try:
            while sent < limit:
                n = min(BLOCK, limit - sent)
                self.wfile.write(PATTERN[:n])
                self.wfile.flush()
                sent += n
                if installer.get("delay_ms"):
                    time.sleep(installer["delay_ms"] / 1000.0)
            if stall_after is not None:
                time.sleep(600)
        except (BrokenPipeError, ConnectionResetError):
            pass
        if not installer.get("announce", True):
            self.close_connection = True


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
