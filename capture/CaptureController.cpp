// The capture commands of the main window: desktop, object, selection and window captures from
// the toolbar, the menus, the notification-area menu and the system-wide hot keys, the monitor
// menu of the status bar, and the store that every capture command ends with.
#include "capture/CaptureController.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "capture/Capturecommands.h"
#include "capture/Fakebackground.h"
#include "capture/Fakecursor.h"
#include "capture/Magnify.h"
#include "capture/Multimonitor.h"
#include "capture/Postcapture.h"
#include "capture/Screengrabber.h"
#include "capture/Screenpixels.h"
#include "capture/Selezionaarea.h"
#include "capture/Windowcapture.h"
#include "catalog/Classiappoggio.h"
#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Pngcodec.h"
#include "imaging/Rawbmp.h"
#include "platform/GlobalHotKeys.h"
#include "platform/HandBack.h"
#include "platform/Services.h"
#include "platform/WindowSource.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

// One row of the hot-key table: the hot key, its menu item, the item's copy in the
// notification-area menu, the setting with the shortcut text, its key in the settings file and
// its caption in the settings dialog, and the commands of the item and of its copy.
struct THotKeyRow {
  int id;
  TMenuItem* TCaptureParts::*item;
  // Null for a command without a copy in the notification-area menu; trayCommand is null with it.
  // Code that walks the table tests this pointer before applying it to the parts.
  TMenuItem* TCaptureParts::*trayItem;
  std::string TProgramSettings::*shortcut;
  const char* setting;
  const char* caption;
  void (TCaptureController::*command)();
  void (TCaptureController::*trayCommand)();
};

// Rows are found by id, not by position: the order here differs from that of THotKeyId. It is the
// order in which the keys are registered and refusals are listed. HotKeyLente and HotKeyColore
// have no row, since the magnifier holds them.
const THotKeyRow kHotKeyTable[] = {
    {TCaptureController::HotKeyDesktop, &TCaptureParts::PopCatturaDesktop, &TCaptureParts::PopCatturaDesktopTray,
     &TProgramSettings::KeyCatturaDesktop, "KeyCatturaDesktop", "Tasto cattura desktop",
     &TCaptureController::BtnCatturaDesktopClick, &TCaptureController::BtnCatturaDesktopClick},
    {TCaptureController::HotKeyFinestra, &TCaptureParts::PopCatturaFinestra, &TCaptureParts::PopCatturaFinestraTray,
     &TProgramSettings::KeyCatturaFinestra, "KeyCatturaFinestra", "Tasto cattura finestra",
     &TCaptureController::BtnCatturaFinestraClick, &TCaptureController::PopCatturaFinestraTrayClick},
    {TCaptureController::HotKeyOggetto, &TCaptureParts::PopCatturaOggetto, &TCaptureParts::PopCatturaOggettoTray,
     &TProgramSettings::KeyCatturaOggetto, "KeyCatturaOggetto", "Tasto cattura oggetto",
     &TCaptureController::BtnCatturaOggettoClick, &TCaptureController::BtnCatturaOggettoClick},
    {TCaptureController::HotKeySelezione, &TCaptureParts::PopCatturaSelezione, &TCaptureParts::PopCatturaSelezioneTray,
     &TProgramSettings::KeyCatturaSelezione, "KeyCatturaSelezione", "Tasto cattura selezione",
     &TCaptureController::BtnCatturaSelezioneClick, &TCaptureController::BtnCatturaSelezioneClick},
    {TCaptureController::HotKeyArea, &TCaptureParts::PopCatturaArea, &TCaptureParts::PopCatturaAreaTray,
     &TProgramSettings::KeyCatturaArea, "KeyCatturaArea", "Tasto cattura area", &TCaptureController::CaptureAreaCommand,
     &TCaptureController::CaptureAreaCommand},
    // The series item runs its own command (CreateSeriesCommands); the hot key this one.
    {TCaptureController::HotKeyEventi, &TCaptureParts::PopCatturaEventi, nullptr, &TProgramSettings::KeyCatturaEventi,
     "KeyCatturaEventi", "Tasto cattura a eventi", &TCaptureController::HotKeyEventiHotKey, nullptr},
};

// The id must be one of the table's, because the result of the search is dereferenced without a
// test. The ids in refusedHotKeys_ qualify: they are copied from rows.
const THotKeyRow& RowOf(int id) {
  return *std::find_if(std::begin(kHotKeyTable), std::end(kHotKeyTable),
                       [&](const THotKeyRow& row) { return row.id == id; });
}

