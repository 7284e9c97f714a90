#include "devices/printer/cups_printer.h"

#include "devices/printer/cups_printer_library.h"

#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ph {
namespace {

constexpr int kConnectMs = 2000;
// A request gives up after this much silence from the spooler.
constexpr double kReplyTimeoutS = 3.0;
constexpr int kCancelConnectMs = 1000;
constexpr double kCancelTimeoutS = 1.0;
// libcups asks whether to go on waiting after every this much silence, so
// a break is noticed that soon.
constexpr double kAskEveryS = 0.1;
constexpr const char* kJobTitle = "PageHaven";

// A spooler that asks for a password fails the request instead of prompting
// on the terminal.
const char* RefusePassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// How long a connection waits on a silent spooler, and whether it gave up.
struct SpoolerWait {
  using Clock = std::chrono::steady_clock;
  double limit_s = kReplyTimeoutS;
  BreakCheck* breaks = nullptr;
  bool timed_out = false;    // the spooler fell silent for limit_s
  bool interrupted = false;  // a break was requested
  Clock::time_point silent_since{};
  Clock::time_point last_asked{};

  void Reset() {
    timed_out = interrupted = false;
    silent_since = last_asked = {};
  }
  bool GaveUp() const { return timed_out || interrupted; }
};

// Asked by libcups after each kAskEveryS of silence within one wait: goes on
// (1) until the silence has lasted the limit or a break is requested.
int KeepWaiting(http_t*, void* data) {
  SpoolerWait& wait = *static_cast<SpoolerWait*>(data);
  if (wait.breaks != nullptr && wait.breaks->BreakPending()) {
    wait.interrupted = true;
    return 0;
  }
  const auto now = SpoolerWait::Clock::now();
  const auto step = std::chrono::duration<double>(kAskEveryS);
  // Asked again straight after the last time: the same silence goes on.
  if (wait.last_asked == SpoolerWait::Clock::time_point{} || now - wait.last_asked > 2 * step)
    wait.silent_since = now - std::chrono::duration_cast<SpoolerWait::Clock::duration>(step);
  wait.last_asked = now;
  if (now - wait.silent_since >= std::chrono::duration<double>(wait.limit_s)) {
    wait.timed_out = true;
    return 0;
  }
  return 1;
}

http_t* Connect(const CupsLibrary& cups, int connect_ms, SpoolerWait& wait) {
  http_t* http = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC, cups.cupsEncryption(), 1,
                                   connect_ms, nullptr);
  if (http != nullptr) cups.httpSetTimeout(http, kAskEveryS, KeepWaiting, &wait);
  return http;
}

// libcups's own words for the last failure, or `fallback` when it has none.
std::string LastCupsError(const CupsLibrary& cups, const char* fallback) {
  const char* text = cups.cupsLastErrorString();
  if (cups.cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE || text == nullptr || *text == '\0')
    return fallback;
  return text;
}

// Cuts a connection when a break is requested. libcups waits up to a second
// in places where it asks no callback (for a "100 Continue" answer), and
// starts such a wait again when a signal interrupts it; a connection shut
// down ends every wait on it at once.
class BreakWatch {
 public:
  BreakWatch(BreakCheck& breaks, int fd)
      : thread_([&breaks, fd](std::stop_token stop) {
          std::mutex mutex;
          std::condition_variable_any woken;
          std::unique_lock lock(mutex);
          while (!woken.wait_for(lock, stop, kWatchEvery, [] { return false; }) && !stop.stop_requested()) {
            if (breaks.BreakPending()) {
              ::shutdown(fd, SHUT_RDWR);
              return;
            }
          }
        }) {}

 private:
  static constexpr std::chrono::milliseconds kWatchEvery{20};
  std::jthread thread_;  // stopped and joined when the watch ends
};

struct JobRef {
  std::string queue;
  int id = 0;  // 0: no job
};

// Lets a held job print; true when the spooler accepted that. A spooler that
// ignored the hold answers that the job is not held: it is printing already.
bool ReleaseJob(const CupsLibrary& cups, http_t* http, int job_id) {
  char uri[HTTP_MAX_URI];
  const std::string resource = "/jobs/" + std::to_string(job_id);
  cups.httpAssembleURI(HTTP_URI_CODING_NONE, uri, sizeof uri, "ipp", nullptr, "localhost", cups.ippPort(),
                       resource.c_str());
  ipp_t* request = cups.ippNewRequest(IPP_OP_RELEASE_JOB);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
  cups.ippDelete(cups.cupsDoRequest(http, request, "/jobs/"));
  ipp_status_t status = cups.cupsLastError();
  return status <= IPP_STATUS_OK_IGNORED_OR_SUBSTITUTED || status == IPP_STATUS_ERROR_NOT_POSSIBLE;
}

// Cancels `jobs` over a fresh connection and keeps those the spooler did not
// answer for, to be tried again later. Whatever the spooler answers ends the
// matter: a job it cannot cancel is already over.
void CancelJobs(const CupsLibrary& cups, std::vector<JobRef>& jobs, BreakCheck* breaks) {
  SpoolerWait wait;
  wait.limit_s = kCancelTimeoutS;
  wait.breaks = breaks;
  http_t* http = Connect(cups, kCancelConnectMs, wait);
  if (http == nullptr) return;
  std::erase_if(jobs, [&](const JobRef& job) {
    ipp_status_t status = cups.cupsCancelJob2(http, job.queue.c_str(), job.id, 0);
    return !wait.GaveUp() && status < IPP_STATUS_ERROR_INTERNAL;
  });
  cups.httpClose(http);
}

}  // namespace

