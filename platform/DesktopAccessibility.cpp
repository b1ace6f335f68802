#include "platform/DesktopAccessibility.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <unistd.h>

#include <optional>

#include "foundation/AtomicFile.h"
#include "foundation/Folders.h"
#include "platform/DesktopSettingsMark.h"
#include "platform/SessionBus.h"

namespace ravelo::platform {
namespace {

// The first call may start the accessibility bus; it should not hold the program's start for long.
constexpr int kCallTimeoutMs = 5000;
// How long the settings store may take to write the switch once the accessibility bus took it:
// the first write of a session starts the store's service, which takes a while on a busy machine.
constexpr int kStoreWriteMs = 60000;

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

bool WriteRecord(const std::string& path, const std::string& mark) {
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos) ForceDirectories(path.substr(0, slash));
  return WriteFileAtomically(path, mark, 0600);
}

// Whether the switch found on is the one a killed run left on: its record holds the mark of the
// settings store just after that run's write, and nothing has been written there since. A user
// or a tool that turned the switch off and on again has written twice.
bool LeftOnByAKilledRun(const std::string& record) {
  std::string mark;
  if (!ReadFileInPieces(record, [&mark](std::string_view piece) { mark += piece; })) return false;
  return !mark.empty() && mark == DesktopSettingsMark();
}

}  // namespace

DesktopAccessibility::DesktopAccessibility(std::string recordPath) : record_(std::move(recordPath)) {
  if (!SessionHasBus()) return;
  const std::optional<bool> on = ReadSwitch();
  if (!on) return;
  if (*on) {
    // Where it cannot be told whose the switch is, it stays on: turning off the accessibility a
    // user relies on is the worse fault.
    ours_ = LeftOnByAKilledRun(record_);
    if (!ours_) ::unlink(record_.c_str());
    return;
  }
  const std::string before = DesktopSettingsMark();
  ::unlink(record_.c_str());
  ours_ = SetSwitch(true);
  if (!ours_) return;
  // Without a mark, a killed run's switch could not be told from a user's: there is no record
  // then, and a run killed before its end leaves the switch on for good rather than risk a
  // user's. The store writes in its own time: the program's start does not wait for it.
  recorder_ = std::jthread([record = record_, before](std::stop_token stop) {
    const std::string mark = DesktopSettingsMarkChangedFrom(before, kStoreWriteMs, stop);
    if (!mark.empty() && !WriteRecord(record, mark)) ::unlink(record.c_str());
  });
}

DesktopAccessibility::~DesktopAccessibility() {
  recorder_.request_stop();
  if (recorder_.joinable()) recorder_.join();
  // Where the switch cannot be put back (the session's bus is gone), the record stays for the
  // next run.
  if (ours_ && SetSwitch(false)) ::unlink(record_.c_str());
}

std::string AccessibilityRecordPath() {
  return UserAppDataFolder() + "/" + ExecutableFileName() + "/AccessibilityTurnedOn";
}

}  // namespace ravelo::platform
