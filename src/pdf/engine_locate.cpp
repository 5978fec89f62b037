/*
 * Builds the ordered list of engine library files to try, then binds the first one that loads.
 * engine_candidates turns the environment value, the program's folder and the build's source root
 * into absolute paths. bind_engine_candidates stats each path, passes only regular files to the
 * binder, and stops at the first success. locate_and_bind_engine feeds both with the real
 * environment and the process-wide binding. Every entry point returns nullopt when the engine is
 * bound, else the text the user is shown.
 */
#include "pdf/engine_locate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "pdf/engine.h"

#ifndef PAGIX_SOURCE_ROOT
// An empty root is not absolute, so a build without it simply gets no source-tree candidates.
#define PAGIX_SOURCE_ROOT ""
#endif

namespace pagix::pdf {
namespace {

bool is_absolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

std::string join(const std::string& folder, const std::string& name) {
  // Avoids a doubled slash: join("/", "x") gives "/x", while join("/opt", "x") gives "/opt/x".
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Follows links, as the loader will.
std::optional<struct stat> stat_of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

}  // namespace

EngineCandidates engine_candidates(const std::optional<std::string>& path_variable,
                                   const std::optional<std::string>& program_folder,
                                   const std::string& source_root) {
  EngineCandidates out;
  if (path_variable) {
    if (!is_absolute(*path_variable)) {
      out.path_variable_not_absolute = true;
      // A set but relative value ends the search here, with no fallback to the other folders.
      return out;
    }
    const auto info = stat_of(*path_variable);
    if (info && S_ISDIR(info->st_mode)) {
      out.paths.push_back(join(*path_variable, ENGINE_LIBRARY_FILE));
    } else {
      // A path that does not exist is still listed; bind_engine_candidates skips it and reports
      // the engine as not found.
      out.paths.push_back(*path_variable);
    }
    return out;
  }
  if (program_folder && is_absolute(*program_folder)) {
    out.paths.push_back(join(*program_folder, ENGINE_LIBRARY_FILE));
    out.paths.push_back(join(join(*program_folder, "lib"), ENGINE_LIBRARY_FILE));
  }
  if (is_absolute(source_root)) {
    // For the root "/src/pagix" this tries "/src/pagix/vendor/pdfium/linux-x64/lib/" and then
    // ".../bin/", each followed by the library file name.
    const std::string platform = join(join(source_root, "vendor/pdfium"), "linux-x64");
    out.paths.push_back(join(join(platform, "lib"), ENGINE_LIBRARY_FILE));
    out.paths.push_back(join(join(platform, "bin"), ENGINE_LIBRARY_FILE));
  }
  return out;
}

std::optional<std::string> program_folder() {
  std::string buffer(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink does not add a terminating null, and a length that fills the whole buffer may have
  // been cut short, so that case counts as failure.
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
  buffer.resize(static_cast<std::size_t>(length));
  const auto slash = buffer.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  // A program at "/prog" gets the folder "/" rather than an empty string.
  if (slash == 0) return std::string("/");
  return buffer.substr(0, slash);
}

std::optional<std::string> bind_engine_candidates(const EngineCandidates& candidates, const EngineBinder& bind) {
  if (candidates.path_variable_not_absolute) return std::string(MSG_ENGINE_PATH_NOT_ABSOLUTE);
  std::optional<std::string> last_error;
  for (const std::string& path : candidates.paths) {
    const auto info = stat_of(path);
    if (!info || !S_ISREG(info->st_mode)) continue;
    auto error = bind(path);
    if (!error) return std::nullopt;
    // Only the most recent loader text is kept, so the message names the last file that failed.
    last_error = std::move(error);
  }
  // With no last error, no candidate was a regular file, which is told apart from a file that
  // would not load.
  if (!last_error) return std::string(MSG_ENGINE_NOT_FOUND);
  return std::string(ENGINE_CANNOT_LOAD_PREFIX) + *last_error;
}

std::optional<std::string> locate_and_bind_engine() {
  if (engine_bound()) return std::nullopt;  // the binding lives as long as the process
  std::optional<std::string> variable;
  // An empty value still counts as set, and it is rejected as not absolute.
  if (const char* value = std::getenv(ENGINE_PATH_VARIABLE)) variable = std::string(value);
  const EngineCandidates candidates = engine_candidates(variable, program_folder(), PAGIX_SOURCE_ROOT);
  return bind_engine_candidates(candidates, [](const std::string& path) { return bind_engine_library(path); });
}

}  // namespace pagix::pdf
