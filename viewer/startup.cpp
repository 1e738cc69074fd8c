#include "viewer/startup.hpp"
