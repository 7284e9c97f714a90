#include <gtest/gtest.h>

#include <string>

#include "booktools/cli.h"

namespace ph::booktools {
namespace {

// The help text is a template filled from the book format: a misspelt field
// would show as "{...}" to the user.
TEST(BookToolsHelp, EveryFieldIsFilledFromTheBookFormat) {
  const std::string text = HelpText();
  EXPECT_EQ(text.find('{'), std::string::npos) << text;
  for (const char* phrase : {"(at most 45)", "longer than 80 characters wrap", "at most 70 characters",
                             "up to 3 of 75 characters each", "more than 45 FILEs", "with BOOK.CFG and one",
                             "BOOK.CFG holds 3 title", "(\"no sound\" turns", "line (\"center\"), exactly 45"}) {
    EXPECT_NE(text.find(phrase), std::string::npos) << phrase;
  }
}

}  // namespace
}  // namespace ph::booktools
