// The printer channel when libcups cannot be used: it is loaded at the first
// job, and a library that is missing or incomplete fails the job with a
// reason, as an absent spooler does, instead of failing the program.
#include "devices/printer/cups_printer.h"

#include <gtest/gtest.h>

#include <string>

namespace ph {
namespace {

TEST(CupsPrinter, ALibraryThatCannotBeUsedFailsTheJobWithAReason) {
  struct Case {
    const char* library;
    const char* reason;
  };
  const Case cases[] = {
      {"libcups-absent.so.0", "the CUPS library libcups-absent.so.0 cannot be loaded"},
      {"libc.so.6", "the CUPS library libc.so.6 lacks httpConnect2"},
  };
  for (const Case& c : cases) {
    CupsPrinter printer(c.library);
    printer.Prepare();  // start-up: nothing is loaded yet, nothing fails
    std::string error;
    EXPECT_FALSE(printer.BeginJob(error)) << c.library;
    EXPECT_EQ(error, c.reason);
    EXPECT_FALSE(printer.Write("line\r\n", error)) << c.library;
    EXPECT_FALSE(printer.EndJob(error)) << c.library;
    error.clear();
    EXPECT_FALSE(printer.BeginJob(error)) << "a second try, " << c.library;
    EXPECT_EQ(error, c.reason);
  }
}

}  // namespace
}  // namespace ph
