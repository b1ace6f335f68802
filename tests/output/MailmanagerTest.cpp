// The mail queue: its status line, its sender and its failures.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QJsonArray>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>

#include "foundation/Sharedmodule.h"
#include "output/Mailmanager.h"
#include "output/Mailthread.h"
#include "tests/output/MailTestSupport.h"
#include "tests/ui/ModalDriver.h"
#include "ui/Support/LogViewer.h"

namespace ravelo {
namespace {

using test::InstallMailLibrary;
using test::MailCallbacks;
using test::PumpUntil;
using test::SmtpServer;
using test::TempDir;

// Builds a complete mail that can be queued as it is. It returns a unique_ptr because Enqueue
// takes the mail over; a test that changes fields must do so before moving it in.
std::unique_ptr<TStrutturaMail> NewMail(const std::string& subject) {
  auto mail = std::make_unique<TStrutturaMail>();
  mail->From = "mario@prova.it";
  mail->To = "anna@prova.it";
  mail->Subject = subject;
  mail->Body = {"Ciao"};
  mail->StatusText = "Mail in attesa di invio";
  return mail;
}

// Notes and closes every dialog that opens while it exists, where none should.
class ModalWatch {
 public:
  // Polls every 5 ms for an active modal widget. The timer also fires inside the event loop a
  // dialog runs for itself, so a dialog that blocks its caller is still noticed and closed, and
  // the test goes on.
  ModalWatch() {
    closer_.setInterval(5);
    QObject::connect(&closer_, &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        // The class name is read before close, as a dialog may be set to delete itself when
        // closed. A dialog that refuses to close is noted again at the next tick.
        names_.push_back(modal->metaObject()->className());
        modal->close();
      }
    });
    closer_.start();
  }
  const std::vector<std::string>& Names() const { return names_; }
  void Clear() { names_.clear(); }

 private:
  QTimer closer_;
  std::vector<std::string> names_;
};

class MailQueue : public ::testing::Test {
 protected:
  // The defaults make a mail fail quickly: the port has no listener, so a test that wants a
  // delivery sets PortaSMTP to its own server before queueing.
  void SetUp() override {
    SetUserDataDir(data.Path());
    InstallMailLibrary();
    manager.Password = "segreto";
    manager.Username = "mario";
    manager.ServerSMTP = "127.0.0.1";
    manager.PortaSMTP = "1";  // nobody listens there
    manager.UseTLS = false;
  }
  // Both conditions are needed: an empty queue alone could still have a sender at work, and a
  // stopped sender alone could still have mails waiting.
  bool Idle() const { return !manager.Sending() && manager.PendingCount() == 0; }

  TempDir data;
  std::vector<std::pair<std::string, int>> shown;
  std::vector<std::string> told;  // the boxes that tell a failure
  // Declared last so that it is destroyed first: its callbacks write to the two lists above, and
  // its files lie in the data folder, so those must outlive it.
  TMailManager manager{TMailStatusView{[this](const std::string& text, int colour) { shown.emplace_back(text, colour); },
                                       [] {}, [this](const std::string& text) { told.push_back(text); }}};
};

TEST_F(MailQueue, TwoMailsQueuedQuicklyAreSentOneAfterTheOtherAndFailuresStayListed) {
  manager.Enqueue(NewMail("uno"));
  // The equals sign in the subject and the extra Cc address must both reach the log row unchanged.
  auto second = NewMail("due = 2");
  second->Cc = "carla@prova.it";
  manager.Enqueue(std::move(second));
  // No events are pumped between the two calls, so the first mail has not finished yet and the
  // status line counts both.
  EXPECT_EQ(shown.back(), std::make_pair(std::string("Invio mail in corso...Restano 2 mail da inviare. "), kMailLedYellow));
  ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
  EXPECT_EQ(shown.back(),
            std::make_pair(std::string("Restano 0 mail da inviare. L'invio di 2 mail \xC3\xA8 fallito"), kMailLedRed));
  const TStringList lines = manager.ErrorLogLines();
  ASSERT_EQ(lines.Count(), 2);
  // Each row of the viewer names its mail, its subject as it was typed, on one line.
  const char* const mails[] = {"\"uno\" a anna@prova.it: Invio mail fallito ",
                               "\"due = 2\" a anna@prova.it, carla@prova.it: Invio mail fallito "};
  const auto rows = LogViewerRows(lines);
  for (int i = 0; i < 2; ++i) {
    const std::string row = rows[i].first.toStdString();
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // row begins with the expected text; the cause that follows is left open.
    EXPECT_EQ(row.rfind(mails[i], 0), 0u) << row;
    EXPECT_EQ(row.find_first_of("\r\n"), std::string::npos) << row;
    EXPECT_EQ(rows[i].second, 2) << "the failed mail's picture";
  }
}

