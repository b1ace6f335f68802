#pragma once

#include <QObject>
#include <functional>
#include <string>

class QWidget;

namespace ravelo {

// Keeps a window's position, size and maximised state in a settings store: restored when
// the window is first shown, saved whenever it is hidden. The store is reached through two
// functions, so that any settings file can hold the keys "Left", "Top", "Width", "Height"
// and "Maximized" of the placement's section.
class TFormPlacement : public QObject {
  Q_OBJECT

 public:
  // An empty text means the key is not stored.
  using ReadFn = std::function<std::string(const std::string& section, const std::string& key)>;
  using WriteFn = std::function<bool(const std::string& section, const std::string& key, const std::string& value)>;

  explicit TFormPlacement(QWidget* form);

  std::string IniFileName;
  std::string IniSection;
  bool UseRegistry = false;

  void SetStorage(ReadFn read, WriteFn write);
  void RestoreFormPlacement();
  // False when the store could not be written.
  bool SaveFormPlacement();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* form_;
  ReadFn read_;
  WriteFn write_;
  bool restored_ = false;
};

}  // namespace ravelo
