/*
 * Settles whether a TLS connection to the mail server may go on: verify returns to accept the
 * certificate and throws to refuse it. Two files carry its state: TempPath receives the
 * certificate in question before the user is asked, and RememberedPath holds a single host with
 * its certificate, so remembering another replaces it. PEM is the form in the files, while
 * comparisons and the subject text work on DER bytes.
 */
#include "output/vmime/ServerCertificate.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <gnutls/x509.h>

namespace cert = vmime::security::cert;

namespace {

constexpr const char* kSystemCertificates = "/etc/ssl/certs/ca-certificates.crt";
constexpr const char* kHostPrefix = "Host: ";

// A file that is missing or cannot be read gives empty text, which the callers treat as holding no
// certificates.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  return text.str();
}

// Replaces the file whole: the text goes to a temporary file beside it, named as the program's
// own writer names its temporary files (this library links none of the program's), so that the
// program's next start removes it from the user data folder if a kill leaves it there.
void WriteText(const std::string& path, const std::string& text) {
  std::string temporary = path + ".ravelo-tmp-XXXXXX";
  // Creates the file under a unique name, readable by its owner only. It lies in the same folder
  // as the target because rename can replace a file in one step only within a file system.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  bool written = fd >= 0;
  for (std::size_t done = 0; written && done < text.size();) {
    // write may take just part of the text or be interrupted by a signal; both times the loop
    // resumes at done. Any other error ends it.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    written = n > 0 || (n < 0 && errno == EINTR);
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  // The data must be on the disk before the rename, or a power cut could leave the final name on
  // an incomplete file.
  written = written && ::fsync(fd) == 0;
  // close stands first in the expression so that it runs even after a failed write; the other way
  // round the descriptor would stay open.
  if (fd >= 0) written = ::close(fd) == 0 && written;
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    // Saved first, because unlink may change errno.
    const int code = errno;
    if (fd >= 0) ::unlink(temporary.c_str());
    throw cert::certificateException("Cannot create file \"" + path + "\". " + std::strerror(code));
  }
}

// Every certificate of a PEM bundle; blocks that do not parse are skipped.
std::vector<vmime::shared_ptr<cert::X509Certificate>> ImportPemBundle(const std::string& text) {
  static const std::string kEnd = "-----END CERTIFICATE-----";
  std::vector<vmime::shared_ptr<cert::X509Certificate>> certificates;
  size_t pos = 0;
  while ((pos = text.find("-----BEGIN CERTIFICATE-----", pos)) != std::string::npos) {
    const size_t end = text.find(kEnd, pos);
    // A block that has a beginning but no end stops the search; the certificates found so far are
    // still returned.
    if (end == std::string::npos) break;
    const std::string block = text.substr(pos, end + kEnd.size() - pos);
    if (auto certificate = cert::X509Certificate::import(reinterpret_cast<const vmime::byte_t*>(block.data()), block.size()))
      certificates.push_back(certificate);
    pos = end + kEnd.size();
  }
  return certificates;
}

std::string Written(const cert::X509Certificate& certificate, cert::X509Certificate::Format format) {
  std::ostringstream out;
  vmime::utility::outputStreamAdapter adapter(out);
  certificate.write(adapter, format);
  return out.str();
}

// Fills six consecutive numbers from year to second, in UTC. StructCertificate must therefore keep
// its Issue and Expiry fields in this order.
void SetMoment(const vmime::datetime& moment, int32_t* fields) {
  const vmime::datetime utc = vmime::utility::datetimeUtils::toUniversalTime(moment);
  fields[0] = utc.getYear(); fields[1] = utc.getMonth(); fields[2] = utc.getDay();
  fields[3] = utc.getHour(); fields[4] = utc.getMinute(); fields[5] = utc.getSecond();
}

}  // namespace

std::string CertificateDer(const cert::X509Certificate& certificate) {
  return Written(certificate, cert::X509Certificate::FORMAT_DER);
}

