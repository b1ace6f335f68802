#pragma once

#include <cerrno>
#include <exception>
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

// A failure on a file kept in its parts, so that its text is worded when it is told, in the
// language the user has by then: work done before the language file is read (a thread's, the
// start's) fails with it.
class TFileFailure {
 public:
  TFileFailure(std::string_view what, std::string_view path, int code) : what_(what), path_(path), code_(code) {}
  virtual ~TFileFailure() = default;

  // The text of the failure in the language loaded now.
  std::string WordedNow() const { return FileErrorText(what_, path_, code_); }
  int SystemCode() const { return code_; }

 private:
  std::string what_, path_;
  int code_;
};

// An exception of the kind E that keeps its failure's parts. E is made from the text, and also
// from the error number when it keeps one.
template <class E>
class EFileFailure : public E, public TFileFailure {
 public:
  explicit EFileFailure(const TFileFailure& failure)
    requires std::is_constructible_v<E, std::string, int>
      : E(failure.WordedNow(), failure.SystemCode()), TFileFailure(failure) {}
  explicit EFileFailure(const TFileFailure& failure)
    requires(!std::is_constructible_v<E, std::string, int>)
      : E(failure.WordedNow()), TFileFailure(failure) {}
};

// Throws E with the failure errno holds. Call it right after the failed call, with a path made
// before it: anything in between may change errno.
template <class E>
[[noreturn]] void ThrowFileError(std::string_view what, std::string_view path) {
  throw EFileFailure<E>(TFileFailure(what, path, errno));
}

// The text of an exception in the language loaded now: a failure on a file is worded again,
// any other keeps its own text.
std::string ExceptionText(const std::exception& e);
// The same for a caught exception; empty for none.
std::string ExceptionText(const std::exception_ptr& failure);

}  // namespace ravelo
