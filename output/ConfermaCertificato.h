#pragma once
// The question about an SMTP server certificate the mail library does not trust.

#include <QDateTime>
#include <QStringList>
#include <string>

#include "output/Structsendmail.h"
#include "ui/Parentedmodalform.h"

class QCheckBox;
class QLabel;

namespace ravelo {

class THintBox;
class TPNGButton;

// The serial's bytes as upper-case hexadecimal pairs joined by " - ".
std::string CertificateSerialText(const unsigned char* serial, int length);
// The subject as plain text for the hint box: control characters dropped, at most 200
// characters, and no "<" that could open a formatting tag.
QString DefusedSubject(const char* subject);
// The lines of the hint box; the expiry warning when now lies after the expiry.
QStringList CertificateHintLines(const StructCertificate& certificate, const QDateTime& now);

class TFormConfermaCertificato : public TModalForm {
  Q_OBJECT

 public:
  explicit TFormConfermaCertificato(QWidget* owner = nullptr);

  // True when the user pressed Conferma; remember tells whether "Non chiedermelo più" was ticked.
  // The dialog is gone when this returns.
  bool ShowCertificate(const StructCertificate& certificate, bool& remember);
  void LblVisualizzaCertificatoClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  THintBox* hintBox_;
  QLabel* link_ = nullptr;
  QCheckBox* checkRicorda_;
  TPNGButton* btnConferma_;
  TPNGButton* btnAnnulla_;
  bool remember_ = false;
};

// The answer for the mail library: 2 remember, 1 accept this time, 0 reject; reject also when
// the dialog cannot be created.
TVerifyChoice VerifyCertificateSync(const StructCertificate& certificate);

}  // namespace ravelo
