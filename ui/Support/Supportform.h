#pragma once

#include <QAction>
#include <QPixmap>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QMenu;
class QWidget;

// Helpers that act on forms and controls: recursive enabling and emptying, the binding of a
// dialog's window placement to the configuration, the colours of the flat look, menus built
// at run time, and button pictures from the "pics" folder beside the program (cached for the
// whole run).
namespace ravelo {

class TConfigurazione;
class TFlatPanel;
class TFormPlacement;

// Enables or disables control and every control inside it.
void EnableControls(QWidget* control, bool enabled);
// Deletes every child control of control, last first, and control itself when asked.
void DestroyChildControls(QWidget* control, bool destroySelf);

// Keeps the form's placement in the configuration's INI file, in the section named after the
// form up to its first "_". Nothing is bound without a configuration.
void BindFormPlacement(TConfigurazione* configuration, TFormPlacement* placement, QWidget* form);
// Keeps the placement in section of the INI file fileName, read once here and written once per
// save, whatever its size. A save the file refuses is named as BindFormPlacement names one.
void BindFormPlacementToFile(TFormPlacement* placement, const std::string& fileName, const std::string& section);

// Colours in the stored form 0x00BBGGRR. Lighten adds amount to each of the three bytes (up to
// 255) and drops the top byte without resolving system colours; Darken resolves system colours
// first and subtracts (down to 0).
int LightenColorBy(int color, int amount);
int LightenColor(int color);
int DarkenColorBy(int color, int amount);
int DarkenColor(int color);
void SetFlatPanelColors(TFlatPanel* panel, int color, int amount);

// A menu item made at run time: it carries a tag and its click handler, so that menus can be
// copied with their handlers. Sub-items live in its menu().
class TMenuItem : public QAction {
  Q_OBJECT

 public:
  using Click = std::function<void(QAction* sender)>;

  explicit TMenuItem(QObject* owner);

  int Tag = 0;
  Click OnClick;
};

// A new item owned by owner, named name, appended to parent (position < 0) or inserted at
// position. The caption "-" makes a separator. Throws Exception when owner already has an
// object of that name.
TMenuItem* CreateMenuItem(QObject* owner, QMenu* parent, const std::string& name, const std::string& caption,
                          TMenuItem::Click onClick, int tag, int position);
TMenuItem* AddMenuSeparator(QMenu* parent, QObject* owner, bool asLine);
// Deletes the items from index n to the last (keepLast false), or all but the last n
// (keepLast true); an item's sub-menu goes with it, with everything in it.
void DeleteMenuItems(QMenu* parent, int n, bool keepLast);
// Deletes every item of the menu, with the sub-menus.
void ClearMenu(QMenu* parent);
// A menu item and the copy CopyMenuItems made of it in another menu.
struct TCopiedMenuItem {
  TMenuItem* Item = nullptr;
  TMenuItem* Copy = nullptr;
};

// Copies every item of source under destination, sub-items included: same caption, handler
// and visibility, tag + tagOffset, named prefix + the item's name (its position when it has
// none); an empty prefix means the destination's name. Returns the copy of each item, sub-items
// included, by the item it copies.
std::map<const QAction*, TMenuItem*> CopyMenuItems(QObject* owner, QMenu* destination, QMenu* source, bool flag,
                                                   int tagOffset);
std::map<const QAction*, TMenuItem*> CopyMenuItemsEx(QObject* owner, QMenu* destination, QMenu* source, bool flag,
                                                     int tagOffset, const std::string& prefix);
// Replaces the items of parent with one item per file matching mask (caption: the file name
// without extension); the mask's folder is created when missing. parent is greyed while it lists none.
void FillMenuFromFiles(QMenu* parent, const std::string& mask, int tag, TMenuItem::Click onClick);
// Pops popup up at the bottom-left corner of control.
void PopupBelow(QWidget* control, QMenu* popup);
// Gives an item a shortcut of the numeric pad (key holds Qt::KeypadModifier), shown in its
// menu. Qt on X11 matches the keys of shortcuts without the pad's modifier, so that such a
// shortcut alone never fires: the same key without the modifier goes behind it.
void SetKeypadShortcut(QAction* item, QKeyCombination key);

// Button pictures from "<program folder>pics/": "<name>.bmp" (its bottom-left colour
// transparent) or "<name>.png"; a button finds its picture in either format, the bitmap first
// unless preferPng. A missing file gives no picture.
QPixmap GetGlyphBitmap(const std::string& name, bool preferPng);
QPixmap GetPngImage(const std::string& name);
// The names of the button pictures asked for so far that exist in neither format.
std::vector<std::string> MissingButtonPictures();
// A picture button gets "<name>.png", "<name>_Over.png" and "<name>_Down.png", or, without the
// first, the first of the numGlyphs images side by side in "<name>.bmp"; a push or tool button,
// or an action, gets "<name>.bmp" cut into numGlyphs images (normal, then disabled), or the one
// image of "<name>.png".
void SetButtonGlyph(QObject* control, const std::string& name, int numGlyphs);
void SetToolGlyph(QObject* item, const std::string& name);
void SetGlyphEx(QObject* control, const std::string& name, bool preferPng);
void SetGlyph(QObject* control, const std::string& name, int numGlyphs, bool preferPng);
void SetBitmapGlyph(QObject* control, const std::string& name, int numGlyphs, bool preferPng);
void SetPngButtonImages(QObject* button, const std::string& name);
void SetPngButtonImagesEx(QObject* button, const std::string& normal, const std::string& over, const std::string& down);
void SetPngButtonPictures(QObject* button, const std::string& name, int numGlyphs);

}  // namespace ravelo
