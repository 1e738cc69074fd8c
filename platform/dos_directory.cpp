#include "platform/dos_directory.hpp"
