#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QRect>
#include <QSize>

#include "catalog/CatalogStore.h"
#include "foundation/DateTime.h"

// The catalog as the main window pages it: the geometry and title of the thumbnail strip, the
// rows of one strip page, and the row lookups and deletion the catalog view does on the two
// catalog tables. No widget here: the window draws what these functions decide.
//
// Both tables are kept sorted on "ImgIndex", so every lookup by index is a binary search of
// the table's sort index and a page costs a few searches whatever the catalog's size.
namespace ravelo {

class TDataSet;
class TzorCustomMemTable;

// The layout size of a row's thumbnail square: the thumbnail size, or 30 when thumbnails are
// hidden (size 0).
int StripThumbnailSize(int dimAnteprime);
// Height of one strip row: the square plus 10.
int StripRowHeight(int dimAnteprime);
// Left of a row's title and date: 33, plus the square and 10 when thumbnails are shown.
int StripTextLeft(int dimAnteprime);
// The width a row needs to show all its controls: up to its copy button (90 right of the
// text, 21 wide) and a margin of 5.
int StripRowWidth(int dimAnteprime);
// Whole rows that fit a strip of that height (its 2-pixel frame left out); never below 0.
int StripRowsPerPage(int stripHeight, int dimAnteprime);
// The rows a page starting at first asks for: rowsPerPage, cut when the page would reach
// beyond the last image.
int StripPageRows(int rowsPerPage, int firstVisible, int highestIndex);
// The first index of a page of rowsPerPage rows that shows n: firstVisible when n is on its
// page already, else the page that ends at n (or starts at it, when n is above the page).
int StripFirstVisibleShowing(int n, int firstVisible, int rowsPerPage);
// What a row shows of a thumbnail of that size in its square of side s: the part of the
// thumbnail and the size it is drawn at. With proportions kept the thumbnail is fitted into
// the square, but a picture so narrow (or so flat) that it would be drawn thinner than a
// quarter of the square shows its top (or left) part at that width (or height) instead;
// without, the whole thumbnail fills the square.
struct TStripPicture {
  QRect Source;
  QSize Shown;
};
TStripPicture StripPicture(QSize thumbnail, int s, bool keepProportions);
// caption up to its first " (" followed by what the strip shows: " (<first>-<last>/<captures>)",
// first and last the indices of its first and last rows and captures the number in the catalog;
// " (<captures>)" when it shows no row; the caption alone when captures is negative (not known
// yet, while the start reads the catalog).
std::string StripTitle(std::string_view caption, const std::vector<int>& shownIndices, int captures);

// The colours of a strip row as 0x00BBGGRR: a row panel by its position on the page (even rows
// the base colour, odd ones lighter), the panel of the image on display, and the title label.
int StripRowColor(int base, int position);
int StripHighlightColor(int base);
inline constexpr int kStripFrameAmount = 30;
struct TStripLabelColors {
  int Font;
  int Shadow;
};
TStripLabelColors StripLabelColors(int base, bool hover);

// Locates n in TblScreens and, when found, its metadata row in TblExtra (made when missing).
bool LocateScreensRow(TDataSet& screens, TDataSet& extra, int n);

// One row of a strip page, read from TblScreens.
struct TStripRow {
  int ImgIndex = 0;
  TDateTime Date = 0;
  bool Selected = false;
  std::string Path;
};
// Up to count rows from ImgIndex first upward, skipping indices that have no row (deleted
// captures), never beyond highestIndex: one search of the sort index, then the rows after it.
std::vector<TStripRow> StripPageIndices(TzorCustomMemTable& screens, int first, int count, int highestIndex);

// The ImgIndex of every checked capture, in ImgIndex order.
std::vector<int> SelectedImages(TDataSet& screens);
// The question before the checked captures are deleted: for one, which, as its strip row names
// it (the strip may show another page); for more, how many.
std::string DeleteQuestion(TDataSet& screens);

// Sets Selected on every row to value, first row to last.
void SetAllSelected(TDataSet& screens, bool value);
// Sets Selected of the row of n; false when there is no such row.
bool SetImageSelected(TDataSet& screens, int n, bool value);

// The capture that takes the place of n on display once n is gone: the first ImgIndex above n,
// else the highest below it; -1 when no capture is left.
int NeighbourImage(TDataSet& screens, int n);

// Deletes the capture n: its image file, thumbnail and annotation layer (missing files are
// ignored, and a file outside the capture folder is never touched), its TblScreens row and
// its metadata row. False when the capture has no row.
bool DeleteImage(TDataSet& screens, TDataSet& extra, int n);
// Deletes every checked capture, walking TblScreens from its first row. Returns how many.
int DeleteSelectedImages(TDataSet& screens, TDataSet& extra);

}  // namespace ravelo
