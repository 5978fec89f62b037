// Fonts that documents name but do not embed: which fontconfig request a face becomes, which
// installed face answers it, and what the real engine draws with and without the hook.
#include "pdf/system_fonts.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "pdf/channel.h"
#include "pdf/engine.h"
#include "pdf/job_handlers.h"
#include "pdf/pdf_client.h"
#include "test_documents.h"

namespace pagix::pdf {
void PrintTo(const FontQuery& query, std::ostream* out) {
  *out << "{" << query.face << ", " << query.generic << ", " << query.lang << "}";
}
}  // namespace pagix::pdf

namespace fs = std::filesystem;
using namespace pagix::pdf;
namespace docs = pagix::testdocs;

namespace {

constexpr int HANGEUL = pagix::pdfium::FXFONT_HANGEUL_CHARSET;
constexpr int ROMAN = pagix::pdfium::FXFONT_FF_ROMAN;

TEST(FontQuery, CharsetAndFaceGiveFamilyAndLanguage) {
  struct Case {
    int charset;
    const char* face;
    int pitch_family;
    std::optional<FontQuery> expected;
  };
  const Case cases[] = {
      {HANGEUL, "Dotum", 0, FontQuery{"Dotum", "sans-serif", "ko"}},
      {HANGEUL, "Gulim", 0, FontQuery{"Gulim", "sans-serif", "ko"}},
      {HANGEUL, "Malgun Gothic", 0, FontQuery{"Malgun Gothic", "sans-serif", "ko"}},
      {HANGEUL, "Batang", 0, FontQuery{"Batang", "serif", "ko"}},
      {HANGEUL, "GungsuhChe", 0, FontQuery{"GungsuhChe", "serif", "ko"}},
      {HANGEUL, "HYSMyeongJo-Medium", 0, FontQuery{"HYSMyeongJo-Medium", "serif", "ko"}},
      {HANGEUL, "HYGoThic-Medium", ROMAN, FontQuery{"HYGoThic-Medium", "sans-serif", "ko"}},  // the name wins
      {HANGEUL, "Dotum,Bold", 0, FontQuery{"Dotum", "sans-serif", "ko"}},
      {HANGEUL, "Unknown", 0, FontQuery{"Unknown", "sans-serif", "ko"}},
      {HANGEUL, "Unknown", ROMAN, FontQuery{"Unknown", "serif", "ko"}},  // no hint in the name: the flags
      {HANGEUL, "", 0, FontQuery{"", "sans-serif", "ko"}},
      {128, "MS Mincho", 0, FontQuery{"MS Mincho", "serif", "ja"}},
      {128, "HeiseiMin-W3", 0, FontQuery{"HeiseiMin-W3", "serif", "ja"}},
      {128, "HeiseiKakuGo-W5", 0, FontQuery{"HeiseiKakuGo-W5", "sans-serif", "ja"}},
      {134, "SimSun", 0, FontQuery{"SimSun", "serif", "zh-cn"}},
      {134, "SimHei", 0, FontQuery{"SimHei", "sans-serif", "zh-cn"}},
      {136, "MingLiU", 0, FontQuery{"MingLiU", "serif", "zh-tw"}},
      // Latin, symbol and the other charsets stay with the engine's own mapping.
      {0, "Dotum", 0, std::nullopt},
      {1, "Batang", 0, std::nullopt},
      {2, "Symbol", 0, std::nullopt},
      {130, "Dotum", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.charset) + " " + c.face + " " + std::to_string(c.pitch_family));
    EXPECT_EQ(font_query(c.charset, c.face, c.pitch_family), c.expected);
  }
}

// ---- with fontconfig and the real engine ------------------------------------------------

fs::path g_dir;

std::string in_dir(const std::string& name) { return (g_dir / name).string(); }

