#pragma once

// Reading window properties; for the X11 units of platform/ only (it includes Xlib).
#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

namespace ravelo::platform {

// The 32-bit items of a property of type CARDINAL, WINDOW or ATOM (each in an unsigned long,
// as Xlib hands them out); empty when the property is missing or of another format.
std::vector<unsigned long> ReadCardinals(Display* display, Window window, const char* property);

// True when the window has the property, of any type.
bool HasProperty(Display* display, Window window, const char* property);

// The bytes of an 8-bit property of the given type; nullopt when missing or of another type.
std::optional<std::string> ReadBytes(Display* display, Window window, const char* property,
                                     const char* type);

}  // namespace ravelo::platform
