// Another program's window for the scrolling-capture tests, run as a program of its own: an
// address field with the focus above a stock Qt text view or a web page of links, as a user has
// them. "readonly" and "editable": a QPlainTextEdit of `count` numbered lines, its first line
// shown `top` (1 = the first line), in the editable one the caret on that line; "alike": the
// read-only one with lines that look alike ("line 0001 of 400"); "docked": the read-only one in a
// QMainWindow beside a QDockWidget list at its left that does not scroll; "splitter": the
// read-only one in a QSplitter right of a pane of notes that does not scroll, line n on the colour
// (n mod 256, n / 256, 0xA5). "frozen": a table of `count` rows whose first column stands over it
// in a table of its own kept in step (AddFrozenTable). "links": a web page of `count` bands of 30
// pixels, band n coloured (n mod 256, n / 256, 0xA5) with a link, scrolled `top` pixels down.
// "button": a push button "Delete everything" filling the window below the field. "form": a
// QScrollArea of `count` rows of fields (AddForm).
// It prints its window id, "step <pixels>" (the pixels one line moves the view; for the page and
// the button 1), then "top <n>" whenever the view's first line or the page's offset changes (the
// button: "top 1" once; the form and the table: its scroll bar's value), "field <text>" when the
// field's text changes, "url <url>" when the page goes elsewhere, "caret <line>" when the caret
// moves to another line, "pressed" when the button is pressed and "escape" when any of its widgets
// gets the Escape key. The splitter and the table print "probe <x>" too: a column of the window
// where each line or row shows its colour alone.
//
// scroll_views_helper x y width height readonly|editable|alike|docked|splitter|frozen|links|button|form count top
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWidget>
#include <cstdio>
#include <vector>

namespace {

void Say(const QString& text) {
  std::printf("%s\n", qPrintable(text));
  std::fflush(stdout);
}

QString LinksPage(int count) {
  QString html =
      "<html><head><style>body{margin:0} a{display:block;height:30px;line-height:30px;padding-left:8px;"
      "color:#fff;font:14px sans-serif}</style></head><body>";
  for (int n = 0; n < count; ++n)
    html += QString("<a href=\"page%1.html\" style=\"background:rgb(%2,%3,165)\">link %1</a>").arg(n).arg(n % 256).arg(n / 256);
  return html + "</body></html>";
}

// Tells of every Escape that reaches a widget.
class EscapeWatch : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        watched->isWidgetType())
      Say("escape");
    return QObject::eventFilter(watched, event);
  }
};

// A form of `count` rows in a QScrollArea scrolled `top` pixels down, each a label, a spin box at 500 and a combo box at
// "gamma". It prints "content <pixels>" and "viewport <pixels>" (the form's height and the rows of
// it in view), "spin <x> <y>" and "combo <x> <y>" (the screen points of the fields of a row a
// third down the view), "gap <x> <y>" (the point between that row's combo box and the next one's)
// and "value <row> <spin> <combo>" whenever a value changes.
template <typename Report>
void AddForm(QWidget& window, QVBoxLayout& layout, int count, int top, const Report& report, QTimer& watch) {
  auto* area = new QScrollArea(&window);
  auto* form = new QWidget;
  auto* rows = new QFormLayout(form);
  auto* fieldsAt = new std::vector<std::pair<QSpinBox*, QComboBox*>>;
  for (int n = 1; n <= count; ++n) {
    auto* line = new QWidget(form);
    auto* fields = new QHBoxLayout(line);
    fields->setContentsMargins(0, 0, 0, 0);
    auto* spin = new QSpinBox(line);
    spin->setRange(0, 1000);
    spin->setValue(500);
    auto* combo = new QComboBox(line);
    combo->addItems({"alpha", "beta", "gamma", "delta", "epsilon"});
    combo->setCurrentIndex(2);
    fields->addWidget(spin);
    fields->addWidget(combo);
    fieldsAt->emplace_back(spin, combo);
    const auto changed = [n, spin, combo] { Say(QString("value %1 %2 %3").arg(n).arg(spin->value()).arg(combo->currentText())); };
    QObject::connect(spin, &QSpinBox::valueChanged, changed);
    QObject::connect(combo, &QComboBox::currentIndexChanged, changed);
    rows->addRow(QString("Row %1").arg(n, 3, 10, QChar('0')), line);
  }
  area->setWidget(form);
  layout.addWidget(area, 1);
  QTimer::singleShot(100, [&window, area, form, top, report, &watch, fieldsAt] {
    area->verticalScrollBar()->setValue(top);
    Say(QString::number(window.winId()));
    Say("step 1");
    Say(QString("content %1").arg(form->height()));
    Say(QString("viewport %1").arg(area->viewport()->height()));
    for (std::size_t i = 0; i + 1 < fieldsAt->size(); ++i) {
      const auto [spin, combo] = (*fieldsAt)[i];
      if (spin->mapTo(area->viewport(), QPoint(0, 0)).y() < area->viewport()->height() / 3) continue;
      for (QWidget* field : {static_cast<QWidget*>(spin), static_cast<QWidget*>(combo)}) {
        const QPoint at = field->mapToGlobal(field->rect().center());
        Say(QString("%1 %2 %3").arg(field == spin ? "spin" : "combo").arg(at.x()).arg(at.y()));
      }
      QComboBox* next = (*fieldsAt)[i + 1].second;
      const QPoint below = combo->mapToGlobal(QPoint(combo->width() / 2, combo->height()));
      Say(QString("gap %1 %2").arg(below.x()).arg((below.y() + next->mapToGlobal(QPoint(0, 0)).y()) / 2));
      break;
    }
    QObject::connect(&watch, &QTimer::timeout, [area, report] { report(area->verticalScrollBar()->value()); });
    watch.start(5);
  });
}

