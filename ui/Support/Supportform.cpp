#include "ui/Support/Supportform.h"

#include <QBitmap>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <utility>
#include <vector>
#include <unordered_map>

#include "controls/Colors.h"
#include "controls/FlatPanel.h"
#include "controls/FormPlacement.h"
#include "controls/PngButton.h"
#include "foundation/Configurazione.h"
#include "foundation/Exception.h"
#include "foundation/IniFile.h"
#include "foundation/Log.h"
#include "foundation/StringList.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportstring.h"
#include "foundation/SystemError.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::unordered_map<std::string, QPixmap>& GlyphCache() {
  static std::unordered_map<std::string, QPixmap> cache;
  return cache;
}

// The cached picture of key, loading path into the cache when it exists.
QPixmap CachedPicture(const std::string& key, const std::string& path, bool bitmapMask) {
  auto& cache = GlyphCache();
  if (const auto it = cache.find(UpperCase(key)); it != cache.end()) return it->second;
  if (!FileExists(path)) return {};
  QPixmap picture(Q(path));
  if (picture.isNull()) throw Exception("Impossibile leggere l'immagine \"" + path + "\".");
  if (bitmapMask) {
    const QImage image = picture.toImage();
    picture.setMask(picture.createMaskFromColor(image.pixelColor(0, image.height() - 1)));
  }
  cache.emplace(UpperCase(key), picture);
  return picture;
}

// A button's picture: "<name>.bmp" (Bitmap, glyphs side by side) or "<name>.png", whichever
// exists, the PNG first when preferPng.
struct TButtonPicture {
  QPixmap Picture;
  bool Bitmap = false;
};

TButtonPicture FindButtonPicture(const std::string& name, bool preferPng) {
  if (const auto it = GlyphCache().find(UpperCase(name)); it != GlyphCache().end()) return {it->second, true};
  const std::string pics = GetAppSubFolder("pics");
  const bool png = FileExists(pics + name + ".png");
  if (png && (preferPng || !FileExists(pics + name + ".bmp"))) return {GetPngImage(name), false};
  return {CachedPicture(name, pics + name + ".bmp", true), true};
}

// The names of button pictures asked for and found in neither format.
std::set<std::string>& MissingPictures() {
  static std::set<std::string> missing;
  return missing;
}

int ClampByte(int v) { return std::clamp(v, 0, 255); }

// A settings file that refuses a window's place is named with the reason, once while it keeps
// refusing for that reason: every window that closes would otherwise say it again. error is
// 0 for a save that was taken.
void ReportPlacementSave(const std::string& fileName, int error) {
  static int told = 0;
  if (error == 0 || error == told) {
    if (error == 0) told = 0;
    return;
  }
  told = error;
  ShowAppError(TranslateFormat("Messages.PosizioneFinestreNonSalvata",
                               "Impossibile salvare le impostazioni nel file {0} ({1}): la posizione e la grandezza "
                               "delle finestre non saranno ricordate.",
                               {fileName, SystemErrorText(error)}));
}

// The refusal of a save's writes to the configuration's file, 0 for none. A file that could
// not be read, or whose folder could not be made, was named at start as one whose changes are
// not saved: that is not told again.
int PlacementRefusal(const TConfigurazione& configuration, int error) {
  if (configuration.ReadError() != 0 || !DirectoryExists(ExtractFilePath(configuration.GetIniFileName()))) return 0;
  return error;
}

int AddToBytes(int rgb, int amount) {
  return ClampByte((rgb & 0xFF) + amount) | ClampByte(((rgb >> 8) & 0xFF) + amount) << 8 |
         ClampByte(((rgb >> 16) & 0xFF) + amount) << 16;
}

}  // namespace

void EnableControls(QWidget* control, bool enabled) {
  const auto children = control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (auto it = children.rbegin(); it != children.rend(); ++it) EnableControls(*it, enabled);
  control->setEnabled(enabled);
}

