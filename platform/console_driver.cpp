#include "platform/console_driver.hpp"
