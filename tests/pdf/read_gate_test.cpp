// What the engine is granted: ranges inside the file, one at a time, until the piece of work
// is moot or has read its bound; after that only what it was granted before, and of a load that
// was granted the whole file, every read but a scan's step once the scan has read on 4 KiB.
#include "pdf/read_gate.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

using namespace pagix::pdf;

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kFile = 64 * kMiB;  // its bound is 1 GiB, the least any file gets

// One request of a script: may `size` bytes at `offset` be read?
struct Step {
  uint64_t offset;
  uint64_t size;
  bool granted;
};

}  // namespace

TEST(ReadGate, GrantsUntilStoppedThenOnlyWhatItGrantedBefore) {
  struct Case {
    const char* name;
    uint64_t file;
    uint64_t read_before;  // bytes read (granted and counted) before the script
    bool probe;            // a superseding job waits from the start of the script
    std::vector<Step> script;
    ReadVerdict verdict;
  };
  const Case cases[] = {
      {"inside the file", kFile, 0, false, {{0, 4096, true}, {kFile - 1, 1, true}, {kFile - 1, 2, false}, {kFile, 1, false}}, ReadVerdict::Whole},
      {"a repair's worth, 200 times a large file", 100 * kMiB, 200 * 100 * kMiB, false, {{5, 512, true}}, ReadVerdict::Whole},
      {"the bound of a small file is 1 GiB", 1024, 1024 * kMiB, false, {{5, 512, true}}, ReadVerdict::Whole},
      {"past the bound of a small file", 1024, 1024 * kMiB + 1, false, {{5, 512, false}}, ReadVerdict::Stopped},
      {"past 256 times a large file", 100 * kMiB, 256 * 100 * kMiB + 1, false, {{5, 512, false}}, ReadVerdict::Stopped},
      {"a waiting open stops it at once", kFile, 0, true, {{0, 512, false}, {0, 16, false}}, ReadVerdict::Stopped},
      {"an object of more than 1 GiB is refused alone", 3 * 1024 * kMiB, 0, false,
       {{100, 1024 * kMiB + 1, false}, {100, 512, true}, {200, 1024 * kMiB, true}}, ReadVerdict::RangeTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool waiting = false;
    ReadGate gate(c.file, [&waiting] { return waiting; });
    gate.count_read(c.read_before);
    waiting = c.probe;
    for (const Step& step : c.script) {
      EXPECT_EQ(gate.admit(step.offset, step.size), step.granted) << step.offset << "+" << step.size;
    }
    EXPECT_EQ(gate.verdict(), c.verdict);
    // The next piece of work starts afresh.
    waiting = false;
    gate.restart();
    EXPECT_TRUE(gate.admit(5, 512));
    EXPECT_EQ(gate.verdict(), ReadVerdict::Whole);
  }
}

// The engine checks a stream's range, reads on to `endstream` through any number of refills,
// then copies the stream from the start of the range it checked, and aborts if the copy is
// refused. The copy is always shorter than its check: once stopped, a range that starts where
// a granted one starts and is strictly shorter is granted, however much was read since. The
// same range asked again, as a repair's next pass over the same bytes asks it, is refused, and
// so is any range at another offset.
TEST(ReadGate, AStoppedPieceOfWorkStillGetsTheCopyOfEveryRangeItWasGranted) {
  bool waiting = false;
  ReadGate gate(kFile, [&waiting] { return waiting; });
  ASSERT_TRUE(gate.admit(1000, 5 * kMiB));        // a stream, long ago
  ASSERT_TRUE(gate.admit(8 * kMiB, 45 + 512));    // a small stream's check, long ago
  for (uint64_t i = 0; i < 1000; ++i) ASSERT_TRUE(gate.admit(10 * kMiB + i * 512, 512));
  ASSERT_TRUE(gate.admit(20 * kMiB, 3000));       // a small stream, just checked
  ASSERT_TRUE(gate.admit(30 * kMiB, 4096));       // a scan of the file, twice over
  ASSERT_TRUE(gate.admit(30 * kMiB + 4096, 4096));
  ASSERT_TRUE(gate.admit(30 * kMiB + 100, 4096));
  waiting = true;
  struct Probe {
    const char* name;
    uint64_t offset;
    uint64_t size;
    bool granted;
  };
  const Probe probes[] = {
      {"the stream checked long ago, asked again", 1000, 5 * kMiB, false},
      {"its copy, without the bytes checked beyond it", 1000, 5 * kMiB - 512, true},
      {"a copy one byte short of its check", 1000, 5 * kMiB - 1, true},
      {"running past its end", 1000, 5 * kMiB + 1, false},
      {"the small stream's copy, a thousand refills after its check", 8 * kMiB, 45, true},
      {"the small stream just checked, asked again", 20 * kMiB, 3000, false},
      {"the parser's latest read, asked again", 10 * kMiB + 999 * 512, 512, false},
      {"a parser read of long ago, asked again", 10 * kMiB, 512, false},
      {"a copy from where a read in between began", 10 * kMiB + 500 * 512, 44, true},
      {"the read after the last one", 10 * kMiB + 1000 * 512, 512, false},
      {"a read between two granted starts", 10 * kMiB + 100, 256, false},
      {"a repair's second pass, at either offset of its first", 30 * kMiB + 100, 4096, false},
      {"a shorter read where a pass read", 30 * kMiB + 4096, 4095, true},
      {"a third scan at offsets of its own", 30 * kMiB + 200, 4096, false},
      {"inside a stream, not at its start", 1000 + 4096, kMiB, false},
      {"a range never asked for", 40 * kMiB, 512, false},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(gate.admit(p.offset, p.size), p.granted);
  }
  EXPECT_EQ(gate.verdict(), ReadVerdict::Stopped);
  gate.restart();
  waiting = false;
  EXPECT_TRUE(gate.admit(40 * kMiB, 512));
  waiting = true;
  EXPECT_FALSE(gate.admit(10 * kMiB, 512)) << "what an earlier piece of work was granted";
}

// Bookkeeping has a bound too: a piece of work that gathers too many separate ranges is stopped
// as one that read too much.
TEST(ReadGate, TooManySeparateRangesStopThePieceOfWork) {
  ReadGate gate(kFile);
  for (size_t i = 0; i < GRANTED_RUNS_MAX; ++i) ASSERT_TRUE(gate.admit((i * 7) % kFile, 3));
  EXPECT_EQ(gate.verdict(), ReadVerdict::Whole);
  EXPECT_FALSE(gate.admit(kFile / 2 + 1, 3));
  EXPECT_FALSE(gate.admit(0, 3));  // asked again as granted
  EXPECT_TRUE(gate.admit(0, 2));   // a copy of it
  EXPECT_EQ(gate.verdict(), ReadVerdict::Stopped);
}

// A failed read is told before a stop, a stop before a refused object; the first error number
// is the one told.
TEST(ReadGate, ReadFailuresAreRecordedWithTheirReason) {
  ReadGate gate(4096 * kMiB - 1);
  EXPECT_FALSE(gate.admit(0, 2048 * kMiB));
  EXPECT_EQ(gate.verdict(), ReadVerdict::RangeTooLarge);
  gate.read_failed(0);
  EXPECT_EQ(gate.verdict(), ReadVerdict::FileShrank);
  gate.read_failed(EIO);
  gate.read_failed(ENOMEM);
  EXPECT_EQ(gate.verdict(), ReadVerdict::ReadFailed);
  EXPECT_EQ(gate.read_error(), EIO);
  gate.read_failed(0);
  EXPECT_EQ(gate.verdict(), ReadVerdict::ReadFailed);
  gate.restart();
  EXPECT_EQ(gate.verdict(), ReadVerdict::Whole);
  EXPECT_EQ(gate.read_error(), 0);
}

// The parser reads on in refills of 512 bytes through a token, or looking for the end of a stream
// whose length it could not take. Past a few MiB the gate looks ahead in the file: reading on
// that would go past READ_RANGE_MAX is one object too large, refused at once, and on every later
// piece of work without looking again. Other reading (a repair's scan) is not looked at.
TEST(ReadGate, ReadingOnPastTheBoundIsRefusedAsAnObjectTooLarge) {
  struct Case {
    const char* name;
    uint64_t piece;
    bool ends;              // the look ahead's answer
    uint64_t granted_to;    // where the reading on is first refused (0: never within the script)
    int lookaheads;         // how often the gate looked ahead, over both pieces of work
  };
  constexpr uint64_t kStart = 1000;
  constexpr uint64_t kAt = READ_ON_LOOKAHEAD_AT;
  const Case cases[] = {
      {"ends within the bound", 512, true, 0, 1},
      {"no end within the bound", 512, false, kStart + kAt - 512, 1},
      {"a repair's scan in larger pieces", 4096, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int lookaheads = 0;
    std::vector<std::pair<uint64_t, uint64_t>> asked;
    ReadGate gate(
        4 * 1024 * kMiB - 1, {},
        [&](uint64_t from, uint64_t to) {
          ++lookaheads;
          asked.emplace_back(from, to);
          return ReadOnEnd{c.ends ? ReadOnEnd::Within : ReadOnEnd::Past};
        });
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass);
      gate.restart();
      uint64_t refused_at = 0;
      for (uint64_t at = kStart; at < kStart + 2 * kAt; at += c.piece) {
        if (!gate.admit(at, c.piece)) {
          refused_at = at;
          break;
        }
      }
      EXPECT_EQ(refused_at, c.granted_to);
      EXPECT_EQ(gate.verdict(), c.granted_to != 0 ? ReadVerdict::RangeTooLarge : ReadVerdict::Whole);
      if (c.granted_to != 0) {
        EXPECT_FALSE(gate.admit(refused_at, c.piece)) << "the same refill again";
        EXPECT_TRUE(gate.admit(5, 512)) << "anything else";
      }
    }
    EXPECT_EQ(lookaheads, c.lookaheads);
    if (!asked.empty()) {
      // From where the reading on has got to, up to the bound from where it began.
      EXPECT_EQ(asked.front(), std::pair(kStart + kAt - 512, kStart + READ_RANGE_MAX));
    }
  }

  // A look ahead that gives way to a job stops the work; one that meets a failed read refuses the
  // reading on (the engine may not read through gigabytes to find out) and tells the failure.
  // Neither keeps an answer: the next piece of work looks again.
  const struct {
    const char* name;
    ReadOnEnd first_look;
    ReadVerdict first_verdict;
    int error;
  } interrupted[] = {
      {"a job came meanwhile", {ReadOnEnd::GaveWay}, ReadVerdict::Stopped, 0},
      {"a read failed", {ReadOnEnd::ReadFailed, EIO}, ReadVerdict::ReadFailed, EIO},
      {"the file ended early", {ReadOnEnd::ReadFailed, 0}, ReadVerdict::FileShrank, 0},
  };
  for (const auto& c : interrupted) {
    SCOPED_TRACE(c.name);
    int lookaheads = 0;
    ReadGate gate(4 * 1024 * kMiB - 1, {}, [&](uint64_t, uint64_t) {
      return ++lookaheads == 1 ? c.first_look : ReadOnEnd{ReadOnEnd::Past};
    });
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass);
      gate.restart();
      uint64_t at = 0;
      while (gate.admit(at, 512)) at += 512;
      EXPECT_EQ(at, READ_ON_LOOKAHEAD_AT - 512);
      EXPECT_EQ(gate.verdict(), pass == 0 ? c.first_verdict : ReadVerdict::RangeTooLarge);
      EXPECT_EQ(gate.read_error(), pass == 0 ? c.error : 0);
    }
    EXPECT_EQ(lookaheads, 2);
  }

  // Where the look ahead found an end that the parser does not take as one, the bound still holds.
  ReadGate gate(4 * 1024 * kMiB - 1, {}, [](uint64_t, uint64_t) { return ReadOnEnd{ReadOnEnd::Within}; });
  uint64_t at = 0;
  while (at <= READ_RANGE_MAX && gate.admit(at, 512)) at += 512;
  EXPECT_EQ(at, READ_RANGE_MAX);
  EXPECT_EQ(gate.verdict(), ReadVerdict::RangeTooLarge);
}

