#pragma once
// Where engine work on a document is stopped. Every document is loaded through the engine's
// data-availability interface, and the engine asks it whether a byte range "has arrived" before
// it reads the range. Answering no stops the engine cleanly: its parser takes the range as not
// there yet and gives up. Failing a read instead ends the process (the engine aborts when the
// copy of a stream it has checked fails).
//
// Each piece of engine work (one load, one job, one search step) is watched on its own. It is
// stopped once a job waits that makes it moot (a newer open, a close, the end of the worker) or
// once it has read its bound. From then on it is granted only a range that begins where a range
// granted to it began and is strictly shorter, however long ago that was and however much was
// read since; nothing else. The engine checks a stream's range (its length and a little more),
// reads on to the word `endstream` past any amount of white space and comments, each refill a
// question of its own, and only then copies the stream from the start of the range it checked:
// the copy is always shorter than its check, so it is always granted, and it is the one read
// whose refusal would end the process. A repair that goes on scanning the file asks for pieces
// at offsets it was not granted before, or asks again exactly what its earlier pass was
// granted, and ends at the first such question.
//
// Merging granted bytes into intervals would be simpler but does not stop a repair: the engine
// scans a damaged file over and over, each pass inside what the first one read (measured on a
// copy padded to 200 MB: answered 40-60 s after the stop, against milliseconds). Granting a
// range asked again as granted lets such a pass run to its end too (measured on a copy with a
// 2.1 GB hole in its first stream: a newer open waited 21-27 s).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <utility>

#include "pdf/channel.h"
#include "pdf/messages.h"
#include "pdf/pending_jobs.h"