// The caption of the row's setting in the settings dialog, in the user's language.
std::string SettingCaption(const THotKeyRow& row) {
  // For the desktop row the key is "Config.GestioneCattura.KeyCatturaDesktop", passed along with
  // the Italian caption from the table.
  return Translate(std::string("Config.GestioneCattura.") + row.setting, row.caption);
}

// A capture that could not be stored, told in an error box. Captures that fail while the box
// is open (a hot key held down, another source) fail for the same reason: they are not told again.
void ReportStoreFailure(const std::string& text) {
  static bool open = false;
  if (open) return;
  open = true;
  ShowErrorMessage(text, Translate("Messages.TtlErrore", "Errore"));
  open = false;
}

// Stores the next capture through store(n), which returns the index it took (the next free
// one): the index counts as taken only once the store succeeded, and the strip is refreshed
// either way.
template <typename Store>
void StoreAsNextCapture(TWindowHost& window, const std::string& command, Store store) {
  // With a highest index of 41 the store is offered 42. The value it returns is the one recorded,
  // so it may settle on a later number. If it throws, HighestIndex stays 41 and the next capture
  // is offered 42 again.
  int n = window.State().HighestIndex + 1;
  try {
    n = store(n);
  } catch (const std::exception& error) {
    // Refreshed before the box opens, so the strip is already up to date while the user reads the
    // error.
    window.RefreshCatalogView();
    ReportStoreFailure(error.what());
    return;
  }
  // From here on the capture counts as stored. The steps below are outside the try block, so an
  // exception from the post-capture command is not told as a store failure and the index stays
  // taken.
  window.State().HighestIndex = n;
  RunPostCaptureCommand(n, command, *DC->TblScreens);
  window.ShowNewCapture(n);
}

}  // namespace

TCaptureController::TCaptureController(TWindowHost& host, const TCaptureParts& parts)
    : TWindowController(host), TCaptureParts(parts) {}

// The body runs before the members are destroyed, so FormMagnify is already null when magnify_
// frees the window it points to.
TCaptureController::~TCaptureController() {
  // The magnifier goes with the controller, before the window's hot keys it borrows.
  FormMagnify = nullptr;
}

// To be called once, as a second call would connect the buttons twice. The order matters:
// ApplyCaptureSettings writes into ScreenCapture, and BuildMonitorMenu needs the monitors read by
// InitMonitors and the PicMonitor label that ShowSelectedMonitor draws in.
void TCaptureController::CreateCaptureCommands() {
  InitMonitors();
  LoadCaptureArea();
  ScreenCapture = std::make_unique<TScreenGrabber>();
  ScreenCapture->Auto = false;
  // This value holds only until ApplyCaptureSettings, a few lines below, replaces it with
  // DelayCattura. Auto and Minimize are not touched there.
  ScreenCapture->Delay = 150;
  ScreenCapture->Minimize = false;
  ApplyCaptureSettings();

  const std::pair<QToolButton*, void (TCaptureController::*)()> buttons[] = {
      {BtnCatturaDesktop, &TCaptureController::BtnCatturaDesktopClick},
      {BtnCatturaFinestra, &TCaptureController::BtnCatturaFinestraClick},
      {BtnCatturaSelezione, &TCaptureController::BtnCatturaSelezioneClick},
      {BtnCatturaOggetto, &TCaptureController::BtnCatturaOggettoClick}};
  for (const auto& [button, handler] : buttons) {
    connect(button, &QToolButton::clicked, this, handler);
    button->setEnabled(true);
  }
  // An item has one OnClick, and a later assignment replaces it. The series item gets
  // HotKeyEventiHotKey here, so CreateSeriesCommands has to stay after this loop for the item to
  // end up with its own command.
  for (const THotKeyRow& row : kHotKeyTable)
    for (const auto& [name, command] : {std::pair{row.item, row.command}, {row.trayItem, row.trayCommand}})
      if (name) EnableCommandItem(this->*name, command);

  PicMonitor = new QLabel(LblDisplay->parentWidget());
  PicMonitor->setObjectName("PicMonitor");
  PicMonitor->setFixedSize(13, 13);
  // Inserting at the label's own index puts the picture directly before it and moves the label one
  // place on. In a parent without a box layout the picture is still created, but no layout places
  // it.
  if (auto* row = qobject_cast<QBoxLayout*>(LblDisplay->parentWidget()->layout()))
    row->insertWidget(row->indexOf(LblDisplay), PicMonitor);
  // A QLabel has no clicked signal, so an event filter turns the mouse click into the call that
  // opens the monitor menu.
  LblDisplay->installEventFilter(new TClickFilter(LblDisplay, [this] { LblDisplayClick(); }));
  BuildMonitorMenu();
  EnableCommandItem(PopMostraArea, &TCaptureController::PopMostraAreaClick);
  EnableCommandItem(PopDefinisciArea, &TCaptureController::PopDefinisciAreaClick);
  CreateImportCommands();
  CreateScrollCommands();
  CreateMagnifierCommands();
  CreateSeriesCommands();
  // The lambda captures nothing and the connection names no context object, so the sound is
  // stopped even if the controller is destroyed before the window.
  connect(host_.HostWidget(), &QObject::destroyed, [] { platform::CurrentServices().Sound().Stop(); });
}

