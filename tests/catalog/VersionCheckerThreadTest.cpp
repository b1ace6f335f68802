/*
 * Tests the comparison of two versions, the indicator chosen for each result, and the update check
 * itself, run over HTTP on the loopback address. UpdateCheck writes a list into a folder served by
 * a python3 process; a check downloads it, keeps a copy in the user's temporary folder and answers
 * with a result code. Checks begun with StartVersionCheck take the server from the user
 * configuration and depend on ProgramSettings.CheckVersion, so both are set before the start.
 * SilentServer keeps a download waiting, so that a stop meets it midway.
 */
#include "catalog/VersionCheckerThread.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QCoreApplication>
#include <QObject>

#include "foundation/AtomicFile.h"
#include "foundation/Configurazione.h"
#include "foundation/Settings.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/support/EventPump.h"
#include "tests/support/WaitUntil.h"

extern char** environ;

namespace ravelo {
namespace {

TEST(CompareVersions, ComparesPartByPart) {
  struct Case {
    const char* listed;
    int result;
  };
  // Parts compare as numbers from the left: 1.10.0 is newer because 10 > 5, and 1.4.20 is not
  // because 4 < 5 settles it before the 20 counts. Two parts are enough (1.6), while four parts or
  // an empty text give a failed check.
  const std::vector<Case> cases = {{"1.5.9", kNewerVersion}, {"1.5.8", kUpToDate},      {"1.4.20", kUpToDate},
                                   {"1.6", kNewerVersion},   {"1.10.0", kNewerVersion}, {"", kCheckFailed},
                                   {"1.2.3.4", kCheckFailed}};
  for (const Case& c : cases) EXPECT_EQ(CompareVersions("1.5.8", c.listed), c.result) << c.listed;
}

TEST(VersionIndicator, ShowsEachResult) {
  TVersionIndicator indicator;
  ASSERT_TRUE(VersionIndicator(kNewerVersion, indicator));
  EXPECT_EQ(indicator.Colour, 255);
  EXPECT_EQ(indicator.Label, "Aggiorna");
  ASSERT_TRUE(VersionIndicator(kUpToDate, indicator));
  EXPECT_EQ(indicator.Colour, 32768);
  EXPECT_EQ(indicator.Label, "1.5.8");
  ASSERT_TRUE(VersionIndicator(kCheckFailed, indicator));
  EXPECT_EQ(indicator.Colour, 33023);
  // Only the start of the hint is compared: rfind from position 0 can match nowhere else.
  EXPECT_EQ(indicator.Hint.rfind("Non è stato possibile connettersi", 0), 0u);
  EXPECT_FALSE(VersionIndicator(2, indicator));
}

// python3's http.server on 127.0.0.1, serving a folder, on a free port.
class HttpServer {
 public:
  explicit HttpServer(const std::string& folder) {
    // A socket bound to port 0 (the zeroed sin_port) gets a free port from the kernel, which
    // getsockname reads back. The probe is closed before python starts, as the server must bind
    // that same port.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    ::close(probe);
    const std::string port = std::to_string(port_);
    const char* argv[] = {"/usr/bin/python3", "-m", "http.server", port.c_str(), "--bind", "127.0.0.1",
                          "--directory", folder.c_str(), nullptr};
    // http.server logs its requests on standard error; sending the child's to /dev/null keeps them
    // out of the test output.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ::posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    // Python starts in seconds on a busy machine; a test that finds no server says so.
    test::WaitUntil([this] { return Accepting(); });
  }
  ~HttpServer() { Stop(); }
  // Waits for the child to end, so that its port is closed on return. pid_ is then 0, which makes
  // the destructor's call after an explicit Stop do nothing.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  // Takes a new socket for each try, as POSIX leaves the state of a socket unspecified after a
  // failed connect.
  bool Accepting() const {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return ok;
  }

  pid_t pid_ = 0;
  int port_ = 0;
};

class UpdateCheck : public test::CatalogFixture {
 protected:
  UpdateCheck() : server_(home_.Path() + "site") {}
  // http.server opens the file at each request, so a new list needs no restart.
  void Publish(const std::string& list) { home_.Write("site/updates/updates.txt", list); }
  int Check() { return CheckForNewVersion(server_.Url() + kUpdateListPath, temp_, "Ravelo", "1.5.8"); }

