#include "webcapture/Settlereport.h"

#include <QVariantList>
#include <algorithm>

#include "foundation/Support/Supportlanguage.h"

namespace ravelo {

void TSettleReport::Add(int from, int to, const QVariantMap& unsettled) {
  if (unsettled.isEmpty() || to <= from) return;
  const QVariantList hosts = unsettled.value("images").toList();
  for (const QVariant& host : hosts) hosts_.insert(host.toString().toStdString());
  if (!hosts.isEmpty()) images_.emplace_back(from, to);
  if (unsettled.value("motion").toBool()) motion_.emplace_back(from, to);
  if (unsettled.value("waiting").toBool()) waiting_.emplace_back(from, to);
  if (unsettled.value("changing").toBool()) changing_.emplace_back(from, to);
}

bool TSettleReport::Empty() const {
  return images_.empty() && motion_.empty() && waiting_.empty() && changing_.empty();
}

std::string TSettleReport::RowsText(Rows rows) {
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
    std::string hosts;
    for (const std::string& host : hosts_) hosts += (hosts.empty() ? "" : ", ") + host;
    parts.push_back(TranslateFormat("Messages.QuembiImmaginiNonCaricate",
                                    "le immagini da {0} non erano ancora caricate nelle righe {1}",
                                    {hosts, RowsText(images_)}));
  }
  if (!motion_.empty())
    parts.push_back(TranslateFormat("Messages.QuembiContenutoInMovimento",
                                    "il contenuto era ancora in movimento (animazioni o transizioni) nelle righe {0}",
                                    {RowsText(motion_)}));
  if (!waiting_.empty())
    parts.push_back(TranslateFormat("Messages.QuembiPaginaInAttesa",
                                    "la pagina attendeva ancora timer o richieste nelle righe {0}",
                                    {RowsText(waiting_)}));
  if (!changing_.empty())
    parts.push_back(TranslateFormat("Messages.QuembiPaginaInCambiamento",
                                    "la pagina stava ancora cambiando nelle righe {0}", {RowsText(changing_)}));
  std::string list;
  for (const std::string& part : parts) list += (list.empty() ? "" : "; ") + part;
  return TranslateFormat("Messages.QuembiVisteNonStabili",
                         "La cattura potrebbe non mostrare la pagina com'è: {0}.", {list});
}

}  // namespace ravelo