// A font file of the system's own fontconfig configuration, by family and style.
std::string system_font_file(const char* family, const char* style) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  std::string file;
  FcChar8* value = nullptr;
  if (fonts != nullptr && fonts->nfont > 0 &&
      FcPatternGetString(fonts->fonts[0], FC_FILE, 0, &value) == FcResultMatch) {
    file = reinterpret_cast<const char*>(value);
  }
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return file;
}

// A desktop as the fault meets it: Korean sans and serif faces installed, and whatever is
// asked, fontconfig's first matches are a Latin font and then Droid Sans Fallback, which
// claims Hangul but holds three syllables of it.
void write_fontconfig() {
  struct Face {
    const char* family;
    const char* style;
  };
  const Face faces[] = {{"NanumGothic", "Regular"},         {"NanumGothic", "Bold"},
                        {"NanumMyeongjo", "Regular"},       {"NanumMyeongjo", "Bold"},
                        {"Droid Sans Fallback", "Regular"}, {"DejaVu Sans", "Book"}};
  fs::create_directories(g_dir / "fonts");
  for (const Face& face : faces) {
    const std::string file = system_font_file(face.family, face.style);
    ASSERT_FALSE(file.empty()) << face.family << " " << face.style << " is not installed: run scripts/setup";
    fs::create_symlink(file, g_dir / "fonts" / fs::path(file).filename());
  }
  const std::string config =
      "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" + in_dir("fonts") + "</dir>\n  <cachedir>" +
      in_dir("fontconfig-cache") +
      "</cachedir>\n"
      "  <alias><family>sans-serif</family><prefer><family>NanumGothic</family></prefer></alias>\n"
      "  <alias><family>serif</family><prefer><family>NanumMyeongjo</family></prefer></alias>\n"
      "  <match target=\"pattern\">\n"
      "    <edit name=\"family\" mode=\"prepend_first\" binding=\"strong\">\n"
      "      <string>DejaVu Sans</string><string>Droid Sans Fallback</string>\n"
      "    </edit>\n"
      "  </match>\n"
      "</fontconfig>\n";
  ASSERT_TRUE(docs::write_file(in_dir("fonts.conf"), config));
  ASSERT_EQ(::setenv("FONTCONFIG_FILE", in_dir("fonts.conf").c_str(), 1), 0);
}

class SystemFonts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/pagix-fonts-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    g_dir = pattern;
    write_fontconfig();
  }
  static void TearDownTestSuite() { fs::remove_all(g_dir); }
};

TEST_F(SystemFonts, KoreanFacesLandOnAKoreanFaceOfTheirStyle) {
  struct Case {
    const char* face;
    int pitch_family;
    int weight;
    bool italic;
    const char* family;
    const char* style;
  };
  const Case cases[] = {
      {"Dotum", 0, 400, false, "NanumGothic", "Regular"},
      {"Dotum", 0, 700, false, "NanumGothic", "Bold"},
      {"Gulim", 0, 400, true, "NanumGothic", "Regular"},  // no italic face: the engine slants it
      {"Malgun Gothic", 0, 400, false, "NanumGothic", "Regular"},
      {"Batang", 0, 400, false, "NanumMyeongjo", "Regular"},
      {"Gungsuh", 0, 700, false, "NanumMyeongjo", "Bold"},
      {"Unknown", ROMAN, 400, false, "NanumMyeongjo", "Regular"},
  };
  SystemFontFinder finder;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.weight) + (c.italic ? " italic" : ""));
    const auto found = finder.find(HANGEUL, *font_query(HANGEUL, c.face, c.pitch_family), c.weight, c.italic);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().family, c.family);
    EXPECT_EQ(found.front().style, c.style);
  }
}