void DestroyChildControls(QWidget* control, bool destroySelf) {
  const auto children = control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (auto it = children.rbegin(); it != children.rend(); ++it) delete *it;
  if (destroySelf) delete control;
}

void BindFormPlacement(TConfigurazione* configuration, TFormPlacement* placement, QWidget* form) {
  placement->IniSection = TextBeforeEx(form->objectName().toStdString(), "_", true);
  if (!configuration) return;
  if (configuration->GetMode() == TConfigurazione::kModeIni) {
    placement->IniFileName = configuration->GetIniFileName();
    placement->UseRegistry = false;
    // The first refusal of a save's writes, told once all of them are done.
    auto refusal = std::make_shared<int>(0);
    placement->SetStorage(
        [configuration](const std::string& section, const std::string& key) {
          return configuration->StoredText(section, key).value_or(std::string());
        },
        [configuration, refusal](const std::string& section, const std::string& key, const std::string& value) {
          errno = 0;
          const bool written = configuration->WriteString(section, key, value);
          if (!written && *refusal == 0) *refusal = errno != 0 ? errno : EIO;
          return written;
        },
        [configuration, refusal] {
          const int error = std::exchange(*refusal, 0);
          ReportPlacementSave(configuration->GetIniFileName(), PlacementRefusal(*configuration, error));
          return error == 0;
        });
  } else {
    placement->IniFileName = configuration->GetRegistryKey();
    placement->UseRegistry = true;
  }
}

void BindFormPlacementToFile(TFormPlacement* placement, const std::string& fileName, const std::string& section) {
  placement->IniFileName = fileName;
  placement->IniSection = section;
  placement->UseRegistry = false;
  // The placement is saved when the window hides, which may be while it is destroyed: the
  // store lives as long as the functions that reach it.
  const auto store = std::make_shared<TMemIniFile>(fileName);
  placement->SetStorage(
      [store](const std::string& section, const std::string& key) { return store->ReadString(section, key, ""); },
      [store](const std::string& section, const std::string& key, const std::string& value) {
        store->WriteString(section, key, value);
        return true;
      },
      [store, fileName] {
        errno = 0;
        const bool written = store->UpdateFile();
        ReportPlacementSave(fileName, written ? 0 : errno != 0 ? errno : EIO);
        return written;
      });
}

int LightenColorBy(int color, int amount) { return AddToBytes(color, amount); }

int LightenColor(int color) { return LightenColorBy(color, 120); }

int DarkenColorBy(int color, int amount) { return AddToBytes(ColorToRGB(color), -amount); }

int DarkenColor(int color) { return DarkenColorBy(color, 120); }

void SetFlatPanelColors(TFlatPanel* panel, int color, int amount) {
  panel->SetColors(color, LightenColorBy(color, amount), DarkenColorBy(color, amount));
}

TMenuItem::TMenuItem(QObject* owner) : QAction(owner) {
  connect(this, &QAction::triggered, this, [this] {
    if (OnClick) OnClick(this);
  });
}

TMenuItem* CreateMenuItem(QObject* owner, QMenu* parent, const std::string& name, const std::string& caption,
                          TMenuItem::Click onClick, int tag, int position) {
  if (!name.empty() && owner->findChild<QObject*>(Q(name), Qt::FindDirectChildrenOnly))
    throw Exception("A component named " + name + " already exists.");
  auto* item = new TMenuItem(owner);
  item->setObjectName(Q(name));
  // A separator keeps no text: some styles draw a separator's text in the menu.
  item->setSeparator(caption == "-");
  if (!item->isSeparator()) item->setText(Q(caption));
  item->Tag = tag;
  item->OnClick = std::move(onClick);
  const auto actions = parent->actions();
  if (position < 0 || position >= actions.size())
    parent->addAction(item);
  else
    parent->insertAction(actions[position], item);
  return item;
}

TMenuItem* AddMenuSeparator(QMenu* parent, QObject* owner, bool /*asLine*/) {
  // Menus here have no column breaks, so both kinds are separator lines.
  return CreateMenuItem(owner, parent, "", "-", nullptr, 0, -1);
}

