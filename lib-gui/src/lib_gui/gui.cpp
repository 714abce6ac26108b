#include "lib_gui/gui.hpp"
