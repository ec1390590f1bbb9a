#include "present/terminal/terminal_display.hpp"