namespace pagix::pdf {

// What one piece of work may read before it is stopped: at least READ_BOUND_MIN, and this
// multiple of the file. Measured through the counting block reader on every sample document and
// on damaged copies: a healthy open and first page read 0.2-2 times the file; the engine's repair
// of a damaged file reads it 54 times (a comment line after the header, a wrong or huge
// startxref, the last bytes cut, zeros or random bytes appended), 58 times with a large hole
// padded in, 73 with LF turned into CR LF, and up to about 105 times for startxref moved by a
// few bytes on other files. The bound only has to catch reading without end, never a repair.
inline constexpr uint64_t READ_BOUND_FILE_MULTIPLE = 256;
inline constexpr uint64_t READ_BOUND_MIN = uint64_t{1} << 30;

// The largest single range the engine is granted. It copies a stream into one allocation and
// aborts when that fails, which it does for 2 GiB or more (measured: a stream of 2 GiB - 1 MiB
// opens, one of 2 GiB aborts). No real page holds a stream of this size.
inline constexpr uint64_t READ_RANGE_MAX = uint64_t{1} << 30;

// The parser's own refills as it reads on through a token, or looks for the end of a stream
// whose length it could not take (a length past 2 GiB reads as negative): pieces of at most this
// size, one after the other. Measured: 512 bytes, where a repair scans in pieces of 4 KiB.
inline constexpr uint64_t PARSER_REFILL_MAX = 512;
// How far such reading on goes before the gate looks ahead in the file for where it ends. A
// search through 2 GB for the end of one stream took 27 s and was made again by every job on
// the page; reading on through more than READ_RANGE_MAX is reading one object too large, and
// the look ahead tells so at once.
inline constexpr uint64_t READ_ON_LOOKAHEAD_AT = uint64_t{8} << 20;

// What the look ahead found of the parser's reading on from `from` up to `to`.
struct ReadOnEnd {
  enum Kind {
    Within,     // the words `endstream` and `endobj` both come first, or the file ends first
    Past,       // not both come before `to`, nor the file's end
    GaveWay,    // a job came meanwhile that makes the work moot
    ReadFailed  // the file gave an error: nothing is known of where it ends
  };
  Kind kind;
  int error = 0;  // the errno of a failed read
};
using ReadOnEnds = std::function<ReadOnEnd(uint64_t from, uint64_t to)>;

// Up to `count` bytes of the file that end at `offset` (fewer at its start); nothing when the file
// cannot give them.
using BytesBefore = std::function<std::optional<std::string>(uint64_t offset, size_t count)>;
// How far back the gate looks for the keyword on the line before a read. The engine skips
// whatever follows the keyword up to the line end; a file holds at most a few blanks there.
inline constexpr size_t STREAM_LINE_LOOK_BACK = 256;
// Where a read lies against a line that holds the keyword `stream` as a word of its own, judged
// from `before`, the bytes just before it (`from_file_start`: they begin at the file's start).
enum class StreamKeywordLine {
  None,
  // Right after the line's end (LF, CR LF or a lone CR): the engine copies a stream's data from
  // there. A line longer than what `before` holds is taken as one that may hold the keyword.
  Ended,
  // On the line, after the keyword: the parser refills its buffer there on its way to the line
  // end, and if that failed, it would copy the data from one byte early. The keyword must be in
  // `before`.
  Inside,
};
StreamKeywordLine stream_keyword_line_before(std::string_view before, bool from_file_start);

// The largest refill of the engine's parser: its buffer while it rebuilds a cross-reference from
// a scan (512 bytes otherwise). A larger read is a stream's copy, which the parser never reads on
// from.
inline constexpr uint64_t PARSER_BUFFER_MAX = 4096;
// How many reads along stream keywords' lines one stopped piece of work is given. A real writer
// puts a line end right after the keyword, so the parser needs one refill there at most; a line
// that runs on through a hole or a crafted stream's data must not keep the work going. A walk cut
// short leaves the parser with the copy's start where the refused read began, and the copy from
// there is given instead.
inline constexpr uint32_t STREAM_LINE_WALK_MAX = 32;

// How many runs of granted ranges one piece of work may gather before it is stopped as one past
// its bound: some 30 MB of bookkeeping. Measured: the repairs of damaged copies of the samples
// gather about 2000 (a copy of tracemonkey.pdf padded to 200 MB too), a healthy open some tens.
inline constexpr size_t GRANTED_RUNS_MAX = size_t{1} << 20;

// True while a job waits that makes the running engine work moot.
using SupersedingJobProbe = std::function<bool()>;

// Jobs that end whatever the engine is doing for the document: a newer open, a close, the end.
bool supersedes_running_work(const PdfJob& job);

// Looks at the job channel itself (a job sent while the engine runs waits there, not in the
// pending list) and at the pending list. Both must outlive the probe; called on the worker only.
SupersedingJobProbe superseding_job_probe(const JobReceiver& jobs, const PendingJobs& pending);
// The same for any job at all.
SupersedingJobProbe waiting_job_probe(const JobReceiver& jobs, const PendingJobs& pending);

// What became of one piece of work's reading, from the least to the most to tell.
enum class ReadVerdict {
  Whole,          // everything it asked for was granted and read
  RangeTooLarge,  // one object was refused for its size; the rest was read
  Stopped,        // moot, or past its bound: what the engine made of the file is not to be trusted
  FileShrank,     // the file ended early; zeros stood in for the rest
  ReadFailed,     // the file gave an error; zeros stood in for what could not be read
};

inline constexpr const char* MSG_CANNOT_OPEN = "PDF를 열 수 없습니다: ";
inline constexpr const char* MSG_FORMAT_ERROR = "손상되었거나 지원하지 않는 PDF 형식입니다.";

// What a piece of work's reading leaves to tell, worded once for every kind of work.
struct ReadFailure {
  FailureCause cause;
  std::string reason;  // for the "{}" of a job's failure text
};

// Nothing when the work read all it asked for.
std::optional<ReadFailure> read_failure(ReadVerdict verdict, int read_error);

// The refusal of an open whose reading went wrong: a stopped open reads as a damaged file (the
// engine read on without end, or nobody waits for the answer), any other as "cannot open".
std::string open_refusal_text(const ReadFailure& failure);

class ReadGate {
 public:
  explicit ReadGate(uint64_t file_length, SupersedingJobProbe probe = {}, ReadOnEnds read_on_ends = {},
                    BytesBefore bytes_before = {});

  // A new piece of work: its own count, nothing granted yet, nothing refused.
  void restart();
  // The engine asks whether `size` bytes at `offset` may be read.
  bool admit(uint64_t offset, uint64_t size);
  // `size` bytes were read through the block reader.
  void count_read(uint64_t size);
  // A block could not be read whole: the error number, or 0 when the file ended early.
  void read_failed(int error);

  // A job waits that makes the piece of work moot (the look ahead asks it as it goes).
  bool moot() const { return probe_ && probe_(); }

