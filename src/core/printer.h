// The printer channel: where printed chapters go. Each printed chapter is
// one job; its bytes are handed over as they are produced.
#pragma once

#include <string>
#include <string_view>

namespace ph {

class PrinterChannel {
 public:
  virtual ~PrinterChannel() = default;
  // Once at start-up, before the toolkit starts.
  virtual void Prepare() = 0;
  // Each returns false and sets `error` to a short reason on failure; after a
  // failure the job is over and nothing more is sent.
  virtual bool BeginJob(std::string& error) = 0;
  virtual bool Write(std::string_view bytes, std::string& error) = 0;
  virtual bool EndJob(std::string& error) = 0;
};

}  // namespace ph
