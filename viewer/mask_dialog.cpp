#include "viewer/mask_dialog.hpp"