// Once a load was granted the whole file while it looked for a page, the engine asks nothing more
// for it: its reads are where the stop is made. The whole file granted at any other time is no
// grant of the whole file.
TEST(ReadGate, OnlyTheWholeFileAskedForWhileALoadLooksForAPageIsItsGrant) {
  for (bool looking_for_a_page : {false, true}) {
    SCOPED_TRACE(looking_for_a_page);
    ReadGate gate(kFile);
    gate.expect_whole_file(looking_for_a_page);
    EXPECT_TRUE(gate.admit(0, kFile));
    EXPECT_EQ(gate.grants_whole_file(0, kFile), looking_for_a_page);
    EXPECT_FALSE(gate.grants_whole_file(0, kFile - 1));
    gate.expect_whole_file(false);
    EXPECT_FALSE(gate.grants_whole_file(0, kFile));
  }
}

// The reads of a load granted the whole file. Until the stop every read is given. After it, a
// read is refused only when it continues the load's last given read (it begins where that one
// ended, as long), its size is a refill's (512 bytes, or 4,096 while a repair scans), and the
// reads that continued one another in that size, up to and with it, come to more than 4 KiB: a
// scan's next step, or its retry, once the scan has read on 4 KiB. Every other read is given,
// whatever its size or place, so that no copy of a stream's data is ever refused: the parser
// copies from S only after a read at or past S, or right where the copy before it ended, and such
// copies together fit in the one buffer that held their headers.
TEST(ReadGate, AStoppedLoadIsRefusedOnlyAScansStepPastFourKiB) {
  struct Read {
    uint64_t offset;
    uint64_t size;
    bool given;
  };
  struct Case {
    std::string name;
    std::vector<Read> before_stop;
    std::vector<Read> after_stop;
  };
  constexpr uint64_t kAt = 10 * kMiB;
  // `count` reads of `size` from `at`, one after the other.
  const auto scan = [](uint64_t at, uint64_t size, uint64_t count, bool given) {
    std::vector<Read> reads;
    for (uint64_t i = 0; i < count; ++i) reads.push_back({at + i * size, size, given});
    return reads;
  };
  const auto joined = [](std::vector<Read> a, const std::vector<Read>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  std::vector<Case> cases;
  for (uint64_t step : {PARSER_REFILL_MAX, PARSER_BUFFER_MAX}) {
    const std::string in = ", in steps of " + std::to_string(step);
    // The read a scan begins with, then the steps that come to 4 KiB after it (8 of 512, 1 of 4,096).
    const uint64_t steps = PARSER_BUFFER_MAX / step;
    const uint64_t next = kAt + (steps + 1) * step;
    cases.push_back({"steps given up to 4 KiB after the read they continue, the next refused and retried" + in,
                     {{kAt, step, true}},
                     joined(scan(kAt + step, step, steps, true), {{next, step, false}, {next, step, false}})});
    cases.push_back({"the steps before the stop counted too" + in, scan(kAt, step, steps, true),
                     {{kAt + steps * step, step, true}, {next, step, false}}});
    cases.push_back({"a scan stopped before its first read" + in, {},
                     joined(scan(kAt, step, steps + 1, true), {{next, step, false}})});
    // A read that does not continue the last one begins a run of its own.
    cases.push_back({"a jump elsewhere begins a new run" + in, scan(kAt, step, steps + 1, true),
                     joined(scan(20 * kMiB, step, steps + 1, true), {{20 * kMiB + (steps + 1) * step, step, false}})});
    cases.push_back({"a gap of one byte begins a new run" + in, scan(kAt, step, steps + 1, true),
                     joined(scan(next + 1, step, steps + 1, true), {{next + 1 + (steps + 1) * step, step, false}})});
    const uint64_t other = step == PARSER_REFILL_MAX ? PARSER_BUFFER_MAX : PARSER_REFILL_MAX;
    const uint64_t other_steps = PARSER_BUFFER_MAX / other;
    cases.push_back({"the next place in the other refill's size begins a new run" + in, scan(kAt, step, steps + 1, true),
                     joined(scan(next, other, other_steps + 1, true), {{next + (other_steps + 1) * other, other, false}})});
    // A stream's data from S, after the read that holds its keyword line's end or the check for
    // `endstream` at S + length: the copy of any size, a refill's too, also after a refused step.
    const std::vector<Read> past = scan(kAt, step, steps + 1, true);
    const uint64_t end = next;
    for (uint64_t copy : {uint64_t{1}, uint64_t{100}, PARSER_REFILL_MAX - 1, PARSER_REFILL_MAX, PARSER_REFILL_MAX + 1,
                          PARSER_BUFFER_MAX, uint64_t{20480}, 5 * kMiB}) {
      const std::string of = ", a copy of " + std::to_string(copy) + in;
      cases.push_back({"from inside the last refill" + of, past, {{end - step + 7, copy, true}}});
      cases.push_back({"from the last refill's end minus one (a lone CR)" + of, past, {{end - 1, copy, true}}});
      cases.push_back({"from the last refill's start" + of, past, {{end - step, copy, true}}});
      cases.push_back({"after the check at the data's end" + of, past,
                       {{end + copy, PARSER_REFILL_MAX, true}, {end, copy, true}}});
      cases.push_back({"after a refused step, from inside the last given refill" + of, past,
                       {{end, step, false}, {end - 3, copy, true}}});
      if (copy != step) {
        cases.push_back({"right after the last refill, in another size" + of, past, {{end, copy, true}, {end, copy, true}}});
        cases.push_back({"after a refused step, from where it was refused" + of, past,
                         {{end, step, false}, {end, copy, true}}});
      }
    }
  }
  // A stream whose header lies in the data of the one before it is checked in the parser's buffer
  // with no read, and copied right where that one's copy ended, as long: in every size, one such
  // copy after another, for as long as they fit in the buffer that held their headers.
  for (uint64_t copy : {uint64_t{56}, uint64_t{200}, PARSER_REFILL_MAX, uint64_t{1365}, uint64_t{2000}, PARSER_BUFFER_MAX}) {
    const uint64_t o = kAt + 60;
    const uint64_t chain = std::max<uint64_t>(2, std::min<uint64_t>(4, PARSER_BUFFER_MAX / copy));
    cases.push_back({"copies of " + std::to_string(copy) + " back to back after the stop, " + std::to_string(chain) + " of them",
                     {{kAt, PARSER_BUFFER_MAX, true}}, joined({{o, copy, true}}, scan(o + copy, copy, chain - 1, true))});
    cases.push_back({"copies of " + std::to_string(copy) + " back to back across the stop",
                     {{kAt, PARSER_BUFFER_MAX, true}, {o, copy, true}}, scan(o + copy, copy, chain - 1, true)});
  }
  // Continuing reads in no refill's size are given however long their run.
  for (uint64_t size : {uint64_t{1}, uint64_t{56}, PARSER_REFILL_MAX - 1, PARSER_REFILL_MAX + 1, PARSER_BUFFER_MAX - 1,
                        uint64_t{20480}}) {
    cases.push_back({"continuing reads of " + std::to_string(size), {{kAt, size, true}},
                     scan(kAt + size, size, 2 * PARSER_BUFFER_MAX / size + 2, true)});
  }
  // A read given after the stop is a place the scan steps on from.
  cases.push_back({"reading on from a read given after the stop", {{kAt, 512, true}},
                   joined(joined(scan(0, 4096, 2, true), {{8192, 4096, false}}),
                          joined(scan(20 * kMiB, 512, 9, true), {{20 * kMiB + 9 * 512, 512, false}}))});
  cases.push_back({"reading on up to the file's end, after a run past 4 KiB",
                   scan(kFile - 9 * 512 - 100, 512, 9, true), {{kFile - 100, 100, true}}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool waiting = false;
    ReadGate gate(kFile, [&waiting] { return waiting; });
    ReadPlace last;
    for (const Read& r : c.before_stop) ASSERT_TRUE(gate.read_unasked(r.offset, r.size, last)) << r.offset;
    EXPECT_FALSE(gate.stopped());
    waiting = true;
    for (const Read& r : c.after_stop) {
      EXPECT_EQ(gate.read_unasked(r.offset, r.size, last), r.given) << r.offset << "+" << r.size;
    }
    EXPECT_TRUE(gate.stopped());
    EXPECT_EQ(gate.verdict(), ReadVerdict::Stopped);
  }
}

// The run that is counted is the one of the load that reads: another load of the file reads on
// from where it was, however far the first has read on. The next piece of work, not stopped, reads
// from anywhere again, and reading past its bound stops it as a waiting job does, the run of the
// load's scan counted on from before.
TEST(ReadGate, TheRunCountedIsTheReadingLoadsOwn) {
  bool waiting = false;
  ReadGate gate(kFile, [&waiting] { return waiting; });
  ReadPlace plain;
  ReadPlace linearized;
  for (uint64_t i = 0; i < 9; ++i) ASSERT_TRUE(gate.read_unasked(i * 512, 512, linearized));
  // The plain load reads right where the linearized load's scan has got to.
  ASSERT_TRUE(gate.read_unasked(9 * 512, 512, plain));
  waiting = true;
  EXPECT_TRUE(gate.read_unasked(10 * 512, 512, plain)) << "the plain load's second step";
  EXPECT_FALSE(gate.read_unasked(9 * 512, 512, linearized)) << "the linearized load's ninth";
  for (uint64_t i = 11; i < 18; ++i) EXPECT_TRUE(gate.read_unasked(i * 512, 512, plain)) << i;
  EXPECT_FALSE(gate.read_unasked(18 * 512, 512, plain)) << "the plain load's ninth";
  waiting = false;
  gate.restart();
  EXPECT_FALSE(gate.stopped());
  EXPECT_TRUE(gate.read_unasked(18 * 512, 512, plain));
  EXPECT_TRUE(gate.read_unasked(19 * 512, 512, plain));
  EXPECT_EQ(gate.verdict(), ReadVerdict::Whole);
  gate.count_read(READ_BOUND_FILE_MULTIPLE * kFile + 1);
  EXPECT_FALSE(gate.read_unasked(20 * 512, 512, plain));
  EXPECT_TRUE(gate.read_unasked(20 * 512, 100, plain));
  EXPECT_EQ(gate.verdict(), ReadVerdict::Stopped);
}
