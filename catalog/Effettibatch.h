#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/Progressthread.h"
#include "foundation/StringList.h"
#include "foundation/WorkFile.h"
#include "imaging/Fracture.h"

// The job that applies one effect to every selected capture: a named effect with its amount,
// torn edges or a drop shadow, or a transparency mask. It overwrites the captures, moving
// their paths in the catalog one capture at a time, or writes new files into a folder.
namespace ravelo {

class CatalogStore;
class TCatalogTable;
class TzorMemTable;
class TPngPicture;
struct TScreensSummary;

// How a capture becomes the picture the effect works on (a work file with its annotation layer
// burnt in when withLayer is set; a layer that cannot be drawn adds its message to failures,
// and the picture goes on without it), and how a file written into a folder is named: the
// export subsystem's services, handed in by the starter.
using TPrepareImage = std::function<TWorkFile(const std::string& imagePath, TzorMemTable& screens, bool withLayer,
                                                std::vector<std::string>& failures)>;
using TExportName = std::function<std::string(TzorMemTable& screens, TzorMemTable& extra, const std::string& folder,
                                              const std::string& scheme, int digits, const std::string& extension)>;

class TEffettiBatchThread : public TProgressThread {
 public:
  // The job reads private copies of the two table files, so the starter saves the catalog
  // first. resultList (may be null) receives the path of every file written.
  TEffettiBatchThread(const std::string& catalogFile, bool createSuspended, TStringList* resultList,
                      const std::string& extraFile);
  ~TEffettiBatchThread() override;

  std::string DestinationFolder;  // for new files
  std::string NameScheme;         // their export name scheme
  bool WithLayer = false;
  bool InPlace = false;
  // A named effect, or "Fracture", "DropShadow" (with Fracture) and "TransparencyMask" (with
  // MaskPath), which write PNG files.
  std::string EffectName;
  int Amount = 0;
  TFracture Fracture;
  std::string MaskPath;
  // Without PrepareImage the capture's own file is read (by its format, over the background
  // colour where it is transparent). ExportName is needed when writing into a folder.
  TPrepareImage PrepareImage;
  TExportName ExportName;

 protected:
  void Execute() override;

 private:
  // What became of one capture.
  enum class TOutcome { Written, Failed, Abandoned, StopBatch };

  void Run();
  void OpenCatalog();
  // False, after its error box, when the mask is wanted but cannot be read.
  bool LoadMask();
  // The effect on one capture, on the worker; a cancel request abandons it within a band of
  // rows, before its file is written. A failure is shown and the batch goes on, unless the folder takes no file at all.
  TOutcome ProcessImage();
  // The file the capture's result goes to.
  std::string OutputPath(bool png) const;
  TOutcome Failed(const std::string& text, int code);
  // The one box of a batch stopped at the current capture of store.
  void StopBatch(CatalogStore& store, int done, int total);
  // On the GUI thread, in place only, right after the capture's new file is written: its path
  // into the live catalog and the catalog's journal, then the replaced file removed; true when
  // the row names the new file. A batch stopped at any point leaves every capture with one whole
  // file that its row names.
  bool TakeIntoCatalog(const std::string& output);
  // The error line and an error box, once the user has closed it.
  void ShowError(const std::string& text);

  std::string catalogFile_, extraFile_;
  TStringList* resultList_;
  std::unique_ptr<TCatalogTable> screens_, extra_;
  std::unique_ptr<TScreensSummary> summary_;
  std::unique_ptr<TPngPicture> mask_;
  int digits_ = 1;
  int imgIndex_ = 0;
  std::string path_;
  int stopCode_ = 0;  // why the folder takes no file, once a failure showed it
};

}  // namespace ravelo
