// When the worker loads a grown document afresh: readings of the shared heap against the
// lowest one since the last load.
#include <gtest/gtest.h>

#include <vector>

#include "pdf/engine_memory.h"

using namespace pagix::pdf;

TEST(EngineGrowth, DueOnlyPastTheBoundAboveTheLowestReadingAfterEnoughJobs) {
  struct Step {
    uint64_t reading;
    bool due;
    bool idle = false;
  };
  struct Case {
    const char* name;
    uint32_t jobs;
    std::vector<Step> steps;
  };
  // Bound 10 above the floor, at least 2 jobs in a quiet spell and 8 between jobs; the load took
  // place at a reading of 100.
  const uint32_t busy = 2 * ENGINE_GROWTH_BUSY_JOBS_FACTOR;
  const Case cases[] = {
      {"within the bound", busy, {{105, false}, {110, false}}},
      {"past the bound", busy, {{111, true}}},
      {"past the bound, too few jobs", busy - 1, {{150, false}}},
      {"the UI let go of memory: counted from the new low", busy, {{60, false}, {71, true}}},
      {"a dip and back is no growth", busy, {{95, false}, {100, false}, {105, false}}},
      {"idle: a quarter of the bound", 2, {{102, false, true}, {103, true, true}, {103, false}}},
      {"idle: enough jobs for a quiet spell only", 2, {{150, false}, {150, true, true}}},
      {"idle: too few jobs even for a quiet spell", 1, {{150, false, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineGrowth growth(10, 2);
    growth.restart(100);
    for (uint32_t i = 0; i < c.jobs; ++i) growth.job_done();
    for (const Step& step : c.steps) EXPECT_EQ(growth.due(step.reading, step.idle), step.due) << step.reading;
  }
  EngineGrowth growth(10, 2);
  growth.restart(100);
  for (uint32_t i = 0; i < busy; ++i) growth.job_done();
  ASSERT_TRUE(growth.due(200));
  growth.restart(120);  // another document: jobs and floor start over
  EXPECT_FALSE(growth.due(200));
  for (uint32_t i = 0; i < busy; ++i) growth.job_done();
  EXPECT_FALSE(growth.due(130));
  EXPECT_TRUE(growth.due(131));
}

// A fresh load that is due again soon freed too little: the bound doubles, to its ceiling; a
// load after some jobs keeps it, one after many halves it, down to the first bound; a new
// document starts from the first bound.
TEST(EngineGrowth, BoundDoublesWhenFreshLoadsComeTooSoon) {
  EngineGrowth growth(10, 2);
  growth.restart(100);
  const auto jobs = [&growth](uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) growth.job_done();
  };
  jobs(2);
  growth.reloaded(100);
  EXPECT_EQ(growth.bound(), 20u);
  jobs(2 * ENGINE_GROWTH_BUSY_JOBS_FACTOR);
  EXPECT_FALSE(growth.due(120));
  EXPECT_TRUE(growth.due(121));
  jobs(ENGINE_GROWTH_SOON_JOBS);
  growth.reloaded(100);
  EXPECT_EQ(growth.bound(), 20u);
  for (int i = 0; i < 40; ++i) growth.reloaded(100);
  EXPECT_EQ(growth.bound(), ENGINE_GROWTH_BOUND_MAX);
  jobs(ENGINE_GROWTH_LATE_JOBS);
  growth.reloaded(100);
  EXPECT_EQ(growth.bound(), ENGINE_GROWTH_BOUND_MAX / 2);
  for (int i = 0; i < 40; ++i) {
    jobs(ENGINE_GROWTH_LATE_JOBS);
    growth.reloaded(100);
  }
  EXPECT_EQ(growth.bound(), 10u);
  jobs(2);
  growth.reloaded(100);
  growth.restart(100);
  EXPECT_EQ(growth.bound(), 10u);
}

// Trims and fresh loads decided together: a quiet spell gets at most one of each, the fresh load
// first (and only past a quarter of the bound, for a document that can be loaded again); a
// trim only after work since the last one; between jobs only the full bound loads afresh.
TEST(MemoryPolicy, AQuietSpellGetsAtMostOneFreshLoadThenOneTrim) {
  enum Kind { Job, BusyJobs, Quiet, Between, Reloaded };  // BusyJobs: enough for a load between jobs
  struct Step {
    Kind kind;
    uint64_t reading = 100;
    Chore quiet = Chore::None;  // Quiet: the chore asked for
    bool due = false;           // Between: whether a fresh load is due
    bool reloadable = true;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Bound 8 (a quarter is 2), at least 2 jobs (8 between jobs); opened at a reading of 100.
  const Case cases[] = {
      {"nothing ran since the open: nothing to do", {{Quiet}}},
      {"work, no growth: one trim, then nothing",
       {{Job}, {Job}, {Quiet, 101, Chore::Trim}, {Quiet, 101}, {Job}, {Quiet, 101, Chore::Trim}}},
      {"grown past a quarter: a fresh load, then a trim, then nothing",
       {{Job}, {Job}, {Quiet, 103, Chore::FreshLoad}, {Reloaded, 100}, {Quiet, 100, Chore::Trim}, {Quiet, 100}}},
      {"still grown after its fresh load: no second one in the spell",
       {{Job}, {Job}, {Quiet, 103, Chore::FreshLoad}, {Reloaded, 100}, {Quiet, 110, Chore::Trim}, {Quiet, 110}}},
      {"grown, too few jobs yet: only the trim", {{Job}, {Quiet, 150, Chore::Trim}}},
      {"grown, cannot be loaded again: only the trim",
       {{Job}, {Job}, {Quiet, 150, Chore::Trim, false, false}, {Quiet, 150, Chore::None, false, false}}},
      {"between jobs only past the full bound, after more jobs",
       {{Job}, {Job}, {Between, 120}, {BusyJobs}, {Between, 103}, {Between, 108}, {Between, 109, Chore::None, true}}},
      {"a fresh load between jobs leaves the trim for the quiet spell",
       {{BusyJobs}, {Between, 120, Chore::None, true}, {Reloaded, 100}, {Quiet, 100, Chore::Trim}, {Quiet, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPolicy policy(EngineGrowth(8, 2));
    policy.document_opened(100);
    int index = 0;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(index++);
      switch (step.kind) {
        case Job: policy.job_done(); break;
        case BusyJobs:
          for (uint32_t i = 0; i < 2 * ENGINE_GROWTH_BUSY_JOBS_FACTOR; ++i) policy.job_done();
          break;
        case Quiet: EXPECT_EQ(policy.quiet_chore(step.reading, step.reloadable), step.quiet); break;
        case Between: EXPECT_EQ(policy.fresh_load_due(step.reading), step.due); break;
        case Reloaded: policy.reloaded(step.reading); break;
      }
    }
  }
}
