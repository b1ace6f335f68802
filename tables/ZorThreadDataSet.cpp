/*
 * Guards one data set pointer with a binary semaphore, so one thread at a time works with it
 * between TryLock or Lock and Unlock. The count covers waiting threads too, which keeps SetDataset
 * from swapping the pointer under them. When the data set is destroyed, Notification gives up a
 * held lock and clears the pointer.
 */
#include "tables/ZorThreadDataSet.h"

#include <chrono>

#include "tables/ZorCommon.h"

namespace ravelo {

TzorThreadDataSet::~TzorThreadDataSet() = default;

void TzorThreadDataSet::SetDataset(TDataSet* dataset) {
  if (IsLocked()) throw Exception("Dataset is locked and cant be changed.");
  dataset_.store(dataset);
  if (dataset) FreeNotification(dataset);
}

TDataSet* TzorThreadDataSet::TryLock(int timeoutMs) {
  ++lockCount_;
  bool obtained = false;
  if (timeoutMs < 0) {
    semaphore_.acquire();
    obtained = true;
  } else {
    obtained = semaphore_.try_acquire_for(std::chrono::milliseconds(timeoutMs));
  }
  if (!obtained) {
    --lockCount_;
    return nullptr;
  }
  holder_.store(std::this_thread::get_id());
  return dataset_.load();
}

TDataSet* TzorThreadDataSet::Lock() { return TryLock(-1); }

void TzorThreadDataSet::Unlock() {
  if (holder_.load() != std::this_thread::get_id()) throw EMemTableError("Dataset is not locked by this thread.");
  // The holder is cleared before the semaphore is released; the other way round, this store could
  // wipe the id the next thread has just written.
  holder_.store(std::thread::id());
  --lockCount_;
  semaphore_.release();
}

void TzorThreadDataSet::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != TOperation::opRemove || component != static_cast<TComponent*>(dataset_.load())) return;
  const bool wasLocked = holder_.load() != std::thread::id();
  if (wasLocked) {
    holder_.store(std::thread::id());
    --lockCount_;
    semaphore_.release();
  }
  dataset_.store(nullptr);
  if (wasLocked) throw Exception("Dataset being removed while locked.");
}

}  // namespace ravelo
