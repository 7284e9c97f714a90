// The printer channel on the system's default printer, through CUPS: one
// raw job per printed chapter, every wait bounded, no password prompts. A
// library that cannot be loaded fails the job like an absent spooler.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/break_check.h"
#include "core/printer.h"

namespace ph {

class CupsPrinter : public PrinterChannel {
 public:
  // `library`: the CUPS library to load at the first job.
  explicit CupsPrinter(std::string library = "libcups.so.2");
  ~CupsPrinter() override;
  void Prepare() override;
  bool BeginJob(std::string& error) override;
  bool Write(std::string_view bytes, std::string& error) override;
  bool EndJob(std::string& error) override;
  // A wait on the spooler gives up within 100 ms of a break requested
  // through `check` (nullptr: nobody), and the failed job is not cancelled:
  // the program is ending. The job stays held and never prints.
  void WatchBreaks(BreakCheck* check);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ph
