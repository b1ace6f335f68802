// The mail library against a local SMTP server.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>

#include "tests/output/MailTestSupport.h"
#include "tests/support/WaitUntil.h"

using namespace ravelo::test;

namespace {

// The draft as the sender gets it: a semicolon separates the two To addresses, the subject is raw
// UTF-8, and the Bcc address stands in the header although recipients must not see it.
const std::string kMessage =
    "From: Mario Rossi <mario@prova.it>\r\nReply-To: Mario Rossi <mario@prova.it>\r\n"
    "To: anna@prova.it; luca@prova.it\r\nCc: carla@prova.it\r\nBcc: nascosto@prova.it\r\n"
    "Subject: Catture di prova \xE2\x80\x93 citt\xC3\xA0\r\n\r\nCiao,\r\necco le catture.\r\n";

// Since 7 is odd, a run of 256 bytes contains each byte value once, including zero, CR and LF.
// Adding i / 256 shifts the next run by one: byte 0 is 0 and byte 256 is 1, so swapped or repeated
// blocks show up.
std::string BinaryBytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

// Sends messageFile with the folder and callbacks of the test. The callbacks keep their counts
// between sends, so expectations on them are running totals.
class SendMailTest : public ::testing::Test {
 protected:
  // Returns the library's result, where an empty string means success. The mail structure merely
  // points into the attachments, so their strings must live until the call returns.
  std::string Send(const SmtpServer& server, bool tls, const std::vector<StructAttachment>& attachments = {}) {
    StructSendMail mail = LocalMail(server, messageFile, tls);
    mail.Attachments = attachments.empty() ? nullptr : attachments.data();
    mail.AttachmentCount = static_cast<intptr_t>(attachments.size());
    return CallSendMail(mail, dir.Path(), callbacks);
  }
  // An accepted certificate is kept as Smtp.cer in the folder passed to the send call.
  bool Remembered() const { return std::filesystem::exists(dir.Path() + "Smtp.cer"); }

