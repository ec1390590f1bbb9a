// The report reader over a report file of arbitrary bytes: records until the
// end of the file. Every record read in full is appended to a second report
// and must read back the same, as far as the write form can carry it. Last,
// a record appended to the file itself must land where its end mark rule
// says.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classfiles/report_file.hpp"
#include "console/failure.hpp"
#include "console/store/file_store.hpp"
#include "console/store/record_form.hpp"
#include "fuzz_support.hpp"

namespace {

using klovix::ErrorCode;
using klovix::Failure;
using klovix::ReportRecord;
using klovix::fuzzing::require;
using klovix::fuzzing::sameAfterWriteForm;

bool writable(const ReportRecord& r) {
  const auto plain = [](const std::string& s) { return s.find('"') == std::string::npos; };
  return plain(r.date) && plain(r.grade) && plain(r.wordListFile);
}

bool sameNumbers(const ReportRecord& written, const ReportRecord& read) {
  return sameAfterWriteForm(written.score, read.score) &&
         sameAfterWriteForm(written.words, read.words) &&
         sameAfterWriteForm(written.correct, read.correct) &&
         sameAfterWriteForm(written.tries, read.tries) &&
         sameAfterWriteForm(written.wrong, read.wrong);
}

std::vector<ReportRecord> readRecords(klovix::FileStore& store, const char* name,
                                      std::size_t dataBytes) {
  std::vector<ReportRecord> records;
  store.openInput(1, name);
  try {
    while (!store.atEnd(1)) {
      require(records.size() <= dataBytes, "every record consumes data");
      const ReportRecord record = klovix::readRecord(store, 1);
      for (const float n :
           {record.score, record.words, record.correct, record.tries, record.wrong}) {
        require(std::isfinite(n), "the numbers of a record are finite");
      }
      records.push_back(record);
    }
  } catch (const Failure& failure) {
    require(failure.code == ErrorCode::InputPastEnd, "a short record fails with InputPastEnd");
  }
  store.close(1);
  return records;
}

// The record goes after the last byte, or in place of the first 0x1A of the
// last 128 bytes and everything after it.
void checkAppendedInPlace(klovix::FileStore& store, std::string_view bytes) {
  const ReportRecord probe{"03-14-1994", "A ", 95, 10, 21, 22, 1, "WEEK1.FIL"};
  store.openAppend(2, "FUZZ.RPT");
  klovix::appendRecord(store, 2, probe);

  const std::size_t window = std::min<std::size_t>(bytes.size(), 128);
  std::string expected(bytes);
  if (const std::size_t mark = bytes.substr(bytes.size() - window).find('\x1A');
      mark != std::string_view::npos) {
    expected.resize(bytes.size() - window + mark);
  }
  expected += klovix::recordText({probe.date, probe.grade, probe.score, probe.words, probe.correct,
                                  probe.tries, probe.wrong, probe.wordListFile});
  require(klovix::fuzzing::scratch().read("FUZZ.RPT") == expected,
          "an appended record replaces the end mark");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto& scratch = klovix::fuzzing::scratch();
  scratch.empty();
  scratch.write("FUZZ.RPT", bytes);
  {
    klovix::FileStore store(scratch.str());
    std::vector<ReportRecord> written;
    for (const ReportRecord& record : readRecords(store, "FUZZ.RPT", bytes.size())) {
      if (!writable(record)) continue;
      store.openAppend(2, "BACK.RPT");
      klovix::appendRecord(store, 2, record);
      written.push_back(record);
    }
    const std::vector<ReportRecord> reread =
        written.empty() ? written : readRecords(store, "BACK.RPT", SIZE_MAX);
    require(reread.size() == written.size(), "every appended record is read back");
    for (std::size_t i = 0; i < written.size(); ++i) {
      require(reread[i].date == written[i].date && reread[i].grade == written[i].grade &&
                  reread[i].wordListFile == written[i].wordListFile,
              "the texts of a record survive appending");
      require(sameNumbers(written[i], reread[i]), "the numbers of a record survive appending");
    }
    checkAppendedInPlace(store, bytes);
  }
  scratch.empty();
  return 0;
}
