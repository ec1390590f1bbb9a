// The web edition's teacher view: the desktop's teacher commands, run on the
// browser's class files, their output given to the page.
#include "web/web_teacher_view.hpp"

#include <emscripten.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "classfiles/class_directory.hpp"
#include "classfiles/class_settings.hpp"
#include "classfiles/word_log.hpp"
#include "console/failure.hpp"
#include "console/store/file_store.hpp"
#include "teacher/cli/document_reader.hpp"
#include "teacher/cli/output_style.hpp"
#include "teacher/cli/teacher_context.hpp"
#include "teacher/renderers/class_csv.hpp"
#include "teacher/renderers/html_page.hpp"
#include "teacher/renderers/missed_words_output.hpp"
#include "teacher/renderers/svg_chart.hpp"
#include "teacher/rows/assigned_list.hpp"
#include "teacher/rows/class_reports.hpp"
#include "teacher/rows/missed_words.hpp"
#include "teacher/teacher_command.hpp"
#include "web/plain_reports.hpp"
#include "web/web_teacher_word.hpp"

// clang-format off
// The page goes to the frame as the bytes it is (`htmlBytes` of them at
// `html`), in a blob: read into a string first, it cost the page as long
// again to hand over.
EM_JS(void, klovix_teacher_view, (const char* html, int htmlBytes, const char* csv,
                                  const char* problems, const char* students), {
  const page = htmlBytes > 0
    ? new Blob([HEAPU8.slice(html, html + htmlBytes)], { type: 'text/html;charset=utf-8' }) : null;
  klovixPage.teacherView(page, UTF8ToString(csv), UTF8ToString(problems), UTF8ToString(students));
});
EM_JS(void, klovix_practice_made, (int status, const char* line), {
  klovixPage.practiceMade(status, UTF8ToString(line));
});
EM_JS(void, klovix_list_imported, (int status, const char* words, const char* lines), {
  klovixPage.listImported(status, UTF8ToString(words), UTF8ToString(lines));
});
// The browser's own normalisation: the UTF-8 at `text` (`size` bytes) in
// composed form into `out`; the room that needs, or -1 for what is not UTF-8.
EM_JS(int, klovix_composed_form, (const char* text, int size, char* out, int room), {
  let composed;
  try {
    composed = new TextDecoder('utf-8', { fatal: true })
      .decode(HEAPU8.subarray(text, text + size)).normalize('NFC');
  } catch (err) {
    return -1;
  }
  const need = lengthBytesUTF8(composed) + 1;
  if (need <= room) stringToUTF8(composed, out, room);
  return need;
});
// clang-format on

