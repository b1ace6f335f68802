#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "foundation/Exception.h"
#include "output/Mailmanager.h"
#include "output/PdfObjects.h"
#include "tests/support/FileErrors.h"
#include "tests/support/TempDir.h"

namespace ravelo {
namespace {

using test::ErrorText;

// A PDF file or a mail's message file that cannot be made says where and why.
TEST(OutputFileErrors, AFileThatCannotBeMadeSaysWhy) {
  test::TempDir dir;
  for (const test::UnwritableFolder& place : test::UnwritableFolders(dir)) {
    SCOPED_TRACE(place.name);
    const std::string pdf = place.folder + "Report.pdf";
    EXPECT_EQ(ErrorText<Exception>([&] { TPdfFileOutput output(pdf); }),
              "Cannot create file \"" + pdf + "\". " + place.reason);
    const std::string mail = place.folder + "Mail.eml";
    EXPECT_EQ(ErrorText<std::runtime_error>([&] { TStrutturaMail().WriteMessageFile(mail); }),
              "Cannot create file \"" + mail + "\". " + place.reason);
  }
}

}  // namespace
}  // namespace ravelo
