/*
 * Checks the naming rules that tie effect menu items to effect commands, in both directions.
 * Parsing takes what follows "PopEff_", wherever it stands in the item name, as the effect, and a
 * leading "PopMulti_" marks a batch command; without the underscore the name comes out empty.
 */
#include "catalog/Effectnames.h"

#include <gtest/gtest.h>

namespace ravelo {
namespace {

TEST(EffectNames, FromTheItemsOfEveryEffectMenu) {
  struct Case {
    const char* item;
    const char* effect;
    bool batch;
  } cases[] = {
      {"PopEff_Sharpen", "Sharpen", false},
      {"PopEff_GaussianBlur", "GaussianBlur", false},
      {"PopEffettiPopEff_GaussianBlur", "GaussianBlur", false},      // viewer pop-up copy
      {"PopMulti_PopEff_GaussianBlur", "GaussianBlur", true},        // batch copy
      {"PopEff_Lens_Seppia", "Lens_Seppia", false},
      {"PopEffettiPopLensPopEff_Lens_Seppia", "Lens_Seppia", false},
      {"PopMulti_PopLensPopEff_Lens_Old_Photo", "Lens_Old_Photo", true},
      {"PopEff_Chain_Vecchia", "Chain_Vecchia", false},
      {"PopMulti_PopChainsPopEff_Chain_Vecchia", "Chain_Vecchia", true},
      {"PopEffNoUnderscore", "", false},
  };
  for (const Case& c : cases) {
    const TEffectCommand command = EffectFromItemName(c.item);
    EXPECT_EQ(command.Name, c.effect) << c.item;
    EXPECT_EQ(command.Batch, c.batch) << c.item;
  }
}

TEST(EffectNames, LensAndChainItemsLoseCharactersNamesCannotHold) {
  EXPECT_EQ(LensItemName("Old Photo"), "PopEff_Lens_OldPhoto");
  EXPECT_EQ(ChainItemName("a/b:c*d?\"e<f>g\\h"), "PopEff_Chain_abcdefgh");
  EXPECT_EQ(EffectFromItemName(LensItemName("Old Photo")).Name, "Lens_OldPhoto");
}

}  // namespace
}  // namespace ravelo
