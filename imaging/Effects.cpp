/*
 * Turns the sections of an effect file into TEffects objects and runs them on 24-bit bitmaps.
 * Formulas and steps are stored as text and evaluated afresh in Apply, with the caller's amount as
 * the variable A. Every evaluation goes through the object's one parser and its field A, so two
 * threads must not apply the same object at once. The lens and chain lists are shared by the whole
 * program and have no lock here.
 */
#include "imaging/Effects.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

#include "foundation/Support/Supportstring.h"
#include "imaging/Datafiles.h"
#include "imaging/Effectfilters.h"
#include "imaging/Managereffetti.h"

namespace ravelo {
namespace {

std::unique_ptr<TStringList> gLensList;
std::unique_ptr<TStringList> gChainList;

void LoadList(std::unique_ptr<TStringList>& list, const std::string& fileName) {
  // A list already loaded is kept, so a changed file is read again only once the pointer is null.
  if (!list) list = LoadEffectFile(DataFilePath("Effects", fileName));
}

// The value of key in the "Key=Value" lines of a section, or def when the key is missing.
std::string ValueOr(const TStringList& values, std::string_view key, std::string def) {
  const int i = values.IndexOfName(key);
  return i < 0 ? def : values.ValueFromIndex(i);
}

// The step number of a key "Effect_<n>" as the key would be written by its number; -1 for any
// other key.
long long StepNumber(const std::string& key) {
  constexpr std::string_view kPrefix = "Effect_";
  if (key.size() <= kPrefix.size() || !SameText(std::string_view(key).substr(0, kPrefix.size()), kPrefix)) return -1;
  const std::string digits = key.substr(kPrefix.size());
  // Ten digits at most keep std::stoll in range. Refusing a leading zero makes "Effect_01" give
  // -1, so it cannot stand in for "Effect_1".
  if (digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) return -1;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return -1;
  return std::stoll(digits);
}

}  // namespace

TEffects::TEffects() {
  // Both callbacks capture this, so the object must stay at its address while the parser may call
  // them.
  parser_.OnGetVar = [this](TMathParser&, const std::string& name, double& value, bool& found) {
    ParserGetVar(name, value, found);
  };
  parser_.OnParseError = [this](TMathParser&, int code) { ParserError(code); };
}

int TEffects::Evaluate(const std::string& formula) {
  parser_.ParseString = formula;
  parser_.Parse();
  if (parser_.ParseError()) return -1;
  const double value = std::trunc(parser_.ParseValue());
  // Written as a negated range test so that NaN, which fails both comparisons, also gives -1.
  // Casting such a value to int would be undefined. In range, 2.9 has become 2 and -2.9 has become
  // -2.
  if (!(value >= INT_MIN && value <= INT_MAX)) return -1;
  return static_cast<int>(value);
}

int TEffects::EvaluateWith(const std::string& formula, int amount) {
  // A must be set before the formula is parsed, because ParserGetVar reads it from the field.
  A = amount;
  return Evaluate(formula);
}

int TEffects::EvalRed(int amount) { return EvaluateWith(Red, amount); }
int TEffects::EvalGreen(int amount) { return EvaluateWith(Green, amount); }
int TEffects::EvalBlue(int amount) { return EvaluateWith(Blue, amount); }
int TEffects::EvalContrast(int amount) { return EvaluateWith(Contrast, amount); }
int TEffects::EvalLightness(int amount) { return EvaluateWith(Lightness, amount); }
int TEffects::EvalSaturation(int amount) { return EvaluateWith(Saturation, amount); }

void TEffects::ParserGetVar(const std::string& varName, double& value, bool& found) const {
  found = varName == "A";
  if (found) value = A;
}

void TEffects::ParserError(int code) { ReportEffectError(FormulaErrorText(code, parser_.Position())); }

void TEffects::Apply(TRawBMP& target, const TRawBMP&, int amount) {
  // Grey comes before the channel offsets; the other way round it would remove the tint they give.
  if (Grayscale) GrayscaleFilter(target);
  const int blue = EvalBlue(amount);
  const int green = EvalGreen(amount);
  const int red = EvalRed(amount);
  AdjustRgb(target, red, green, blue);
  // An empty formula skips this adjustment and the two below, whereas the colour formulas default
  // to "0" on loading and are evaluated each time.
  if (!Contrast.empty()) AdjustContrast(target, EvalContrast(amount));
  if (!Lightness.empty()) AdjustLightness(target, EvalLightness(amount));
  if (!Saturation.empty()) AdjustSaturation(target, EvalSaturation(amount));
  for (int i = 0; i < Steps.Count(); ++i) {
    const std::string& step = Steps[i];
    if (step.empty()) continue;
    const std::string name = Trim(TextBefore(step, "("));
    std::string formula = Trim(TextAfter(step, "("));
    // Only one closing parenthesis is removed, so one that belongs to the formula itself stays.
    // "Spray(A)" with amount 10 gives the name "Spray" and n = 10.
    if (!formula.empty() && formula.back() == ')') formula.pop_back();
    const int n = EvaluateWith(formula, amount);
    // The target is also passed as the source, so each step builds on the result of the one
    // before.
    ApplyNamedEffect(target, target, name, n);
  }
}

std::unique_ptr<TEffects> LoadEffectDefinition(const TIniFile& ini, const std::string& section) {
  auto effects = std::make_unique<TEffects>();
  const TStringList values = ini.ReadSectionValues(section);
  effects->Red = ValueOr(values, "Red", "0");
  effects->Green = ValueOr(values, "Green", "0");
  effects->Blue = ValueOr(values, "Blue", "0");
  effects->Contrast = ValueOr(values, "Contrast", "");
  effects->Lightness = ValueOr(values, "Lightness", "");
  effects->Saturation = ValueOr(values, "Saturation", "");
  // Any letter case of "true" switches it on; other values, "1" included, leave it off.
  effects->Grayscale = UpperCase(ValueOr(values, "Grayscale", "False")) == "TRUE";
  const int count = StrToIntDef(ValueOr(values, "EffectCount", "0"), 0);
  // The steps present below EffectCount, in index order; a missing step would be empty and
  // do nothing, so a huge count in a damaged file costs nothing.
  std::map<long long, std::string> steps;
  for (int i = 0; i < values.Count(); ++i) {
    const long long n = StepNumber(values.Name(i));
    // With EffectCount 3 only steps 0 to 2 are kept. The numeric key puts step 10 after step 9,
    // and emplace keeps the first of two lines with the same number.
    if (n >= 0 && n < count) steps.emplace(n, values.ValueFromIndex(i));
  }
  for (auto& [n, step] : steps) effects->Steps.Add(step);
  return effects;
}

std::unique_ptr<TStringList> LoadEffectFile(const std::string& path) {
  auto list = std::make_unique<TStringList>();
  const TIniFile ini(path);
  const TStringList sections = ini.ReadSections();
  // The list entry gets the cleaned name, but the definition is looked up under the section's
  // original name.
  for (int i = 0; i < sections.Count(); ++i)
    list->Add(RemoveInvalidFileNameChars(sections[i]), LoadEffectDefinition(ini, sections[i]));
  return list;
}

// Null until LoadLenses has run. The list keeps ownership, so the pointer must not be used after
// FreeEffectLists.
TStringList* LensList() { return gLensList.get(); }
TStringList* ChainList() { return gChainList.get(); }
void LoadLenses() { LoadList(gLensList, "Lenses.eff"); }
void LoadChains() { LoadList(gChainList, "Chains.eff"); }

void FreeEffectLists() {
  FreeStringListAndObjects(gLensList);
  FreeStringListAndObjects(gChainList);
}

std::string FormulaErrorText(int code, int position) {
  // A code without a case keeps this empty text, and the result then holds just the position.
  const char* message = "";
  switch (code) {
    case TMathParser::kStackOverflow: message = "Parser stack overflow."; break;
    case TMathParser::kExpectedExpression: message = "Expected expression."; break;
    case TMathParser::kExpectedOperator: message = "Expected operator."; break;
    case TMathParser::kExpectedOpeningParenthesis: message = "Expected opening parenthesis."; break;
    case TMathParser::kExpectedOperatorOrClosingParenthesis: message = "Expected operator or closing parenthesis."; break;
    case TMathParser::kInvalidNumber: message = "Invalid numeric expression."; break;
  }
  return std::string(message) + " Position in string: " + std::to_string(position);
}

}  // namespace ravelo
