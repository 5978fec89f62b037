#include "pdf/system_fonts.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "pdf/engine.h"

namespace pagix::pdf {
namespace {

struct Script {
  int charset;
  const char* lang;
  // Common characters that any font of the script has. fontconfig gives a font a language
  // only when it holds the whole orthography, so on a stock desktop the language alone keeps
  // out a font such as Droid Sans Fallback, which holds 가 (U+AC00) but not 안 or 한 and gets
  // no "ko". The samples catch a font that a configuration rule has made claim the language
  // without its letters.
  std::array<FcChar32, 4> samples;
};

constexpr Script SCRIPTS[] = {
    {pdfium::FXFONT_SHIFTJIS_CHARSET, "ja", {0x3042, 0x30A2, 0x65E5, 0x672C}},        // あ ア 日 本
    {pdfium::FXFONT_HANGEUL_CHARSET, "ko", {0xAC00, 0xC548, 0xD55C, 0xAE00}},         // 가 안 한 글
    {pdfium::FXFONT_GB2312_CHARSET, "zh-cn", {0x4E2D, 0x56FD, 0x4EEC, 0x8FD9}},       // 中 国 们 这
    {pdfium::FXFONT_CHINESEBIG5_CHARSET, "zh-tw", {0x4E2D, 0x570B, 0x5011, 0x9019}},  // 中 國 們 這
};

const Script* script_of(int charset) {
  for (const Script& script : SCRIPTS) {
    if (script.charset == charset) return &script;
  }
  return nullptr;
}

// Parts of the names CJK documents use, lower case. Serif names are tried first, so that
// "HeiseiMin" is a Mincho and not a Hei.
constexpr std::string_view SERIF_NAMES[] = {"batang", "gungsuh", "myeongjo", "myungjo", "mincho", "heiseimin",
                                            "kozmin", "ming",    "song",     "simsun",  "kai"};
constexpr std::string_view SANS_NAMES[] = {"dotum", "gulim", "gothic", "malgun", "hei", "meiryo", "kakugo"};

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool names_any(const std::string& name, const auto& parts) {
  return std::any_of(std::begin(parts), std::end(parts),
                     [&name](std::string_view part) { return name.find(part) != std::string::npos; });
}

bool covers(FcPattern* font, const Script& script) {
  FcCharSet* chars = nullptr;
  FcLangSet* langs = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch) return false;
  if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) != FcResultMatch) return false;
  if (FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(script.lang)) == FcLangDifferentLang) return false;
  return std::all_of(script.samples.begin(), script.samples.end(),
                     [chars](FcChar32 c) { return FcCharSetHasChar(chars, c) == FcTrue; });
}

// Formats the engine loads from a file's bytes.
bool loadable(FcPattern* font) {
  FcChar8* format = nullptr;
  if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
  const std::string_view name(reinterpret_cast<const char*>(format));
  return name == "TrueType" || name == "CFF";
}

std::string string_of(FcPattern* font, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(font, object, 0, &value) != FcResultMatch) return {};
  return reinterpret_cast<const char*>(value);
}

uint32_t big_endian32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

constexpr uint32_t TAG_TTCF = 0x74746366;  // 'ttcf'

bool read_exactly(int fd, unsigned char* buffer, size_t size, uint64_t offset) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffer += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

// Which file a descriptor reads, and as it was written: a file rewritten in place keeps its
// device, inode and often its size, but not its modification time.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  uint64_t size = 0;
  int64_t modified_ns = 0;
  bool operator==(const FileId&) const = default;
};

// A font file is opened as documents are: a FIFO or a device in place of the file fontconfig's
// cache lists must not hang the worker, and only a regular, non-empty file is read. -1 otherwise.
int open_font_file(const std::string& path, FileId& id) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
    ::close(fd);
    return -1;
  }
  id = FileId{info.st_dev, info.st_ino, static_cast<uint64_t>(info.st_size),
              static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
  return fd;
}

