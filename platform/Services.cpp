#include "platform/Services.h"

#include <atomic>
#include <mutex>

namespace ravelo::platform {
namespace {

std::mutex gMutex;
std::unique_ptr<Services> gInstalled;
// Never freed before the end of the run, so that what it handed out stays valid across
// installations.
std::unique_ptr<Services> gDefault;
// What CurrentServices() answers without taking the lock; null until the first call.
std::atomic<Services*> gCurrent{nullptr};

}  // namespace

std::unique_ptr<Services> InstallServices(std::unique_ptr<Services> services) {
  std::lock_guard lock(gMutex);
  std::unique_ptr<Services> previous = std::move(gInstalled);
  gInstalled = std::move(services);
  gCurrent.store(gInstalled ? gInstalled.get() : gDefault.get());
  return previous;
}

Services& CurrentServices() {
  if (Services* current = gCurrent.load()) return *current;
  std::lock_guard lock(gMutex);
  if (gInstalled) return *gInstalled;
  if (!gDefault) gDefault = CreateX11Services();
  gCurrent.store(gDefault.get());
  return *gDefault;
}

}  // namespace ravelo::platform
