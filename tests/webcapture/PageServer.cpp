#include "tests/webcapture/PageServer.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

namespace ravelo::test {

namespace {

const char* const kEndlessServer = R"(
import http.server, os, sys, threading
folder = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = os.path.join(folder, os.path.basename(self.path.split('?')[0]))
        if not os.path.isfile(path):
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header('Content-Type', 'text/html')
        self.end_headers()
        self.wfile.write(open(path, 'rb').read())
        self.wfile.flush()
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
  if (mode == Mode::kEndless)
    server_.start(QStringLiteral("/usr/bin/python3"), {"-u", "-c", QString::fromLatin1(kEndlessServer), folder});
  else
    server_.start(QStringLiteral("/usr/bin/python3"),
                  {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder});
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
    failure_ = QStringLiteral("python3 -m http.server named no port within %1 s; it said: %2")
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

}  // namespace ravelo::test
