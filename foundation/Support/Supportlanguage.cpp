#include "foundation/Support/Supportlanguage.h"

#include <QCheckBox>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTranslator>
#include <QTreeWidget>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "controls/FlatPanel.h"
#include "controls/HintBox.h"
#include "controls/PngButton.h"
#include "foundation/AtomicFile.h"
#include "foundation/Exception.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportform.h"
#include "foundation/Support/Supportmsg.h"
#include "foundation/Support/Supportstring.h"
#include "foundation/Windows1252.h"

namespace ravelo {
namespace {

// Message values by upper-cased key; the first line of a key is the one kept.
using MessageTable = std::unordered_map<std::string, std::string>;

std::mutex gTableMutex;
std::shared_ptr<const MessageTable> gMessages;

std::shared_ptr<const MessageTable> CurrentTable() {
  std::lock_guard lock(gTableMutex);
  return gMessages;
}

void SwapTable(std::shared_ptr<const MessageTable> table) {
  std::lock_guard lock(gTableMutex);
  gMessages = std::move(table);
}

// Replaces the message table with the "*" lines of a language file.
void LoadMessageLines(const TStringList& lines) {
  auto table = std::make_shared<MessageTable>();
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines[i];
    if (line.empty() || line[0] != '*') continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    table->try_emplace(UpperCase(std::string_view(line).substr(1, eq - 1)), line.substr(eq + 1));
  }
  SwapTable(std::move(table));
}

void ShowLanguageFileMissing() { ShowErrorMessage("Language file not found.\nUsing default language.", "Error!"); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string S(const QString& s) { return s.toStdString(); }

// What the translation sets on an object of a given kind.
enum class Rule { None, CaptionHint, Label, Lines, Items, Columns, TabPage };

bool IsExactly(const QObject* o, const QMetaObject& meta) { return o->metaObject() == &meta; }

Rule RuleFor(QObject* o) {
  if (IsExactly(o, QAction::staticMetaObject) || IsExactly(o, TMenuItem::staticMetaObject) || IsExactly(o, QPushButton::staticMetaObject) ||
      IsExactly(o, QToolButton::staticMetaObject) || IsExactly(o, QCheckBox::staticMetaObject) ||
      IsExactly(o, QGroupBox::staticMetaObject) || IsExactly(o, QMenu::staticMetaObject) ||
      IsExactly(o, TPNGButton::staticMetaObject) || IsExactly(o, TFlatPanel::staticMetaObject))
    return Rule::CaptionHint;
  if (IsExactly(o, QLabel::staticMetaObject)) return Rule::Label;
  if (IsExactly(o, THintBox::staticMetaObject)) return Rule::Lines;
  if (IsExactly(o, QComboBox::staticMetaObject)) return Rule::Items;
  if (o->inherits("QLineEdit")) return Rule::CaptionHint;
  if (o->inherits("QTreeWidget")) return Rule::Columns;
  if (auto* w = qobject_cast<QWidget*>(o); w && qobject_cast<QStackedWidget*>(w->parentWidget()) &&
                                           qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget()))
    return Rule::TabPage;
  if (o->metaObject()->indexOfProperty("caption") >= 0) return Rule::CaptionHint;
  return Rule::None;
}

const char* CaptionProperty(const QObject* o) {
  if (o->metaObject()->indexOfProperty("caption") >= 0) return "caption";
  if (o->inherits("QGroupBox") || o->inherits("QMenu")) return "title";
  return "text";
}

QStringList ToQStringList(const std::vector<std::string>& parts) {
  QStringList list;
  for (const auto& p : parts) list << Q(p);
  return list;
}

QString Joined(const QStringList& entries) { return entries.join('\n'); }

// What the translation does with one text of a component: the text it holds now, and how a
// non-empty value of its line is put in.
using TextSetter = std::function<void(const std::string& value)>;
using TextVisitor = std::function<void(const std::string& key, const QString& current, const TextSetter& set)>;

// The tool tip o holds. An action without one of its own answers with its text, which is no
// hint of its own.
QString OwnHint(QObject* o) {
  const QString hint = o->property("toolTip").toString();
  if (const auto* action = qobject_cast<QAction*>(o); action && hint == QAction(action->text()).toolTip()) return {};
  return hint;
}

void VisitHint(QObject* o, const std::string& prefix, const TextVisitor& visit) {
  visit(prefix + ".Hint", OwnHint(o), [o](const std::string& v) { o->setProperty("toolTip", Q(v)); });
}

// Calls visit for every text of o the translation looks up, in the order it sets them;
// prefix is "<FormName>.<ComponentName>".
void VisitComponentTexts(QObject* o, const std::string& prefix, const TextVisitor& visit) {
  switch (RuleFor(o)) {
    case Rule::None: return;
    case Rule::CaptionHint: {
      const char* property = CaptionProperty(o);
      visit(prefix + ".Caption", o->property(property).toString(),
            [o, property](const std::string& v) { o->setProperty(property, Q(v)); });
      VisitHint(o, prefix, visit);
      return;
    }
    case Rule::Label: {
      auto* label = static_cast<QLabel*>(o);
      VisitHint(o, prefix, visit);
      visit(prefix + ".Caption", label->text(),
            [label](const std::string& v) { label->setText(Joined(ToQStringList(SplitAtSectionSign(v, false)))); });
      return;
    }
    case Rule::Lines: {
      auto* box = static_cast<THintBox*>(o);
      VisitHint(o, prefix, visit);
      visit(prefix + ".Lines", Joined(box->Lines()),
            [box](const std::string& v) { box->SetLines(ToQStringList(SplitAtSectionSign(v, true))); });
      return;
    }
    case Rule::Items: {
      auto* combo = static_cast<QComboBox*>(o);
      VisitHint(o, prefix, visit);
      QStringList items;
      for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
      visit(prefix + ".Items", Joined(items), [combo](const std::string& v) {
        combo->clear();
        combo->addItems(ToQStringList(SplitAtSectionSign(v, false)));
      });
      return;
    }
    case Rule::Columns: {
      QTreeWidgetItem* header = static_cast<QTreeWidget*>(o)->headerItem();
      for (int i = 0; i < header->columnCount(); ++i)
        visit(prefix + ".Col_" + std::to_string(i) + ".Caption", header->text(i),
              [header, i](const std::string& v) { header->setText(i, Q(v)); });
      return;
    }
    case Rule::TabPage: {
      auto* page = static_cast<QWidget*>(o);
      auto* tabs = static_cast<QTabWidget*>(page->parentWidget()->parentWidget());
      const int i = tabs->indexOf(page);
      visit(prefix + ".Caption", tabs->tabText(i), [tabs, i](const std::string& v) { tabs->setTabText(i, Q(v)); });
      visit(prefix + ".Hint", tabs->tabToolTip(i), [tabs, i](const std::string& v) { tabs->setTabToolTip(i, Q(v)); });
      return;
    }
  }
}

// The form's own title and tool tip, then the texts of every object in it.
void VisitFormTexts(QWidget* form, const TextVisitor& visit) {
  const std::string formName = S(form->objectName());
  if (form->isWindow()) {
    const std::string prefix = formName + "." + formName;
    visit(prefix + ".Caption", form->windowTitle(), [form](const std::string& v) { form->setWindowTitle(Q(v)); });
    VisitHint(form, prefix, visit);
  }
  for (QObject* o : form->findChildren<QObject*>()) VisitComponentTexts(o, formName + "." + S(o->objectName()), visit);
}

}  // namespace

