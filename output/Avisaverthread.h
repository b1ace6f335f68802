#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/Effettibatch.h"
#include "catalog/Progressthread.h"
#include "output/AviWriter.h"
#include "output/Avisaver.h"

// The slide-show job: every selected capture becomes one frame of a video file, all frames
// shown for the same time.
namespace ravelo {

class TCatalogTable;
class TRawBMP;
struct TScreensSummary;

// The frame size a slide show proposes: the size of the image of the table's first row, else
// 320 x 240 (each side on its own).
QSize DefaultAviFrameSize(TzorMemTable& screens);

class TAviSaverThread : public TProgressThread {
 public:
  // The job reads private copies of the two table files, so the starter saves the catalog
  // first.
  TAviSaverThread(const std::string& screensFile, bool createSuspended, const std::string& extraFile);
  ~TAviSaverThread() override;

  // GUI thread, before the run: the private tables and the dialog; true when it was confirmed.
  bool PrepareAviExport();
  // The private tables; PrepareAviExport and the run open them when they are not open yet.
  void OpenCatalog();

  TAviSaverOptions Options;
  bool WithLayer = false;
  // How a capture becomes the picture of its frame (see TEffettiBatchThread); without it the
  // capture's own file is read, over the background colour where it is transparent. Called on
  // the GUI thread.
  TPrepareImage PrepareImage;
  // Called on the GUI thread to choose the compression; false cancels the job quietly.
  std::function<bool(TAviCompression& compression)> ChooseCompression;
  std::int64_t MaxFileSize = kAviMaxFileSize;
  // Receives the text of a failed run (may be null): the starter shows it after the progress
  // window has closed. The job is gone by then, so the text lives with the starter.
  std::string* CaughtError = nullptr;

 protected:
  void Execute() override;

 private:
  void WriteSlideshow();
  void RunAviWriter();
  // The next capture that gives a picture, from the candidate after the last one taken; a
  // null picture when none is left.
  QImage NextFrame();
  // The writer's handlers.
  void OnAviFrameRequest(TRawBMP& frame);
  void OnAviSaving(int percent, bool& cont);
  void OnAviSaveError(const std::string& error, bool& tryAnother);
  void Fail(const std::string& text);
  // The phase in which the frames are made and written: its name, how far it got in per cent,
  // and the bar and text that show both with the frames written of the captures, as in
  // "Creazione file 33% (1/3)".
  static std::string CreatingText();
  int CreatedPercent() const;
  void ShowCreatingProgress();

  struct TCandidate {
    int imgIndex;
    std::string path;
  };

  std::string screensFile_, extraFile_;
  std::unique_ptr<TCatalogTable> screens_, extra_;
  std::unique_ptr<TScreensSummary> summary_;
  std::unique_ptr<TAviWriter> writer_;
  std::vector<TCandidate> candidates_;
  std::size_t next_ = 0;  // the next candidate to prepare
  QImage pending_;        // the picture of the next frame
  std::size_t written_ = 0;  // frames handed to the writer
  bool writing_ = false;     // the writer runs: the window shows the frames written, not those prepared
};

}  // namespace ravelo