// The colour of line or row n, as the links' bands have.
QColor Banded(int n) { return QColor(n % 256, n / 256, 0xA5); }

// A table whose first column another table, laid over it, shows without scrolling sideways, the
// two kept at the same row through their vertical scroll bars, as Qt's "frozen column" example
// has it.
class FrozenTable : public QTableView {
 public:
  explicit FrozenTable(QAbstractItemModel* model) {
    setModel(model);
    frozen_ = new QTableView(this);
    frozen_->setModel(model);
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->verticalHeader()->hide();
    frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    viewport()->stackUnder(frozen_);
    frozen_->setSelectionModel(selectionModel());
    for (int column = 1; column < model->columnCount(); ++column) frozen_->setColumnHidden(column, true);
    frozen_->setColumnWidth(0, columnWidth(0));
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    frozen_->setVerticalScrollMode(ScrollPerPixel);
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(), &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(), &QAbstractSlider::setValue);
    frozen_->show();
    Place();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QTableView::resizeEvent(event);
    Place();
  }

 private:
  void Place() {
    frozen_->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), columnWidth(0),
                         viewport()->height() + horizontalHeader()->height());
  }

  QTableView* frozen_;
};

// A FrozenTable of `count` rows of four columns scrolled `top` pixels down, every cell of row n
// saying n on its colour. It prints "step <pixels>" (a row), "content <pixels>" and
// "viewport <pixels>" (the rows' height and the rows of it in view), "cell <x> <y>" (the screen
// point of a cell of the scrolling part a third down the view) and "probe <x>" (a column of the
// window right of that cell's number, where its row shows its colour alone).
template <typename Report>
void AddFrozenTable(QWidget& window, QVBoxLayout& layout, int count, int top, const Report& report, QTimer& watch) {
  auto* model = new QStandardItemModel(count, 4, &window);
  for (int row = 0; row < count; ++row)
    for (int column = 0; column < 4; ++column) {
      auto* item = new QStandardItem(QString::number(row + 1));
      item->setBackground(Banded(row + 1));
      item->setForeground(Qt::white);
      model->setItem(row, column, item);
    }
  auto* table = new FrozenTable(model);
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->setDefaultSectionSize(24);
  layout.addWidget(table, 1);
  QTimer::singleShot(100, [&window, table, count, top, report, &watch] {
    table->verticalScrollBar()->setValue(top);
    const int row = table->rowHeight(0);
    Say(QString::number(window.winId()));
    Say(QString("step %1").arg(row));
    Say(QString("content %1").arg(count * row));
    Say(QString("viewport %1").arg(table->viewport()->height()));
    const int column = table->columnViewportPosition(1);
    const QPoint cell = table->viewport()->mapToGlobal(QPoint(column + table->columnWidth(1) / 2, table->viewport()->height() / 3));
    Say(QString("cell %1 %2").arg(cell.x()).arg(cell.y()));
    Say(QString("probe %1").arg(table->viewport()->mapTo(&window, QPoint(column + table->columnWidth(1) - 4, 0)).x()));
    QObject::connect(&watch, &QTimer::timeout, [table, report] { report(table->verticalScrollBar()->value()); });
    watch.start(5);
  });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 8) return 2;
  const QString kind = argv[5];
  const int count = QString(argv[6]).toInt(), top = QString(argv[7]).toInt();
  EscapeWatch escapes;
  app.installEventFilter(&escapes);
  QWidget window;
  window.setWindowTitle("ScrollViewsHelper");
  window.setGeometry(QString(argv[1]).toInt(), QString(argv[2]).toInt(), QString(argv[3]).toInt(),
                     QString(argv[4]).toInt());
  auto* layout = new QVBoxLayout(&window);
  auto* field = new QLineEdit("https://example.org/", &window);
  layout->addWidget(field);
  QObject::connect(field, &QLineEdit::textChanged, [](const QString& t) { Say("field " + t); });
  QTimer watch;
  int shown = -1;
  const auto report = [&](int value) {
    if (value != shown) Say(QString("top %1").arg(value));
    shown = value;
  };

  if (kind == "button") {
    auto* button = new QPushButton("Delete everything", &window);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(button, 1);
    QObject::connect(button, &QPushButton::pressed, [] { Say("pressed"); });
    QTimer::singleShot(100, [&] {
      Say(QString::number(window.winId()));
      Say("step 1");
      report(1);
    });
  } else if (kind == "form") {
    AddForm(window, *layout, count, top, report, watch);
  } else if (kind == "frozen") {
    AddFrozenTable(window, *layout, count, top, report, watch);
  } else if (kind == "links") {
    auto* page = new QWebEngineView(&window);
    layout->addWidget(page, 1);
    QObject::connect(page, &QWebEngineView::urlChanged, [](const QUrl& url) {
      if (url.scheme() != "data" && !url.isEmpty()) Say("url " + url.toString());
    });
    // Scrolled to its place once the page has its height, however long its layout takes.
    auto* place = new QTimer(&window);
    QObject::connect(place, &QTimer::timeout, [&, page, place] {
      page->page()->runJavaScript(QString("window.scrollTo(0, %1); window.scrollY").arg(top), [&, page, place](const QVariant& y) {
        if (y.toInt() != top || !place->isActive()) return;
        place->stop();
        Say(QString::number(window.winId()));
        Say("step 1");
        QObject::connect(&watch, &QTimer::timeout, [&, page] {
          page->page()->runJavaScript("window.scrollY", [&](const QVariant& at) { report(at.toInt()); });
        });
        watch.start(20);
      });
    });
    QObject::connect(page, &QWebEngineView::loadFinished, [place](bool) { place->start(100); });
    page->setHtml(LinksPage(count), QUrl("http://localhost/"));
  } else {
    auto* text = new QPlainTextEdit(&window);
    if (kind == "docked") {
      auto* main = new QMainWindow(&window);
      main->setWindowFlags(Qt::Widget);
      layout->addWidget(main, 1);
      main->setCentralWidget(text);
      auto* dock = new QDockWidget("Places", main);
      auto* places = new QListWidget(dock);
      for (int i = 1; i <= 40; ++i) places->addItem(QString("Place %1").arg(i));
      dock->setWidget(places);
      main->addDockWidget(Qt::LeftDockWidgetArea, dock);
      main->resizeDocks({dock}, {110}, Qt::Horizontal);
    } else if (kind == "splitter") {
      auto* splitter = new QSplitter(&window);
      auto* notes = new QPlainTextEdit("Notes\nthat stand still\nbeside the text", splitter);
      notes->setReadOnly(true);
      splitter->addWidget(notes);
      splitter->addWidget(text);
      splitter->setSizes({120, 300});
      layout->addWidget(splitter, 1);
    } else {
      layout->addWidget(text, 1);
    }
    QString content;
    for (int i = 1; i <= count; ++i)
      content += kind == "alike" ? QString("line %1 of %2\n").arg(i, 4, 10, QChar('0')).arg(count)
                                 : QString("Line %1 %2\n").arg(i, 4, 10, QChar('0')).arg(QString(i % 40, '='));
    content.chop(1);
    text->setPlainText(content);
    if (kind == "splitter") {
      for (QTextBlock block = text->document()->firstBlock(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        format.setBackground(Banded(block.blockNumber() + 1));
        QTextCursor(block).setBlockFormat(format);
      }
    }
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setReadOnly(kind != "editable");
    QTextCursor caret(text->document()->findBlockByNumber(top - 1));
    text->setTextCursor(caret);
    int caretLine = -1;
    QObject::connect(text, &QPlainTextEdit::cursorPositionChanged, [&, text] {
      const int line = text->textCursor().blockNumber() + 1;
      if (line != caretLine) Say(QString("caret %1").arg(line));
      caretLine = line;
    });
    QTimer::singleShot(100, [&, text] {
      text->verticalScrollBar()->setValue(top - 1);
      Say(QString::number(window.winId()));
      const QRectF line = text->document()->documentLayout()->blockBoundingRect(text->document()->firstBlock());
      Say(QString("step %1").arg(line.height()));
      if (kind == "splitter") Say(QString("probe %1").arg(text->viewport()->mapTo(&window, QPoint(2, 0)).x()));
      QObject::connect(&watch, &QTimer::timeout, [&, text] { report(text->verticalScrollBar()->value() + 1); });
      watch.start(5);
    });
  }
  window.show();
  field->setFocus();
  return app.exec();
}
