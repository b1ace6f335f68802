#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <algorithm>
#include <atomic>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/AccessibleScrolling.h"
#include "platform/SessionBus.h"

namespace ravelo::platform {
namespace {

// How long one call may take before the program counts as not answering; a move may be answered
// only once the program has drawn it (a web page), later on a loaded machine.
constexpr int kCallTimeoutMs = 1000;
constexpr int kMoveTimeoutMs = 5000;
// Bounds of the walks through the tree of accessibles, against a program that answers in a loop.
constexpr int kMostLevels = 64;
// A child with no more children than this may be the box that holds a scroll bar; a pane has no
// more than a few children (its viewport, its bars, a corner), where a table or a list has rows.
constexpr int kMostBarHolderChildren = 2;
constexpr int kMostPaneChildren = 16;
// AT-SPI's role of a scroll bar and its coordinates relative to the screen.
constexpr unsigned kRoleScrollBar = 48;
// AT-SPI's roles of the controls whose value a wheel turn over them changes: combo box, date
// editor, dial, page tab list, slider, spin button. The accessible at a point may be a part of
// one (its text), so a few levels above it are looked at too.
constexpr unsigned kWheelTakingRoles[] = {11, 12, 15, 38, 51, 52};
constexpr int kWheelTakerLevels = 3;
constexpr unsigned kScreenCoordinates = 0;

const QString kBusService = "org.a11y.Bus";
const QString kBusPath = "/org/a11y/bus";
const QString kProperties = "org.freedesktop.DBus.Properties";
const QString kAccessible = "org.a11y.atspi.Accessible";
const QString kComponent = "org.a11y.atspi.Component";
const QString kValue = "org.a11y.atspi.Value";

// An object on the accessibility bus.
struct Ref {
  QString service, path;
  bool Null() const { return service.isEmpty() || path.isEmpty() || path == "/org/a11y/atspi/null"; }
  bool operator==(const Ref&) const = default;
};

Ref RefOf(const QDBusArgument& argument) {
  Ref ref;
  QDBusObjectPath path;
  argument.beginStructure();
  argument >> ref.service >> path;
  argument.endStructure();
  ref.path = path.path();
  return ref;
}

// A reply's first value, with a variant (a property) opened.
std::optional<QVariant> FirstValue(const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  QVariant value = reply.arguments().front();
  if (value.canConvert<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
  return value;
}

class Bus {
 public:
  explicit Bus(QDBusConnection connection) : connection_(std::move(connection)) {}

  std::optional<QVariant> Call(const Ref& ref, const QString& interface, const QString& method,
                               const QVariantList& arguments = {}) const {
    QDBusMessage call = QDBusMessage::createMethodCall(ref.service, ref.path, interface, method);
    call.setArguments(arguments);
    return FirstValue(connection_.call(call, QDBus::Block, kCallTimeoutMs));
  }
  std::optional<QVariant> Property(const Ref& ref, const QString& interface, const QString& name) const {
    return Call(ref, kProperties, "Get", {interface, name});
  }
  bool SetProperty(const Ref& ref, const QString& interface, const QString& name, const QVariant& value,
                   int timeoutMs) const {
    QDBusMessage call = QDBusMessage::createMethodCall(ref.service, ref.path, kProperties, "Set");
    call.setArguments({interface, name, QVariant::fromValue(QDBusVariant(value))});
    return connection_.call(call, QDBus::Block, timeoutMs).type() == QDBusMessage::ReplyMessage;
  }
  std::optional<double> Number(const Ref& ref, const QString& interface, const QString& name) const {
    const auto value = Property(ref, interface, name);
    bool ok = false;
    const double number = value ? value->toDouble(&ok) : 0;
    return ok ? std::optional(number) : std::nullopt;
  }

  std::vector<Ref> Children(const Ref& ref) const {
    std::vector<Ref> children;
    const auto reply = Call(ref, kAccessible, "GetChildren");
    if (!reply || !reply->canConvert<QDBusArgument>()) return children;
    const QDBusArgument array = reply->value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd() && children.size() < 100000) children.push_back(RefOf(array));
    array.endArray();
    return children;
  }
  Ref RefProperty(const Ref& ref, const QString& interface, const QString& name) const {
    const auto value = Property(ref, interface, name);
    return value && value->canConvert<QDBusArgument>() ? RefOf(value->value<QDBusArgument>()) : Ref{};
  }
  Ref AtPoint(const Ref& ref, QPoint point) const {
    const auto value = Call(ref, kComponent, "GetAccessibleAtPoint", {point.x(), point.y(), kScreenCoordinates});
    return value && value->canConvert<QDBusArgument>() ? RefOf(value->value<QDBusArgument>()) : Ref{};
  }
  QRect Extents(const Ref& ref) const {
    const auto value = Call(ref, kComponent, "GetExtents", {kScreenCoordinates});
    if (!value || !value->canConvert<QDBusArgument>()) return {};
    const QDBusArgument box = value->value<QDBusArgument>();
    int x = 0, y = 0, width = 0, height = 0;
    box.beginStructure();
    box >> x >> y >> width >> height;
    box.endStructure();
    return QRect(x, y, width, height);
  }
  unsigned Role(const Ref& ref) const {
    const auto value = Call(ref, kAccessible, "GetRole");
    return value ? value->toUInt() : 0;
  }
  // The process that owns a connection to the bus.
  std::int64_t ProcessOf(const QString& service) const {
    const auto value = Call({"org.freedesktop.DBus", "/org/freedesktop/DBus"}, "org.freedesktop.DBus",
                            "GetConnectionUnixProcessID", {service});
    return value ? value->toLongLong() : 0;
  }

 private:
  QDBusConnection connection_;
};

class AtspiView final : public ScrollableView {
 public:
  AtspiView(const Bus& bus, Ref bar, QRect document) : bus_(bus), bar_(std::move(bar)), document_(document) {}

