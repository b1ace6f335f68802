#include "foundation/SystemError.h"

#include <QString>
#include <cstring>

#include "foundation/Support/Supportlanguage.h"

namespace ravelo {

namespace {

// The reasons the language files word, by error number.
struct TTranslatedReason {
  int Code;
  std::string_view Key;
};
constexpr TTranslatedReason kTranslatedReasons[] = {
    {EACCES, "Messages.MotivoAccessoNegato"},  {EPERM, "Messages.MotivoAccessoNegato"},
    {EROFS, "Messages.MotivoSolaLettura"},     {ENOSPC, "Messages.MotivoDiscoPieno"},
    {EDQUOT, "Messages.MotivoDiscoPieno"},     {ENAMETOOLONG, "Messages.MotivoPercorsoLungo"},
    {ENOENT, "Messages.MotivoNonEsiste"},      {ENOTDIR, "Messages.MotivoNonCartella"},
    {EISDIR, "Messages.MotivoCartella"},       {EEXIST, "Messages.MotivoEsisteGia"},
    {EIO, "Messages.MotivoErroreDisco"},       {ELOOP, "Messages.MotivoCollegamento"},
    {EILSEQ, "Messages.MotivoCodifica"},
};

std::string OwnSystemText(int code) {
  char buf[256];
  // GNU strerror_r returns the text, which may or may not live in buf.
  return ::strerror_r(code, buf, sizeof buf);
}

// The reason as the start of a sentence: the language files word reasons to stand inside one.
std::string SentenceStart(std::string_view reason) {
  QString text = QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size()));
  text[0] = text[0].toUpper();
  return text.toStdString();
}

}  // namespace

std::string SystemErrorText(int code) {
  for (const TTranslatedReason& reason : kTranslatedReasons)
    if (reason.Code == code) return Translate(reason.Key, OwnSystemText(code));
  return OwnSystemText(code);
}

namespace {

// The operations whose text the language files give, so that every job's file errors read the
// same in the user's language. Without a language the text stays as the caller wrote it.
struct TTranslatedOperation {
  std::string_view What;
  std::string_view Key;
};
constexpr TTranslatedOperation kTranslatedOperations[] = {{"Cannot create file", "Messages.FileNonCreato"},
                                                          {"Cannot open file", "Messages.FileNonLeggibile"},
                                                          {"Cannot write file", "Messages.FileNonScritto"},
                                                          {"Cannot write the capture's file in the folder",
                                                           "Messages.ErroreFileCattura"}};

}  // namespace

std::string FileErrorText(std::string_view what, std::string_view path, std::string_view reason) {
  std::string text = std::string(what) + " \"" + std::string(path) + "\".";
  for (const TTranslatedOperation& operation : kTranslatedOperations)
    if (operation.What == what)
      text = TranslateFormat(operation.Key, std::string(what) + " \"{0}\".", {std::string(path)});
  if (!reason.empty()) text += " " + SentenceStart(reason);
  return text;
}

std::string FileErrorText(std::string_view what, std::string_view path, int code) {
  return FileErrorText(what, path, code != 0 ? SystemErrorText(code) : std::string());
}

std::string ExceptionText(const std::exception& e) {
  if (const auto* failure = dynamic_cast<const TFileFailure*>(&e)) return failure->WordedNow();
  return e.what();
}

std::string ExceptionText(const std::exception_ptr& failure) {
  if (!failure) return {};
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return ExceptionText(e);
  } catch (...) {
    return "Unknown error";
  }
}

}  // namespace ravelo
