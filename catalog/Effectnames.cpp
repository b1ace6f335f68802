/*
 * Translates between menu item names and effect names, in both directions, by fixed prefixes
 * alone.
 */
#include "catalog/Effectnames.h"

#include "foundation/Support/Supportstring.h"

namespace ravelo {

bool IsBatchItemName(std::string_view itemName) { return itemName.substr(0, kBatchItemPrefix.size()) == kBatchItemPrefix; }

TEffectCommand EffectFromItemName(std::string_view itemName) {
  TEffectCommand command;
  std::string_view s = itemName;
  if (IsBatchItemName(s)) {
    command.Batch = true;
    s.remove_prefix(kBatchItemPrefix.size());
  }
  // "PopMulti_PopEff_Lens_Warm" loses the batch prefix, then everything through the first
  // underscore, which leaves "Lens_Warm"; later underscores stay in the name.
  command.Name = TextAfter(s, "_");
  return command;
}

std::string CleanEffectName(std::string_view name) { return RemoveInvalidFileNameChars(name); }

std::string LensItemName(std::string_view lensName) { return "PopEff_Lens_" + CleanEffectName(lensName); }

std::string ChainItemName(std::string_view chainName) { return "PopEff_Chain_" + CleanEffectName(chainName); }

}  // namespace ravelo
