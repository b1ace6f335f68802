#pragma once

#include <string>
#include <vector>

namespace ravelo {

enum class TOperation { opInsert, opRemove };

// A named object with an owner, as the data-set components are: an owner deletes the
// components it owns when it dies, and a component tells every component that asked for it
// (FreeNotification) that it is going away, so that no reference to it is left dangling.
class TComponent {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Component(int i) const { return components_.at(static_cast<std::size_t>(i)); }
  // The owned component of that name (compared without case), or null.
  TComponent* FindComponent(const std::string& name) const;
  // Moves a component into this one's list (out of its previous owner's).
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

  // other is told (Notification with opRemove) when this component dies.
  void FreeNotification(TComponent* other);
  void RemoveFreeNotification(TComponent* other);

 protected:
  virtual void Notification(TComponent* component, TOperation operation) {}
  // True while the destructor runs.
  bool Destroying() const { return destroying_; }

 private:
  std::string name_;
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> notified_;
  bool destroying_ = false;
};

}  // namespace ravelo
