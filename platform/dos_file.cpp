#include "platform/dos_file.hpp"
