#include "viewer/info_panel.hpp"