// The table directory at `face_offset` (12 bytes, then 16 a table) and every table it lists
// lie within the file. FreeType passes over a table that does not, and a face without its
// glyphs loads but draws nothing. 32-bit offsets and lengths add up in 64 bits.
bool tables_within_file(int fd, uint64_t face_offset, uint64_t file_size) {
  unsigned char header[12];
  if (face_offset + sizeof header > file_size || !read_exactly(fd, header, sizeof header, face_offset)) return false;
  const unsigned count = (unsigned(header[4]) << 8) | header[5];
  const uint64_t directory = face_offset + sizeof header;
  if (count == 0 || directory + 16ull * count > file_size) return false;
  std::vector<unsigned char> entries(16 * size_t{count});
  if (!read_exactly(fd, entries.data(), entries.size(), directory)) return false;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned char* entry = entries.data() + 16 * size_t{i};
    if (uint64_t{big_endian32(entry + 8)} + big_endian32(entry + 12) > file_size) return false;
  }
  return true;
}

unsigned long read_stream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  if (count == 0) return offset > stream->size ? 1 : 0;  // a seek: non-zero is an error
  const int fd = stream->descriptor.value;
  unsigned long done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<unsigned long>(n);
  }
  return done;
}

// The system FreeType opens the face from the descriptor already checked, not from the path
// again.
bool freetype_loads(int fd, uint64_t file_size, int index) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_StreamRec stream{};
  stream.size = static_cast<unsigned long>(file_size);
  stream.descriptor.value = fd;
  stream.read = read_stream;
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = &stream;
  FT_Face face = nullptr;
  const bool loaded = FT_Open_Face(library, &args, index, &face) == 0 && face->num_glyphs > 0;
  if (face != nullptr) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return loaded;
}

}  // namespace

std::optional<FontQuery> font_query(int charset, std::string_view face, int pitch_family) {
  const Script* script = script_of(charset);
  if (script == nullptr) return std::nullopt;
  face = face.substr(0, face.find(','));  // "Dotum,Bold" names the style after the comma
  const std::string name = lower(face);
  bool serif = (pitch_family & pdfium::FXFONT_FF_ROMAN) != 0;
  if (names_any(name, SERIF_NAMES)) {
    serif = true;
  } else if (names_any(name, SANS_NAMES)) {
    serif = false;
  }
  return FontQuery{std::string(face), serif ? "serif" : "sans-serif", script->lang};
}

SystemFontFinder::~SystemFontFinder() {
  if (config_ != nullptr) FcConfigDestroy(config_);
}

FcConfig* SystemFontFinder::config() {
  if (!loaded_) {
    loaded_ = true;
    config_ = FcInitLoadConfigAndFonts();
  }
  return config_;
}

std::vector<SystemFontFace> SystemFontFinder::find(int charset, const FontQuery& query, int weight, bool italic) {
  const Script* script = script_of(charset);
  FcConfig* fc = script != nullptr ? config() : nullptr;
  if (fc == nullptr) return {};

  FcPattern* pattern = FcPatternCreate();
  if (!query.face.empty()) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(query.face.c_str()));
  }
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(query.generic.c_str()));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(query.lang.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(fc, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);

  std::vector<SystemFontFace> found;
  FcResult result = FcResultNoMatch;
  // The whole list in fontconfig's order: its first match need not cover the script.
  if (FcFontSet* sorted = FcFontSort(fc, pattern, FcFalse, nullptr, &result)) {
    for (int i = 0; i < sorted->nfont; ++i) {
      FcPattern* font = sorted->fonts[i];
      int index = 0;
      const std::string path = string_of(font, FC_FILE);
      if (path.empty() || !loadable(font) || !covers(font, *script)) continue;
      FcPatternGetInteger(font, FC_INDEX, 0, &index);
      found.push_back({path, index & 0xFFFF, string_of(font, FC_FAMILY), string_of(font, FC_STYLE)});
    }
    FcFontSetSortDestroy(sorted);
  }
  FcPatternDestroy(pattern);
  return found;
}

// ---- the hook ------------------------------------------------------------------------------

// One face handed to the engine, read from its file on every request.
struct SystemFontHook::Font {
  std::string path;
  std::string name;  // what the engine files the face under: family and style
  int charset = 0;
  FileId file;               // the file that was checked
  uint64_t face_offset = 0;  // of the face's table directory; 0 outside a collection
  bool collection = false;

