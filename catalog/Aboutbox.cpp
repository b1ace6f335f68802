/*
 * Builds the about box and runs its credits, which scroll upward in a loop. The form's constructor
 * lays out the frames, labels and buttons with their Italian texts; each show then translates
 * them, sets the button glyphs, and hands fresh credit lines to the scrolling panel before
 * starting it. From there the panel's timer drives everything: a tick moves one shared offset, and
 * the repaint it asks for places the lines by that offset. Links and flat buttons pass their
 * addresses to the desktop.
 */
#include "catalog/Aboutbox.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "catalog/Formparts.h"
#include "foundation/ProductInfo.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "platform/DesktopOpener.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportlanguage.h"

namespace ravelo {

namespace {

// The size is passed along because a string_view need not end in a zero byte.
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A link label: blue underlined text with the hand cursor, opened by the desktop on a click.
QLabel* UrlLabel(QWidget* parent, const char* name, const QString& caption, const QString& link) {
  // Both texts are escaped, so a quote or an ampersand in them cannot break the markup. The
  // two-argument arg fills both places in one pass, so a "%2" inside the link would stay as it is.
  auto* label = NamedLabel(parent, name, QStringLiteral("<a href=\"%1\">%2</a>").arg(link.toHtmlEscaped(), caption.toHtmlEscaped()));
  label->setTextFormat(Qt::RichText);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  label->setCursor(Qt::PointingHandCursor);
  // The label does not open links by itself, since setOpenExternalLinks stays off; that is why
  // linkActivated fires and hands the link's target to the lambda.
  QObject::connect(label, &QLabel::linkActivated, label,
                   [](const QString& target) { platform::OpenWithDesktop(target.toStdString()); });
  return label;
}

// The button starts with an empty caption and no picture; FormShow gives it its glyph.
QToolButton* FlatButton(QWidget* parent, const char* name, const QString& hint) {
  QToolButton* button = NamedToolButton(parent, name, QString(), hint);
  button->setFixedSize(26, 25);
  return button;
}

}  // namespace

TSecretPanel::TSecretPanel(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
  // One step every 40 ms makes about 25 pixels a second.
  timer_->setInterval(40);
  connect(timer_, &QTimer::timeout, this, &TSecretPanel::Step);
}

// The new lines start again below the bottom edge. The timer is left as it was, so a stopped panel
// stays still until SetActive.
void TSecretPanel::SetLines(const QStringList& lines) {
  lines_ = lines;
  offset_ = 0;
  update();
}

bool TSecretPanel::Active() const { return timer_->isActive(); }

// Stopping keeps the offset, so a later start goes on from the same place.
void TSecretPanel::SetActive(bool active) {
  if (active)
    timer_->start();
  else
    timer_->stop();
}

void TSecretPanel::Step() {
  // One round is the panel's height plus the height of the text, the way from just below the
  // bottom edge to just above the top. With a height of 89 and eight lines of 16 pixels, that is
  // 89 + 128 = 217 steps, or roughly 8.7 seconds.
  const int total = height() + fontMetrics().height() * static_cast<int>(lines_.size());
  // The test keeps the remainder from dividing by zero when the panel has neither height nor
  // lines.
  offset_ = total > 0 ? (offset_ + 1) % total : 0;
  update();
}

void TSecretPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int lineHeight = fontMetrics().height();
  // At offset 0 the first line begins right at the bottom edge, out of sight; at an offset equal
  // to the height it has reached the top. Lines outside the panel are clipped by the painter.
  int y = height() - offset_;
  for (const QString& line : lines_) {
    painter.drawText(QRect(0, y, width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter, line);
    y += lineHeight;
  }
}

// The empty strings are blank lines, which take a full line's height when painted. The file's date
// is read at each call.
QStringList AboutCredits(const std::string& programFile) {
  return {Q(kProductWord),
          Q(Translate("Messages.Versione", "Versione") + " " + std::string(kVersion)),
          QString(),
          Q(Translate("Messages.UltimaModifica", "Ultima Modifica")),
          Q(FileDateTimeText(programFile)),
          QString(),
          QStringLiteral("Morvanta web site"),
          Q(kMakerWebSite)};
}

TFormAboutBox::TFormAboutBox(QWidget* owner) : TModalForm(owner) {
  setObjectName("FormAboutBox");
  setWindowTitle(QStringLiteral("Autore"));

  auto* panel1 = NamedFrame(this, "Panel1");
  auto* panel4 = NamedFrame(panel1, "Panel4");
  panel4->setFixedHeight(99);
  auto* panel2 = NamedFrame(panel4, "Panel2");
  panel2->setFixedSize(140, 89);
  panel2->setFrameShape(QFrame::StyledPanel);
  auto* image1 = NamedLabel(panel2, "Image1", QString());
  image1->setAlignment(Qt::AlignCenter);
  image1->setPixmap(GetPngImage("Logo"));
  (new QVBoxLayout(panel2))->addWidget(image1);
  crediti_ = new TSecretPanel(panel4);
  crediti_->setObjectName("Crediti");
  crediti_->setFixedSize(140, 89);
  auto* row4 = new QHBoxLayout(panel4);
  row4->addWidget(panel2);
  row4->addWidget(crediti_);

  auto* panel6 = NamedFrame(panel1, "Panel6");
  panel6->setFixedHeight(37);
  btnWWW_ = FlatButton(panel6, "BtnWWW", QStringLiteral("Visita il sito  web di Ravelo"));
  btnForum_ = FlatButton(panel6, "BtnForum", QStringLiteral("Visita il forum di Morvanta"));
  btnFacebook_ = FlatButton(panel6, "BtnFacebook", QStringLiteral("Visita la pagina facebook di Ravelo"));
  auto* row6 = new QHBoxLayout(panel6);
  // The stretches on both sides keep the three buttons centred.
  row6->addStretch();
  for (QToolButton* b : {btnWWW_, btnForum_, btnFacebook_}) row6->addWidget(b);
  row6->addStretch();
  connect(btnWWW_, &QToolButton::clicked, this, &TFormAboutBox::BtnWWWClick);
  connect(btnForum_, &QToolButton::clicked, this, &TFormAboutBox::BtnForumClick);
  connect(btnFacebook_, &QToolButton::clicked, this, &TFormAboutBox::BtnFacebookClick);

  auto* panel5 = NamedFrame(panel1, "Panel5");
  auto* column5 = new QVBoxLayout(panel5);
  column5->addWidget(NamedLabel(panel5, "Label1", QStringLiteral("Per eventuali segnalazioni scrivere a:")));
  column5->addWidget(UrlLabel(panel5, "IndirizzoWeb", Q(kContactAddress), "mailto:" + Q(kContactAddress)));
  column5->addWidget(NamedLabel(panel5, "Label2",
                           QStringLiteral("Se si desidera fare una donazione, fare riferimento\r\n"
                                          "all'indirizzo web sotto riportato, cliccando sull'icona \r\n"
                                          "'Donate', in baso a sinistra nella pagina visualizzata.")));
  column5->addWidget(UrlLabel(panel5, "URLLabel1", Q(kProductWebPage), Q(kProductWebPage)));
  column5->addStretch();

  auto* column1 = new QVBoxLayout(panel1);
  column1->setContentsMargins(0, 0, 0, 0);
  column1->addWidget(panel4);
  column1->addWidget(panel6);
  // The other two panels have fixed heights, so this one takes all the spare height.
  column1->addWidget(panel5, 1);

  auto* panel3 = NamedFrame(this, "Panel3");
  panel3->setFixedHeight(33);
  okButton_ = new QPushButton(QStringLiteral("OK"), panel3);
  okButton_->setObjectName("OKButton");
  // Enter presses this button while no other push button has the focus.
  okButton_->setDefault(true);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
  auto* row3 = new QHBoxLayout(panel3);
  row3->setContentsMargins(0, 0, 0, 0);
  row3->addStretch();
  row3->addWidget(okButton_);
  row3->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel1, 1);
  layout->addWidget(panel3);
  // 299 x 304, or larger where the fonts need it (the layout's minimum).
  resize(299, 304);
  BindPlacement();
}

TFormAboutBox* TFormAboutBox::Create() { return CreateForm<TFormAboutBox>(); }

// The texts, glyphs and credits are set before the base class handles the event.
void TFormAboutBox::showEvent(QShowEvent* event) {
  FormShow();
  TModalForm::showEvent(event);
}

void TFormAboutBox::FormShow() {
  // With no language set, the Italian texts from the constructor stay.
  if (!ProgramSettings.Lingua.empty()) TranslateForm(this, ProgramSettings.Lingua);
  SetButtonGlyph(btnWWW_, "BtnWWW", 1);
  SetButtonGlyph(btnForum_, "BtnForum", 1);
  SetButtonGlyph(btnFacebook_, "BtnFacebook", 1);
  crediti_->SetLines(AboutCredits(QCoreApplication::applicationFilePath().toStdString()));
  crediti_->SetActive(true);
}

void TFormAboutBox::BtnWWWClick() { platform::OpenWithDesktop(std::string(kProductWebPage)); }

void TFormAboutBox::BtnForumClick() { platform::OpenWithDesktop(std::string(kMakerForum)); }

void TFormAboutBox::BtnFacebookClick() { platform::OpenWithDesktop(std::string(kProductFacebookPage)); }

}  // namespace ravelo
