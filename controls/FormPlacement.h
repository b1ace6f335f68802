#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace ravelo {

// Where a window goes: its client rectangle, placed so that the window with its frame (the
// title bar and borders, `frame` around the client) lies within `area`: the client no larger
// than the area less the frame (and no smaller than minimum), the frame's corner at `framePos`
// when given, moved in as far as needed. Without a position the client keeps its own.
QRect FitWindowInArea(QRect client, std::optional<QPoint> framePos, QMargins frame, QRect area, QSize minimum);

// Keeps a window's position, size and maximised state in a settings store: restored when
// the window is first shown, saved whenever it is hidden. The store is reached through two
// functions, so that any settings file can hold the keys "Left", "Top", "Width", "Height"
// and "Maximized" of the placement's section; a third, when given, is called once all keys
// of a save are written. Left and Top are the corner of the window's frame, Width and Height
// the size inside it. The window manager tells the frame once it has framed the window: the
// window is kept within the screen with its frame then.
class TFormPlacement : public QObject {
  Q_OBJECT

 public:
  // An empty text means the key is not stored.
  using ReadFn = std::function<std::string(const std::string& section, const std::string& key)>;
  using WriteFn = std::function<bool(const std::string& section, const std::string& key, const std::string& value)>;
  using SavedFn = std::function<bool()>;

  explicit TFormPlacement(QWidget* form);

  std::string IniFileName;
  std::string IniSection;
  bool UseRegistry = false;

  void SetStorage(ReadFn read, WriteFn write, SavedFn saved = nullptr);
  void RestoreFormPlacement();
  // False when the store could not be written.
  bool SaveFormPlacement();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The stored place: the frame's corner when stored, the client's size.
  struct Stored {
    std::optional<QPoint> framePos;
    QSize size;
  };
  // Puts the window at its stored place within the screen, with the frame known so far.
  void Place(const Stored& stored);
  QMargins Frame() const;
  // Places the window again once its frame is known.
  void CheckFrame();

  QWidget* form_;
  ReadFn read_;
  WriteFn write_;
  SavedFn saved_;
  bool restored_ = false;
  // Placed before the window manager told its frame: placed again once it does.
  std::optional<Stored> awaitingFrame_;
  int frameChecks_ = 0;
};

}  // namespace ravelo
