// The entry point of klovix-window.so.
#include <string>

#include "present/window/window_display.hpp"

extern "C" klovix::Display* klovixOpenWindow(std::string* failure) {
  return klovix::WindowDisplay::open(failure).release();
}
