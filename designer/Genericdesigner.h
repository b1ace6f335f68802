#pragma once

#include <QIcon>
#include <QPoint>
#include <QRect>

#include <array>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "designer/Designerruler.h"
#include "designer/Modificatore.h"
#include "designer/Schemafile.h"
#include "designer/Schemarender.h"
#include "foundation/Colors.h"
#include "ui/DialogFolders.h"
#include "ui/Parentedmodalform.h"

class QComboBox;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QToolBar;
class QToolButton;
class QLabel;
class QGroupBox;

namespace ravelo {

class TComponentFile;
class TDesignerPage;
class TOggetto;
class TPaletteList;

// The number the next object of refBase is given: 1 + the largest number that ends a caption
// whose text before its trailing digits is refBase (1 when none). Captions without trailing
// digits, and numbers too large to add one to, do not count.
int CalcolaRefIndex(const std::string& refBase, const std::vector<std::string>& captions);

// Whether an object's rectangle lies strictly inside the rubber band spanned by two corners
// given in any order.
bool IsInsideBand(const QRect& object, QPoint corner1, QPoint corner2);

// The category of a component file: the value of its first "Type" line, keys compared without
// case; "" without one.
std::string ReadComponentType(const std::string& path);
// The distinct categories of the component files of folder, in name order, case not counting.
std::vector<std::string> ListCategories(const std::string& folder);
// The palette items of one category (exactly as written), in name order.
std::vector<std::string> ListPaletteItems(const std::string& folder, const std::string& category);
// A new object of a palette kind from its component file; null for a kind without an object.
// Picture objects without a picture ask for one through askPicture.
std::unique_ptr<TOggetto> CreateObjectFromComponent(const std::string& kind, const TComponentFile& component,
                                                    const std::function<std::string()>& askPicture);

// The template and report names a user types: without its surrounding blanks, a plain file name
// that stays in its folder (not empty, no "/" or "\\", not "." or "..").
bool IsPlainTemplateName(const std::string& name);
// IsPlainTemplateName, saying why a name is refused.
bool AcceptTemplateName(const std::string& name);

// The file format of an exported drawing, from the name's extension and the save dialog's
// filter (1 BMP, 2 JPEG, 3 PNG): an extension of another format wins over the filter.
enum class TExportFormat { None, Bmp, Jpeg, Png };
TExportFormat ChooseExportFormat(const std::string& fileName, int filterIndex);

// The modal editor of a schema: a page with an optional background picture, the palette of
// component files, the list of objects, a property panel and the selection frame. The form
// frees itself when it closes; openers keep no pointer to it after ShowDesigner returns.
class TFormGenericDesigner : public TModalForm {
  Q_OBJECT

 public:
  explicit TFormGenericDesigner(QWidget* owner = nullptr);
  ~TFormGenericDesigner() override;

  // Opens the form on a schema file and runs it modally; the modal result.
  int ShowDesigner(const std::string& path);
  // Prepares the form on a schema file as ShowDesigner does, without the modal loop.
  void OpenSchema(const std::string& path);
  void SetBaseSize(int w, int h);
  // Writes the drawing as a BMP file: the page with its background and objects, without the
  // selection frame, handles and guide grid, rendered off screen; then closes the form without
  // asking. False after showing why the file could not be written.
  bool EsportaSchema(const std::string& path);
  // Opens the form on schema off screen and writes its drawing to image (EsportaSchema).
  bool SchemaToBitmap(const std::string& schema, const std::string& image);

  virtual std::string GetBackgroundPath() const { return {}; }
  virtual std::string GetComponentsFolder() const;
  // Writes the page's objects to path, which becomes the opened file named in the caption; false
  // after showing why it failed.
  virtual bool SaveSchema(const std::string& path);
  virtual void LoadSchema(const std::string& path);
  virtual std::string GetDesignerCaption() const { return "Designer"; }
  virtual int GetRulerBase() const { return 100; }
  virtual void EditSelectedText();

  // Editing, as the page's mouse, the palette and the menus drive it.
  // The new object; null when the item makes none or its picture dialog was cancelled.
  TOggetto* DropPaletteItem(const std::string& kind, const std::string& item, QPoint at);
  // A connector line from the palette item "Connettore" between the two selected objects;
  // null unless exactly two are selected.
  TOggetto* ConnettiOggetti();
  void CambiaOggetto(int index);
  void RaggruppaOggetto(int index);
  void SelectInBand(QPoint corner1, QPoint corner2);
  void EliminaOggetto(int index);
  // Del and "Elimina": every row selected in the list (else the current row, when its object is
  // selected), after one question that counts them; nothing without a selection.
  void EliminaSelezionato();
  void PulisciSchema();
  void FillPalette(const std::string& category);

