/*
 * Keeps two kinds of links between components: the owner tree and the mutual watch lists.
 * Insertion and removal keep a component's owner pointer and its owner's list in step. On
 * destruction a component first notifies its watchers, then deletes what it owns, and last leaves
 * its own owner.
 */
#include "tables/Component.h"

#include <algorithm>

#include "foundation/StringList.h"

namespace ravelo {

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  destroying_ = true;
  // Tell the watchers first, while this object is still whole.
  const std::vector<TComponent*> watchers = notified_;
  for (TComponent* other : watchers) {
    other->RemoveFreeNotification(this);
    other->Notification(this, TOperation::opRemove);
  }
  while (!components_.empty()) delete components_.back();
  // This call also drives the parent's delete loop: each dying child takes itself off the list, so
  // back() yields the next one.
  if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->Name(), name)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  if (component->owner_) component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* component) {
  const auto it = std::find(components_.begin(), components_.end(), component);
  if (it == components_.end()) return;
  components_.erase(it);
  component->owner_ = nullptr;
}

void TComponent::FreeNotification(TComponent* other) {
  if (!other || other == this) return;
  if (std::find(notified_.begin(), notified_.end(), other) == notified_.end()) notified_.push_back(other);
  // The link is entered on both sides, so whichever of the two dies first tells the other.
  if (std::find(other->notified_.begin(), other->notified_.end(), this) == other->notified_.end())
    other->notified_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* other) {
  notified_.erase(std::remove(notified_.begin(), notified_.end(), other), notified_.end());
}

}  // namespace ravelo
