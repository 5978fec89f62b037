/*
 * Starts the PDF worker on a detached pthread and gives the UI a PdfClient that sends jobs over
 * the job channel. start_worker_thread puts the body, the job receiver and the event sender in a
 * heap-allocated ThreadStart, which the thread owns once creation succeeds. If creation fails, the
 * client keeps the sender and the error text, and every send reports StartFailed. The client tries
 * to send Shutdown when it is released, destroyed or assigned over.
 */
#include "pdf/pdf_client.h"

#include <cerrno>
#include <exception>
#include <memory>
#include <system_error>

#include "pdf/worker.h"

namespace pagix::pdf {
namespace {

struct ThreadStart {
  WorkerBody body;
  JobReceiver jobs;
  EventSender events;
};

// Exceptions from the body and from destroying the channels are both swallowed, so none escapes
// the thread entry.
void* pdf_worker_thread_entry(void* arg) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
  pthread_setname_np(pthread_self(), WORKER_THREAD_NAME);
  // A fault ends the worker alone; the UI sees the closed channels.
  try {
    start->body(std::move(start->jobs), std::move(start->events));
  } catch (...) {
  }
  try {
    // The channels are destroyed here, inside a try block of their own. Dropping the event sender
    // is what the UI observes as the worker's end.
    start.reset();
  } catch (...) {
  }
  return nullptr;
}

std::string start_error_text(int error) {
  return std::string("PDF 작업 스레드를 시작할 수 없습니다: ") + std::system_category().message(error);
}

}  // namespace

// Sent maps to an empty string. The final return covers values outside the enumeration.
std::string send_failure_text(const ClientSendResult& result) {
  switch (result.status) {
    case ClientSendStatus::Sent:
      return {};
    case ClientSendStatus::Full:
      return MSG_QUEUE_FULL;
    case ClientSendStatus::Disconnected:
      return MSG_WORKER_ENDED;
    case ClientSendStatus::StartFailed:
      return result.start_error;
  }
  return {};
}

PdfClient::PdfClient(JobSender jobs, std::optional<std::string> start_error)
    : jobs_(std::move(jobs)), start_error_(std::move(start_error)) {}

PdfClient& PdfClient::operator=(PdfClient&& other) noexcept {
  if (this != &other) {
    release();
    jobs_ = std::move(other.jobs_);
    start_error_ = std::move(other.start_error_);
  }
  return *this;
}

PdfClient::~PdfClient() { release(); }

void PdfClient::release() {
  if (!jobs_.valid() && !start_error_) return;  // moved from
  // The send's result is dropped: a full or closed queue leaves Shutdown unsent, and the sender is
  // reset regardless.
  send_shutdown();
  jobs_.reset();
  start_error_.reset();
}

ClientSendResult PdfClient::try_send(PdfJob job) {
  // After a failed start, every job is dropped and each send reports the same stored error text.
  if (start_error_) return {ClientSendStatus::StartFailed, *start_error_};
  SendResult<PdfJob> result = jobs_.try_send(std::move(job));
  result.rejected.reset();  // the job is freed here, not by the caller
  switch (result.status) {
    case SendStatus::Sent:
      return {};
    case SendStatus::Full:
      return {ClientSendStatus::Full, {}};
    case SendStatus::Disconnected:
      break;
  }
  // Disconnected, and any status the switch does not name, both report Disconnected.
  return {ClientSendStatus::Disconnected, {}};
}

void PdfClient::send_shutdown() { (void)jobs_.try_send(job::Shutdown{}); }

PdfClient start_pdf_worker(EventSender events) {
  return start_worker_thread(std::move(events), [](JobReceiver jobs, EventSender sender) {
    pdf_worker_main(std::move(jobs), std::move(sender));
  });
}

PdfClient start_worker_thread(EventSender events, WorkerBody body, ThreadCreateFn create) {
  JobChannel channel = make_job_channel();
  auto start = std::make_unique<ThreadStart>(ThreadStart{std::move(body), std::move(channel.receiver), std::move(events)});

  pthread_attr_t attr;
  int error = pthread_attr_init(&attr);
  if (error == 0) {
    // Detached from the start: nothing keeps the handle and nothing waits for the thread.
    error = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (error == 0) error = pthread_attr_setstacksize(&attr, WORKER_STACK_SIZE);
    if (error == 0) {
      pthread_t thread;
      // create must return an error number in the manner of pthread_create, with 0 meaning
      // success.
      error = create(&thread, &attr, &pdf_worker_thread_entry, start.get());
      // Ownership passes only after success. On failure, start still owns the payload and frees it
      // below.
      if (error == 0) start.release();  // the thread owns it now
    }
    // The attribute object is destroyed whenever init succeeded, whether or not creation worked.
    pthread_attr_destroy(&attr);
  }
  if (error == 0) return PdfClient(std::move(channel.sender), std::nullopt);

  // The receiver and the event sender go now, so the UI's event receiver sees the end.
  start.reset();
  return PdfClient(std::move(channel.sender), start_error_text(error));
}

}  // namespace pagix::pdf