  const std::vector<std::unique_ptr<TOggetto>>& Objects() const { return objects_; }
  TOggetto* CurrentObject() const { return current_; }
  TModificatore& Controller() { return *controller_; }
  TDesignerPage* Page() const { return page_; }
  const std::string& OpenedFile() const { return openedFile_; }
  int Scala() const { return scala_; }
  // Ruler pixels per 100 page units: the ruler base at the schema's zoom.
  int RulerScale() const;
  const std::vector<std::string>& Categories() const { return categories_; }
  QListWidget* PaletteList() const;
  QListWidget* ObjectList() const { return elencoOggetti_; }
  // The icon of a row of the object list: 0 visible object, 1 hidden object.
  int ElencoOggettiGetImageIndex(int row) const;
  const std::array<QIcon, 2>& IconeElencoOggetti() const { return iconeElencoOggetti_; }
  // Replaces the dialog that asks for a picture file (tests).
  void SetAskPicture(std::function<std::string()> ask) { askPicture_ = std::move(ask); }

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Asks where to save when the designer closes without an opened file; "" when cancelled.
  virtual std::string AskSavePath();
  // The save dialog of "Salva con nome": a file of the schema filter; "" when cancelled.
  std::string AskSaveFile();
  // The load and save dialogs' filter in the user's language, in the "description|mask" form,
  // and the save dialog's default extension.
  virtual std::string SchemaFilter() const;
  virtual QString SchemaExtension() const { return QStringLiteral("scl"); }
  // The purpose whose last folder the load and save dialogs start in.
  virtual TDialogPurpose SchemaPurpose() const { return TDialogPurpose::Layout; }
  void SetRulerUnits(TRulerUnits units, const QString& hint);
  // The save button: asks where to save.
  virtual void BtnSalvaSchemaClick();
  // Whether a save under a name the user typed may write path: there is no file there yet, or
  // the user agrees to replace it, the opened file's own included; a folder there is refused,
  // saying so, before any question.
  bool MayReplace(const std::string& path);

  QMenu* PopupSalva = nullptr;
  // The File menu's "&Salva" submenu.
  QMenu* MenuSalva = nullptr;
  QToolBar* BarraStrumenti = nullptr;

 private:
  void CreateControls();
  QWidget* CreateLeftColumn();
  QWidget* CreateRightColumn();
  QGroupBox* CreateFontGroup();
  void ShowFontColour(TColor colour);
  void CreateToolBars(QWidget* centre);
  void CreateObjectMenu();
  void BuildCategoryMenu();
  // The palette's header names the category shown, translated as its menu item.
  void ShowCategoryHeader();
  void AddObject(std::unique_ptr<TOggetto> object);
  void RefreshListIcon(int row);
  void ShowOrHideCurrent();
  // The property panel's title: the selected object's name, or that several are selected.
  void ShowPropertyTitle();
  // The font names the font group offers: the current object's own list.
  void ShowFontNames(const std::vector<std::string>& names);
  // Page input off around a file dialog; back on afterwards only while BtnModifica is down.
  void DisableDrawing();
  void EnableDrawing();
  void LoadBackground();
  // The layer of a schema file; nothing after saying why it could not be read.
  std::optional<TSchemaLayer> ReadLayer(const std::string& path);
  // Adds a layer read from path to the page and applies its zoom.
  void ShowLayer(const std::string& path, TSchemaLayer layer);
  void ApplyScale();
  void UpdateCaption();
  void LoadPropertyPanel();
  void ApplyPropertyPanel();
  void ListClicked();
  // Nothing selected: no frame, no current object and no current row.
  void ClearSelection();
  void SelectionMoved();
  void OnCurrent(const std::function<void(TOggetto&)>& command);
  void MoveToZ(bool front);
  void ConfirmNew();
  void LoadClicked();
  void SaveClicked();
  void ExportClicked();
  std::vector<std::string> Captions() const;

  std::vector<std::unique_ptr<TOggetto>> objects_;
  // The objects back to front: the z-order commands change only this order.
  std::vector<TOggetto*> drawOrder_;
  std::vector<TSchemaSection> unread_;
  TOggetto* current_ = nullptr;
  std::unique_ptr<TModificatore> controller_;
  std::string openedFile_;
  int scala_ = kDefaultScala;
  QSize baseSize_{986, 769};
  bool filling_ = false;
  bool exporting_ = false;
  QString exportExtension_ = QStringLiteral("BMP");
  std::vector<std::string> categories_;
  std::optional<std::string> shownCategory_;
  std::string paletteItem_;
  std::function<std::string()> askPicture_;

  TDesignerPage* page_ = nullptr;
  TDesignerRuler* rulerTop_ = nullptr;
  TDesignerRuler* rulerLeft_ = nullptr;
  QLabel* rulerCorner_ = nullptr;
  QScrollArea* scroller_ = nullptr;
  QListWidget* elencoOggetti_ = nullptr;
  TPaletteList* listaPalette_ = nullptr;
  QLabel* pnlOggettiScelti_ = nullptr;
  QToolButton* btnCategoria_ = nullptr;
  QMenu* popupCategoria_ = nullptr;
  QMenu* popupOggetto_ = nullptr;
  QLabel* titoloProprieta_ = nullptr;
  // The panel's title in the user's language, shown while no object is selected.
  QString panelTitle_;
  QSpinBox *editSinistra_ = nullptr, *editSopra_ = nullptr, *editLarghezza_ = nullptr, *editAltezza_ = nullptr;
  QGroupBox* grpTesto_ = nullptr;
  QGroupBox* grpFont_ = nullptr;
  QComboBox *editFont_ = nullptr, *editDimensioneFont_ = nullptr;
  QPushButton* editColoreFont_ = nullptr;
  TColor fontColour_ = 0;
  QPlainTextEdit* editTesto_ = nullptr;
  QToolButton *btnGriglia_ = nullptr, *btnSeguiGriglia_ = nullptr, *btnAutoRefresh_ = nullptr;
  QToolButton* btnModifica_ = nullptr;
  std::array<QIcon, 2> iconeElencoOggetti_;
  std::vector<std::string> shownFonts_;
};

}  // namespace ravelo