  QRect DocumentRect() override { return document_; }

  std::optional<ScrollBarValue> Read() override {
    const auto value = bus_.Number(bar_, kValue, "CurrentValue");
    const auto minimum = bus_.Number(bar_, kValue, "MinimumValue");
    const auto maximum = bus_.Number(bar_, kValue, "MaximumValue");
    if (!value || !minimum || !maximum) return std::nullopt;
    return ScrollBarValue{*value, *minimum, *maximum, bus_.Number(bar_, kValue, "MinimumIncrement").value_or(0)};
  }

  bool SetValue(double value) override {
    return bus_.SetProperty(bar_, kValue, "CurrentValue", value, kMoveTimeoutMs);
  }

 private:
  const Bus& bus_;
  Ref bar_;
  QRect document_;
};

class AtspiScrolling final : public AccessibleScrolling {
 public:
  AtspiScrolling(const QString& name, QDBusConnection accessibility) : name_(name), bus_(std::move(accessibility)) {}
  ~AtspiScrolling() override { QDBusConnection::disconnectFromBus(name_); }
  AtspiScrolling(const AtspiScrolling&) = delete;
  AtspiScrolling& operator=(const AtspiScrolling&) = delete;

  AccessibleAt At(QPoint point, std::int64_t process) override {
    AccessibleAt at;
    if (process <= 0) return at;
    const Ref application = ApplicationOf(process);
    if (application.Null()) return at;
    for (const Ref& frame : bus_.Children(application)) {
      if (frame.Null() || !bus_.Extents(frame).contains(point)) continue;
      const Ref deepest = Deepest(frame, point);
      if (!at.view) at.view = ScrollingAncestor(deepest, point);
      at.takesTheWheel = at.takesTheWheel || TakesTheWheel(deepest);
      if (at.view && at.takesTheWheel) break;
    }
    return at;
  }

 private:
  Ref ApplicationOf(std::int64_t process) const {
    for (const Ref& application : bus_.Children({"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"}))
      if (!application.Null() && bus_.ProcessOf(application.service) == process) return application;
    return {};
  }