namespace klovix {
namespace {

using Command = int (*)(std::span<const std::string_view>, TeacherContext&);

// A teacher's command's context in the page: text in Unicode, no printer
// (a browser prints from the page) and no desktop to open files on.
TeacherContext pageContext(const char* directory, std::ostream& out, std::ostream& err) {
  return TeacherContext{
      .directory = directory,
      .out = out,
      .err = err,
      .style = {.glyphs = OutputStyle::Glyphs::Unicode},
      .makePrinter = nullptr,
      .printerProblem = std::string("a browser prints from the page"),
      .openOnDesktop = nullptr,
  };
}

// Runs one teacher command on `directory`; its standard output, and its
// standard error added to `problems`.
std::string runCommand(Command command, const char* directory,
                       std::span<const std::string_view> args, std::string& problems, int& status) {
  std::ostringstream out;
  std::ostringstream err;
  TeacherContext context = pageContext(directory, out, err);
  status = command(args, context);
  problems += err.str();
  return out.str();
}

// The class overview's page and CSV, as `klovix class --html -` and
// `klovix class --csv` write them, from one reading of the class: each
// report and each word log is read once for both. Empty when the class
// cannot be listed or has no reports; the commands themselves then say why.
struct ClassPages {
  std::string html;
  std::string csv;
  // The students whose missed words are kept, for their words to practise.
  std::vector<StudentWords> logged;
};

// The students whose missed words are kept, by the names of their reports.
std::vector<StudentWords> loggedStudents(const char* directory) {
  std::vector<StudentWords> students;
  try {
    FileStore files(directory);
    for (const std::string& name : classFiles(directory, FileKind::Report)) {
      StudentWords words =
          readStudentWords(files, name.substr(0, name.rfind('.')), kDefaultWordTests);
      if (words.hasLog) students.push_back(std::move(words));
    }
  } catch (const Failure&) {
    // The overview has said why the reports cannot be listed.
  }
  return students;
}

std::optional<ClassPages> readClassPages(const char* directory) {
  std::vector<ClassEntry> entries;
  std::vector<StudentWords> words;
  bool keepsWords = false;
  bool anyLog = false;
  ClassSettings settings;
  try {
    FileStore files(directory);
    keepsWords = keepsMissedWords(files);
    for (const std::string& name : classFiles(directory, FileKind::Report)) {
      std::optional<ClassEntry> plain = plainClassEntry(directory, name, kClassChartTests);
      entries.push_back(plain ? std::move(*plain) : readClassEntry(files, name, kClassChartTests));
      words.push_back(readStudentWords(files, name.substr(0, name.rfind('.')), kDefaultWordTests));
      anyLog = anyLog || words.back().hasLog;
    }
    settings = readClassSettings(files);
    if (!settings.assignedList.empty()) {
      for (ClassEntry& entry : entries)
        entry.row.tookAssigned = tookAssignedList(files, entry.row.fileName, settings.assignedList,
                                                  settings.assignedSince);
    }
  } catch (const Failure&) {
    return std::nullopt;
  }
  if (entries.empty()) return std::nullopt;
  ClassPages pages;
  {
    const std::string wordsSection =
        keepsWords || anyLog ? hardestWordsSection(hardestWords(words), words, kDefaultWordTests)
                             : std::string();
    std::ostringstream page;
    writeClassPage(page, entries, wordsSection);
    pages.html = std::move(page).str();
  }
  std::vector<ClassRow> rows;
  rows.reserve(entries.size());
  for (ClassEntry& entry : entries) rows.push_back(std::move(entry.row));
  pages.csv = classCsv(rows, settings.assignedList);
  for (StudentWords& student : words)
    if (student.hasLog) pages.logged.push_back(std::move(student));
  return pages;
}

// Puts each student's words to practise under that student's chart on the
// class page, as a subsection; a student the page has no section for gets
// one of its own at the end. The students come in the order of the page's
// sections (both follow the class's listing), so one pass over the page
// finds them all.
std::string withWordsToPractise(const std::string& page,
                                const std::vector<StudentWords>& students) {
  constexpr std::string_view kHeading = "<h2>Words to practise</h2>\n";
  std::string out;
  std::string atEnd;
  std::size_t copied = 0;
  std::size_t from = page.find("<section class=\"student\"");
  for (const StudentWords& words : students) {
    std::string section = practiseSection(words, words.tests);
    const std::string name = markupEscaped(utf8FromConsole(words.student));
    const std::string heading = "<h2>" + name + "</h2>\n";
    const std::size_t own = from == std::string::npos ? from : page.find(heading, from);
    const std::size_t end = own == std::string::npos ? own : page.find("</section>", own);
    if (end != std::string::npos) {
      if (section.starts_with(kHeading))
        section.replace(0, kHeading.size(), "<h3>Words to practise</h3>\n");
      out.append(page, copied, end - copied);
      out += section;
      copied = from = end;
      continue;
    }
    if (section.starts_with(kHeading))
      section.replace(0, kHeading.size(), "<h2>Words to practise: " + name + "</h2>\n");
    atEnd += section;
  }
  const std::size_t tail = page.rfind("</body>");
  const std::size_t split = tail == std::string::npos || tail < copied ? page.size() : tail;
  out.append(page, copied, split - copied);
  out += atEnd;
  out.append(page, split);
  return out;
}

// The report's base name in the class for a name the page shows (UTF-8),
// or the name as given when no report is called that.
std::string studentNamed(const char* directory, const std::string& shown) {
  try {
    for (const std::string& name : classFiles(directory, FileKind::Report)) {
      const std::string base = name.substr(0, name.rfind('.'));
      if (utf8FromConsole(base) == shown) return base;
    }
  } catch (const Failure&) {
    // The practice command says why.
  }
  return shown;
}

// A list name of the web edition: its file names are UTF-8 on the page's
// side, so only ASCII makes the same name on every device. Empty when it
// may be used, else the line that says why not.
std::string webListNameProblem(const std::string& name) {
  for (const char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return name + " is not a list name: letters, digits and signs of the US keyboard only";
    }
  }
  return {};
}

// The document reader of the web edition. The page has read the document's
// paragraphs already (teacher-import.js, with the browser's inflate and XML
// parser) into the file at `readingPath`, each field as its length in bytes,
// a blank and the bytes: the format and the problem once, then each
// paragraph's kind (T, L or H), style and text. Accents are composed by the
// browser.
class WebDocumentReader : public DocumentReader {
 public:
  explicit WebDocumentReader(std::string readingPath) : readingPath_(std::move(readingPath)) {}

