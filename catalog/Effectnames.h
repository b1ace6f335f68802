#pragma once

#include <string>
#include <string_view>

// The effect a menu item stands for, read from the item's component name. The effect menu's
// items are named "PopEff_<effect>", its lens and chain items "PopEff_Lens_<lens>" and
// "PopEff_Chain_<chain>"; the copies in the viewer's pop-up carry the copied menus' names in
// front ("PopEffettiPopLensPopEff_Lens_<lens>"), the batch copies "PopMulti_" in front.
namespace ravelo {

inline constexpr std::string_view kBatchItemPrefix = "PopMulti_";

struct TEffectCommand {
  std::string Name;  // as ApplyNamedEffect knows it: "Sharpen", "Lens_<lens>" ...
  bool Batch = false;
};

// The text after the first "_" of the name, once a batch prefix is taken off.
TEffectCommand EffectFromItemName(std::string_view itemName);
bool IsBatchItemName(std::string_view itemName);
// The menu item name of a lens or chain of that name: "PopEff_Lens_" or "PopEff_Chain_"
// followed by the name without the characters file names cannot hold and without blanks.
std::string LensItemName(std::string_view lensName);
std::string ChainItemName(std::string_view chainName);
// The same cleaned name, for the language keys "Lens.<name>" and "Chain.<name>".
std::string CleanEffectName(std::string_view name);

}  // namespace ravelo
