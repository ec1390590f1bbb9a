// The entry point of klovix-sdl-sound.so.
#include "present/sdl_sound/sdl_speaker.hpp"

extern "C" klovix::Speaker* klovixOpenSdlSpeaker() { return klovix::SdlSpeaker::open().release(); }
