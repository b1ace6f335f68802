#include "tests/webcapture/PageServer.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

namespace ravelo::test {

namespace {

// Serves the files of a folder by their base name, never cached, so that each load of a page
// runs its scripts afresh. "?delay=<ms>" holds the answer back that long (a navigation still
// under way); the endless mode sends each file whole but never ends the answer.
const char* const kServer = R"(
import http.server, os, sys, threading, time, urllib.parse
folder, endless = sys.argv[1], sys.argv[2] == 'endless'
types = {'.html': 'text/html', '.js': 'text/javascript', '.png': 'image/png', '.css': 'text/css'}
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        path = os.path.join(folder, os.path.basename(url.path))
        if not os.path.isfile(path):
            self.send_error(404)
            return
        time.sleep(int(query.get('delay', ['0'])[0]) / 1000)
        body = open(path, 'rb').read()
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
)";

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