  DocumentReading read(std::string_view /*bytes*/) override {
    std::ifstream file(readingPath_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    std::size_t at = 0;
    DocumentReading reading;
    if (!field(bytes, at, reading.format) || !field(bytes, at, reading.problem)) {
      return {.format = "zip archive", .paragraphs = {}, .problem = "not read by the page"};
    }
    std::string kind;
    DocumentParagraph paragraph;
    while (field(bytes, at, kind) && field(bytes, at, paragraph.style) &&
           field(bytes, at, paragraph.text)) {
      paragraph.kind = kind == "H"   ? DocumentParagraph::Kind::Heading
                       : kind == "L" ? DocumentParagraph::Kind::ListItem
                                     : DocumentParagraph::Kind::Text;
      reading.paragraphs.push_back(paragraph);
    }
    return reading;
  }

  std::optional<std::string> composed(std::string_view utf8) override {
    if (utf8.size() > static_cast<std::size_t>(INT_MAX / 4)) return std::nullopt;
    const int size = static_cast<int>(utf8.size());
    // Composing seldom makes a text longer; when it does, once more with the
    // room it asked for.
    std::string out(utf8.size() + 1, '\0');
    int need = klovix_composed_form(utf8.data(), size, out.data(), static_cast<int>(out.size()));
    if (need > static_cast<int>(out.size())) {
      out.assign(static_cast<std::size_t>(need), '\0');
      need = klovix_composed_form(utf8.data(), size, out.data(), need);
    }
    if (need < 1) return std::nullopt;
    out.resize(static_cast<std::size_t>(need - 1));
    return out;
  }

 private:
  // One field: its length in decimal, a blank, then that many bytes.
  static bool field(const std::string& bytes, std::size_t& at, std::string& value) {
    const std::size_t blank = bytes.find(' ', at);
    if (blank == std::string::npos || blank == at || blank - at > 9) return false;
    std::size_t length = 0;
    for (std::size_t i = at; i < blank; ++i) {
      if (bytes[i] < '0' || bytes[i] > '9') return false;
      length = length * 10 + static_cast<std::size_t>(bytes[i] - '0');
    }
    if (length > bytes.size() - blank - 1) return false;
    value.assign(bytes, blank + 1, length);
    at = blank + 1 + length;
    return true;
  }

  std::string readingPath_;
};

}  // namespace

namespace {

// What the teacher view shows of the class: the overview's page with each
// student's words to practise, its CSV, what the commands said on standard
// error, and the names of the students whose missed words are kept, one a
// line. All empty for a class with no reports yet.
struct TeacherPages {
  std::string html;
  std::string csv;
  std::string problems;
  std::string names;
  int status = kTeacherOk;
};

TeacherPages teacherPages(const char* directory) {
  TeacherPages shown;
  // A class with no reports yet: the page says so in its own words, rather
  // than showing an empty table and the command line's diagnostic.
  if (classFiles(directory, FileKind::Report).empty()) return shown;
  std::optional<ClassPages> pages = readClassPages(directory);
  if (!pages) {
    // The overview alone of the teacher's reading commands (the others need
    // what a browser has not), run as the command line runs it, so that
    // what it says about the class is its own.
    pages.emplace();
    int csvStatus = 0;
    const std::array<std::string_view, 2> page = {"--html", "-"};
    const std::array<std::string_view, 1> table = {"--csv"};
    pages->html = runCommand(runClassOverview, directory, page, shown.problems, shown.status);
    pages->csv = runCommand(runClassOverview, directory, table, shown.problems, csvStatus);
    pages->logged = loggedStudents(directory);
  }
  for (const StudentWords& words : pages->logged)
    shown.names += utf8FromConsole(words.student) + "\n";
  shown.html = shown.status == kTeacherOk ? withWordsToPractise(pages->html, pages->logged)
                                          : std::move(pages->html);
  shown.csv = std::move(pages->csv);
  return shown;
}

}  // namespace

int showTeacherView(const char* directory) {
  const TeacherPages shown = teacherPages(directory);
  klovix_teacher_view(shown.html.data(), static_cast<int>(shown.html.size()), shown.csv.c_str(),
                      shown.problems.c_str(), shown.names.c_str());
  return shown.status;
}

}  // namespace klovix

