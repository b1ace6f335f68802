#include "tests/webcapture/PageServer.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

namespace ravelo::test {

PageServer::PageServer(const QString& folder) {
  server_.setProcessChannelMode(QProcess::MergedChannels);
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
