#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "catalog/Catalogstrip.h"

class QObject;

// The thumbnails of a strip page that have no file yet, made away from the GUI thread while the
// page is already on show: each row takes its thumbnail as it is written.
namespace ravelo {

// One thumbnail to make: from the capture's image file into its thumbnail file, in a mode and a
// size taken when the page was built, so that the worker reads no settings.
struct TThumbnailWork {
  int ImgIndex = 0;
  std::string ImagePath;
  std::string ThumbnailPath;
  int Mode = 0;
  int Size = 0;
};

// The rows of a page whose thumbnail is to be made: no thumbnail file, an image file to make it
// from, and not found unreadable before.
std::vector<TThumbnailWork> MissingThumbnailWork(const std::vector<TStripRow>& rows, const std::set<int>& unreadable,
                                                 int mode, int size);

// One worker thread, made on the first work, that makes thumbnails side by side on the shared
// thread pool. Only the newest page's work waits: work handed over replaces what has not
// started. What it makes is told on the GUI thread, through the thread that made this object,
// and only while this object lives.
class TStripThumbnailMaker {
 public:
  // made(n) once n's thumbnail file is written; unreadable(n) when n's image could not be read.
  TStripThumbnailMaker(std::function<void(int imgIndex)> made, std::function<void(int imgIndex)> unreadable);
  // Stop().
  ~TStripThumbnailMaker();
  TStripThumbnailMaker(const TStripThumbnailMaker&) = delete;
  TStripThumbnailMaker& operator=(const TStripThumbnailMaker&) = delete;

  // The work of the page now shown, in place of the work not started yet. A capture whose
  // thumbnail is being made already is not queued again: its made comes all the same.
  void Make(std::vector<TThumbnailWork> work);
  // The captures' work is dropped, and the making of their thumbnails stopped; returns once none
  // of them is being made, with no thumbnail file left by it: their files may go then.
  void Forget(const std::vector<int>& imgIndices);
  // Forget for every capture.
  void ForgetAll();
  // Forget for every capture, and the worker ends: nothing more is made.
  void Stop();

  // Counts, for tests: thumbnails written, and work dropped before or while it was made.
  int MadeCount() const { return madeCount_; }
  int DroppedCount() const { return droppedCount_; }

 private:
  void Serve();
  // Takes the next work, marking it as being made; false when none waits.
  bool Take(TThumbnailWork& work, std::shared_ptr<std::atomic<bool>>& stop);
  void Run(const TThumbnailWork& work, const std::atomic<bool>& stop);
  void Ended(int imgIndex);
  // Drops the waiting work that keep refuses, stops the running work it refuses, and waits for
  // that to end; the lock is held.
  void DropWhere(std::unique_lock<std::mutex>& lock, const std::function<bool(int imgIndex)>& drop);

  std::function<void(int)> made_, unreadable_;
  // Lives on the thread that made this object; what is posted to it goes with it.
  std::unique_ptr<QObject> mailbox_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TThumbnailWork> waiting_;
  // The work being made, by capture, with the stop request of each.
  std::map<int, std::shared_ptr<std::atomic<bool>>> running_;
  bool stopping_ = false;
  std::atomic<int> madeCount_{0}, droppedCount_{0};
  std::thread worker_;
};

}  // namespace ravelo
