// The shortcuts the main window's menus show, pressed on the test display as a user presses
// them: every one runs its item, in every language the program ships. A shortcut of the item
// itself (Ctrl+S beside "Salva") reaches it through the window; a system-wide hot key shown in
// the caption ("Cattura desktop (Ctrl+F8)") through the hot keys.

#include <gtest/gtest.h>

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/CatalogViewController.h"
#include "app/Ravelomain.h"
#include "foundation/Support/Supportfiles.h"
#include "tests/catalog/CaptureCatalog.h"
#include "tests/catalog/CatalogFixture.h"
#include "tests/support/Display.h"
#include "tests/support/EventPump.h"
#include "tests/support/ShowOnDisplay.h"
#include "tests/ui/BoxRecorder.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// The xdotool name of a key with its modifiers ("ctrl+KP_Add"); nothing for a key this test
// cannot name.
std::optional<std::string> XdotoolKey(QKeyCombination key) {
  static const std::map<int, std::string> kPad = {{Qt::Key_Plus, "KP_Add"},
                                                  {Qt::Key_Minus, "KP_Subtract"},
                                                  {Qt::Key_Asterisk, "KP_Multiply"},
                                                  {Qt::Key_Slash, "KP_Divide"}};
  static const std::map<int, std::string> kNamed = {
      {Qt::Key_Plus, "plus"},     {Qt::Key_Minus, "minus"},   {Qt::Key_Delete, "Delete"}, {Qt::Key_Insert, "Insert"},
      {Qt::Key_Home, "Home"},     {Qt::Key_End, "End"},       {Qt::Key_PageUp, "Prior"},  {Qt::Key_PageDown, "Next"},
      {Qt::Key_Return, "Return"}, {Qt::Key_Escape, "Escape"}, {Qt::Key_Space, "space"},   {Qt::Key_Tab, "Tab"}};
  const Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
  std::string name;
  const int k = key.key();
  if (modifiers & Qt::KeypadModifier) {
    if (!kPad.contains(k)) return std::nullopt;
    name = kPad.at(k);
  } else if (k >= Qt::Key_A && k <= Qt::Key_Z) {
    name = std::string(1, static_cast<char>('a' + (k - Qt::Key_A)));
  } else if (k >= Qt::Key_0 && k <= Qt::Key_9) {
    name = std::string(1, static_cast<char>('0' + (k - Qt::Key_0)));
  } else if (k >= Qt::Key_F1 && k <= Qt::Key_F35) {
    name = "F" + std::to_string(k - Qt::Key_F1 + 1);
  } else if (kNamed.contains(k)) {
    name = kNamed.at(k);
  } else {
    return std::nullopt;
  }
  for (const auto& [modifier, word] : {std::pair{Qt::AltModifier, "alt+"}, {Qt::ShiftModifier, "shift+"},
                                       {Qt::ControlModifier, "ctrl+"}, {Qt::MetaModifier, "super+"}})
    if (modifiers & modifier) name = word + name;
  return name;
}

// Counts the shortcut events an item gets, and keeps them from it: the test sees that the key
// reaches the item without running its command (a save, a zoom).
class TShortcutCatcher : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Shortcut) return false;
    ++count;
    return true;
  }
};

// Every item of every menu of the window, submenus included, once.
std::vector<QAction*> MenuItems(QWidget* window) {
  std::set<QAction*> seen;
  std::vector<QAction*> items;
  std::vector<QMenu*> menus;
  for (QMenu* menu : window->findChildren<QMenu*>()) menus.push_back(menu);
  while (!menus.empty()) {
    QMenu* menu = menus.back();
    menus.pop_back();
    for (QAction* item : menu->actions()) {
      if (item->isSeparator() || !seen.insert(item).second) continue;
      items.push_back(item);
      if (item->menu()) menus.push_back(item->menu());
    }
  }
  return items;
}

// The hot key a caption shows at its end, "Cattura desktop (Ctrl+F8)" -> Ctrl+F8.
std::optional<QKeyCombination> CaptionHotKey(const QString& caption) {
  if (!caption.endsWith(')') || !caption.contains(" (")) return std::nullopt;
  const QString text = caption.mid(caption.lastIndexOf(" (") + 2).chopped(1);
  const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
  // Other words in brackets ("Cattura forzata (senza bordi)") name no key.
  if (sequence.count() != 1 || sequence.toString(QKeySequence::PortableText).compare(text, Qt::CaseInsensitive) != 0)
    return std::nullopt;
  return sequence[0];
}

