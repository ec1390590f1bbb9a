#include "present/cups/cups_printer_port.hpp"

#include <cups/cups.h>
#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/cp437.hpp"

namespace klovix {
namespace {

constexpr int kConnectTimeoutMs = 5000;
constexpr double kAnswerTimeoutS = 30.0;
// The value of printer-state for a stopped queue (IPP: idle 3, processing 4).
constexpr std::string_view kStateStopped = "5";

struct HttpCloser {
  void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpCloser>;

// A connection of our own, so that a dead or silent server costs a bounded
// wait instead of libcups's default one.
Connection connectToServer() {
  // The address family is left open, so IPv4 and IPv6 both serve. The result is null when no
  // connection is made in time.
  Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                               kConnectTimeoutMs, nullptr));
  if (http) httpSetTimeout(http.get(), kAnswerTimeoutS, nullptr, nullptr);
  return http;
}

struct Destination {
  // The default stands for a queue that was not found: an empty Destination already reports a
  // failure.
  PrinterStatus status = PrinterStatus::WriteFailure;
  std::string name;
};

Destination findDestination(http_t* http, const std::string& queue) {
  cups_dest_t* dest = cupsGetNamedDest(http, queue.empty() ? nullptr : queue.c_str(), nullptr);
  if (!dest) return {};
  // The views point into the destination's own memory, so they must be used before cupsFreeDests;
  // queueStatus keeps none of them and the name is copied. A missing attribute reads as empty,
  // which does not count against the queue.
  auto option = [dest](const char* name) {
    const char* value = cupsGetOption(name, dest->num_options, dest->options);
    return std::string_view(value ? value : "");
  };
  Destination found{queueStatus(option("printer-is-accepting-jobs"), option("printer-state"),
                                option("printer-state-reasons")),
                    dest->name};
  cupsFreeDests(1, dest);
  return found;
}

// A job whose upload broke off would otherwise stay on the server, waiting
// for the rest of its document.
void cancelJob(const std::string& queue, int jobId) {
  // The upload's connection may have been left in the middle of a request, so a new one is used.
  // When that fails too, the job is left as it is.
  if (Connection http = connectToServer()) cupsCancelJob2(http.get(), queue.c_str(), jobId, 0);
}

// Reasons may carry a severity suffix; "-error" and none both mean the
// condition holds now.
bool isMediaReason(std::string_view reason) {
  // media-empty and media-empty-error both match, while media-empty-warning keeps its suffix and
  // does not.
  constexpr std::string_view kError = "-error";
  if (reason.ends_with(kError)) reason.remove_suffix(kError.size());
  return reason == "media-empty" || reason == "media-needed";
}

}  // namespace

std::string textForQueue(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 4);
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    // The printer's control codes (line ends, form feeds) and ASCII stay
    // as they are; only the code page's upper half has other UTF-8 forms.
    if (byte < 0x80) {
      text += c;
    } else {
      appendUtf8(text, cp437ToUnicode(byte));
    }
  }
  return text;
}

PrinterStatus queueStatus(std::string_view acceptingJobs, std::string_view state,
                          std::string_view stateReasons) {
  // Tested before the reasons, so a stopped queue without paper is a write failure, not out of
  // paper.
  if (acceptingJobs == "false" || state == kStateStopped) return PrinterStatus::WriteFailure;
  while (!stateReasons.empty()) {
    const std::size_t comma = stateReasons.find(',');
    // The list is taken one comma-separated piece at a time: in toner-low,media-needed-error the
    // first piece is passed over and the second reports no paper.
    if (isMediaReason(stateReasons.substr(0, comma))) return PrinterStatus::OutOfPaper;
    stateReasons =
        comma == std::string_view::npos ? std::string_view{} : stateReasons.substr(comma + 1);
  }
  return PrinterStatus::Ok;
}

PrinterStatus CupsPrinterPort::check() {
  const Connection http = connectToServer();
  if (!http) return PrinterStatus::WriteFailure;
  return findDestination(http.get(), queue_).status;
}

PrinterStatus CupsPrinterPort::submit(std::string_view title, std::string_view bytes) {
  const Connection http = connectToServer();
  if (!http) return PrinterStatus::WriteFailure;
  const Destination dest = findDestination(http.get(), queue_);
  if (dest.status != PrinterStatus::Ok) return dest.status;

  const std::string jobTitle(title);
  const std::string text = textForQueue(bytes);
  const int jobId = cupsCreateJob(http.get(), dest.name.c_str(), jobTitle.c_str(), 0, nullptr);
  if (jobId <= 0) return PrinterStatus::WriteFailure;
  const bool sent =
      cupsStartDocument(http.get(), dest.name.c_str(), jobId, jobTitle.c_str(), CUPS_FORMAT_TEXT,
                        1) == HTTP_STATUS_CONTINUE &&
      cupsWriteRequestData(http.get(), text.data(), text.size()) == HTTP_STATUS_CONTINUE &&
      cupsFinishDocument(http.get(), dest.name.c_str()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
  if (sent) return PrinterStatus::Ok;
  cancelJob(dest.name, jobId);
  return PrinterStatus::WriteFailure;
}

}  // namespace klovix
