#pragma once

#include <QProcess>
#include <QString>

namespace ravelo::test {

// Serves the files of a folder over HTTP on 127.0.0.1 (a small python3 server on a free port),
// as a user would browse them, for as long as the object lives. An endless server sends each
// file whole but never ends the response: the page is drawn and never finishes loading.
class PageServer {
 public:
  enum class Mode { kNormal, kEndless };
  explicit PageServer(const QString& folder, Mode mode = Mode::kNormal);
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  bool Running() const { return port_ != 0; }
  // Why the server is not running, for a test's failure message.
  const QString& Failure() const { return failure_; }
  QString Url(const QString& page) const;
  // The same page through "localhost": another origin than Url's, whose frames the browser
  // draws in a process of their own.
  QString OtherOriginUrl(const QString& page) const;

 private:
  static constexpr int kStartMs = 60000;

  QProcess server_;
  int port_ = 0;
  QString failure_;
};

}  // namespace ravelo::test
