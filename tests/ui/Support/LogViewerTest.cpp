/*
 * Checks how log lines of a text, an equals sign and a number become rows of text and picture
 * index, where lines with the same text, whatever its case, share one picture.
 */
#include "ui/Support/LogViewer.h"

#include <gtest/gtest.h>

namespace ravelo {
namespace {

TEST(LogViewerRows, TextBeforeTheLastSignAndTheFirstLinesPicture) {
  const TStringList lines{"Mail a Rossi=2", "Mail a Bianchi=0", "senza uguale", "MAIL A ROSSI=1", "Strana=x",
                          LogViewerLine("\"a = b\" a Verdi: Invio mail fallito\nerrore=5", 2)};
  const auto rows = LogViewerRows(lines);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], std::make_pair(QString("Mail a Rossi"), 2));
  EXPECT_EQ(rows[1], std::make_pair(QString("Mail a Bianchi"), 0));
  // A line without the sign gives an empty text, and like a value that is no number it gets
  // picture 0.
  EXPECT_EQ(rows[2], std::make_pair(QString(""), 0));
  EXPECT_EQ(rows[3], std::make_pair(QString("MAIL A ROSSI"), 2));  // the first line of that text decides
  EXPECT_EQ(rows[4], std::make_pair(QString("Strana"), 0));
  EXPECT_EQ(rows[5], std::make_pair(QString("\"a = b\" a Verdi: Invio mail fallito errore=5"), 2))
      << "a text is shown whole, on one line";
}

}  // namespace
}  // namespace ravelo
