#pragma once

#include <memory>
#include <string>

#include "foundation/IniFile.h"
#include "foundation/StringList.h"
#include "imaging/MathParser.h"
#include "imaging/Rawbmp.h"

// Lenses and chains: named effect recipes kept in two INI files, "Effects/Lenses.eff" and
// "Effects/Chains.eff". Each section is one recipe; every number in it is a formula in the
// effect amount A. A lens is mainly a colour recipe (grey, channel offsets, contrast,
// lightness, saturation), a chain mainly a list of named effects "<name>(<formula>)"; both
// are applied through ApplyNamedEffect as "Lens_<name>" and "Chain_<name>".
namespace ravelo {

class TEffects : public TObject {
 public:
  TEffects();

  // The formula's value with A as set, truncated toward zero; -1 when the formula fails or
  // its value is beyond the integer range. A syntax error is reported with its position.
  int Evaluate(const std::string& formula);
  int EvalRed(int amount);
  int EvalGreen(int amount);
  int EvalBlue(int amount);
  int EvalContrast(int amount);
  int EvalLightness(int amount);
  int EvalSaturation(int amount);

  // Applies the recipe to target, each step on the result of the previous ones (the caller
  // has already reset target from source, which is not read).
  void Apply(TRawBMP& target, const TRawBMP& source, int amount);

  // The current amount; kept between calls.
  int A = 0;
  std::string Red = "0";
  std::string Green = "0";
  std::string Blue = "0";
  // Empty: the adjustment is not applied.
  std::string Saturation;
  std::string Lightness;
  std::string Contrast;
  // "<effect name>(<formula>)" each.
  TStringList Steps;
  bool Grayscale = false;

 private:
  int EvaluateWith(const std::string& formula, int amount);
  void ParserGetVar(const std::string& varName, double& value, bool& found) const;
  void ParserError(int code);

  TMathParser parser_;
};

// A recipe from the keys of one section: Red, Green, Blue (default "0"), Contrast, Lightness,
// Saturation (default empty), Grayscale ("True" in any case), EffectCount and Effect_0 ...
// Effect_<EffectCount - 1>.
std::unique_ptr<TEffects> LoadEffectDefinition(const TIniFile& ini, const std::string& section);
// One entry per section of the file, in file order: the section name without the characters
// \ / : * ? " < > and blanks, with its recipe. A missing file gives an empty list.
std::unique_ptr<TStringList> LoadEffectFile(const std::string& path);

// The program's lens and chain lists, null until loaded from "Effects/Lenses.eff" and
// "Effects/Chains.eff" (the user data folder's copy first, else the one beside the program). Loading does nothing when the list
// exists already; the lists are not reloaded during a run.
TStringList* LensList();
TStringList* ChainList();
void LoadLenses();
void LoadChains();
// Frees both lists with their recipes.
void FreeEffectLists();

// The text of a syntax error in a formula: the code's message and its position.
std::string FormulaErrorText(int code, int position);

}  // namespace ravelo
