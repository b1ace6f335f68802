#pragma once

#include <QProcess>
#include <QString>

namespace ravelo::test {

// Serves the files of a folder over HTTP on 127.0.0.1 (python3 -m http.server on a free
// port), as a user would browse them, for as long as the object lives.
class PageServer {
 public:
  explicit PageServer(const QString& folder);
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  bool Running() const { return port_ != 0; }
  QString Url(const QString& page) const;

 private:
  QProcess server_;
  int port_ = 0;
};

}  // namespace ravelo::test
