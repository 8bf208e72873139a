#!/usr/bin/env python3
"""Demo stand-in for the author's address service, on loopback only.

Serves /redir.php (a page of "latest addresses" naming the edition and the
host it was asked on), /update.php, /releases and the download list on each
port given. Logs one line per request to standard error.
"""
import argparse
import html
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>{title}</title>
<style>body{{background:#111112;color:#fff;font-size:13px;margin:8px}}a{{color:#8cf}}</style>
</head><body>{body}</body></html>
"""


def redir_page(query, host):
    edition = "Lite" if query.get("lite") == ["true"] else "Full"
    version = html.escape(query.get("v", ["?"])[0])
    host = html.escape(host)
    body = (
        f"<h3>Lumora社区 最新地址</h3>"
        f"<p>Edition: {edition} {version} &mdash; asked on {host}</p>"
        "<ul>"
        "<li><a href='http://127.0.0.1:8081/update.php?v=2.10' target=_blank>lumora-1.example.net</a></li>"
        "<li><a href='http://127.0.0.1:8081/releases' target=_blank>lumora-2.example.net</a></li>"
        "<li><a href='http://127.0.0.1:8081/p/tesselvantor/downloads/list' target=_blank>lumora-3.example.net</a></li>"
        "</ul>"
    )
    return PAGE.format(title="最新地址", body=body)


def simple_page(title, text):
    return PAGE.format(title=html.escape(title), body=f"<h3>{html.escape(title)}</h3><p>{html.escape(text)}</p>")


class Handler(BaseHTTPRequestHandler):
    server_version = "address-service"
    sys_version = ""

    def do_GET(self):
        parts = urlsplit(self.path)
        host = self.headers.get("Host", "")
        if parts.path == "/redir.php":
            page = redir_page(parse_qs(parts.query), host)
        elif parts.path == "/update.php":
            page = simple_page("快速更新", "The newest version of the address publisher (demo).")
        elif parts.path == "/releases":
            page = simple_page("下载页面一", "Release page (demo).")
        elif parts.path == "/p/tesselvantor/downloads/list":
            page = simple_page("下载页面二", "Download list (demo).")
        else:
            self.reply(404, simple_page("404", "Not found"))
            return
        self.reply(200, page)

    def reply(self, status, page):
        data = page.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, fmt, *args):
        ua = self.headers.get("User-Agent", "-") if self.headers else "-"
        sys.stderr.write(f"{self.server.server_address[1]} {self.command} {self.path} UA={ua!r} -> {fmt % args}\n")
        sys.stderr.flush()

    def log_request(self, code="-", size="-"):
        self.log_message("%s", code)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("ports", nargs="*", type=int, default=[8081, 8082, 8083])
    args = parser.parse_args()
    servers = [ThreadingHTTPServer(("127.0.0.1", port), Handler) for port in args.ports]
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stderr.write("address service on " + ", ".join(f"127.0.0.1:{p}" for p in args.ports) + "\n")
    sys.stderr.flush()
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
