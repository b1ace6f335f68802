// Opening the capture on display with the desktop's program for it, or with one of the
// programs the user keeps in the settings ("Custom" "ExternalApps" and "ExternalApp<i>").
#include "output/ExportController.h"

#include <QFileDialog>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cerrno>

#include "catalog/CatalogStore.h"
#include "catalog/Catalogstrip.h"
#include "catalog/Datamodule.h"
#include "controls/ButtonEdit.h"
#include "foundation/Configurazione.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Settings.h"
#include "foundation/SystemError.h"
#include "platform/DesktopOpener.h"
#include "platform/Process.h"
#include "tables/Fields.h"
#include "tables/Zormemtable.h"
#include "ui/DialogFolders.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

// More entries than anyone keeps; a damaged count cannot make the menus endless.
constexpr int kMaxExternalApps = 100;

// Takes the error as an argument because errno may have changed by the time the message is built.
void ShowSettingsNotSaved(const TConfigurazione& config, int error) {
  ShowAppError(SettingsNotSavedText(config.GetIniFileName(), error));
}

}  // namespace

// Menu items and submenus may be null and are then skipped, whereas BtnApri must exist. The
// rebuild at the end fills the program menus for the first time.
void TExportController::CreateExternalAppCommands() {
  for (TMenuItem* item : {items_.PopApri, items_.PopImgApri})
    if (item) {
      item->OnClick = [this](QAction*) { PopApriClick(); };
      item->setEnabled(true);
    }
  for (QMenu* menu : {PopApriCon, items_.PopImgApriCon})
    if (menu) menu->menuAction()->setEnabled(true);
  BtnApri->setEnabled(true);
  RebuildExternalAppMenus();
}

// Reads the program list from the settings again and builds all menus from it. PopupExternalApps
// is completed first, since the other two are copied from it.
void TExportController::RebuildExternalAppMenus() {
  // The items belong to the window, whose language lines name them.
  QWidget* window = host_.HostWidget();
  QMenu* imageCopy = items_.PopImgApriCon;
  for (QMenu* menu : {PopupExternalApps, PopApriCon, imageCopy}) ClearMenu(menu);
  ExternalApps.clear();
  // Without a user configuration the list stays empty, and the menu still gets its add and remove
  // items.
  if (const TConfigurazione* config = UserConfig()) {
    // A stored count of -5 becomes 0 and one of 5000 becomes 100.
    const int count = std::clamp(config->ReadInteger("Custom", "ExternalApps", 0), 0, kMaxExternalApps);
    // A missing entry is kept as an empty string, so that program i stays at index i of the list.
    for (int i = 0; i < count; ++i)
      ExternalApps.push_back(config->ReadString("Custom", "ExternalApp" + std::to_string(i), ""));
  }

  // The handlers use the item's Tag as an index into ExternalApps, so the number passed here must
  // follow the order of the list. The label is the bare file name: "/usr/bin/gimp" shows as
  // "gimp".
  for (std::size_t i = 0; i < ExternalApps.size(); ++i)
    CreateMenuItem(window, PopupExternalApps, "PopExtApp_" + std::to_string(i), ExtractFileName(ExternalApps[i]),
                   [this](QAction* item) { PopExternalApp(item); }, static_cast<int>(i), -1);
  AddMenuSeparator(PopupExternalApps, window, true);
  CreateMenuItem(window, PopupExternalApps, "PopAddExternalApp",
                 Translate("Messages.AddExternalApp", "Aggiungi applicazione"), [this](QAction*) { PopAddExternalApp(); },
                 -1, -1);
  // Has no handler of its own, because it just opens the submenu with one removal item per
  // program.
  TMenuItem* remove = CreateMenuItem(window, PopupExternalApps, "PopDelExternalApp",
                                     Translate("Messages.DelExternalApp", "Elimina applicazione"), nullptr, -1, -1);
  auto* removeMenu = new QMenu(PopupExternalApps);
  remove->setMenu(removeMenu);
  for (std::size_t i = 0; i < ExternalApps.size(); ++i)
    CreateMenuItem(window, removeMenu, "PopDelExtApp_" + std::to_string(i), ExtractFileName(ExternalApps[i]),
                   [this](QAction* item) { PopDelExternalApp(item); }, static_cast<int>(i), -1);
  CopyMenuItems(window, PopApriCon, PopupExternalApps, false, 0);
  if (imageCopy) CopyMenuItems(window, imageCopy, PopupExternalApps, false, 0);
}