  // The face's bytes as the engine asks for them: the whole file (table 0), the whole
  // collection ('ttcf'), or one table. The engine finds a collection's face by the offset
  // "collection size - face size", hence the face size below. A buffer too small takes what
  // fits; the size needed is returned either way, 0 when there is none, and 0 once the path
  // names another file than the one checked, or that file has been written since.
  unsigned long data(uint32_t table, unsigned char* buffer, unsigned long size) const {
    uint64_t offset = 0;
    uint64_t length = 0;
    FileId now;
    const int fd = open_font_file(path, now);
    if (fd < 0) return 0;
    if (now != file) {
      ::close(fd);
      return 0;
    }
    if (table == 0) {
      offset = face_offset;
      length = file.size - face_offset;
    } else if (table == TAG_TTCF) {
      length = collection ? file.size : 0;
    } else {
      unsigned char header[6];
      if (read_exactly(fd, header, sizeof header, face_offset)) {
        const unsigned count = (unsigned(header[4]) << 8) | header[5];
        for (unsigned i = 0; i < count && length == 0; ++i) {
          unsigned char entry[16];
          if (!read_exactly(fd, entry, sizeof entry, face_offset + 12 + 16ull * i)) break;
          if (big_endian32(entry) != table) continue;
          offset = big_endian32(entry + 8);
          length = big_endian32(entry + 12);
        }
      }
    }
    if (offset + length > file.size) length = 0;
    if (buffer != nullptr && size > 0 && length > 0 &&
        !read_exactly(fd, buffer, static_cast<size_t>(std::min<uint64_t>(size, length)), offset)) {
      length = 0;
    }
    ::close(fd);
    return static_cast<unsigned long>(length);
  }

  // nullptr unless the file is a whole face: the engine draws nothing at all from a face it
  // cannot load, not even the letters the engine's own fonts would have drawn.
  static std::unique_ptr<Font> open(const SystemFontFace& face, int charset) {
    auto font = std::make_unique<Font>();
    const int fd = open_font_file(face.path, font->file);
    if (fd < 0) return nullptr;
    unsigned char header[12];
    bool ok = read_exactly(fd, header, sizeof header, 0);
    if (ok) {
      font->collection = big_endian32(header) == TAG_TTCF;
      if (font->collection) {
        unsigned char offset[4];
        const uint32_t faces = big_endian32(header + 8);
        ok = face.index >= 0 && static_cast<uint32_t>(face.index) < faces &&
             read_exactly(fd, offset, sizeof offset, 12 + 4ull * face.index);
        if (ok) font->face_offset = big_endian32(offset);
      }
    }
    ok = ok && tables_within_file(fd, font->face_offset, font->file.size) &&
         freetype_loads(fd, font->file.size, font->collection ? face.index : 0);
    ::close(fd);
    if (!ok) return nullptr;
    font->path = face.path;
    font->name = face.style.empty() || face.style == "Regular" ? face.family : face.family + " " + face.style;
    font->charset = charset;
    return font;
  }
};

namespace {
// The hook the engine holds, guarded by the engine lock. A worker that ends after a newer one
// has installed its own must not take the newer one away.
const void* g_installed = nullptr;
}  // namespace

std::unique_ptr<SystemFontHook> SystemFontHook::install() {
  if (!engine_bound()) return nullptr;
  std::lock_guard<std::mutex> guard(engine_mutex());
  std::unique_ptr<SystemFontHook> hook(new SystemFontHook(engine_api().FPDF_GetDefaultSystemFontInfo()));
  engine_api().FPDF_SetSystemFontInfo(&hook->record_.info);
  g_installed = hook.get();
  return hook;
}

SystemFontHook::SystemFontHook(pdfium::FPDF_SYSFONTINFO* fallback) : fallback_(fallback) {
  pdfium::FPDF_SYSFONTINFO& info = record_.info;
  info.version = 1;
  info.Release = nullptr;  // the hook owns its record and frees it itself
  info.EnumFonts = enum_fonts;
  info.MapFont = map_font;
  info.GetFont = get_font;
  info.GetFontData = get_font_data;
  info.GetFaceName = get_face_name;
  info.GetFontCharset = get_font_charset;
  info.DeleteFont = delete_font;
  record_.owner = this;
}

SystemFontHook::~SystemFontHook() {
  std::lock_guard<std::mutex> guard(engine_mutex());
  if (g_installed == this) {
    engine_api().FPDF_SetSystemFontInfo(nullptr);
    g_installed = nullptr;
  }
  if (fallback_ != nullptr) {
    // Release frees what the record points at, the free call the record itself.
    if (fallback_->Release != nullptr) fallback_->Release(fallback_);
    engine_api().FPDF_FreeDefaultSystemFontInfo(fallback_);
  }
}

SystemFontHook& SystemFontHook::of(pdfium::FPDF_SYSFONTINFO* self) { return *reinterpret_cast<Record*>(self)->owner; }

