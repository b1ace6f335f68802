#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/WorkFile.h"

// What every export path needs of a catalog image: the name an exported file gets from the
// export name scheme, and the work file that holds the picture to export.
namespace ravelo {

class TDataSet;

// The scheme's tokens expanded for the current rows of a TblScreens-shaped and a
// TblExtra-shaped data set: "[Index]" (ImgIndex padded with zeros to digits), "[Date]",
// "[Time]", "[TimeStamp]", "[ExportTimeStamp]" (now), "[Title]" (the title as a file name)
// and, last, "[Progressive]": the smallest n from 0 for which folder + name + "." + extension
// does not exist yet. Returns the name without folder and extension; it never holds a folder
// separator, so it cannot leave folder.
std::string ExportFileName(TDataSet& screens, TDataSet& extra, const std::string& folder, const std::string& scheme,
                           int digits, const std::string& extension);

// Writes the PNG file flattened over the background colour (ColoreSfondo) as a BMP file and
// returns the BMP file's path; a file that cannot be read or written raises.
std::string PngToBmp(const std::string& pngPath, const std::string& bmpPath);

// The file to export for the capture file: with keepAlpha the file itself; otherwise a PNG
// capture flattened into "CurrentScreenPng.bmp" of the user's Temp folder, and a BMP capture
// as it is. With withLayer, when the capture on the current row of screens has a layer file,
// the layer drawn over that picture (over an empty container of the capture's size when the
// file is missing) in "CurrentScreen.bmp". A layer that cannot be drawn, wholly or in part,
// adds one message to failures (when given) and leaves out what failed; the picture still goes
// out. A work file goes with the handle returned (the capture's own file stays), so the caller
// keeps it while it reads the file. The work files are overwritten by the next call, so calls
// must not overlap. A capture file that cannot be read raises.
TWorkFile PrepareImageForExport(const std::string& file, TDataSet& screens, bool withLayer, bool keepAlpha,
                                std::vector<std::string>* failures = nullptr);

// The XML export: a UTF-8 file whose root "screenshots" holds one "screenshot" element per
// capture, lines ending in CR LF.
std::string XmlHeader();
// The element of the capture on the current rows of a TblScreens-shaped and a TblExtra-shaped
// data set.
std::string XmlElement(TDataSet& screens, TDataSet& extra);
std::string XmlFooter();
// value as XML character data: &, < and > escaped, characters XML does not allow dropped.
std::string XmlText(std::string_view value);

}  // namespace ravelo
