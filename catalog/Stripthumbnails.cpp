/*
 * Makes the missing thumbnails of a strip page in the background. Make replaces the waiting queue
 * and starts the worker, whose Serve loop spreads the queue over the shared pool; there Take moves
 * one job from waiting to running, Run writes its file and posts the outcome, and Ended clears the
 * running mark. The mutex guards both collections and the stopping flag. One condition variable
 * serves both the worker waiting for work and the DropWhere callers waiting for running jobs to
 * end.
 */
#include "catalog/Stripthumbnails.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include <QImage>
#include <QObject>

#include "catalog/Funzionicattura.h"
#include "foundation/Handover.h"
#include "foundation/Log.h"
#include "foundation/StopRequest.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/ThreadPool.h"
#include "imaging/Bmpfile.h"
#include "imaging/Pictureformats.h"

namespace ravelo {

std::vector<TThumbnailWork> MissingThumbnailWork(const std::vector<TStripRow>& rows, const std::set<int>& unreadable,
                                                 int mode, int size) {
  std::vector<TThumbnailWork> work;
  for (const TStripRow& row : rows) {
    const std::string thumbnail = ThumbnailFileName(row.ImgIndex);
    if (!unreadable.count(row.ImgIndex) && !FileExists(thumbnail) && FileExists(row.Path))
      work.push_back({row.ImgIndex, row.Path, thumbnail, mode, size});
  }
  return work;
}

TStripThumbnailMaker::TStripThumbnailMaker(std::function<void(int)> made, std::function<void(int)> unreadable)
    : made_(std::move(made)), unreadable_(std::move(unreadable)), mailbox_(std::make_unique<QObject>()) {}

TStripThumbnailMaker::~TStripThumbnailMaker() { Stop(); }

void TStripThumbnailMaker::Make(std::vector<TThumbnailWork> work) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    droppedCount_ += static_cast<int>(waiting_.size());
    waiting_.clear();
    // Two entries for one capture give one job, since the second insert fails; running_ is keyed
    // by capture and can hold only one.
    std::set<int> queued;
    for (TThumbnailWork& one : work)
      if (!running_.count(one.ImgIndex) && queued.insert(one.ImgIndex).second) waiting_.push_back(std::move(one));
    if (waiting_.empty()) return;
    if (!worker_.joinable()) worker_ = std::thread([this] { Serve(); });
  }
  changed_.notify_all();
}

void TStripThumbnailMaker::Forget(const std::vector<int>& imgIndices) {
  const std::set<int> gone(imgIndices.begin(), imgIndices.end());
  std::unique_lock lock(mutex_);
  DropWhere(lock, [&gone](int n) { return gone.count(n) > 0; });
}

void TStripThumbnailMaker::ForgetAll() {
  std::unique_lock lock(mutex_);
  DropWhere(lock, [](int) { return true; });
}

void TStripThumbnailMaker::Stop() {
  {
    std::unique_lock lock(mutex_);
    // Set under the lock, so the worker cannot miss it between testing its condition and going to
    // sleep.
    stopping_ = true;
    DropWhere(lock, [](int) { return true; });
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void TStripThumbnailMaker::DropWhere(std::unique_lock<std::mutex>& lock, const std::function<bool(int)>& drop) {
  const auto before = waiting_.size();
  waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                [&drop](const TThumbnailWork& work) { return drop(work.ImgIndex); }),
                 waiting_.end());
  droppedCount_ += static_cast<int>(before - waiting_.size());
  // The flag only asks: a job ends at its next stop point, so the wait below is still needed.
  for (const auto& [n, stop] : running_)
    if (drop(n)) stop->store(true);
  // The wait releases the mutex, which Ended needs to take a job out of running_. With captures 4
  // and 7 running and only 4 to drop, it returns once 4 is gone, while 7 carries on.
  changed_.wait(lock, [this, &drop] {
    return std::none_of(running_.begin(), running_.end(), [&drop](const auto& running) { return drop(running.first); });
  });
}

void TStripThumbnailMaker::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    // hardware_concurrency may return 0, so at least one part is asked for. With 8 hardware
    // threads, 3 waiting jobs give 3 parts and 20 give 8.
    const std::size_t parts = std::min<std::size_t>(waiting_.size(), std::max(1u, std::thread::hardware_concurrency()));
    // Take and Ended lock the mutex themselves, so the worker must not hold it meanwhile.
    lock.unlock();
    // Each part takes work until none waits, so that the work of a newer page is taken up at once.
    TThreadPool::Shared().ParallelFor(parts, [this](std::size_t) {
      TThumbnailWork work;
      std::shared_ptr<std::atomic<bool>> stop;
      while (Take(work, stop)) Run(work, *stop);
    });
    lock.lock();
  }
}

bool TStripThumbnailMaker::Take(TThumbnailWork& work, std::shared_ptr<std::atomic<bool>>& stop) {
  std::lock_guard lock(mutex_);
  if (stopping_ || waiting_.empty()) return false;
  work = std::move(waiting_.front());
  waiting_.pop_front();
  stop = std::make_shared<std::atomic<bool>>(false);
  // Marked in the same locked step that takes it off the queue, so DropWhere finds the job in one
  // place or the other.
  running_[work.ImgIndex] = stop;
  return true;
}

void TStripThumbnailMaker::Run(const TThumbnailWork& work, const std::atomic<bool>& stop) {
  const TStopScope scope(&stop);
  enum { Made, Dropped, Unreadable } outcome = Made;
  bool written = false;
  try {
    // Another writer (a regeneration, a store) may have made it since the page was built.
    if (!FileExists(work.ThumbnailPath)) {
      const QImage thumbnail = ThumbnailImage(LoadPictureFile(work.ImagePath), work.Mode, work.Size);
      ThrowIfStopped();
      // Nor over one written while the image was read (an effect applied in place writes the
      // capture's new thumbnail).
      if (!FileExists(work.ThumbnailPath)) {
        ForceDirectories(ExtractFilePath(work.ThumbnailPath));
        // Written whole or not at all: a stop while it is written leaves no file.
        SaveBmpFile(thumbnail, work.ThumbnailPath);
        written = true;
      }
    }
  } catch (const EStopped&) {
    outcome = Dropped;
  } catch (const std::exception&) {
    LogCurrentException("Making the thumbnail of " + work.ImagePath);
    outcome = Unreadable;
  }
  // Stopped after its last stop point: the file of a capture forgotten meanwhile goes too.
  if (stop.load()) {
    // Only a file written by this run is removed; one that another writer made stays.
    if (written) {
      std::error_code ignored;
      std::filesystem::remove(work.ThumbnailPath, ignored);
    }
    outcome = Dropped;
  }
  if (outcome == Made && written) ++madeCount_;
  if (outcome == Dropped) ++droppedCount_;
  const std::function<void(int)>& tell = outcome == Made ? made_ : unreadable_;
  if (outcome != Dropped && tell)
    QMetaObject::invokeMethod(mailbox_.get(), HandedOver([tell, n = work.ImgIndex] { tell(n); }), Qt::QueuedConnection);
  // Comes last, after any file is removed and the outcome posted, because it lets a waiting Forget
  // or Stop return.
  Ended(work.ImgIndex);
}

void TStripThumbnailMaker::Ended(int imgIndex) {
  {
    std::lock_guard lock(mutex_);
    running_.erase(imgIndex);
  }
  changed_.notify_all();
}

}  // namespace ravelo
