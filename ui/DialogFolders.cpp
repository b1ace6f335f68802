#include "ui/DialogFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <climits>

#include "foundation/Configurazione.h"
#include "foundation/Folders.h"
#include "foundation/Sharedmodule.h"

namespace ravelo {
namespace {

constexpr char kSection[] = "Persistenza";

// The key of the folder last used for purpose, and whether its first choice is the pictures
// folder.
struct TPurposeEntry {
  const char* key;
  bool pictures;
};

TPurposeEntry Entry(TDialogPurpose purpose) {
  switch (purpose) {
    case TDialogPurpose::OpenPictures: return {"CartellaApriImmagini", true};
    case TDialogPurpose::MaskPictures: return {"CartellaMaschere", true};
    case TDialogPurpose::DesignerPictures: return {"CartellaImmaginiDesigner", true};
    case TDialogPurpose::SavePicture: return {"CartellaSalvaImmagine", true};
    case TDialogPurpose::Export: return {"CartellaEsportazioni", true};
    case TDialogPurpose::ExportPdf: return {"CartellaEsportazioniPdf", false};
    case TDialogPurpose::ExportXml: return {"CartellaEsportazioniXml", false};
    case TDialogPurpose::BatchEffects: return {"CartellaEffettiBatch", true};
    case TDialogPurpose::SchemaImage: return {"CartellaImmaginiSchema", true};
    case TDialogPurpose::Archive: return {"CartellaArchivi", false};
    case TDialogPurpose::Program: return {"CartellaProgrammi", false};
    case TDialogPurpose::Attachment: return {"CartellaAllegati", false};
    case TDialogPurpose::Layout: return {"CartellaLayout", false};
    case TDialogPurpose::ReportTemplate: return {"CartellaModelliReport", false};
    case TDialogPurpose::ColorList: return {"CartellaColori", false};
    case TDialogPurpose::ErrorReport: return {"CartellaSegnalazioni", false};
    case TDialogPurpose::Document: break;
  }
  return {"CartellaDocumenti", false};
}

bool IsFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

QString StandardFolder(bool pictures) {
  QStringList candidates;
  if (pictures) candidates << QString::fromStdString(platform::PicturesFolder());
  candidates << QString::fromStdString(platform::DocumentsFolder()) << QString::fromStdString(platform::HomeFolder());
  for (const QString& folder : candidates)
    if (IsFolder(folder)) return folder;
  return QDir::rootPath();
}

// The open dialog for several files. Qt's own takes the names selected in the list instead of
// those typed when the name field selected some of them, and so drops a typed name that the
// filter hides; here every typed name counts. A typed folder is still opened.
class TOpenFilesDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  const QStringList& Chosen() const { return chosen_; }

  void accept() override {
    const auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    chosen_ = name ? TypedFileNames(name->text(), directory().absolutePath()) : QStringList();
    if (!chosen_.isEmpty() && std::none_of(chosen_.begin(), chosen_.end(), IsFolder)) {
      QDialog::accept();
      return;
    }
    QFileDialog::accept();
    chosen_ = selectedFiles();
  }

 private:
  QStringList chosen_;
};

}  // namespace

QStringList TypedFileNames(const QString& text, const QString& folder) {
  QStringList names;
  if (text.contains(u'"')) {
    const QStringList parts = text.split(u'"');
    for (qsizetype i = 1; i < parts.size(); i += 2) names << parts[i];
  } else {
    names << text.trimmed();
  }
  QStringList files;
  for (const QString& name : names)
    if (!name.isEmpty()) files << QDir::cleanPath(QDir(folder).absoluteFilePath(name));
  return files;
}

QString DialogStartFolder(TDialogPurpose purpose) {
  const TPurposeEntry entry = Entry(purpose);
  if (const TConfigurazione* config = UserConfig()) {
    const QString last = QString::fromStdString(config->ReadString(kSection, entry.key, ""));
    if (IsFolder(last)) return last;
  }
  return StandardFolder(entry.pictures);
}

void RememberDialogFolder(TDialogPurpose purpose, const QString& chosen, bool isFolder) {
  TConfigurazione* config = UserConfig();
  if (!config || chosen.isEmpty()) return;
  const QString folder = isFolder ? QFileInfo(chosen).absoluteFilePath() : QFileInfo(chosen).absolutePath();
  const std::string key = Entry(purpose).key;
  // Not being able to keep it only costs the user a walk to the folder next time.
  if (config->ReadString(kSection, key, "") != folder.toStdString())
    config->WriteString(kSection, key, folder.toStdString());
}