// A mail that fails removes the attachments made for it alone; a file the user attached stays.
TEST_F(MailQueue, AFailedMailRemovesOnlyTheFilesMadeForIt) {
  auto mail = NewMail("uno");
  const std::string made = data.Write("Vedar_1.PNG", "made for the mail");
  const std::string chosen = data.Write("mine.txt", "the user's own");
  mail->Attachments = {made, chosen};
  // MadeFiles repeats one of the two attachments. Being listed there, and not merely attached, is
  // what gets a file deleted once the mail is done with.
  mail->MadeFiles = {made};
  manager.Enqueue(std::move(mail));
  ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
  // Checked first because the clean-up below would prove nothing about failures if the mail had
  // been sent.
  ASSERT_EQ(manager.ErrorLogLines().Count(), 1) << "the mail did not fail";
  EXPECT_FALSE(std::filesystem::exists(made)) << "the failed mail's own attachment stays";
  EXPECT_TRUE(std::filesystem::exists(chosen)) << "a file the user attached went";
  EXPECT_FALSE(std::filesystem::exists(UserTempFolder() + "Mail.eml")) << "the failed mail's message file stays";
}

TEST_F(MailQueue, ASentMailLeavesTheQueueAndTheServerReceivesIt) {
  SmtpServer server;
  manager.PortaSMTP = std::to_string(server.Port());
  auto mail = NewMail("Con allegato");
  const std::string made = data.Write("Vedar_x.PNG", "\x89PNG\r\n");
  const std::string chosen = data.Write("mine.txt", "the user's own");
  mail->Attachments = {made, chosen};
  // The rule for made files is the same after a delivery as after a failure: this one goes, the
  // user's own file stays.
  mail->MadeFiles = {made};
  manager.Enqueue(std::move(mail));
  ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
  EXPECT_EQ(manager.ErrorLogLines().Count(), 0);
  EXPECT_EQ(server.Message(1)["subject"].toString(), "Con allegato");
  EXPECT_EQ(server.Message(1)["attachments"].toArray().size(), 2);
  EXPECT_FALSE(std::filesystem::exists(made)) << "the file made for the sent mail stays";
  EXPECT_TRUE(std::filesystem::exists(chosen)) << "a file the user attached went";
  EXPECT_FALSE(std::filesystem::exists(UserTempFolder() + "Mail.eml")) << "the sent mail's message file stays";
  // The whole history is searched, since later status lines follow the progress text and the last
  // entry no longer shows it.
  const auto progress = std::find_if(shown.begin(), shown.end(), [](const auto& s) { return s.first.find("100% (") != std::string::npos; });
  EXPECT_NE(progress, shown.end());
}

