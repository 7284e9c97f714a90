// A printer channel that keeps what is printed in memory and can be told to
// fail at the start, in the middle or at the end of a job.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/printer.h"

namespace ph {

// Keeps what is printed in memory (tests); can be told to fail.
class CapturedPrinter : public PrinterChannel {
 public:
  void Prepare() override { prepared = true; }
  bool BeginJob(std::string& error) override {
    if (!fail_begin.empty()) return Fail(fail_begin, error);
    ++jobs;
    current.clear();
    in_job = true;
    return true;
  }
  bool Write(std::string_view bytes, std::string& error) override {
    if (!fail_write.empty() && current.size() + bytes.size() > fail_write_after) {
      in_job = false;
      return Fail(fail_write, error);
    }
    current += bytes;
    return true;
  }
  bool EndJob(std::string& error) override {
    in_job = false;
    if (!fail_end.empty()) return Fail(fail_end, error);
    finished.push_back(current);
    return true;
  }

  bool prepared = false;
  bool in_job = false;
  int jobs = 0;
  std::string current;                 // bytes of the job in progress
  std::vector<std::string> finished;   // bytes of every finished job
  std::string fail_begin, fail_write, fail_end;
  std::size_t fail_write_after = 0;

 private:
  static bool Fail(const std::string& reason, std::string& error) {
    error = reason;
    return false;
  }
};

}  // namespace ph
