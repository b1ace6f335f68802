// The main window's components, menus and layout, as its stored form would create them.

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/CatalogViewController.h"
#include "app/ImageEditController.h"
#include "app/Ravelomain.h"
#include "catalog/Datamodule.h"
#include "catalog/Formparts.h"
#include "controls/FlatPanel.h"
#include "controls/Memo.h"
#include "imaging/Drawer.h"
#include "ui/Support/Supportform.h"

namespace ravelo {

namespace {

// The button becomes a child of the bar as well as an entry in its layout. SetButtonPictures
// depends on that: it compares the button's parent with the known toolbars to choose between
// picture, text or both.
QToolButton* ToolbarButton(QToolBar* bar, const char* name, const QString& caption, const QString& hint) {
  QToolButton* button = NamedToolButton(bar, name, caption, hint);
  bar->addWidget(button);
  return button;
}

// A title bar: a flat panel with its caption on the left.
TFlatPanel* Title(QWidget* parent, const char* name, const QString& caption) {
  auto* title = new TFlatPanel(parent);
  title->setObjectName(name);
  title->SetCaption(caption);
  title->SetCaptionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The fixed height keeps a column layout from stretching the title when the panel grows; the
  // spare height goes to the row that has a stretch factor.
  title->setFixedHeight(23);
  return title;
}

// The owner, not the menu bar or a parent menu, owns the result and deletes it. The name is set on
// the menu and on its action, so a lookup by name works for either type, QMenu or QAction.
QMenu* Menu(QWidget* owner, const char* name, const QString& caption) {
  auto* menu = new QMenu(caption, owner);
  menu->setObjectName(name);
  menu->menuAction()->setObjectName(name);
  return menu;
}

// QMenu::addMenu does not take ownership, so the submenu still belongs to the owner passed in and
// only appears inside the parent.
QMenu* SubMenu(QWidget* owner, QMenu* parent, const char* name, const QString& caption) {
  QMenu* menu = Menu(owner, name, caption);
  parent->addMenu(menu);
  return menu;
}

// A menu item whose click reaches handler with the item itself.
TMenuItem* Item(QObject* owner, QMenu* menu, const char* name, const QString& caption,
                TMenuItem::Click handler = nullptr, int tag = 0) {
  // The handler may be left out, as WaitingItem does for items whose command is attached later.
  // The tag stays 0 unless given; it serves the handlers that are shared by several items, such as
  // the thumbnail sizes or the drawing tools.
  return CreateMenuItem(owner, menu, name, caption.toStdString(), std::move(handler), tag, -1);
}

// The range must be set before the value, because Qt clamps a value to the current range. The
// saturation slider starts at 255: with the default range of 0 to 99 it would be cut to 99 and
// stay there after the range was widened.
QSlider* Slider(QWidget* parent, const char* name, int minimum, int maximum, int value) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setObjectName(name);
  slider->setRange(minimum, maximum);
  slider->setSingleStep(1);
  slider->setValue(value);
  return slider;
}

// A sunken horizontal line, used between the groups of the attributes grid. It has no caption and
// takes no input, so it only needs a grid row that spans both columns.
QFrame* Separator(QWidget* parent, const char* name) {
  QFrame* line = NamedFrame(parent, name);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

// A 16 x 16 picture of the notification-area icon: the product's initial on a coloured disc.
QIcon TrayPicture(const QColor& colour) {
  QPixmap pixmap(16, 16);
  // A new pixmap has undefined contents, so it is cleared first; otherwise the corners outside the
  // disc could show rubbish in the notification area.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(colour);
  // No pen while the disc is drawn, so that it gets no outline and fills the full 16 pixels. Text
  // is drawn with the pen, not the brush, hence the white pen set afterwards.
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(0, 0, 16, 16);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setBold(true);
  // The size is in pixels rather than points, so the letter fits the 16 pixel square whatever the
  // screen's resolution setting is.
  font.setPixelSize(11);
  painter.setFont(font);
  painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("R"));
  return QIcon(pixmap);
}

}  // namespace

// Builds the whole window in one pass: menus, main toolbar, splitter with the strip and the
// viewer, status bar, tray icon, and last the button pictures. It stores the widgets in members,
// and the later steps use those members without testing them, so a step may only be moved if
// everything it reads has been made before it.
void TFormRaveloMain::CreateComponents() {
  // The pop-up menus come first. The main menu copies the export menu and fills the selection
  // submenu made here, and the buttons of all the toolbars receive their menus by pointer when
  // they are created.
  CreatePopupMenus();
  CreateMainMenu();

  PulsantiPrincipali = new QToolBar(this);
  PulsantiPrincipali->setObjectName("PulsantiPrincipali");
  PulsantiPrincipali->setMovable(false);
  addToolBar(Qt::TopToolBarArea, PulsantiPrincipali);
  BtnImpostazioni = ToolbarButton(PulsantiPrincipali, "BtnImpostazioni", QStringLiteral("Opzioni"),
                                  QStringLiteral("Impostazioni del programma"));
  BtnCatturaDesktop = ToolbarButton(PulsantiPrincipali, "BtnCatturaDesktop", QStringLiteral("Desktop"),
                                    QStringLiteral("Cattura desktop"));
  BtnCatturaFinestra = ToolbarButton(PulsantiPrincipali, "BtnCatturaFinestra", QStringLiteral("Finestra"),
                                     QStringLiteral("Cattura finestra"));
  BtnCatturaSelezione = ToolbarButton(PulsantiPrincipali, "BtnCatturaSelezione", QStringLiteral("Selezione"),
                                      QStringLiteral("Cattura selezione"));
  BtnCatturaOggetto = ToolbarButton(PulsantiPrincipali, "BtnCatturaOggetto", QStringLiteral("Oggetto"),
                                    QStringLiteral("Cattura oggetto"));
  BtnIniziaCattura = ToolbarButton(PulsantiPrincipali, "BtnIniziaCattura", QStringLiteral("Avvia"),
                                   QStringLiteral("Avvia o arresta la cattura temporizzata"));
  // Checkable, so that the same button can stay pressed for a running capture and come up again
  // when it is stopped.
  BtnIniziaCattura->setCheckable(true);
  BtnLingua = ToolbarButton(PulsantiPrincipali, "BtnLingua", QStringLiteral("Lingua"),
                            QStringLiteral("Lingua del programma"));
  BtnLingua->setMenu(PopupLingue);
  // With InstantPopup a click opens the menu at once and does not trigger an action of the
  // button's own, so the choice in the menu is the command.
  BtnLingua->setPopupMode(QToolButton::InstantPopup);
  // This style is set here because SetButtonPictures leaves the main toolbar's style alone and
  // only adds the icon. A button without a picture still shows its caption.
  for (QToolButton* b : {BtnImpostazioni, BtnCatturaDesktop, BtnCatturaFinestra, BtnCatturaSelezione,
                         BtnCatturaOggetto, BtnIniziaCattura, BtnLingua})
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

  PnlLavoro = NamedFrame(this, "PnlLavoro");
  RxSplitter1 = new QSplitter(Qt::Horizontal, PnlLavoro);
  RxSplitter1->setObjectName("RxSplitter1");
  // Neither side can be dragged down to nothing; each keeps at least its minimum width, so the
  // user cannot lose the strip or the viewer.
  RxSplitter1->setChildrenCollapsible(false);
  auto* work = new QHBoxLayout(PnlLavoro);
  work->setContentsMargins(0, 0, 0, 0);
  work->addWidget(RxSplitter1);
  setCentralWidget(PnlLavoro);

  // Both sides create their outer frame as a child of RxSplitter1, so the splitter has to exist by
  // now. The addWidget calls below then fix the order: the strip has index 0 and the viewer index
  // 1, the numbers used for the stretch factors.
  CreateStrip();
  CreateViewerSide();
  RxSplitter1->addWidget(PnlAnteprime);
  RxSplitter1->addWidget(PnlImmagine);
  // Factor 0 against 1 gives extra width to the viewer. If the window is made 100 pixels wider,
  // the strip keeps its width and the viewer takes the 100.
  RxSplitter1->setStretchFactor(0, 0);
  RxSplitter1->setStretchFactor(1, 1);
  // The two widths add up to the window's starting width: 212 + 617 = 829, as set by the resize at
  // the end. Changing one of the three numbers makes Qt share out the difference.
  RxSplitter1->setSizes({212, 617});

  CreateStatusBar();
  CreateTray();
  // Runs after every toolbar and panel is in place, because it walks the tool buttons that exist
  // at that moment. A button created later would keep its plain caption.
  SetButtonPictures();
  resize(829, 548);
}

