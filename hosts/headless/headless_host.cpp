#include "hosts/headless/headless_host.hpp"
