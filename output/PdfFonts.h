#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "output/PdfObjects.h"

// The twelve standard Type 1 fonts in WinAnsiEncoding and their character widths.
namespace ravelo {

class TPdfFont : public TPdfDictionaryWrapper {
 public:
  const std::string& RegisteredName() const { return registeredName_; }
  // Width of the character at the 1-based position, in thousandths of the font size.
  virtual int CharWidth(std::string_view text, int position) const { return 0; }

 protected:
  explicit TPdfFont(std::string registeredName) : registeredName_(std::move(registeredName)) {}

 private:
  std::string registeredName_;
};

class TPdfType1Font : public TPdfFont {
 public:
  // Adds the font dictionary to xref and reads the widths back from it.
  TPdfType1Font(TPdfXref& xref, std::string registeredName, std::string_view baseFont,
                const std::uint16_t (&widths)[224]);
  void SetData(TPdfDictionary* dictionary) override;
  int CharWidth(std::string_view text, int position) const override;

  std::uint8_t FirstChar() const { return firstChar_; }
  std::uint8_t LastChar() const { return lastChar_; }

 private:
  std::uint8_t firstChar_ = 0;
  std::uint8_t lastChar_ = 0;
  std::array<std::uint16_t, 256> widthTable_{};
};

// Makes the standard font registered under name ("Arial", "Times-Bold", "FixedWidth", ...);
// null when no font is registered under it.
std::unique_ptr<TPdfFont> CreateStandardFont(TPdfXref& xref, std::string_view name);

}  // namespace ravelo