// Three lines of Hangul in a face the document names but does not embed (a CIDFontType2 in
// the Korea1 collection, as office exports write them) in the upper half of an A4 page, one
// Latin line in the lower half.
std::string unembedded_korean_pdf(const std::string& face, int flags) {
  const std::string content =
      "BT /F1 28 Tf 72 760 Td <c548b155d558c138c694> Tj ET\n"          // 안녕하세요
      "BT /F1 28 Tf 72 710 Td <d55cae000020ae00af34> Tj ET\n"          // 한글 글꼴
      "BT /F1 28 Tf 72 660 Td <b300d55cbbfcad6d0020c815bd80> Tj ET\n"  // 대한민국 정부
      "BT /F2 20 Tf 72 200 Td (Latin line) Tj ET";
  return docs::build_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R /F2 8 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type0 /BaseFont /" + face + " /Encoding /UniKS-UTF16-H /DescendantFonts [6 0 R] >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + face +
          " /CIDSystemInfo << /Registry (Adobe) /Ordering (Korea1) /Supplement 2 >> /FontDescriptor 7 0 R /DW 1000 >>",
      "<< /Type /FontDescriptor /FontName /" + face + " /Flags " + std::to_string(flags) +
          " /FontBBox [0 -150 1000 880] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  });
}

constexpr uint32_t WIDTH = 1190;  // 144 dpi on an A4 page

// Pixels whose blue byte (the third, in RGB and RGBA alike) is below 128, in the upper
// (Hangul) and lower (Latin) half.
struct DarkPixels {
  long hangul = 0;
  long latin = 0;
};

DarkPixels dark_pixels(const unsigned char* pixels, int width, int height, int stride, int bytes_per_pixel) {
  DarkPixels dark;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (pixels[size_t(y) * stride + size_t(x) * bytes_per_pixel + 2] >= 128) continue;
      ++(y < height / 2 ? dark.hangul : dark.latin);
    }
  }
  return dark;
}

// What the engine draws, through the job handlers as the worker runs them.
DarkPixels engine_dark_pixels(const std::string& path) {
  struct Sink final : EventSink {
    bool send(WorkerEvent event) override {
      last = std::move(event);
      return true;
    }
    std::optional<WorkerEvent> last;
  } sink;
  std::unique_ptr<JobHandlers> handlers = make_engine_job_handlers();
  handlers->run_job(job::Open{path, std::nullopt, 1}, sink);
  if (!sink.last || !std::holds_alternative<event::Opened>(*sink.last)) {
    ADD_FAILURE() << "not opened: " << (sink.last ? describe_event(*sink.last) : "no event");
    return {};
  }
  handlers->run_job(job::RenderPage{1, 1, 0, WIDTH, 0}, sink);
  const auto* image = sink.last ? std::get_if<event::PageImage>(&*sink.last) : nullptr;
  if (image == nullptr) {
    ADD_FAILURE() << "not rendered: " << (sink.last ? describe_event(*sink.last) : "no event");
    return {};
  }
  return dark_pixels(image->pixels.data(), int(image->width), int(image->height), int(image->width) * 4, 4);
}

// What the reference renderer draws at the same resolution.
DarkPixels reference_dark_pixels(const std::string& path) {
  const std::string png = path + ".png";
  const std::string command = "mutool draw -q -r 144 -o '" + png + "' '" + path + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "mutool draw failed (mupdf-tools comes with scripts/setup)";
    return {};
  }
  const QImage image = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB888);
  EXPECT_EQ(image.width(), int(WIDTH));
  return dark_pixels(image.constBits(), image.width(), image.height(), int(image.bytesPerLine()), 3);
}