// The overview drawn again from the class's files as they are now, for the
// teacher view that follows the class folder's changes (teacher-class.js),
// in the form showTeacherView gives it to the page.
// clang-format off
EM_JS(void, klovix_overview_redrawn, (const char* html, const char* csv, const char* students), {
  klovixPage.overviewRedrawn(UTF8ToString(html), UTF8ToString(csv), UTF8ToString(students));
});
// clang-format on

extern "C" EMSCRIPTEN_KEEPALIVE void klovix_class_overview() {
  using namespace klovix;
  TeacherPages shown;
  try {
    shown = teacherPages(kWebClassDirectory);
  } catch (const Failure&) {
    // The class cannot be listed now: the overview shown stays.
    return;
  }
  klovix_overview_redrawn(shown.html.c_str(), shown.csv.c_str(), shown.names.c_str());
}

// The teacher view's practice list: `klovix practice STUDENT LIST --tests N`
// on the class, with --replace once the teacher has said so. Tells the page
// the status (3: the list exists and was left alone) and the one line.
extern "C" EMSCRIPTEN_KEEPALIVE void klovix_make_practice(const char* student, const char* list,
                                                          int tests, int replace) {
  using namespace klovix;
  const std::string listName(list);
  if (const std::string problem = webListNameProblem(listName); !problem.empty()) {
    klovix_practice_made(kTeacherUsage, problem.c_str());
    return;
  }
  const std::string name = studentNamed(kWebClassDirectory, student);
  const std::string count = std::to_string(tests);
  std::vector<std::string_view> args = {"--tests", count, name, listName};
  if (replace != 0) args.emplace_back("--replace");
  std::string problems;
  int status = 0;
  std::string line = runCommand(runPractice, kWebClassDirectory, args, problems, status);
  if (status != kTeacherOk) line = problems;
  if (status == kTeacherFailed && replace == 0 && line.find(" already exists") != std::string::npos)
    status = 3;
  // The reason is the last line; a note on the log may come before it.
  while (line.ends_with('\n')) line.pop_back();
  if (const std::size_t start = line.rfind('\n'); start != std::string::npos)
    line.erase(0, start + 1);
  constexpr std::string_view kPrefix = "klovix practice: ";
  if (line.starts_with(kPrefix)) line.erase(0, kPrefix.size());
  klovix_practice_made(status, line.c_str());
}

