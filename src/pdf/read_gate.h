#pragma once
// Where engine work on a document is stopped. Every document is loaded through the engine's
// data-availability interface, and the engine asks it whether a byte range "has arrived" before
// it reads the range. Answering no stops the engine cleanly: its parser takes the range as not
// there yet and gives up. Failing a read instead ends the process (the engine aborts when the
// copy of a stream it has checked fails).
//
// Each piece of engine work (one load, one job, one search step) is watched on its own. It is
// stopped once a job waits that makes it moot (a newer open, a close, the end of the worker) or
// once it has read its bound. From then on the engine is granted only a range that begins where a
// range granted to it began and is strictly shorter, however long ago that was and however much
// was read since (a load granted the whole file asks nothing more: its reads are where it is
// stopped, read_unasked). What it reads after the stop, stand-in bytes give (stopped()). The
// engine checks a stream's range (its length and a little more), reads on to the word `endstream`
// past any amount of white space and comments, each refill a question of its own, and only then
// copies the stream from the start of the range it checked: the copy is always shorter than its
// check, so it is always granted, and it is the one read whose refusal would end the process. A
// repair that goes on scanning the file asks for pieces at offsets it was not granted before, or
// asks again exactly what its earlier pass was granted, and ends at the first such question.
//
// Merging granted bytes into intervals would be simpler but does not stop a repair: the engine
// scans a damaged file over and over, each pass inside what the first one read (measured on a
// copy padded to 200 MB: answered 40-60 s after the stop, against milliseconds). Granting a
// range asked again as granted lets such a pass run to its end too (measured on a copy with a
// 2.1 GB hole in its first stream: a newer open waited 21-27 s).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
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

// The parser reads forward in refills, each beginning where the one before it ended and in one
// size: PARSER_REFILL_MAX, and this while a repair scans the file to rebuild a cross-reference
// (the cross-reference table is read in blocks of its own size, one after the other too).
inline constexpr uint64_t PARSER_BUFFER_MAX = 4096;

// Where the last read given to one engine load ended, its size, and how many bytes the reads that
// continued one another in that size came to, up to and with it (the read they continued not
// counted): where that load's parser steps next if it reads on, and how far its scan has read on.
struct ReadPlace {
  static constexpr uint64_t NOWHERE = ~uint64_t{0};
  uint64_t end = NOWHERE;
  uint64_t size = 0;
  uint64_t run = 0;
};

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

// Fills what a read gives once its work is stopped: a `)` every STAND_IN_PERIOD bytes from the
// read's start, line feeds between. The engine keeps no object it failed to parse and parses it
// again at every operator that names it, so the bytes must end a parse at its first word: `)` is a
// word by itself, never a number, and ends a name, a keyword and a literal string; a line feed ends
// a comment. Zeros are white space, through which the parse reads on to the next refusal, each
// time. The blanks keep a stream's data copied after the stop cheap to parse.
inline constexpr size_t STAND_IN_PERIOD = 16;
void fill_stopped_read(unsigned char* buffer, size_t size);

class ReadGate {
 public:
  explicit ReadGate(uint64_t file_length, SupersedingJobProbe probe = {}, ReadOnEnds read_on_ends = {});

  // A new piece of work: its own count, nothing granted yet, not stopped. The places of the loads
  // that read unasked are the loads' own, and stay.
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
  // A read of `size` bytes at `offset` that the engine did not ask about first, by the load whose
  // last given read was `last` (updated when this one is given): whether it is given. Until the
  // work is stopped, every read is. After the stop, three facts of the engine's parser decide,
  // without a look at the bytes:
  // - it reads forward in refills of its buffer's size (PARSER_REFILL_MAX; PARSER_BUFFER_MAX while
  //   a repair scans; less only at the file's end), each beginning where the one before it ended,
  //   and it retries a refused refill at the same place;
  // - it copies a stream's data from S only after reading at or past S (the check for `endstream`
  //   at S + length, the search for `endstream` and `endobj` from S, or the refill that holds the
  //   keyword line's end), so a copy never begins where a refill ended;
  // - a copy may begin where the copy before it ended, in its size: the parser keeps its buffer
  //   across objects, so a stream whose header lies in the data of the stream before it is checked
  //   in that buffer with no read. Then no read came between them, and every such copy after the
  //   first lies, with its end, in the one buffer: together they come to less than
  //   PARSER_BUFFER_MAX.
  // So a read is refused only when it continues the last one in a refill's size and the run of such
  // reads has come to more than PARSER_BUFFER_MAX (a scan's next step, or its retry, once the scan
  // has read on 4 KiB): any scan ends within a few reads, and no copy, whose failure ends the
  // process, is ever refused. The cross-reference table's blocks (20 bytes an entry) are given and
  // fail at their first entry of stand-in bytes.
  bool read_unasked(uint64_t offset, uint64_t size, ReadPlace& last);
  // The piece of work is stopped: what it reads from now on, stand-in bytes give
  // (fill_stopped_read), and nothing more is read from the file.
  bool stopped() const { return stopped_; }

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
  bool whole_file_asked_ = false;
};

}  // namespace pagix::pdf
