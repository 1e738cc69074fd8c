#include "platform/directory_search.hpp"
