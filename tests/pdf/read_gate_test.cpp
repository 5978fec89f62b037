// What the engine is granted: ranges inside the file, one at a time, until the piece of work
// is moot or has read its bound; after that only what it was granted before.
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

namespace {

// The engine's reads of `file` through a gate that was granted the whole file, as its block reader
// makes them: asked first, then told what the file gave.
struct EngineReads {
  explicit EngineReads(const std::string& bytes)
      : file(bytes),
        gate(
            file.size(), [this] { return moot; }, {},
            [this](uint64_t offset, size_t count) -> std::optional<std::string> {
              ++looked;
              const uint64_t from = offset - std::min<uint64_t>(offset, count);
              return file.substr(from, offset - from);
            }) {}
  bool read(uint64_t offset, uint64_t size) {
    if (!gate.read_unasked(offset, size, file.size())) return false;
    gate.note_read(offset, size);
    return true;
  }
  std::string file;
  bool moot = false;
  int looked = 0;
  ReadGate gate;
};

}  // namespace

// Once a load was granted the whole file while it looked for a page, the engine asks nothing
// more for it: its reads are where the stop is made. After the stop, a read in no refill's size is
// given without a look (a stream's copy, or a read made once); a read in a refill's size is given
// when it begins right after the line end of a line holding the keyword `stream`, where the engine
// copies a stream's data (it aborts when that copy fails), or, asked again, where a refill along
// such a line was refused; every other read fails. The whole file granted at any other time is no
// grant of the whole file.
TEST(ReadGate, AfterTheWholeFileIsGrantedTheStopIsMadeWhereTheEngineReads) {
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

  // Each case: the bytes of the file just before the read, which begins at their end; whether a
  // refill's size is given there; whether it is when asked again after it was refused (the
  // parser's refill along the keyword's line, which leaves it there).
  struct Case {
    const char* name;
    std::string before;
    bool given;
    bool given_again = false;
  };
  const std::string object = "4 0 obj\n<< /Length 5 0 R >>";
  const Case cases[] = {
      {"after `stream` and LF", object + "\nstream\n", true},
      {"after `stream` and CR LF", object + "\nstream\r\n", true},
      {"after `stream` and a lone CR", object + "\nstream\r", true},
      {"after blanks that follow the keyword", object + "\nstream \t\n", true},
      {"after anything else the engine skips to the line end", object + "\nstream % made by hand\r\n", true},
      {"the keyword right after the dictionary", object + "stream\n", true},
      {"the keyword as the file's first line", "stream\n", true},
      {"a line longer than the look back, its start unseen", std::string(STREAM_LINE_LOOK_BACK_MAX, 'x') + "\n", true},
      {"after `endstream`", object + "\nstream\nBT ET\nendstream\n", false},
      {"after a word that only begins with the keyword", object + "\nstreams\n", false},
      {"after a line without it", object + "\nstream\nBT\n0 0 m\n", false},
      {"after the keyword on the line before", object + "\nstream\n\n", false},
      {"after LF then CR: the engine stops at the LF", object + "\nstream\n\r", false},
      {"inside a line", object + "\nstream\nBT", false},
      {"inside the keyword", object + "\nstrea", false},
      {"a long line from the file's start without it", std::string(STREAM_LINE_LOOK_BACK / 2, 'x') + "\n", false},
      {"the file's start", "", false},
      {"right after the keyword", object + "\nstream", false, true},
      {"after a blank that follows the keyword, before the line end", object + "\nstream ", false, true},
      {"inside a comment after the keyword", object + "\nstream % made by", false, true},
      {"on the file's first line, after the keyword", "stream  ", false, true},
      {"on a line whose keyword lies past the first look back",
       object + "\nstream" + std::string(4 * STREAM_LINE_LOOK_BACK, ' '), false, true},
      {"on a line after `endstream`", object + "\nstream\nBT ET\nendstream ", false},
      {"on a line after a word that only begins with the keyword", object + "\nstreams ", false},
      {"on a line longer than the look back, its start unseen", std::string(2 * STREAM_LINE_LOOK_BACK_MAX, 'x'), false},
      {"on a line whose keyword lies past the look back",
       object + "\nstream" + std::string(STREAM_LINE_LOOK_BACK_MAX, ' '), false},
      {"where the look back begins inside `endstream`",
       std::string(100, 'x') + "end" + "stream" + std::string(STREAM_LINE_LOOK_BACK_MAX - 6, ' '), false},
  };
  for (const Case& c : cases) {
    for (uint64_t refill : {PARSER_REFILL_MAX, PARSER_BUFFER_MAX}) {
      SCOPED_TRACE(std::string(c.name) + ", refills of " + std::to_string(refill));
      EngineReads engine(c.before + std::string(8192, 'D'));
      const uint64_t at = c.before.size();
      // Before the stop every read is given, and nothing is looked at.
      EXPECT_TRUE(engine.read(at, refill));
      EXPECT_TRUE(engine.read(at + refill, refill));
      EXPECT_EQ(engine.looked, 0);
      engine.moot = true;
      // A copy of a stream, or a read made once: given however it lies, without a look.
      EXPECT_TRUE(engine.read(at + 1000, 100));
      EXPECT_TRUE(engine.read(at, refill - 1));
      EXPECT_EQ(engine.looked, 0);
      EXPECT_EQ(engine.read(at, refill), c.given);
      EXPECT_EQ(engine.read(at, refill), c.given || c.given_again) << "asked again";
      // The refill that reads on from a given one: the data, never a line end.
      EXPECT_FALSE(engine.read(at + refill, refill));
      EXPECT_EQ(engine.gate.verdict(), ReadVerdict::Stopped);
      // The next piece of work reads again from anywhere, until it is stopped in turn.
      engine.moot = false;
      engine.gate.restart();
      EXPECT_TRUE(engine.read(at + refill, refill));
      EXPECT_EQ(engine.gate.verdict(), ReadVerdict::Whole);
    }
  }

  // Bytes the file cannot give now may be the keyword's line: the read is given (it then fails
  // by itself, and tells why).
  ReadGate gate(kFile, [] { return true; }, {}, [](uint64_t, size_t) { return std::optional<std::string>(); });
  EXPECT_TRUE(gate.read_unasked(4096, 512, kFile));
  EXPECT_EQ(gate.verdict(), ReadVerdict::Stopped);
}

