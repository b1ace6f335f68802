/*
 * Works out which captures the thumbnail strip shows and how its rows look, and reads, checks and
 * deletes captures in the catalog tables. The thumbnail size fixes the row height, which with the
 * strip height gives the rows per page; StripPageRows trims that to a count fit for
 * StripPageIndices. The table functions go through a CatalogStore over the caller's tables and
 * move the current row, and paging relies on the sort on ImgIndex.
 */
#include "catalog/Catalogstrip.h"

#include <algorithm>

#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "foundation/DateTime.h"
#include "foundation/Support/Supportlanguage.h"
#include "tables/DataSet.h"
#include "tables/Fields.h"
#include "tables/Zormemtable.h"
#include "ui/Support/Supportform.h"

namespace ravelo {

int StripThumbnailSize(int dimAnteprime) { return dimAnteprime == 0 ? 30 : dimAnteprime; }

int StripRowHeight(int dimAnteprime) { return StripThumbnailSize(dimAnteprime) + 10; }

int StripTextLeft(int dimAnteprime) { return dimAnteprime > 0 ? 33 + StripThumbnailSize(dimAnteprime) + 10 : 33; }

// Hidden thumbnails give 33 + 90 + 21 + 5 = 149; size 64 gives 107 + 116 = 223.
int StripRowWidth(int dimAnteprime) { return StripTextLeft(dimAnteprime) + 90 + 21 + 5; }

int StripRowsPerPage(int stripHeight, int dimAnteprime) {
  const int row = StripRowHeight(dimAnteprime);
  if (row <= 0) return 0;
  return std::max(0, (stripHeight - 2) / row);
}

int StripPageRows(int rowsPerPage, int firstVisible, int highestIndex) {
  // With 10 rows from 95 and highest index 100, 104 > 101, so 101 - 95 = 6 rows. A page starting
  // further past the end gives a negative count, for which StripPageIndices returns no rows.
  if (firstVisible + rowsPerPage - 1 > highestIndex + 1) return highestIndex + 1 - firstVisible;
  return rowsPerPage;
}

int StripFirstVisibleShowing(int n, int firstVisible, int rowsPerPage) {
  if (n < firstVisible) return n;
  // For n 25 below a page of 10 rows, the new page runs from 16 to 25. When no row fits, the inner
  // max makes it start at n.
  if (n >= firstVisible + rowsPerPage) return std::max(0, n - std::max(rowsPerPage, 1) + 1);
  return firstVisible;
}

TStripPicture StripPicture(QSize thumbnail, int s, bool keepProportions) {
  const QRect whole(QPoint(0, 0), thumbnail);
  if (!keepProportions || thumbnail.isEmpty()) return {whole, QSize(s, s)};
  const QSize fitted = FitIntoBox(thumbnail.width(), thumbnail.height(), s);
  // Kept at 1 or more because it divides below, and s / 4 is 0 for s under 4.
  const int least = std::max(1, s / 4);
  if (fitted.width() < least) {
    // A 100 x 1000 thumbnail with s 80 would fit as 8 x 80, under the least width 20, so its top
    // 100 x 400 is drawn at 20 x 80, still in proportion.
    const int height = std::min(thumbnail.height(), std::max(1, thumbnail.width() * s / least));
    return {QRect(0, 0, thumbnail.width(), height), QSize(least, s)};
  }
  if (fitted.height() < least) {
    const int width = std::min(thumbnail.width(), std::max(1, thumbnail.height() * s / least));
    return {QRect(0, 0, width, thumbnail.height()), QSize(s, least)};
  }
  return {whole, fitted};
}

std::string StripTitle(std::string_view caption, const std::vector<int>& shownIndices, int captures) {
  // Cutting the old counts lets a title built here be passed in again without piling them up.
  const std::size_t cut = caption.find(" (");
  std::string title(cut == std::string_view::npos ? caption : caption.substr(0, cut));
  if (captures < 0) return title;
  title += " (";
  if (!shownIndices.empty())
    title += std::to_string(shownIndices.front()) + "-" + std::to_string(shownIndices.back()) + "/";
  return title + std::to_string(captures) + ")";
}

int StripRowColor(int base, int position) { return position % 2 == 0 ? base : LightenColorBy(base, 20); }

int StripHighlightColor(int base) { return DarkenColorBy(base, 50); }

TStripLabelColors StripLabelColors(int base, bool hover) {
  if (hover) return {0xFFFFFF, DarkenColorBy(base, 90)};
  return {DarkenColorBy(base, 90), LightenColorBy(base, 50)};
}

bool LocateScreensRow(TDataSet& screens, TDataSet& extra, int n) {
  return CatalogStore(screens, extra).LocateWithMetadata(n);
}

std::vector<TStripRow> StripPageIndices(TzorCustomMemTable& screens, int first, int count, int highestIndex) {
  std::vector<TStripRow> rows;
  // The search lands on the first row at or above first, so a deleted index starts the page at the
  // next capture.
  if (count <= 0 || first > highestIndex || !screens.FindNearest({TVariant(first)})) return rows;
  CatalogStore store(screens);
  for (; !store.AtEnd() && static_cast<int>(rows.size()) < count; store.Next()) {
    const int i = store.ImgIndex();
    if (i > highestIndex) break;
    rows.push_back({i, store.Date(), store.Selected(), store.Path()});
  }
  return rows;
}

std::vector<int> SelectedImages(TDataSet& screens) {
  std::vector<int> indices;
  CatalogStore store(screens);
  for (bool on = store.FirstSelected(); on; on = store.NextSelected()) indices.push_back(store.ImgIndex());
  return indices;
}

std::string DeleteQuestion(TDataSet& screens) {
  CatalogStore store(screens);
  int count = 0, first = 0;
  TDateTime date = 0;
  // Only the first checked row's index and date are kept, as the plural text needs just the count.
  for (bool on = store.FirstSelected(); on; on = store.NextSelected())
    if (count++ == 0) {
      first = store.ImgIndex();
      date = store.Date();
    }
  if (count == 1)
    return TranslateFormat("Messages.ConfermaEliminazioneCattura", "Eliminare l'immagine selezionata (Capture {0}, {1})?",
                           {std::to_string(first), RegionalDateText(date)});
  return TranslateFormat("Messages.ConfermaEliminazioneMultipla", "Eliminare le {0} immagini selezionate?",
                         {std::to_string(count)});
}

void SetAllSelected(TDataSet& screens, bool value) {
  CatalogStore store(screens);
  for (store.First(); !store.AtEnd(); store.Next()) store.SetSelected(value);
}

bool SetImageSelected(TDataSet& screens, int n, bool value) {
  CatalogStore store(screens);
  if (!store.Locate(n)) return false;
  store.SetSelected(value);
  return true;
}

int NeighbourImage(TDataSet& screens, int n) {
  CatalogStore store(screens);
  int below = -1;
  for (store.First(); !store.AtEnd(); store.Next()) {
    const int i = store.ImgIndex();
    // Rows come in ascending order, so the first index above n is the nearest. With 2, 5 and 9, n
    // 5 gives 9 and n 9 gives 5.
    if (i > n) return i;
    if (i < n) below = i;
  }
  return below;
}

namespace {

bool DeleteImage(CatalogStore& store, int n) {
  if (!store.Locate(n)) return false;
  // Files go before the row, since Path reads the current row and Delete moves off it.
  DeleteCatalogFile(store.Path());
  DeleteCatalogFile(ThumbnailFileName(n));
  DeleteCatalogFile(DescriptorFile(n));
  store.Delete();
  if (store.LocateMetadata(n)) store.DeleteMetadata();
  return true;
}

}  // namespace

bool DeleteImage(TDataSet& screens, TDataSet& extra, int n) {
  CatalogStore store(screens, extra);
  return DeleteImage(store, n);
}

int DeleteSelectedImages(TDataSet& screens, TDataSet& extra) {
  CatalogStore store(screens, extra);
  int deleted = 0;
  store.First();
  while (!store.AtEnd()) {
    if (!store.Selected()) {
      store.Next();
      continue;
    }
    // A failed deletion must still step on, or the loop would meet the same checked row forever.
    if (DeleteImage(store, store.ImgIndex()))
      ++deleted;  // the following row is current now
    else
      store.Next();
  }
  return deleted;
}

}  // namespace ravelo