  TempDir dir;
  // Must stay declared after dir, which has to exist before the message can be written into it.
  std::string messageFile = dir.Write("Mail.eml", kMessage);
  MailCallbacks callbacks;
};

TEST_F(SendMailTest, PlainMailCarriesRecipientsSubjectAndAttachmentsByteForByte) {
  SmtpServer server;
  // Replacing the first two bytes leaves the length at 3000.
  const std::string image = BinaryBytes(70000), archive = BinaryBytes(3000).replace(0, 2, "PK");
  const std::string imagePath = dir.Write("Vedar_Home_page_20261212.JPEG", image);
  const std::string archivePath = dir.Write("Vedar_20261212.ZIP", archive);
  ASSERT_EQ(Send(server, false, {{imagePath.c_str(), "", "Vedar_Home_page_20261212.JPEG"},
                                 {archivePath.c_str(), "", "Vedar_20261212.ZIP"}}),
            "");

  const QJsonObject m = server.Message(1);
  EXPECT_EQ(m["mail_from"].toString(), "mario@prova.it");
  // The envelope takes the addresses from To, Cc and Bcc in that order, with the semicolon list
  // split in two. The hidden recipient gets the mail, but the delivered message must carry no Bcc
  // header.
  EXPECT_EQ(m["rcpt_tos"].toArray(),
            QJsonArray({"anna@prova.it", "luca@prova.it", "carla@prova.it", "nascosto@prova.it"}));
  EXPECT_FALSE(m["has_bcc"].toBool());
  EXPECT_EQ(m["subject"].toString(), QString::fromUtf8("Catture di prova \xE2\x80\x93 citt\xC3\xA0"));
  EXPECT_TRUE(m["cc"].toString().contains("carla@prova.it"));
  EXPECT_TRUE(m["reply_to"].toString().contains("mario@prova.it"));
  EXPECT_TRUE(m["has_date"].toBool());
  EXPECT_TRUE(m["has_message_id"].toBool());
  EXPECT_TRUE(m["authenticated"].toBool());
  // Carriage returns are removed so that the comparison doesn't depend on the line ending.
  EXPECT_EQ(m["body"].toString().remove('\r'), "Ciao,\necco le catture.\n");
  const QJsonArray parts = m["attachments"].toArray();
  ASSERT_EQ(parts.size(), 2);
  const std::pair<const char*, const std::string*> expected[] = {{"Vedar_Home_page_20261212.JPEG", &image},
                                                                 {"Vedar_20261212.ZIP", &archive}};
  for (int i = 0; i < 2; ++i) {
    const QJsonObject part = parts[i].toObject();
    EXPECT_EQ(part["name"].toString(), expected[i].first);
    EXPECT_EQ(part["encoding"].toString().toLower(), "base64");
    // Decoding restores the sent bytes, so a changed line ending or a text conversion on the way
    // would fail here.
    EXPECT_EQ(QByteArray::fromBase64(part["data"].toString().toLatin1()).toStdString(), *expected[i].second);
  }
  // The total must be more than the larger attachment alone, and the last progress call must
  // report that everything was sent.
  EXPECT_GT(callbacks.LastTotal, 70000);
  EXPECT_EQ(callbacks.LastCurrent, callbacks.LastTotal);
}

TEST_F(SendMailTest, NonAsciiSubjectNamesAndFileNamesArriveAsTypedWithAndWithoutSmtpUtf8) {
  const std::string attachmentName = "Vedar_Citt\xC3\xA0 \xC3\xA8 bella_20261212.PNG";
  const std::string attachment = dir.Write(attachmentName, "\x89PNG\r\n");
  const std::string mario = "M\xC3\xA0rio Ross\xC3\xAC <mario@prova.it>";
  // The subjects cover accents at the start and in the middle, a double space, and a text too long
  // for one encoded word, whose limit is 75 characters. The quoted sender name holds a comma that
  // must not split the address.
  const struct {
    std::string subject, from;
  } cases[] = {
      {"Prova \xC3\xA8 fatta", mario},
      {"\xC3\xA0\xC3\xBC test", mario},
      {"Catture  di prova \xE2\x80\x93 citt\xC3\xA0", "\"Rossi, M\xC3\xA0rio\" <mario@prova.it>"},
      {"Relazione settimanale sulle catture pi\xC3\xB9 recenti, gi\xC3\xA0 verificate e pronte per l'invio a tutti",
       mario}};
  for (const bool smtputf8 : {true, false}) {
    // A new server for each mode starts its message count again, which is why n is reset as well.
    SmtpServer server({}, {}, true, smtputf8);
    int n = 0;
    for (const auto& [subject, from] : cases) {
      messageFile = dir.Write("Mail.eml", "From: " + from + "\r\nTo: \xC3\x80nna Bianchi <anna@prova.it>\r\nSubject: " +
                                              subject + "\r\n\r\nCiao\r\n");
      ASSERT_EQ(Send(server, false, {{attachment.c_str(), "", attachmentName.c_str()}}), "") << subject;
      const QJsonObject m = server.Message(++n);
      const std::string where = std::string(smtputf8 ? "with" : "without") + " SMTPUTF8: " + subject;
      EXPECT_EQ(m["subject"].toString().toStdString(), subject) << where;
      EXPECT_EQ(m["from"].toString().toStdString(), from) << where;
      EXPECT_EQ(m["to"].toString().toStdString(), "\xC3\x80nna Bianchi <anna@prova.it>") << where;
      ASSERT_EQ(m["attachments"].toArray().size(), 1) << where;
      EXPECT_EQ(m["attachments"][0]["name"].toString().toStdString(), attachmentName) << where;
      // A server that does not take UTF-8 headers gets them encoded.
      if (!smtputf8) {
        // Encoded headers must be pure ASCII, the file name of the attachment included, while the
        // decoded values checked above stay the same.
        const QString headers = m["raw_headers"].toString();
        EXPECT_TRUE(std::all_of(headers.begin(), headers.end(), [](QChar c) { return c.unicode() < 128; }))
            << where << "\n" << headers.toStdString();
      }
    }
  }
}

TEST_F(SendMailTest, StartTlsCertificateAnswersDecideAndRememberedCertificateCountsOnlyWhenIdentical) {
  const std::string certificate = MakeSelfSignedCertificate(dir.Path(), "server");
  // A server given a certificate and its key offers STARTTLS.
  SmtpServer server(certificate, dir.Path() + "server.key");

  // The refusal comes before the login: the server sees neither a message nor an authentication.
  // The certificate in question is left in Temp.cer.
  EXPECT_NE(Send(server, true), "");  // no answer given: rejected
  EXPECT_EQ(callbacks.VerifyCalls, 1);
  EXPECT_TRUE(server.Message(1).isEmpty());
  EXPECT_EQ(server.AuthLog(), "");
  EXPECT_NE(callbacks.LastSubject.find("CN=localhost"), std::string::npos);
  EXPECT_FALSE(callbacks.LastSerial.empty());
  EXPECT_TRUE(std::filesystem::exists(dir.Path() + "Temp.cer"));

  // Accepting once lets this mail through but stores nothing, so the next send asks again. The
  // refused attempt delivered nothing, which makes this mail number 1.
  callbacks.VerifyAnswers = {vcAcceptOnce};
  EXPECT_EQ(Send(server, true), "");
  EXPECT_FALSE(Remembered());
  EXPECT_TRUE(server.Message(1)["tls"].toBool());

  callbacks.VerifyAnswers = {vcAcceptAndRemember};
  EXPECT_EQ(Send(server, true), "");
  EXPECT_TRUE(Remembered());
  EXPECT_EQ(callbacks.VerifyCalls, 3);

  EXPECT_EQ(Send(server, true), "");  // remembered: not asked again
  EXPECT_EQ(callbacks.VerifyCalls, 3);
  // The log covers the three accepted sends, and none of them may have logged in over an
  // unencrypted connection.
  EXPECT_EQ(server.AuthLog().find("tls=False"), std::string::npos);

  // Smtp.cer still holds the first certificate. Having a remembered file isn't enough: its content
  // must match what the server presents.
  const std::string other = MakeSelfSignedCertificate(dir.Path(), "other");
  SmtpServer otherServer(other, dir.Path() + "other.key");
  EXPECT_NE(Send(otherServer, true), "");  // a different certificate is asked about again
  EXPECT_EQ(callbacks.VerifyCalls, 4);
}

// When TLS is requested, the sender must not fall back to plain text. It gives up before the
// password or the message leaves.
TEST_F(SendMailTest, TlsAgainstAServerWithoutStartTlsIsRefusedBeforeAnyAuthentication) {
  SmtpServer server;
  EXPECT_NE(Send(server, true), "");
  EXPECT_EQ(server.AuthLog(), "");
  EXPECT_TRUE(server.Message(1).isEmpty());
}

// A failure of a known cause starts with the word of its cause; any other is reported as text.
TEST_F(SendMailTest, FailuresAreReportedAsTextNamingTheirCause) {
  SmtpServer server;
  // Each change spoils one field of an otherwise valid mail, so the reported cause can come from
  // that field alone.
  const struct {
    const char* what;
    void (*change)(StructSendMail&);
    TMailFailure cause;
  } cases[] = {
      {"wrong password", [](StructSendMail& m) { m.Password = "sbagliata"; }, TMailFailure::AuthenticationFailed},
      {"closed port", [](StructSendMail& m) { m.Port = 1; }, TMailFailure::ConnectionRefused},
      {"unknown host", [](StructSendMail& m) { m.Server = "nessun.server.invalid"; }, TMailFailure::HostNotFound},
      {"no server", [](StructSendMail& m) { m.Server = " "; }, TMailFailure::NoServer},
  };
  for (const auto& c : cases) {
    StructSendMail mail = LocalMail(server, messageFile, false);
    c.change(mail);
    const std::string result = CallSendMail(mail, dir.Path(), callbacks);
    EXPECT_EQ(ParseMailFailure(result).first, c.cause) << c.what << ": " << result;
  }
  // Refused in turn: a header that isn't accepted, a lone carriage return that could start a
  // second header inside the subject, a missing sender and a missing recipient.
  for (const std::string message :
       {"From: a@b.it\r\nTo: c@d.it\r\nX-Injected: yes\r\nSubject: x\r\n\r\nbody\r\n",
        "From: a@b.it\r\nTo: c@d.it\r\nSubject: x\rBcc: e@f.it\r\n\r\nbody\r\n", "To: c@d.it\r\nSubject: x\r\n\r\n",
        "From: a@b.it\r\nSubject: x\r\n\r\n"}) {
    messageFile = dir.Write("Bad.eml", message);
    EXPECT_NE(Send(server, false), "") << message;
  }
  // Covers both loops: no mail may have been delivered by any of the failing sends.
  EXPECT_TRUE(server.Message(1).isEmpty());
}

TEST_F(SendMailTest, AServerThatStopsAnsweringEndsInTheTimeOutCallback) {
  const SilentServer silent;
  // Value initialisation zeroes the fields not set below, so there are no attachments, credentials
  // or cancel flag.
  StructSendMail mail{};
  mail.Server = "127.0.0.1";
  mail.Port = silent.Port();
  mail.MessageFile = messageFile.c_str();
  mail.TimeoutSeconds = 1;
  const std::string result = CallSendMail(mail, dir.Path(), callbacks);
  // The time-out must show up twice, as the cause in the result and as exactly one call of the
  // callback.
  EXPECT_EQ(ParseMailFailure(result).first, TMailFailure::TimedOut) << result;
  EXPECT_EQ(callbacks.TimeoutCalls, 1);
}

// A cancel ends the wait for a server that does not answer, long before a time-out of an hour,
// and asks nothing.
TEST_F(SendMailTest, ACancelEndsTheWaitForAServerThatDoesNotAnswer) {
  // Held in an optional so that the server can be destroyed before the test ends, while the sender
  // may still be waiting on it.
  std::optional<SilentServer> silent(std::in_place);
  std::atomic<bool> cancel{false};
  StructSendMail mail{};
  mail.Server = "127.0.0.1";
  mail.Port = silent->Port();
  mail.MessageFile = messageFile.c_str();
  mail.TimeoutSeconds = 3600;
  mail.Cancel = &cancel;
  std::atomic<bool> returned{false};
  std::thread sender([&] {
    CallSendMail(mail, dir.Path(), callbacks);
    returned = true;
  });
  // The cancel waits for the connection, so that it interrupts the wait for an answer and not a
  // send that has yet to start.
  const bool connected = WaitUntil([&] { return silent->Connected(); });
  cancel = true;
  const bool ended = WaitUntil([&] { return returned.load(); });
  silent.reset();  // refuses the waiting connection, so that a sender deaf to the cancel ends too
  // The join comes before the assertions: a failing ASSERT_TRUE returns from the test, and
  // destroying a thread that is still joinable ends the program.
  sender.join();
  ASSERT_TRUE(connected) << "the sender never connected";
  EXPECT_TRUE(ended) << "the sender went on waiting for the server after the cancel";
  EXPECT_EQ(callbacks.TimeoutCalls, 0);
}

}  // namespace