std::string Translate(std::string_view key, std::string_view defaultText) {
  const auto table = CurrentTable();
  if (!table) return std::string(defaultText);
  const auto it = table->find(UpperCase(key));
  if (it == table->end() || it->second.empty()) return std::string(defaultText);
  return it->second;
}

std::string TranslateFormat(std::string_view key, std::string_view defaultText, const std::vector<std::string>& args) {
  return FormatArgs(Translate(key, defaultText), args);
}

TStringList ReadWindows1252Lines(const std::string& path) {
  TStringList lines;
  if (!FileExists(path)) return lines;
  std::string raw;
  if (!ReadWholeFile(path, raw)) throw Exception("Cannot open file \"" + path + "\".");
  if (const auto nul = raw.find('\0'); nul != std::string::npos) raw.resize(nul);
  const std::string text = DecodeTextFile(raw);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) {
      lines.Add(text.substr(pos));
      break;
    }
    lines.Add(text.substr(pos, end - pos));
    pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

std::string LanguageValue(const TStringList& lines, std::string_view key) { return lines.Value(key); }

std::vector<std::string> SplitAtSectionSign(std::string_view value, bool trimLast) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos < value.size()) {
    const auto sep = value.find(kSectionSign, pos);
    if (sep == std::string_view::npos) {
      parts.emplace_back(value.substr(pos));
      break;
    }
    parts.emplace_back(value.substr(pos, sep - pos));
    pos = sep + kSectionSign.size();
  }
  if (trimLast && !parts.empty()) parts.back() = Trim(parts.back());
  return parts;
}

void LoadMessages(const std::string& path) {
  std::string file = path;
  if (!FileExists(file)) file = GetAppSubFolder("Langs") + "English.lng";
  if (!FileExists(file)) {
    SwapTable(std::make_shared<const MessageTable>());
    ShowLanguageFileMissing();
    return;
  }
  LoadMessageLines(ReadWindows1252Lines(file));
}

void FreeMessages() { SwapTable(nullptr); }

std::string GetTranslatedText(const TStringList& lines, std::string_view formName, std::string_view componentName,
                              std::string_view property, std::string_view defaultText) {
  const std::string key = std::string(formName) + "." + std::string(componentName) + "." + std::string(property);
  std::string value = LanguageValue(lines, key);
  return value.empty() ? std::string(defaultText) : value;
}

