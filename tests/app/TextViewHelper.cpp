// A Qt window for the scrolling-capture tests, run as a program of its own: an address field
// above a text control, the focus in the field. "view": a read-only text view of `lines`
// numbered lines shown from line `top` (1 = the first). "typing": a command line that takes
// every key as text, as a shell does, and never scrolls. It prints its window id, "page <n>"
// (the lines a page holds), then "top <n>" whenever the view's first line changes, "key" for
// each Page Down the control gets and "field <text>" when the field's text changes.
//
// text_view_helper x y width height view|typing lines top
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

namespace {

void Say(const QString& text) {
  std::printf("%s\n", qPrintable(text));
  std::fflush(stdout);
}

// A read-only view without a caret, as a browser's page or a pager: Ctrl+Home goes to the top,
// Page Down a page, Up a line, the wheel three lines.
class Viewer : public QPlainTextEdit {
 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Home && event->modifiers() == Qt::ControlModifier)
      verticalScrollBar()->setValue(0);
    else
      QPlainTextEdit::keyPressEvent(event);
  }
};

class CommandLine : public QPlainTextEdit {
 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_PageDown) Say("key");
    if (event->key() == Qt::Key_Control) return;
    // What a terminal sends for the key, written where the caret is.
    moveCursor(QTextCursor::End);
    insertPlainText(event->key() == Qt::Key_PageDown ? "^[[6~" : event->key() == Qt::Key_PageUp ? "^[[5~" : "?");
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 8) return 2;
  const bool typing = QString(argv[5]) == "typing";
  const int lines = QString(argv[6]).toInt(), top = QString(argv[7]).toInt();
  QWidget window;
  window.setWindowTitle("TextViewHelper");
  window.setGeometry(QString(argv[1]).toInt(), QString(argv[2]).toInt(), QString(argv[3]).toInt(),
                     QString(argv[4]).toInt());
  auto* layout = new QVBoxLayout(&window);
  auto* field = new QLineEdit("https://example.org/", &window);
  QPlainTextEdit* text = typing ? static_cast<QPlainTextEdit*>(new CommandLine) : new Viewer;
  layout->addWidget(field);
  layout->addWidget(text);
  QString content;
  if (typing) {
    content = "user@host:~$ ";
  } else {
    for (int i = 1; i <= lines; ++i) content += QString("Line %1 %2\n").arg(i, 4, 10, QChar('0')).arg(QString(i % 40, '='));
    content.chop(1);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
  }
  text->setPlainText(content);
  QObject::connect(field, &QLineEdit::textChanged, [](const QString& t) { Say("field " + t); });
  window.show();
  field->setFocus();
  QTimer watch;
  int shown = -1;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const int value = text->verticalScrollBar()->value();
    if (value != shown) Say(QString("top %1").arg(value + 1));
    shown = value;
  });
  QTimer::singleShot(100, [&] {
    QScrollBar* bar = text->verticalScrollBar();
    bar->setValue(top - 1);
    Say(QString::number(window.winId()));
    Say(QString("page %1").arg(bar->pageStep()));
    watch.start(5);
  });
  return app.exec();
}