// The style depends on the button's parent. Children of the strip and viewer toolbars go down to
// the icon, those of the main toolbar keep the text under it, and the rest, in title bars and
// panels, show the text beside it.
void TFormRaveloMain::SetButtonPictures() {
  // Each button shows "pics/<its name>.png" when there is one; the toolbars below the strip and
  // the viewer then show the picture alone, the caption staying in its hint.
  for (QToolButton* button : findChildren<QToolButton*>()) {
    const QPixmap picture = GetPngImage(button->objectName().toStdString());
    // Without a picture the button is left exactly as it was created, with its caption as its
    // face. Switching it to icon only would leave it blank.
    if (picture.isNull()) continue;
    button->setIcon(picture);
    const QWidget* bar = button->parentWidget();
    if (bar == PulsantiAnteprime || bar == PulsantiImmagine)
      button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    else if (bar != PulsantiPrincipali)
      button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
}

// Fills the menu bar from left to right, in the order of the addMenu calls. The handlers capture
// the window and read catalogView_ or imageEdit_ only when clicked, so those controllers need not
// exist yet while the menus are being built, but must exist before the user can reach an item.
void TFormRaveloMain::CreateMainMenu() {
  // QMainWindow creates its menu bar on the first call of menuBar, and returns the same one
  // afterwards.
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu");

  PopImmagine = Menu(this, "PopImmagine", QStringLiteral("Immagini"));
  bar->addMenu(PopImmagine);
  Item(this, PopImmagine, "PopCaricaImmagini", QStringLiteral("Carica immagini"),
       [this](QAction*) { catalogView_->BtnCaricaCattureClick(); });
  Item(this, PopImmagine, "PopSalvaImmagini", QStringLiteral("Salva immagini"),
       [this](QAction*) { catalogView_->BtnSalvaCattureClick(); });
  Item(this, PopImmagine, "PopSvuotaImmagini", QStringLiteral("Cancella immagini"),
       [this](QAction*) { catalogView_->BtnEliminaClick(); });
  PopEsportaImmagini = SubMenu(this, PopImmagine, "PopEsportaImmagini", QStringLiteral("Esporta immagini"));
  // The export menu again; the copies wait for their commands as their originals do.
  const auto copies = CopyMenuItems(this, PopEsportaImmagini, PopupEsporta, false, 0);
  // Each entry holds a pair: Item, set by CreatePopupMenus, and Copy, set here from the result of
  // the copying, which is looked up by the original. Code that changes the state of an export
  // command has to treat both. An item added to the export menu needs a place in this list too, or
  // its copy stays out of waitingItems_.
  for (TCopiedMenuItem* item : {&PopEsportaBMP, &PopEsportaJPEG, &PopEsportaPNG, &PopPdfSingoloDefault,
                                &PopPdfMultipliDefault, &EsportacomeXML1, &PopEsportaAVI, &PopInviaMail}) {
    item->Copy = copies.at(item->Item);
    waitingItems_.push_back(item->Copy);
  }
  PopOperazioniBatch = SubMenu(this, PopImmagine, "PopOperazioniBatch", QStringLiteral("Operazioni batch"));
  PopEffettiBatch = SubMenu(this, PopOperazioniBatch, "PopEffettiBatch", QStringLiteral("Applica effetto"));
  PopModelliBatch = SubMenu(this, PopOperazioniBatch, "PopModelliBatch", QStringLiteral("Applica modello"));
  Item(this, PopImmagine, "PopCercaScreen", QStringLiteral("Cerca screenshot"),
       [this](QAction*) { catalogView_->BtnCercaClick(); });
  Item(this, PopImmagine, "PopRigeneraAnteprime", QStringLiteral("Rigenera anteprime"),
       [this](QAction*) { catalogView_->PopRigeneraAnteprimeClick(); });
  AddMenuSeparator(PopImmagine, this, true);
  Item(this, PopImmagine, "PopEsciDaRavelo", QStringLiteral("Esci da Ravelo"), [this](QAction*) { RequestExit(); });

  PopCattura = Menu(this, "PopCattura", QStringLiteral("Cattura"));
  bar->addMenu(PopCattura);
  // Each row gives the address of a member, an object name and a caption. Only the first row
  // spells out std::tuple, since the type of the whole list is taken from it; the members of the
  // other rows must therefore have the same pointer type.
  for (auto [item, name, caption] : {std::tuple{&PopCatturaDesktop, "PopCatturaDesktop", "Cattura desktop"},
                                     {&PopCatturaFinestra, "PopCatturaFinestra", "Cattura finestra"},
                                     {&PopCatturaOggetto, "PopCatturaOggetto", "Cattura oggetto"},
                                     {&PopCatturaSelezione, "PopCatturaSelezione", "Cattura selezione"}})
    *item = WaitingItem(PopCattura, name, QString::fromUtf8(caption));
  // The three area commands sit one level deeper, in a submenu of their own. The submenu itself is
  // not on the waiting list, only its items are.
  PopCatturaAreaRoot = SubMenu(this, PopCattura, "PopCatturaAreaRoot", QStringLiteral("Cattura area"));
  for (auto [item, name, caption] : {std::tuple{&PopCatturaArea, "PopCatturaArea", "Cattura"},
                                     {&PopMostraArea, "PopMostraArea", "Mostra area"},
                                     {&PopDefinisciArea, "PopDefinisciArea", "Definisci area"}})
    *item = WaitingItem(PopCatturaAreaRoot, name, QString::fromUtf8(caption));
  PopCatturaEventi = WaitingItem(PopCattura, "PopCatturaEventi", QStringLiteral("Cattura eventi"));
  PopSchedulaCattura = WaitingItem(PopCattura, "PopSchedulaCattura", QStringLiteral("Schedula cattura"));
  PopUtili = SubMenu(this, PopCattura, "PopUtili", QStringLiteral("Strumenti utili"));
  MagnifierMenuItem = WaitingItem(PopUtili, "MagnifierMenuItem", QStringLiteral("Lente di ingrandimento"));
  QuembiMenuItem = WaitingItem(PopUtili, "QuembiMenuItem", QStringLiteral("Cattura pagina web"));

  PopImage = Menu(this, "PopImage", QStringLiteral("Immagine"));
  bar->addMenu(PopImage);
  PopItemSalva = WaitingItem(PopImage, "PopItemSalva", QStringLiteral("Salva"));
  // The shortcut is set on the main menu's item only. The save button's menu has an item with the
  // same caption but no shortcut, because Qt treats one key sequence on two active actions as
  // ambiguous and triggers neither.
  PopItemSalva->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  PopItemSalvaConNome = WaitingItem(PopImage, "PopItemSalvaConNome", QStringLiteral("Salva con nome"));
  PopItemClipboard = WaitingItem(PopImage, "PopItemClipboard", QStringLiteral("Copia nella clipboard"));
  AddMenuSeparator(PopImage, this, true);
  // The two zoom steps are kept in members, unlike the fit commands between them, which can only
  // be reached again by object name.
  PopItemZoomIn = Item(this, PopImage, "PopItemZoomIn", QStringLiteral("Zoom - Avanti"),
                       [this](QAction*) { catalogView_->BtnZoomInClick(); });
  Item(this, PopImage, "PopItemZoomMargini", QStringLiteral("Zoom - Margini"),
       [this](QAction*) { catalogView_->BtnZoomMarginiClick(); });
  Item(this, PopImage, "PopItemZoomAdatta", QStringLiteral("Zoom - Adatta alla finestra"),
       [this](QAction*) { catalogView_->BtnZoomAdattaClick(); });
  PopItemZoomOut = Item(this, PopImage, "PopItemZoomOut", QStringLiteral("Zoom - Indietro "),
                        [this](QAction*) { catalogView_->BtnZoomOutClick(); });
  AddMenuSeparator(PopImage, this, true);
  PopItemUndo = Item(this, PopImage, "PopItemUndo", QStringLiteral("Annulla operazione"),
                     [this](QAction*) { imageEdit_->BtnUndoClick(); });
  // Undo and redo keep their members for the same reason as the zoom steps: other code of the
  // window can then reach them directly, without a search by name.
  PopItemUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  PopItemRedo = Item(this, PopImage, "PopItemRedo", QStringLiteral("Riesegui operazione"),
                     [this](QAction*) { imageEdit_->BtnRedoClick(); });
  PopItemRedo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
  Item(this, PopImage, "PopItemReset", QStringLiteral("Ripristina immagine"),
       [this](QAction*) { imageEdit_->BtnResetClick(); });
  PopMnuImgSelezione = SubMenu(this, PopImage, "PopMnuImgSelezione", QStringLiteral("Selezione"));
  AddMenuSeparator(PopImage, this, true);
  PopApri = WaitingItem(PopImage, "PopApri", QStringLiteral("Apri"));
  PopApriCon = SubMenu(this, PopImage, "PopApriCon", QStringLiteral("Apri con..."));
  // A submenu has no item of its own to wait, so its menu action goes on the list and stands for
  // the submenu as a whole.
  waitingItems_.push_back(PopApriCon->menuAction());
  // The state is worked out each time the menu is about to open, so no code has to report a
  // changed selection. PaintEngine is tested first because it can be null, in which case the
  // submenu is simply greyed.
  connect(PopImage, &QMenu::aboutToShow, this, [this] { PopMnuImgSelezione->setEnabled(PaintEngine && PaintEngine->HasSelection()); });

  PopStrumenti = Menu(this, "PopStrumenti", QStringLiteral("Strumenti"));
  bar->addMenu(PopStrumenti);
  Item(this, PopStrumenti, "PopOpzioni", QStringLiteral("Opzioni"), [this](QAction*) { BtnImpostazioniClick(); });
  PopLingue = SubMenu(this, PopStrumenti, "PopLingue", QStringLiteral("Lingue"));
  Item(this, PopStrumenti, "PopManageModelli", QStringLiteral("Elimina modelli"),
       [this](QAction*) { imageEdit_->PopManageModelliClick(); });
  AddMenuSeparator(PopStrumenti, this, true);
  // CreateDesignerCommands finds this item by its object name and gives it its click handler. The
  // name is therefore part of the contract, not just a label.
  PopCreaReport = WaitingItem(PopStrumenti, "PopCreaReport", QStringLiteral("Crea report PDF"));
  PopModificaReport = SubMenu(this, PopStrumenti, "PopModificaReport", QStringLiteral("Modifica report PDF"));
  // This submenu also waits. CreateDesignerCommands enables the action again and has
  // BuildReportEditMenu fill the menu from the report template files.
  waitingItems_.push_back(PopModificaReport->menuAction());

  PopAiuto = Menu(this, "PopAiuto", QStringLiteral("Aiuto"));
  bar->addMenu(PopAiuto);
  Item(this, PopAiuto, "PopGuidaInLinea", QStringLiteral("Guida in linea"));
  Item(this, PopAiuto, "PopAutore", QStringLiteral("Autore"), [this](QAction*) { PopAutoreClick(); });

  // This item goes straight onto the menu bar with no menu below it, so one click on the bar asks
  // to exit. Item cannot be used for it, because that helper needs a menu to put the item in.
  auto* esci = new TMenuItem(this);
  esci->setObjectName("PopEsci");
  esci->setText(QStringLiteral("Esci"));
  esci->OnClick = [this](QAction*) { RequestExit(); };
  bar->addAction(esci);
  PopEsci = esci;

  // The selection commands, in the viewer's pop-up and in the main menu.
  for (QMenu* selection : {PopImgSelezione, PopMnuImgSelezione}) {
    // The menu's own name is the prefix of its items' names, which keeps the two sets apart:
    // PopImgSelezioneRitaglia in the pop-up, PopMnuImgSelezioneRitaglia in the main menu. The
    // temporary strings built from it live until the end of each call, long enough for the name to
    // be copied.
    const std::string prefix = selection->objectName().toStdString();
    Item(this, selection, (prefix + "Ritaglia").c_str(), QStringLiteral("Ritaglia"),
         [this](QAction*) { imageEdit_->PopImgSelRitagliaClick(); });
    Item(this, selection, (prefix + "Copia").c_str(), QStringLiteral("Copia"),
         [this](QAction*) { imageEdit_->PopImgSelCopiaClick(); });
    QMenu* paste = SubMenu(this, selection, (prefix + "Incolla").c_str(), QStringLiteral("Incolla"));
    // The four ways to paste share one handler, which receives the clicked item. The tags run from
    // 0 to 3 in list order, so the third one, with antialiasing, has tag 2 and the name
    // PopImgSelezioneIncolla2. Inserting a way in the middle would renumber those after it.
    int tag = 0;
    for (const char* fit : {"Normale", "Adatta", "Adatta con antialiasing", "Ripeti"}) {
      const std::string name = prefix + "Incolla" + std::to_string(tag);
      Item(this, paste, name.c_str(), QString::fromUtf8(fit),
           [this](QAction* item) { imageEdit_->PopSelIncollaClick(item); }, tag);
      ++tag;
    }
  }
}

// Creates the menus that the buttons, the viewer and the tray icon open. It adds none of them to
// the menu bar, and it needs no widget but the window itself, which is why it can run before
// everything else. As in the main menu, the handlers read the controllers only at the click.
void TFormRaveloMain::CreatePopupMenus() {
  // The size items below use one number for three things: size 64 gives the name
  // PopDimAnteprima64, the tag 64 and the caption 64x64, as a single arg call replaces both marks
  // in the text.
  PopupAnteprime = Menu(this, "PopupAnteprime", QString());
  // The Tag of a size item is its size.
  for (int size : {32, 64, 128, 160, 256})
    Item(this, PopupAnteprime, ("PopDimAnteprima" + std::to_string(size)).c_str(), QStringLiteral("%1x%1").arg(size),
         [this](QAction* item) { catalogView_->PopDimAnteprimaClick(item); }, size);
  AddMenuSeparator(PopupAnteprime, this, true);
  Item(this, PopupAnteprime, "PopNascondiAnteprime", QStringLiteral("Nascondi anteprime"),
       [this](QAction*) { catalogView_->PopNascondiAnteprimeClick(); });

  PopupEsporta = Menu(this, "PopupEsporta", QString());
  // Only the Item half of each pair is set here. The Copy half follows in CreateMainMenu, once the
  // main menu's export submenu has been made from this menu.
  for (auto [item, name, caption] :
       {std::tuple{&PopEsportaBMP, "PopEsportaBMP", "Esporta come BMP"},
        {&PopEsportaJPEG, "PopEsportaJPEG", "Esporta come JPEG"},
        {&PopEsportaPNG, "PopEsportaPNG", "Esporta come PNG"},
        {&PopPdfSingoloDefault, "PopPdfSingoloDefault", "Esporta in un unico file (predefinito)"},
        {&PopPdfMultipliDefault, "PopPdfMultipliDefault", "Esporta in file singoli (predefinito)"},
        {&EsportacomeXML1, "EsportacomeXML1", "Esporta come XML"},
        {&PopEsportaAVI, "PopEsportaAVI", "Esporta come AVI"},
        {&PopInviaMail, "PopInviaMail", "Invia mail"}})
    item->Item = WaitingItem(PopupEsporta, name, QString::fromUtf8(caption));

  // The language menu is left empty here; it is made now so that CreateComponents can attach it to
  // the language button by pointer.
  PopupLingue = Menu(this, "PopupLingue", QString());

  PopupEffetti = Menu(this, "PopupEffetti", QString());
  // The effects go through AddEffectItem and share one handler. The list stops before the rotation
  // so that the rotation keeps its place in the menu.
  for (auto [name, caption] : {std::pair{"PopEff_Sharpen", "Evidenzia"}, {"PopEff_GaussianBlur", "Sfuoca gaussiano"},
                               {"PopEff_Mosaic", "Mosaico"}, {"PopEff_MonoNoise", "Rumore mono"},
                               {"PopEff_ColorNoise", "Rumore vario"}, {"PopEff_SplitBlur", "Sfuoca"},
                               {"PopEff_Spray", "Spray"}, {"PopEff_HShift", "Traslazione orizzontale"},
                               {"PopEff_VShift", "Traslazione verticale"}})
    AddEffectItem(PopupEffetti, name, caption);
  // The rotation has a handler of its own, which is called without the item, so it is not made by
  // AddEffectItem like its neighbours.
  PopEff_Rotate = Item(this, PopupEffetti, "PopEff_Rotate", QStringLiteral("Rotazione"),
                       [this](QAction*) { imageEdit_->PopEff_RotateClick(); });
  for (auto [name, caption] : {std::pair{"PopEff_Flip", "Specchia verticalmente"},
                               {"PopEff_Flop", "Specchia orizzontalmente"}, {"PopEff_Emboss", "Rilievo"},
                               {"PopEff_FishEye", "Curva"}, {"PopEff_Twist", "Vortice"},
                               {"PopEff_Grayscale", "Scala di grigi"}, {"PopEff_Invert", "Inverti"}})
    AddEffectItem(PopupEffetti, name, caption);
  // These two effects are created hidden. They exist and can be found by name like the others, but
  // the user does not see them in the menu.
  AddEffectItem(PopupEffetti, "PopEff_OilPaint", "Pittura a olio", false);
  AddEffectItem(PopupEffetti, "PopEff_Fog", "Nebbia", false);
  AddMenuSeparator(PopupEffetti, this, true);
  // The lens and chain submenus have no items yet when this method ends. Their members are the
  // handles through which items can be added.
  PopLens = SubMenu(this, PopupEffetti, "PopLens", QStringLiteral("Lenti colorate"));
  PopChains = SubMenu(this, PopupEffetti, "PopChains", QStringLiteral("Sequenze effetti"));
  AddMenuSeparator(PopupEffetti, this, true);
  // Shadow, torn border and transparency mask follow one pattern: a submenu with one item for the
  // present image and one for another file. Only the second item is kept in a member, and each of
  // the six has its own handler, which receives the item.
  QMenu* shadow = SubMenu(this, PopupEffetti, "PopEff_Shadow", QStringLiteral("Proietta ombra"));
  Item(this, shadow, "PopOmbraQuestaImmagine", QStringLiteral("In questa immagine"),
       [this](QAction* item) { imageEdit_->PopOmbraQuestaImmagineClick(item); });
  PopOmbraSuFile = Item(this, shadow, "PopOmbraSuFile", QStringLiteral("In un altro file"),
       [this](QAction* item) { imageEdit_->PopOmbraSuFileClick(item); });
  QMenu* fracture = SubMenu(this, PopupEffetti, "PopEff_Fracture", QStringLiteral("Frattura bordi"));
  Item(this, fracture, "PopFratturaQuestaImmagine", QStringLiteral("In questa immagine"),
       [this](QAction* item) { imageEdit_->PopFratturaQuestaImmagineClick(item); });
  PopFratturaSuFile = Item(this, fracture, "PopFratturaSuFile", QStringLiteral("In un altro file"),
       [this](QAction* item) { imageEdit_->PopFratturaSuFileClick(item); });
  QMenu* mask = SubMenu(this, PopupEffetti, "PopEff_MascheraTrasparenza", QStringLiteral("Maschera trasparenza"));
  Item(this, mask, "PopMaskTraspQuestaImmagine", QStringLiteral("In questa immagine"),
       [this](QAction* item) { imageEdit_->PopMaskTraspQuestaImmagineClick(item); });
  PopMaskTrasparenzaSuFile = Item(this, mask, "PopMaskTrasparenzaSuFile", QStringLiteral("In un altro file"),
       [this](QAction* item) { imageEdit_->PopMaskTrasparenzaSuFileClick(item); });

  PopupImmagine = Menu(this, "PopupImmagine", QString());
  PopImgSalvaConNome = WaitingItem(PopupImmagine, "PopImgSalvaConNome", QStringLiteral("Salva con nome"));
  PopImgCopia = WaitingItem(PopupImmagine, "PopImgCopia", QStringLiteral("Copia"));
  // Runs the same command as the delete entry of the main menu's image list, so a change in
  // BtnEliminaClick acts on both.
  Item(this, PopupImmagine, "PopImgElimina", QStringLiteral("Elimina"),
       [this](QAction*) { catalogView_->BtnEliminaClick(); });
  AddMenuSeparator(PopupImmagine, this, true);
  PopEffetti = SubMenu(this, PopupImmagine, "PopEffetti", QStringLiteral("Effetti"));
  PopDimensioni = Item(this, PopupImmagine, "PopDimensioni", QStringLiteral("Dimensioni"),
                       [this](QAction*) { imageEdit_->PopDimensioniClick(); });
  // Left empty here. CreateMainMenu fills it together with its twin in the main menu, so that the
  // two cannot drift apart.
  PopImgSelezione = SubMenu(this, PopupImmagine, "PopImgSelezione", QStringLiteral("Selezione"));
  AddMenuSeparator(PopupImmagine, this, true);
  // CreateDesignerCommands looks for this object name to attach the layer editor, so the name has
  // to stay the same in both places.
  PopModificaElementi = WaitingItem(PopupImmagine, "PopModificaElementi", QStringLiteral("Modifica elementi"));
  PopModelli = SubMenu(this, PopupImmagine, "PopModelli", QStringLiteral("Applica modello"));
  AddMenuSeparator(PopupImmagine, this, true);
  PopImgApri = WaitingItem(PopupImmagine, "PopImgApri", QStringLiteral("Apri"));
  PopImgApriCon = SubMenu(this, PopupImmagine, "PopImgApriCon", QStringLiteral("Apri con..."));
  waitingItems_.push_back(PopImgApriCon->menuAction());
  // Gives the controller the chance to bring the items up to date just before the menu is shown,
  // at each opening, instead of after each change of the image.
  connect(PopupImmagine, &QMenu::aboutToShow, this, [this] { imageEdit_->PopupImmaginePopup(); });

  PopupSalva = Menu(this, "PopupSalva", QString());
  PopSalvaSalva = WaitingItem(PopupSalva, "PopSalvaSalva", QStringLiteral("Salva"));
  PopSalvaConNome = WaitingItem(PopupSalva, "PopSalvaConNome", QStringLiteral("Salva con nome"));
  // This menu and several of those below are made without items. The buttons built later take them
  // through setMenu, so the pointers must be valid even while there is nothing in them.
  PopupModelli = Menu(this, "PopupModelli", QString());
  PopupCondividi = Menu(this, "PopupCondividi", QString());
  PopMailImg = WaitingItem(PopupCondividi, "PopMailImg", QStringLiteral("Allega a mail"));
  MonitorMenu = Menu(this, "MonitorMenu", QString());
  PopupStampa = Menu(this, "PopupStampa", QString());
  PopupExternalApps = Menu(this, "PopupExternalApps", QString());
  PopupAggiungiFile = Menu(this, "PopupAggiungiFile", QString());
  PopAggiungiFile = WaitingItem(PopupAggiungiFile, "PopAggiungiFile", QStringLiteral("Carica da file"));
  PopIncollaDaClipboard =
      WaitingItem(PopupAggiungiFile, "PopIncollaDaClipboard", QStringLiteral("Carica da clipboard"));

  PenMenu = Menu(this, "PenMenu", QString());
  PopCustomBrushes = SubMenu(this, PenMenu, "PopCustomBrushes", QStringLiteral("Personalizzati"));
  AddMenuSeparator(PenMenu, this, true);
  Item(this, PenMenu, "PopSceltaBrush", QStringLiteral("Formato pennello"),
       [this](QAction*) { imageEdit_->PopSceltaBrushClick(); }, 5);

  DrawMenu = Menu(this, "DrawMenu", QString());
  // A small helper for the drawing tools: all of them share PopDrawClick, differ by tag and can be
  // ticked. The item is returned for the one call that needs it.
  const auto draw = [this](const char* name, const char* caption, int tag) {
    TMenuItem* item = Item(this, DrawMenu, name, QString::fromUtf8(caption),
                           [this](QAction* i) { imageEdit_->PopDrawClick(i); }, tag);
    item->setCheckable(true);
    return item;
  };
  // The tags run from 1 to 7 down the menu, with the separators not counted: the ellipse is 6 and
  // the rectangle selection 7. No action group ties the items, so Qt itself does not untick the
  // old tool when another one is clicked.
  PopDisegnoLibero = draw("PopDisegnoLibero", "Disegno libero", 1);
  // Free drawing is the tool ticked at the start. Setting the tick from code does not emit the
  // triggered signal, which Qt keeps for a choice made by the user or a call of trigger.
  PopDisegnoLibero->setChecked(true);
  draw("PopDisegnoLinee", "Disegno linee", 2);
  draw("PopDisegnoCollegate", "Disegno linee collegate", 3);
  draw("PopDisegnoPoligono", "Disegno poligono", 4);
  AddMenuSeparator(DrawMenu, this, true);
  draw("PopDisegnaRettangolo", "Disegna rettangolo", 5);
  draw("PopDisegnaEllissi", "Disegna ellissi", 6);
  AddMenuSeparator(DrawMenu, this, true);
  draw("PopSelezionaRettangolo", "Seleziona rettangolo", 7);

  TrayMenu = Menu(this, "TrayMenu", QString());
  // The tray has its own capture items rather than those of the main menu, with object names
  // ending in Tray. Any change of state for a capture command has to reach both sets.
  for (auto [item, name, caption] : {std::tuple{&PopCatturaDesktopTray, "PopCatturaDesktopTray", "Cattura desktop"},
                                     {&PopCatturaFinestraTray, "PopCatturaFinestraTray", "Cattura finestra"},
                                     {&PopCatturaOggettoTray, "PopCatturaOggettoTray", "Cattura oggetto"},
                                     {&PopCatturaSelezioneTray, "PopCatturaSelezioneTray", "Cattura selezione"},
                                     {&PopCatturaAreaTray, "PopCatturaAreaTray", "Cattura area"}})
    *item = WaitingItem(TrayMenu, name, QString::fromUtf8(caption));
  PopCatturaScroll = SubMenu(this, TrayMenu, "PopCatturaScroll", QStringLiteral("Cattura scrollbox"));
  // The scroll capture submenu waits as one unit through its menu action; the items inside it are
  // not put on the list.
  waitingItems_.push_back(PopCatturaScroll->menuAction());
  PopScrollBrute = Item(this, PopCatturaScroll, "PopScrollBrute", QStringLiteral("Cattura forzata"));
  PopScrollBruteClient =
      Item(this, PopCatturaScroll, "PopScrollBruteClient", QStringLiteral("Cattura forzata (senza bordi)"));
  PopScrollBruteTimes =
      SubMenu(this, PopCatturaScroll, "PopScrollBruteTimes", QStringLiteral("Cattura forzata (n pagine)"));
  // Makes eight items, for 2 to 9 pages. The page count is the caption and also the end of the
  // name, so 4 pages gives Pscr4; the tag is left at 0.
  for (int n = 2; n <= 9; ++n)
    Item(this, PopScrollBruteTimes, ("Pscr" + std::to_string(n)).c_str(), QString::number(n));
  AddMenuSeparator(PopScrollBruteTimes, this, true);
  Item(this, PopScrollBruteTimes, "PopNumeroPagine", QStringLiteral("Numero pagine..."));
  PopScrollBruteClientTimes = SubMenu(this, PopCatturaScroll, "PopScrollBruteClientTimes",
                                      QStringLiteral("Cattura forzata (n pagine, senza bordi)"));
  AddMenuSeparator(TrayMenu, this, true);
  PopStartCattura = WaitingItem(TrayMenu, "PopStartCattura", QStringLiteral("Avvia cattura"));
  PopStopCattura = WaitingItem(TrayMenu, "PopStopCattura", QStringLiteral("Arresta Cattura"));
  // The submenu is held in a local variable only, because nothing but the two items below needs it
  // here; the window still owns it.
  QMenu* tools = SubMenu(this, TrayMenu, "PopUtiliTray", QStringLiteral("Strumenti utili"));
  MagnifierTrayItem = WaitingItem(tools, "MagnifierTrayItem", QStringLiteral("Lente di ingrandimento"));
  QuembiTrayItem = WaitingItem(tools, "QuembiTrayItem", QStringLiteral("Cattura pagina web"));
  AddMenuSeparator(TrayMenu, this, true);
  Item(this, TrayMenu, "PopRipristina", QStringLiteral("Ripristina"), [this](QAction*) { RestoreApplication(); });
  Item(this, TrayMenu, "PopExit", QStringLiteral("Esci dal programma"), [this](QAction*) { RequestExit(); });
}

// Makes an item without a click handler and records it in waitingItems_, so that commands not yet
// attached can be treated together. The handler is set afterwards through OnClick, as
// CreateDesignerCommands does. The list holds plain pointers, while the window owns the items, so
// an item must not be deleted while it is still listed.
TMenuItem* TFormRaveloMain::WaitingItem(QMenu* menu, const char* name, const QString& caption) {
  TMenuItem* item = Item(this, menu, name, caption);
  waitingItems_.push_back(item);
  return item;
}

// All effects are given tag 0, so the shared handler can tell them apart only by the item it
// receives, for instance by its object name. This makes the PopEff_ names more than labels.
void TFormRaveloMain::AddEffectItem(QMenu* menu, const std::string& name, const std::string& caption, bool visible) {
  CreateMenuItem(this, menu, name, caption, [this](QAction* item) { imageEdit_->PopApplicaEffettoClick(item); }, 0, -1)
      ->setVisible(visible);
}

// Builds the left side from top to bottom: title, thumbnails with their scroll column, toolbar.
// The child widgets are created with their final parents, and the layouts only arrange them.
// PnlAnteprime's own layout is made last, when all its parts exist.
void TFormRaveloMain::CreateStrip() {
  PnlAnteprime = NamedFrame(RxSplitter1, "PnlAnteprime");

  TtlAnteprime = Title(PnlAnteprime, "TtlAnteprime", QStringLiteral(" Anteprime"));
  // Replaces the left alignment that Title gives to all title bars, as this one has a button at
  // each end.
  TtlAnteprime->SetCaptionAlignment(Qt::AlignCenter);
  // The caption is empty, so the face of this button is the picture that SetButtonPictures finds
  // for it.
  BtnCheckAll = NamedToolButton(TtlAnteprime, "BtnCheckAll", QString(), QStringLiteral("Seleziona o deseleziona tutte le immagini"));
  BtnDimAnteprime = NamedToolButton(TtlAnteprime, "BtnDimAnteprime", QStringLiteral("..."),
                           QStringLiteral("Dimensione delle anteprime"));
  BtnDimAnteprime->setMenu(PopupAnteprime);
  BtnDimAnteprime->setPopupMode(QToolButton::InstantPopup);
  auto* title = new QHBoxLayout(TtlAnteprime);
  title->setContentsMargins(2, 0, 2, 0);
  title->addWidget(BtnCheckAll);
  // The stretch between the two buttons pushes one to the left edge and the other to the right,
  // leaving the middle for the caption painted by the panel.
  title->addStretch();
  title->addWidget(BtnDimAnteprime);

  Anteprime = new QWidget(PnlAnteprime);
  Anteprime->setObjectName("Anteprime");
  Anteprime->setMinimumHeight(40);

  // Made without a parent on purpose: a nested layout gets its parent when addLayout places it in
  // the row, and that row in turn when it joins the panel's column.
  auto* scrollColumn = new QVBoxLayout;
  scrollColumn->setSpacing(0);
  BtnPrimo = NamedToolButton(PnlAnteprime, "BtnPrimo", QStringLiteral("\u25B2"), QStringLiteral("Prima immagine"));
  ScrollAnteprime = new QScrollBar(Qt::Vertical, PnlAnteprime);
  ScrollAnteprime->setObjectName("ScrollAnteprime");
  ScrollAnteprime->setPageStep(6);
  // An empty range gives the bar nothing to scroll until the number of thumbnails is known. The
  // page step of 6 is independent of the range.
  ScrollAnteprime->setRange(0, 0);
  // Scroll bars do not take the keyboard focus by default. With StrongFocus it can be reached by a
  // click or the Tab key, and then the arrow and page keys move it.
  ScrollAnteprime->setFocusPolicy(Qt::StrongFocus);
  BtnUltimo = NamedToolButton(PnlAnteprime, "BtnUltimo", QStringLiteral("\u25BC"), QStringLiteral("Ultima immagine"));
  scrollColumn->addWidget(BtnPrimo);
  // The factor 1 gives the scroll bar all the height between the two buttons, which keep their own
  // size at the ends.
  scrollColumn->addWidget(ScrollAnteprime, 1);
  scrollColumn->addWidget(BtnUltimo);
  auto* stripRow = new QHBoxLayout;
  stripRow->setSpacing(0);
  stripRow->addWidget(Anteprime, 1);
  stripRow->addLayout(scrollColumn);

  PulsantiAnteprime = new QToolBar(PnlAnteprime);
  PulsantiAnteprime->setObjectName("PulsantiAnteprime");
  PulsantiAnteprime->setIconSize(QSize(16, 16));
  BtnElimina = ToolbarButton(PulsantiAnteprime, "BtnElimina", QStringLiteral("Elimina"),
                             QStringLiteral("Elimina le immagini selezionate"));
  BtnAggiorna = ToolbarButton(PulsantiAnteprime, "BtnAggiorna", QStringLiteral("Aggiorna"),
                              QStringLiteral("Aggiorna l'elenco delle immagini"));
  BtnEsporta = ToolbarButton(PulsantiAnteprime, "BtnEsporta", QStringLiteral("Esporta"),
                             QStringLiteral("Esporta le immagini selezionate"));
  // This is the original export menu; the one in the main menu is a copy. The button opens it
  // directly, so pressing the button alone exports nothing.
  BtnEsporta->setMenu(PopupEsporta);
  BtnEsporta->setPopupMode(QToolButton::InstantPopup);
  BtnSalvaCatture = ToolbarButton(PulsantiAnteprime, "BtnSalvaCatture", QStringLiteral("Archivia"),
                                  QStringLiteral("Archivia le immagini correnti"));
  BtnCaricaCatture = ToolbarButton(PulsantiAnteprime, "BtnCaricaCatture", QStringLiteral("Carica"),
                                   QStringLiteral("Carica immagini precedentemente archiviate"));
  BtnApplicaModello = ToolbarButton(PulsantiAnteprime, "BtnApplicaModello", QStringLiteral("Modello"),
                                    QStringLiteral("Applica un modello alle immagini selezionate"));
  BtnApplicaModello->setMenu(PopupModelli);
  BtnApplicaModello->setPopupMode(QToolButton::InstantPopup);
  BtnStampaCatture = ToolbarButton(PulsantiAnteprime, "BtnStampaCatture", QStringLiteral("Stampa"),
                                   QStringLiteral("Stampa le immagini selezionate"));
  BtnAggiungiImmagine = ToolbarButton(PulsantiAnteprime, "BtnAggiungiImmagine", QStringLiteral("Aggiungi"),
                                      QStringLiteral("Aggiunge un'immagine al catalogo"));
  BtnAggiungiImmagine->setMenu(PopupAggiungiFile);
  BtnAggiungiImmagine->setPopupMode(QToolButton::InstantPopup);

  // Only the thumbnail row has a stretch factor. Title and toolbar keep their height, and the full
  // change of a resized window goes to the thumbnails.
  auto* column = new QVBoxLayout(PnlAnteprime);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(TtlAnteprime);
  column->addLayout(stripRow, 1);
  column->addWidget(PulsantiAnteprime);
}

// Builds the right side: title, then the scroll area next to the attributes, then the toolbar and
// the metadata panel. The two panels come from their own methods, which create them as children of
// PnlImmagine, so that frame has to be made first.
void TFormRaveloMain::CreateViewerSide() {
  PnlImmagine = NamedFrame(RxSplitter1, "PnlImmagine");
  TtlImmagine = Title(PnlImmagine, "TtlImmagine", QStringLiteral(" Immagine"));

  ScrollBox = new QScrollArea(PnlImmagine);
  ScrollBox->setObjectName("ScrollBox");
  // The widget inside keeps its own size instead of following the viewport. A picture larger than
  // the area thus gets scroll bars, and a smaller one stays in the top left corner by the
  // alignment below.
  ScrollBox->setWidgetResizable(false);
  ScrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // This frame belongs to the viewer panel but to no layout, so it floats above the other widgets
  // at whatever position it is given. It starts hidden, and code that shows it also has to place
  // it.
  PannelloAnteprima = NamedFrame(PnlImmagine, "PannelloAnteprima");
  PannelloAnteprima->setFixedSize(128, 128);
  PannelloAnteprima->hide();
  SfondoAnteprima = NamedLabel(PannelloAnteprima, "SfondoAnteprima", QString());

  // Has to run before the row below is filled, because it sets PnlAttributi, which is added there
  // beside the scroll area.
  CreateAttributesPanel();
  auto* viewerRow = new QHBoxLayout;
  viewerRow->setSpacing(0);
  viewerRow->addWidget(ScrollBox, 1);
  viewerRow->addWidget(PnlAttributi);

  PulsantiImmagine = new QToolBar(PnlImmagine);
  PulsantiImmagine->setObjectName("PulsantiImmagine");
  PulsantiImmagine->setIconSize(QSize(16, 16));
  // A plain frame serves as the colour field. It has no clicked signal, so the window watches its
  // events through an event filter; the background fill makes the palette's colour visible.
  EditI_BgColor = NamedFrame(PulsantiImmagine, "EditI_BgColor");
  EditI_BgColor->setFixedSize(22, 18);
  EditI_BgColor->setFrameShape(QFrame::Box);
  EditI_BgColor->setAutoFillBackground(true);
  EditI_BgColor->setToolTip(QStringLiteral("Colore di sfondo"));
  EditI_BgColor->installEventFilter(this);
  PulsantiImmagine->addWidget(EditI_BgColor);
  LblCoords = NamedLabel(PulsantiImmagine, "LblCoords", QStringLiteral("0,0"));
  // A least width for the coordinates, so that going from 0,0 to longer values moves the buttons
  // to the right of it as little as possible.
  LblCoords->setMinimumWidth(70);
  LblCoords->setAlignment(Qt::AlignCenter);
  PulsantiImmagine->addWidget(LblCoords);
  BtnZoomIn = ToolbarButton(PulsantiImmagine, "BtnZoomIn", QStringLiteral("+"), QStringLiteral("Zoom - Avanti"));
  BtnZoomOut = ToolbarButton(PulsantiImmagine, "BtnZoomOut", QStringLiteral("-"), QStringLiteral("Zoom - Indietro"));
  BtnZoomMargini = ToolbarButton(PulsantiImmagine, "BtnZoomMargini", QStringLiteral("[ ]"),
                                 QStringLiteral("Zoom - Margini"));
  BtnZoomAdatta = ToolbarButton(PulsantiImmagine, "BtnZoomAdatta", QStringLiteral("< >"),
                                QStringLiteral("Zoom - Adatta alla finestra"));
  PulsantiImmagine->addSeparator();
  BtnSalva = ToolbarButton(PulsantiImmagine, "BtnSalva", QStringLiteral("Salva"), QStringLiteral("Salva l'immagine"));
  BtnSalva->setMenu(PopupSalva);
  // Unlike the other menu buttons, this one keeps its own click: the face of the button can save
  // directly, and only the small arrow opens the menu with both ways to save.
  BtnSalva->setPopupMode(QToolButton::MenuButtonPopup);
  BtnModifica = ToolbarButton(PulsantiImmagine, "BtnModifica", QStringLiteral("Modifica"),
                              QStringLiteral("Consente di inserire elementi aggiuntivi allo screenshot"));
  BtnMostraDesign = ToolbarButton(PulsantiImmagine, "BtnMostraDesign", QStringLiteral("Elementi"),
                                  QStringLiteral("Mostra gli elementi aggiuntivi dello screenshot"));
  BtnClipboard = ToolbarButton(PulsantiImmagine, "BtnClipboard", QStringLiteral("Copia"),
                               QStringLiteral("Copia nella clipboard"));
  BtnUndo = ToolbarButton(PulsantiImmagine, "BtnUndo", QStringLiteral("Annulla"), QStringLiteral("Annulla operazione"));
  BtnRedo = ToolbarButton(PulsantiImmagine, "BtnRedo", QStringLiteral("Riesegui"), QStringLiteral("Riesegui operazione"));
  BtnReset = ToolbarButton(PulsantiImmagine, "BtnReset", QStringLiteral("Ripristina"),
                           QStringLiteral("Ripristina immagine"));
  BtnCondividi = ToolbarButton(PulsantiImmagine, "BtnCondividi", QStringLiteral("Invia"),
                               QStringLiteral("Invia l'immagine per mail"));
  BtnCondividi->setMenu(PopupCondividi);
  BtnCondividi->setPopupMode(QToolButton::InstantPopup);
  BtnStampa = ToolbarButton(PulsantiImmagine, "BtnStampa", QStringLiteral("Stampa"), QStringLiteral("Stampa l'immagine"));
  BtnApri = ToolbarButton(PulsantiImmagine, "BtnApri", QStringLiteral("Apri"), QStringLiteral("Apri con..."));
  BtnApri->setMenu(PopupExternalApps);
  BtnApri->setPopupMode(QToolButton::InstantPopup);
  BtnBgColor = ToolbarButton(PulsantiImmagine, "BtnBgColor", QStringLiteral("Sfondo"),
                             QStringLiteral("Colore di sfondo"));
  // These three stay pressed after a click, so their state can be read later, as DrawViewerLayer
  // does with BtnMostraDesign. Nothing here makes the two zoom modes exclude each other.
  for (QToolButton* toggle : {BtnZoomMargini, BtnZoomAdatta, BtnMostraDesign}) toggle->setCheckable(true);
  // Checked from the start, so the layer of a capture is shown until the user turns it off.
  BtnMostraDesign->setChecked(true);

  // Sets PnlMetaDati, which the column below puts under the toolbar, so the call cannot be moved
  // after it.
  CreateMetadataPanel();

  auto* column = new QVBoxLayout(PnlImmagine);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(TtlImmagine);
  column->addLayout(viewerRow, 1);
  column->addWidget(PulsantiImmagine);
  column->addWidget(PnlMetaDati);
}

// Builds the narrow panel at the right of the picture: colour sliders, effect button and drawing
// tools in one grid of two columns. It reads PopupEffetti, PenMenu and DrawMenu, which
// CreatePopupMenus has made by now.
void TFormRaveloMain::CreateAttributesPanel() {
  PnlAttributi = NamedFrame(PnlImmagine, "PnlAttributi");
  PnlAttributi->setFixedWidth(124);
  // Tag is a dynamic property, stored under that name on the widget. Code that reads it has to use
  // the same spelling and gets an invalid value if the property was not set.
  PnlAttributi->setProperty("Tag", 124);
  TtlAttributi = Title(PnlAttributi, "TtlAttributi", QString());
  BtnMinimizzaAttributi = NamedToolButton(TtlAttributi, "BtnMinimizzaAttributi", QStringLiteral("\u00BB"),
                                 QStringLiteral("Riduce o espande il pannello"));
  BtnUndoAttributi = NamedToolButton(TtlAttributi, "BtnUndoAttributi", QStringLiteral("0"),
                            QStringLiteral("Riporta i cursori ai valori iniziali"));
  auto* title = new QHBoxLayout(TtlAttributi);
  title->setContentsMargins(1, 0, 1, 0);
  title->addWidget(BtnMinimizzaAttributi);
  title->addStretch();
  title->addWidget(BtnUndoAttributi);
  // The title is a panel and not a button, so its mouse events reach the window through the event
  // filter.
  TtlAttributi->installEventFilter(this);

  PnlCampiAttributi = NamedFrame(PnlAttributi, "PnlCampiAttributi");
  // Disabling the frame also disables all the sliders and buttons in it, so one call on the frame
  // switches the whole group on again.
  PnlCampiAttributi->setEnabled(false);
  PnlCampiAttributi->installEventFilter(this);
  auto* fields = new QGridLayout(PnlCampiAttributi);
  fields->setContentsMargins(2, 2, 2, 2);
  ScrollRed = Slider(PnlCampiAttributi, "ScrollRed", -255, 255, 0);
  ScrollGreen = Slider(PnlCampiAttributi, "ScrollGreen", -255, 255, 0);
  ScrollBlue = Slider(PnlCampiAttributi, "ScrollBlue", -255, 255, 0);
  ScrollBrightness = Slider(PnlCampiAttributi, "ScrollBrightness", -255, 255, 0);
  ScrollContrast = Slider(PnlCampiAttributi, "ScrollContrast", -255, 255, 0);
  // Saturation uses a shifted scale. Its rest position is 255, not 0, which leaves 255 steps below
  // it and 256 above it, up to 511. Code that resets the sliders must treat this one apart from
  // the other five, which rest at 0.
  ScrollSaturation = Slider(PnlCampiAttributi, "ScrollSaturation", 0, 511, 255);
  // This list and the one below run in parallel: the same index gives the label and the slider of
  // one row. Index 1, for example, pairs the label G, named Image1, with ScrollGreen. A new slider
  // needs an entry in both and a higher loop limit.
  const std::pair<const char*, const char*> spots[] = {{"RedSpot", "R"}, {"Image1", "G"}, {"Image3", "B"},
                                                       {"Image4", "L"}, {"Image5", "C"}, {"Image6", "S"}};
  QSlider* sliders[] = {ScrollRed, ScrollGreen, ScrollBlue, ScrollBrightness, ScrollContrast, ScrollSaturation};
  for (int i = 0; i < 6; ++i) {
    QLabel* spot = NamedLabel(PnlCampiAttributi, spots[i].first, QString::fromUtf8(spots[i].second));
    // The labels are filtered too, so the window sees their mouse events although a QLabel has no
    // clicked signal.
    spot->installEventFilter(this);
    fields->addWidget(spot, i, 0);
    fields->addWidget(sliders[i], i, 1);
  }
  Sep1 = Separator(PnlCampiAttributi, "Sep1");
  // The sliders fill rows 0 to 5, so the line takes row 6 across both columns. The tools follow in
  // row 7 and the second line in row 8; one more slider would move all three down.
  fields->addWidget(Sep1, 6, 0, 1, 2);
  BtnEffetti = NamedToolButton(PnlCampiAttributi, "BtnEffetti", QStringLiteral("Effetti"), QStringLiteral("Applica un effetto"));
  // The effect command is split over two buttons: BtnEffetti keeps its own click, while this arrow
  // only opens the effects menu. The pen buttons below are divided in the same way.
  BtnEffettiMark = NamedToolButton(PnlCampiAttributi, "BtnEffettiMark", QStringLiteral("\u25BE"), QStringLiteral("Effetti"));
  BtnEffettiMark->setMenu(PopupEffetti);
  BtnEffettiMark->setPopupMode(QToolButton::InstantPopup);
  BtnMinPen = NamedToolButton(PnlCampiAttributi, "BtnMinPen", QString(), QStringLiteral("Pennello"));
  BtnPen = NamedToolButton(PnlCampiAttributi, "BtnPen", QStringLiteral("\u25BE"), QStringLiteral("Pennello"));
  BtnPen->setMenu(PenMenu);
  BtnPen->setPopupMode(QToolButton::InstantPopup);
  BtnDraw = NamedToolButton(PnlCampiAttributi, "BtnDraw", QString(), QStringLiteral("Strumento di disegno"));
  BtnDraw->setMenu(DrawMenu);
  BtnDraw->setPopupMode(QToolButton::InstantPopup);
  BtnPenColor = NamedToolButton(PnlCampiAttributi, "BtnPenColor", QString(), QStringLiteral("Colore del pennello"));
  // Without the background fill a colour set in the button's palette could stay unseen behind the
  // panel.
  BtnPenColor->setAutoFillBackground(true);
  auto* tools = new QGridLayout;
  tools->addWidget(BtnEffetti, 0, 0);
  tools->addWidget(BtnEffettiMark, 0, 1);
  tools->addWidget(BtnMinPen, 1, 0);
  tools->addWidget(BtnPen, 1, 1);
  tools->addWidget(BtnDraw, 2, 0);
  tools->addWidget(BtnPenColor, 2, 1);
  fields->addLayout(tools, 7, 0, 1, 2);
  Sep2 = Separator(PnlCampiAttributi, "Sep2");
  fields->addWidget(Sep2, 8, 0, 1, 2);
  // Row 9 is empty and takes all the spare height, which keeps the sliders and tools together at
  // the top.
  fields->setRowStretch(9, 1);

  auto* column = new QVBoxLayout(PnlAttributi);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(TtlAttributi);
  column->addWidget(PnlCampiAttributi, 1);
}

// Builds the panel below the picture from nested frames: PnlMeta holds the edit fields,
// PnlCampiMeta adds the update controls beside them, and PnlMetaDati puts the title on top. Since
// the fields lie in one frame under the title, they can be hidden or disabled together.
void TFormRaveloMain::CreateMetadataPanel() {
  PnlMetaDati = NamedFrame(PnlImmagine, "PnlMetaDati");
  PnlMetaDati->setFixedHeight(143);
  PnlMetaDati->setProperty("Tag", 141);
  TtlMetaDati = Title(PnlMetaDati, "TtlMetaDati", QStringLiteral(" Altri dati"));
  TtlMetaDati->installEventFilter(this);
  BtnMinimizzaAltriDati = NamedToolButton(TtlMetaDati, "BtnMinimizzaAltriDati", QStringLiteral("\u00AB"),
                                 QStringLiteral("Riduce o espande il pannello"));
  auto* title = new QHBoxLayout(TtlMetaDati);
  title->setContentsMargins(1, 0, 1, 0);
  title->addStretch();
  title->addWidget(BtnMinimizzaAltriDati);

  PnlCampiMeta = NamedFrame(PnlMetaDati, "PnlCampiMeta");
  PnlMeta = NamedFrame(PnlCampiMeta, "PnlMeta");
  lblChiavi = NamedLabel(PnlMeta, "lblChiavi", QStringLiteral("Chiavi"));
  lblTitolo = NamedLabel(PnlMeta, "lblTitolo", QStringLiteral("Titolo"));
  lblTesto = NamedLabel(PnlMeta, "lblTesto", QStringLiteral("Testo"));
  EditS_Chiavi = new QLineEdit(PnlMeta);
  EditS_Chiavi->setObjectName("EditS_Chiavi");
  // The edit accepts no more characters than the limit, so a longer text is cut while typing or
  // pasting. The title field follows the same rule with its own limit; the memo is given none
  // here.
  EditS_Chiavi->setMaxLength(kKeysFieldSize);
  BtnCerca = NamedToolButton(PnlMeta, "BtnCerca", QStringLiteral("Cerca"), QStringLiteral("Cerca screenshot"));
  EditS_Titolo = new QLineEdit(PnlMeta);
  EditS_Titolo->setObjectName("EditS_Titolo");
  EditS_Titolo->setMaxLength(kTitleFieldSize);
  EditS_Testo = new TMemo(PnlMeta);
  EditS_Testo->setObjectName("EditS_Testo");
  auto* grid = new QGridLayout(PnlMeta);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->addWidget(lblChiavi, 0, 0);
  // The key field and the search button share one grid cell through this nested row, so the three
  // edit fields stay aligned in column 1.
  auto* keys = new QHBoxLayout;
  keys->addWidget(EditS_Chiavi, 1);
  keys->addWidget(BtnCerca);
  grid->addLayout(keys, 0, 1);
  grid->addWidget(lblTitolo, 1, 0);
  grid->addWidget(EditS_Titolo, 1, 1);
  grid->addWidget(lblTesto, 2, 0, Qt::AlignTop);
  grid->addWidget(EditS_Testo, 2, 1);
  // Only the text row grows with the panel. Its label is aligned to the top so that it stays level
  // with the first line of the memo.
  grid->setRowStretch(2, 1);

  ChkAutoUpdate = new QCheckBox(QStringLiteral("Auto-aggiorna"), PnlCampiMeta);
  ChkAutoUpdate->setObjectName("ChkAutoUpdate");
  BtnAggiornaDati = NamedToolButton(PnlCampiMeta, "BtnAggiornaDati", QStringLiteral("Aggiorna"),
                           QStringLiteral("Memorizza i dati dell'immagine"));
  // SetButtonPictures would choose the same style, but only if it finds a picture for the button.
  // Set here, it holds in both cases.
  BtnAggiornaDati->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  auto* side = new QVBoxLayout;
  side->addWidget(ChkAutoUpdate);
  side->addWidget(BtnAggiornaDati);
  side->addStretch();
  auto* fields = new QHBoxLayout(PnlCampiMeta);
  fields->setContentsMargins(0, 0, 0, 0);
  fields->addWidget(PnlMeta, 1);
  fields->addLayout(side);

  auto* column = new QVBoxLayout(PnlMetaDati);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(TtlMetaDati);
  column->addWidget(PnlCampiMeta, 1);
}

// Puts a single panel into the status bar and arranges everything inside it with one row layout:
// lamps, message, update field, display text, schedule field. The message has the only stretch
// factor, so the rest lies at the two ends.
void TFormRaveloMain::CreateStatusBar() {
  Panel11 = NamedFrame(this, "Panel11");
  auto* row = new QHBoxLayout(Panel11);
  row->setContentsMargins(4, 0, 4, 0);
  LedYellow = NamedLabel(Panel11, "LedYellow", QString());
  LedRed = NamedLabel(Panel11, "LedRed", QString());
  LedGreen = NamedLabel(Panel11, "LedGreen", QString());
  // The three lamps differ only in colour. The order of this list is also their order from left to
  // right.
  for (auto [led, colour] : {std::pair{LedYellow, Qt::yellow}, {LedRed, Qt::red}, {LedGreen, Qt::darkGreen}}) {
    QPixmap dot(10, 10);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(colour));
    // The circle is 8 pixels wide and starts at 1, so it leaves a margin of one pixel in the 10
    // pixel square for the smoothed outline.
    painter.drawEllipse(1, 1, 8, 8);
    // The painter is closed before the pixmap is handed to the label, because a pixmap should not
    // be shared while a painter is still active on it.
    painter.end();
    led->setPixmap(dot);
    // All the lamps start hidden. A hidden widget takes no room in a layout, so the message moves
    // up to the left edge until a lamp is shown.
    led->hide();
    row->addWidget(led);
  }
  StatusMessage = NamedLabel(Panel11, "StatusMessage", QStringLiteral("Nessuna mail inviata"));
  // A long text (the hot keys another program holds) takes the room there is, never widening the
  // window: it wraps, and the status line is as high as its lines at its width. It asks for one
  // line as its least, so that the window is never made higher for it.
  StatusMessage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  StatusMessage->setWordWrap(true);
  row->addWidget(StatusMessage, 1);
  BtnAggiornamenti = new TFlatPanel(Panel11);
  BtnAggiornamenti->setObjectName("BtnAggiornamenti");
  BtnAggiornamenti->setFixedSize(60, 18);
  LblAggiornamenti = NamedLabel(BtnAggiornamenti, "LblAggiornamenti", QStringLiteral("Aggiorna"));
  LblAggiornamenti->setAlignment(Qt::AlignCenter);
  (new QHBoxLayout(BtnAggiornamenti))->setContentsMargins(0, 0, 0, 0);
  // The layout made just before is reached through the panel, which owns it. The label then fills
  // the panel's fixed 60 by 18 pixels and centres its text.
  BtnAggiornamenti->layout()->addWidget(LblAggiornamenti);
  row->addWidget(BtnAggiornamenti);
  LblDisplay = NamedLabel(Panel11, "LblDisplay", QString());
  row->addWidget(LblDisplay);
  PnlScheds = new TFlatPanel(Panel11);
  PnlScheds->setObjectName("PnlScheds");
  LblSched = NamedLabel(PnlScheds, "LblSched", QString());
  (new QHBoxLayout(PnlScheds))->setContentsMargins(0, 0, 0, 0);
  PnlScheds->layout()->addWidget(LblSched);
  // Hiding the panel hides its label as well, so one call shows or removes the whole schedule
  // field.
  PnlScheds->hide();
  row->addWidget(PnlScheds);
  statusBar()->setObjectName("StatusBar");
  // The factor 1 lets the panel take the full width of the bar. Without it the panel would keep to
  // its preferred width, and the message could not use the free space.
  statusBar()->addWidget(Panel11, 1);
  // The bar's own fixed height would be the line's wrapped guess, not its lines at the bar's width.
  statusBar()->setSizePolicy(statusBar()->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
}

// Creates the tray icon and sorts its mouse events: a double click, a single click and a context
// click each take their own path, and other reasons, such as the middle button, are ignored. The
// icon is not made visible here; Qt shows a tray icon only after a call of show.
void TFormRaveloMain::CreateTray() {
  // On a desktop without a notification area nothing is created or connected, so code that uses
  // TrayIcon has to allow for its absence.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  TrayIcon = new QSystemTrayIcon(TrayPicture(QColor(0x3D, 0x5A, 0xB0)), this);
  TrayIcon->setObjectName("TrayIcon");
  // Single shot, so one start of the timer opens the tray menu at most once. The menu can thus
  // appear in two ways: after this delay, or at once on a context click.
  trayClick_.setSingleShot(true);
  connect(&trayClick_, &QTimer::timeout, this, &TFormRaveloMain::ShowTrayMenu);
  connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick)
      TrayIconDblClick();
    else if (reason == QSystemTrayIcon::Trigger)
      TrayIconClick();
    else if (reason == QSystemTrayIcon::Context)
      ShowTrayMenu();
  });
}

}  // namespace ravelo