void StartInDialogFolder(QFileDialog& dialog, TDialogPurpose purpose) {
  dialog.setDirectory(DialogStartFolder(purpose));
  QObject::connect(&dialog, &QFileDialog::accepted, &dialog, [&dialog, purpose] {
    const QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty())
      RememberDialogFolder(purpose, chosen.front(), dialog.fileMode() == QFileDialog::Directory);
  });
}

QString OpenFileName(TDialogPurpose purpose, QWidget* parent, const QString& caption, const QString& filter) {
  const QString file = QFileDialog::getOpenFileName(parent, caption, DialogStartFolder(purpose), filter);
  RememberDialogFolder(purpose, file);
  return file;
}

QStringList OpenFileNames(TDialogPurpose purpose, QWidget* parent, const QString& caption, const QString& filter) {
  TOpenFilesDialog dialog(parent, caption, DialogStartFolder(purpose), filter);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.Chosen();
  if (!files.isEmpty()) RememberDialogFolder(purpose, files.front());
  return files;
}

QString SaveFileName(TDialogPurpose purpose, QWidget* parent, const QString& caption, const QString& name,
                     const QString& filter) {
  const QString start = QDir::isAbsolutePath(name) ? name : QDir(DialogStartFolder(purpose)).filePath(name);
  const QString file = QFileDialog::getSaveFileName(parent, caption, start, filter);
  RememberDialogFolder(purpose, file);
  return file;
}

QString ExistingFolder(TDialogPurpose purpose, QWidget* parent, const QString& caption) {
  const QString folder = QFileDialog::getExistingDirectory(parent, caption, DialogStartFolder(purpose));
  RememberDialogFolder(purpose, folder, true);
  return folder;
}

namespace {

// The columns of the file dialog's list fitted to their headings and texts, the dialog widened
// for them within the screen.
void FitColumns(QFileDialog& dialog, QTreeView& tree) {
  QHeaderView* header = tree.header();
  // The date column shows the time of the change too; a cell keeps a few pixels of margin. The
  // type of a file is a few words at most.
  constexpr int kCellMargin = 16;
  const QString date = QLocale::system().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
  const int dateWidth = QFontMetrics(tree.font()).horizontalAdvance(date) + kCellMargin;
  const QScreen* screen = dialog.screen();
  const int screenWidth = screen ? screen->availableGeometry().width() : INT_MAX;
  const int last = header->count() - 1;
  int columns = 0;
  for (int column = 0; column <= last; ++column) {
    int needed = 0;
    if (column == last)
      needed = std::max(header->sectionSizeHint(column), dateWidth);
    else if (column > 0)
      needed = std::max(header->sectionSizeHint(column), std::min(static_cast<const QAbstractItemView&>(tree).sizeHintForColumn(column), screenWidth / 5));
    const int now = header->sectionSize(column);
    if (now < needed && (column != last || !header->stretchLastSection())) header->resizeSection(column, needed);
    columns += std::max(now, needed);
  }
  // The columns side by side, as the name column may come back wide from the user's last
  // dialog: the dialog grows by what its view lacks for them, within the screen, and what the
  // screen cannot give comes off the name column. A long folder brings a scroll bar once it is
  // read.
  const QScrollBar* bar = tree.verticalScrollBar();
  const int barWidth = bar->isVisible() ? 0 : tree.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
  const int missing = columns - (tree.viewport()->width() - barWidth);
  if (missing <= 0) return;
  const int most = std::max(dialog.width(), screen ? screenWidth * 9 / 10 : INT_MAX);
  const int grow = std::min(missing, most - dialog.width());
  dialog.resize(dialog.width() + grow, dialog.height());
  if (grow < missing)
    header->resizeSection(0, std::max(header->sectionSizeHint(0), header->sectionSize(0) - (missing - grow)));
}

}  // namespace

void FitFileDialog(QFileDialog& dialog) {
  auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!tree) return;
  FitColumns(dialog, *tree);
  // The types of the files are known once their folder is read, and may be longer than the
  // heading.
  constexpr const char* kFollowsFolders = "ravelo-fits-read-folders";
  auto* model = qobject_cast<QFileSystemModel*>(tree->model());
  if (!model || dialog.property(kFollowsFolders).toBool()) return;
  dialog.setProperty(kFollowsFolders, true);
  QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog, [&dialog, tree] { FitColumns(dialog, *tree); },
                   Qt::QueuedConnection);
}

}  // namespace ravelo
