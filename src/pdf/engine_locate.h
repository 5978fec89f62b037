#pragma once
// Finding the engine library: the candidate files in search order, and binding the first
// that loads. Without an engine the worker answers every job with one message saying why.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pagix::pdf {

inline constexpr const char* ENGINE_PATH_VARIABLE = "PAGIX_PDFIUM_PATH";

inline constexpr const char* MSG_ENGINE_PATH_NOT_ABSOLUTE = "PAGIX_PDFIUM_PATH에는 절대 경로를 지정하세요.";
inline constexpr const char* MSG_ENGINE_NOT_FOUND =
    "PDFium 엔진을 찾을 수 없습니다. vendor/pdfium의 플랫폼별 라이브러리를 설치하거나 PAGIX_PDFIUM_PATH에 "
    "라이브러리 절대 경로를 지정하세요.";
// Followed by the loader's text for the last candidate that failed.
inline constexpr const char* ENGINE_CANNOT_LOAD_PREFIX = "PDFium 엔진을 불러올 수 없습니다. 앱과 호환되는 PDFium 8125를 설치하세요: ";

struct EngineCandidates {
  std::vector<std::string> paths;  // absolute, in the order they are tried
  bool path_variable_not_absolute = false;
};

// `path_variable`: the value of PAGIX_PDFIUM_PATH, nullopt when unset. When set it alone
// decides: not absolute (empty included) gives no candidate; a directory gives the library
// file inside it; anything else is taken as the file itself. When unset: the program folder's
// library, its lib/ folder's, then the source tree's vendor/pdfium lib/ and bin/ folders.
EngineCandidates engine_candidates(const std::optional<std::string>& path_variable,
                                   const std::optional<std::string>& program_folder,
                                   const std::string& source_root);

// The folder of the running program's file, from /proc/self/exe.
std::optional<std::string> program_folder();

// Loads and binds one file: nullopt when bound, else the loader's text.
using EngineBinder = std::function<std::optional<std::string>(const std::string& path)>;

// Tries the candidates in order and stops at the first that binds. Candidates that do not
// exist or are not regular files are skipped without a trace. Returns nullopt when bound,
// else the missing-engine message.
std::optional<std::string> bind_engine_candidates(const EngineCandidates& candidates, const EngineBinder& bind);

// The search as the worker runs it: environment, program folder and the build's source root,
// bound through the process-wide binding.
std::optional<std::string> locate_and_bind_engine();

}  // namespace pagix::pdf
