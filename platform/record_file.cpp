#include "platform/record_file.hpp"