TEST_F(MailQueue, RefusedAuthenticationATimeOutAndAMissingPasswordEachFailTheirMailAndAreTold) {
  SmtpServer server;
  manager.PortaSMTP = std::to_string(server.Port());
  // The server is reachable but its login uses another password, so this mail fails at
  // authentication and not at connecting.
  manager.Password = "sbagliata";
  manager.Enqueue(NewMail("password errata"));
  ASSERT_TRUE(PumpUntil([&] { return Idle(); }));

  const test::SilentServer silent;
  manager.PortaSMTP = std::to_string(silent.Port());
  bool asked = false;
  // When the silent server exceeds the time-out, a box asks whether to go on waiting. No ends the
  // attempt; the handler must be registered before the mail is queued.
  test::WhenModal([&](QWidget* box) {
    asked = true;
    static_cast<QMessageBox*>(box)->done(QMessageBox::No);
  });
  manager.Enqueue(NewMail("silenzio"));
  // The larger limit leaves room for the sender's own time-out to run out before the pump gives
  // up.
  ASSERT_TRUE(PumpUntil([&] { return Idle(); }, 90000));
  EXPECT_TRUE(asked);

  manager.Password.clear();
  // Closing the prompt leaves the password empty, and the mail then fails for that reason,
  // although PortaSMTP still points at the silent server.
  test::WhenModal([](QWidget* prompt) { prompt->close(); });  // the password prompt answered empty
  manager.Enqueue(NewMail("senza password"));
  ASSERT_TRUE(PumpUntil([&] { return Idle(); }));

  const TStringList lines = manager.ErrorLogLines();
  // The manager is the same throughout, so log, status line and told boxes add up over the three
  // mails, in the order they were queued.
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_NE(lines[2].find("Non \xC3\xA8 stata definita alcuna password."), std::string::npos) << lines[2];
  EXPECT_EQ(shown.back().second, kMailLedRed);
  EXPECT_EQ(shown.back().first, "Restano 0 mail da inviare. L'invio di 3 mail \xC3\xA8 fallito");
  ASSERT_EQ(told.size(), 3u) << "each failure is told";
  EXPECT_NE(told[0].find("Il server SMTP 127.0.0.1 non ha accettato il nome utente o la password."), std::string::npos)
      << told[0];
  EXPECT_NE(told[1].find("Il server SMTP 127.0.0.1 non ha risposto in tempo."), std::string::npos) << told[1];
}

// A failure is told in a box that names its cause in the user's language; without a server the
// mail fails at once, and nothing asks for a password. (Authentication and time-out: above.)
TEST_F(MailQueue, EachFailureNamesItsCauseInTheBoxTheUserSees) {
  // The first row has neither server nor password and still expects no prompt, so the missing
  // server has to be found before the password is asked for. The second uses the reserved
  // "invalid" domain, which does not resolve; the third uses a port without a listener.
  const struct {
    std::string host, port, password, cause;
  } cases[] = {
      {"", "", "", "Nessun server SMTP \xC3\xA8 impostato"},
      {"nessun.server.invalid", "25", "segreto", "Il server SMTP nessun.server.invalid non \xC3\xA8 stato trovato."},
      {"127.0.0.1", "1", "segreto", "Il server SMTP 127.0.0.1 non accetta connessioni sulla porta 1."},
  };
  // No dialog should open here: one that does is noted and closed.
  ModalWatch asked;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cause);
    manager.ServerSMTP = c.host;
    manager.PortaSMTP = c.port;
    manager.Password = c.password;
    // Both records are emptied for each case, so the single box and the absence of dialogs are
    // checked for that case alone.
    told.clear();
    asked.Clear();
    manager.Enqueue(NewMail("prova = 1"));
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }, 90000));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("La mail \"prova = 1\" non \xC3\xA8 stata inviata.\n", 0), 0u) << told[0];
    EXPECT_NE(told[0].find(c.cause), std::string::npos) << told[0];
    // The text after << is evaluated only when the check fails, that is when the list has an
    // entry, so front() is not called on an empty list.
    EXPECT_TRUE(asked.Names().empty()) << "a " << asked.Names().front() << " opened";
  }
}

// MailFailureText puts the kind of failure into the text and MailFailureReason reads it back,
// filling in the host and port it is given. The kind counts only with its colon; other texts, such
// as a server's own reply, pass through unchanged.
TEST(MailFailure, KnownCausesAreNamedAndOtherTextsStayAsTheyAre) {
  const struct {
    std::string text, reason;
  } cases[] = {
      {MailFailureText(TMailFailure::HostNotFound, "getaddrinfo_a() request failed"),
       "Il server SMTP smtp.prova.it non \xC3\xA8 stato trovato."},
      {MailFailureText(TMailFailure::ConnectionRefused, "Connection refused"),
       "Il server SMTP smtp.prova.it non accetta connessioni sulla porta 587."},
      {MailFailureText(TMailFailure::TimedOut, ""), "Il server SMTP smtp.prova.it non ha risposto in tempo."},
      {"Server said: 554 no", "Server said: 554 no"},
      {"HostNotFound without its colon", "HostNotFound without its colon"},
  };
  for (const auto& c : cases) EXPECT_EQ(MailFailureReason(c.text, "smtp.prova.it", 587), c.reason) << c.text;
}

