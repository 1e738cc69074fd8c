#pragma once
// A whole host file named on the command line, read as bytes.

#include <string>

namespace zarnepack {

// The file's bytes; a file that can't be read, or a directory, is a ToolError naming
// `path`.
std::string ReadHostText(const std::string& path);

}  // namespace zarnepack