  const std::string temp_ = UserTempFolder();
  HttpServer server_;
};

TEST_F(UpdateCheck, ListedVersionDecides) {
  struct Case {
    const char* list;
    int result;
  };
  // The name matches in any case and other programs' lines are passed over. Blanks around the
  // version are dropped (" 1.4.20 "), but a blank before the equals sign fails the check, even
  // with a newer version behind it.
  const std::vector<Case> cases = {
      {"Quembi=2.0.0\r\nRavelo=1.5.9\r\n", kNewerVersion},
      {"RAVELO=1.5.8", kUpToDate},
      {"Ravelo= 1.4.20 \n", kUpToDate},
      {"ravelo = 1.6.0\n", kCheckFailed},
      {"Quembi=2.0.0\n", kCheckFailed},
  };
  for (const Case& c : cases) {
    Publish(c.list);
    EXPECT_EQ(Check(), c.result) << c.list;
  }
  // The copy holds the last list alone: each check replaces it, and it stays even when the list
  // does not name the program.
  std::string kept;
  ASSERT_TRUE(ReadWholeFile(temp_ + "updates.upd", kept));
  EXPECT_EQ(kept, "Quembi=2.0.0\n");
}

TEST_F(UpdateCheck, AFailedDownloadNeverReadsTheOldList) {
  Publish("Ravelo=9.9.9\n");
  // Leaves a copy listing 9.9.9 behind: if a failed download fell back on it, the checks below
  // would answer kNewerVersion.
  ASSERT_EQ(Check(), kNewerVersion);
  std::filesystem::remove(home_.Path() + "site/updates/updates.txt");
  EXPECT_EQ(Check(), kCheckFailed) << "the server answers 404";
  server_.Stop();
  EXPECT_EQ(Check(), kCheckFailed) << "nobody listens";
}

// Runs what was posted to the GUI thread so far: a queued call of the test's own comes after it.
void RunPostedSoFar() {
  bool reached = false;
  QMetaObject::invokeMethod(QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
  EXPECT_TRUE(test::PumpUntil([&reached] { return reached; }));
}

TEST_F(UpdateCheck, ResultReachesOnlyAReceiverThatStillExists) {
  Publish("Ravelo=1.5.9\n");
  UserConfig()->WriteString("Interfaccia", "ServerAggiornamenti", server_.Url() + "/");
  ProgramSettings.CheckVersion = true;
  std::vector<int> results;
  {
    QObject window;
    // The callback runs once before StartVersionCheck returns, and the answer comes later through
    // the event loop. The returned object has to be kept meanwhile, since destroying it ends the
    // check.
    const auto check = StartVersionCheck(&window, [&](int result) { results.push_back(result); });
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(results, std::vector<int>{kCheckFailed}) << "the failure state comes first";
    test::PumpUntil([&] { return results.size() >= 2; });
    EXPECT_EQ(results, (std::vector<int>{kCheckFailed, kNewerVersion}));
  }
  // A window that is gone before the answer: the check still runs (it rewrites its copy of
  // the list), but nothing is delivered.
  results.clear();
  // Without the first check's copy, finding the file again proves that the second check did
  // download.
  std::filesystem::remove(temp_ + "updates.upd");
  std::unique_ptr<TVersionCheckerThread> check;
  {
    // The check is declared outside this block, so only the window goes at its end. No events are
    // processed in between, so an answer cannot be delivered while the window still exists.
    auto window = std::make_unique<QObject>();
    check = StartVersionCheck(window.get(), [&](int result) { results.push_back(result); });
  }
  ASSERT_NE(check, nullptr);
  test::PumpUntil([&] { return check->Finished(); });
  RunPostedSoFar();
  EXPECT_TRUE(std::filesystem::exists(temp_ + "updates.upd"));
  EXPECT_EQ(results, std::vector<int>{kCheckFailed});

  results.clear();
  ProgramSettings.CheckVersion = false;
  QObject window;
  EXPECT_EQ(StartVersionCheck(&window, [&](int result) { results.push_back(result); }), nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(results, std::vector<int>{kCheckFailed}) << "no check: the indicator stays orange";
}

// A server on 127.0.0.1 that takes connections and never answers.
class SilentServer {
 public:
  // Non-blocking, so that Connected can be polled: accept returns -1 at once when nobody is
  // waiting.
  SilentServer() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(socket_, 4);
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() {
    // Connections stay open until here, as closing one earlier would end the download that waits
    // on it.
    for (int client : clients_) ::close(client);
    ::close(socket_);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Takes a waiting connection; true once one has come.
  bool Connected() {
    if (const int client = ::accept(socket_, nullptr, nullptr); client >= 0) clients_.push_back(client);
    return !clients_.empty();
  }

 private:
  int socket_;
  int port_ = 0;
  std::vector<int> clients_;
};

TEST_F(UpdateCheck, EndingTheCheckStopsItsDownloadAndDeliversNothing) {
  SilentServer silent;
  UserConfig()->WriteString("Interfaccia", "ServerAggiornamenti", silent.Url());
  ProgramSettings.CheckVersion = true;
  std::filesystem::remove(temp_ + "updates.upd");
  std::vector<int> results;
  QObject window;
  auto check = StartVersionCheck(&window, [&](int result) { results.push_back(result); });
  ASSERT_NE(check, nullptr);
  ASSERT_TRUE(test::WaitUntil([&] { return silent.Connected(); })) << "the check never asked";
  // The owner goes while the answer is awaited: the thread is over when the check is, and
  // nothing is delivered to an owner that is gone.
  check.reset();
  // An answer queued before the thread ended would run now and show up as a second result.
  RunPostedSoFar();
  EXPECT_EQ(results, std::vector<int>{kCheckFailed});
  EXPECT_FALSE(std::filesystem::exists(temp_ + "updates.upd"));
}

// A stop ends a download that waits for its answer, and not its time-out: the transfer says
// it was stopped only when the stop ended it.
TEST_F(UpdateCheck, AStopEndsAWaitingDownloadBeforeItsTimeOut) {
  SilentServer silent;
  TDownloadStop stop;
  std::string ending = "no exception";
  // An exception leaving the thread's function would terminate the process, so its text is kept
  // for the test to compare after the join.
  std::thread download([&] {
    try {
      CaricaFileHTTP(silent.Url(), temp_ + "updates.txt", &stop);
    } catch (const std::exception& e) {
      ending = e.what();
    }
  });
  // Asserted only after the join: a fatal assertion returns from the test, and destroying a thread
  // still joinable calls std::terminate.
  const bool asked = test::WaitUntil([&] { return silent.Connected(); });
  stop.Stop();
  download.join();
  ASSERT_TRUE(asked) << "the download never asked";
  EXPECT_EQ(ending, "Download stopped") << "the download ended on its own instead of at the stop";
  EXPECT_FALSE(std::filesystem::exists(temp_ + "updates.txt"));
}

}  // namespace
}  // namespace ravelo
