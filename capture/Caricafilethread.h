#pragma once

#include <functional>
#include <string>
#include <vector>

#include "catalog/Funzionicattura.h"
#include "catalog/Progressthread.h"

// The job of "Carica da file": the chosen picture files become new captures one after the
// other under the progress window. Each file is read and readied for the store on the worker
// (its PNG file encoded, its thumbnail made), where Annulla stops the work between its rows and
// drops the picture whole; its capture is stored on the GUI thread, which holds the catalog, so
// the captures stored before Annulla stay.
namespace ravelo {

class TCaricaFileThread : public TProgressThread {
 public:
  // read runs on the worker, store on the GUI thread; what either raises is told in Failed.
  TCaricaFileThread(std::vector<std::string> files, std::function<TPreparedCapture(const std::string&)> read,
                    std::function<void(TPreparedCapture&)> store);

  // Borrowed from the starter, which reads it once RunJob has returned: a line for each file
  // that could not be added, naming it and why.
  std::string* Failed = nullptr;

 protected:
  void Execute() override;

 private:
  std::vector<std::string> files_;
  std::function<TPreparedCapture(const std::string&)> read_;
  std::function<void(TPreparedCapture&)> store_;
};

}  // namespace ravelo
