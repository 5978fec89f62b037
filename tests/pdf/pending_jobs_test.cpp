/*
 * Checks the list of jobs waiting for the PDF worker. Each case pushes a script of jobs into a
 * fresh PendingJobs, then takes every job out and compares the run order with the expected one,
 * both as describe_job text. The cases cover which later job replaces or removes earlier ones, the
 * order the kinds run in, and which job is dropped once a 33rd arrives with 32 waiting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/channel.h"
#include "pdf/pending_jobs.h"

using namespace pagix::pdf;

namespace {

// Every other field is held fixed, so jobs in the cases differ only by generation and page (or by
// nothing, as two equal jobs).
job::RenderPage render(uint64_t gen, int32_t page) { return {gen, 1, page, 800, 0}; }
job::Thumbnail thumb(uint64_t gen, int32_t page) { return {gen, page, 120}; }
job::PageSizes sizes(uint64_t gen) { return {{0}, gen, 1}; }
job::Search search(uint64_t gen) { return {"word", gen, 1}; }
job::Open open(uint64_t gen) { return {"/tmp/a.pdf", std::nullopt, gen}; }
job::CloseDocument close_doc(uint64_t gen) { return {gen}; }

// Takes jobs until take_next gives none, so the result is the whole run order and the list is left
// empty, which the test checks after comparing.
std::vector<std::string> run_order(PendingJobs& pending) {
  std::vector<std::string> out;
  while (auto job = pending.take_next()) out.push_back(describe_job(*job));
  return out;
}

// Turns expected jobs into the same text, so vectors compare directly and a failure prints
// readable jobs.
std::vector<std::string> texts(const std::vector<PdfJob>& jobs) {
  std::vector<std::string> out;
  for (const auto& job : jobs) out.push_back(describe_job(job));
  return out;
}

struct Case {
  const char* name;
  std::vector<PdfJob> pushed;
  // Every pushed job that is neither replaced, removed nor dropped appears here exactly once.
  std::vector<PdfJob> runs;  // in the order take_next gives them
};

// Calls make with 0 to count-1 in order; for example, many(29, render(100 + i)) gives generations
// 100 to 128.
std::vector<PdfJob> many(int count, auto make) {
  std::vector<PdfJob> out;
  for (int i = 0; i < count; ++i) out.push_back(make(i));
  return out;
}

std::vector<PdfJob> concat(std::vector<PdfJob> a, const std::vector<PdfJob>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST(PendingJobs, ReplacementPriorityAndTrimming) {
  // 32 renders of distinct generations with thumbnails among them; none replaces another.
  const auto renders_and_thumbs = concat(many(29, [](int i) { return PdfJob(render(100 + i, 0)); }),
                                         {thumb(1, 1), thumb(1, 2), thumb(1, 3)});
  // 32 page-size jobs with no thumbnail or search, so the 33rd push drops the front, sizes(100),
  // and the expected run starts at sizes(101).
  const auto page_sizes_only = many(32, [](int i) { return PdfJob(sizes(100 + i)); });
  // 30 page sizes and two searches make 32, so the 33rd push drops search(7), the older search.
  const auto sizes_and_searches = concat(many(30, [](int i) { return PdfJob(sizes(100 + i)); }),
                                         {search(7), search(8)});

  // The cases rank the kinds: close first, then page sizes, renders, thumbnails and searches; jobs
  // of equal rank, and an open followed by a close, keep arrival order.
  const std::vector<Case> cases = {
      {"open removes everything waiting",
       {thumb(5, 3), render(5, 1), sizes(5), open(6)},
       {open(6)}},
      {"newer render of the same document wins",
       {render(5, 1), render(5, 2)},
       {render(5, 2)}},
      {"thumbnail replaces only its own page",
       {thumb(5, 1), thumb(5, 2), thumb(5, 1)},
       {thumb(5, 2), thumb(5, 1)}},
      {"close removes page work of its generation only",
       {render(7, 0), thumb(7, 1), sizes(7), search(7), render(8, 0), thumb(8, 1), sizes(8), search(8),
        close_doc(7)},
       {close_doc(7), sizes(8), render(8, 0), thumb(8, 1), search(8)}},
      {"open and close of one drain run in arrival order",
       {open(3), close_doc(3)},
       {open(3), close_doc(3)}},
      {"close keeps waiting opens and closes",
       {open(3), close_doc(2), close_doc(3)},
       {open(3), close_doc(2), close_doc(3)}},
      {"priorities without replacement",
       {search(1), thumb(1, 4), render(1, 0), sizes(1), thumb(1, 2), close_doc(0)},
       {close_doc(0), sizes(1), render(1, 0), thumb(1, 4), thumb(1, 2), search(1)}},
      {"replacement is per generation",
       {sizes(1), sizes(2), sizes(1), search(1), search(2)},
       {sizes(2), sizes(1), search(1), search(2)}},
      {"33rd job drops the newest thumbnail",
       concat(renders_and_thumbs, {render(99, 0)}),
       concat(concat(many(29, [](int i) { return PdfJob(render(100 + i, 0)); }), {render(99, 0)}),
              {thumb(1, 1), thumb(1, 2)})},
      {"33rd job without thumbnails or searches drops the front",
       concat(page_sizes_only, {render(99, 0)}),
       concat(many(31, [](int i) { return PdfJob(sizes(101 + i)); }), {render(99, 0)})},
      {"33rd job without thumbnails drops the oldest search",
       concat(sizes_and_searches, {render(99, 0)}),
       concat(concat(many(30, [](int i) { return PdfJob(sizes(100 + i)); }), {render(99, 0)}), {search(8)})},
      {"a new thumbnail past the limit is itself the one dropped",
       concat(renders_and_thumbs, {thumb(1, 9)}),
       concat(many(29, [](int i) { return PdfJob(render(100 + i, 0)); }),
              {thumb(1, 1), thumb(1, 2), thumb(1, 3)})},
      {"shutdown never waits in the list",
       {render(1, 0), job::Shutdown{}},
       {render(1, 0)}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh list per case, so no job carries over from the case before.
    PendingJobs pending;
    for (const PdfJob& job : c.pushed) {
      pending.push(job);
      // Checked after every push, not only at the end; an ASSERT here ends the whole test, not
      // just this case.
      ASSERT_LE(pending.size(), JOB_QUEUE_CAPACITY);
    }
    EXPECT_EQ(run_order(pending), texts(c.runs));
    EXPECT_TRUE(pending.empty());
  }
}
