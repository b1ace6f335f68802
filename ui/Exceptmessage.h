#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "ui/Parentedmodalform.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

// The central error reporter. Level 0 or below opens the full report (report text, desktop
// screenshot, an entry in the day's log, an archive to save); level 1 shows an error box;
// level 2 or above shows and writes nothing. The report files live in the "Debug" folder of
// the per-user application data.
namespace ravelo {

// What is known about one failure: where it was caught, the exception and where it was
// thrown.
struct TErrorReport {
  std::string message;           // shown to the user
  std::string exceptionMessage;
  std::string functionName;      // the place of the catch
  int line = 0;
  std::string sourceFile;
  const std::exception* exceptionObject = nullptr;
  const void* exceptionAddress = nullptr;
  std::string thrownName;        // what the run time recorded of the throw, if anything
  std::string throwFile;
  std::string throwLine;
  int level = 0;
};

void ReportError(const std::string& message, const std::string& exceptionMessage, const std::string& functionName,
                 int line, const std::string& sourceFile, const std::exception* exceptionObject,
                 const void* exceptionAddress, const std::string& thrownName, const std::string& throwFile,
                 const std::string& throwLine, int level);
// The same for a caught exception, its text taken from it.
void ReportError(const std::string& message, const std::exception* exceptionObject, const std::string& functionName,
                 int line, const std::string& sourceFile, int level);
void ShowErrorReport(const TErrorReport& report);
// ShowAppError(message) unless message is empty.
void ShowErrorIfAny(const std::string& message);

// The services the error report borrows from other parts of the program, installed at start:
// a desktop screenshot written as a BMP file, and a BMP to PNG conversion. Without them the
// report has no picture, or keeps the BMP.
using ErrorReportScreenshot = std::function<bool(const std::string& bmpPath)>;
using ErrorReportPngConverter = std::function<bool(const std::string& bmp, const std::string& png)>;
void SetErrorReportScreenshot(ErrorReportScreenshot screenshot);
void SetErrorReportPngConverter(ErrorReportPngConverter converter);

// "No message" without an exception; else its type, the address and its text, at most 2048
// characters.
std::string ExtendedExceptionText(const std::exception* exceptionObject, const void* exceptionAddress);
// The lines of the report text at the time now.
std::vector<std::string> BuildReportLines(const TErrorReport& report, TDateTime now);
// The loaded module holding address, the 1-based number of its loaded segment that holds it
// and the offset inside that segment; false when no module holds it.
bool GetModuleSectionOffset(const void* address, std::string& modulePath, int& section, std::uintptr_t& offset);
// The system's name, release and version.
std::string OperatingSystemText();
// Packs the text file and, when given, the picture into "Excp.exc" in folder, replacing an
// older archive; false when it could not be written.
bool PackReportArchive(const std::string& archive, const std::string& textFile, const std::string& picture);

// The error report dialog.
class TFormExceptMessage : public TModalForm {
  Q_OBJECT

 public:
  explicit TFormExceptMessage(QWidget* owner = nullptr);

  // Writes the report files and the log entry, takes the screenshot and shows the dialog
  // modally.
  void ShowReport(const TErrorReport& report);
  // Builds "Excp.exc" of the report text and, unless the user excluded it, the picture. Empty
  // when it could not be built (the user has been told).
  std::string BuildArchive();
  const std::string& ScreenshotPath() const { return screenshot_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Prepare(const TErrorReport& report);
  void SaveArchive();
  void OpenScreenshot();

  QPlainTextEdit* memo_;
  QCheckBox* chkAllegaImmagine_;
  QLineEdit* editFileImmagine_;
  std::string screenshot_;
};

}  // namespace ravelo
