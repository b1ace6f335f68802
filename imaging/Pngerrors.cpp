/*
 * Supplies the message texts of the codec's exceptions. Most constructors come from one macro that
 * ties a class to a fixed text, so throwing needs no arguments; the zlib error instead builds its
 * text from the result code through ZlibResultText.
 */
#include "imaging/Pngerrors.h"

#include <map>

namespace ravelo {

// Defines the constructor that RAVELO_PNG_ERROR declares in the header, so the two lists must
// match: a text for an undeclared class does not compile, and a class without a text fails to link
// once it is thrown.
#define RAVELO_PNG_TEXT(Name, text) \
  Name::Name() : EPngError(text) {}
// Adjacent string literals are joined into one macro argument, so a piece that ends in the middle
// of a sentence needs its own trailing space.
RAVELO_PNG_TEXT(EPngInvalidCRC,
                "This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of data "
                "(crc error)")
RAVELO_PNG_TEXT(EPngInvalidIHDR,
                "The \"Portable Network Graphics\" image could not be loaded because one of its main piece of data "
                "(ihdr) might be corrupted")
RAVELO_PNG_TEXT(EPNGMissingMultipleIDAT,
                "This \"Portable Network Graphics\" image is invalid because it has missing image parts.")
RAVELO_PNG_TEXT(EPNGInvalidPalette, "The \"Portable Network Graphics\" image contains an invalid palette.")
RAVELO_PNG_TEXT(EPNGInvalidFileHeader,
                "The file being read is not a valid \"Portable Network Graphics\" image because it contains an "
                "invalid header. This file may be corrupted, try obtaining it again.")
RAVELO_PNG_TEXT(EPNGIHDRNotFirst,
                "This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n(IHDR chunk is "
                "not the first)")
RAVELO_PNG_TEXT(EPNGSizeExceeds,
                "This \"Portable Network Graphics\" image is not supported because either it's width or height "
                "exceeds the maximum size, which is 65535 pixels length.")
RAVELO_PNG_TEXT(EPNGUnknownCriticalChunk,
                "This \"Portable Network Graphics\" image contains an unknown critical part which could not be "
                "decoded.")
RAVELO_PNG_TEXT(EPNGUnknownCompression,
                "This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which could "
                "not be decoded.")
RAVELO_PNG_TEXT(EPNGUnknownInterlace,
                "This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be "
                "decoded.")
RAVELO_PNG_TEXT(EPngUnexpectedEnd,
                "This \"Portable Network Graphics\" image is invalid because the decoder found an unexpected end of "
                "the file.")
RAVELO_PNG_TEXT(EPNGNoImageData, "This \"Portable Network Graphics\" image contains no data.")
RAVELO_PNG_TEXT(EPNGHeaderNotPresent,
                "This operation is not valid because the current image contains no valid header.")
RAVELO_PNG_TEXT(EPNGOutMemory,
                "Some operation could not be performed because the system is out of resources. Close some windows "
                "and try again.")
RAVELO_PNG_TEXT(EPNGInvalidNewSize, "The new size provided for image resizing is invalid.")
RAVELO_PNG_TEXT(EPNGInvalidSpec,
                "The \"Portable Network Graphics\" could not be created because invalid image type parameters have "
                "been provided.")
#undef RAVELO_PNG_TEXT

std::string ZlibResultText(int code) {
  // Built once, on the first call, and only read afterwards. Code 0 has an entry with an empty
  // text, which makes it print like a code that is not listed.
  static const std::map<int, const char*> names = {
      {-6, "incompatible version"}, {-5, "buffer error"}, {-4, "insufficient memory"}, {-3, "data error"},
      {-2, "stream error"},         {-1, "file error"},   {0, ""},                     {1, "stream end"},
      {2, "need dictionary"}};
  const auto found = names.find(code);
  const std::string name = found == names.end() ? "" : found->second;
  // The space belongs to the name, so a nameless code starts with the bracket: -5 gives "buffer
  // error (-5)", while 0 gives "(0)" and 42 gives "(42)".
  return (name.empty() ? "" : name + " ") + "(" + std::to_string(code) + ")";
}

// The full text is put together before the base is constructed, so it travels with the exception
// like the fixed ones. For -3 its second line reads " Description: data error (-3)".
EPNGZLIBError::EPNGZLIBError(int zlibResult)
    : EPngError("Could not decompress the image because it contains invalid compressed data.\r\n Description: " +
                ZlibResultText(zlibResult)) {}

}  // namespace ravelo
