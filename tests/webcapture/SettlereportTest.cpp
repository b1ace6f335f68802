#include "webcapture/Settlereport.h"

#include <gtest/gtest.h>

namespace ravelo {
namespace {

QVariantMap Unsettled(QStringList images, bool motion, bool waiting = false) {
  return {{"images", images}, {"motion", motion}, {"waiting", waiting}, {"changing", false}};
}

TEST(SettleReport, SaysWhatWasNotReadyInTheViewsRowsAsLastTakenTouchingViewsJoined) {
  TSettleReport report;
  report.Add(0, 421, {});
  EXPECT_TRUE(report.Empty());
  EXPECT_EQ(report.Message(), "");

  // What the page awaits anywhere is no fault of the view's rows.
  report.Add(0, 421, Unsettled({}, false, true));
  EXPECT_TRUE(report.Empty());

  report.Add(800, 1221, Unsettled({"b.example:80"}, false));
  report.Add(400, 821, Unsettled({"a.example", "b.example:80"}, true));
  report.Add(2000, 2421, Unsettled({}, true, true));
  report.Add(3000, 3421, Unsettled({"c.example"}, false));
  // Pictures loading are held against their own rows only.
  report.Add(4000, 4421, Unsettled({"d.example"}, false), {{3900, 4010}, {4400, 4600}});
  // Rows taken again settled are right: what the earlier views said of them no longer holds.
  report.Add(1100, 1521, {});
  report.Add(2900, 3500, {});
  EXPECT_EQ(report.Message(),
            "La cattura potrebbe non mostrare la pagina com'è: le immagini da a.example, b.example:80, d.example non "
            "erano ancora caricate nelle righe 400-1099, 4000-4009, 4400-4420; il contenuto era ancora in movimento "
            "(animazioni o transizioni) nelle righe 400-820, 2000-2420.");

  TSettleReport rows;
  rows.AddRows(TSettleReport::kUnfilled, {{421, 1200}, {1200, 1300}});
  rows.AddRows(TSettleReport::kStale, {{5050, 5550}});
  rows.StillChanging(30, {{5800, 6000}});
  EXPECT_EQ(rows.Message(),
            "La cattura potrebbe non mostrare la pagina com'è: la pagina si è spostata da sola e le righe 421-1299 "
            "mancano (sono nere); la pagina è cambiata nelle righe 5050-5549 dopo che erano state catturate; la "
            "pagina cambiava ancora dopo 30 s di attesa nelle righe 5800-5999.");
}

// Rows past the end of the picture (a page that grew shorter under the capture) are not named;
// a kind left with no rows in the picture is not said.
TEST(SettleReport, NamesNoRowPastThePicturesEnd) {
  TSettleReport report;
  report.Add(2800, 3221, Unsettled({"a.example"}, true));
  report.AddRows(TSettleReport::kUnfilled, {{3100, 3200}});
  report.AddRows(TSettleReport::kStale, {{100, 200}});
  report.StillChanging(30, {{1000, 3144}});
  report.EndAt(3050);
  EXPECT_EQ(report.Message(),
            "La cattura potrebbe non mostrare la pagina com'è: le immagini da a.example non erano ancora caricate "
            "nelle righe 2800-3049; il contenuto era ancora in movimento (animazioni o transizioni) nelle righe "
            "2800-3049; la pagina è cambiata nelle righe 100-199 dopo che erano state catturate; la pagina cambiava "
            "ancora dopo 30 s di attesa nelle righe 1000-3049.");

  TSettleReport past;
  past.StillChanging(30, {{3050, 3144}});
  past.EndAt(3050);
  EXPECT_TRUE(past.Empty());
}

}  // namespace
}  // namespace ravelo
