#include "foundation/Support/Supportlanguage.h"

#include <QCheckBox>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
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

class FormTranslator {
 public:
  FormTranslator(const TStringList& lines, std::string formName) : lines_(lines), form_(std::move(formName)) {}

  void Apply(QObject* o) {
    const std::string name = S(o->objectName());
    switch (RuleFor(o)) {
      case Rule::None: return;
      case Rule::CaptionHint:
        SetCaption(o, name);
        SetHint(o, name);
        return;
      case Rule::Label: {
        SetHint(o, name);
        const std::string v = Value(name, "Caption");
        if (!v.empty()) static_cast<QLabel*>(o)->setText(ToQStringList(SplitAtSectionSign(v, false)).join('\n'));
        return;
      }
      case Rule::Lines: {
        SetHint(o, name);
        const std::string v = Value(name, "Lines");
        if (!v.empty()) static_cast<THintBox*>(o)->SetLines(ToQStringList(SplitAtSectionSign(v, true)));
        return;
      }
      case Rule::Items: {
        SetHint(o, name);
        const std::string v = Value(name, "Items");
        if (v.empty()) return;
        auto* combo = static_cast<QComboBox*>(o);
        combo->clear();
        combo->addItems(ToQStringList(SplitAtSectionSign(v, false)));
        return;
      }
      case Rule::Columns: {
        QTreeWidgetItem* header = static_cast<QTreeWidget*>(o)->headerItem();
        for (int i = 0; i < header->columnCount(); ++i)
          header->setText(i, Q(GetTranslatedCaption(lines_, form_, name + ".Col_" + std::to_string(i), S(header->text(i)))));
        return;
      }
      case Rule::TabPage: {
        auto* page = static_cast<QWidget*>(o);
        auto* tabs = static_cast<QTabWidget*>(page->parentWidget()->parentWidget());
        const int i = tabs->indexOf(page);
        tabs->setTabText(i, Q(GetTranslatedCaption(lines_, form_, name, S(tabs->tabText(i)))));
        tabs->setTabToolTip(i, Q(GetTranslatedHint(lines_, form_, name, S(tabs->tabToolTip(i)))));
        return;
      }
    }
  }

  void ApplyToForm(QWidget* form) {
    form->setWindowTitle(Q(GetTranslatedCaption(lines_, form_, form_, S(form->windowTitle()))));
    form->setToolTip(Q(GetTranslatedHint(lines_, form_, form_, S(form->toolTip()))));
  }

 private:
  std::string Value(const std::string& component, std::string_view property) const {
    return GetTranslatedText(lines_, form_, component, property, "");
  }

  void SetCaption(QObject* o, const std::string& name) {
    const char* property = CaptionProperty(o);
    o->setProperty(property, Q(GetTranslatedCaption(lines_, form_, name, S(o->property(property).toString()))));
  }

  void SetHint(QObject* o, const std::string& name) {
    o->setProperty("toolTip", Q(GetTranslatedHint(lines_, form_, name, S(o->property("toolTip").toString()))));
  }

  const TStringList& lines_;
  std::string form_;
};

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
  const std::string text = DecodeWindows1252(raw);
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

std::string LanguageValue(const TStringList& lines, std::string_view key) {
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines[i];
    const auto eq = line.find('=');
    if (eq != std::string::npos && SameText(std::string_view(line).substr(0, eq), key)) return line.substr(eq + 1);
  }
  return {};
}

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
  const TStringList lines = ReadWindows1252Lines(file);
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
  FormTranslator translator(lines, S(form->objectName()));
  if (form->isWindow()) translator.ApplyToForm(form);
  for (QObject* o : form->findChildren<QObject*>()) translator.Apply(o);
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
  const std::string path = ResolveLanguageFile(language);
  if (path.empty()) {
    SwapTable(std::make_shared<const MessageTable>());
    ShowLanguageFileMissing();
    return;
  }
  LoadMessages(path);
  TranslateFormFromFile(form, path);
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
  ForceDirectories(folder);
  TStringList names = ListFiles(folder + "*.lng");
  for (int i = 0; i < names.Count(); ++i) names[i] = FileNameWithoutExt(names[i]);
  return names;
}

}  // namespace ravelo
