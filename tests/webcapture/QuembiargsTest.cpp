/*
 * Runs start-up argument lists through ParseQuembiArgs and checks the optional language, the
 * optional receiver number after it, and the refusal, which shows as a non-empty Error.
 */
#include "webcapture/Quembiargs.h"

#include <gtest/gtest.h>

namespace ravelo {
namespace {

TEST(QuembiArgs, CheckedAtStart) {
  struct Case {
    std::vector<std::string> args;
    std::string language;
    std::uint64_t receiver;
    bool refused;
  };
  // The largest receiver accepted is 4294967295; one more is refused, as are signs and trailing
  // letters. A third argument does not cause a refusal.
  const Case cases[] = {
      {{}, "", 0, false},
      {{"Italiano"}, "Italiano", 0, false},
      {{"English", "4194305"}, "English", 4194305, false},
      {{"English", "4294967295", "extra"}, "English", 4294967295u, false},
      {{"../../etc/passwd"}, "", 0, true},
      {{"Langs/Italiano"}, "", 0, true},
      {{".."}, "", 0, true},
      {{""}, "", 0, true},
      {{"Italiano", ""}, "", 0, true},
      {{"Italiano", "0"}, "", 0, true},
      {{"Italiano", "-5"}, "", 0, true},
      {{"Italiano", "+5"}, "", 0, true},
      {{"Italiano", "12ab"}, "", 0, true},
      {{"Italiano", "4294967296"}, "", 0, true},
      {{"Italiano", "99999999999999999999999"}, "", 0, true},
  };
  for (const Case& c : cases) {
    const TQuembiArgs args = ParseQuembiArgs(c.args);
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(!args.Error.empty(), c.refused);
    // The other fields are not checked after a refusal, so the blanks in those rows promise
    // nothing.
    if (c.refused) continue;
    EXPECT_EQ(args.Language, c.language);
    EXPECT_EQ(args.Receiver, c.receiver);
    // A missing receiver reads as 0, meaning standalone; a typed "0" is refused, so the two stay
    // distinct.
    EXPECT_EQ(args.Standalone(), c.receiver == 0);
  }
}

}  // namespace
}  // namespace ravelo
