/*
 * Runs the PDF worker loop on its own thread over ScriptedHandlers and checks, through PdfClient
 * and the event channel, what the worker runs and answers. The cases cover a full queue, shutdown,
 * jobs arriving between search pages, housekeeping, a throwing handler, a lost answer, a failed
 * thread start and the thread's attributes. ScriptedWorker ties one shared Script to the worker
 * body and to a promise that the body fulfils on return. A test sets hold_at, waits until the
 * handler is held there, queues jobs meanwhile, releases the hold and reads back the record of
 * what ran.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <string>
#include <tuple>
#include <vector>

#include "pdf/pdf_client.h"
#include "pdf/worker.h"
#include "worker_test_support.h"

using namespace pagix::pdf;
using namespace pagix::pdf::testing;

namespace {

// A worker over scripted handlers; `finished` is set once the worker has returned.
struct ScriptedWorker {
  // Shared by the test and the worker's handlers; the body's lambda holds its own copy of the
  // pointer.
  std::shared_ptr<Script> script = std::make_shared<Script>();
  // Empty until start moves in the receiving end of the event channel.
  EventReceiver events;
  std::promise<void> finished_promise;
  // Taken once at construction, so both the destructor and the tests can wait on it.
  std::future<void> finished = finished_promise.get_future();

  // The worker thread writes to `finished_promise`; it must be done before this goes. Every
  // test releases its client first (declared after the worker), so the worker is ending.
  ~ScriptedWorker() {
    // Releasing first keeps a handler still held at hold_at from blocking the wait below forever.
    script->release();
    // Waits until the body has returned, so the raw pointer to finished_promise held in the
    // worker's lambda is never used after this object goes.
    finished.wait();
  }

  PdfClient start() {
    EventChannel channel = make_event_channel();
    events = std::move(channel.receiver);
    // The worker thread gets the event sender and its job receiver; the returned client is the
    // only way the test sends jobs.
    return start_worker_thread(std::move(channel.sender),
                               [script = script, done = &finished_promise](JobReceiver jobs, EventSender sender) {
                                 run_pdf_worker(std::move(jobs), std::move(sender), std::nullopt,
                                                std::make_unique<ScriptedHandlers>(script));
                                 // Runs only after run_pdf_worker returns, however it ended, so
                                 // finished marks the worker's end.
                                 done->set_value();
                               });
  }
};

// Generation 1 throughout, so every answer the tests expect reads gen=1.
job::Thumbnail thumb(int32_t page) { return {1, page, 120}; }
job::RenderPage render(int32_t page) { return {1, 9, page, 640, 0}; }

// Has pthread_create's signature, creates no thread and returns EAGAIN, so the start always fails.
int failing_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

}  // namespace

TEST(PdfClient, ThirtyThirdSendToABusyWorkerIsRefusedAtOnce) {
  ScriptedWorker worker;
  worker.script->hold_at = 0;
  PdfClient client = worker.start();
  ASSERT_TRUE(client.try_send(thumb(0)).sent());
  // Page 0 is now held inside its handler and out of the queue, leaving all 32 slots for pages 1
  // to 32.
  worker.script->wait_holding();

  for (int32_t page = 1; page <= 32; ++page) ASSERT_TRUE(client.try_send(thumb(page)).sent()) << page;
  // The 33rd waiting job is refused at once rather than blocking, and again for each later try.
  EXPECT_EQ(send_failure_text(client.try_send(thumb(33))), MSG_QUEUE_FULL);
  EXPECT_EQ(client.try_send(thumb(34)).status, ClientSendStatus::Full);

  worker.script->release();
  std::vector<std::string> answered;
  // Waits for the 33 answers, pages 0 to 32, before releasing the client.
  for (int i = 0; i <= 32; ++i) answered.push_back(event_text(*worker.events.receive()));
  client = PdfClient(JobSender(), std::nullopt);  // release: the shutdown fits now
  EXPECT_TRUE(events_until_end(worker.events).empty());

  std::vector<std::string> expected;
  for (int32_t page = 0; page <= 32; ++page) {
    // The scripted handlers fail every thumbnail, so each page answers with a failure, in the
    // order sent.
    expected.push_back("ThumbnailFailed gen=1 page=" + std::to_string(page) + " message=scripted");
  }
  EXPECT_EQ(answered, expected);  // the refused pages never reached the worker
}

TEST(PdfClient, ReleasedHandleEndsTheWorkerWhenTheShutdownJobDidNotFit) {
  ScriptedWorker worker;
  worker.script->hold_at = 0;
  {
    PdfClient client = worker.start();
    ASSERT_TRUE(client.try_send(render(0)).sent());
    worker.script->wait_holding();
    for (int32_t page = 1; page <= 32; ++page) ASSERT_TRUE(client.try_send(thumb(page)).sent());
    // With every slot taken even the shutdown is refused; releasing the handle at the end of the
    // block is then what ends the worker.
    ASSERT_EQ(client.try_send(job::Shutdown{}).status, ClientSendStatus::Full);
  }  // released with every slot taken
  worker.script->release();
  worker.finished.wait();
  // The queued jobs are dropped once the channel is found closed, without running.
  EXPECT_EQ(worker.script->snapshot(), std::vector<std::string>{describe_job(render(0))});
  EXPECT_EQ(worker.script->shutdowns, 1);
  EXPECT_EQ(events_until_end(worker.events), std::vector<std::string>{"DocumentClosed gen=1"});
}

TEST(WorkerLoop, ShutdownBehindPendingJobsEndsWithoutRunningThem) {
  ScriptedWorker worker;
  worker.script->hold_at = 0;
  PdfClient client = worker.start();
  ASSERT_TRUE(client.try_send(job::Open{"/tmp/a.pdf", std::nullopt, 1}).sent());
  worker.script->wait_holding();
  ASSERT_TRUE(client.try_send(render(0)).sent());
  ASSERT_TRUE(client.try_send(thumb(1)).sent());
  client.send_shutdown();
  // A send after send_shutdown is still accepted, and it too never runs.
  ASSERT_TRUE(client.try_send(job::PageSizes{{0}, 1, 4}).sent());
  worker.script->release();
  worker.finished.wait();

  EXPECT_EQ(worker.script->snapshot().size(), 1u);
  EXPECT_EQ(worker.script->shutdowns, 1);
  // The handle outlives the worker: later sends say it has ended, and releasing it is harmless.
  EXPECT_EQ(send_failure_text(client.try_send(render(1))), MSG_WORKER_ENDED);
  EXPECT_EQ(client.try_send(thumb(2)).status, ClientSendStatus::Disconnected);
}

TEST(WorkerLoop, PendingJobsRunBeforeTheNextSearchPage) {
  ScriptedWorker worker;
  worker.script->search_pages = 4;
  // Counts entries in the handlers' record: entry 4 is the second "step", inside the second page.
  worker.script->hold_at = 4;  // inside the second page
  PdfClient client = worker.start();
  ASSERT_TRUE(client.try_send(job::Search{"word", 1, 3}).sent());
  worker.script->wait_holding();
  ASSERT_TRUE(client.try_send(render(5)).sent());
  // Both renders arrive while the search is held; only render(6) is expected to run.
  ASSERT_TRUE(client.try_send(render(6)).sent());  // replaces page 5 while it waits
  worker.script->release();

  std::vector<std::string> events;
  for (;;) {
    auto event = worker.events.receive();
    ASSERT_TRUE(event.has_value());
    events.push_back(event_text(*event));
    // Stops at the search's last event; an ASSERT failure ends the test if the channel closes
    // first.
    if (events.back().find("finished=1") != std::string::npos) break;
  }
  // The handlers hear "nothing waits" before each page, and never while a job waits.
  EXPECT_EQ(worker.script->snapshot(), (std::vector<std::string>{describe_job(job::Search{"word", 1, 3}), "nothing waits", "step",
                                           "nothing waits", "step", describe_job(render(6)), "nothing waits",
                                           "step", "nothing waits", "step"}));
}

// Housekeeping waits until the worker has had no job for a quiet spell, does one chore at a
// time, lets a job that came meanwhile go first, and once the spell has had its share sleeps
// until the next job.
TEST(WorkerLoop, HousekeepingWaitsForAQuietSpellAndGivesWayToJobs) {
  ScriptedWorker worker;
  worker.script->watch_quiet = true;
  worker.script->quiet_chores = {Chore::FreshLoad, Chore::Trim};
  worker.script->hold_at = 1;  // inside the first chore
  PdfClient client = worker.start();
  ASSERT_TRUE(client.try_send(render(0)).sent());
  worker.script->wait_holding();
  ASSERT_TRUE(client.try_send(render(1)).sent());
  worker.script->release();
  // Waits for the fifth entry, "quiet none", so that the shutdown cannot cut the housekeeping
  // short.
  worker.script->wait_ran(5);
  client.send_shutdown();
  worker.finished.wait();

  const std::vector<std::string> ran = worker.script->snapshot();
  EXPECT_EQ(ran, (std::vector<std::string>{describe_job(render(0)), "quiet fresh-load", describe_job(render(1)),
                                           "quiet trim", "quiet none"}));
  ASSERT_EQ(worker.script->ran_at.size(), ran.size());
  const auto& at = worker.script->ran_at;
  // Each chore starts a quiet spell after the job before it: fresh-load after render(0), trim
  // after render(1).
  EXPECT_GE(at[1] - at[0], HOUSEKEEPING_QUIET);
  EXPECT_GE(at[3] - at[2], HOUSEKEEPING_QUIET);
}

TEST(WorkerLoop, AFaultInAHandlerEndsTheWorkerAlone) {
  ScriptedWorker worker;
  // The handler throws on the first job; the worker still runs its shutdown once and sends no
  // event.
  worker.script->throw_on_run = true;
  PdfClient client = worker.start();
  ASSERT_TRUE(client.try_send(render(0)).sent());
  worker.finished.wait();
  EXPECT_EQ(worker.script->shutdowns, 1);
  EXPECT_TRUE(events_until_end(worker.events).empty());
  EXPECT_EQ(send_failure_text(client.try_send(render(1))), MSG_WORKER_ENDED);
}

TEST(WorkerLoop, ALostAnswerEndsTheWorker) {
  ScriptedWorker worker;
  PdfClient client = worker.start();
  // Drops the receiving end before any job, so the thumbnail's answer has nowhere to go and the
  // worker ends.
  worker.events.reset();
  ASSERT_TRUE(client.try_send(thumb(3)).sent());
  worker.finished.wait();
  EXPECT_EQ(worker.script->shutdowns, 1);
  EXPECT_EQ(send_failure_text(client.try_send(thumb(4))), MSG_WORKER_ENDED);
}

TEST(PdfClient, FailedThreadStartAnswersEveryKindWithTheSystemError) {
  EventChannel channel = make_event_channel();
  bool body_ran = false;
  auto client = std::make_unique<PdfClient>(start_worker_thread(
      std::move(channel.sender), [&body_ran](JobReceiver, EventSender) { body_ran = true; }, &failing_create));

  // The system's text for EAGAIN follows the fixed prefix.
  const std::string expected = std::string("PDF 작업 스레드를 시작할 수 없습니다: ") + std::strerror(EAGAIN);
  ASSERT_EQ(client->start_error(), expected);
  // The event sender went with the failed start.
  EXPECT_EQ(channel.receiver.receive(), std::nullopt);

  const std::vector<PdfJob> kinds = {job::Open{"/tmp/a.pdf", std::string("pw"), 1},
                                     job::PageSizes{{0, 1}, 1, 2},
                                     job::RenderPage{1, 3, 0, 800, 90},
                                     job::Thumbnail{1, 0, 120},
                                     job::Search{"word", 1, 4},
                                     job::CloseDocument{1},
                                     job::Shutdown{}};
  // Each kind, the shutdown included, is refused with the start error, both as text and in the
  // result's fields.
  for (const PdfJob& job : kinds) {
    SCOPED_TRACE(describe_job(job));
    EXPECT_EQ(send_failure_text(client->try_send(job)), expected);
    const ClientSendResult result = client->try_send(job);
    EXPECT_EQ(result.status, ClientSendStatus::StartFailed);
    EXPECT_EQ(result.start_error, expected);
  }
  client.reset();
  // Even releasing the client never runs the body, since no thread was made.
  EXPECT_FALSE(body_ran);
}

TEST(PdfClient, WorkerThreadIsNamedDetachedAndHasItsStack) {
  EventChannel channel = make_event_channel();
  std::promise<std::tuple<std::string, int, size_t>> seen;
  auto future = seen.get_future();
  PdfClient client = start_worker_thread(std::move(channel.sender), [&seen](JobReceiver, EventSender) {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    pthread_attr_t attr;
    int detach = -1;
    size_t stack = 0;
    // If the attributes cannot be read, detach stays -1 and stack 0, so the checks below fail.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getdetachstate(&attr, &detach);
      pthread_attr_getstacksize(&attr, &stack);
      pthread_attr_destroy(&attr);
    }
    seen.set_value({name, detach, stack});
  });
  const auto [name, detach, stack] = future.get();
  EXPECT_EQ(name, "pagix-pdf");
  EXPECT_EQ(detach, PTHREAD_CREATE_DETACHED);
  EXPECT_GE(stack, WORKER_STACK_SIZE);
  EXPECT_EQ(client.start_error(), std::nullopt);
  // The body has returned and its event sender is gone, so the channel reads as closed.
  EXPECT_EQ(channel.receiver.receive(), std::nullopt);  // the body has returned
}
