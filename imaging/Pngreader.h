#pragma once

#include <string_view>

namespace ravelo {

class TPngPicture;

// Reads a PNG file into an empty picture: the signature, then the chunks up to IEND, the
// image data inflated, unfiltered and stored in the header's pixel storage. Raises the
// codec's errors (EPngError) and then leaves the picture partly read.
void ReadPng(std::string_view bytes, TPngPicture& picture);

}  // namespace ravelo