// The main window on the test display over three captures, the first one shown, with the
// pointer over it so that typed keys reach it.
class MenusOnDisplay : public test::CatalogFixture {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "runs on the test display";
    // Every capture item with a hot key of its own but the series'.
    ProgramSettings.KeyCatturaDesktop = "Ctrl+F8";
    ProgramSettings.KeyCatturaFinestra = "Ctrl+F9";
    ProgramSettings.KeyCatturaOggetto = "Ctrl+F10";
    ProgramSettings.KeyCatturaSelezione = "Ctrl+F11";
    ProgramSettings.KeyCatturaEventi = "(None)";
    ProgramSettings.KeyCatturaArea = "shift + F12";  // shown as the program writes keys
    ProgramSettings.MinimizeOnClose = false;
    test::MakeCaptureCatalog(3);
    DC->TblScreens->EmptyTable();
    DC->TblExtra->EmptyTable();
    // The shipped languages beside the test program, under names of their own.
    for (const char* language : {"Italiano", "English"}) {
      const std::string file = GetAppSubFolder("Langs") + "Menus" + language + ".lng";
      fs::create_directories(GetAppSubFolder("Langs"));
      fs::copy_file(std::string(RAVELO_SOURCE_DIR) + "/data/Langs/" + language + ".lng", file,
                    fs::copy_options::overwrite_existing);
      files_.push_back(file);
    }
  }
  void TearDown() override {
    window_.reset();
    FormRaveloMain = nullptr;
    for (const std::string& file : files_) fs::remove(file);
  }

  void Open(const std::string& language) {
    window_.reset();
    ProgramSettings.Lingua = language;
    window_ = std::make_unique<TFormRaveloMain>();
    FormRaveloMain = window_.get();
    ASSERT_TRUE(test::ShownInTheCorner(*window_));
    window_->RefreshCatalogView();
    window_->CatalogView().AnteprimeMouseDown(0);
    ASSERT_TRUE(test::GivenTheKeyboard(*window_));
  }

  // Presses key and waits until done says its item ran.
  static bool Press(const std::string& key, const std::function<bool()>& done) {
    if (std::system(("xdotool key " + key).c_str()) != 0) return false;
    return test::PumpUntil(done);
  }

  test::BoxRecorder boxes_;
  std::vector<std::string> files_;
  std::unique_ptr<TFormRaveloMain> window_;
};

TEST_F(MenusOnDisplay, EveryShortcutAMenuShowsRunsItsItem) {
  for (const char* language : {"MenusItaliano", "MenusEnglish"}) {
    SCOPED_TRACE(language);
    Open(language);
    // The hot keys' commands would capture the screen: the test only counts them.
    QObject::disconnect(window_.get(), &TFormRaveloMain::HotKeyPressed, nullptr, nullptr);
    std::vector<int> hotKeys;
    QObject::connect(window_.get(), &TFormRaveloMain::HotKeyPressed, window_.get(),
                     [&hotKeys](int id) { hotKeys.push_back(id); });

    int shortcuts = 0, captions = 0;
    std::set<std::string> pressedHotKeys;
    for (QAction* item : MenuItems(window_.get())) {
      const std::string name = item->objectName().toStdString() + " \"" + item->text().toStdString() + "\"";
      if (!item->shortcut().isEmpty() && item->isEnabled()) {
        ++shortcuts;
        const std::optional<std::string> key = XdotoolKey(item->shortcut()[0]);
        ASSERT_TRUE(key) << name << ": no key name for " << item->shortcut().toString().toStdString();
        TShortcutCatcher caught;
        item->installEventFilter(&caught);
        EXPECT_TRUE(Press(*key, [&caught] { return caught.count > 0; })) << name << ": " << *key << " did nothing";
        item->removeEventFilter(&caught);
      }
      if (const auto hotKey = CaptionHotKey(item->text())) {
        ++captions;
        const std::optional<std::string> key = XdotoolKey(*hotKey);
        ASSERT_TRUE(key) << name;
        if (!pressedHotKeys.insert(*key).second) continue;  // the tray's copy of an item
        const std::size_t before = hotKeys.size();
        EXPECT_TRUE(Press(*key, [&] { return hotKeys.size() > before; })) << name << ": " << *key << " did nothing";
      }
    }
    EXPECT_GE(shortcuts, 5) << "Salva, the two zooms, undo and redo";
    EXPECT_GE(captions, 5) << "the capture items with their hot keys";
    const std::vector<QAction*> items = MenuItems(window_.get());
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](QAction* item) {
      return item->text().endsWith(QStringLiteral("(Shift+F12)"));
    })) << "the area's hot key as the program writes it";
  }
}

}  // namespace
}  // namespace ravelo