std::string GetTranslatedCaption(const TStringList& lines, std::string_view formName, std::string_view componentName,
                                 std::string_view defaultText) {
  return GetTranslatedText(lines, formName, componentName, "Caption", defaultText);
}

std::string GetTranslatedHint(const TStringList& lines, std::string_view formName, std::string_view componentName,
                              std::string_view defaultText) {
  return GetTranslatedText(lines, formName, componentName, "Hint", defaultText);
}

void ApplyTranslation(QWidget* form, const TStringList& lines) {
  VisitFormTexts(form, [&lines](const std::string& key, const QString&, const TextSetter& set) {
    if (const std::string value = LanguageValue(lines, key); !value.empty()) set(value);
  });
}

std::vector<TFormText> ListFormTexts(QWidget* form) {
  std::vector<TFormText> texts;
  VisitFormTexts(form, [&texts](const std::string& key, const QString& current, const TextSetter&) {
    texts.push_back({key, S(current)});
  });
  return texts;
}

bool TranslateFormFromFile(QWidget* form, const std::string& path) {
  if (!FileExists(path)) {
    ShowLanguageFileMissing();
    return false;
  }
  ApplyTranslation(form, ReadWindows1252Lines(path));
  return true;
}

std::string ResolveLanguageFile(const std::string& language) {
  const std::string folder = GetAppSubFolder("Langs");
  for (const std::string& path : {folder + language + ".lng", folder + "English.lng"})
    if (FileExists(path)) return path;
  return {};
}

void TranslateForm(QWidget* form, const std::string& language) {
  InstallQtTranslations(language);
  const std::string path = ResolveLanguageFile(language);
  if (path.empty()) {
    SwapTable(std::make_shared<const MessageTable>());
    ShowLanguageFileMissing();
    return;
  }
  // One read of the file serves both the messages and the form.
  const TStringList lines = ReadWindows1252Lines(path);
  LoadMessageLines(lines);
  ApplyTranslation(form, lines);
}

QLocale LanguageLocale(const std::string& language) {
  // A language is named by its file, which a path may lead to.
  const QString name = Q(language.substr(language.find_last_of('/') + 1)).trimmed();
  if (name.isEmpty()) return QLocale::c();
  for (int l = QLocale::C + 1; l <= QLocale::LastLanguage; ++l) {
    const auto candidate = static_cast<QLocale::Language>(l);
    if (name.compare(QLocale::languageToString(candidate), Qt::CaseInsensitive) == 0 ||
        name.compare(QLocale(candidate).nativeLanguageName(), Qt::CaseInsensitive) == 0)
      return QLocale(candidate);
  }
  return QLocale::c();
}

bool InstallQtTranslations(const std::string& language) {
  static std::unique_ptr<QTranslator> installed;
  static QString installedFor = QStringLiteral("en");
  static std::string askedFor;
  static bool loaded = true;
  // Every dialog asks again when it is shown.
  if (language == askedFor) return loaded;
  askedFor = language;
  const QLocale locale = LanguageLocale(language);
  // Qt's texts are English without a translation.
  const QString wanted = locale.language() == QLocale::C ? QStringLiteral("en") : locale.name().section('_', 0, 0);
  if (wanted == installedFor) return loaded;
  if (installed) QCoreApplication::removeTranslator(installed.get());
  installed.reset();
  installedFor = wanted;
  loaded = true;
  if (wanted == QLatin1String("en")) return true;
  auto translator = std::make_unique<QTranslator>();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder)) {
    std::fprintf(stderr, "Qt translations for %s not found in %s\n", wanted.toUtf8().constData(),
                 folder.toUtf8().constData());
    loaded = false;
    return false;
  }
  QCoreApplication::installTranslator(translator.get());
  installed = std::move(translator);
  return true;
}

void BuildLanguageMenu(QMenu* menu, const std::function<void(QAction*)>& onClick) {
  FillLanguageMenu(menu, GetAppSubFolder("Langs"), onClick);
}

void FillLanguageMenu(QMenu* menu, const std::string& folder, const std::function<void(QAction*)>& onClick) {
  const TStringList names = ListLanguageFiles(folder);
  for (int i = 0; i < names.Count(); ++i) {
    auto* item = new QAction(Q(names[i]), menu);
    menu->addAction(item);
    if (onClick) QObject::connect(item, &QAction::triggered, item, [item, onClick] { onClick(item); });
  }
}

TStringList ListLanguages() { return ListLanguageFiles(GetAppSubFolder("Langs")); }

TStringList ListLanguageFiles(const std::string& folder) {
  TStringList names = ListFiles(folder + "*.lng");
  for (int i = 0; i < names.Count(); ++i) names[i] = FileNameWithoutExt(names[i]);
  return names;
}

}  // namespace ravelo
