#include "main/command_path.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "artformats/art_file_kinds.hpp"
#include "platform/escaped_text.hpp"
#include "platform/show_file.hpp"

namespace zarne_main {
namespace {

std::string LastComponent(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

OpenedPath Nothing(std::string error) {
  OpenedPath opened;
  opened.error = std::move(error);
  return opened;
}

}  // namespace

OpenedPath OpenPath(const std::string& path) {
  const std::string quoted = "'" + platform::EscapedText(path) + "'";
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return Nothing(quoted + ": " + std::strerror(errno));
  const bool art_name = artformats::IsArtFileName(LastComponent(path));
  if (S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && !art_name)) {
    try {
      return {OpenedPath::Kind::kPack, std::make_shared<platform::PackDrive>(path), {}};
    } catch (const platform::PackError& error) {
      // A directory that can't be read; a file that is no archive is drawn as it is.
      if (S_ISDIR(info.st_mode)) return Nothing(platform::EscapedText(error.what()));
    } catch (const std::runtime_error& error) {  // no private layer
      return Nothing(platform::EscapedText(error.what()));
    }
  }
  if (!platform::CanReadHostFile(path)) {
    return Nothing(quoted + " can't be read: " + std::strerror(errno));
  }
  return {OpenedPath::Kind::kFile, nullptr, {}};
}

}  // namespace zarne_main
