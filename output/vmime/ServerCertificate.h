#pragma once
// Decides whether the SMTP server's certificate is trusted: first against the system's
// certificates (host name included), then against the one the user remembered for this
// host, and otherwise by asking the user through the program's verify callback.

#include <string>
#include <vector>

#include <vmime/vmime.hpp>

#include "output/Structsendmail.h"

class ServerCertificateVerifier : public vmime::security::cert::certificateVerifier {
 public:
  ServerCertificateVerifier(std::string rememberedPath, std::string tempPath, TVerifyCallback ask, void* user);
  void verify(vmime::shared_ptr<vmime::security::cert::certificateChain> chain, const vmime::string& hostname) override;

 private:
  bool TrustedBySystem(const vmime::shared_ptr<vmime::security::cert::certificateChain>& chain,
                       const std::string& hostname) const;
  bool Remembered(const vmime::security::cert::X509Certificate& certificate, const std::string& hostname) const;
  TVerifyChoice Ask(const vmime::security::cert::X509Certificate& certificate) const;

  std::string RememberedPath, TempPath;
  TVerifyCallback AskUser;
  void* User;
};

// The DER bytes of a certificate and its subject's distinguished name.
std::string CertificateDer(const vmime::security::cert::X509Certificate& certificate);
std::string CertificateSubject(const std::string& der);

// The remembered certificate file: "Host: <name>" then the certificate in PEM.
std::string RememberedCertificateText(const std::string& hostname, const std::string& pem);
