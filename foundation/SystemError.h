#pragma once

#include <cerrno>
#include <string>
#include <string_view>
#include <type_traits>

namespace ravelo {

// Why the system refused, for an error number (errno), in the user's language: the language
// file's wording for the reasons it has, the system's own text for the others. Every box and
// message gives the reasons through it, so that one reason reads the same everywhere.
std::string SystemErrorText(int code);

// The text of a failed operation on a file or folder: what failed, the quoted path and why,
// as in: Cannot create file "/a/Screens.dat". No such file or directory
std::string FileErrorText(std::string_view what, std::string_view path, std::string_view reason);
// The same with the system's text for code as the reason; code 0 (no reason known) gives none.
std::string FileErrorText(std::string_view what, std::string_view path, int code);

// Throws E with the text of the failure errno holds. Call it right after the failed call, with
// a path made before it: anything in between may change errno. E is made from the text, and
// also from the error number when it keeps one.
template <class E>
[[noreturn]] void ThrowFileError(std::string_view what, std::string_view path) {
  const int code = errno;
  if constexpr (std::is_constructible_v<E, std::string, int>)
    throw E(FileErrorText(what, path, code), code);
  else
    throw E(FileErrorText(what, path, code));
}

}  // namespace ravelo
