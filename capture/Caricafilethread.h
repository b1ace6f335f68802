#pragma once

#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/Progressthread.h"
#include "imaging/Pngcodec.h"

// The job of "Carica da file": the chosen picture files become new captures one after the
// other under the progress window. Each file is read on the worker, where Annulla stops the
// reading between its rows; its capture is stored on the GUI thread, which holds the catalog,
// so the captures stored before Annulla stay.
namespace ravelo {

// A picture file as read: a PNG with its alpha plane, anything else as a bitmap.
struct TLoadedPicture {
  std::unique_ptr<TPngPicture> Png;
  QImage Bitmap;
};

class TCaricaFileThread : public TProgressThread {
 public:
  // read runs on the worker, store on the GUI thread; what either raises is told in Failed.
  TCaricaFileThread(std::vector<std::string> files, std::function<TLoadedPicture(const std::string&)> read,
                    std::function<void(TLoadedPicture&)> store);

  // Borrowed from the starter, which reads it once RunJob has returned: a line for each file
  // that could not be added, naming it and why.
  std::string* Failed = nullptr;

 protected:
  void Execute() override;

 private:
  std::vector<std::string> files_;
  std::function<TLoadedPicture(const std::string&)> read_;
  std::function<void(TLoadedPicture&)> store_;
};

}  // namespace ravelo
