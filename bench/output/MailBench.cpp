// Sending a mail with a 50 MB attachment to a local SMTP server through the mail library.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "tests/output/MailTestSupport.h"

using namespace ravelo::test;

// Each run passes the same message and attachment to CallSendMail, so the setup above the loop
// stays out of the measured time. An empty result string means success; other text becomes the
// benchmark's error.
static void BM_SendMail50MB(benchmark::State& state) {
  int argc = 1;
  char name[] = "bench_mail";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  constexpr size_t kSize = 50u << 20;
  TempDir dir;
  const std::string message = dir.Write("Mail.eml",
                                        "From: mario@prova.it\r\nTo: anna@prova.it\r\nSubject: Grande\r\n\r\nAllegato\r\n");
  std::string bytes(kSize, '\0');
  // Bits 13 to 20 of the product become the byte, so index 0 gives 0x00 and index 1 gives 0xBB;
  // the pattern repeats only after 2 MiB.
  for (size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  const std::string attachment = dir.Write("Vedar_grande.ZIP", bytes);
  bytes.clear();
  SmtpServer server({}, {}, false);
  // The item holds a bare pointer into attachment, and mail points at the item, so both must
  // outlive the loop.
  const StructAttachment item{attachment.c_str(), "", "Vedar_grande.ZIP"};
  StructSendMail mail = LocalMail(server, message, false);
  mail.Attachments = &item;
  mail.AttachmentCount = 1;
  MailCallbacks callbacks;
  for (auto _ : state) {
    const std::string result = CallSendMail(mail, dir.Path(), callbacks);
    if (!result.empty()) state.SkipWithError(result.c_str());
  }
  // Counts the raw attachment size alone, without the message text or any encoding overhead.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_SendMail50MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