SystemFontHook::Font* SystemFontHook::own(void* font) const {
  return handles_.count(font) != 0 ? static_cast<Font*>(font) : nullptr;
}

void SystemFontHook::enum_fonts(pdfium::FPDF_SYSFONTINFO* self, void* mapper) {
  pdfium::FPDF_SYSFONTINFO* fallback = of(self).fallback_;
  if (fallback != nullptr && fallback->EnumFonts != nullptr) fallback->EnumFonts(fallback, mapper);
}

void* SystemFontHook::map_font(pdfium::FPDF_SYSFONTINFO* self, int weight, pdfium::FPDF_BOOL italic, int charset,
                               int pitch_family, const char* face, pdfium::FPDF_BOOL* exact) {
  SystemFontHook& hook = of(self);
  const std::string_view face_name = face != nullptr ? face : "";
  if (const std::optional<FontQuery> query = font_query(charset, face_name, pitch_family)) {
    const Key key{charset, std::string(face_name), pitch_family, weight, italic != 0};
    auto answer = hook.answers_.find(key);
    if (answer == hook.answers_.end()) {
      std::unique_ptr<Font> font;
      for (const SystemFontFace& found : hook.finder_.find(charset, *query, weight, italic != 0)) {
        font = Font::open(found, charset);
        if (font) break;  // else the file is not the font fontconfig listed: the next match
      }
      if (font) hook.handles_.insert(font.get());
      answer = hook.answers_.emplace(key, std::move(font)).first;
    }
    if (answer->second) {
      if (exact != nullptr) *exact = 0;
      return answer->second.get();
    }
  }
  pdfium::FPDF_SYSFONTINFO* fallback = hook.fallback_;
  if (fallback == nullptr || fallback->MapFont == nullptr) return nullptr;
  return fallback->MapFont(fallback, weight, italic, charset, pitch_family, face, exact);
}

void* SystemFontHook::get_font(pdfium::FPDF_SYSFONTINFO* self, const char* face) {
  pdfium::FPDF_SYSFONTINFO* fallback = of(self).fallback_;
  if (fallback == nullptr || fallback->GetFont == nullptr) return nullptr;
  return fallback->GetFont(fallback, face);
}

unsigned long SystemFontHook::get_font_data(pdfium::FPDF_SYSFONTINFO* self, void* font, unsigned int table,
                                            unsigned char* buffer, unsigned long size) {
  SystemFontHook& hook = of(self);
  if (const Font* own = hook.own(font)) return own->data(table, buffer, size);
  pdfium::FPDF_SYSFONTINFO* fallback = hook.fallback_;
  if (fallback == nullptr || fallback->GetFontData == nullptr) return 0;
  return fallback->GetFontData(fallback, font, table, buffer, size);
}

unsigned long SystemFontHook::get_face_name(pdfium::FPDF_SYSFONTINFO* self, void* font, char* buffer,
                                            unsigned long size) {
  SystemFontHook& hook = of(self);
  if (const Font* own = hook.own(font)) {
    const unsigned long needed = static_cast<unsigned long>(own->name.size() + 1);
    if (buffer != nullptr && size >= needed) std::memcpy(buffer, own->name.c_str(), needed);
    return needed;
  }
  pdfium::FPDF_SYSFONTINFO* fallback = hook.fallback_;
  if (fallback == nullptr || fallback->GetFaceName == nullptr) return 0;
  return fallback->GetFaceName(fallback, font, buffer, size);
}

int SystemFontHook::get_font_charset(pdfium::FPDF_SYSFONTINFO* self, void* font) {
  SystemFontHook& hook = of(self);
  if (const Font* own = hook.own(font)) return own->charset;
  pdfium::FPDF_SYSFONTINFO* fallback = hook.fallback_;
  if (fallback == nullptr || fallback->GetFontCharset == nullptr) return 0;
  return fallback->GetFontCharset(fallback, font);
}

void SystemFontHook::delete_font(pdfium::FPDF_SYSFONTINFO* self, void* font) {
  SystemFontHook& hook = of(self);
  if (hook.own(font) != nullptr) return;  // kept with its answer
  pdfium::FPDF_SYSFONTINFO* fallback = hook.fallback_;
  if (fallback != nullptr && fallback->DeleteFont != nullptr) fallback->DeleteFont(fallback, font);
}

}  // namespace pagix::pdf
