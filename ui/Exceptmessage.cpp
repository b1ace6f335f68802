/*
 * Turns a caught error into a report the user can read and save. ShowErrorReport sorts by level;
 * for a full report it creates the dialog, whose Prepare writes the text, the log entry and the
 * picture into the debug folder before the dialog opens. BuildArchive later packs those same
 * files, found by their fixed names and by screenshot_, and SaveArchive copies the result where
 * the user wants it. Report files are kept at mode 0600 throughout, and a failed log entry or
 * picture does not stop the report.
 */
#include "ui/Exceptmessage.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <functional>
#include <link.h>
#include <memory>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <typeinfo>
#include <unistd.h>
#include <zip.h>

#include "controls/FlatPanel.h"
#include "controls/HintBox.h"
#include "controls/Memo.h"
#include "foundation/AtomicFile.h"
#include "foundation/Clock.h"
#include "foundation/Folders.h"
#include "foundation/Log.h"
#include "foundation/ProductInfo.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/SystemError.h"
#include "platform/DesktopOpener.h"
#include "ui/DialogFolders.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

constexpr std::size_t kMaxExtendedText = 2048;

// Both are empty until installed, and Prepare tests each before calling it, since calling an empty
// std::function throws.
ErrorReportScreenshot gScreenshot;
ErrorReportPngConverter gPngConverter;

// Pads to at least eight digits and never cuts: 0x1A2B gives 00001A2B, while a 64-bit address such
// as 0x7F12345678AB keeps its twelve digits.
std::string Hex8(std::uintptr_t value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%08" PRIXPTR, value);
  return buf;
}

// Through the reference, typeid gives the type of the object actually thrown, not std::exception.
// The demangled name is allocated with malloc, hence the deleter std::free; when demangling fails
// the raw name is used.
std::string TypeName(const std::exception& e) {
  const char* mangled = typeid(e).name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  return status == 0 && name ? name.get() : mangled;
}

struct ModuleSearch {
  std::uintptr_t address;
  std::string path;
  int section = 0;
  std::uintptr_t offset = 0;
};

// Callback of dl_iterate_phdr, run for one loaded module after another. Returning 1 ends the walk
// and becomes the result of dl_iterate_phdr; 0 goes on to the next module.
int FindModule(dl_phdr_info* info, std::size_t, void* data) {
  auto* search = static_cast<ModuleSearch*>(data);
  int loaded = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    // Counts only loadable segments, starting from 1, so the number is not the index in the header
    // table: a segment at index 4 with one PT_LOAD before it is number 2.
    ++loaded;
    const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    const std::uintptr_t size = std::max<std::uintptr_t>(ph.p_memsz, ph.p_filesz);
    // The end is exclusive. With a module loaded at 0x7F0000000000 and a segment at 0x1000, the
    // address 0x7F0000001234 lies in it at offset 0x234.
    if (search->address >= start && search->address < start + size) {
      search->path = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : std::string();
      search->section = loaded;
      search->offset = search->address - start;
      return 1;
    }
  }
  return 0;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// Writes path through write so that it is never readable by others, as every file of the
// report: the file is made empty and private first, and a service's atomic write keeps the mode
// of the file it replaces. False, and no file, when write fails or writes nothing.
bool WrittenPrivately(const std::string& path, const std::function<bool()>& write) {
  struct stat written {};
  // The tests run in this order and stop at the first failure. The size is read after write, so a
  // service that reports success but leaves the file empty counts as failed. The chmod that
  // follows restores the mode if the service replaced the file with one of its own.
  if (WriteFileAtomically(path, "", 0600) && write() && ::stat(path.c_str(), &written) == 0 && written.st_size > 0)
    return ::chmod(path.c_str(), 0600) == 0;
  ::unlink(path.c_str());
  return false;
}

}  // namespace

void SetErrorReportScreenshot(ErrorReportScreenshot screenshot) { gScreenshot = std::move(screenshot); }

void SetErrorReportPngConverter(ErrorReportPngConverter converter) { gPngConverter = std::move(converter); }

void ReportError(const std::string& message, const std::string& exceptionMessage, const std::string& functionName,
                 int line, const std::string& sourceFile, const std::exception* exceptionObject,
                 const void* exceptionAddress, const std::string& thrownName, const std::string& throwFile,
                 const std::string& throwLine, int level) {
  ShowErrorReport({message, exceptionMessage, functionName, line, sourceFile, exceptionObject, exceptionAddress,
                   thrownName, throwFile, throwLine, level});
}