// An id with a row runs that command first, to its end. The magnifier is looked up only
// afterwards, so a command that opens or closes it is taken into account. HotKeyLente matches no
// row and reaches the magnifier alone.
void TCaptureController::HotKeyPressed(int id) {
  for (const THotKeyRow& row : kHotKeyTable)
    if (row.id == id) (this->*row.command)();
  if (FormMagnify) FormMagnify->HotKeyPressed(id);
}

// A null item is skipped, so callers can pass parts the window does not have. The handler keeps a
// plain pointer to this controller, which must therefore outlive the item's last click.
void TCaptureController::EnableCommandItem(TMenuItem* item, void (TCaptureController::*command)()) {
  if (!item) return;
  item->OnClick = [this, command](QAction*) { (this->*command)(); };
  item->setEnabled(true);
}

// ScreenCapture must exist already. Because this ends in SetupCaptureHotKeys, applying changed
// settings also registers the hot keys afresh.
void TCaptureController::ApplyCaptureSettings() {
  ScreenCapture->Delay = ProgramSettings.DelayCattura;
  ScreenCapture->DelayStyle = ProgramSettings.TipoDelay ? TDelayStyle::wsDelay : TDelayStyle::wsSleep;
  ScreenCapture->BorderColor = ProgramSettings.ScrollBorderColor;
  ScreenCapture->BorderWidth = ProgramSettings.ScrollBorderWidth;
  SetupCaptureHotKeys();
}

void TCaptureController::SetupCaptureHotKeys() {
  // The list describes the latest attempt alone: a key that was refused before and is taken now
  // must not be reported again.
  refusedHotKeys_.clear();
  for (const THotKeyRow& row : kHotKeyTable) {
    const std::string& text = ProgramSettings.*row.shortcut;
    // A row whose menu item is missing gets no hot key either.
    if (!(this->*row.item)) continue;
    // Without system-wide hot keys nothing is registered and nothing counts as refused, so the
    // captions below still show the keys from the settings.
    if (platform::GlobalHotKeys* HotKeys = host_.SystemHotKeys()) {
      // A text that names no key leaves the hot key without one.
      const auto status = HotKeys->Register(row.id, platform::ParseShortcutText(text).value_or(platform::Shortcut{}));
      // An empty refusal text means there is nothing to tell. The typed text is kept with the
      // status so that the message can be composed later, in the language then in use.
      if (!HotKeyRefusalText(text, status).empty()) refusedHotKeys_.push_back({row.id, text, status});
    }
  }
  // Has to follow the loop: the captions leave out the keys listed in refusedHotKeys_, which is
  // complete only now.
  CaptionCaptureItems();
  if (!refusedHotKeys_.empty()) emit StatusText(QString::fromStdString(HotKeyRefusalsText()));
}

