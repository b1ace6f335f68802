#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/WindowSource.h"

// The hand-back of the web-page companion: it writes each captured page as a file into a
// private folder and tells the main program the file's number through a client message to the
// program's hidden window. Only the number and the file's identity travel, so two hand-backs in
// flight never share anything, and the receiver never opens a path that a message names.
namespace ravelo::platform {

// The client message's type, an atom of this name.
inline constexpr const char* kHandBackMessage = "RAVELO_EXTRA_SCREENSHOT";

// The largest hand-back file the receiver reads: a page of 16384 x 16384 pixels in 24 bits and
// its header.
inline constexpr std::uint64_t kMaxHandBackFileBytes = std::uint64_t{16384} * 16384 * 3 + 4096;

// "Quembi_<n>".
std::string HandBackFileName(std::int64_t number);

// What the receiver is told of a hand-back: the file's number and which file it is. A file
// under that name that is not this one (left by a companion that was killed, or written into
// another runtime folder's hand-back folder) is never taken for the capture.
struct HandBackId {
  std::int64_t Number = -1;
  std::uint64_t Inode = 0;
  std::uint32_t Device = 0;  // the low 32 bits of the file system's device number
  bool operator==(const HandBackId&) const = default;
};

// The private hand-back folder below the runtime folder, created with mode 0700; without a
// trailing "/". Empty, with errno set, when it cannot be made private (a link, another owner).
std::string HandBackFolder();
// Where that folder is, made or not: the name a failure gives.
std::string HandBackFolderPath();

// The sending half. Writes the bytes into a new file of the folder (mode 0600), named the
// lowest free "Quembi_<n>" once whole, and returns which file it is; nullopt, with errno set,
// when no file could be written (nothing is left behind).
std::optional<HandBackId> WriteHandBackFile(std::string_view bytes);
// The sending half for a file written in place, piece by piece (a picture too large to be
// held whole before it is written): made unnamed in the folder (mode 0600), so that a sender
// killed while it writes leaves nothing behind, and named the lowest free "Quembi_<n>" when
// kept. Where the file system cannot make unnamed files it is named at once, and removed again
// unless kept.
class HandBackFile {
 public:
  HandBackFile();
  ~HandBackFile();
  HandBackFile(const HandBackFile&) = delete;
  HandBackFile& operator=(const HandBackFile&) = delete;

  // The file open for reading and writing; -1 when none could be made.
  int Descriptor() const { return fd_; }
  // Why the file could not be made or kept (an errno), 0 when it could.
  int Error() const { return error_; }
  // The file's number, known once it is kept (-1 before, for an unnamed file).
  std::int64_t Number() const { return number_; }
  // Which file it is, for the receiver; meaningful once kept.
  HandBackId Id() const;
  // Brings what was written to storage and names the file for good; false, with errno set,
  // when it cannot be.
  bool Keep();
  // The bytes written, read back; nullopt when they cannot be.
  std::optional<std::string> Read() const;

 private:
  int folder_ = -1;
  int fd_ = -1;
  std::int64_t number_ = -1;
  int error_ = 0;
  bool kept_ = false;
};

// Tells the receiver window of the file; false when the window is gone or there is no display.
bool SendHandBack(WindowId receiver, const HandBackId& file);

enum class HandBackRead {
  kRead,
  kMissing,  // no such file (deleted meanwhile, or a number never written)
  kRefused,  // not a regular file of ours with one name (a link, a folder, a pipe), too big, unreadable
};

// Reads hand-back file n of the folder: opened without following links and checked on the
// open descriptor; at most maxBytes.
HandBackRead ReadHandBackFile(std::int64_t number, std::string& bytes, std::uint64_t maxBytes);
// The same for the file the sender told of: another file under its name reads as missing.
HandBackRead ReadHandBackFile(const HandBackId& file, std::string& bytes, std::uint64_t maxBytes);
// Removes the name "Quembi_<n>" from the folder (a link is removed, not what it points to).
void RemoveHandBackFile(std::int64_t number);

// The receiving half: a hidden window whose id the companion gets as the program's handle.
class HandBackReceiver {
 public:
  virtual ~HandBackReceiver() = default;
  // 0 without a display.
  virtual WindowId Window() const = 0;
};

// Watches its own connection from the calling thread's Qt event loop (the GUI thread);
// onHandBack runs there with each file told of.
std::unique_ptr<HandBackReceiver> CreateX11HandBackReceiver(std::function<void(const HandBackId& file)> onHandBack);

}  // namespace ravelo::platform