namespace {

// Deletes a menu's item with its sub-menu, if it has one, and everything in that.
void DeleteMenuItem(QAction* item) {
  QMenu* sub = item->menu();
  if (sub && item->parent() == sub) {  // a sub-menu's own item goes with the sub-menu
    ClearMenu(sub);
    delete sub;
    return;
  }
  delete item;
  if (sub) {
    ClearMenu(sub);
    delete sub;
  }
}

}  // namespace

void DeleteMenuItems(QMenu* parent, int n, bool keepLast) {
  const auto actions = parent->actions();
  const int count = static_cast<int>(actions.size());
  const int first = keepLast ? 0 : n;
  const int last = keepLast ? count - n - 1 : count - 1;
  for (int i = last; i >= first && i >= 0; --i) DeleteMenuItem(actions[i]);
}

void ClearMenu(QMenu* parent) { DeleteMenuItems(parent, 0, false); }

std::map<const QAction*, TMenuItem*> CopyMenuItems(QObject* owner, QMenu* destination, QMenu* source, bool flag,
                                                   int tagOffset) {
  return CopyMenuItemsEx(owner, destination, source, flag, tagOffset, "");
}

std::map<const QAction*, TMenuItem*> CopyMenuItemsEx(QObject* owner, QMenu* destination, QMenu* source, bool flag,
                                                     int tagOffset, const std::string& prefix) {
  std::map<const QAction*, TMenuItem*> copies;
  std::string namePrefix = prefix;
  const auto actions = source->actions();
  for (int i = 0; i < actions.size(); ++i) {
    QAction* item = actions[i];
    std::string name = item->objectName().toStdString();
    if (name.empty()) name = std::to_string(i);
    if (namePrefix.empty()) namePrefix = destination->objectName().toStdString();
    auto* menuItem = qobject_cast<TMenuItem*>(item);
    TMenuItem::Click click = menuItem ? menuItem->OnClick : TMenuItem::Click([item](QAction*) { item->trigger(); });
    TMenuItem* copy = CreateMenuItem(owner, destination, namePrefix + name,
                                     item->isSeparator() ? "-" : item->text().toStdString(), std::move(click),
                                     tagOffset + (menuItem ? menuItem->Tag : 0), -1);
    copies[item] = copy;
    copy->setVisible(item->isVisible());
    // A copy keeps the caption of its source, so that a language switch reaches both.
    QObject::connect(item, &QAction::changed, copy, [item, copy] {
      if (!item->isSeparator()) copy->setText(item->text());
    });
    if (QMenu* sub = item->menu()) {
      auto* subCopy = new QMenu(destination);
      subCopy->setObjectName(copy->objectName());
      copy->setMenu(subCopy);
      copies.merge(CopyMenuItems(owner, subCopy, sub, flag, tagOffset));
    }
  }
  return copies;
}

void FillMenuFromFiles(QMenu* parent, const std::string& mask, int tag, TMenuItem::Click onClick) {
  for (QAction* item : parent->actions()) {
    parent->removeAction(item);
    if (item->parent() == parent) delete item;
  }
  ForceDirectories(ExtractFilePath(mask));
  const TStringList files = ListFilesOnly(mask, true);
  for (int i = 0; i < files.Count(); ++i) {
    auto* item = new TMenuItem(parent);
    item->setText(Q(FileNameWithoutExt(files[i])));
    item->Tag = tag;
    item->OnClick = onClick;
    parent->addAction(item);
  }
  // A sub-menu of no files would open nothing under its arrow: it is greyed instead.
  parent->menuAction()->setEnabled(files.Count() > 0);
}

void PopupBelow(QWidget* control, QMenu* popup) { popup->popup(control->mapToGlobal(QPoint(0, control->height()))); }

void SetKeypadShortcut(QAction* item, QKeyCombination key) {
  const QKeyCombination elsewhere(key.keyboardModifiers() & ~Qt::KeypadModifier, key.key());
  item->setShortcuts({QKeySequence(key), QKeySequence(elsewhere)});
}

