/*
 * Lets the base class read the text object first, then replaces a font other than the two accepted
 * ones.
 */
#include "designer/Oggettotestopdf.h"

namespace ravelo {

TOggettoTestoPdf::TOggettoTestoPdf(const TComponentFile& component, bool initialTransparent)
    : TOggettoTesto(component, initialTransparent) {
  RestrictFont();
}

TOggettoTestoPdf::TOggettoTestoPdf(const TStringList& section) : TOggettoTesto(section) { RestrictFont(); }

void TOggettoTestoPdf::RestrictFont() {
  const std::string face = UpperCase(font_.font.family().toStdString());
  if (face == "ARIAL" || face == "TIMES NEW ROMAN") return;
  // Only the family changes on this copy; SetFont then updates font_ and the label together.
  TFont font = font_;
  font.font.setFamily(QStringLiteral("Arial"));
  SetFont(font);
}

}  // namespace ravelo