void TExportController::PopApriClick() {
  CatalogStore live = CatalogStore::Live();
  // With no current capture to be found the command ends without a message.
  if (!live.LocateWithMetadata(host_.CurrentCapture())) return;
  const std::string path = live.Path();
  if (!platform::OpenWithDesktop(path))
    ShowAppError(TranslateFormat("Messages.FileNonAperto", "Impossibile aprire il file {0}.", {path}));
}

void TExportController::PopExternalApp(QAction* item) {
  const auto* menuItem = qobject_cast<TMenuItem*>(item);
  // With three programs the tags 0 to 2 pass; -1 and 3 are turned away before they can index the
  // list.
  if (!menuItem || menuItem->Tag < 0 || menuItem->Tag >= static_cast<int>(ExternalApps.size())) return;
  CatalogStore live = CatalogStore::Live();
  if (!live.LocateWithMetadata(host_.CurrentCapture())) return;
  const std::string program = ExternalApps[static_cast<std::size_t>(menuItem->Tag)];
  const std::string path = live.Path();
  // Checked first, so that a missing capture gets its own message and no program is started for
  // it.
  if (!FileExists(path)) {
    ShowAppError(TranslateFormat("Messages.FileCatturaMancante", "Il file della cattura {0} non esiste.", {path}));
    return;
  }
  int error = 0;
  // A result of zero means that no process was started, and error then holds the reason.
  if (platform::StartProcess({program, path}, error) == 0)
    ShowAppError(TranslateFormat("Messages.ProgrammaNonAvviato", "Impossibile avviare il programma {0}: {1}",
                                 {program, SystemErrorText(error)}));
}

void TExportController::PopAddExternalApp() {
  QFileDialog dialog(host_.HostWidget());
  dialog.setObjectName("DialogApriFile");
  StartInDialogFolder(dialog, TDialogPurpose::Program);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QtFileFilter(QString::fromStdString(Translate("Messages.FileQualunque", "Tutti i file") + " (*)|*")));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty() || !UserConfig()) return;
  TConfigurazione& config = *UserConfig();
  // The current count is also the index of the new entry: with two programs stored, it writes
  // ExternalApp2 and then the count 3. The entry goes first, and a failure there skips the count,
  // so the count never takes in an entry that was not written.
  const int n = static_cast<int>(ExternalApps.size());
  if (!config.WriteString("Custom", "ExternalApp" + std::to_string(n), dialog.selectedFiles().front().toStdString()) ||
      !config.WriteInteger("Custom", "ExternalApps", n + 1))
    ShowSettingsNotSaved(config, errno);
  // ExternalApps was not touched above; the rebuild reads it back, so the menu shows what the
  // settings hold even after a failed write.
  RebuildExternalAppMenus();
}

void TExportController::PopDelExternalApp(QAction* item) {
  const auto* menuItem = qobject_cast<TMenuItem*>(item);
  if (!menuItem || menuItem->Tag < 0 || menuItem->Tag >= static_cast<int>(ExternalApps.size()) || !UserConfig())
    return;
  // Works on a copy because the menus still on display carry tags that match ExternalApps until
  // the rebuild.
  std::vector<std::string> kept = ExternalApps;
  kept.erase(kept.begin() + menuItem->Tag);
  TConfigurazione& config = *UserConfig();
  int error = 0;  // why the first write failed
  // Keeps the error of the first failed write while the remaining writes are still tried. The
  // write is evaluated as the argument, so errno is read straight after it.
  const auto write = [&](bool written) {
    if (!written && error == 0) error = errno;
  };
  // Rewriting the whole list moves later programs down. Removing index 1 from a, b, c stores a and
  // c with the count 2; the old ExternalApp2 remains, but lies beyond the count and is not read.
  for (std::size_t i = 0; i < kept.size(); ++i)
    write(config.WriteString("Custom", "ExternalApp" + std::to_string(i), kept[i]));
  write(config.WriteInteger("Custom", "ExternalApps", static_cast<int>(kept.size())));
  if (error != 0) ShowSettingsNotSaved(config, error);
  // The item that was clicked is one of those the rebuild deletes.
  QTimer::singleShot(0, this, [this] { RebuildExternalAppMenus(); });
}

}  // namespace ravelo