// The teacher view's list from a document: `klovix import` of the file
// `name` that the page has put in `folder` (with the document's reading
// beside it at `reading`), run in that folder so that its lines name the
// file as the teacher chose it. A dry run, or the list saved in the class,
// with --replace once the teacher has said so. Tells the page the status (3:
// the list exists and was left alone), standard output (the words of a dry
// run, the summary of a save) and standard error (the lines left out or
// refused, then the summary or the reason).
extern "C" EMSCRIPTEN_KEEPALIVE void klovix_import_list(const char* folder, const char* name,
                                                        const char* reading, const char* list,
                                                        int dryRun, int replace) {
  using namespace klovix;
  const std::string listName(list);
  if (const std::string problem = webListNameProblem(listName); !problem.empty()) {
    klovix_list_imported(kTeacherUsage, "", ("klovix import: " + problem + "\n").c_str());
    return;
  }
  std::vector<std::string_view> args;
  if (dryRun != 0) args.emplace_back("--dry-run");
  if (replace != 0) args.emplace_back("--replace");
  args.emplace_back(name);
  args.emplace_back(listName);
  std::ostringstream out;
  std::ostringstream err;
  const std::string readingPath(reading);
  TeacherContext context = pageContext(kWebClassDirectory, out, err);
  context.makeDocumentReader = [&](std::string& /*problem*/) -> std::unique_ptr<DocumentReader> {
    return std::make_unique<WebDocumentReader>(readingPath);
  };
  std::array<char, 4096> before{};
  const bool moved = ::getcwd(before.data(), before.size()) != nullptr && ::chdir(folder) == 0;
  int status = runImport(args, context);
  if (moved && ::chdir(before.data()) != 0) status = kTeacherFailed;
  const std::string lines = err.str();
  if (status == kTeacherFailed && replace == 0 && dryRun == 0 &&
      lines.ends_with(" already exists (--replace replaces it)\n"))
    status = 3;
  klovix_list_imported(status, out.str().c_str(), lines.c_str());
}

// The class's roster and this week's list, set from the teacher view by the
// desktop's own `klovix roster` and `klovix assign`. Each answer goes to the
// page as the command's status and what it said, its standard output and
// standard error in the order it wrote them, as a terminal shows both.
// clang-format off
EM_JS(void, klovix_class_answer, (int status, const char* text), {
  KlovixTeacherClass.answered(status, UTF8ToString(text));
});
// clang-format on

namespace klovix {
namespace {

// Runs one teacher command on the page's class; what it wrote to either
// stream goes to `said`. A failure of the store that the command leaves to
// its caller ends it as the command line's would, never the program.
int runSaying(Command command, std::span<const std::string_view> args, std::string& said) {
  std::ostringstream both;
  TeacherContext context = pageContext(kWebClassDirectory, both, both);
  int status = kTeacherFailed;
  try {
    status = command(args, context);
  } catch (const Failure& failure) {
    both << "klovix: " << errorName(failure.code) << "\n";
  }
  said = both.str();
  return status;
}

// A class with a teacher's word is changed only once the word is given;
// true after telling the page.
bool closedByTeacherWord() {
  try {
    FileStore files(kWebClassDirectory);
    if (viewWord(readClassSettings(files)) != ViewWord::Closed) return false;
  } catch (const Failure&) {
    // Settings that cannot be read may hold a word: the controls stay closed.
  }
  klovix_class_answer(kTeacherFailed, kViewClosedByWord);
  return true;
}

}  // namespace
}  // namespace klovix

