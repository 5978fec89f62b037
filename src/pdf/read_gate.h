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
#include <unordered_set>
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
// whatever follows the keyword up to the line end; a file holds at most a few blanks there, and
// the gate looks further back, up to STREAM_LINE_LOOK_BACK_MAX, only when these bytes hold no line
// end.
inline constexpr size_t STREAM_LINE_LOOK_BACK = 256;
inline constexpr size_t STREAM_LINE_LOOK_BACK_MAX = size_t{64} << 10;
// Where a read lies against a line that holds the keyword `stream` as a word of its own, judged
// from `before`, the bytes just before it (`from_file_start`: they begin at the file's start).
enum class StreamKeywordLine {
  None,
  // Right after the line's end (LF, CR LF or a lone CR): the engine copies a stream's data from
  // there. A line longer than what `before` holds is taken as one that may hold the keyword.
  Ended,
  // On the line, after the keyword: the parser refills its buffer there on its way to the line
  // end. The keyword must be in `before`, as a word that begins there.
  Inside,
};
StreamKeywordLine stream_keyword_line_before(std::string_view before, bool from_file_start);

// The sizes the engine's parser refills its buffer in: 512 bytes, and 4 KiB while it rebuilds a
// cross-reference from a scan; near the file's end, whatever is left. It copies a stream's data in
// one read of the stream's length, which always ends before the file's end.
inline constexpr uint64_t PARSER_BUFFER_MAX = 4096;
inline constexpr bool parser_refill_size(uint64_t size) { return size == PARSER_REFILL_MAX || size == PARSER_BUFFER_MAX; }
// How many places a stopped piece of work keeps where its refills along keywords' lines were
// refused. The engine may ask again where a read failed, and be given it there: the bound keeps
// a line running on through a hole or a crafted stream from feeding a scan.
inline constexpr size_t STREAM_LINE_CUTS_MAX = 32;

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
  // A read of `size` bytes at `offset` that the engine did not ask about first, in a load that is
  // told the file ends at `end`: whether the file may give it. Once the work is stopped, every read
  // the engine may copy a stream with is given, for it aborts when that copy fails, and enough of
  // the rest fail that a scan ends within a few reads (the parser takes a failed read for the
  // file's end, which it meets without harm):
  // - a read in no refill's size (parser_refill_size, or up to `end`) is a copy or a read made
  //   once, never a step of a scan: given without looking;
  // - a read in a refill's size is a stream's copy too when the stream is exactly that long; it is
  //   given where such a copy begins: right after a stream keyword's line, unless it begins where
  //   the read before it ended and is as long (the parser reading on, a search through a stream's
  //   data or a scan, which a copy never is); or where a refill along such a line was refused (the
  //   parser then takes the data to begin there, or at the CR before, when it looked for an LF
  //   after one);
  // - every other refill fails.
  bool read_unasked(uint64_t offset, uint64_t size, uint64_t end);
  // A read that read_unasked let through and the file gave.
  void note_read(uint64_t offset, uint64_t size);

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
  // Where the last read the file gave this piece of work ended, and its size.
  uint64_t last_end_ = NOWHERE;
  uint64_t last_size_ = 0;
  // Where refills along keywords' lines refused since the stop left the parser.
  std::unordered_set<uint64_t> cuts_;
  // The bytes before `offset` up to the start of their line, as far as STREAM_LINE_LOOK_BACK_MAX.
  std::optional<std::string> line_before(uint64_t offset) const;
  bool whole_file_asked_ = false;
};

}  // namespace pagix::pdf
