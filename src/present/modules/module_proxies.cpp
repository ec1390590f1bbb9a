/*
 * Window, speaker and printer backends are made by calling C entry points that BackendModules
 * finds by name. The raw pointer an entry returns goes straight into a unique_ptr, which takes
 * over its ownership. A window that cannot be loaded is reported through `failure`, while sound
 * and printing leave a line with remember().
 */
#include "present/modules/module_proxies.hpp"

namespace klovix {

namespace {

constexpr std::string_view kNoSound = "no sound: ";
constexpr std::string_view kNoPrinter = "printing will fail as with a printer that is not on: ";

std::string missing(const BackendModules& modules, std::string_view file, std::string_view what) {
  std::string problem;
  // find() only looks for the file, so a module that is present but cannot be loaded still gives
  // "" here.
  if (!modules.find(file, problem).empty()) return {};
  return std::string(what) + problem;
}

}  // namespace

std::unique_ptr<Display> openWindowModule(BackendModules& modules, std::string* failure) {
  std::string problem;
  // The function type named here must match the extern "C" entry exactly, since the cast from
  // void* checks nothing.
  auto* open = modules.entryAs<Display*(std::string*)>(kWindowModule, kOpenWindowEntry, problem);
  if (open == nullptr) {
    if (failure != nullptr) *failure = problem;
    return nullptr;
  }
  return std::unique_ptr<Display>(open(failure));
}

std::unique_ptr<Speaker> openSdlSpeakerModule(BackendModules& modules) {
  std::string problem;
  auto* open = modules.entryAs<Speaker*()>(kSdlSoundModule, kOpenSdlSpeakerEntry, problem);
  if (open == nullptr) {
    modules.remember(std::string(kNoSound) + problem);
    return nullptr;
  }
  return std::unique_ptr<Speaker>(open());
}

PrinterPort* ModuleCupsPrinterPort::port() {
  if (tried_) return port_.get();
  // Set before the attempt, so a failure is final for this port: later calls return null without
  // another load.
  tried_ = true;
  std::string problem;
  auto* make =
      modules_.entryAs<PrinterPort*(const char*)>(kCupsModule, kMakeCupsPortEntry, problem);
  if (make == nullptr) {
    modules_.remember(std::string(kNoPrinter) + problem);
    return nullptr;
  }
  port_.reset(make(queue_.c_str()));
  return port_.get();
}

PrinterStatus ModuleCupsPrinterPort::check() {
  PrinterPort* cups = port();
  return cups != nullptr ? cups->check() : PrinterStatus::WriteFailure;
}

PrinterStatus ModuleCupsPrinterPort::submit(std::string_view title, std::string_view bytes) {
  // Either check() or submit() may be the call that loads the module; the other then reuses port_.
  PrinterPort* cups = port();
  return cups != nullptr ? cups->submit(title, bytes) : PrinterStatus::WriteFailure;
}

std::string missingSoundModule(const BackendModules& modules) {
  return missing(modules, kSdlSoundModule, kNoSound);
}

std::string missingCupsModule(const BackendModules& modules) {
  return missing(modules, kCupsModule, kNoPrinter);
}

}  // namespace klovix
