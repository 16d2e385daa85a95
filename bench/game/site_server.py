"""Serves a folder on 127.0.0.1 and remembers when each request arrived, so
that a measurement learns when a page reported its `load` event without
polling a log.

    site_server.py FOLDER PORTFILE

Binds a free port and writes it to PORTFILE. Besides the folder's files:
  /report?...                    answered 204; pages report what they see here
  /bench/mark                    the number of requests logged so far
  /bench/wait?since=N&match=TEXT&timeout=S
                                 the arrival time (ms since the epoch) of the
                                 first request after the first N whose path
                                 contains TEXT, once it has arrived; "timeout"
                                 after S seconds (at most 120)
  /bench/log?since=N              the requests after the first N, one a line
                                 ("ms path"), to show what a failed run asked for
The /bench/ requests themselves are not logged.
"""
import http.server
import os
import sys
import threading
import time
import urllib.parse

requests = []  # (arrival ms, path)
arrived = threading.Condition()


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, text):
        body = text.encode()
        self.send_response(200)
        self.send_header('Content-Type', 'text/plain')
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Cache-Control', 'no-store')
        self.end_headers()
        self.wfile.write(body)

    def wait(self, query):
        since = int(query.get('since', ['0'])[0])
        match = query.get('match', [''])[0]
        deadline = time.monotonic() + min(float(query.get('timeout', ['20'])[0]), 120.0)
        with arrived:
            while True:
                for ms, path in requests[since:]:
                    if match in path:
                        return str(ms)
                left = deadline - time.monotonic()
                if left <= 0:
                    return 'timeout'
                arrived.wait(left)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == '/bench/mark':
            with arrived:
                self.answer(str(len(requests)))
            return
        if url.path == '/bench/log':
            since = int(urllib.parse.parse_qs(url.query).get('since', ['0'])[0])
            with arrived:
                self.answer(''.join('%d %s\n' % entry for entry in requests[since:]))
            return
        if url.path == '/bench/wait':
            self.answer(self.wait(urllib.parse.parse_qs(url.query)))
            return
        with arrived:
            requests.append((int(time.time() * 1000), self.path))
            arrived.notify_all()
        if url.path == '/report':
            self.send_response(204)
            self.end_headers()
            return
        super().do_GET()


def main():
    folder, port_file = sys.argv[1], sys.argv[2]
    http.server.ThreadingHTTPServer.daemon_threads = True
    # A page area opens several connections at once; the default backlog of
    # 5 would drop some and delay them by TCP's retry.
    http.server.ThreadingHTTPServer.request_queue_size = 64
    server = http.server.ThreadingHTTPServer(
        ('127.0.0.1', 0), lambda *a: Handler(*a, directory=folder))
    with open(port_file + '.part', 'w') as out:
        out.write('%d\n' % server.server_address[1])
    # Renamed into place so that a reader never sees half a number.
    os.replace(port_file + '.part', port_file)
    server.serve_forever()


if __name__ == '__main__':
    main()
