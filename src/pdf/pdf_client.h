#pragma once
// The UI's handle on the PDF worker thread. Sends never wait; releasing the handle tells the
// worker to end (a shutdown job if a slot is free, else the closed channel).

#include <pthread.h>

#include <functional>
#include <optional>
#include <string>

#include "pdf/channel.h"
#include "pdf/messages.h"

namespace pagix::pdf {

inline constexpr const char* MSG_QUEUE_FULL = "PDF 작업 대기열이 가득 찼습니다. 잠시 후 다시 시도하세요.";
inline constexpr const char* MSG_WORKER_ENDED = "PDF 작업 스레드가 종료되었습니다. 앱을 다시 실행하세요.";
inline constexpr const char* WORKER_THREAD_NAME = "pagix-pdf";
inline constexpr std::size_t WORKER_STACK_SIZE = 2 * 1024 * 1024;

enum class ClientSendStatus { Sent, Full, Disconnected, StartFailed };

struct ClientSendResult {
  ClientSendStatus status = ClientSendStatus::Sent;
  std::string start_error;  // a copy of the handle's start error, for StartFailed
  bool sent() const { return status == ClientSendStatus::Sent; }
};

// The text the UI shows for a failed send; empty for Sent.
std::string send_failure_text(const ClientSendResult& result);

class PdfClient {
 public:
  PdfClient(JobSender jobs, std::optional<std::string> start_error);
  PdfClient(const PdfClient&) = delete;
  PdfClient& operator=(const PdfClient&) = delete;
  PdfClient(PdfClient&& other) noexcept = default;
  PdfClient& operator=(PdfClient&& other) noexcept;
  // Tries once to send the shutdown job, then releases the job sender and the start error.
  ~PdfClient();

  // Never waits. On every outcome but Sent the job is freed before this returns.
  ClientSendResult try_send(PdfJob job);
  // Tries once, without waiting, to queue the shutdown job; failures are ignored.
  void send_shutdown();

  const std::optional<std::string>& start_error() const { return start_error_; }

 private:
  void release();

  JobSender jobs_;
  std::optional<std::string> start_error_;
};

// Starts the worker thread "pagix-pdf" running pdf_worker_main, detached.
PdfClient start_pdf_worker(EventSender events);

// What the worker thread runs; it owns both channel ends it is given.
using WorkerBody = std::function<void(JobReceiver jobs, EventSender events)>;
// pthread_create's shape, so that tests can make the thread start fail.
using ThreadCreateFn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// start_pdf_worker with the thread's body and the thread start chosen by the caller. When the
// thread cannot start, the receiver and `events` are released at once and the handle carries
// "PDF 작업 스레드를 시작할 수 없습니다: {}" with the system's error text.
PdfClient start_worker_thread(EventSender events, WorkerBody body, ThreadCreateFn create = &pthread_create);

}  // namespace pagix::pdf
