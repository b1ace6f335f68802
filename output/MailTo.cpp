/*
 * Builds a mail with its defaults and lets the user complete it in a modal dialog before it is
 * queued. NewDefaultMail fills in a saved template if there is one, and ComponiMail copies that
 * mail into the fields, shows the dialog and copies the fields back only on confirmation. The
 * confirm button goes through BtnConfermaClick, which checks the addresses, stores the template if
 * asked and only then closes the dialog as accepted. The attachment tree is the single store of
 * the attachment list: the icon view shows the same model, and the paths are read back from its
 * rows.
 */
#include "output/MailTo.h"

#include <QFile>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/ButtonEdit.h"
#include "controls/FlatPanel.h"
#include "controls/Memo.h"
#include "controls/PngButton.h"
#include "foundation/AtomicFile.h"
#include "foundation/Configurazione.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportstring.h"
#include "foundation/SystemError.h"
#include "imaging/Dialogparts.h"
#include "output/Mailmanager.h"
#include "ui/DialogFolders.h"
#include "ui/Help.h"
#include "ui/Suggerimenti.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

// Shared by NewDefaultMail, which reads the template, and BtnConfermaClick, which writes it, so
// the two cannot drift apart.
std::string MailTextPath() { return UserSubFolder("Presets") + "MailText.txt"; }

std::vector<std::string> FileLines(const std::string& path) {
  QFile file(QString::fromStdString(path));
  std::vector<std::string> lines;
  // A file that cannot be opened reads as no lines, which leaves the new mail without a body.
  if (!file.open(QIODevice::ReadOnly)) return lines;
  for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) lines.push_back(line.toStdString());
  // The final line break yields one empty piece after the split, which is no line of the text.
  // "a\r\nb\r\n" splits into "a\r", "b\r" and ""; the last is dropped here and the loop below cuts
  // each "\r", leaving "a" and "b".
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (std::string& line : lines)
    if (!line.empty() && line.back() == '\r') line.pop_back();
  return lines;
}

bool ConfirmDoubtfulAddress(const std::string& address, const std::string& role) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Compilazione campi incompleta"),
                  QString::fromStdString("Il " + role +
                                         " indicato non sembra essere un indirizzo mail valido. Senza un indirizzo mail "
                                         "valido non sar\xC3\xA0 possibile ottenere risposta. Si desidera continuare?"),
                  QMessageBox::Yes | QMessageBox::No);
  // Pressing Enter at once must not accept the doubtful address, so No is the default, and any
  // result but Yes counts as a refusal.
  box.setDefaultButton(QMessageBox::No);
  TranslateBoxButtons(box);
  return box.exec() == QMessageBox::Yes;
}

QLineEdit* Field(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

// A label whose text reads upwards, for the narrow title panels at the dialog's left edge.
class TTurnedLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // The text is laid out lying down and drawn upright, so width and height swap: a hint of 80 x 16
  // becomes 16 x 80.
  QSize sizeHint() const override { return QLabel::sizeHint().transposed(); }
  // The inherited minimum is that of the horizontal text, which would ask for more width than the
  // narrow title panel has.
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The origin moves to the bottom left corner before the turn, so that the text runs upwards
    // inside the widget. After the turn the x axis follows the widget's height, which is why the
    // rectangle below takes height() as its width.
    painter.translate(0, height());
    painter.rotate(-90);
    painter.drawText(QRect(0, 0, height(), width()), Qt::AlignCenter, text());
  }
};

// A title panel holding a turned label, and the part of the dialog it titles at its right.
QHBoxLayout* TitledRow(QWidget* form, const char* name, const char* caption, QLayout* content) {
  auto* panel = new TFlatPanel(form);
  panel->setFixedWidth(22);
  auto* label = new TTurnedLabel(QString::fromUtf8(caption), panel);
  label->setObjectName(name);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  auto* centred = new QVBoxLayout(panel);
  centred->setContentsMargins(0, 0, 0, 0);
  centred->addWidget(label, 0, Qt::AlignCenter);
  auto* row = new QHBoxLayout;
  row->addWidget(panel);
  row->addLayout(content, 1);
  return row;
}

}  // namespace

