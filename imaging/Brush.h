#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "foundation/IniFile.h"
#include "foundation/StringList.h"
#include "imaging/Rawbrush.h"

// Named brushes: INI files "Brushes/Default.bru" (shipped) and "Brushes/Custom.bru" (the
// user's own), one section per brush with the integer keys Width, Height, Color (0x00BBGGRR),
// Style (1 ellipse, else rectangle), Transparency and BorderTransparency. Reads look in the
// user data folder first, then beside the program; the user's brushes are saved in the user
// data folder.
namespace ravelo {

// A brush carried by a brush list entry.
class TBrushItem : public TObject {
 public:
  TRawBrush Brush;
};

// The brush of a section; missing keys and values that are not numbers take the defaults:
// an opaque 1 x 1 rectangle of colour 1.
std::unique_ptr<TRawBrush> LoadBrush(const TIniFile& ini, const std::string& section);
// Writes the six keys of the brush into the section (an existing section keeps its place);
// false when the file could not be written.
bool SaveBrush(const TRawBrush& brush, TIniFile& ini, const std::string& section);
// Appends one entry "<clean name>=<section>" per section of the file "<name>.bru", in file
// order, each with its brush; the clean name is the section name without \ / : * ? " < > and
// blanks. A missing file adds nothing.
void LoadBrushFile(TStringList& list, const std::string& name);

// The brush lists "Default" and "Custom"; null until loaded.
TStringList* DefaultBrushes();
TStringList* CustomBrushes();
// Frees both lists with their brushes and loads them again.
void LoadBrushLists();
void FreeBrushLists();

// A name a brush can be saved under: not empty, without "[", "]" or "=", which would break
// the file's sections and keys.
bool IsValidBrushName(std::string_view name);
// Saves the brush under name into the user's "Custom.bru" (the copy beside the program, if
// any, is carried over first, so no brush is lost); false when the file could not be written.
bool SaveCustomBrush(const TRawBrush& brush, const std::string& name);

}  // namespace ravelo