void ReportError(const std::string& message, const std::exception* exceptionObject, const std::string& functionName,
                 int line, const std::string& sourceFile, int level) {
  // A null exception gives an empty text. No address is known on this path, so the report shows
  // 00000000 and has no "Map" line.
  ReportError(message, exceptionObject ? exceptionObject->what() : "", functionName, line, sourceFile,
              exceptionObject, nullptr, "", "", "", level);
}

void ShowErrorIfAny(const std::string& message) {
  if (!message.empty()) ShowAppError(message);
}

void ShowErrorReport(const TErrorReport& report) {
  if (report.level == 1) ShowErrorIfAny(report.message);
  if (report.level > 0) return;
  TFormExceptMessage* form = CreateForm<TFormExceptMessage>();
  if (!form) return;
  // Returns only when the user closes the dialog, so the message box below appears after the
  // report, not over it.
  form->ShowReport(report);
  if (!report.message.empty())
    AppMessageBox(report.message,
                  TranslateFormat("Messages.TtlErroreApplicazione", "Errore nell'applicazione - ({0},{1})",
                                  {report.sourceFile, std::to_string(report.line)}),
                  kMbError);
}

std::string ExtendedExceptionText(const std::exception* exceptionObject, const void* exceptionAddress) {
  if (!exceptionObject) return "No message";
  std::string text = "Exception " + TypeName(*exceptionObject) + " at " +
                     Hex8(reinterpret_cast<std::uintptr_t>(exceptionAddress)) + ". " + exceptionObject->what();
  // The limit counts bytes and covers the whole text, type name and address included, so a long
  // what() loses its end.
  if (text.size() > kMaxExtendedText) text.resize(kMaxExtendedText);
  return text;
}

bool GetModuleSectionOffset(const void* address, std::string& modulePath, int& section, std::uintptr_t& offset) {
  ModuleSearch search{reinterpret_cast<std::uintptr_t>(address), {}};
  // dl_iterate_phdr hands back the callback's last value, so 0 means that no segment held the
  // address. On false the three output arguments are left as they were.
  if (!address || ::dl_iterate_phdr(FindModule, &search) == 0) return false;
  // The program itself has no name in the loader's list.
  modulePath = search.path.empty() ? platform::ExecutablePath() : search.path;
  section = search.section;
  offset = search.offset;
  return true;
}

std::string OperatingSystemText() {
  utsname u{};
  if (::uname(&u) != 0) return "unknown system";
  return std::string(u.sysname) + " " + u.release + " " + u.version;
}

// Reads the exception object itself for the extended text, so the object must still be alive: call
// this while the exception is being handled. The lines carry no line ends; Prepare joins them for
// the file and passes them separately to the log.
std::vector<std::string> BuildReportLines(const TErrorReport& r, TDateTime now) {
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(r.exceptionAddress);
  std::vector<std::string> lines = {
      "Errore livello " + std::to_string(r.level) + " in " + ApplicationTitle() + "(" + std::string(kProductWord) + ")",
      RegionalDateText(now) + " - " + RegionalTimeText(now) + ": '" + r.exceptionMessage + "'.",
      "Messaggio visualizzato: '" + r.message + "'.",
      "Eccezione: '" + r.exceptionMessage + "'.",
      "Indirizzo: '" + Hex8(address) + "'.",
      "Eccezione estesa: '" + ExtendedExceptionText(r.exceptionObject, r.exceptionAddress) + "'.",
      "Throw: " + r.thrownName + ", modulo " + r.throwFile + ", riga " + r.throwLine + ".",
      "Catch: Modulo " + r.sourceFile + ", riga " + std::to_string(r.line) + ", funzione " + r.functionName + ".",
      "AppUserDir: '" + GetAppDataFolder() + "'",
      "App: " + std::string(kVersion) + " Arc:" + std::string(kReportVersion) + " OS: " + OperatingSystemText(),
  };
  std::string module;
  int section = 0;
  std::uintptr_t offset = 0;
  // Added only when the address belongs to a loaded module, for example "Map: /usr/lib/libx.so 2
  // 0x00000234": module, segment number, offset in the segment. These stay comparable between
  // runs, while the plain address changes with where the module is loaded.
  if (GetModuleSectionOffset(r.exceptionAddress, module, section, offset))
    lines.push_back("Map: " + module + " " + std::to_string(section) + " 0x" + Hex8(offset));
  return lines;
}