  // Whether the accessible or one of the few ancestors above it is a control that the wheel
  // turns.
  bool TakesTheWheel(Ref at) const {
    for (int level = 0; level < kWheelTakerLevels && !at.Null(); ++level) {
      if (std::ranges::find(kWheelTakingRoles, bus_.Role(at)) != std::end(kWheelTakingRoles)) return true;
      const Ref parent = bus_.RefProperty(at, kAccessible, "Parent");
      if (parent == at) break;
      at = parent;
    }
    return false;
  }

  // The innermost accessible at the point, from the frame down.
  Ref Deepest(Ref at, QPoint point) const {
    for (int level = 0; level < kMostLevels; ++level) {
      const Ref inner = bus_.AtPoint(at, point);
      if (inner.Null() || inner == at) break;
      at = inner;
    }
    return at;
  }

  // The nearest ancestor (the accessible itself included) with a vertical scroll bar that can
  // move; the document is shown in the child on the way up, else in the ancestor itself.
  std::unique_ptr<ScrollableView> ScrollingAncestor(Ref at, QPoint point) const {
    Ref below;
    for (int level = 0; level < kMostLevels && !at.Null(); ++level) {
      const QRect pane = bus_.Extents(at);
      if (const Ref bar = VerticalBarIn(at, pane); !bar.Null()) {
        QRect document = below.Null() ? pane : bus_.Extents(below).intersected(pane);
        if (!document.contains(point)) document = pane;
        const QRect barRect = bus_.Extents(bar);
        if (document.intersects(barRect) && barRect.left() > document.left()) document.setRight(barRect.left() - 1);
        return std::make_unique<AtspiView>(bus_, bar, document);
      }
      below = at;
      const Ref parent = bus_.RefProperty(at, kAccessible, "Parent");
      if (parent == at) break;
      at = parent;
    }
    return nullptr;
  }

  // A vertical scroll bar among the pane's children or inside a small box among them (Qt holds
  // its bars in one), lying in the pane, whose value can move.
  Ref VerticalBarIn(const Ref& pane, const QRect& paneRect) const {
    if (paneRect.isEmpty()) return {};
    const std::vector<Ref> children = bus_.Children(pane);
    if (children.size() > kMostPaneChildren) return {};
    for (const Ref& child : children) {
      if (IsMovingVerticalBar(child, paneRect)) return child;
      const auto count = bus_.Property(child, kAccessible, "ChildCount");
      if (!count || count->toInt() > kMostBarHolderChildren) continue;
      for (const Ref& inner : bus_.Children(child))
        if (IsMovingVerticalBar(inner, paneRect)) return inner;
    }
    return {};
  }

  // GTK marks its bars vertical, Qt does not: the bar's shape tells.
  bool IsMovingVerticalBar(const Ref& ref, const QRect& paneRect) const {
    if (ref.Null() || bus_.Role(ref) != kRoleScrollBar) return false;
    const QRect bar = bus_.Extents(ref);
    if (bar.isEmpty() || bar.height() <= bar.width() || !paneRect.contains(bar)) return false;
    const auto minimum = bus_.Number(ref, kValue, "MinimumValue");
    const auto maximum = bus_.Number(ref, kValue, "MaximumValue");
    return minimum && maximum && *maximum > *minimum;
  }

  QString name_;
  Bus bus_;
};

}  // namespace

std::unique_ptr<AccessibleScrolling> OpenAtspiScrolling() {
  // Without a session bus, asking for one would have the bus library start one for the display.
  if (!SessionHasBus()) return nullptr;
  QDBusConnection session = QDBusConnection::sessionBus();
  if (!session.isConnected()) return nullptr;
  const auto address = Bus(session).Call({kBusService, kBusPath}, kBusService, "GetAddress");
  if (!address || address->toString().isEmpty()) return nullptr;
  static std::atomic<int> opened{0};
  const QString name = QString("ravelo-accessibility-%1").arg(++opened);
  QDBusConnection accessibility = QDBusConnection::connectToBus(address->toString(), name);
  if (!accessibility.isConnected()) {
    QDBusConnection::disconnectFromBus(name);
    return nullptr;
  }
  return std::make_unique<AtspiScrolling>(name, accessibility);
}

}  // namespace ravelo::platform
