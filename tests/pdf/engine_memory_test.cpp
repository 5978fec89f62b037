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
  // Bound 10 above the floor, at least 2 jobs; the load took place at a reading of 100.
  const Case cases[] = {
      {"within the bound", 2, {{105, false}, {110, false}}},
      {"past the bound", 2, {{111, true}}},
      {"past the bound, too few jobs", 1, {{150, false}}},
      {"the UI let go of memory: counted from the new low", 2, {{60, false}, {71, true}}},
      {"a dip and back is no growth", 2, {{95, false}, {100, false}, {105, false}}},
      {"idle: a quarter of the bound", 2, {{102, false, true}, {103, true, true}, {103, false}}},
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
  growth.job_done();
  growth.job_done();
  ASSERT_TRUE(growth.due(200));
  growth.restart(120);  // another document: jobs and floor start over
  EXPECT_FALSE(growth.due(200));
  growth.job_done();
  growth.job_done();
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
  jobs(2);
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