std::string TCaptureController::HotKeyRefusalsText() const {
  // The keys gathered by the reason (another program holding them all, most often), so that each
  // reason is told once; each key with the setting it is the value of.
  std::vector<std::pair<std::string, std::string>> refusals;
  for (const TRefusedHotKey& refused : refusedHotKeys_) {
    const std::string reason = HotKeyRefusalText(refused.text, refused.status);
    const std::string key = SettingCaption(RowOf(refused.id)) + " (" + refused.text + ")";
    const auto same = std::find_if(refusals.begin(), refusals.end(), [&](const auto& r) { return r.first == reason; });
    // Reasons keep the order in which they first appear. Say desktop (Ctrl+F8) and area (Ctrl+F9)
    // are refused for reason R and object (F7) for S. With the captions untranslated the result is
    // "Tasto cattura desktop (Ctrl+F8), Tasto cattura area (Ctrl+F9): R Tasto cattura oggetto
    // (F7): S".
    if (same == refusals.end())
      refusals.emplace_back(reason, key);
    else
      same->second += ", " + key;
  }
  std::string refused;
  for (const auto& [reason, keys] : refusals) refused += (refused.empty() ? "" : " ") + keys + ": " + reason;
  return refused;
}

// Each caption is rebuilt from the item's present text, so this can be repeated whenever the keys
// or the language change. The refusals come from the last SetupCaptureHotKeys; nothing is
// registered here.
void TCaptureController::CaptionCaptureItems() {
  for (const THotKeyRow& row : kHotKeyTable) {
    // A key refused, or a text that names none, is not shown as the item's key.
    const auto shortcut = platform::ParseShortcutText(ProgramSettings.*row.shortcut);
    const bool refused = std::any_of(refusedHotKeys_.begin(), refusedHotKeys_.end(),
                                     [&](const TRefusedHotKey& key) { return key.id == row.id; });
    // A key is shown as the program writes keys ("Ctrl+Alt+F8"), whatever the typed text.
    const std::string text = refused || !shortcut || shortcut->IsNone() ? "(None)" : platform::ShortcutToText(*shortcut);
    if (TMenuItem* item = this->*row.item)
      item->setText(QString::fromStdString(CaptionWithShortcut(item->text().toStdString(), text)));
    // The tray copy of the window command shows no key because it does something else: it asks for
    // a window to be clicked, while the hot key captures the one in front.
    if (TMenuItem* tray = row.trayItem ? this->*row.trayItem : nullptr)
      tray->setText(QString::fromStdString(
          row.id == HotKeyFinestra ? Translate("Messages.CatturaFinestraSelezionata", "Cattura finestra selezionata")
                                   : CaptionWithShortcut(tray->text().toStdString(), text)));
  }
}

void TCaptureController::WaitCaptureDelay() { ScreenCapture->WaitDelay(); }

void TCaptureController::BtnCatturaDesktopClick() { CaptureDesktopCommand(); }
void TCaptureController::BtnCatturaOggettoClick() { CaptureObjectCommand(); }
void TCaptureController::BtnCatturaSelezioneClick() { CaptureSelectionCommand(); }

// A null or zero-sized bitmap is dropped silently, which is how a capture that gave no picture
// ends without an error. The origin is the screen position of the picture's top left corner, such
// as (0, 0) for the desktop of a single monitor.
void TCaptureController::StoreNewCapture(std::unique_ptr<TRawBMP> bitmap, bool drawCursor, QPoint origin,
                                      const std::string& command) {
  if (!bitmap || bitmap->Width() == 0 || bitmap->Height() == 0) return;
  // The lambda gives the bitmap away, so it can run only once; StoreAsNextCapture calls it exactly
  // once.
  StoreAsNextCapture(host_, command, [&](int n) {
    return StoreCapture(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), TakeAsImage(std::move(bitmap)), n,
                 drawCursor, true, origin.x(), origin.y());
  });
}

// The counterpart of StoreNewCapture for pictures that are PNG already, with the same rules on
// empty pictures, index and refresh.
void TCaptureController::StoreNewCapturePng(std::unique_ptr<TPngPicture> picture, bool drawCursor, QPoint origin,
                                         const std::string& command) {
  if (!picture || picture->Empty()) return;
  StoreAsNextCapture(host_, command, [&](int n) {
    return StoreCapturePng(DC->TblScreens.get(), ScreensDatPath(), DC->SaveFormat.get(), std::move(picture), n, drawCursor,
                    true, origin.x(), origin.y());
  });
}

