/*
 * Gathers what may be wrong in the rows of a whole-page picture and turns it into one sentence for
 * the user. Each view first wipes the claims on the rows it fills, then adds its own, so the
 * latest view of a row decides; unfilled, stale and still-changing rows are appended as they come.
 * Ranges stay half-open, [from, to), until the text is made. EndAt cuts just what is already
 * recorded, so it belongs after the adding calls and before Empty and Message.
 */
#include "webcapture/Settlereport.h"

#include <QVariantList>
#include <algorithm>
#include <limits>
#include <utility>

#include "foundation/Support/Supportlanguage.h"

namespace ravelo {

// An empty range leaves the earlier claims alone. Otherwise both lists are cleared of these rows
// even when the view settled, which is how a retake removes an old claim. Picture rows are clipped
// to the view: for a view of 100 to 200, picture rows 50 to 120 give the claim 100 to 120.
void TSettleReport::Add(int from, int to, const QVariantMap& unsettled, const Rows& pictureRows) {
  if (to <= from) return;
  Drop(images_, from, to);
  Drop(motion_, from, to);
  const QVariantList hosts = unsettled.value("images").toList();
  if (!hosts.isEmpty()) {
    std::set<std::string> names;
    for (const QVariant& host : hosts) names.insert(host.toString().toStdString());
    const Rows whole{{from, to}};
    for (const auto& [top, bottom] : pictureRows.empty() ? whole : pictureRows)
      if (std::max(top, from) < std::min(bottom, to)) images_.push_back({std::max(top, from), std::min(bottom, to), names});
  }
  if (unsettled.value("motion").toBool()) motion_.push_back({from, to, {}});
}

// Each claim can leave a piece above the cut and one below it: dropping 40 to 60 from a claim of 0
// to 100 keeps 0 to 40 and 60 to 100. The min and max let a claim wholly outside the cut through
// once, unchanged.
void TSettleReport::Drop(std::vector<Claim>& claims, int from, int to) {
  std::vector<Claim> kept;
  for (const Claim& claim : claims) {
    if (claim.From < std::min(claim.To, from)) kept.push_back({claim.From, std::min(claim.To, from), claim.Hosts});
    if (std::max(claim.From, to) < claim.To) kept.push_back({std::max(claim.From, to), claim.To, claim.Hosts});
  }
  claims = std::move(kept);
}

TSettleReport::Rows TSettleReport::RowsOf(const std::vector<Claim>& claims) {
  Rows rows;
  for (const Claim& claim : claims) rows.emplace_back(claim.From, claim.To);
  return rows;
}

void TSettleReport::AddRows(RowsKind kind, const std::vector<std::pair<int, int>>& rows) {
  Rows& to = kind == kUnfilled ? unfilled_ : stale_;
  to.insert(to.end(), rows.begin(), rows.end());
}

void TSettleReport::StillChanging(int seconds, const std::vector<std::pair<int, int>>& rows) {
  changingSeconds_ = seconds;
  changing_.insert(changing_.end(), rows.begin(), rows.end());
}

void TSettleReport::EndAt(int rows) {
  Drop(images_, rows, std::numeric_limits<int>::max());
  Drop(motion_, rows, std::numeric_limits<int>::max());
  for (Rows* kind : {&unfilled_, &stale_, &changing_}) Clip(*kind, rows);
}

void TSettleReport::Clip(Rows& rows, int end) {
  // Ranges starting at or past the end go first; otherwise cutting their second value could turn
  // them inside out.
  std::erase_if(rows, [end](const std::pair<int, int>& range) { return range.first >= end; });
  for (auto& range : rows) range.second = std::min(range.second, end);
}

bool TSettleReport::Empty() const {
  return images_.empty() && motion_.empty() && unfilled_.empty() && stale_.empty() && changing_.empty();
}

std::string TSettleReport::RowsText(Rows rows) {
  // Sorting comes first because each range is compared only with the last joined one. Ranges 400
  // to 600, 0 to 200 and 200 to 300 give "0-299, 400-599".
  std::sort(rows.begin(), rows.end());
  Rows joined;
  for (const auto& range : rows) {
    if (!joined.empty() && range.first <= joined.back().second)
      joined.back().second = std::max(joined.back().second, range.second);
    else
      joined.push_back(range);
  }
  std::string text;
  for (const auto& [from, to] : joined)
    text += (text.empty() ? "" : ", ") + std::to_string(from) + "-" + std::to_string(to - 1);
  return text;
}

std::string TSettleReport::Message() const {
  if (Empty()) return {};
  std::vector<std::string> parts;
  if (!images_.empty()) {
    std::set<std::string> all;
    // The set names a host once, however many claims hold it.
    for (const Claim& claim : images_) all.insert(claim.Hosts.begin(), claim.Hosts.end());
    std::string hosts;
    for (const std::string& host : all) hosts += (hosts.empty() ? "" : ", ") + host;
    parts.push_back(TranslateFormat("Messages.QuembiImmaginiNonCaricate",
                                    "le immagini da {0} non erano ancora caricate nelle righe {1}",
                                    {hosts, RowsText(RowsOf(images_))}));
  }
  // Each kind of rows that has any is said with its rows.
  const auto add = [&parts](const Rows& rows, std::string said) {
    // The text is built before this test, so for an empty list it is made and thrown away.
    if (!rows.empty()) parts.push_back(std::move(said));
  };
  add(RowsOf(motion_), TranslateFormat("Messages.QuembiContenutoInMovimento",
                               "il contenuto era ancora in movimento (animazioni o transizioni) nelle righe {0}",
                               {RowsText(RowsOf(motion_))}));
  add(unfilled_, TranslateFormat("Messages.QuembiRigheMancanti",
                                 "la pagina si è spostata da sola e le righe {0} mancano (sono nere)",
                                 {RowsText(unfilled_)}));
  add(stale_, TranslateFormat("Messages.QuembiRigheCambiate",
                              "la pagina è cambiata nelle righe {0} dopo che erano state catturate", {RowsText(stale_)}));
  add(changing_, TranslateFormat("Messages.QuembiPaginaCambiaAncora",
                                 "la pagina cambiava ancora dopo {0} s di attesa nelle righe {1}",
                                 {std::to_string(changingSeconds_), RowsText(changing_)}));
  std::string list;
  for (const std::string& part : parts) list += (list.empty() ? "" : "; ") + part;
  return TranslateFormat("Messages.QuembiVisteNonStabili",
                         "La cattura potrebbe non mostrare la pagina com'è: {0}.", {list});
}

}  // namespace ravelo
