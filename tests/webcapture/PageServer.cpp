#include "tests/webcapture/PageServer.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

namespace ravelo::test {

namespace {

// Serves the files of a folder by their base name, never cached, so that each load of a page
// runs its scripts afresh. "?delay=<ms>" holds the answer back that long (a navigation still
// under way, a slow server); the endless mode sends each file whole but never ends the answer.
// "bands.svg?first=<i>&count=<n>&family=<f>" is a picture of bands as pages/bands.js draws
// them, stretched to the width it is shown at; "events?count=<n>&every=<ms>" an event stream
// whose messages 0 to n-1 come every ms apart, which then stays open; "socket?delay=<ms>" a web
// socket that answers each text message with the same text that long later; "requests?part=<p>"
// how many requests the server has had whose address holds p.
const char* const kServer = R"PY(
import base64, hashlib, http.server, os, sys, threading, time, urllib.parse
folder, endless = sys.argv[1], sys.argv[2] == 'endless'
types = {'.html': 'text/html', '.js': 'text/javascript', '.png': 'image/png', '.css': 'text/css',
         '.svg': 'image/svg+xml'}
def bands_svg(query):
    first, count = int(query.get('first', ['0'])[0]), int(query.get('count', ['1'])[0])
    family = int(query.get('family', ['0'])[0])
    rects = ''.join('<rect x="0" y="%d" width="1" height="20" fill="rgb(%d,%d,%d)"/>' %
                    (20 * k, (first + k) % 256, 40 + 16 * ((first + k) // 256), 100 if family else 200)
                    for k in range(count))
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="100" height="%d" viewBox="0 0 1 %d" '
            'preserveAspectRatio="none" shape-rendering="crispEdges">%s</svg>' % (20 * count, 20 * count, rects)).encode()
def events(handler, query):
    count, every = int(query.get('count', ['1'])[0]), int(query.get('every', ['0'])[0]) / 1000
    handler.send_response(200)
    handler.send_header('Content-Type', 'text/event-stream')
    handler.send_header('Cache-Control', 'no-store')
    handler.end_headers()
    try:
        for i in range(count):
            time.sleep(every)
            handler.wfile.write(b'data: %d\n\n' % i)
            handler.wfile.flush()
        # Open until the browser leaves: a comment now and then finds out.
        while True:
            time.sleep(1)
            handler.wfile.write(b':\n\n')
            handler.wfile.flush()
    except OSError:
        pass
def socket(handler, query):
    delay = int(query.get('delay', ['0'])[0]) / 1000
    key = handler.headers['Sec-WebSocket-Key'] + '258EAFA5-E914-47DA-95CA-C5AB0DC85B11'
    accept = base64.b64encode(hashlib.sha1(key.encode()).digest())
    handler.wfile.write(b'HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n'
                        b'Sec-WebSocket-Accept: ' + accept + b'\r\n\r\n')
    handler.wfile.flush()
    lock = threading.Lock()
    def answer(text):
        time.sleep(delay)
        try:
            with lock:
                handler.wfile.write(bytes([0x81, len(text)]) + text)
                handler.wfile.flush()
        except OSError:
            pass
    try:
        while True:
            head = handler.rfile.read(2)
            if len(head) < 2:
                return
            size = head[1] & 0x7F
            if size >= 126:
                size = int.from_bytes(handler.rfile.read(2 if size == 126 else 8), 'big')
            mask = handler.rfile.read(4) if head[1] & 0x80 else bytes(4)
            text = bytes(b ^ mask[i % 4] for i, b in enumerate(handler.rfile.read(size)))
            if head[0] & 0x0F == 8:
                return
            if head[0] & 0x0F == 1 and len(text) < 126:
                threading.Thread(target=answer, args=(text,), daemon=True).start()
    except OSError:
        pass
asked = []
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        if os.path.basename(url.path) == 'requests':
            part = query.get('part', [''])[0]
            body = str(sum(part in path for path in asked)).encode()
            self.send_response(200)
            self.send_header('Content-Type', 'text/plain')
            self.send_header('Cache-Control', 'no-store')
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        asked.append(self.path)
        if os.path.basename(url.path) == 'events':
            events(self, query)
            return
        if os.path.basename(url.path) == 'socket':
            socket(self, query)
            return
        path = os.path.join(folder, os.path.basename(url.path))
        generated = os.path.basename(url.path) == 'bands.svg'
        if not generated and not os.path.isfile(path):
            self.send_error(404)
            return
        time.sleep(int(query.get('delay', ['0'])[0]) / 1000)
        body = bands_svg(query) if generated else open(path, 'rb').read()
        self.send_response(200)
        self.send_header('Content-Type', types.get(os.path.splitext(path)[1], 'application/octet-stream'))
        self.send_header('Cache-Control', 'no-store')
        if not endless:
            self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        if endless:
            threading.Event().wait()
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
server.daemon_threads = True
print('Serving HTTP on 127.0.0.1 port %d' % server.server_address[1], flush=True)
server.serve_forever()
)PY";

}  // namespace

PageServer::PageServer(const QString& folder, Mode mode) {
  server_.setProcessChannelMode(QProcess::MergedChannels);
  server_.start(QStringLiteral("/usr/bin/python3"),
                {"-u", "-c", QString::fromLatin1(kServer), folder,
                 mode == Mode::kEndless ? QStringLiteral("endless") : QStringLiteral("normal")});
  // A Python start-up on a busy machine takes seconds; wait for the port line, not for a pause.
  const QRegularExpression port(QStringLiteral("port (\\d+)"));
  const QDeadlineTimer deadline(kStartMs);
  QString said;
  while (port_ == 0 && server_.state() != QProcess::NotRunning && !deadline.hasExpired()) {
    if (!server_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) continue;
    said += QString::fromUtf8(server_.readAll());
    if (const auto match = port.match(said); match.hasMatch()) port_ = match.captured(1).toInt();
  }
  if (port_ == 0)
    failure_ = QStringLiteral("the page server named no port within %1 s; it said: %2")
                   .arg(kStartMs / 1000)
                   .arg(said.trimmed());
}

PageServer::~PageServer() {
  server_.kill();
  server_.waitForFinished();
}

QString PageServer::Url(const QString& page) const {
  return QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(page);
}

QString PageServer::OtherOriginUrl(const QString& page) const {
  return QStringLiteral("http://localhost:%1/%2").arg(port_).arg(page);
}

}  // namespace ravelo::test
