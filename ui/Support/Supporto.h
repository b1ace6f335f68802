#pragma once

#include <memory>
#include <string>
#include <string_view>

class QWidget;
class QPixmap;

// System helpers: starting programs, error boxes for system failures, the cursor shape and file
// icons.
namespace ravelo {

// Splits commandLine into a program and its arguments by the Windows rules and starts it
// without a shell and without waiting. Returns the process id; on failure shows
// ShowCommandError and returns 0.
long ExecuteCommand(std::string_view commandLine);

// Warning box "Trying to open "<what>"" followed by the system's text for the error code; the
// texts of the program in the user's language.
void ShowSystemError(QWidget* owner, const std::string& caption, const std::string& what, int code);
std::string SystemErrorMessage(const std::string& what, int code);
// ShowSystemError titled "Error executing command" in the user's language: a program that could
// not be started.
void ShowCommandError(QWidget* owner, const std::string& commandLine, int code);

// The identity of the pointer's current shape (0 when it cannot be read).
unsigned long GetCurrentCursor();

// File icons of one size for lists of files ("LARGE" 32 px, "SMALL" 16 px).
class TShellImageList {
 public:
  explicit TShellImageList(int size) : size_(size) {}
  int IconSize() const { return size_; }
  QPixmap IconFor(const std::string& path) const;

 private:
  int size_;
};

// nullptr for any name other than "LARGE" and "SMALL".
std::unique_ptr<TShellImageList> CreateShellImageList(std::string_view name);
// The two lists made at start.
TShellImageList* LargeShellImages();
TShellImageList* SmallShellImages();
void CreateShellImageLists();

}  // namespace ravelo