namespace {

// The bytes of a closed archive that was written into a buffer source.
bool ReadZipBuffer(zip_source_t* buffer, std::string& bytes) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The size is used only if libzip marks it as valid, as it sets the length of the string to read
  // into.
  if (::zip_source_stat(buffer, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || ::zip_source_open(buffer) != 0)
    return false;
  bytes.assign(stat.size, '\0');
  // A short read or an error (-1) both differ from the size and fail, so a truncated archive is
  // never passed on.
  const bool read = ::zip_source_read(buffer, bytes.data(), stat.size) == static_cast<zip_int64_t>(stat.size);
  ::zip_source_close(buffer);
  return read;
}

// Packs the files into a buffer, under their names without folders.
bool PackInMemory(zip_source_t* buffer, const std::vector<std::string>& files) {
  // On success the archive takes over one reference to buffer, balanced by the keep below; on
  // failure it takes none. Either way the caller still holds its own reference and frees it once.
  zip_t* zip = ::zip_open_from_source(buffer, ZIP_CREATE | ZIP_TRUNCATE, nullptr);
  if (!zip) return false;
  ::zip_source_keep(buffer);  // the archive's close would free it
  for (const std::string& file : files) {
    // Length -1 means up to the end of the file. The contents are read when the archive is closed,
    // so the files must stay in place until then.
    zip_source_t* source = ::zip_source_file(zip, file.c_str(), 0, -1);
    // Once added, the source belongs to the archive; only when adding fails must it be freed here.
    // Freeing it after a success would release it twice.
    if (!source || ::zip_file_add(zip, ExtractFileName(file).c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      if (source) ::zip_source_free(source);
      ::zip_discard(zip);
      return false;
    }
  }
  // This is the step that compresses and writes into the buffer. A failed close leaves the archive
  // open, so it has to be discarded to release it.
  if (::zip_close(zip) == 0) return true;
  ::zip_discard(zip);
  return false;
}

}  // namespace

bool PackReportArchive(const std::string& archive, const std::string& textFile, const std::string& picture) {
  std::vector<std::string> files;
  // A file that is missing or has no name is left out without failing, so a report without a
  // picture still makes an archive.
  for (const std::string& file : {picture, textFile})
    if (!file.empty() && FileExists(file)) files.push_back(file);
  // The report is small: packed in memory, then written as every replaced file is.
  zip_source_t* buffer = ::zip_source_buffer_create(nullptr, 0, 0, nullptr);
  if (!buffer) return false;
  std::string bytes;
  // The buffer holds a complete archive only after PackInMemory has closed it, so the reading must
  // come second; && skips it when packing failed.
  const bool packed = PackInMemory(buffer, files) && ReadZipBuffer(buffer, bytes);
  ::zip_source_free(buffer);
  // A replaced archive keeps its permissions: the report is the user's alone all the same.
  return packed && WriteFileAtomically(archive, bytes, 0600) && ::chmod(archive.c_str(), 0600) == 0;
}

TFormExceptMessage::TFormExceptMessage(QWidget* owner)
    : TModalForm(owner),
      memo_(new TMemo(this)),
      chkAllegaImmagine_(new QCheckBox(QStringLiteral("Non allegare immagine"), this)),
      editFileImmagine_(new QLineEdit(this)) {
  setObjectName("FormExceptMessage");
  setWindowTitle(QStringLiteral("Errore nell'applicazione"));
  resize(438, 444);

  auto* hint = new THintBox(this);
  hint->setObjectName("HintBox");
  hint->SetLines({QStringLiteral("<B>Si è verificato un errore imprevisto.</B>"),
                  QStringLiteral("Il rapporto qui sotto e l'immagine dello schermo aiutano l'assistenza a trovarne "
                                 "la causa: premere <B>Salva</B> per raccoglierli in un archivio da inviare.")});
  hint->setMinimumHeight(80);
  auto* title = new TFlatPanel(this);
  title->setObjectName("TtlInfo");
  title->SetCaption(QStringLiteral(" Info errore"));
  title->SetCaptionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  title->setFixedHeight(22);
  memo_->setObjectName("MemoErrore");
  memo_->setReadOnly(true);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  chkAllegaImmagine_->setObjectName("ChkAllegaImmagine");
  editFileImmagine_->setObjectName("EditS_FileImmagine");
  editFileImmagine_->setReadOnly(true);
  // QLineEdit has no signal for a double click, so eventFilter watches the field and opens the
  // picture from there.
  editFileImmagine_->installEventFilter(this);
  auto* browse = new QToolButton(this);
  browse->setObjectName("BtnApriImmagine");
  browse->setText(QStringLiteral("..."));
  connect(browse, &QToolButton::clicked, this, &TFormExceptMessage::OpenScreenshot);

  auto* close = new QPushButton(QStringLiteral("Chiudi"), this);
  close->setObjectName("BtnChiudi");
  auto* send = new QPushButton(QStringLiteral("Invia"), this);
  send->setObjectName("BtnInvia");
  auto* save = new QPushButton(QStringLiteral("Salva"), this);
  save->setObjectName("BtnSalva");
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(send, &QPushButton::clicked, this, [this] { BuildArchive(); });
  connect(save, &QPushButton::clicked, this, &TFormExceptMessage::SaveArchive);

  auto* pathRow = new QHBoxLayout;
  pathRow->setSpacing(3);
  pathRow->addWidget(editFileImmagine_);
  pathRow->addWidget(browse);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  buttons->addWidget(send);
  buttons->addWidget(save);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(hint);
  layout->addWidget(title);
  layout->addWidget(memo_, 1);
  layout->addWidget(chkAllegaImmagine_);
  layout->addLayout(pathRow);
  layout->addLayout(buttons);
}

void TFormExceptMessage::Prepare(const TErrorReport& report) {
  const std::string folder = DebugFolder();
  const std::string bmp = folder + "ExcpScreen.bmp", png = folder + "ExcpScreen.png", text = folder + "ExcpText.txt";
  // The names are the same for every report. Without this, a failed write could leave an earlier
  // report's text in place, and BuildArchive would pack it with the new error.
  for (const std::string& old : {bmp, png, text}) ::unlink(old.c_str());

  const std::vector<std::string> lines = BuildReportLines(report, Now());
  const std::string joined = JoinLines(lines);
  WriteFileAtomically(text, joined, 0600);
  memo_->setPlainText(QString::fromStdString(joined).trimmed());
  try {
    TLog log(folder);
    log.WriteLines(lines);
    log.Write(std::string(80, '-'));
  } catch (const std::exception&) {
    // The report goes on without its log entry.
    LogCurrentException("Writing an error report to the log");
  }

  // Three outcomes: empty when no screenshot could be made, the PNG when the conversion worked,
  // else the BMP. The path is cleared first so that an earlier picture cannot be offered for this
  // report.
  screenshot_.clear();
  if (gScreenshot && WrittenPrivately(bmp, [&] { return gScreenshot(bmp); }))
    screenshot_ = gPngConverter && WrittenPrivately(png, [&] { return gPngConverter(bmp, png); }) ? png : bmp;
  editFileImmagine_->setText(QString::fromStdString(screenshot_));
}

void TFormExceptMessage::ShowReport(const TErrorReport& report) {
  // Comes before exec so that the files and the picture path are ready when the buttons can be
  // pressed, and the screen is captured before the dialog is opened by exec.
  Prepare(report);
  exec();
}

std::string TFormExceptMessage::BuildArchive() {
  const std::string folder = DebugFolder();
  const std::string archive = folder + "Excp.exc";
  // The box is worded as a refusal: checked means no picture, and the empty name makes
  // PackReportArchive skip it. It is read at each call, so a change made in the open dialog counts
  // for the next archive.
  const std::string picture = chkAllegaImmagine_->isChecked() ? std::string() : screenshot_;
  if (PackReportArchive(archive, folder + "ExcpText.txt", picture)) return archive;
  OwnerMessageBox(this, TranslateFormat("Messages.ArchivioNonCreato", "Impossibile creare l'archivio {0}.", {archive}),
                  ErrorBoxTitle(), kMbError);
  return {};
}

void TFormExceptMessage::SaveArchive() {
  const QString target =
      SaveFileName(TDialogPurpose::ErrorReport, this, QString(), QStringLiteral("Excp.exc"), QString());
  // The place is asked for first, so cancelling builds no archive.
  if (target.isEmpty()) return;
  const std::string archive = BuildArchive();
  if (archive.empty()) return;
  if (!CopyFileAtomically(archive, target.toStdString(), 0600)) {
    // Saved at once, because composing the message below makes calls that may overwrite errno.
    const int code = errno;
    OwnerMessageBox(this, TranslateFormat("Messages.FileNonSalvato", "Impossibile salvare il file {0}. {1}",
                                          {target.toStdString(), SystemErrorText(code)}),
                    ErrorBoxTitle(), kMbError);
  }
}

void TFormExceptMessage::OpenScreenshot() {
  if (!screenshot_.empty()) platform::OpenWithDesktop(screenshot_);
}

bool TFormExceptMessage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editFileImmagine_ && event->type() == QEvent::MouseButtonDblClick) OpenScreenshot();
  // The event is passed on even after opening the picture, so the field still handles the double
  // click itself.
  return TModalForm::eventFilter(watched, event);
}

}  // namespace ravelo