// After the stop, the parser reading on in its buffer's size (a search through a stream's data, a
// scan) fails at its first refill, after a line holding the keyword too, while the copy of a stream
// of any size is given where the parser takes its data to begin: right after the keyword's line,
// where a refill on the way there failed, or at the CR before the refill that looked for its LF.
// A read up to the file's end is a refill too.
TEST(ReadGate, AStoppedParserReadsOnNowhereAndEveryCopyIsGiven) {
  // A read of the script: its offset and size, and whether it is given.
  struct Read {
    uint64_t offset;
    uint64_t size;
    bool given;
  };
  struct Case {
    const char* name;
    std::string file;
    std::vector<Read> before_stop;
    std::vector<Read> after_stop;
  };
  const std::string head = "4 0 obj\n<< /Length 12 >>\nstream";
  const std::string data = "BT 0 0 m ET\n";
  const std::string end = "endstream\nendobj\n";
  const uint64_t keyword_end = head.size();
  // The data's start after `line_end`, which ends `blanks` blanks after the keyword.
  const auto data_at = [&](size_t blanks, const std::string& line_end) { return keyword_end + blanks + line_end.size(); };
  const auto with_line = [&](size_t blanks, const std::string& line_end) {
    return head + std::string(blanks, ' ') + line_end + data + end + std::string(8192, ' ');
  };
  std::string lines;  // a stream's data of lines that hold the word, 16 bytes each
  while (lines.size() < 16384) lines += "% stream 123456\n";
  const uint64_t lines_at = keyword_end + 1;
  const std::string searched = head + "\n" + lines + end + std::string(4096, ' ');
  const Case cases[] = {
      {"blanks past the look back: the refill along them refused, the copy from there given in any size",
       with_line(600, "\n"),
       {{0, 512, true}},
       {{512, 512, false}, {512, data_at(600, "\n") + data.size() - 512, true}, {512, 512, true}, {1024, 512, false}}},
      {"the copy from where the line ends, in a refill's size",
       with_line(600, "\n"),
       {{0, 512, true}},
       {{data_at(600, "\n"), 512, true}}},
      {"the line end the last byte of a refill: the parser reading on from it fails, and is no copy",
       with_line(1024 - keyword_end - 1, "\n"),
       {{0, 512, true}, {512, 512, true}},
       {{1024, 512, false}, {1024, 512, false}, {1024, data.size(), true}}},
      {"a lone CR the last byte of a refill: the refill that looks for its LF fails, the copy from the CR is given",
       with_line(512 - keyword_end - 1, "\r"),
       {{0, 512, true}},
       {{512, 512, false}, {511, 512, true}, {511, data.size() + 1, true}}},
      {"a line as long without the keyword: no refill along it, asked again either",
       "4 0 obj\n<< /Length 12 >>\n%" + std::string(1200, 'x') + "\n" + std::string(4096, ' '),
       {{0, 512, true}},
       {{512, 512, false}, {512, 512, false}}},
      {"`endstream` cut by a refill's end is not the keyword",
       std::string(512 - 3, 'x') + "\nendstream" + std::string(600, ' ') + "\n" + std::string(4096, ' '),
       {{0, 512, true}},
       {{512, 512, false}, {512, 512, false}}},
      {"a search through lines that hold the word: each refill after such a line's end",
       searched,
       {{lines_at, 512, true}, {lines_at + 512, 512, true}},
       {{lines_at + 1024, 512, false}, {lines_at + 1024, 512, false}, {lines_at + 1024, 100, true}}},
      {"the same in the repair's refills",
       searched,
       {{lines_at, 4096, true}},
       {{lines_at + 4096, 4096, false}, {lines_at + 4096, 4096, false}, {lines_at + 4096, 512, true}}},
      {"a search that begins at the data's start, then reads on",
       searched,
       {},
       {{lines_at, 512, true}, {lines_at + 512, 512, false}}},
      {"a read up to the file's end reads on as a refill does",
       searched,
       {{searched.size() - 4096 - 100, 4096, true}},
       {{searched.size() - 100, 100, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineReads engine(c.file);
    for (const Read& r : c.before_stop) EXPECT_TRUE(engine.read(r.offset, r.size)) << r.offset;
    engine.moot = true;
    for (const Read& r : c.after_stop) EXPECT_EQ(engine.read(r.offset, r.size), r.given) << r.offset << " " << r.size;
    EXPECT_EQ(engine.gate.verdict(), ReadVerdict::Stopped);
  }
}

// The engine may ask again where a read failed: along a keyword's line that runs on through a hole,
// it would be given a refill further at each turn. A stopped piece of work keeps only
// STREAM_LINE_CUTS_MAX places where such refills failed; the next piece of work forgets them, and
// where the stopped one read last.
TEST(ReadGate, RefusedRefillsAlongAKeywordsLineAreGivenAgainOnlySoOften) {
  const std::string file = "4 0 obj\n<< /Length 12 >>\nstream" + std::string(STREAM_LINE_LOOK_BACK_MAX / 2, ' ') + "\nBT 0 0 m ET\n";
  EngineReads engine(file);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_TRUE(engine.read(0, 512));
    engine.moot = true;
    uint64_t at = 512;
    for (size_t cut = 0; cut < STREAM_LINE_CUTS_MAX; ++cut, at += 512) {
      EXPECT_FALSE(engine.read(at, 512));
      EXPECT_TRUE(engine.read(at, 512)) << "asked again";
    }
    EXPECT_FALSE(engine.read(at, 512));
    EXPECT_FALSE(engine.read(at, 512)) << "asked again past the bound";
    EXPECT_TRUE(engine.read(at, 12)) << "a copy from there";
    engine.moot = false;
    engine.gate.restart();
    EXPECT_TRUE(engine.read(0, 512));
    EXPECT_TRUE(engine.read(512, 512)) << "forgotten";
    engine.gate.restart();
  }
  // A refill that goes on from the last read of the stopped work, as a search would, is judged
  // afresh: right after a line that holds the keyword, it may be a copy.
  EngineReads search("4 0 obj\n<< /Length 12 >>\nstream\n" + std::string(600, 'x') + "\n% stream\n" +
                     std::string(4096, ' '));
  const uint64_t line_end = search.file.find("% stream\n") + 9;
  EXPECT_TRUE(search.read(line_end - 512, 512));
  search.moot = true;
  EXPECT_FALSE(search.read(line_end, 512)) << "reading on";
  search.gate.restart();
  EXPECT_TRUE(search.read(line_end, 512));
  EXPECT_EQ(search.gate.verdict(), ReadVerdict::Stopped);
}
