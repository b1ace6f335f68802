/*
 * Stores captures: picks a free index, reads and draws the cursor, writes picture and thumbnail,
 * and appends a row to the screens table, which is saved at once. The Store functions differ in
 * picture type and options and meet in one template, to which they pass their drawing, saving,
 * clipboard and thumbnail steps. BeginStore comes first because the file names and the row depend
 * on the index it picks. The files precede the row, and a failure while writing them or the row
 * takes the new files away again. The Record functions append the row without writing a picture.
 */
#include "catalog/Funzionicattura.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <limits>
#include <optional>

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

#include "catalog/CatalogStore.h"
#include "catalog/Percorsi.h"
#include "tables/Zormemtable.h"
#include "controls/Colors.h"
#include "foundation/Clock.h"
#include "foundation/Exception.h"
#include "foundation/Folders.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/SystemError.h"
#include "imaging/Bmpfile.h"
#include "imaging/Graphicfiles.h"
#include "imaging/Pictureformats.h"
#include "imaging/Pngcodec.h"
#include "platform/Services.h"

namespace ravelo {

namespace fs = std::filesystem;

namespace {

// The cursor's pixels as an image over its own memory.
QImage CursorPicture(const platform::CursorImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.argb.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
    return {};
  // The image borrows the cursor's pixels without copying them, so image.argb must outlive it. The
  // stride is four bytes per pixel, 128 for a width of 32.
  return QImage(reinterpret_cast<const uchar*>(image.argb.data()), image.width, image.height, image.width * 4,
                QImage::Format_ARGB32_Premultiplied);
}

QPoint CursorTopLeft(const TCursorRecord& cursor) {
  // The hot spot is the pixel that points: with the pointer at 100 and xHot 4 the shape starts at
  // column 96. Near the left or top edge the result can be negative.
  return {cursor.X - cursor.Image.xHot, cursor.Y - cursor.Image.yHot};
}

}  // namespace

TCursorRecord CursorAtCapture(int originX, int originY) {
  platform::Services& services = platform::CurrentServices();
  TCursorRecord cursor;
  const std::optional<QPoint> position = services.Windows().PointerPosition();
  if (!position) return cursor;
  // Screen coordinates become picture coordinates: a pointer at 1500 in a capture that starts at
  // 1200 is recorded at 300.
  cursor.X = position->x() - originX;
  cursor.Y = position->y() - originY;
  services.Cursor().CurrentCursor(cursor.Image);
  cursor.ID = static_cast<std::int32_t>(cursor.Image.serial);
  return cursor;
}

void DrawCursorOnBitmap(QImage& bitmap, const TCursorRecord& cursor) {
  const QImage shape = CursorPicture(cursor.Image);
  if (shape.isNull() || bitmap.isNull()) return;
  QPainter painter(&bitmap);
  painter.drawImage(CursorTopLeft(cursor), shape);
}

void DrawCursorOnPng(TPngPicture& png, const TCursorRecord& cursor) {
  const QImage shape = CursorPicture(cursor.Image);
  if (shape.isNull() || png.Empty()) return;
  const QPoint at = CursorTopLeft(cursor);
  png.PaintCanvas([&](QPainter& painter) { painter.drawImage(at, shape); });
  if (!png.AlphaScanline(0)) return;
  // Clips the shape to the picture, since the loops below write raw memory: a cursor 32 pixels
  // wide at -5 covers columns 0 to 26. With the shape wholly outside, the loops do not run.
  const int left = std::max(0, at.x()), right = std::min(png.Width(), at.x() + shape.width());
  const int top = std::max(0, at.y()), bottom = std::min(png.Height(), at.y() + shape.height());
  for (int y = top; y < bottom; ++y) {
    std::uint8_t* alpha = png.AlphaScanline(y);
    const auto* pixels = reinterpret_cast<const QRgb*>(shape.constScanLine(y - at.y()));
    // Adds the opacities and caps them at 255, so that the cursor also shows over transparent
    // areas: 0 and 255 give 255, and so do 200 and 100.
    for (int x = left; x < right; ++x) alpha[x] = std::uint8_t(std::min(255, alpha[x] + qAlpha(pixels[x - at.x()])));
  }
}

std::string CaptureFileName(int n) { return "Capture_" + std::to_string(n); }

std::string ThumbnailFileName(int n) { return ThumbnailsFolder() + "Thumb" + std::to_string(n) + ".tmb"; }

QSize FitIntoBox(int width, int height, int box) {
  if (width <= 0 || height <= 0) return {box, box};
  // A picture many times longer than wide still has a side of a pixel.
  const auto scaled = [box](int side, int longer) {
    // Multiplies in 64 bits so that a large side cannot overflow, then rounds down: 1920 by 1080
    // in a box of 256 gives a height of 144. A 4000 by 5 picture would come to 0 and is raised to
    // 1; a box of 0 stays 0.
    return std::max(std::min(box, 1), static_cast<int>(std::int64_t{box} * side / longer));
  };
  if (height < width) return {box, scaled(height, width)};
  return {scaled(width, height), box};
}

QImage ThumbnailImage(const QImage& picture, int mode, int size) {
  QImage part;
  // Modes 1 to 4 cut an unscaled block from a corner: top left, top right, bottom left, bottom
  // right. Any other value scales the whole picture to fit 256 pixels and ignores size.
  if (mode < 1 || mode > 4) {
    const QSize box = FitIntoBox(picture.width(), picture.height(), 256);
    part = picture.scaled(box, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  } else {
    const int block = size < 1 ? 256 : size;
    // A picture smaller than the block is taken whole, so x and y cannot go negative. In mode 2 a
    // picture 300 wide with a block of 256 is cut from column 44.
    const int w = std::min(block, picture.width()), h = std::min(block, picture.height());
    const int x = (mode == 2 || mode == 4) ? picture.width() - w : 0;
    const int y = (mode == 3 || mode == 4) ? picture.height() - h : 0;
    part = picture.copy(x, y, w, h);
  }
  return FlattenOnto(part, Qt::white);
}

QImage FlattenOnto(const QImage& picture, const QColor& colour) {
  if (!picture.hasAlphaChannel()) return picture;
  QImage flat(picture.size(), QImage::Format_RGB32);
  flat.fill(colour);
  // The painter is a temporary that ends with this statement, so it no longer works on flat when
  // flat is returned.
  QPainter(&flat).drawImage(0, 0, picture);
  return flat;
}

QImage LoadPictureOverBackground(const std::string& path) {
  return FlattenOnto(LoadPictureFile(path), ToQColor(ProgramSettings.ColoreSfondo));
}

void MakeThumbnail(const QImage& bitmap, int n, bool force) {
  if (!force && FileExists(ThumbnailFileName(n))) return;
  SaveThumbnail(CaptureThumbnail(bitmap), n);
}

QImage CaptureThumbnail(const QImage& bitmap) {
  return ThumbnailImage(bitmap, ProgramSettings.PreviewStrategy, ProgramSettings.DimAnteprime);
}

void SaveThumbnail(const QImage& thumbnail, int n) {
  const std::string path = ThumbnailFileName(n);
  ForceDirectories(ExtractFilePath(path));
  SaveBmpFile(thumbnail, path);
}

void MakeThumbnailFromFile(const std::string& imagePath, int n, bool force) {
  // Tested before loading, so that an existing thumbnail costs no decoding; the inner call is then
  // forced because the question is settled.
  if (!force && FileExists(ThumbnailFileName(n))) return;
  MakeThumbnail(LoadPictureFile(imagePath), n, true);
}

namespace {

std::function<void(TStoreStep, int)>& StoreStepHook() {
  static std::function<void(TStoreStep, int)> hook;
  return hook;
}

void Reached(TStoreStep step, int imgIndex) {
  if (const auto& hook = StoreStepHook()) hook(step, imgIndex);
}

// A file (or link) holds a capture's name; a folder of that name is no capture, and a store
// there fails.
bool CaptureFileExists(int n) {
  std::error_code ec;
  for (const char* extension : {".bmp", ".png"}) {
    // symlink_status looks at the link itself, so a link whose target is gone still occupies the
    // name. The error code keeps a file system error from being thrown.
    const fs::file_status status = fs::symlink_status(ScreensFolder() + CaptureFileName(n) + extension, ec);
    if (fs::exists(status) && !fs::is_directory(status)) return true;
  }
  return false;
}

}  // namespace

void SetStoreStepHook(std::function<void(TStoreStep, int)> hook) { StoreStepHook() = std::move(hook); }

int FreeCaptureIndex(TzorCustomMemTable* table, int n) {
  std::optional<CatalogStore> rows;
  if (table) rows.emplace(*table);
  // Rows and files must both be free of n: starting from 7, with a row 7 and a stray
  // Capture_8.png, the result is 9. The search only goes upwards, so gaps below n are not
  // refilled. Without a table the files alone decide.
  while ((rows && rows->Locate(n)) || CaptureFileExists(n)) {
    // Tested before the increment, which would overflow a signed int.
    if (n == std::numeric_limits<int>::max())
      throw Exception(Translate("Messages.NessunIndiceCattura",
                                "La cattura non \xC3\xA8 stata salvata: non resta nessun numero libero per le catture."));
    ++n;
  }
  return n;
}

void AppendScreensRow(TzorCustomMemTable& table, const std::string& screensDatPath, TzorCustomStreamFormat* format,
                      const std::string& path, int imgIndex, const TCursorRecord& cursor, int width, int height,
                      std::optional<TDateTime> date) {
  CatalogStore store(table);
  CaptureRow row;
  row.ImgIndex = imgIndex;
  row.Date = date.value_or(Now());
  row.Path = path;
  row.CursorX = cursor.X;
  row.CursorY = cursor.Y;
  row.CursorID = cursor.ID;
  row.Width = width;
  row.Height = height;
  store.Append(row);
  Reached(TStoreStep::RowAppended, imgIndex);
  try {
    table.SaveToFileViaFormat(screensDatPath, format);
  } catch (...) {
    // After a failed save the row exists in memory only, so it is found by its index and removed
    // before the error goes on to the caller.
    if (store.Locate(imgIndex)) store.Delete();
    throw;
  }
}

namespace {

// A table that failed to load is empty while its files are still on disk: its next index
// would be an old capture's, whose picture and thumbnail the store would overwrite.
void RefuseUnloadedTable(const TzorCustomMemTable* table) {
  if (!table || table->FailedLoadFile().empty()) return;
  throw Exception(TranslateFormat(
      "Messages.CatturaCatalogoNonCaricato",
      "La cattura non \xC3\xA8 stata salvata: il catalogo \"{0}\" non \xC3\xA8 stato caricato. Le catture restano "
      "sospese finch\xC3\xA9 il catalogo non si carica, perch\xC3\xA9 nessuna immagine esistente venga sovrascritta.",
      {table->FailedLoadFile()}));
}

// The start of every store: a free index chosen, the cursor read and drawn in when asked, and
// what a deleted capture of the same index left behind removed.
struct TStoreStart {
  int ImgIndex;
  TCursorRecord Cursor;
  std::string Path;
};
template <typename Picture, typename DrawCursor>
TStoreStart BeginStore(TzorCustomMemTable* table, Picture& picture, int imgIndex, bool drawCursor, int originX,
                       int originY, const std::string& extension, DrawCursor draw) {
  RefuseUnloadedTable(table);
  // Braced initialisers run from left to right: the index is settled, then the cursor is read. The
  // cursor record goes on to the row even when drawCursor is false.
  TStoreStart start{FreeCaptureIndex(table, imgIndex), CursorAtCapture(originX, originY), {}};
  start.Path = ScreensFolder() + CaptureFileName(start.ImgIndex) + "." + extension;
  Reached(TStoreStep::Begun, start.ImgIndex);
  // Changes the caller's picture itself, before it is saved, copied or made into a thumbnail, so
  // that file, clipboard and thumbnail show the same cursor.
  if (drawCursor) draw(picture, start.Cursor);
  // A leftover thumbnail would survive an unforced MakeThumbnail, which keeps a file already
  // there, and the new capture would show the old picture.
  DeleteCatalogFile(ThumbnailFileName(start.ImgIndex));
  DeleteCatalogFile(DescriptorFile(start.ImgIndex));
  Reached(TStoreStep::LeftoversRemoved, start.ImgIndex);
  return start;
}

// Appends the row of a store and saves the table, when there is a table.
void AppendRow(TzorCustomMemTable* table, const std::string& screensDatPath, TzorCustomStreamFormat* format,
               const TStoreStart& start, int width, int height, std::optional<TDateTime> date = std::nullopt) {
  if (!table) return;
  AppendScreensRow(*table, screensDatPath, format, start.Path, start.ImgIndex, start.Cursor, width, height, date);
  Reached(TStoreStep::TableSaved, start.ImgIndex);
}

template <typename Picture, typename DrawCursor>
std::string Record(TzorCustomMemTable* table, const std::string& screensDatPath, TzorCustomStreamFormat* format,
                   Picture& picture, int imgIndex, bool drawCursor, int originX, int originY,
                   const std::string& extension, int width, int height, DrawCursor draw) {
  // No picture is written here: the row is saved, and the path it names is returned to the caller.
  const TStoreStart start = BeginStore(table, picture, imgIndex, drawCursor, originX, originY, extension, draw);
  AppendRow(table, screensDatPath, format, start, width, height);
  return start.Path;
}

// The reason of a system error in the user's language; a folder that is missing is one that
// cannot be made either.
std::string FolderErrorReason(int code) {
  if (code == ENOENT || code == ENOTDIR)
    return Translate("Messages.MotivoCartellaMancante", "la cartella non esiste e non si pu\xC3\xB2 creare");
  return SystemErrorText(code);
}

// Why a store into the capture folder failed, in the user's language: the reason the file or
// the folder gives, else the error's own text.
std::string StoreFailureText(const std::string& folder, const std::exception& error) {
  const auto* file = dynamic_cast<const EFileError*>(&error);
  int code = file ? file->Code() : 0;
  if (code == 0) code = platform::FolderWriteError(folder);
  return TranslateFormat("Messages.CatturaNonSalvata", "La cattura non \xC3\xA8 stata salvata nella cartella {0}: {1}",
                         {folder, code != 0 ? FolderErrorReason(code) : std::string(error.what())});
}

// The order of storing: the files first, the row last; on failure the new files go again.
template <typename Picture, typename DrawCursor, typename Save, typename Copy, typename Thumbnail>
int Store(TzorCustomMemTable* table, const std::string& screensDatPath, TzorCustomStreamFormat* format,
          Picture& picture, int width, int height, int imgIndex, bool drawCursor, bool makeThumbnail, int originX,
          int originY, const std::string& extension, DrawCursor draw, Save save, Copy copy, Thumbnail thumbnail,
          std::optional<TDateTime> date = std::nullopt) {
  // Stands outside the try block: it fails before any new file is written, so there is nothing to
  // take back and its errors keep their own wording.
  const TStoreStart start = BeginStore(table, picture, imgIndex, drawCursor, originX, originY, extension, draw);
  // BeginStore chose an index without a picture file, so this rollback does not touch the picture
  // of an earlier capture.
  const auto removeNewFiles = [&start] {
    DeleteCatalogFile(start.Path);
    DeleteCatalogFile(ThumbnailFileName(start.ImgIndex));
  };
  try {
    save(picture, start.Path);
    Reached(TStoreStep::ImageWritten, start.ImgIndex);
    copy(picture);
    if (makeThumbnail) thumbnail(picture, start.ImgIndex);
    Reached(TStoreStep::ThumbnailWritten, start.ImgIndex);
    // When the table cannot be saved, AppendScreensRow has withdrawn the row before the handlers
    // below remove the files, so picture, thumbnail and row go together.
    AppendRow(table, screensDatPath, format, start, width, height, date);
  } catch (const std::exception& error) {
    removeNewFiles();
    throw ECaptureNotStored(StoreFailureText(ExtractFilePath(start.Path), error));
  } catch (...) {
    // What is not a std::exception has no text to wrap; the files go all the same and it passes on
    // unchanged.
    removeNewFiles();
    throw;
  }
  return start.ImgIndex;
}

}  // namespace

std::string RecordCapture(TzorCustomMemTable* table, const std::string& screensDatPath,
                          TzorCustomStreamFormat* format, QImage& bitmap, int imgIndex, bool drawCursor,
                          int originX, int originY, const std::string& extension, int width, int height) {
  return Record(table, screensDatPath, format, bitmap, imgIndex, drawCursor, originX, originY, extension, width,
                height, DrawCursorOnBitmap);
}

std::string RecordCapturePng(TzorCustomMemTable* table, const std::string& screensDatPath,
                             TzorCustomStreamFormat* format, TPngPicture& png, int imgIndex, bool drawCursor,
                             int originX, int originY, const std::string& extension, int width, int height) {
  return Record(table, screensDatPath, format, png, imgIndex, drawCursor, originX, originY, extension, width, height,
                DrawCursorOnPng);
}

// The bitmap comes by value, so a cursor drawn into it does not show in the caller's image.
int StoreCapture(TzorCustomMemTable* table, const std::string& screensDatPath, TzorCustomStreamFormat* format,
                 QImage bitmap, int imgIndex, bool drawCursor, bool makeThumbnail, int originX, int originY) {
  const int width = bitmap.width(), height = bitmap.height();
  return Store(table, screensDatPath, format, bitmap, width, height, imgIndex, drawCursor, makeThumbnail, originX,
               originY, "bmp", DrawCursorOnBitmap, SaveCaptureFile, CopyCaptureToClipboard,
               [](const QImage& picture, int n) { MakeThumbnail(picture, n, true); });
}

int StoreSeriesCapture(TzorCustomMemTable* table, const std::string& screensDatPath, TzorCustomStreamFormat* format,
                       QImage bitmap, int imgIndex, bool drawCursor, std::optional<TDateTime> triggered) {
  const int width = bitmap.width(), height = bitmap.height();
  // The false and the two empty functions leave out the thumbnail and the clipboard copy. The
  // triggered time, when given, becomes the row's date in place of the time of storing.
  return Store(table, screensDatPath, format, bitmap, width, height, imgIndex, drawCursor, false, 0, 0, "bmp",
               DrawCursorOnBitmap, SaveCaptureFile, [](const QImage&) {}, [](const QImage&, int) {}, triggered);
}

int StoreCapturePng(TzorCustomMemTable* table, const std::string& screensDatPath, TzorCustomStreamFormat* format,
                    std::unique_ptr<TPngPicture> png, int imgIndex, bool drawCursor, bool makeThumbnail, int originX,
                    int originY) {
  const int width = png->Width(), height = png->Height();
  return Store(table, screensDatPath, format, *png, width, height, imgIndex, drawCursor, makeThumbnail, originX,
               originY, "png", DrawCursorOnPng, SaveCaptureFilePng, CopyCaptureToClipboardPng,
               [](const TPngPicture& picture, int n) { MakeThumbnail(picture.ToImage(), n, true); });
}

TPreparedCapture PrepareCapture(std::unique_ptr<TPngPicture> png) {
  TPreparedCapture prepared;
  // The thumbnail first: the picture flattened for it goes before the file's bytes are made.
  prepared.Thumbnail = CaptureThumbnail(png->ToImage());
  // Encodes here, so that storing later only has to write the finished bytes.
  png->SaveToStream(prepared.PngFile);
  prepared.Png = std::move(png);
  return prepared;
}

TPreparedCapture PrepareCapture(QImage bitmap) {
  TPreparedCapture prepared;
  prepared.Thumbnail = CaptureThumbnail(bitmap);
  prepared.Bitmap = std::move(bitmap);
  return prepared;
}

int StorePreparedCapture(TzorCustomMemTable* table, const std::string& screensDatPath,
                         TzorCustomStreamFormat* format, TPreparedCapture& picture, int imgIndex) {
  // A null Png means that Bitmap holds the capture. For both kinds the drawing step is empty, and
  // the thumbnail made by PrepareCapture is saved instead of being computed again.
  const bool png = picture.Png != nullptr;
  const int width = png ? picture.Png->Width() : picture.Bitmap.width();
  const int height = png ? picture.Png->Height() : picture.Bitmap.height();
  return Store(
      table, screensDatPath, format, picture, width, height, imgIndex, false, true, 0, 0, png ? "png" : "bmp",
      [](TPreparedCapture&, const TCursorRecord&) {},
      [](const TPreparedCapture& p, const std::string& path) {
        // PngFile already holds the encoded picture and is written as it is; a bitmap becomes a
        // file format only at this point.
        if (p.Png)
          WritePictureFile(path, p.PngFile);
        else
          SaveCaptureFile(p.Bitmap, path);
      },
      [](const TPreparedCapture& p) {
        if (p.Png)
          CopyCaptureToClipboardPng(*p.Png);
        else
          CopyCaptureToClipboard(p.Bitmap);
      },
      [](const TPreparedCapture& p, int n) { SaveThumbnail(p.Thumbnail, n); });
}

void SaveCaptureFile(const QImage& bitmap, const std::string& path) { SaveBmpFile(bitmap, path); }

void SaveCaptureFilePng(TPngPicture& png, const std::string& path) { png.SaveToFile(path); }

void CopyCaptureToClipboard(const QImage& bitmap) {
  // QGuiApplication::clipboard needs a GUI application; in a process with a plain
  // QCoreApplication, or with none, the copy is skipped.
  if (!ProgramSettings.AlwaysSaveClipboard || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  try {
    QGuiApplication::clipboard()->setImage(bitmap);
  } catch (const std::exception&) {
    // The clipboard is a courtesy; the capture is stored all the same.
    LogCurrentException("Copying a capture to the clipboard");
  }
}

void CopyCaptureToClipboardPng(const TPngPicture& png) {
  // Tested here as well, to spare the conversion to a QImage when no copy is wanted.
  if (!ProgramSettings.AlwaysSaveClipboard) return;
  try {
    QImage picture;
    png.AssignTo(picture);
    CopyCaptureToClipboard(picture);
  } catch (const std::exception&) {
    // An exception let out here would make Store treat the capture as failed and delete the
    // picture it has just written.
    LogCurrentException("Copying a capture to the clipboard");
  }
}

}  // namespace ravelo
