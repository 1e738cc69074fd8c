#include "viewer/scroller.hpp"
