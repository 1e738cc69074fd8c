#include "tools/zarnepack/host_text.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "tools/zarnepack/tool_machine.hpp"

namespace zarnepack {

std::string ReadHostText(const std::string& path) {
  // A directory opens as a stream that reads as empty: it would pass for an empty text.
  std::error_code failure;
  if (std::filesystem::is_directory(path, failure)) {
    throw ToolError("'" + path + "' is a directory, not a text");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError("'" + path + "' can't be read");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw ToolError("'" + path + "' can't be read");
  return text.str();
}

}  // namespace zarnepack