// The engine's own folder scan takes Droid Sans Fallback for every Hangul face, and the text is
// blank; with the hook the same pages draw about as much ink as the reference renderer does,
// though fontconfig's first matches here lack Hangul.
TEST_F(SystemFonts, UnembeddedKoreanIsDrawnOnlyWithTheHook) {
  enum class Hook { None, Installed, NewerInstalled };
  struct Case {
    const char* name;
    const char* face;
    int flags;  // 4 symbolic, 6 symbolic and serif
    Hook hook;
  };
  // In this order: once installed, a hook stays for the rest of the process.
  const Case cases[] = {
      {"engine's own mapping, sans", "Dotum", 4, Hook::None},
      {"engine's own mapping, serif", "Batang", 6, Hook::None},
      {"hook, sans", "Dotum", 4, Hook::Installed},
      {"hook, serif", "Batang", 6, Hook::Installed},
      // Workers may overlap: the older one's end leaves the newer one's hook in place.
      {"newer hook, older one removed", "Dotum", 4, Hook::NewerInstalled},
  };
  std::unique_ptr<SystemFontHook> hook;
  int documents = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = in_dir("korean-" + std::to_string(++documents) + ".pdf");
    ASSERT_TRUE(docs::write_file(path, unembedded_korean_pdf(c.face, c.flags)));
    if (c.hook == Hook::Installed && !hook) hook = SystemFontHook::install();
    if (c.hook == Hook::NewerInstalled) hook = SystemFontHook::install();  // the older one goes after
    const DarkPixels drawn = engine_dark_pixels(path);
    const DarkPixels reference = reference_dark_pixels(path);
    ASSERT_GT(reference.hangul, 5000);
    EXPECT_GT(drawn.latin, reference.latin / 2);  // the page itself is drawn either way
    if (c.hook != Hook::None) {
      EXPECT_GT(drawn.hangul, reference.hangul / 2);
      EXPECT_LT(drawn.hangul, reference.hangul * 2);
    } else {
      EXPECT_LT(drawn.hangul, reference.hangul / 10);
    }
  }
}

// ---- on a configuration of each case's own ---------------------------------------------

constexpr const char* NEXT_MATCH = "WenQuanYi Micro Hei";

// A configuration of its own in g_dir/name: links in its font folder to `files`, `families`
// asked for before anything else, and `rules`. fontconfig scans the folder here, so that its
// cache lists the files as they are now; FONTCONFIG_FILE names the configuration until the
// test ends.
void use_fonts(const std::string& name, const std::vector<std::string>& files, const std::vector<std::string>& families,
               const std::string& rules = "") {
  const fs::path dir = g_dir / name;
  fs::create_directories(dir / "fonts");
  for (const std::string& file : files) {
    ASSERT_FALSE(file.empty()) << "a font is not installed: run scripts/setup";
    fs::create_symlink(file, dir / "fonts" / fs::path(file).filename());
  }
  std::string first;
  for (const std::string& family : families) first += "<string>" + family + "</string>";
  const std::string config = "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" + (dir / "fonts").string() +
                             "</dir>\n  <cachedir>" + (dir / "cache").string() +
                             "</cachedir>\n"
                             "  <match target=\"pattern\">\n"
                             "    <edit name=\"family\" mode=\"prepend_first\" binding=\"strong\">" +
                             first + "</edit>\n  </match>\n" + rules + "</fontconfig>\n";
  ASSERT_TRUE(docs::write_file((dir / "fonts.conf").string(), config));
  ASSERT_EQ(::setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1), 0);
  FcConfig* scanned = FcInitLoadConfigAndFonts();
  ASSERT_NE(scanned, nullptr);
  FcConfigDestroy(scanned);
}

class OwnFontConfig : public SystemFonts {
 protected:
  void TearDown() override { ::setenv("FONTCONFIG_FILE", in_dir("fonts.conf").c_str(), 1); }
};

