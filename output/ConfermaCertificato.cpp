/*
 * Shows the user a mail server's certificate and turns the answer into the value the mail library
 * expects. VerifyCertificateSync creates the form and calls ShowCertificate, which fills the hint
 * box from CertificateHintLines and waits for the modal result. The hint box reads formatting
 * tags, so the subject, which comes from the server, passes through DefusedSubject before it is
 * put into a line. Every way out other than Conferma counts as a rejection.
 */
#include "output/ConfermaCertificato.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>
#include <cstdio>

#include "controls/HintBox.h"
#include "controls/PngButton.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Dialogparts.h"
#include "output/Mailmanager.h"
#include "platform/DesktopOpener.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

constexpr int kSubjectLimit = 200;

QDateTime Moment(int year, int month, int day, int hour, int minute, int second) {
  // The fields are read as UTC and converted to the user's zone, so the day can change: 31
  // December 23:30 becomes 1 January 00:30 at UTC+1.
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC).toLocalTime();
}

std::string DateText(const QDate& date) { return QLocale::system().toString(date, QLocale::ShortFormat).toStdString(); }
std::string TimeText(const QTime& time) { return QLocale::system().toString(time, QLocale::LongFormat).toStdString(); }

}  // namespace

std::string CertificateSerialText(const unsigned char* serial, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) {
    char pair[3];
    // Two digits and the terminator fill the three chars exactly. The bytes 0x0A and 0xFF give "0A
    // - FF"; a length of 0 gives an empty text.
    std::snprintf(pair, sizeof pair, "%02X", serial[i]);
    text += (i ? " - " : "") + std::string(pair);
  }
  return text;
}

QString DefusedSubject(const char* subject) {
  QString text;
  for (const QChar c : QString::fromUtf8(subject ? subject : "")) {
    // Dropping control characters, line breaks among them, keeps the subject from starting lines
    // of its own in the box.
    if (c.category() == QChar::Other_Control) continue;
    // The test comes before the append, so the ellipsis appears only when something is really cut:
    // 200 plain characters stay whole, a 201st is replaced by it. The size is that of the output,
    // so a "<" counts twice because of its joiner.
    if (text.size() >= kSubjectLimit) {
      text += QChar(0x2026);
      break;
    }
    text += c;
    if (c == '<') text += QChar(0x2060);  // a word joiner: shown as typed, never taken for a tag
  }
  return text;
}

QStringList CertificateHintLines(const StructCertificate& c, const QDateTime& now) {
  const QDateTime issue = Moment(c.IssueYear, c.IssueMonth, c.IssueDay, c.IssueHour, c.IssueMinute, c.IssueSecond);
  const QDateTime expiry = Moment(c.ExpiryYear, c.ExpiryMonth, c.ExpiryDay, c.ExpiryHour, c.ExpiryMinute, c.ExpirySecond);
  const auto line = [](const std::string& text) { return QString::fromStdString(text); };
  QStringList lines;
  lines << line(TranslateFormat("Messages.Certificato1", "Il server ha risposto con un certificato <b>{0}</b>.",
                                {DefusedSubject(c.Subject).toStdString()}))
        << QString()
        << line(TranslateFormat("Messages.Certificato2", "<b>Data rilascio:</b> {0} {1}",
                                {DateText(issue.date()), TimeText(issue.time())}))
        << line(TranslateFormat("Messages.Certificato3", "<b>Data fine validit\xC3\xA0:</b> {0}",
                                {DateText(expiry.date()) + " " + TimeText(expiry.time())}))
        << line(TranslateFormat("Messages.Certificato4", "<b>Seriale:</b> {0}",
                                {CertificateSerialText(c.Serial, c.SerialLength)}))
        << QString();
  // Both values are compared as points in time, so the conversion to local time does not affect
  // the result. At the exact second of expiry there is no warning yet.
  if (now > expiry)
    lines << line(Translate("Messages.Certificato5", "<b>ATTENZIONE!</b> Il certificato risulta essere scaduto."))
          << QString();
  lines << line(Translate("Messages.Certificato6",
                          "Premere <b>Conferma</b> per accettare il certicato, <b>Annulla</b> per annullare l'operazione"));
  return lines;
}

