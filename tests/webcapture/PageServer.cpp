#include "tests/webcapture/PageServer.h"

#include <QRegularExpression>

namespace ravelo::test {

PageServer::PageServer(const QString& folder) {
  server_.setProcessChannelMode(QProcess::MergedChannels);
  server_.start(QStringLiteral("/usr/bin/python3"),
                {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder});
  const QRegularExpression port(QStringLiteral("port (\\d+)"));
  for (int i = 0; i < 100 && port_ == 0 && server_.waitForReadyRead(200); ++i)
    if (const auto match = port.match(QString::fromUtf8(server_.readAll())); match.hasMatch())
      port_ = match.captured(1).toInt();
}

PageServer::~PageServer() {
  server_.kill();
  server_.waitForFinished();
}

QString PageServer::Url(const QString& page) const {
  return QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(page);
}

}  // namespace ravelo::test
