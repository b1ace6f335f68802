/*
 * Stores brushes as sections of INI files and keeps two lists of them in memory. LoadBrushLists
 * fills both lists, section by section, through LoadBrushFile and LoadBrush. SaveCustomBrush
 * writes to the file alone, so a saved brush joins the list at the next LoadBrushLists. That call
 * destroys the old lists, so pointers from DefaultBrushes or CustomBrushes must not be kept across
 * it.
 */
#include "imaging/Brush.h"

#include "foundation/AtomicFile.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportstring.h"
#include "imaging/Datafiles.h"
#include "imaging/Rawdraw.h"

namespace ravelo {
namespace {

std::unique_ptr<TStringList> gDefaultBrushes;
std::unique_ptr<TStringList> gCustomBrushes;

constexpr const char* kBrushFolder = "Brushes";

std::unique_ptr<TStringList> LoadedList(const std::string& name) {
  auto list = std::make_unique<TStringList>();
  LoadBrushFile(*list, name);
  return list;
}

}  // namespace

std::unique_ptr<TRawBrush> LoadBrush(const TIniFile& ini, const std::string& section) {
  auto brush = std::make_unique<TRawBrush>();
  brush->Width = ini.ReadInteger(section, "Width", 1);
  brush->Height = ini.ReadInteger(section, "Height", 1);
  brush->Color = ColorToBgr(static_cast<std::uint32_t>(ini.ReadInteger(section, "Color", 1)));
  brush->Style = static_cast<std::uint8_t>(ini.ReadInteger(section, "Style", 0));
  brush->Transparency = ini.ReadInteger(section, "Transparency", 0);
  brush->BorderTransparency = ini.ReadInteger(section, "BorderTransparency", 0);
  return brush;
}

bool SaveBrush(const TRawBrush& brush, TIniFile& ini, const std::string& section) {
  // The first write that fails ends the chain, and the keys after it are not written.
  return ini.WriteInteger(section, "Width", brush.Width) && ini.WriteInteger(section, "Height", brush.Height) &&
         ini.WriteInteger(section, "Color", static_cast<int>(BgrToColor(brush.Color))) &&
         ini.WriteInteger(section, "Style", brush.Style) &&
         ini.WriteInteger(section, "Transparency", brush.Transparency) &&
         ini.WriteInteger(section, "BorderTransparency", brush.BorderTransparency);
}

void LoadBrushFile(TStringList& list, const std::string& name) {
  const TIniFile ini(DataFilePath(kBrushFolder, name + ".bru"));
  const TStringList sections = ini.ReadSections();
  for (int i = 0; i < sections.Count(); ++i) {
    auto item = std::make_unique<TBrushItem>();
    item->Brush = *LoadBrush(ini, sections[i]);
    // A section "Soft Pen" gives the entry "SoftPen=Soft Pen", which keeps the exact section name
    // after the equals sign.
    list.Add(RemoveInvalidFileNameChars(sections[i]) + "=" + sections[i], std::move(item));
  }
}

TStringList* DefaultBrushes() { return gDefaultBrushes.get(); }
TStringList* CustomBrushes() { return gCustomBrushes.get(); }

void LoadBrushLists() {
  FreeBrushLists();
  gDefaultBrushes = LoadedList("Default");
  gCustomBrushes = LoadedList("Custom");
}

void FreeBrushLists() {
  FreeStringListAndObjects(gDefaultBrushes);
  FreeStringListAndObjects(gCustomBrushes);
}

bool IsValidBrushName(std::string_view name) {
  // Trimming serves the test alone: a name of blanks is refused, but " A " passes and is saved
  // with its blanks.
  return !Trim(name).empty() && name.find_first_of("[]=") == std::string_view::npos;
}

bool SaveCustomBrush(const TRawBrush& brush, const std::string& name) {
  const std::string target = UserSubFolder(kBrushFolder) + "Custom.bru";
  // Reads prefer the user's folder, so a new file there holding one brush would hide those beside
  // the program. Hence they are copied first, and a failed copy stops the save before anything is
  // written.
  if (!FileExists(target)) {
    const std::string beside = GetAppSubFolder(kBrushFolder) + "Custom.bru";
    if (FileExists(beside) && !CopyFileAtomically(beside, target)) return false;
  }
  TIniFile ini(target);
  return SaveBrush(brush, ini, name);
}

}  // namespace ravelo
