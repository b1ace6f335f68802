#include "platform/X11Properties.h"

#include <X11/Xatom.h>

namespace ravelo::platform {
namespace {

// One property read whole, any type; freed with the object.
struct Property {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned char* data = nullptr;

  // `length` counts 32-bit units; 0 reads only the type.
  Property(Display* display, Window window, const char* name, long length = 1 << 20) {
    const Atom atom = XInternAtom(display, name, True);
    unsigned long after = 0;
    if (atom == None ||
        XGetWindowProperty(display, window, atom, 0, length, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) != Success) {
      type = None;
      data = nullptr;
      count = 0;
    }
  }
  ~Property() {
    if (data) XFree(data);
  }
  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;
};

}  // namespace

std::vector<unsigned long> ReadCardinals(Display* display, Window window, const char* property) {
  const Property value(display, window, property);
  if (!value.data || value.format != 32) return {};
  const auto* items = reinterpret_cast<const unsigned long*>(value.data);
  return std::vector<unsigned long>(items, items + value.count);
}

bool HasProperty(Display* display, Window window, const char* property) {
  return Property(display, window, property, 0).type != None;
}

std::optional<std::string> ReadBytes(Display* display, Window window, const char* property,
                                     const char* type) {
  const Property value(display, window, property);
  if (!value.data || value.format != 8 || value.type != XInternAtom(display, type, False))
    return std::nullopt;
  return std::string(reinterpret_cast<const char*>(value.data), value.count);
}

}  // namespace ravelo::platform