  // The engine's linearized load asks for the whole file at once when it looks for a page that
  // its main cross-reference section should give and that section did not load; granted, it
  // rebuilds the section from a scan of the file, and from then on it takes every range of that
  // load as there and asks nothing more. So the stop is made where it reads instead
  // (read_unasked), for as long as that load is in place; the load keeps the grant itself.
  // `asked`: such a question may come now.
  void expect_whole_file(bool asked) { whole_file_asked_ = asked; }
  // The range just granted is the whole file, asked for while such a question may come.
  bool grants_whole_file(uint64_t offset, uint64_t size) const {
    return whole_file_asked_ && offset == 0 && size == file_length_;
  }
  // A read of `size` bytes at `offset` that the engine did not ask about first: whether the file
  // may give it. Once the work is stopped, only the reads the engine copies a stream with are
  // given, and those it makes on its way to that copy's start, for it aborts when the copy fails:
  // - a read on a stream keyword's line after the keyword, however long the line (the parser's
  //   refills on its way to the line end, whose failure would make the copy begin early, on bytes
  //   that end no line), and the one that looks for an LF after a CR that ended a refill. When it
  //   goes on from the parser's own reads, they tell (note_read): their line holds the keyword,
  //   and they are no stream's data (they did not begin right after a keyword's line, nor pass the
  //   end of one). Else the bytes before it tell. Up to STREAM_LINE_WALK_MAX such reads;
  // - a read that begins right after the line end of such a line, where the engine copies the data
  //   from, wherever the read before it ended; unless it begins where the read before it ended and
  //   is as long: that is the parser reading on, which a copy never is;
  // - a read at the start that a refused walk left the parser with.
  // Every other read fails (the parser takes it for the file's end, which it meets without harm):
  // reading on through a stream's data, a scan, a jump to where a stream ends, a refill after a
  // copy. So a scan ends at its first read after the stop, or within STREAM_LINE_WALK_MAX reads
  // along what looks like a keyword's line, whatever the layout of the file. What it looks at: the
  // bytes just before the read (STREAM_LINE_LOOK_BACK), and once for a chain of the parser's reads
  // those before its start; none when the chain it goes on from tells.
  bool read_unasked(uint64_t offset, uint64_t size);
  // The bytes of a read that read_unasked let through and the file gave: what the parser now
  // holds of the line it reads.
  void note_read(uint64_t offset, std::string_view bytes);

  ReadVerdict verdict() const { return verdict_; }
  // The errno of a failed read (ReadVerdict::ReadFailed).
  int read_error() const { return read_error_; }

 private:
  bool granted_before(uint64_t offset, uint64_t size) const;
  // Whether the question reads on past where the parser may (one object over READ_RANGE_MAX),
  // as the look ahead found it when it had to look.
  ReadOnEnd::Kind reads_on(uint64_t offset, uint64_t size);
  void stop();
  void remember(uint64_t offset, uint64_t size);
  void set_verdict(ReadVerdict verdict);

  uint64_t file_length_;
  uint64_t limit_;
  uint64_t read_ = 0;
  bool stopped_ = false;
  ReadVerdict verdict_ = ReadVerdict::Whole;
  int read_error_ = 0;
  SupersedingJobProbe probe_;
  // Every range granted in this piece of work. The parser reads on from where it was in pieces
  // of one size, so consecutive grants are kept as one run: `count` ranges of `size` bytes, one
  // after the other from `start`.
  struct Run {
    uint64_t start;
    uint64_t size;
    uint64_t count;
  };
  std::vector<Run> runs_;
  // For each block of the file, the runs that grant a range starting in it.
  std::unordered_map<uint64_t, std::vector<uint32_t>> runs_by_block_;
  ReadOnEnds read_on_ends_;
  // Whether the parser's reading on from these offsets ends within READ_RANGE_MAX, looked
  // ahead once for this file and kept across pieces of work: the engine keeps no object it
  // could not read, and parses it again on every job that needs it. A look that gave way or
  // met a failed read keeps nothing: the next piece of work looks again.
  std::unordered_map<uint64_t, bool> read_on_within_bound_;
  BytesBefore bytes_before_;
  static constexpr uint64_t NOWHERE = ~uint64_t{0};
  // The reads of this piece of work that went on one from the other, each beginning where the one
  // before it ended, and the line they end on: the parser's refills through that line.
  struct ReadChain {
    uint64_t start = NOWHERE;
    uint64_t end = NOWHERE;
    uint64_t last_size = 0;
    // The chain's bytes were looked at (reads of a stream's copy are not).
    bool followed = false;
    // The line's start lies inside the chain (else it may lie before the chain's start).
    bool line_began = false;
    // The keyword stands on the chain's part of the line.
    bool keyword = false;
    // The chain ends with a CR: the line is the one that CR ends, and the parser looks at the
    // next byte for an LF.
    bool cr_end = false;
    // A line holding the keyword ended inside the chain: the parser reads on through a stream's
    // data there (a search for its end), whatever its lines hold.
    bool in_data = false;
    // The line's last bytes, for a keyword cut by a read's end.
    std::string tail;
    // What the bytes before the chain's start are, once looked at: the keyword's line, which the
    // chain goes on with; the end of such a line (the chain is a stream's data); anything else.
    enum { Unknown, OnKeywordLine, AfterKeywordLine, Elsewhere } before_start = Unknown;
  };
  ReadChain chain_;
  // Whether the parser's position at the chain's end is on a stream keyword's line, after the
  // keyword.
  bool chain_ends_on_keyword_line();
  // Reads given along keywords' lines since the stop.
  uint32_t walked_ = 0;
  // Where the copy of a stream begins when its walk was refused (NOWHERE: none was).
  uint64_t walk_cut_at_ = NOWHERE;
  bool whole_file_asked_ = false;
};

}  // namespace pagix::pdf
