#pragma once

#include <memory>
#include <optional>
#include <string>

#include "console/display.hpp"
#include "console/printer_port.hpp"
#include "console/speaker.hpp"
#include "present/modules/module_loader.hpp"

namespace klovix {

// The backends that live in modules, reached through `modules`, which must
// outlive what these return.

// The window, as WindowDisplay::open makes it; nullptr with the reason in
// `failure` when there is no video device or the module cannot be loaded.
std::unique_ptr<Display> openWindowModule(BackendModules& modules, std::string* failure);

// The speaker on SDL2 audio; nullptr when there is no audio device, or when
// the module cannot be loaded, which is remembered as a problem.
std::unique_ptr<Speaker> openSdlSpeakerModule(BackendModules& modules);

// A CUPS queue (`queue` empty: the default destination), its module loaded
// at the first printout. Without the module it is a printer that is not on.
class ModuleCupsPrinterPort : public PrinterPort {
 public:
  ModuleCupsPrinterPort(BackendModules& modules, std::string queue)
      : modules_(modules), queue_(std::move(queue)) {}

  PrinterStatus check() override;
  PrinterStatus submit(std::string_view title, std::string_view bytes) override;

 private:
  PrinterPort* port();

  BackendModules& modules_;
  std::string queue_;
  bool tried_ = false;
  std::unique_ptr<PrinterPort> port_;
};

// The lines for the user when a module that the settings will need is not
// installed, worth saying at start-up: "" when it is there.
std::string missingSoundModule(const BackendModules& modules);
std::string missingCupsModule(const BackendModules& modules);

}  // namespace klovix
