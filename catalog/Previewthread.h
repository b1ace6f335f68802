#pragma once

#include <functional>
#include <string>
#include <vector>

#include "catalog/Progressthread.h"

// The job that writes the thumbnail of every capture of the catalog.
namespace ravelo {

class TDataSet;

class TPreviewThread : public TProgressThread {
 public:
  // Takes the captures (ImgIndex and Path of every row) from table, on the GUI thread, so that
  // the worker never reads the live table. With force every thumbnail is written again, else
  // only the missing ones.
  TPreviewThread(bool createSuspended, TDataSet& table, bool force);

  // Called on the GUI thread with the ImgIndex of each thumbnail once it is written; may be empty.
  std::function<void(int imgIndex)> OnThumbnailMade;

 protected:
  void Execute() override;

 private:
  struct Item {
    int ImgIndex;
    std::string Path;
  };

  // One step per capture: an existing image gets its thumbnail; a missing or unreadable one is
  // skipped, and the bar moves on all the same.
  void RegenerateAllThumbnails();

  std::vector<Item> items_;
  bool force_;
};

// Runs the thumbnail job over the live TblScreens under the progress window (closing by
// itself when autoClose or the setting CloseOnDone is on). captureAllowed is false while it
// runs and true again afterwards, whatever happened; a failure to start is shown. made, when
// given, is the job's OnThumbnailMade.
void RegenerateThumbnails(bool force, bool autoClose, bool& captureAllowed,
                          std::function<void(int imgIndex)> made = {});

}  // namespace ravelo