TFormConfermaCertificato::TFormConfermaCertificato(QWidget* owner)
    : TModalForm(owner),
      hintBox_(new THintBox(this)),
      checkRicorda_(NamedCheck(this, "CheckRicorda", "Non chiedermelo pi\xC3\xB9", false)),
      btnConferma_(DialogButton(this, "BtnConferma", "Conferma", "Accetta il certificato")),
      btnAnnulla_(DialogButton(this, "BtnAnnulla", "Annulla", "Rifiuta il certificato")) {
  setObjectName("FormConfermaCertificato");
  setWindowTitle(QStringLiteral("Conferma certificato"));
  hintBox_->setObjectName("HintBox");
  link_ = NamedLabel(this, "LblVisualizzaCertificato", "Visualizza certificato");
  connect(link_, &QLabel::linkActivated, this, [this] { LblVisualizzaCertificatoClick(); });
  connect(btnConferma_, &TPNGButton::clicked, this, [this] {
    // The tick is read only on this path, so after Annulla or a closed window remember_ keeps the
    // false set by ShowCertificate.
    remember_ = checkRicorda_->isChecked();
    done(QDialog::Accepted);
  });
  connect(btnAnnulla_, &TPNGButton::clicked, this, [this] { done(QDialog::Rejected); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(hintBox_, 1);
  layout->addWidget(link_, 0, Qt::AlignLeft);
  layout->addWidget(checkRicorda_);
  layout->addWidget(CreateButtonBar(this, btnConferma_, btnAnnulla_));
  resize(480, 300);
  BindPlacement();
}

void TFormConfermaCertificato::showEvent(QShowEvent* event) {
  PrepareDialogShow(this, {btnConferma_, btnAnnulla_});
  // The translation puts in the caption alone; the label shows it as a link.
  if (!link_->text().startsWith(QStringLiteral("<a ")))
    link_->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(link_->text().toHtmlEscaped()));
  TModalForm::showEvent(event);
  btnAnnulla_->setFocus();  // Enter rejects
}

bool TFormConfermaCertificato::ShowCertificate(const StructCertificate& certificate, bool& remember) {
  hintBox_->SetLines(CertificateHintLines(certificate, QDateTime::currentDateTime()));
  bool accepted = false;
  remember_ = false;
  // Both results go into variables outside the form, because its members can no longer be read
  // once this call returns.
  ShowModalThen([&](int result) {
    accepted = result == QDialog::Accepted;
    remember = accepted && remember_;
  });
  return accepted;
}

void TFormConfermaCertificato::LblVisualizzaCertificatoClick() {
  const std::string path = TMailManager::TempCertificatePath();
  // The certificate must already lie in the temporary file for the link to work. A missing file
  // and a desktop without a suitable application get separate messages, and in either case the
  // question stays open.
  if (!QFileInfo::exists(QString::fromStdString(path)))
    ShowAppError(TranslateFormat("Messages.CannotLoadFile", "Errore durante il caricamento del file '{0}'.", {path}));
  else if (!platform::OpenWithDesktop(path))
    ShowAppError(TranslateFormat("Messages.CertificatoNonVisualizzabile",
                                 "Nessuna applicazione pu\xC3\xB2 mostrare il certificato {0}.", {path}));
}

TVerifyChoice VerifyCertificateSync(const StructCertificate& certificate) {
  TFormConfermaCertificato* form = CreateForm<TFormConfermaCertificato>();
  if (!form) return vcReject;
  bool remember = false;
  const bool accepted = form->ShowCertificate(certificate, remember);
  // remember is true only together with accepted, so it can be tested first; the other order would
  // never reach vcAcceptAndRemember.
  return remember ? vcAcceptAndRemember : accepted ? vcAcceptOnce : vcReject;
}

}  // namespace ravelo