// With one monitor the grabber takes the whole desktop. With several, one monitor is taken: the
// one under the pointer or the one chosen in the menu, depending on UseMonitorAtCursor. If there
// is no such monitor, nothing is captured.
void TCaptureController::CaptureDesktopCommand() {
  if (!state_.CaptureAllowed) return;
  if (!HasSeveralMonitors()) {
    StoreNewCapture(ScreenCapture->CaptureDesktop(), ProgramSettings.SalvaCursoreDesktop, QPoint(0, 0),
                    ProgramSettings.EvtCatturaDesktop);
    return;
  }
  const TMonitorInfo* current = CurrentMonitor(UseMonitorAtCursor);
  if (!current) return;
  // A copy, so that the grab and the origin below use the same monitor data whatever becomes of
  // the list meanwhile. For a monitor to the right of one 1920 pixels wide, with their tops level,
  // the origin is (1920, 0).
  const TMonitorInfo monitor = *current;
  StoreNewCapture(CaptureMonitorImage(*ScreenCapture, monitor), ProgramSettings.SalvaCursoreDesktop,
                  monitor.Monitor.topLeft(), ProgramSettings.EvtCatturaDesktop);
}

void TCaptureController::CaptureObjectCommand() {
  if (!state_.CaptureAllowed) return;
  QPoint topLeft;
  if (!HasSeveralMonitors()) {
    // Grabbed in a statement of its own, since the call fills topLeft. Inside the argument list of
    // StoreNewCapture, topLeft could be copied before it was filled, because C++ leaves the order
    // of arguments open.
    auto bitmap = ScreenCapture->CaptureObject(topLeft);
    StoreNewCapture(std::move(bitmap), ProgramSettings.SalvaCursoreOggetto, topLeft, ProgramSettings.EvtCatturaOggetto);
    return;
  }
  std::optional<QPoint> point;
  {
    // The block ends the picker's life before the delay and the grab, so that its window is gone
    // by the time the picture is taken.
    TFormFakeCursor picker;
    picker.setCursor(Qt::PointingHandCursor);
    point = picker.PickPoint();
  }
  if (!point) return;
  // The delay runs after the click, which gives the user time to prepare the screen. The point
  // stays the one clicked, but the window found there is the one present after the wait.
  WaitCaptureDelay();
  // A point in a gap between monitors of different sizes belongs to none, and nothing is captured.
  if (!MonitorAtPoint(*point)) return;
  auto bitmap = CaptureWindowAtPoint(*ScreenCapture, *point, topLeft);
  StoreNewCapture(std::move(bitmap), ProgramSettings.SalvaCursoreOggetto, topLeft, ProgramSettings.EvtCatturaOggetto);
}

void TCaptureController::CaptureSelectionCommand() {
  if (!state_.CaptureAllowed) return;
  if (!HasSeveralMonitors()) {
    QPoint topLeft;
    auto bitmap = ScreenCapture->CaptureSelection(topLeft);
    StoreNewCapture(std::move(bitmap), ProgramSettings.SalvaCursoreSelezione, topLeft,
                    ProgramSettings.EvtCatturaSelezione);
    return;
  }
  const TMonitorInfo* current = CurrentMonitor(UseMonitorAtCursor);
  if (!current) return;
  const TMonitorInfo monitor = *current;
  // The form is a temporary and is destroyed at the end of this statement, so the result has to
  // carry both the pixels and their screen position. It is empty when nothing was selected.
  auto selection = TFormSelezionaArea().SelectArea(monitor);
  if (!selection) return;
  StoreNewCapture(std::move(selection->Bitmap), ProgramSettings.SalvaCursoreSelezione, selection->TopLeft,
                  ProgramSettings.EvtCatturaSelezione);
}

// Reached from the toolbar button, the menu item and the hot key, and as the last step of the tray
// command. Both branches test CaptureAllowed themselves.
void TCaptureController::BtnCatturaFinestraClick() {
  if (ParseWindowCaptureMode(ProgramSettings.WindowCaptureMode) == TWindowCaptureMode::AlphaChannel)
    CaptureForegroundWindowWithAlpha();
  else
    CaptureForegroundWindow();
}

void TCaptureController::CaptureForegroundWindow() {
  if (!state_.CaptureAllowed) return;
  QPoint topLeft;
  auto bitmap = GrabForegroundWindow(*ScreenCapture, ProgramSettings.XPadWindow, ProgramSettings.YPadWindow, topLeft);
  StoreNewCapture(std::move(bitmap), ProgramSettings.SalvaCursoreFinestra, topLeft, ProgramSettings.EvtCatturaFinestra);
}