std::unique_ptr<TStrutturaMail> NewDefaultMail() {
  auto mail = std::make_unique<TStrutturaMail>();
  mail->StatusText = "Mail in attesa di invio";
  // The text file decides for both values: a sender left in the settings is not used while the
  // file is absent. Without a configuration the sender stays empty but the body is still loaded.
  if (QFileInfo::exists(QString::fromStdString(MailTextPath()))) {
    if (const TConfigurazione* config = UserConfig()) mail->From = config->ReadString("EMail", "Mittente", "");
    mail->Body = FileLines(MailTextPath());
  }
  return mail;
}

bool LooksLikeMailAddress(const std::string& text) {
  // The npos test must come first, since npos + 1 wraps to 0 and would pass the comparison. "a@b"
  // gives 2 < 3 and is accepted, "a@" gives 2 < 2 and is refused. It is only a plausibility check:
  // "@b" passes too.
  const size_t at = text.find('@');
  return at != std::string::npos && at + 1 < Trim(text).size();
}

// The division drops the remainder, so 2047 bytes show as "1 KB" and anything below 1024 as "0
// KB".
std::string FileSizeText(int64_t size) { return std::to_string(size / 1024) + " KB"; }

int FileAttributeBits(const QFileInfo& info) {
  // The bits add up: a read-only hidden file gives 32 + 1 + 2 = 35. AddAttachment turns away
  // folders and hidden files before it asks, so the list shows 32 or 33.
  int bits = info.isDir() ? 16 : 32;
  if (!(info.permissions() & QFileDevice::WriteOwner)) bits |= 1;
  if (info.isHidden()) bits |= 2;
  return bits;
}