QPixmap GetPngImage(const std::string& name) {
  return CachedPicture("PNG." + name, GetAppSubFolder("pics") + name + ".png", false);
}

QPixmap GetGlyphBitmap(const std::string& name, bool preferPng) { return FindButtonPicture(name, preferPng).Picture; }

std::vector<std::string> MissingButtonPictures() {
  const auto& missing = MissingPictures();
  return {missing.begin(), missing.end()};
}

void SetButtonGlyph(QObject* control, const std::string& name, int numGlyphs) {
  SetGlyph(control, name, numGlyphs, false);
}

void SetToolGlyph(QObject* item, const std::string& name) { SetGlyphEx(item, name, false); }

void SetGlyphEx(QObject* control, const std::string& name, bool preferPng) { SetGlyph(control, name, 2, preferPng); }

void SetGlyph(QObject* control, const std::string& name, int numGlyphs, bool preferPng) {
  if (control->metaObject() == &TPNGButton::staticMetaObject)
    SetPngButtonPictures(control, name, numGlyphs);
  else
    SetBitmapGlyph(control, name, numGlyphs, preferPng);
}

void SetBitmapGlyph(QObject* control, const std::string& name, int numGlyphs, bool preferPng) {
  const QMetaObject* meta = control->metaObject();
  const bool button = meta == &QPushButton::staticMetaObject || meta == &QToolButton::staticMetaObject;
  if (!button && meta != &QAction::staticMetaObject && meta != &TMenuItem::staticMetaObject) return;
  const TButtonPicture found = FindButtonPicture(name, preferPng);
  // A PNG picture holds one glyph, whatever the caller expects of a bitmap.
  const int glyphs = preferPng || !found.Bitmap || numGlyphs < 1 ? 1 : numGlyphs;
  QIcon icon;
  if (found.Picture.isNull()) {
    MissingPictures().insert(name);
  } else {
    const int w = found.Picture.width() / glyphs;
    icon.addPixmap(found.Picture.copy(0, 0, w, found.Picture.height()), QIcon::Normal);
    if (glyphs >= 2) icon.addPixmap(found.Picture.copy(w, 0, w, found.Picture.height()), QIcon::Disabled);
  }
  if (button)
    static_cast<QAbstractButton*>(control)->setIcon(icon);
  else
    static_cast<QAction*>(control)->setIcon(icon);
}

void SetPngButtonImages(QObject* button, const std::string& name) { SetPngButtonPictures(button, name, 1); }

void SetPngButtonImagesEx(QObject* button, const std::string& normal, const std::string& over, const std::string& down) {
  try {
    const QPixmap n = GetPngImage(normal), o = GetPngImage(over), d = GetPngImage(down);
    if (button->metaObject() != &TPNGButton::staticMetaObject) return;
    auto* b = static_cast<TPNGButton*>(button);
    if (!n.isNull()) b->SetImageNormal(n);
    if (!o.isNull()) b->SetImageOver(o);
    if (!d.isNull()) b->SetImageDown(d);
  } catch (const std::exception&) {
    // A picture that cannot be read leaves the button as it was.
    LogCurrentException("Reading the pictures of a button");
  }
}

void SetPngButtonPictures(QObject* button, const std::string& name, int numGlyphs) {
  SetPngButtonImagesEx(button, name, name + "_Over", name + "_Down");
  auto* b = qobject_cast<TPNGButton*>(button);
  if (!b || !b->ImageNormal().isNull()) return;
  // No PNG picture: the first glyph of the bitmap, when there is one.
  try {
    const QPixmap bitmap = FindButtonPicture(name, false).Picture;
    if (bitmap.isNull()) {
      MissingPictures().insert(name);
      return;
    }
    b->SetImageNormal(bitmap.copy(0, 0, bitmap.width() / std::max(numGlyphs, 1), bitmap.height()));
  } catch (const std::exception&) {
    LogCurrentException("SetPngButtonPictures");
  }
}

}  // namespace ravelo