// Each half of the coverage check keeps out a face that the other lets through. fontconfig
// gives a face a language only when it holds the whole orthography, so a scan-time rule edits
// the language of the first match.
TEST_F(OwnFontConfig, AFaceCoversTheScriptByItsLanguageAndByItsCharacters) {
  struct Case {
    const char* name;
    const char* first;  // fontconfig's first match, whose language the rule edits
    const char* language;
    const char* next;
  };
  const Case cases[] = {
      // Droid Sans Fallback holds 가 but not 안 or 한.
      {"made to claim ko without its characters", "Droid Sans Fallback",
       "<plus><name>lang</name><langset><string>ko</string></langset></plus>", "NanumGothic"},
      {"with the characters, set apart for Japanese", "NanumGothic", "<langset><string>ja</string></langset>",
       NEXT_MATCH},
  };
  int cases_run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string rule = std::string("  <match target=\"scan\">\n    <test name=\"family\"><string>") + c.first +
                             "</string></test>\n    <edit name=\"lang\" mode=\"assign\">" + c.language +
                             "</edit>\n  </match>\n";
    use_fonts("coverage-" + std::to_string(++cases_run),
              {system_font_file("Droid Sans Fallback", "Regular"), system_font_file("NanumGothic", "Regular"),
               system_font_file(NEXT_MATCH, "Regular")},
              {c.first, c.next}, rule);
    SystemFontFinder finder;
    const auto found = finder.find(HANGEUL, *font_query(HANGEUL, "Dotum", 0), 400, false);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().family, c.next);
  }
}

// ---- font files that are not what fontconfig's cache says ------------------------------
// fontconfig lists a file as it was when it scanned its folder; the file may have changed
// since. In each case below the first Hangul match is NanumGothic read through a link to a
// copy, which the case breaks once fontconfig has listed it, and the next match is WenQuanYi
// Micro Hei.

// use_fonts with a copy of NanumGothic first and WenQuanYi Micro Hei next; returns the copy.
std::string use_copy_of_nanum_gothic(const std::string& name) {
  const std::string original = system_font_file("NanumGothic", "Regular");
  const fs::path copy = g_dir / name / "copies" / "NanumGothic.ttf";
  fs::create_directories(copy.parent_path());
  fs::copy_file(original, copy);
  use_fonts(name, {copy.string(), system_font_file(NEXT_MATCH, "Regular")}, {"NanumGothic", NEXT_MATCH});
  return copy.string();
}

// Long enough for a render under the sanitizers; only a blocked worker waits it out.
constexpr auto ANSWER_BOUND = std::chrono::seconds(30);

// A FIFO in place of a font file, and the way out for a worker blocked in opening it: a
// writer wakes the open, a regular file takes the FIFO's place before the writer closes,
// and the blocked read ends.
struct FifoFont {
  std::string path;
  std::string original;

  void replace() const {
    ASSERT_TRUE(fs::remove(path));
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  }
  void release() const {
    const std::string spare = path + ".spare";
    fs::copy_file(original, spare, fs::copy_options::overwrite_existing);
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    fs::rename(spare, path);
    if (writer >= 0) ::close(writer);
  }
};

// The worker as the viewer runs it, answering within a bound: past it the test fails and the
// FIFO is released, so that the test ends whatever the worker does.
class BoundedWorker {
 public:
  explicit BoundedWorker(const FifoFont& fifo) : fifo_(fifo) {
    EventChannel channel = make_event_channel();
    events_ = std::move(channel.receiver);
    client_.emplace(start_pdf_worker(std::move(channel.sender)));
    EXPECT_FALSE(client_->start_error().has_value());
  }
  ~BoundedWorker() {
    client_.reset();  // the worker ends once its job channel closes
    for (int waits = 0; waits < 3; ++waits) {
      const ReceiveStatus status = events_.receive_for(ANSWER_BOUND).status;
      if (status == ReceiveStatus::Disconnected) return;
      if (status == ReceiveStatus::Empty) fifo_.release();
    }
  }

  std::optional<WorkerEvent> answer(PdfJob job) {
    EXPECT_TRUE(client_->try_send(std::move(job)).sent());
    ReceiveResult<WorkerEvent> got = events_.receive_for(ANSWER_BOUND);
    if (got.status == ReceiveStatus::Empty) {
      ADD_FAILURE() << "no answer from the worker within " << ANSWER_BOUND.count() << " s";
      fifo_.release();
      got = events_.receive_for(ANSWER_BOUND);
    }
    return std::move(got.value);
  }

