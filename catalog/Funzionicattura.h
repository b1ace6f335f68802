#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>

#include "foundation/DateTime.h"
#include "foundation/Exception.h"
#include "imaging/Pngcodec.h"
#include "platform/CursorImage.h"

// Turning a captured picture into a catalog image (its file, its thumbnail and its TblScreens
// row), and making thumbnails. Storing runs on the GUI thread, because it appends to the live
// TblScreens; the thumbnail makers also run on the thumbnail job's worker.
namespace ravelo {

// A capture that could not be stored in the capture folder, said in the user's language with
// the folder and the reason.
class ECaptureNotStored : public Exception {
 public:
  using Exception::Exception;
};

class TzorCustomMemTable;
class TzorCustomStreamFormat;

// The pointer at the moment of a capture: its position relative to the captured area, the
// serial of its shape, and the shape itself for drawing it in.
struct TCursorRecord {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t ID = 0;
  platform::CursorImage Image;
};

// The pointer now, its position less the origin of the captured area. Without a display the
// record is all zero.
TCursorRecord CursorAtCapture(int originX, int originY);
// Draws the cursor's shape over the picture with its hot spot at (X, Y).
void DrawCursorOnBitmap(QImage& bitmap, const TCursorRecord& cursor);
// The same on a PNG; where it has an alpha plane, the alpha under the cursor is raised by the
// cursor's own opacity (capped at 255).
void DrawCursorOnPng(TPngPicture& png, const TCursorRecord& cursor);

// "Capture_<n>", the image file's name without folder and extension.
std::string CaptureFileName(int n);
// ScreensFolder() + "Thumbs/Thumb<n>.tmb".
std::string ThumbnailFileName(int n);

// A width x height picture scaled into a box x box square, keeping its proportions (the longer
// side becomes box, the other is truncated, but to no less than 1); (box, box) when a side is
// 0 or less.
QSize FitIntoBox(int width, int height, int box);
// The thumbnail of a picture: mode 0 the whole picture stretched by FitIntoBox into 256;
// modes 1 to 4 the unscaled top-left, top-right, bottom-left or bottom-right block of size
// (256 when size < 1), cut to the picture. Transparent parts come out white.
QImage ThumbnailImage(const QImage& picture, int mode, int size);
// The picture drawn over colour where it has an alpha channel (an RGB32 picture then); a
// picture without one as it is.
QImage FlattenOnto(const QImage& picture, const QColor& colour);
// An image file read by its format, drawn over the background colour of the settings
// (ColoreSfondo) where it is transparent.
QImage LoadPictureOverBackground(const std::string& path);
// Writes ThumbnailFileName(n) as BMP in the mode and size of the settings (PreviewStrategy,
// DimAnteprime), unless it exists and force is false.
void MakeThumbnail(const QImage& bitmap, int n, bool force);
// Its two halves: the thumbnail of a capture's picture under the settings, and the writing of a
// thumbnail as capture n's.
QImage CaptureThumbnail(const QImage& bitmap);
void SaveThumbnail(const QImage& thumbnail, int n);
// The same from an image file read by its format (BMP, PNG, ...); the loader's errors reach
// the caller and no thumbnail is written.
void MakeThumbnailFromFile(const std::string& imagePath, int n, bool force);

// The steps of a store, in their order; each is reached once its work is done.
enum class TStoreStep {
  Begun,             // the index is chosen, nothing is written yet
  LeftoversRemoved,  // the thumbnail and annotation layer a deleted capture of the index left are gone
  ImageWritten,      // the image file is in place
  ThumbnailWritten,  // the clipboard copy and the thumbnail (as far as asked for) are done
  RowAppended,       // the row is in the table, not yet in "Screens.dat"
  TableSaved,        // "Screens.dat" holds the row: the capture is stored
};
// Called with the step and the capture's index at every step of every store from now on, on
// the thread that stores; an empty function removes it. Tests stop a store between its steps.
void SetStoreStepHook(std::function<void(TStoreStep, int)> hook);

// The first index from n upward that no row of table (when given) and no image file of either
// extension holds: a store never writes over a file. A file without a row is one that an
// interrupted store left (the next start takes it in) or that came into the folder otherwise.
int FreeCaptureIndex(TzorCustomMemTable* table, int n);

// Appends a TblScreens row (ImgIndex, Date = date or else now, Path, the cursor, Width, Height;
// Selected empty) and saves the whole table to screensDatPath through format. When the save
// fails the row is taken out again and the error raised.
void AppendScreensRow(TzorCustomMemTable& table, const std::string& screensDatPath, TzorCustomStreamFormat* format,
                      const std::string& path, int imgIndex, const TCursorRecord& cursor, int width, int height,
                      std::optional<TDateTime> date = std::nullopt);

// The first half of storing: reads the cursor, draws it into the picture when asked, removes
// the leftover thumbnail and annotation layer of a reused index, and appends the row (unless
// table is null). Returns the image file's path, ScreensFolder() + "Capture_<n>." + extension,
// where n is FreeCaptureIndex(table, imgIndex); the caller writes the file there (and should
// write it before anything else can read the row). A table that failed to load is refused, as
// by StoreCapture.
std::string RecordCapture(TzorCustomMemTable* table, const std::string& screensDatPath,
                          TzorCustomStreamFormat* format, QImage& bitmap, int imgIndex, bool drawCursor,
                          int originX, int originY, const std::string& extension, int width, int height);
std::string RecordCapturePng(TzorCustomMemTable* table, const std::string& screensDatPath,
                             TzorCustomStreamFormat* format, TPngPicture& png, int imgIndex, bool drawCursor,
                             int originX, int originY, const std::string& extension, int width, int height);

// Stores a capture as catalog image n = FreeCaptureIndex(table, imgIndex), which it returns:
// the cursor drawn in when asked, the image file "Capture_<n>.bmp" (".png" for the PNG twin),
// the clipboard copy when AlwaysSaveClipboard is on, the thumbnail when asked, and last the
// TblScreens row with "Screens.dat" rewritten (no row when table is null). The leftover
// thumbnail and annotation layer of a reused index are replaced or removed. A failure leaves
// neither a row nor the new files and is raised as ECaptureNotStored. A table that failed to
// load is refused before anything is touched (its next index may be an old capture's).
// Width and height are the picture's before the cursor is drawn; origin is the captured
// area's top-left corner on the screen.
int StoreCapture(TzorCustomMemTable* table, const std::string& screensDatPath, TzorCustomStreamFormat* format,
                  QImage bitmap, int imgIndex, bool drawCursor, bool makeThumbnail, int originX, int originY);
// A shot of a capture series: StoreCapture without the clipboard copy and the thumbnail, the
// whole screen from its top-left corner; its row dated when the shot was triggered, when given.
int StoreSeriesCapture(TzorCustomMemTable* table, const std::string& screensDatPath, TzorCustomStreamFormat* format,
                        QImage bitmap, int imgIndex, bool drawCursor,
                        std::optional<TDateTime> triggered = std::nullopt);
int StoreCapturePng(TzorCustomMemTable* table, const std::string& screensDatPath, TzorCustomStreamFormat* format,
                     std::unique_ptr<TPngPicture> png, int imgIndex, bool drawCursor, bool makeThumbnail, int originX,
                     int originY);

// A picture readied for the store off the GUI thread, where the long work may be stopped: a
// PNG with its file already encoded, or else a bitmap, and the thumbnail under the settings.
struct TPreparedCapture {
  std::unique_ptr<TPngPicture> Png;
  std::string PngFile;
  QImage Bitmap;
  QImage Thumbnail;
};
// Encodes the PNG's file and makes the thumbnail (any thread; stoppable work stops in both).
TPreparedCapture PrepareCapture(std::unique_ptr<TPngPicture> png);
TPreparedCapture PrepareCapture(QImage bitmap);
// StoreCapturePng or StoreCapture of the readied picture without the cursor, with its thumbnail.
int StorePreparedCapture(TzorCustomMemTable* table, const std::string& screensDatPath,
                         TzorCustomStreamFormat* format, TPreparedCapture& picture, int imgIndex);

// The image file of a capture, written through a temporary file.
void SaveCaptureFile(const QImage& bitmap, const std::string& path);
void SaveCaptureFilePng(TPngPicture& png, const std::string& path);
// With AlwaysSaveClipboard on, puts the picture on the clipboard; failures are ignored.
void CopyCaptureToClipboard(const QImage& bitmap);
void CopyCaptureToClipboardPng(const TPngPicture& png);

}  // namespace ravelo
