#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/PdfObjects.h"

// The twelve standard Type 1 fonts in WinAnsiEncoding and their character widths. Texts are
// UTF-8; a character WinAnsiEncoding lacks is written in an embedded system font that has it.
namespace ravelo {

class TPdfFont;
class TPdfFontFallbacks;

// A piece of a text shown in one font: the string operand of its show operator, or the array
// operand ("[...]") of a TJ with the glyphs' own places.
struct TPdfTextRun {
  TPdfFont* Font;
  std::string Operand;
};

class TPdfFont : public TPdfDictionaryWrapper {
 public:
  const std::string& RegisteredName() const { return registeredName_; }
  // Width of the character in thousandths of the font size.
  virtual int CharWidth(char32_t c) const { return 0; }
  // The text split into the runs of the fonts that write it.
  virtual std::vector<TPdfTextRun> Runs(std::string_view text) = 0;
  // Width of a text that is laid out as a whole (shaped) rather than character by character, in
  // thousandths of the font size; nullopt for a text written character by character.
  virtual std::optional<int> ShapedWidth(std::string_view text) { return std::nullopt; }

 protected:
  explicit TPdfFont(std::string registeredName) : registeredName_(std::move(registeredName)) {}

 private:
  std::string registeredName_;
};

class TPdfType1Font : public TPdfFont {
 public:
  // Adds the font dictionary to xref and reads the widths back from it.
  // fallbacks (may be null) writes the characters WinAnsiEncoding lacks.
  TPdfType1Font(TPdfXref& xref, std::string registeredName, std::string_view baseFont,
                const std::uint16_t (&widths)[224], TPdfFontFallbacks* fallbacks);
  void SetData(TPdfDictionary* dictionary) override;
  int CharWidth(char32_t c) const override;
  // A character neither this font nor a fallback has is written as "?" and noted as missing. A
  // text of a script that is shaped or written right to left is laid out whole in the fallbacks.
  std::vector<TPdfTextRun> Runs(std::string_view text) override;
  std::optional<int> ShapedWidth(std::string_view text) override;

  std::uint8_t FirstChar() const { return firstChar_; }
  std::uint8_t LastChar() const { return lastChar_; }

 private:
  std::uint8_t firstChar_ = 0;
  std::uint8_t lastChar_ = 0;
  std::array<std::uint16_t, 256> widthTable_{};
  TPdfFontFallbacks* fallbacks_;
};

// Makes the standard font registered under name ("Arial", "Times-Bold", "FixedWidth", ...);
// null when no font is registered under it.
std::unique_ptr<TPdfFont> CreateStandardFont(TPdfXref& xref, std::string_view name,
                                             TPdfFontFallbacks* fallbacks = nullptr);

}  // namespace ravelo