  // Opens `path` as document `generation` and draws its page; nullopt when either fails.
  std::optional<DarkPixels> open_and_draw(const std::string& path, uint64_t generation) {
    const std::optional<WorkerEvent> opened = answer(job::Open{path, std::nullopt, generation});
    if (!opened || !std::holds_alternative<event::Opened>(*opened)) {
      ADD_FAILURE() << "not opened: " << (opened ? describe_event(*opened) : "no event");
      return std::nullopt;
    }
    const std::optional<WorkerEvent> drawn = answer(job::RenderPage{generation, 1, 0, WIDTH, 0});
    const auto* image = drawn ? std::get_if<event::PageImage>(&*drawn) : nullptr;
    if (image == nullptr) {
      ADD_FAILURE() << "not rendered: " << (drawn ? describe_event(*drawn) : "no event");
      return std::nullopt;
    }
    return dark_pixels(image->pixels.data(), int(image->width), int(image->height), int(image->width) * 4, 4);
  }

 private:
  const FifoFont& fifo_;
  EventReceiver events_;
  std::optional<PdfClient> client_;
};

// A FIFO where a font was: the worker opens it without waiting for a writer, passes over it
// and draws with the next match. Without that, the open job never answers, nor does any job
// after it.
TEST_F(OwnFontConfig, AFifoInPlaceOfAFontNeitherBlocksTheWorkerNorHidesTheText) {
  struct Case {
    const char* name;
    bool used_before;  // the font draws one document, then the FIFO takes its place
  };
  const Case cases[] = {
      {"a FIFO where the first match was listed", false},
      {"a FIFO swapped in after the first match was used", true},
  };
  const std::string korean = unembedded_korean_pdf("Dotum", 4);
  ASSERT_TRUE(docs::write_file(in_dir("korean.pdf"), korean));
  const DarkPixels reference = reference_dark_pixels(in_dir("korean.pdf"));
  int cases_run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "fifo-" + std::to_string(++cases_run);
    const FifoFont fifo{use_copy_of_nanum_gothic(name), system_font_file("NanumGothic", "Regular")};
    if (!c.used_before) fifo.replace();
    BoundedWorker worker(fifo);
    if (c.used_before) {
      const std::optional<DarkPixels> before = worker.open_and_draw(in_dir("korean.pdf"), 1);
      ASSERT_TRUE(before.has_value());
      EXPECT_GT(before->hangul, reference.hangul / 2);
      fifo.replace();
    }
    const std::optional<DarkPixels> drawn = worker.open_and_draw(in_dir("korean.pdf"), 2);
    ASSERT_TRUE(drawn.has_value());
    EXPECT_GT(drawn->latin, reference.latin / 2);
    if (!c.used_before) {  // else the engine holds the face it read, or none: only the answer counts
      EXPECT_GT(drawn->hangul, reference.hangul / 2);
      EXPECT_LT(drawn->hangul, reference.hangul * 2);
    }
  }
}

