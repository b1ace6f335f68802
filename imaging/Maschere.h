#pragma once

#include <memory>
#include <string>

#include "foundation/StringList.h"

// The library of transparency masks: 8-bit grey PNG files "<name>.PNG" in the "Masks" folder
// of the user data folder. File names are matched without regard to the case of their
// extension.
namespace ravelo {

// The mask folder (with its trailing "/"), created when missing; a new folder receives the
// masks shipped in the "Masks" folder beside the program.
std::string MaskFolder();
// The names, without folder and extension, of the "*.png" files of folder (extension in any
// case), in the order the file system lists them.
TStringList ListMasks(const std::string& folder);
// The file of the mask name in folder, whatever the case of its extension; folder + name +
// ".png" when there is none.
std::string MaskPath(const std::string& folder, const std::string& name);
// Turns a picture file (BMP, PNG, JPEG, or what the Qt readers know) into a grey mask saved as
// folder + the file's name without extension + ".PNG", replacing a mask of that name; returns
// its path. An unreadable picture throws the codec's exception; a failed write EFileError.
std::string ImportMask(const std::string& pictureFile, const std::string& folder);
// Deletes a mask file; one that is already gone is ignored.
void DeleteMask(const std::string& path);

}  // namespace ravelo