TEST(MailQueueClose, ClosingWhileAMailIsSentCancelsTheSenderWithoutAsking) {
  TempDir data;
  SetUserDataDir(data.Path());
  InstallMailLibrary();
  const test::SilentServer silent;
  // A sender the close does not cancel runs into its time-out, which asks whether to wait on.
  ModalWatch asked;
  {
    // The inner block ends the manager's life while the watch and the silent server still exist,
    // so a dialog opened during its destruction would be noticed too.
    TMailManager manager{TMailStatusView{[](const std::string&, int) {}, [] {}, nullptr}};
    manager.Password = "segreto";
    manager.ServerSMTP = "127.0.0.1";
    manager.PortaSMTP = std::to_string(silent.Port());
    manager.UseTLS = false;
    manager.Enqueue(NewMail("in volo"));
    EXPECT_EQ(manager.PendingCount(), 1);
    // Waiting for the connection makes sure the manager is closed in the middle of a conversation,
    // and not before the sender has started.
    ASSERT_TRUE(PumpUntil([&] { return silent.Connected(); })) << "the sender never connected";
    EXPECT_TRUE(manager.Sending());
  }
  EXPECT_TRUE(asked.Names().empty()) << "a " << asked.Names().front() << " opened";
  EXPECT_FALSE(std::filesystem::exists(UserTempFolder() + "Mail.eml")) << "the cancelled mail's message file stays";
}

TEST(MailMessageFile, HeaderFieldsWithLineBreaksAreRefusedAndTheFileIsLineBased) {
  TempDir dir;
  TStrutturaMail mail;
  mail.From = "mario@prova.it";
  mail.To = "anna@prova.it";
  mail.Subject = "Ciao";
  mail.Body = {"riga 1", "riga 2"};
  mail.WriteMessageFile(dir.Path() + "Mail.eml");
  // Every line ends in CR LF, an empty Cc or Bcc still gets its header line, Reply-To repeats
  // From, and one blank line separates the headers from the body.
  EXPECT_EQ(dir.Read("Mail.eml"),
            "From: mario@prova.it\r\nReply-To: mario@prova.it\r\nTo: anna@prova.it\r\nCc: \r\nBcc: \r\nSubject: Ciao\r\n\r\n"
            "riga 1\r\nriga 2\r\n");
  // Each of the five fields takes each of three bad values in a copy of the good mail, so only one
  // field is wrong at a time.
  for (std::string TStrutturaMail::*field : {&TStrutturaMail::From, &TStrutturaMail::To, &TStrutturaMail::Cc,
                                              &TStrutturaMail::Bcc, &TStrutturaMail::Subject}) {
    // A line break would end the header and turn the rest of the value into a header of its own,
    // here an extra Bcc. CR LF, a lone LF and a lone CR must each be refused.
    for (const char* evil : {"x\r\nBcc: spia@x.it", "x\nX-A: b", "x\rY"}) {
      TStrutturaMail bad = mail;
      bad.*field = evil;
      EXPECT_THROW(bad.WriteMessageFile(dir.Path() + "Bad.eml"), std::invalid_argument) << evil;
    }
  }
}

TEST(MailLibrary, AMissingLibraryGivesAClearMessageAndProgressUsesSixtyFourBits) {
  // Drops a library that an earlier test in the same program may have loaded, so the attempt below
  // starts from nothing.
  UnloadMailLibrary();
  EXPECT_EQ(LoadMailLibrary("/nonexistent/libs/vmime.so"), nullptr);
  EXPECT_NE(MailLibraryError().find("/nonexistent/libs/vmime.so"), std::string::npos);
  EXPECT_NE(MailLibraryError().find("disattivato"), std::string::npos);
  // A total of zero must give 0% and not a division by zero. In the next case 60,000,000 x 100 is
  // 6,000,000,000, too large for 32 bits, before dividing by 80,000,000 gives 75.
  EXPECT_EQ(MailProgressText(0, 0), "Invio mail in corso 0% (0/0)...");
  EXPECT_EQ(MailProgressText(60'000'000, 80'000'000), "Invio mail in corso 75% (60000000/80000000)...");
}

}  // namespace
}  // namespace ravelo