// A font file rewritten in place at the same size (its device, inode and size unchanged) is
// another file than the one the hook checked: none of it is served any more.
TEST_F(OwnFontConfig, AFontRewrittenInPlaceAtTheSameSizeIsNoLongerServed) {
  const std::string copy = use_copy_of_nanum_gothic("rewritten");
  const std::unique_ptr<SystemFontHook> hook = SystemFontHook::install();
  ASSERT_NE(hook, nullptr);
  pagix::pdfium::FPDF_SYSFONTINFO* info = hook->record();
  pagix::pdfium::FPDF_BOOL exact = 1;
  void* font = info->MapFont(info, 400, 0, HANGEUL, 0, "Dotum", &exact);
  ASSERT_NE(font, nullptr);
  const std::string bytes = docs::read_file(copy);
  const unsigned int head = 'h' << 24 | 'e' << 16 | 'a' << 8 | 'd';
  unsigned char table[54];
  ASSERT_EQ(info->GetFontData(info, font, 0, nullptr, 0), bytes.size());
  ASSERT_EQ(info->GetFontData(info, font, head, table, sizeof table), sizeof table);

  struct stat before {};
  ASSERT_EQ(::stat(copy.c_str(), &before), 0);
  std::string rewritten = bytes;
  std::mt19937 random(8);
  for (size_t at = 12 + 16 * 32; at < rewritten.size(); ++at) rewritten[at] = static_cast<char>(random());
  ASSERT_TRUE(docs::write_file(copy, rewritten));
  // A second later whatever the clock's grain, as an update would leave it.
  const timespec times[2] = {before.st_atim, {before.st_mtim.tv_sec + 1, before.st_mtim.tv_nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
  struct stat after {};
  ASSERT_EQ(::stat(copy.c_str(), &after), 0);
  ASSERT_EQ(after.st_ino, before.st_ino);
  ASSERT_EQ(after.st_size, before.st_size);

  EXPECT_EQ(info->GetFontData(info, font, 0, nullptr, 0), 0u);
  EXPECT_EQ(info->GetFontData(info, font, head, table, sizeof table), 0u);
}

// The font with its glyph table's offset moved to the end of the file. FreeType passes over
// such a table and loads the face, which then has no outline to draw.
std::string glyphs_past_the_end(std::string font) {
  const size_t tables = (size_t(static_cast<unsigned char>(font[4])) << 8) | static_cast<unsigned char>(font[5]);
  for (size_t entry = 12; entry < 12 + 16 * tables; entry += 16) {
    if (font.compare(entry, 4, "glyf") != 0) continue;
    const uint32_t offset = static_cast<uint32_t>(font.size());
    for (size_t i = 0; i < 4; ++i) font[entry + 8 + i] = static_cast<char>(offset >> (24 - 8 * i));
    return font;
  }
  ADD_FAILURE() << "no glyf table";
  return font;
}

// A broken font file in place of the first match, after fontconfig has listed it whole. The
// hook checks the face before the engine sees it and takes the next match; from a face the
// engine cannot load, nothing of the text set in it is drawn.
TEST_F(OwnFontConfig, ABrokenFontFileFallsThroughToTheNextMatch) {
  struct Case {
    const char* name;
    std::string (*broken)(std::string font);
  };
  const Case cases[] = {
      {"cut to 12 bytes", [](std::string font) { return font.substr(0, 12); }},
      {"cut to 100 bytes", [](std::string font) { return font.substr(0, 100); }},
      {"random bytes",
       [](std::string font) {
         std::mt19937 random(28);
         for (char& byte : font) byte = static_cast<char>(random());
         return font;
       }},
      {"a table's offset past the end", glyphs_past_the_end},
      // The table directory holds; FreeType refuses a version it does not know, as the
      // engine's own FreeType does.
      {"an unknown sfnt version", [](std::string font) { return font.replace(0, 4, "xxxx"); }},
  };
  const std::string korean = unembedded_korean_pdf("Dotum", 4);
  ASSERT_TRUE(docs::write_file(in_dir("korean.pdf"), korean));
  const DarkPixels reference = reference_dark_pixels(in_dir("korean.pdf"));
  std::unique_ptr<SystemFontHook> hook;
  int cases_run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string copy = use_copy_of_nanum_gothic("broken-" + std::to_string(++cases_run));
    ASSERT_TRUE(docs::write_file(copy, c.broken(docs::read_file(copy))));
    hook = SystemFontHook::install();  // a finder of its own, on this case's configuration
    const DarkPixels drawn = engine_dark_pixels(in_dir("korean.pdf"));
    EXPECT_GT(drawn.hangul, reference.hangul / 2);
    EXPECT_LT(drawn.hangul, reference.hangul * 2);
    EXPECT_GT(drawn.latin, reference.latin / 2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (const auto error = bind_engine_library(PAGIX_SOURCE_ROOT "/vendor/pdfium/linux-x64/lib/libpdfium.so")) {
    std::fprintf(stderr, "cannot bind the engine: %s\n", error->c_str());
    return 1;
  }
  return RUN_ALL_TESTS();
}