// Gives an empty text when the bytes cannot be parsed or the name cannot be read.
std::string CertificateSubject(const std::string& der) {
  gnutls_x509_crt_t crt = nullptr;
  std::string subject;
  if (gnutls_x509_crt_init(&crt) != GNUTLS_E_SUCCESS) return subject;
  const gnutls_datum_t data{reinterpret_cast<unsigned char*>(const_cast<char*>(der.data())),
                            static_cast<unsigned>(der.size())};
  gnutls_datum_t dn{};
  // On success gnutls allocates dn.data, which the caller has to release with gnutls_free.
  if (gnutls_x509_crt_import(crt, &data, GNUTLS_X509_FMT_DER) == GNUTLS_E_SUCCESS &&
      gnutls_x509_crt_get_dn3(crt, &dn, 0) == GNUTLS_E_SUCCESS) {
    subject.assign(reinterpret_cast<const char*>(dn.data), dn.size);
    gnutls_free(dn.data);
  }
  gnutls_x509_crt_deinit(crt);
  return subject;
}

// Remembered looks for exactly this first line, so the two must change together.
std::string RememberedCertificateText(const std::string& hostname, const std::string& pem) {
  return kHostPrefix + hostname + "\n" + pem;
}

ServerCertificateVerifier::ServerCertificateVerifier(std::string rememberedPath, std::string tempPath,
                                                     TVerifyCallback ask, void* user)
    : RememberedPath(std::move(rememberedPath)), TempPath(std::move(tempPath)), AskUser(ask), User(user) {}

void ServerCertificateVerifier::verify(vmime::shared_ptr<cert::certificateChain> chain, const vmime::string& hostname) {
  if (TrustedBySystem(chain, hostname)) return;
  // The first certificate in the chain is the server's own; the ones after it belong to issuers.
  const auto server = vmime::dynamicCast<cert::X509Certificate>(chain->getAt(0));
  if (!server) throw cert::unsupportedCertificateTypeException(chain->getAt(0)->getType());
  if (Remembered(*server, hostname)) return;
  // Written before the question, so the file is already there while the callback runs. It is not
  // removed afterwards.
  WriteText(TempPath, Written(*server, cert::X509Certificate::FORMAT_PEM));
  const TVerifyChoice choice = Ask(*server);
  // Accepting once stores nothing in RememberedPath, so the next connection asks again. Any value
  // other than the two accepting ones refuses the connection.
  if (choice == vcAcceptAndRemember)
    WriteText(RememberedPath, RememberedCertificateText(hostname, Written(*server, cert::X509Certificate::FORMAT_PEM)));
  else if (choice != vcAcceptOnce)
    throw cert::certificateException("The server certificate was rejected");
}

bool ServerCertificateVerifier::TrustedBySystem(const vmime::shared_ptr<cert::certificateChain>& chain,
                                                const std::string& hostname) const {
  // Loaded once per process, so later changes to the system's bundle count only after a restart.
  // If the bundle is missing, the list is empty and the decision falls to the remembered
  // certificate or the user.
  static const auto roots = ImportPemBundle(ReadText(kSystemCertificates));
  cert::defaultCertificateVerifier system;
  system.setX509RootCAs(roots);
  try {
    system.verify(chain, hostname);
    return true;
  } catch (const cert::certificateException&) {
    return false;
  }
}

bool ServerCertificateVerifier::Remembered(const cert::X509Certificate& certificate, const std::string& hostname) const {
  const std::string text = ReadText(RememberedPath);
  // The match must begin at the very start of the file, and the line feed belongs to it: a stored
  // "mail.example.org" does not pass for "mail.example".
  if (text.rfind(kHostPrefix + hostname + "\n", 0) != 0) return false;
  const auto stored = ImportPemBundle(text);
  // Exactly one readable certificate must be stored, and it must equal the server's byte for byte;
  // a renewed certificate leads to a new question.
  return stored.size() == 1 && CertificateDer(*stored[0]) == CertificateDer(certificate);
}

TVerifyChoice ServerCertificateVerifier::Ask(const cert::X509Certificate& certificate) const {
  // Without a callback nobody can accept, so the answer is no.
  if (!AskUser) return vcReject;
  const std::string subject = CertificateSubject(CertificateDer(certificate));
  const vmime::byteArray serial = certificate.getSerialNumber();
  StructCertificate info{};
  SetMoment(certificate.getActivationDate(), &info.IssueYear);
  SetMoment(certificate.getExpirationDate(), &info.ExpiryYear);
  // info only points into serial and subject, which live until this method returns; the callback
  // must copy whatever it wants to keep.
  info.Serial = serial.data();
  info.SerialLength = static_cast<int32_t>(serial.size());
  info.Subject = subject.c_str();
  return AskUser(&info, User);
}
