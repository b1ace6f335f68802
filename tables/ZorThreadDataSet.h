#pragma once

#include <atomic>
#include <semaphore>
#include <thread>

#include "tables/Component.h"
#include "tables/DataSet.h"

namespace ravelo {

// Hands one data set to one thread at a time: a thread locks it, works with the data set it
// gets back and unlocks it. The lock is not re-entrant; only the thread holding it releases it.
class TzorThreadDataSet : public TComponent {
 public:
  explicit TzorThreadDataSet(TComponent* owner = nullptr) : TComponent(owner) {}
  ~TzorThreadDataSet() override;

  TDataSet* Dataset() const { return dataset_.load(); }
  // Refused with "Dataset is locked and cant be changed." while locked.
  void SetDataset(TDataSet* dataset);

  // The data set when the lock was obtained within timeoutMs milliseconds, else null.
  TDataSet* TryLock(int timeoutMs);
  TDataSet* Lock();
  // Gives the lock back; a thread that does not hold it gets EMemTableError.
  void Unlock();
  // Threads holding or waiting for the lock.
  bool IsLocked() const { return lockCount_.load() > 0; }
  int LockCount() const { return lockCount_.load(); }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  std::atomic<TDataSet*> dataset_{nullptr};
  std::atomic<int> lockCount_{0};
  std::atomic<std::thread::id> holder_{};
  std::binary_semaphore semaphore_{1};
};

}  // namespace ravelo