void TCaptureController::CaptureForegroundWindowWithAlpha() {
  if (!state_.CaptureAllowed) return;
  // Declared outside the if so that a background made here lives until the grab is done. An
  // existing FormFakeBackground is borrowed instead and is not freed.
  std::unique_ptr<TFormFakeBackground> own;
  TFormFakeBackground* background = FormFakeBackground;
  if (!background) {
    own = std::make_unique<TFormFakeBackground>();
    background = own.get();
  }
  QPoint topLeft;
  auto picture = GrabForegroundWindowWithAlpha(*ScreenCapture, *background, topLeft);
  StoreNewCapturePng(std::move(picture), ProgramSettings.SalvaCursoreFinestra, topLeft,
                     ProgramSettings.EvtCatturaFinestra);
}

// The window capture takes whatever window is in front, so this command first brings the clicked
// window there. The program's own window is minimised beforehand, which uncovers the windows
// behind it for the click.
void TCaptureController::PopCatturaFinestraTrayClick() {
  host_.MinimiseWindow();
  std::optional<QPoint> point;
  {
    TFormFakeCursor picker;
    point = picker.PickPoint();
  }
  if (!point) return;
  platform::WindowSource& windows = platform::CurrentServices().Windows();
  const platform::WindowId window = windows.TopLevelWindowAt(*point);
  if (!window) return;
  windows.ActivateWindow(window);
  // The window manager makes the window the active one meanwhile.
  WaitDelay(100, TDelayStyle::wsSleep);
  BtnCatturaFinestraClick();
}

// Can be run again, as the old items are cleared first. Each run selects the primary monitor, so a
// monitor chosen earlier from the menu is not kept.
void TCaptureController::BuildMonitorMenu() {
  ClearMenu(MonitorMenu);
  for (int i = 0; i < MonitorCount(); ++i) {
    const TMonitorInfo& monitor = *MonitorByIndex(i);
    const int n = monitor.Index;
    TMenuItem* item = CreateMenuItem(host_.HostWidget(), MonitorMenu, "PopMonitor_" + std::to_string(n),
                                     MonitorMenuCaption(n, monitor),
                                     [this](QAction* sender) { PopSelectMonitorClick(sender); }, 0, -1);
    // The item carries the monitor's handle, which PopSelectMonitorClick reads back as the same
    // unsigned 64-bit type. The selection thus does not depend on the item's position in the menu.
    item->setData(QVariant::fromValue<qulonglong>(monitor.Handle));
    item->setCheckable(true);
    item->setIcon(MonitorPicture(n));
    if (monitor.Primary) {
      SelectMonitor(monitor.Handle);
      item->setChecked(true);
    }
  }
  AddMenuSeparator(MonitorMenu, host_.HostWidget(), true);
  TMenuItem* atCursor = CreateMenuItem(host_.HostWidget(), MonitorMenu, "PopMonitorAtCursor",
                                       Translate("Messages.MonitorAtCursor", "Seleziona in base al cursore"),
                                       [this](QAction* sender) { PopMonitorAtCursorClick(sender); }, 0, -1);
  atCursor->setCheckable(true);
  atCursor->setChecked(UseMonitorAtCursor);
  ShowSelectedMonitor(1);
}

void TCaptureController::PopSelectMonitorClick(QAction* item) {
  for (QAction* other : MonitorMenu->actions()) other->setChecked(false);
  // Qt has already toggled the clicked item, so clicking the monitor that was selected would have
  // cleared its mark; this sets it again.
  item->setChecked(true);
  SelectMonitor(item->data().toULongLong());
  // Between monitors the pointer may be on none: the label stays as it is.
  if (const TMonitorInfo* current = CurrentMonitor(UseMonitorAtCursor)) ShowSelectedMonitor(current->Index);
}

void TCaptureController::PopMonitorAtCursorClick(QAction* item) {
  UseMonitorAtCursor = !UseMonitorAtCursor;
  // The mark is set from the flag rather than left to Qt's own toggle, so the two cannot drift
  // apart.
  item->setChecked(UseMonitorAtCursor);
}

// Changes the label and the picture only; the selection itself is made by SelectMonitor.
void TCaptureController::ShowSelectedMonitor(int n) {
  LblDisplay->setText(QStringLiteral("Display %1").arg(n));
  PicMonitor->setPixmap(MonitorPicture(n));
}

void TCaptureController::LblDisplayClick() { PopupBelow(LblDisplay, MonitorMenu); }

}  // namespace ravelo
