#include "tools/zarnepack/host_text.hpp"

#include <fstream>
#include <sstream>

#include "tools/zarnepack/tool_machine.hpp"

namespace zarnepack {

std::string ReadHostText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError("'" + path + "' can't be read");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw ToolError("'" + path + "' can't be read");
  return text.str();
}

}  // namespace zarnepack