// Each job is created held and released only once its whole document is in.
// The scheduler takes a connection that breaks off in the middle of a
// document for the document's end, so without the hold a job that failed
// would print its first part when a stalled spooler wakes up.
struct CupsPrinter::Impl {
  explicit Impl(std::string library) : library_name(std::move(library)) {}

  std::string library_name;
  std::unique_ptr<CupsLibrary> cups;  // loaded at the first job
  http_t* http = nullptr;
  JobRef job;                     // the open job
  std::vector<JobRef> unfinished;  // failed jobs the spooler has not cancelled yet
  SpoolerWait wait;                // on the spooler during this job
  std::optional<BreakWatch> watch;  // on the job's connection

  ~Impl() { Abandon(); }

  void Finish() {
    watch.reset();  // before the descriptor it watches is closed
    if (http != nullptr) cups->httpClose(http);
    http = nullptr;
    job = {};
  }

  // Ends a job that cannot be finished: it is cancelled over a fresh
  // connection, since its own one may be stuck in the middle of a request.
  // Jobs of a spooler that does not answer are tried again next time.
  void Abandon() {
    if (job.id != 0) unfinished.push_back(job);
    Finish();
    if (!unfinished.empty() && !BreakRequested()) CancelJobs(*cups, unfinished, wait.breaks);
  }

  bool BreakRequested() const { return wait.breaks != nullptr && wait.breaks->BreakPending(); }

  bool Fail(std::string reason, std::string& error) {
    error = wait.timed_out ? "the print spooler did not answer" : std::move(reason);
    Abandon();
    return false;
  }

  bool FindQueue(std::string& error) {
    cups_dest_t* dest = cups->cupsGetNamedDest(http, nullptr, nullptr);
    if (dest == nullptr) return Fail(LastCupsError(*cups, "no default printer"), error);
    job.queue = dest->name;
    cups->cupsFreeDests(1, dest);
    return true;
  }

  bool CreateHeldJob() {
    cups_option_t* options = nullptr;
    int count = cups->cupsAddOption("job-hold-until", "indefinite", 0, &options);
    job.id = cups->cupsCreateJob(http, job.queue.c_str(), kJobTitle, count, options);
    cups->cupsFreeOptions(count, options);
    return job.id != 0;
  }

  bool Load(std::string& error) {
    if (cups == nullptr) cups = CupsLibrary::Load(library_name, error);
    return cups != nullptr;
  }

  bool Begin(std::string& error) {
    if (!Load(error)) return false;
    cups->cupsSetPasswordCB2(RefusePassword, nullptr);
    Abandon();  // a job never ended is not continued
    wait.Reset();
    http = Connect(*cups, kConnectMs, wait);
    if (http == nullptr) return Fail("cannot reach the print spooler", error);
    if (wait.breaks != nullptr) watch.emplace(*wait.breaks, cups->httpGetFd(http));
    if (!FindQueue(error)) return false;
    if (!CreateHeldJob()) return Fail(LastCupsError(*cups, "the printer refused the job"), error);
    if (cups->cupsStartDocument(http, job.queue.c_str(), job.id, kJobTitle, CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE ||
        wait.GaveUp())
      return Fail(LastCupsError(*cups, "the printer refused the job"), error);
    return true;
  }

  bool Send(std::string_view bytes, std::string& error) {
    if (job.id == 0) {
      error = "no print job is open";
      return false;
    }
    if (bytes.empty()) return true;
    // libcups buffers the bytes and may report success although sending an
    // earlier buffer timed out; the timeout flag tells.
    if (cups->cupsWriteRequestData(http, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE || wait.GaveUp())
      return Fail("the print spooler stopped taking the job", error);
    return true;
  }

  bool End(std::string& error) {
    if (job.id == 0) {
      error = "no print job is open";
      return false;
    }
    if (cups->cupsFinishDocument(http, job.queue.c_str()) > IPP_STATUS_OK_IGNORED_OR_SUBSTITUTED || wait.GaveUp())
      return Fail(LastCupsError(*cups, "the printer did not accept the job"), error);
    if (!ReleaseJob(*cups, http, job.id) || wait.GaveUp())
      return Fail(LastCupsError(*cups, "the printer did not start the job"), error);
    Finish();
    return true;
  }
};

CupsPrinter::CupsPrinter(std::string library) : impl_(std::make_unique<Impl>(std::move(library))) {}

CupsPrinter::~CupsPrinter() = default;

// Loads the library and connects only when a job begins: start-up stays
// quick, and a spooler that comes and goes is found whenever something is
// printed. The password prompt is turned off then, before the first request.
void CupsPrinter::Prepare() {}

bool CupsPrinter::BeginJob(std::string& error) { return impl_->Begin(error); }

bool CupsPrinter::Write(std::string_view bytes, std::string& error) { return impl_->Send(bytes, error); }

bool CupsPrinter::EndJob(std::string& error) { return impl_->End(error); }

void CupsPrinter::WatchBreaks(BreakCheck* check) { impl_->wait.breaks = check; }

}  // namespace ph
