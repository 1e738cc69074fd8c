#include "platform/text_file.hpp"
