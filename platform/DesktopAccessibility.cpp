#include "platform/DesktopAccessibility.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <fcntl.h>
#include <unistd.h>

#include <optional>

#include "foundation/Folders.h"
#include "platform/SessionBus.h"

namespace ravelo::platform {
namespace {

// The first call may start the accessibility bus; it should not hold the program's start for long.
constexpr int kCallTimeoutMs = 5000;

QDBusMessage StatusCall(const QString& method) {
  return QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", method);
}

// The switch; nullopt when the session offers no accessibility bus.
std::optional<bool> ReadSwitch() {
  QDBusMessage call = StatusCall("Get");
  call.setArguments({"org.a11y.Status", "IsEnabled"});
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return reply.arguments().front().value<QDBusVariant>().variant().toBool();
}

bool SetSwitch(bool on) {
  QDBusMessage call = StatusCall("Set");
  call.setArguments({"org.a11y.Status", "IsEnabled", QVariant::fromValue(QDBusVariant(on))});
  return QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

bool WriteRecord(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos) ForceDirectories(path.substr(0, slash));
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  return fd >= 0 && ::close(fd) == 0;
}

}  // namespace

DesktopAccessibility::DesktopAccessibility(std::string recordPath) : record_(std::move(recordPath)) {
  if (!SessionHasBus()) return;
  const std::optional<bool> on = ReadSwitch();
  if (!on) return;
  if (*on) {
    ours_ = ::access(record_.c_str(), F_OK) == 0;
    return;
  }
  // The record goes first: a run killed right after the switch went on has left it.
  const bool recorded = WriteRecord(record_);
  ours_ = SetSwitch(true);
  if (!ours_ && recorded) ::unlink(record_.c_str());
}

DesktopAccessibility::~DesktopAccessibility() {
  // Where the switch cannot be put back (the session's bus is gone), the record stays for the
  // next run.
  if (ours_ && SetSwitch(false)) ::unlink(record_.c_str());
}

std::string AccessibilityRecordPath() {
  return UserAppDataFolder() + "/" + ExecutableFileName() + "/AccessibilityTurnedOn";
}

}  // namespace ravelo::platform
