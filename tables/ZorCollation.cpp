/*
 * Turns a Windows locale id into two Qt collators and compares UTF-8 text with them. The
 * constructor looks up the id's primary language and builds a case-sensitive and a
 * case-insensitive collator up front, so a comparison only converts its arguments and picks one.
 * Sub-language and sort bits do not influence the ordering. An id whose language is not in the
 * table makes construction fail, so an existing object has both collators.
 */
#include "tables/ZorCollation.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include "tables/ZorCommon.h"

namespace ravelo {

namespace {

struct LanguageEntry {
  int id;
  QLocale::Language language;
};

// Windows primary language ids and the languages they name.
constexpr LanguageEntry kLanguages[] = {
    {0x01, QLocale::Arabic},     {0x02, QLocale::Bulgarian},  {0x03, QLocale::Catalan},
    {0x04, QLocale::Chinese},    {0x05, QLocale::Czech},      {0x06, QLocale::Danish},
    {0x07, QLocale::German},     {0x08, QLocale::Greek},      {0x09, QLocale::English},
    {0x0a, QLocale::Spanish},    {0x0b, QLocale::Finnish},    {0x0c, QLocale::French},
    {0x0d, QLocale::Hebrew},     {0x0e, QLocale::Hungarian},  {0x0f, QLocale::Icelandic},
    {0x10, QLocale::Italian},    {0x11, QLocale::Japanese},   {0x12, QLocale::Korean},
    {0x13, QLocale::Dutch},      {0x14, QLocale::NorwegianBokmal}, {0x15, QLocale::Polish},
    {0x16, QLocale::Portuguese}, {0x18, QLocale::Romanian},   {0x19, QLocale::Russian},
    {0x1a, QLocale::Croatian},   {0x1b, QLocale::Slovak},     {0x1c, QLocale::Albanian},
    {0x1d, QLocale::Swedish},    {0x1e, QLocale::Thai},       {0x1f, QLocale::Turkish},
    {0x20, QLocale::Urdu},       {0x21, QLocale::Indonesian}, {0x22, QLocale::Ukrainian},
    {0x23, QLocale::Belarusian}, {0x24, QLocale::Slovenian},  {0x25, QLocale::Estonian},
    {0x26, QLocale::Latvian},    {0x27, QLocale::Lithuanian}, {0x29, QLocale::Persian},
    {0x2a, QLocale::Vietnamese}, {0x2b, QLocale::Armenian},   {0x2d, QLocale::Basque},
    {0x2f, QLocale::Macedonian}, {0x36, QLocale::Afrikaans},  {0x37, QLocale::Georgian},
    {0x38, QLocale::Faroese},    {0x39, QLocale::Hindi},      {0x3e, QLocale::Malay},
    {0x41, QLocale::Swahili},    {0x56, QLocale::Galician},
};

bool LocaleFor(int localeID, QLocale& locale) {
  // The low ten bits hold the primary language: 1033 (0x409) gives 9, English, while 1024 (0x400)
  // gives 0 and so the system locale.
  const int language = localeID & 0x3ff;
  if (language == 0) {
    locale = QLocale::system();
    return true;
  }
  if (language == 0x7f) {
    locale = QLocale::c();
    return true;
  }
  for (const LanguageEntry& e : kLanguages)
    if (e.id == language) {
      // Only the language reaches QLocale, so 0x407 and 0x807 both sort as German in Qt's default
      // territory.
      locale = QLocale(e.language);
      return true;
    }
  return false;
}

std::unique_ptr<QCollator> MakeCollator(const QLocale& locale, Qt::CaseSensitivity sensitivity) {
  auto c = std::make_unique<QCollator>(locale);
  c->setCaseSensitivity(sensitivity);
  return c;
}

}  // namespace

TzorCollation::TzorCollation(int localeID) : localeID_(localeID) {
  QLocale locale;
  if (!LocaleFor(localeID, locale)) throw EMemTableError("Invalid locale. " + std::to_string(localeID));
  caseSensitive_ = MakeCollator(locale, Qt::CaseSensitive);
  caseInsensitive_ = MakeCollator(locale, Qt::CaseInsensitive);
}

// Defined here because the header only forward-declares QCollator, and unique_ptr needs the
// complete type to delete it.
TzorCollation::~TzorCollation() = default;

int TzorCollation::Compare(std::string_view a, std::string_view b, bool caseInsensitive) const {
  // A string_view need not end in a zero byte, so the length is passed explicitly.
  const QString qa = QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()));
  const QString qb = QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
  const int r = (caseInsensitive ? caseInsensitive_ : caseSensitive_)->compare(qa, qb);
  // QCollator promises only the sign of its result, so it is reduced to the three values callers
  // may test for.
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace ravelo