// The class's word lists, for the choice of this week's list: the assigned
// list's name on the first line (empty when none is), on the second "given"
// when a teacher's word is set and was given, "word" when it closes the
// controls, nothing without one, then each list's name without .FIL, one a
// line.
extern "C" EMSCRIPTEN_KEEPALIVE void klovix_class_lists() {
  using namespace klovix;
  std::string text;
  int status = kTeacherOk;
  try {
    FileStore files(kWebClassDirectory);
    const ClassSettings settings = readClassSettings(files);
    const std::string& assigned = settings.assignedList;
    text = utf8FromConsole(assigned.substr(0, assigned.rfind('.'))) + "\n";
    const ViewWord word = viewWord(settings);
    text += word == ViewWord::None ? "\n" : word == ViewWord::Given ? "given\n" : "word\n";
    for (const std::string& name : classFiles(kWebClassDirectory, FileKind::WordList))
      text += utf8FromConsole(name.substr(0, name.rfind('.'))) + "\n";
  } catch (const Failure& failure) {
    status = kTeacherFailed;
    text = std::string(errorName(failure.code));
  }
  klovix_class_answer(status, text.c_str());
}

// `klovix roster [--dry-run] NAME` with the class list the page has put at
// `folder`/NAME, a folder outside the class so that the list is no class
// file. The command runs from that folder so that its lines name the file
// as the teacher chose it.
extern "C" EMSCRIPTEN_KEEPALIVE void klovix_class_roster(const char* folder, const char* name,
                                                         int dryRun) {
  using namespace klovix;
  if (closedByTeacherWord()) return;
  std::string said;
  int status = kTeacherFailed;
  std::array<char, 4096> was{};
  if (::getcwd(was.data(), was.size()) == nullptr || ::chdir(folder) != 0) {
    klovix_class_answer(status, "klovix roster: the class list could not be read\n");
    return;
  }
  // A name that begins with a dash would be an option, or standard input.
  const std::string operand = name[0] == '-' ? std::string("./") + name : std::string(name);
  std::vector<std::string_view> args;
  if (dryRun != 0) args.emplace_back("--dry-run");
  args.emplace_back(operand);
  status = runSaying(runRoster, args, said);
  if (::chdir(was.data()) != 0) status = kTeacherFailed;
  klovix_class_answer(status, said.c_str());
}

// `klovix assign LIST`, or `klovix assign --none` for an empty `list`.
extern "C" EMSCRIPTEN_KEEPALIVE void klovix_class_assign(const char* list) {
  using namespace klovix;
  if (closedByTeacherWord()) return;
  const std::string_view given(list);
  const std::array<std::string_view, 1> args = {given.empty() ? "--none" : given};
  std::string said;
  const int status = runSaying(runAssign, args, said);
  klovix_class_answer(status, said.c_str());
}

// Who has taken this week's list and who has not, in the words of
// `klovix class` (the part of its table's text after the table); empty when
// no list is assigned or the class has no reports.
extern "C" EMSCRIPTEN_KEEPALIVE void klovix_class_takers() {
  using namespace klovix;
  // Without an assigned list the overview says nothing of takers, and
  // reading the whole class again to learn that would only keep the page
  // from drawing the overview.
  try {
    FileStore files(kWebClassDirectory);
    if (readClassSettings(files).assignedList.empty()) {
      klovix_class_answer(kTeacherOk, "");
      return;
    }
  } catch (const Failure&) {
    // The overview says what is wrong with the class.
  }
  std::string said;
  const int status = runSaying(runClassOverview, {}, said);
  std::string takers;
  constexpr std::string_view kHead = "This week's list ";
  std::size_t at = said.starts_with(kHead) ? 0 : said.find("\n" + std::string(kHead));
  if (status == kTeacherOk && at != std::string::npos) {
    if (said[at] == '\n') ++at;
    const std::size_t end = said.find("\n\n", at);
    takers = said.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
  }
  klovix_class_answer(status, takers.c_str());
}