TFormMailTo::TFormMailTo(QWidget* owner)
    : TModalForm(owner),
      editMittente_(Field(this, "EditS_Mittente")),
      editDestinatario_(Field(this, "EditS_Destinatario")),
      editCC_(Field(this, "EditS_CC")),
      editBCC_(Field(this, "EditS_BCC")),
      editOggetto_(Field(this, "EditS_Oggetto")),
      editMail_(new TMemo(this)),
      listaAllegati_(new QTreeWidget(this)),
      listaIcone_(new QListView(this)),
      checkSalvaMail_(NamedCheck(this, "CheckSalvaMail", "Salva modello mail", false)),
      btnConferma_(DialogButton(this, "BtnConferma", "Conferma", "Mette la mail in coda di invio")),
      btnAnnulla_(DialogButton(this, "BtnAnnulla", "Annulla", "Chiude la finestra senza inviare")),
      btnAggiungi_(DialogButton(this, "BtnAggiungiAllegato", "Aggiungi", "Aggiunge un allegato")),
      btnElimina_(DialogButton(this, "BtnEliminaAllegato", "Elimina", "Toglie l'allegato scelto")) {
  setObjectName("FormMailTo");
  setWindowTitle(QStringLiteral("Invio Mail"));
  editMail_->setObjectName("EditS_Mail");
  listaAllegati_->setObjectName("ListaAllegati");
  listaAllegati_->setRootIsDecorated(false);
  listaAllegati_->setTextElideMode(Qt::ElideMiddle);
  // The column order is relied on by number elsewhere: AddAttachment fills the cells in this
  // order, AttachmentPaths reads the path from column 1, and the widths and the right alignment of
  // the size use the same indexes.
  listaAllegati_->setHeaderLabels({QStringLiteral("Nome"), QStringLiteral("Percorso"), QStringLiteral("Dimensione"),
                                   QStringLiteral("Tipo"), QStringLiteral("Attributi")});
  for (auto [column, width] : {std::pair{0, 250}, {1, 280}, {2, 90}, {3, 140}, {4, 70}})
    listaAllegati_->setColumnWidth(column, width);
  listaAllegati_->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  listaIcone_->setObjectName("ListaIcone");
  // Rows added to or taken from the tree appear here without further work. Only the model is
  // shared: each view keeps its own current item, which RemoveSelectedAttachment has to allow for.
  listaIcone_->setModel(listaAllegati_->model());
  listaIcone_->setResizeMode(QListView::Adjust);
  listaIcone_->setWrapping(true);
  listaIcone_->setEditTriggers(QAbstractItemView::NoEditTriggers);

  auto* viewMenu = new QMenu(this);
  viewMenu->setObjectName("PopupVisualizzaCollegamenti");
  const std::tuple<const char*, const char*, TViewStyle> views[] = {
      {"PopVisLista", "Lista", TViewStyle::List},
      {"PopVisIcone", "Icone", TViewStyle::Icons},
      {"PopVisIconePiccole", "Icone piccole", TViewStyle::SmallIcons},
      {"PopVisDettagli", "Dettagli", TViewStyle::Details}};
  // The actions outlive this loop and the array, so each lambda keeps its own copy of the style.
  for (const auto& [name, caption, style] : views)
    viewMenu->addAction(QString::fromUtf8(caption), this, [this, style = style] { SetViewStyle(style); })
        ->setObjectName(name);
  auto* btnSceltaIcone = new QToolButton(this);
  btnSceltaIcone->setObjectName("BtnSceltaIcone");
  btnSceltaIcone->setText(QStringLiteral("Visualizza"));
  btnSceltaIcone->setToolTip(QStringLiteral("Sceglie come mostrare gli allegati"));
  btnSceltaIcone->setMenu(viewMenu);
  btnSceltaIcone->setPopupMode(QToolButton::InstantPopup);
  btnSceltaIcone->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  auto* btnFastHint = new QToolButton(this);
  btnFastHint->setObjectName("BtnFastHint");
  btnFastHint->setText(QStringLiteral("?"));
  btnFastHint->setToolTip(QStringLiteral("Suggerimenti rapidi"));
  connect(btnFastHint, &QToolButton::clicked, this,
          [btnFastHint] { ShowQuickHint(GetAppSubFolder("Helper") + "FormMailTo.hpr", btnFastHint); });

  // Confirming does not close the dialog by itself; BtnConfermaClick does so once the fields pass,
  // whereas Annulla closes it unchecked.
  connect(btnConferma_, &TPNGButton::clicked, this, [this] { BtnConfermaClick(); });
  connect(btnAnnulla_, &TPNGButton::clicked, this, [this] { done(QDialog::Rejected); });
  connect(btnAggiungi_, &TPNGButton::clicked, this, [this] {
    const QString file = OpenFileName(TDialogPurpose::Attachment, this, QString(),
                                                      QtFileFilter(QStringLiteral("Tutti i files (*.*)|*.*")));
    if (!file.isEmpty()) AddAttachment(file.toStdString());
  });
  connect(btnElimina_, &TPNGButton::clicked, this, [this] { RemoveSelectedAttachment(); });

  auto* fields = new QFormLayout;
  fields->addRow(NamedLabel(this, "LblMittente", "Mittente"), editMittente_);
  fields->addRow(NamedLabel(this, "LblDestinatario", "Destinatario"), editDestinatario_);
  fields->addRow(NamedLabel(this, "LblCC", "CC:"), editCC_);
  fields->addRow(NamedLabel(this, "LblBCC", "BCC:"), editBCC_);
  fields->addRow(NamedLabel(this, "LblOggetto", "Oggetto"), editOggetto_);
  auto* attachmentButtons = new QHBoxLayout;
  attachmentButtons->addWidget(btnAggiungi_);
  attachmentButtons->addWidget(btnElimina_);
  attachmentButtons->addWidget(btnSceltaIcone);
  attachmentButtons->addStretch();
  attachmentButtons->addWidget(btnFastHint);
  auto* text = new QVBoxLayout;
  text->addWidget(editMail_);
  auto* attachments = new QVBoxLayout;
  attachments->addWidget(listaAllegati_);
  attachments->addWidget(listaIcone_);
  attachments->addLayout(attachmentButtons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(TitledRow(this, "TtlIntestazione", "Intestazione", fields));
  // The stretch factors share out spare height 3 to 2 between text and attachments, while the
  // address fields and the bottom rows get none: 500 spare pixels go as about 300 and 200.
  layout->addLayout(TitledRow(this, "TtlTesto", "Testo", text), 3);
  layout->addLayout(TitledRow(this, "TtlAllegati", "Allegati", attachments), 2);
  layout->addWidget(checkSalvaMail_);
  layout->addWidget(CreateButtonBar(this, btnConferma_, btnAnnulla_));
  SetViewStyle(TViewStyle::Details);
  resize(900, 620);
  BindPlacement();
  OfferHelp(this);
}

void TFormMailTo::SetViewStyle(TViewStyle style) {
  // Exactly one of the two views is visible at a time, and RemoveSelectedAttachment uses that to
  // tell which one the user is working in.
  listaAllegati_->setVisible(style == TViewStyle::Details);
  listaIcone_->setVisible(style != TViewStyle::Details);
  listaIcone_->setViewMode(style == TViewStyle::Icons ? QListView::IconMode : QListView::ListMode);
  // List and small icons share the list mode and the 16 pixel icons; they differ only in filling
  // columns downwards or rows across.
  listaIcone_->setFlow(style == TViewStyle::List ? QListView::TopToBottom : QListView::LeftToRight);
  listaIcone_->setIconSize(style == TViewStyle::Icons ? QSize(32, 32) : QSize(16, 16));
  // Icon mode would otherwise let the user drag the items about.
  listaIcone_->setMovement(QListView::Static);
}

void TFormMailTo::RemoveSelectedAttachment() {
  // The current item comes from the view on display, since the hidden one may still point to
  // another row. The row number fits both views because the items are all top level in one model.
  const QModelIndex current =
      listaAllegati_->isVisible() ? listaAllegati_->currentIndex() : listaIcone_->currentIndex();
  // takeTopLevelItem hands the item over to the caller, so it must be deleted here. With nothing
  // chosen the index is invalid and nothing happens.
  if (current.isValid()) delete listaAllegati_->takeTopLevelItem(current.row());
}

void TFormMailTo::showEvent(QShowEvent* event) {
  PrepareDialogShow(this, {btnConferma_, btnAnnulla_});
  SetButtonGlyph(btnAggiungi_, "BtnSomma", 2);
  SetButtonGlyph(btnElimina_, "BtnSottrai", 2);
  // The constructor keeps no member for this button, so it is found by its object name; the name
  // must stay the same in both places.
  SetButtonGlyph(findChild<QToolButton*>("BtnSceltaIcone"), "BtnSceltaIcone", 2);
  TModalForm::showEvent(event);
}

// The mail is changed only on confirmation. Attachments that AddAttachment refuses, such as files
// that no longer exist, get no row and so are missing from the mail once it is confirmed.
bool TFormMailTo::ComponiMail(TStrutturaMail& mail) {
  listaAllegati_->clear();
  for (const std::string& path : mail.Attachments) AddAttachment(path);
  editDestinatario_->setText(QString::fromStdString(mail.To));
  editMittente_->setText(QString::fromStdString(mail.From));
  if (!mail.Body.empty()) {
    QStringList lines;
    for (const std::string& line : mail.Body) lines << QString::fromStdString(line);
    editMail_->setPlainText(lines.join('\n'));
  }
  checkSalvaMail_->setChecked(false);
  bool confirmed = false;
  // The fields must be read inside this callback, because the dialog no longer exists afterwards.
  // The outcome goes into a local variable, which can still be returned then.
  ShowModalThen([&](int result) {
    if (result != QDialog::Accepted) return;
    confirmed = true;
    mail.From = editMittente_->text().toStdString();
    mail.To = editDestinatario_->text().toStdString();
    mail.Cc = editCC_->text().toStdString();
    mail.Bcc = editBCC_->text().toStdString();
    mail.Subject = editOggetto_->text().toStdString();
    mail.Attachments = AttachmentPaths();
    mail.Body.clear();
    // Each element is one line without its break, as WriteMessageFile adds the break itself. An
    // empty text gives one empty line, not an empty body.
    for (const QString& line : editMail_->toPlainText().split('\n')) mail.Body.push_back(line.toStdString());
  });
  return confirmed;
}

bool TFormMailTo::AddAttachment(const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  // Checked before the row is made, so a refused path leaves the list unchanged. A path added
  // twice is not detected and gets two rows.
  if (!info.isFile() || info.isHidden()) return false;
  auto* item = new QTreeWidgetItem(listaAllegati_,
                                   {info.fileName(), info.absoluteFilePath(),
                                    QString::fromStdString(FileSizeText(info.size())),
                                    QMimeDatabase().mimeTypeForFile(info).comment(),
                                    QString::number(FileAttributeBits(info))});
  item->setIcon(0, QFileIconProvider().icon(info));
  item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  item->setToolTip(0, info.absoluteFilePath());
  item->setToolTip(1, info.absoluteFilePath());
  const int width = listaAllegati_->columnWidth(0);  // names are not cut; long paths lose their middle
  listaAllegati_->resizeColumnToContents(0);
  // Fitting to the contents may also narrow the column, so the former width is the lower limit: at
  // 250, names needing 180 leave it at 250 and names needing 320 widen it to 320.
  listaAllegati_->setColumnWidth(0, std::max(width, listaAllegati_->columnWidth(0)));
  return true;
}

std::vector<std::string> TFormMailTo::AttachmentPaths() const {
  std::vector<std::string> paths;
  for (int i = 0; i < listaAllegati_->topLevelItemCount(); ++i)
    paths.push_back(listaAllegati_->topLevelItem(i)->text(1).toStdString());
  return paths;
}

// Stops at the first field that fails, so the user sees one message at a time. A doubtful sender
// may be kept after a question, as it only costs the replies; a doubtful receiver is refused
// outright.
bool TFormMailTo::CheckMailFields() {
  const std::string sender = editMittente_->text().toStdString(), receiver = editDestinatario_->text().toStdString();
  if (Trim(sender).empty()) {
    ShowKeyedErrorTitled("MsgErr.MissingSender", "E' necessario indicare un mittente", "Errore compilazione campi");
    return false;
  }
  if (!LooksLikeMailAddress(sender) && !ConfirmDoubtfulAddress(sender, "mittente")) return false;
  if (Trim(receiver).empty()) {
    ShowKeyedErrorTitled("MsgErr.MissingReceiver", "E' necessario indicare un destinatario", "Errore compilazione campi");
    return false;
  }
  if (!LooksLikeMailAddress(receiver)) {
    ShowKeyedError("MsgErr.ReceiverIsNotEmail", "Il destinatario indicato non sembra essere un indirizzo mail valido.");
    return false;
  }
  return true;
}

void TFormMailTo::BtnConfermaClick() {
  if (!CheckMailFields()) return;
  if (checkSalvaMail_->isChecked()) {
    // Sender and text are stored in two places, and NewDefaultMail puts them together again for
    // the next mail.
    if (TConfigurazione* config = UserConfig()) config->WriteString("EMail", "Mittente", editMittente_->text().toStdString());
    TAtomicFileWriter writer(MailTextPath());
    // The memo separates lines with "\n" and the file ends each with "\r\n": "a\nb" is written as
    // "a\r\nb\r\n", which FileLines turns back into two lines. Commit is tried only after a
    // successful write.
    if (!writer.Write(editMail_->toPlainText().replace('\n', QStringLiteral("\r\n")).toStdString() + "\r\n") ||
        !writer.Commit()) {
      // errno is copied first, since the translation and message calls below may change it.
      const int code = errno;
      ShowAppError(TranslateFormat("Messages.CannotSaveFile", "Impossibile salvare il file '{0}'. {1}",
                                   {MailTextPath(), SystemErrorText(code)}));
    }
  }
  // Reached even when the template could not be saved: that error is reported but does not hold
  // back the mail.
  done(QDialog::Accepted);
}

TFormMailTo* CreateMailToForm() { return CreateForm<TFormMailTo>(); }

}  // namespace ravelo
